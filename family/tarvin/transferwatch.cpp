#include "family/tarvin/transferwatch.h"

namespace {

thread_local const std::atomic<std::int32_t>* cancelFlag = nullptr;

}  // namespace

void setThreadCancelFlag(const std::atomic<std::int32_t>* flag) {
    cancelFlag = flag;
}

const std::atomic<std::int32_t>* threadCancelFlag() {
    return cancelFlag;
}

TransferWatch::TransferWatch(long floorBytes, long windowSeconds)
    : flag_(cancelFlag),
      floorBytes_(floorBytes > 0 ? static_cast<std::uint64_t>(floorBytes) : 0),
      window_(std::chrono::seconds(windowSeconds > 0 ? windowSeconds : 1)),
      start_(Clock::now()) {}

bool TransferWatch::onProgress(std::uint64_t received) {
    // A transfer younger than the grace is let finish: a page that arrives at once still arrives
    // (the job then stops after it); one that takes longer is given up.
    const Clock::time_point now = Clock::now();
    if (flag_ != nullptr && flag_->load() != 0 && now - start_ >= kCancelGrace) {
        cancelled_ = true;
        return false;
    }
    if (floorBytes_ == 0) {
        return true;
    }
    if (samples_.empty() || now - samples_.back().at >= std::chrono::milliseconds(250)) {
        samples_.push_back({now, received});
    }
    // Keep the newest sample at least a window old as the baseline.
    while (samples_.size() > 1 && now - samples_[1].at >= window_) {
        samples_.pop_front();
    }
    if (now - start_ < window_) {
        return true;
    }
    const Sample& baseline = samples_.front();
    const double seconds = std::chrono::duration<double>(now - baseline.at).count();
    const double needed = static_cast<double>(floorBytes_) * seconds;
    if (static_cast<double>(received - baseline.received) < needed) {
        tooSlow_ = true;
        return false;
    }
    return true;
}

int watchProgress(void* watch, std::int64_t, std::int64_t downloaded, std::int64_t,
                  std::int64_t) {
    auto* self = static_cast<TransferWatch*>(watch);
    return self->onProgress(downloaded > 0 ? static_cast<std::uint64_t>(downloaded) : 0) ? 0 : 1;
}
