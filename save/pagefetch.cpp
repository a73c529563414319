#include "save/pagefetch.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "convert/pagefilename.h"
#include "device/deviceaccess.h"
#include "device/transfercancel.h"

namespace {

FetchedPages Stopped(VerifiedSaveOutcome outcome, int page, QString reason) {
    FetchedPages fetched;
    fetched.outcome = outcome;
    fetched.page = page;
    fetched.reason = std::move(reason);
    return fetched;
}

bool CancelSeen(const PageFetchRequest& request) {
    return request.cancelRequested != nullptr && request.cancelRequested->load() != 0;
}

FetchedPages Fetch(const PageFetchRequest& request) {
    const int first = request.first;
    const int last = request.last;
    if (first < 1 || last < first) {
        return Stopped(VerifiedSaveOutcome::DownloadFailed, 0, QStringLiteral("no page range"));
    }
    FetchedPages fetched;
    // Indexed by page number and zeroed, so a page whose information did not arrive fails its
    // check instead of getting a made-up size.
    fetched.info.resize(static_cast<std::size_t>(last) + 1);
    const std::u16string folder = request.workFolder.toStdU16String();
    const PageDownloadFunction download =
        request.download ? request.download
                         : PageDownloadFunction([folder](const MFPInfo& mfp, int index, int page,
                                                         PageImageInfo* info) {
                               return DeviceAccess::DownloadPageForSaveInto(mfp, index, page,
                                                                            folder, info);
                           });
    const TransferCancelScope cancelScope(request.cancelRequested);

    // Checks are settled (and reported through onPage) in page order. Twice as many may run as
    // the machine has cores, so that the downloads never wait for a check while a core could
    // take it: a page's check takes longer than its transfer on a fast link.
    const std::size_t inFlight = 2 * std::max(1u, std::thread::hardware_concurrency());
    std::deque<std::pair<int, std::future<PageCheck>>> pending;
    std::optional<FetchedPages> rejected;
    const auto settleOldest = [&] {
        auto [checkedPage, future] = std::move(pending.front());
        pending.pop_front();
        PageCheck check = future.get();
        if (rejected) {
            return;
        }
        if (!check.ok()) {
            rejected = Stopped(VerifiedSaveOutcome::PageRejected, checkedPage,
                               QStringLiteral("page %1: %2").arg(checkedPage).arg(check.reason));
            return;
        }
        fetched.checks.push_back(std::move(check));
        if (request.onPage) {
            request.onPage(checkedPage, last);
        }
    };
    // Settles the oldest checks until at most `keep` are left, then any that already finished,
    // so that progress is reported (and a cancel request made from onPage seen) without delay.
    const auto settle = [&](std::size_t keep) {
        while (pending.size() > keep) {
            settleOldest();
        }
        while (!pending.empty() && pending.front().second.wait_for(std::chrono::seconds(0)) ==
                                       std::future_status::ready) {
            settleOldest();
        }
    };
    for (int page = first; page <= last; ++page) {
        PageImageInfo& pageInfo = fetched.info[static_cast<std::size_t>(page)];
        if (download(request.mfp, request.documentIndex, page, &pageInfo) == 0) {
            settle(0);
            if (CancelSeen(request)) {
                return Stopped(VerifiedSaveOutcome::Cancelled, page, QStringLiteral("cancelled"));
            }
            return rejected ? *rejected
                            : Stopped(VerifiedSaveOutcome::DownloadFailed, page,
                                      QStringLiteral("page %1 could not be downloaded").arg(page));
        }
        settle(inFlight - 1);
        if (rejected) {
            settle(0);
            return *rejected;
        }
        if (CancelSeen(request)) {
            settle(0);
            return Stopped(VerifiedSaveOutcome::Cancelled, page, QStringLiteral("cancelled"));
        }
        // Impossible sizes are refused at once; the file's check runs beside the next download.
        if (const PageCheck announced = CheckAnnouncedSize(pageInfo); !announced.ok()) {
            settle(0);
            return rejected ? *rejected
                            : Stopped(VerifiedSaveOutcome::PageRejected, page,
                                      QStringLiteral("page %1: %2").arg(page).arg(announced.reason));
        }
        const QString pageFile = PageFilePath(request.workFolder, request.fileId, page, request.mono);
        const PageImageInfo announced = pageInfo;
        const bool mono = request.mono;
        const auto check = [pageFile, mono, announced] {
            return CheckPageFile(pageFile, mono, announced);
        };
        std::future<PageCheck> future;
        try {
            future = std::async(std::launch::async, check);
        } catch (const std::system_error&) {
            future = std::async(std::launch::deferred, check);  // no thread: checked when settled
        }
        pending.emplace_back(page, std::move(future));
    }
    if (request.onDownloadsDone) {
        request.onDownloadsDone();
    }
    settle(0);
    if (rejected) {
        return *rejected;
    }
    if (CancelSeen(request)) {
        return Stopped(VerifiedSaveOutcome::Cancelled, last, QStringLiteral("cancelled"));
    }
    fetched.outcome = VerifiedSaveOutcome::Saved;
    return fetched;
}

}  // namespace

FetchedPages FetchCheckedPages(const PageFetchRequest& request) {
    try {
        return Fetch(request);
    } catch (const std::exception& error) {
        return Stopped(VerifiedSaveOutcome::ConversionFailed, 0, QString::fromUtf8(error.what()));
    } catch (...) {
        return Stopped(VerifiedSaveOutcome::ConversionFailed, 0,
                       QStringLiteral("unexpected failure"));
    }
}
