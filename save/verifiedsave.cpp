#include "save/verifiedsave.h"

#include <cstdlib>
#include <exception>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <algorithm>
#include <chrono>
#include <utility>

#include "convert/pagefilename.h"
#include "device/deviceaccess.h"
#include "device/devicetables.h"
#include "device/transfercancel.h"
#include "ostrel/ostrel.h"
#include "verify/outputcheck.h"
#include "verify/pagecheck.h"

namespace {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

VerifiedSaveResult Outcome(VerifiedSaveOutcome outcome, int page, QString reason) {
    VerifiedSaveResult result;
    result.outcome = outcome;
    result.page = page;
    result.reason = std::move(reason);
    return result;
}

bool CancelSeen(const VerifiedSaveRequest& request) {
    return request.cancelRequested != nullptr && request.cancelRequested->load() != 0;
}

// The output verification as a before-commit step: the independent reader that suits the
// convertor's kind of output, against the checks of the pages it must hold. `rejection` keeps the
// reason of a failed check for the result; `files` the size and SHA-256 of each output as it
// passed, so the last verification describes the bytes that are moved into place.
StagedOutputStep OutputVerification(IConvertor::OutputKind kind, const std::vector<PageCheck>& pages,
                                    QString& rejection, std::vector<VerifiedOutput>& files) {
    return [kind, &pages, &rejection, &files](const QString& staged, int outputIndex) -> HRESULT {
        OutputCheck check;
        switch (kind) {
            case IConvertor::OutputKind::Pdf:
                check = CheckPdfOutput(staged, pages);
                break;
            case IConvertor::OutputKind::MultiPageTiff:
                check = CheckMultiTiffOutput(staged, pages);
                break;
            case IConvertor::OutputKind::JpegPages:
                check = outputIndex >= 0 && static_cast<std::size_t>(outputIndex) < pages.size()
                            ? CheckJpegCopy(staged, pages[static_cast<std::size_t>(outputIndex)])
                            : OutputCheck{false, QStringLiteral("a JPEG copy without its page")};
                break;
            case IConvertor::OutputKind::None:
                check = OutputCheck{false, QStringLiteral("no reader for this kind of output")};
                break;
        }
        if (check.ok && outputIndex >= 0) {
            // The check hashed the very bytes it read back: they are what will be placed.
            if (check.fileSize < 0 || check.fileSha256.size() != 32) {
                check = OutputCheck{false, QStringLiteral("the output check gave no hash")};
            } else {
                if (files.size() <= static_cast<std::size_t>(outputIndex)) {
                    files.resize(static_cast<std::size_t>(outputIndex) + 1);
                }
                files[static_cast<std::size_t>(outputIndex)] =
                    VerifiedOutput{QString(), check.fileSize, check.fileSha256};
            }
        }
        if (!check.ok) {
            rejection = check.reason;
            return convert::kFail;
        }
        return convert::kOk;
    };
}

VerifiedSaveResult RunSave(const VerifiedSaveRequest& request) {
    IConvertor* convertor = request.convertor;
    if (convertor == nullptr) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("no convertor"));
    }
    const std::int32_t first = convertor->m_firstPage;
    const std::int32_t last = convertor->m_lastPage;
    if (first < 1 || last < first) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("no page range"));
    }
    const DocumentTable& table = DocumentTableFor(request.mfp);
    if (request.documentIndex < 0 || request.documentIndex >= kDocumentTableSize ||
        table.entries[request.documentIndex].fileId == 0) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("no document"));
    }
    const DocumentEntry& entry = table.entries[request.documentIndex];
    const std::uint32_t fileId = entry.fileId;
    const bool mono = entry.imageFormat == 0;

    // Indexed by page number and zeroed, so a page whose information did not arrive fails its
    // check instead of getting a made-up size. calloc touches nothing until pages arrive.
    const std::unique_ptr<PageImageInfo, FreeDeleter> info(static_cast<PageImageInfo*>(
        std::calloc(static_cast<std::size_t>(last) + 1, sizeof(PageImageInfo))));
    if (!info) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("out of memory"));
    }
    const PageDownloadFunction download =
        request.download ? request.download : PageDownloadFunction(DeviceAccess::DownloadPageForSave);
    const TransferCancelScope cancelScope(request.cancelRequested);

    // Pages are checked on threads of their own while the next ones download, as many at once
    // as the machine has cores; checks are settled (and reported through onPage) in page order,
    // and a bad page stops the save a few downloads later at the latest.
    const std::size_t inFlight = std::max(1u, std::thread::hardware_concurrency());
    std::vector<PageCheck> checks;
    std::deque<std::pair<int, std::future<PageCheck>>> pending;
    std::optional<VerifiedSaveResult> rejected;
    const auto settleOldest = [&] {
        auto [checkedPage, future] = std::move(pending.front());
        pending.pop_front();
        PageCheck check = future.get();
        if (rejected) {
            return;
        }
        if (!check.ok()) {
            rejected = Outcome(VerifiedSaveOutcome::PageRejected, checkedPage,
                               QStringLiteral("page %1: %2").arg(checkedPage).arg(check.reason));
            return;
        }
        checks.push_back(std::move(check));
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
    for (std::int32_t page = first; page <= last; ++page) {
        PageImageInfo& pageInfo = info.get()[page];
        if (download(request.mfp, request.documentIndex, page, &pageInfo) == 0) {
            settle(0);
            if (CancelSeen(request)) {
                return Outcome(VerifiedSaveOutcome::Cancelled, page, QStringLiteral("cancelled"));
            }
            return rejected ? *rejected
                            : Outcome(VerifiedSaveOutcome::DownloadFailed, page,
                                      QStringLiteral("page %1 could not be downloaded").arg(page));
        }
        settle(inFlight - 1);
        if (rejected) {
            settle(0);
            return *rejected;
        }
        if (CancelSeen(request)) {
            settle(0);
            return Outcome(VerifiedSaveOutcome::Cancelled, page, QStringLiteral("cancelled"));
        }
        // Impossible sizes are refused at once; the file's check runs beside the next download.
        if (const PageCheck announced = CheckAnnouncedSize(pageInfo); !announced.ok()) {
            settle(0);
            return rejected ? *rejected
                            : Outcome(VerifiedSaveOutcome::PageRejected, page,
                                      QStringLiteral("page %1: %2").arg(page).arg(announced.reason));
        }
        const QString pageFile = PageFilePath(convertor->m_workFolder, fileId, page, mono);
        const PageImageInfo announced = pageInfo;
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
    settle(0);
    if (rejected) {
        return *rejected;
    }
    if (CancelSeen(request)) {
        return Outcome(VerifiedSaveOutcome::Cancelled, last, QStringLiteral("cancelled"));
    }
    if (request.onConverting) {
        request.onConverting();
    }

    QString rejection;
    std::vector<VerifiedOutput> files;
    const StagedOutputStep verification =
        OutputVerification(convertor->GetOutputKind(), checks, rejection, files);
    std::vector<StagedOutputStep> steps{verification};
    for (const StagedOutputStep& extra : request.extraSteps) {
        steps.push_back(extra);
        steps.push_back(verification);
    }
    if (request.lastStep) {
        steps.push_back(request.lastStep);
    }
    const HRESULT converted = convertor->ConvertWithSteps(info.get(), fileId, std::move(steps));
    if (!rejection.isEmpty()) {
        return Outcome(VerifiedSaveOutcome::OutputRejected, 0, rejection);
    }
    if (converted < 0 && CancelSeen(request)) {
        // A step saw the stop and abandoned the save: nothing was placed.
        return Outcome(VerifiedSaveOutcome::Cancelled, 0, QStringLiteral("cancelled"));
    }
    if (converted < 0) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0,
                       QStringLiteral("the convertor failed (0x%1)")
                           .arg(static_cast<std::uint32_t>(converted), 8, 16, QChar(u'0')));
    }
    VerifiedSaveResult result = Outcome(VerifiedSaveOutcome::Saved, 0, QString());
    result.outputs = convertor->m_outputs;
    if (files.size() != static_cast<std::size_t>(result.outputs.size())) {
        return Outcome(VerifiedSaveOutcome::OutputRejected, 0,
                       QStringLiteral("an output was placed without its check"));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].path = result.outputs.at(static_cast<qsizetype>(i));
    }
    result.files = std::move(files);
    result.firstPageSha256 = checks.empty() ? QByteArray() : checks.front().dataSha256;
    return result;
}

}  // namespace

VerifiedSaveResult RunVerifiedSave(const VerifiedSaveRequest& request) {
    try {
        return RunSave(request);
    } catch (const std::exception& error) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QString::fromUtf8(error.what()));
    } catch (...) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("unexpected failure"));
    }
}

const char* VerifiedSaveOutcomeName(VerifiedSaveOutcome outcome) {
    switch (outcome) {
        case VerifiedSaveOutcome::Saved:
            return "saved";
        case VerifiedSaveOutcome::DownloadFailed:
            return "download failed";
        case VerifiedSaveOutcome::PageRejected:
            return "page rejected";
        case VerifiedSaveOutcome::ConversionFailed:
            return "conversion failed";
        case VerifiedSaveOutcome::OutputRejected:
            return "output rejected";
        case VerifiedSaveOutcome::Cancelled:
            return "cancelled";
    }
    return "unknown";
}
