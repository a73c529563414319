#pragma once
// Watches one transfer while it runs: gives it up when the calling thread's cancel flag is set
// (SetTransferCancelFlag) and the transfer is older than kCancelGrace, or when a page download
// falls below the rate floor (transferlimits.h). libcurl calls it at least once a second, also
// while nothing arrives, so either takes effect within about a second.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>

// The cancel flag of the calling thread's transfers; null for none.
void setThreadCancelFlag(const std::atomic<std::int32_t>* flag);
const std::atomic<std::int32_t>* threadCancelFlag();

class TransferWatch {
  public:
    // A transfer this young is let finish after a cancel request.
    static constexpr std::chrono::milliseconds kCancelGrace{500};

    // `floorBytes` a second over `windowSeconds`; a floor of 0 watches the cancel flag only.
    TransferWatch(long floorBytes, long windowSeconds);

    // The progress of the transfer: true to go on, false to give it up.
    bool onProgress(std::uint64_t received);

    bool cancelled() const { return cancelled_; }
    bool tooSlow() const { return tooSlow_; }

  private:
    using Clock = std::chrono::steady_clock;
    struct Sample {
        Clock::time_point at;
        std::uint64_t received;
    };

    const std::atomic<std::int32_t>* flag_;
    std::uint64_t floorBytes_;
    Clock::duration window_;
    Clock::time_point start_;
    std::deque<Sample> samples_;  // a few a second, the last window's worth
    bool cancelled_ = false;
    bool tooSlow_ = false;
};

// The libcurl progress callback over a TransferWatch (CURLOPT_XFERINFODATA).
int watchProgress(void* watch, std::int64_t downloadTotal, std::int64_t downloaded,
                  std::int64_t uploadTotal, std::int64_t uploaded);
