/*
 * Keeps up to kMaxIdleHandles idle libcurl easy handles in one process-wide array under a mutex,
 * each tagged with the origin it last served and the time it came back. takeHandle first drops
 * handles idle longer than kMaxIdleTime, then hands out the newest one for the same origin, else a
 * new handle. keepHandle appends a returned handle and closes the oldest one when the pool is
 * full. curl_easy_cleanup runs only after the mutex is released, on handles first gathered into
 * local arrays.
 */
#include "family/tarvin/handlepool.h"

#include <cstring>
#include <mutex>
#include <type_traits>

namespace {

using Clock = std::chrono::steady_clock;

// "host:port" of a URL made by makeUrl (host at most 255 characters, maybe in brackets).
constexpr size_t kMaxOriginLength = 272;

// The origin is a zero-terminated fixed buffer, not a std::string, so Pool stays trivially
// destructible.
struct IdleHandle {
    CURL* handle = nullptr;
    char origin[kMaxOriginLength] = {};
    Clock::time_point since{};
};

struct Pool {
    std::mutex mutex;
    IdleHandle idle[kMaxIdleHandles];
    size_t count = 0;  // idle[0, count), the least recently returned first
    bool closed = false;
};

// Constant-initialised and trivially destructible: it is never torn down, so a transfer that
// ends while the process exits can still hand its handle back (which is then closed).
constinit Pool pool;
static_assert(std::is_trivially_destructible_v<Pool>);

// Shifts later entries down to keep oldest-first order, then clears the freed last slot. With
// count 3, removeAt(0) moves idle[1] and idle[2] to 0 and 1, and count becomes 2.
void removeAt(size_t index) {
    for (size_t i = index + 1; i < pool.count; ++i) {
        pool.idle[i - 1] = pool.idle[i];
    }
    --pool.count;
    pool.idle[pool.count] = IdleHandle{};
}

}  // namespace

CURL* takeHandle(const std::string& origin) {
    CURL* stale[kMaxIdleHandles] = {};
    size_t staleCount = 0;
    CURL* found = nullptr;
    {
        std::lock_guard lock(pool.mutex);
        const Clock::time_point now = Clock::now();
        // Walks backwards so removeAt's shifting never skips an entry not yet checked.
        for (size_t i = pool.count; i-- > 0;) {
            if (now - pool.idle[i].since > kMaxIdleTime) {
                stale[staleCount++] = pool.idle[i].handle;
                removeAt(i);
            }
        }
        // Searching from the end picks the most recently returned handle for the origin.
        for (size_t i = pool.count; i-- > 0;) {
            if (origin == pool.idle[i].origin) {
                found = pool.idle[i].handle;
                removeAt(i);
                break;
            }
        }
    }
    for (size_t i = 0; i < staleCount; ++i) {
        curl_easy_cleanup(stale[i]);
    }
    if (found != nullptr) {
        curl_easy_reset(found);  // options back to their defaults; the connection stays
        return found;
    }
    return curl_easy_init();
}

void keepHandle(CURL* handle, const std::string& origin) {
    if (handle == nullptr) {
        return;
    }
    CURL* evicted = handle;
    // An origin too long for the buffer, or a closed pool, leaves evicted set to the handle
    // itself, so it is closed below.
    if (origin.size() < kMaxOriginLength) {
        std::lock_guard lock(pool.mutex);
        if (!pool.closed) {
            evicted = nullptr;
            if (pool.count == kMaxIdleHandles) {
                evicted = pool.idle[0].handle;
                removeAt(0);
            }
            IdleHandle& slot = pool.idle[pool.count++];
            slot.handle = handle;
            std::memcpy(slot.origin, origin.c_str(), origin.size() + 1);
            slot.since = Clock::now();
        }
    }
    discardHandle(evicted);
}

void discardHandle(CURL* handle) {
    if (handle != nullptr) {
        curl_easy_cleanup(handle);
    }
}

void closeIdleHandles(bool forGood) {
    CURL* idle[kMaxIdleHandles] = {};
    size_t count = 0;
    {
        std::lock_guard lock(pool.mutex);
        for (size_t i = 0; i < pool.count; ++i) {
            idle[count++] = pool.idle[i].handle;
            pool.idle[i] = IdleHandle{};
        }
        pool.count = 0;
        // Once set, closed stays set; closeIdleHandles(false) does not reopen the pool.
        pool.closed = pool.closed || forGood;
    }
    for (size_t i = 0; i < count; ++i) {
        curl_easy_cleanup(idle[i]);
    }
}

size_t idleHandleCount() {
    std::lock_guard lock(pool.mutex);
    return pool.count;
}
