#pragma once
// The next document's pages, downloaded and checked on a thread of its own while the current
// document is converted, read back, placed and flushed, so that the link does not stand idle.
// Only one download runs at a time: the owner starts a prefetch only once its own document's
// pages have all arrived, and calls wait() before any other exchange with the device (a listing,
// a delete), which also keeps the path's tables still while the prefetch reads them.

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "save/pagefetch.h"

class PagePrefetch {
  public:
    // Starts fetching request's pages on a new thread. Null when the request is not one a save
    // would download (no document, a range outside its listed pages, more pages than a save
    // accepts, a USB path) or no thread can be had. onPage is not called: the save that takes
    // the pages reports them.
    static std::unique_ptr<PagePrefetch> Start(const PageFetchRequest& request,
                                               std::uint32_t listedPages);

    // Waits for the thread; blocks until the fetch ended (all pages, a failure or a cancel).
    ~PagePrefetch();
    PagePrefetch(const PagePrefetch&) = delete;
    PagePrefetch& operator=(const PagePrefetch&) = delete;

    // True when these are the pages a save of fileId (colour or black-and-white), first..last
    // into workFolder would fetch.
    bool serves(std::uint32_t fileId, bool mono, int first, int last,
                const QString& workFolder) const;
    const QString& workFolder() const { return request_.workFolder; }

    // Blocks until the fetch ended.
    void wait();
    // Blocks until the fetch asks nothing more of the device (its last checks may still run).
    void waitForDownloads();
    // Waits and hands over what was fetched; once only (later calls give a failure).
    FetchedPages take();

  private:
    explicit PagePrefetch(const PageFetchRequest& request);

    void downloadsOver();

    PageFetchRequest request_;
    std::optional<FetchedPages> fetched_;
    std::mutex mutex_;
    std::condition_variable downloadsOverSignal_;
    bool downloadsOver_ = false;
    std::thread thread_;
};
