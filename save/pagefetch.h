#pragma once
// The first stage of a save: each page of the range downloaded and checked as it arrives. The
// save runs it itself, or a batch runs it ahead on a thread of its own (save/pageprefetch.h)
// for the next document while the current one is converted.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/settings/appsettings.h"
#include "device/devicetables.h"
#include "ostrel/ostrel.h"
#include "save/verifiedsave.h"
#include "verify/pagecheck.h"

struct PageFetchRequest {
    MFPInfo mfp;
    int documentIndex = -1;  // in the DocumentTable of mfp's path, as listed
    std::uint32_t fileId = 0;
    bool mono = false;
    int first = 0;
    int last = 0;
    QString workFolder;  // where the page files go
    // Read after every page and handed to the transport for this thread's transfers.
    const std::atomic<std::int32_t>* cancelRequested = nullptr;
    // Null: DeviceAccess::DownloadPageForSaveInto(workFolder).
    PageDownloadFunction download;
    // After each page was downloaded and passed its check, in page order: (page, last).
    std::function<void(int page, int last)> onPage;
    // Once the last page and its information arrived, before the last checks are settled: from
    // then on the fetch asks nothing more of the device. Not called when a download failed.
    std::function<void()> onDownloadsDone;
};

struct FetchedPages {
    // Saved: every page arrived and passed. Otherwise DownloadFailed, PageRejected or Cancelled
    // with the page concerned and a reason; ConversionFailed when the fetch itself failed (no
    // memory, say).
    VerifiedSaveOutcome outcome = VerifiedSaveOutcome::DownloadFailed;
    int page = 0;
    QString reason;
    std::vector<PageImageInfo> info;  // indexed by page number, 0..last; zero where none came
    std::vector<PageCheck> checks;    // first..last in order, on Saved

    bool complete() const { return outcome == VerifiedSaveOutcome::Saved; }
};

// Downloads pages first..last one after the other and checks each on a thread of its own beside
// the next downloads, up to twice as many at once as the machine has cores; a bad page stops the
// fetch a few downloads later at the latest. Contacts the device only through `download`. Never throws.
FetchedPages FetchCheckedPages(const PageFetchRequest& request);
