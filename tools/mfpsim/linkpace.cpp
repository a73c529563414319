/*
 * Parses the link flags and paces answers. WaitLatency delays an answer by a fixed time. BodyPacer
 * hands a body to an httplib sink in chunks, each timed from one start point, so the total time
 * follows the rate however the single waits fall. Both wait through SleepUntil, which checks the
 * shared stopping flag at least every 50 ms, so a shutdown cuts any wait short; callers then see
 * stopping set and give up.
 */
#include "tools/mfpsim/linkpace.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <thread>

namespace {

// Sleeps until `until` in short steps, so that a stopping simulator is not held up.
void SleepUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stopping) {
    constexpr auto kStep = std::chrono::milliseconds(50);
    while (!stopping) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return;
        }
        std::this_thread::sleep_until(std::min(until, now + kStep));
    }
}

bool ParseInteger(const std::string& text, std::int64_t* value) {
    const char* end = text.data() + text.size();
    // from_chars takes no leading blanks or '+', and the whole text must be used, so "12x", " 5"
    // and "" all fail.
    const auto [at, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && at == end;
}

}  // namespace

bool ParseLinkOptions(const std::string& rate, const std::string& latency,
                      const std::string& keepAlive, LinkOptions* options) {
    // Filled in a local and copied out only when all three values pass, so options is left
    // untouched when this returns false.
    LinkOptions parsed;
    if (!rate.empty() &&
        (!ParseInteger(rate, &parsed.bytesPerSecond) || parsed.bytesPerSecond < 1)) {
        return false;
    }
    std::int64_t ms = 0;
    if (!latency.empty() && (!ParseInteger(latency, &ms) || ms < 0 || ms > 60000)) {
        return false;
    }
    // The range check above makes this int cast exact.
    parsed.latencyMs = static_cast<int>(ms);
    std::int64_t requests = 5;
    if (!keepAlive.empty() &&
        (!ParseInteger(keepAlive, &requests) || requests < 1 || requests > 1000000)) {
        return false;
    }
    parsed.keepAliveRequests = static_cast<int>(requests);
    *options = parsed;
    return true;
}

void WaitLatency(const LinkOptions& link, const std::atomic<bool>& stopping) {
    if (link.latencyMs > 0) {
        SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(link.latencyMs),
                   stopping);
    }
}

std::size_t BodyPacer::writeChunk(httplib::DataSink& sink, const char* data, std::size_t size,
                                  const std::atomic<bool>& stopping) {
    if (stopping || size == 0) {
        return 0;
    }
    if (bytesPerSecond_ <= 0) {
        return sink.write(data, size) ? size : 0;
    }
    // Chunks of about 10 ms of the rate (1 byte .. 64 KiB): smooth enough for a link, few
    // enough wake-ups for a fast one.
    const std::int64_t chunk = std::clamp<std::int64_t>(bytesPerSecond_ / 100, 1, 64 * 1024);
    // At 1000 bytes a second a chunk is 10 bytes; at 50 it is 1 byte; at 100 MB a second it is cut
    // to 64 KiB. The caller gets back how many bytes were taken and offers the rest again.
    const std::size_t now = std::min(size, static_cast<std::size_t>(chunk));
    // The clock starts on the first chunk only and later chunks are timed from it, so a sleep that
    // ends late does not add up over the body.
    if (sent_ == 0) {
        start_ = std::chrono::steady_clock::now();
    }
    // The chunk leaves once the rate has allowed every byte up to its end.
    const std::int64_t due = sent_ + static_cast<std::int64_t>(now);
    // Example at 1000 bytes a second: with 30 bytes sent, the next 10-byte chunk is due 40 ms
    // after start_. Long double keeps due × 1e9 from overflowing 64 bits on large bodies.
    const auto dueAt =
        start_ +
        std::chrono::nanoseconds(static_cast<std::int64_t>(
            static_cast<long double>(due) * 1e9L / static_cast<long double>(bytesPerSecond_)));
    SleepUntil(dueAt, stopping);
    if (stopping || !sink.write(data, now)) {
        return 0;
    }
    // Counted only once the sink has taken the bytes.
    sent_ = due;
    return now;
}
