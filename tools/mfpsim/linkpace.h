#pragma once
// The simulator's link: how fast it sends an answer's body and how long it waits before each
// answer, so that a test or a benchmark on loopback sees a device's network instead of memory
// speed. A connection carries one answer at a time, so pacing each body at the rate is pacing
// the connection.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace httplib {
class DataSink;
}

struct LinkOptions {
    std::int64_t bytesPerSecond = 0;  // 0: as fast as the socket takes it
    int latencyMs = 0;                // before each answer
    int keepAliveRequests = 5;        // requests a connection carries before it is closed
};

// Parses the --rate, --latency and --keep-alive values: a rate of 1 or more bytes a second
// (empty: unpaced), a latency of 0 .. 60000 ms (empty: none), 1 .. 1000000 requests a
// connection (empty: 5). False when one is not understood.
bool ParseLinkOptions(const std::string& rate, const std::string& latency,
                      const std::string& keepAlive, LinkOptions* options);

// Waits the latency before an answer, or until the simulator stops.
void WaitLatency(const LinkOptions& link, const std::atomic<bool>& stopping);

// Sends one body: each chunk leaves once the rate allows it, counted from the first chunk, so a
// body of n bytes takes at least n / rate seconds. Without a rate every chunk leaves at once.
class BodyPacer {
  public:
    explicit BodyPacer(std::int64_t bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}

    // Writes one chunk of data[0, size) (at most size bytes) into the sink after waiting for its
    // turn. Returns the bytes written, 0 when the client went away or the simulator stops.
    std::size_t writeChunk(httplib::DataSink& sink, const char* data, std::size_t size,
                           const std::atomic<bool>& stopping);

  private:
    std::int64_t bytesPerSecond_;
    std::int64_t sent_ = 0;
    std::chrono::steady_clock::time_point start_;
};
