/*
 * Runs FetchCheckedPages for one request on a thread of its own and hands over its result once.
 * The fetch's onDownloadsDone is routed to a flag guarded by mutex_ and a condition variable, so
 * waitForDownloads() returns while the last checks still run. The thread raises the flag again
 * when the fetch ends, so a failed download never leaves a waiter blocked. The destructor joins
 * the thread.
 */
#include "save/pageprefetch.h"

#include <exception>
#include <system_error>
#include <utility>

#include "save/documentlimits.h"

PagePrefetch::PagePrefetch(const PageFetchRequest& request) : request_(request) {
    // The caller's callbacks are dropped: the save that takes the pages does the reporting.
    request_.onPage = nullptr;
    // Captures this, which is valid only because the destructor joins the thread before the object
    // goes.
    request_.onDownloadsDone = [this] { downloadsOver(); };
}

void PagePrefetch::downloadsOver() {
    const std::lock_guard<std::mutex> lock(mutex_);
    downloadsOver_ = true;
    downloadsOverSignal_.notify_all();
}

void PagePrefetch::waitForDownloads() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate returns at once when the flag is already set, and it ignores spurious wakeups.
    downloadsOverSignal_.wait(lock, [this] { return downloadsOver_; });
}

std::unique_ptr<PagePrefetch> PagePrefetch::Start(const PageFetchRequest& request,
                                                  std::uint32_t listedPages) {
    // The same bounds the save applies before it downloads anything.
    if (request.fileId == 0 || request.documentIndex < 0 ||
        request.documentIndex >= kDocumentTableSize || listedPages < 1 ||
        listedPages > static_cast<std::uint32_t>(kMaxDocumentPages) || request.first < 1 || request.last < request.first ||
        static_cast<std::uint32_t>(request.last) > listedPages || request.mfp.isUSB != 0 ||
        request.workFolder.isEmpty()) {
        return nullptr;
    }
    // With nothrow, a failed allocation gives null instead of an exception.
    std::unique_ptr<PagePrefetch> prefetch(new (std::nothrow) PagePrefetch(request));
    if (!prefetch) {
        return nullptr;
    }
    try {
        PagePrefetch* self = prefetch.get();
        // If the thread cannot be created, the exception is caught below and the prefetch is
        // destroyed; thread_ is then not joinable, so wait() does nothing.
        self->thread_ = std::thread([self] {
            self->fetched_ = FetchCheckedPages(self->request_);
            self->downloadsOver();  // also when a download failed
        });
    } catch (const std::exception&) {
        return nullptr;
    }
    return prefetch;
}

PagePrefetch::~PagePrefetch() {
    wait();
}

bool PagePrefetch::serves(std::uint32_t fileId, bool mono, int first, int last,
                          const QString& workFolder) const {
    return request_.fileId == fileId && request_.mono == mono && request_.first == first &&
           request_.last == last && request_.workFolder == workFolder;
}

void PagePrefetch::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

FetchedPages PagePrefetch::take() {
    wait();
    // After a take() the optional is empty, so the second call ends here.
    if (!fetched_) {
        FetchedPages none;
        none.outcome = VerifiedSaveOutcome::ConversionFailed;
        none.reason = QStringLiteral("the pages fetched ahead were taken already");
        return none;
    }
    // Moved out and reset, so only the first take() gets the pages.
    FetchedPages fetched = std::move(*fetched_);
    fetched_.reset();
    return fetched;
}
