/*
 * Runs one verified save. It checks the convertor's range and the listed document, then either
 * takes pages fetched ahead or fetches and checks them here. It then has the convertor write its
 * outputs through a chain of steps run on each staged output. The verification step in that chain
 * records each passing output's size and hash and keeps the reason of a failing check. RunSave
 * then joins those records to the convertor's output paths. RunVerifiedSave turns any exception
 * into ConversionFailed, and VerifiedSaveOutcomeName names outcomes for logs.
 */
#include "save/verifiedsave.h"

#include <exception>
#include <utility>

#include "device/devicetables.h"
#include "ostrel/ostrel.h"
#include "save/pagefetch.h"
#include "save/pageprefetch.h"
#include "verify/outputcheck.h"
#include "verify/pagecheck.h"

namespace {

// Each return of RunSave starts from this result, with no outputs, no files and no first-page
// hash.
VerifiedSaveResult Outcome(VerifiedSaveOutcome outcome, int page, QString reason) {
    VerifiedSaveResult result;
    result.outcome = outcome;
    result.page = page;
    result.reason = std::move(reason);
    return result;
}

// A null flag means the save cannot be cancelled; any non-zero value counts as a request.
bool CancelSeen(const VerifiedSaveRequest& request) {
    return request.cancelRequested != nullptr && request.cancelRequested->load() != 0;
}

// The output verification as a before-commit step: the independent reader that suits the
// convertor's kind of output, against the checks of the pages it must hold. `rejection` keeps the
// reason of a failed check for the result; `files` the size and SHA-256 of each output as it
// passed, so the last verification describes the bytes that are moved into place.
StagedOutputStep OutputVerification(IConvertor::OutputKind kind, const std::vector<PageCheck>& pages,
                                    QString& rejection, std::vector<VerifiedOutput>& files) {
    // The step holds the page checks, the rejection and the files by reference, so it must not
    // outlive the RunSave locals it is built from. It runs once per staged output, and again after
    // each extra step, so a later pass overwrites the record of an earlier one.
    return [kind, &pages, &rejection, &files](const QString& staged, int outputIndex) -> HRESULT {
        OutputCheck check;
        switch (kind) {
            case IConvertor::OutputKind::Pdf:
                check = CheckPdfOutput(staged, pages);
                break;
            case IConvertor::OutputKind::MultiPageTiff:
                check = CheckMultiTiffOutput(staged, pages);
                break;
            // JPEG output is one file per page, so output N is compared with page check N: in a
            // range of 3 pages, output 2 pairs with the third page's check. An index past the
            // checks has no page to compare against and fails.
            case IConvertor::OutputKind::JpegPages:
                check = outputIndex >= 0 && static_cast<std::size_t>(outputIndex) < pages.size()
                            ? CheckJpegCopy(staged, pages[static_cast<std::size_t>(outputIndex)])
                            : OutputCheck{false, QStringLiteral("a JPEG copy without its page")};
                break;
            case IConvertor::OutputKind::None:
                check = OutputCheck{false, QStringLiteral("no reader for this kind of output")};
                break;
        }
        // Only a passing check of a non-negative output index leaves a record; a negative index is
        // still checked, but nothing is listed for it.
        if (check.ok && outputIndex >= 0) {
            // The check hashed the very bytes it read back: they are what will be placed.
            if (check.fileSize < 0 || check.fileSha256.size() != 32) {
                check = OutputCheck{false, QStringLiteral("the output check gave no hash")};
            } else {
                // Files grows to reach the index, so outputs may be checked in any order; gaps
                // hold empty records until their own check fills them.
                if (files.size() <= static_cast<std::size_t>(outputIndex)) {
                    files.resize(static_cast<std::size_t>(outputIndex) + 1);
                }
                files[static_cast<std::size_t>(outputIndex)] =
                    VerifiedOutput{QString(), check.fileSize, check.fileSha256};
            }
        }
        // The reason is kept for RunSave, which reports OutputRejected whenever rejection is
        // non-empty, whatever HRESULT the convertor returns.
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
    // The range comes from the prepared convertor, not from the request: it must be one-based with
    // last not before first.
    const std::int32_t first = convertor->m_firstPage;
    const std::int32_t last = convertor->m_lastPage;
    if (first < 1 || last < first) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("no page range"));
    }
    // The index must lie inside the table, and the entry there must have a non-zero file id;
    // otherwise the entry is treated as no document.
    const DocumentTable& table = DocumentTableFor(request.mfp);
    if (request.documentIndex < 0 || request.documentIndex >= kDocumentTableSize ||
        table.entries[request.documentIndex].fileId == 0) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("no document"));
    }
    const DocumentEntry& entry = table.entries[request.documentIndex];
    const std::uint32_t fileId = entry.fileId;
    // Image format 0 counts as mono. The same flag is passed to the fetch and must match the
    // prefetch.
    const bool mono = entry.imageFormat == 0;

    FetchedPages pages;
    // Pages fetched ahead are taken only when they were fetched for this file id, colour mode,
    // range and work folder; otherwise the save fails here rather than downloading again.
    if (request.prefetched != nullptr) {
        if (!request.prefetched->serves(fileId, mono, first, last, convertor->m_workFolder)) {
            return Outcome(VerifiedSaveOutcome::ConversionFailed, 0,
                           QStringLiteral("the pages fetched ahead are another document's"));
        }
        pages = request.prefetched->take();
        // Reported as the save would have reported them, up to the first that failed.
        for (std::size_t i = 0; i < pages.checks.size() && request.onPage; ++i) {
            request.onPage(first + static_cast<int>(i), last);
        }
    } else {
        PageFetchRequest fetch;
        fetch.mfp = request.mfp;
        fetch.documentIndex = request.documentIndex;
        fetch.fileId = fileId;
        fetch.mono = mono;
        fetch.first = first;
        fetch.last = last;
        fetch.workFolder = convertor->m_workFolder;
        fetch.cancelRequested = request.cancelRequested;
        fetch.download = request.download;
        // The fetch gets the same cancel flag and callbacks, so progress and cancelling behave
        // alike on both paths.
        fetch.onPage = request.onPage;
        fetch.onDownloadsDone = request.onDownloadsDone;
        pages = FetchCheckedPages(fetch);
    }
    // A failed fetch already carries its outcome, failing page and reason, and these are passed
    // through unchanged.
    if (!pages.complete()) {
        return Outcome(pages.outcome, pages.page, pages.reason);
    }
    // A cancel seen after every page arrived is reported against the last page, before any output
    // is written.
    if (CancelSeen(request)) {
        return Outcome(VerifiedSaveOutcome::Cancelled, last, QStringLiteral("cancelled"));
    }
    const std::vector<PageCheck>& checks = pages.checks;
    // There must be one check per page of the range, and info must be sized to be indexed by page
    // number from 0 to last. For pages 3..5 that is 3 checks and 6 info entries.
    if (checks.size() != static_cast<std::size_t>(last - first + 1) ||
        pages.info.size() != static_cast<std::size_t>(last) + 1) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0,
                       QStringLiteral("the pages fetched do not match the range"));
    }
    if (request.onConverting) {
        request.onConverting();
    }

    QString rejection;
    std::vector<VerifiedOutput> files;
    const StagedOutputStep verification =
        OutputVerification(convertor->GetOutputKind(), checks, rejection, files);
    // The chain is the verification, then each extra step followed by the verification again, then
    // the optional last step. With two extra steps it runs V, E1, V, E2, V, last.
    std::vector<StagedOutputStep> steps{verification};
    for (const StagedOutputStep& extra : request.extraSteps) {
        steps.push_back(extra);
        steps.push_back(verification);
    }
    if (request.lastStep) {
        steps.push_back(request.lastStep);
    }
    // The checks that the verification refers to live in pages, which outlives this call.
    const HRESULT converted = convertor->ConvertWithSteps(pages.info.data(), fileId, std::move(steps));
    if (!rejection.isEmpty()) {
        return Outcome(VerifiedSaveOutcome::OutputRejected, 0, rejection);
    }
    // A negative result counts as cancelled only when the flag is set by now; otherwise it is a
    // convertor failure.
    if (converted < 0 && CancelSeen(request)) {
        // A step saw the stop and abandoned the save: nothing was placed.
        return Outcome(VerifiedSaveOutcome::Cancelled, 0, QStringLiteral("cancelled"));
    }
    if (converted < 0) {
        // The HRESULT is shown as eight zero-padded hex digits: -2147467259 prints as 80004005.
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0,
                       QStringLiteral("the convertor failed (0x%1)")
                           .arg(static_cast<std::uint32_t>(converted), 8, 16, QChar(u'0')));
    }
    VerifiedSaveResult result = Outcome(VerifiedSaveOutcome::Saved, 0, QString());
    result.outputs = convertor->m_outputs;
    // Every listed output must have a verification record; a count that differs means an output
    // passed no check.
    if (files.size() != static_cast<std::size_t>(result.outputs.size())) {
        return Outcome(VerifiedSaveOutcome::OutputRejected, 0,
                       QStringLiteral("an output was placed without its check"));
    }
    // Paths are joined to records by position, so the convertor's output list must be in the same
    // order as the output indexes given to the steps.
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].path = result.outputs.at(static_cast<qsizetype>(i));
    }
    result.files = std::move(files);
    // This is the hash of the first page's data, taken from its check; it is empty when no page
    // was checked.
    result.firstPageSha256 = checks.empty() ? QByteArray() : checks.front().dataSha256;
    return result;
}

}  // namespace

// Any exception from the fetch, the convertor or a step becomes ConversionFailed with its message,
// so callers never see one.
VerifiedSaveResult RunVerifiedSave(const VerifiedSaveRequest& request) {
    try {
        return RunSave(request);
    } catch (const std::exception& error) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QString::fromUtf8(error.what()));
    } catch (...) {
        return Outcome(VerifiedSaveOutcome::ConversionFailed, 0, QStringLiteral("unexpected failure"));
    }
}

// The names match SaveFailureName for the outcomes the two enums share.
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
