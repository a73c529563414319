/*
 * Runs one save, from a listed document to placed and verified files, and decides on the delete
 * that may follow. Run checks the document against the path's DocumentTable and the page limit,
 * takes the page range from a prepared convertor or from the request, and builds the extra steps.
 * It then hands everything to RunVerifiedSave and maps the outcome into a SaveResult.
 * RunSavePipeline wraps Run so no exception escapes. DeleteAfterSave sends nothing unless the
 * result is saved, whole and complete.
 */
#include "save/savepipeline.h"

#include <algorithm>
#include <exception>

#include "convert/convertorfactory.h"
#include "save/documentlimits.h"
#include "save/outputnames.h"
#include "save/pageprefetch.h"
#include "save/savesteps.h"

namespace {

// Used before anything is downloaded; only the listed page count is filled in besides the reason.
SaveResult Refusal(const SaveRequest& request, QString reason) {
    SaveResult result;
    result.failure = SaveFailure::Refused;
    result.reason = std::move(reason);
    result.documentPages = static_cast<int>(request.document.pages);
    return result;
}

// A value outside the listed cases maps to ConversionFailed.
SaveFailure FailureOf(VerifiedSaveOutcome outcome) {
    switch (outcome) {
        case VerifiedSaveOutcome::Saved:
            return SaveFailure::None;
        case VerifiedSaveOutcome::DownloadFailed:
            return SaveFailure::DownloadFailed;
        case VerifiedSaveOutcome::PageRejected:
            return SaveFailure::PageRejected;
        case VerifiedSaveOutcome::ConversionFailed:
            return SaveFailure::ConversionFailed;
        case VerifiedSaveOutcome::OutputRejected:
            return SaveFailure::OutputRejected;
        case VerifiedSaveOutcome::Cancelled:
            return SaveFailure::Cancelled;
    }
    return SaveFailure::ConversionFailed;
}

SaveResult Run(const SaveRequest& request) {
    const DocumentEntry& document = request.document;
    const DocumentTable& table = DocumentTableFor(request.mfp);
    // Refused when the slot no longer holds the same fileId, so a relisted or moved document is
    // never fetched by its old position.
    if (request.documentIndex < 0 || request.documentIndex >= kDocumentTableSize ||
        document.fileId == 0 || table.entries[request.documentIndex].fileId != document.fileId) {
        return Refusal(request, QStringLiteral("The document is not listed where it was"));
    }
    const int pages = static_cast<int>(document.pages);
    if (pages < 1) {
        return Refusal(request, QStringLiteral("The document has no pages"));
    }
    if (document.pages > kMaxDocumentPages) {
        return Refusal(request, QStringLiteral("The MFP lists %1 pages for the document; more than "
                                               "%2 are not accepted")
                                    .arg(document.pages)
                                    .arg(kMaxDocumentPages));
    }
    const bool monochrome = document.imageFormat == 0;

    ConvertorHolder holder;
    IConvertor* convertor = request.prepared;
    int first = 0;
    int last = 0;
    // A prepared convertor brings its own range and names; the request's range is not used.
    if (convertor != nullptr) {
        first = convertor->m_firstPage;
        last = convertor->m_lastPage;
    } else {
        first = 1;
        last = pages;
        // Both zero means the whole document. Example: firstPage 3 and lastPage 50 on 20 pages
        // gives 3..20, while firstPage 25 on 20 pages is refused.
        if (request.firstPage != 0 || request.lastPage != 0) {
            if (request.firstPage < 1 || request.lastPage < request.firstPage) {
                return Refusal(request, QStringLiteral("The page range %1-%2 is not valid")
                                            .arg(request.firstPage)
                                            .arg(request.lastPage));
            }
            if (request.firstPage > pages) {
                return Refusal(request,
                               QStringLiteral("The document has only %1 pages").arg(pages));
            }
            first = request.firstPage;
            last = std::min(request.lastPage, pages);
        }
        // holder keeps a convertor made here alive for the rest of Run.
        convertor = CreateConvertor(monochrome, holder, ConvertorTypeFor(monochrome, request.formats));
        if (convertor == nullptr) {
            return Refusal(request, QStringLiteral("No convertor for this format"));
        }
        if (PrepareFreeOutputs(*convertor, request.folder, request.stem, request.workFolder, first,
                               last) < 0) {
            return Refusal(request, QStringLiteral("No free file name for %1 in %2")
                                        .arg(request.stem, request.folder));
        }
    }
    // This also checks a prepared convertor's range; for example, 1..12 against 10 listed pages is
    // refused.
    if (first < 1 || last < first || last > pages) {
        return Refusal(request, QStringLiteral("The page range %1-%2 is not valid for %3 pages")
                                    .arg(first)
                                    .arg(last)
                                    .arg(pages));
    }

    // Built with the convertor's output kind, so non-PDF outputs get no extra steps and count as
    // complete.
    const ExtraStepRun extras(request.steps, convertor->GetOutputKind(), request.stepCancel,
                              request.cancel, request.progress.steps);
    VerifiedSaveRequest save;
    save.mfp = request.mfp;
    save.documentIndex = request.documentIndex;
    save.convertor = convertor;
    save.cancelRequested = request.cancel;
    save.download = request.download;
    // A prefetch is used only when it fetched exactly these pages into this work folder; otherwise
    // the save waits for it so that its downloads end before this save's begin.
    if (request.prefetched != nullptr) {
        if (request.prefetched->serves(document.fileId, monochrome, first, last,
                                       convertor->m_workFolder)) {
            save.prefetched = request.prefetched;
        } else {
            request.prefetched->wait();  // one download at a time
        }
    }
    save.extraSteps = extras.steps();
    // The last before-commit step: everything is complete and verified, nothing placed yet.
    save.lastStep = [fileId = document.fileId](const QString&, int) {
        SaveStep("staged", fileId);
        return convert::kOk;
    };
    if (request.progress.pageChecked) {
        // Captures request by reference, which is valid because RunVerifiedSave returns before Run
        // does; first is passed so progress can count from the start of the range.
        save.onPage = [&request, first](int page, int lastPage) {
            request.progress.pageChecked(page, first, lastPage);
        };
    }
    save.onDownloadsDone = request.progress.downloadsDone;
    save.onConverting = [&request, fileId = document.fileId] {
        SaveStep("converting", fileId);
        if (request.progress.converting) {
            request.progress.converting();
        }
    };
    const VerifiedSaveResult verified = RunVerifiedSave(save);
    // A failed or rejected conversion, or a cancel that names no page, may have placed files;
    // other outcomes stopped during the downloads.
    const bool converting = verified.outcome == VerifiedSaveOutcome::ConversionFailed ||
                            verified.outcome == VerifiedSaveOutcome::OutputRejected ||
                            (verified.outcome == VerifiedSaveOutcome::Cancelled && verified.page == 0);
    if (converting) {
        // Were anything of this conversion placed after all, only that goes, and only while it
        // is still the file that was placed.
        convertor->RemovePlaced();
    }

    SaveResult result;
    result.failure = FailureOf(verified.outcome);
    result.page = verified.page;
    result.reason = verified.reason;
    result.firstPage = first;
    result.lastPage = last;
    result.documentPages = pages;
    result.archival = extras.archivalReport();
    // A failed archival step explains a failed save better than the generic reason, so its reason
    // replaces it.
    if (result.archival.ran && !result.archival.result.ok && !result.saved()) {
        result.reason = QStringLiteral("no archival PDF (PDF/A-1b): ") + result.archival.result.reason;
    }
    // Files, the digest and the step results are filled only on success; otherwise stepsComplete
    // keeps its default.
    if (result.saved()) {
        result.files = verified.files;
        result.firstPageSha256 = verified.firstPageSha256;
        result.stepsComplete = extras.complete();
        result.notices = extras.notices();
        result.textLayer = extras.textLayerReport();
    }
    return result;
}

}  // namespace

SaveResult RunSavePipeline(const SaveRequest& request) {
    try {
        return Run(request);
    } catch (const std::exception& error) {
        // The page range and counts keep their defaults, since the failure may have come before
        // they were known.
        SaveResult result;
        result.failure = SaveFailure::ConversionFailed;
        result.reason = QString::fromUtf8(error.what());
        return result;
    } catch (...) {
        SaveResult result;
        result.failure = SaveFailure::ConversionFailed;
        result.reason = QStringLiteral("unexpected failure");
        return result;
    }
}

DeleteOutcome DeleteAfterSave(const SavedDocument& document, const SaveResult& result,
                              const QStringList& alsoDurable, std::int32_t* code) {
    // Cleared first, so every outcome below leaves 0 unless the device refused a listing or the
    // DELETE.
    if (code != nullptr) {
        *code = 0;
    }
    // The checks run in order and the first unmet one decides. For example, a page-range save
    // whose steps were also incomplete gives PartOnly.
    if (!result.saved()) {
        return DeleteOutcome::NotSaved;
    }
    if (!result.wholeDocument()) {
        return DeleteOutcome::PartOnly;
    }
    if (!result.stepsComplete) {
        return DeleteOutcome::Incomplete;
    }
    // Every output of the save and any extra files must be flushed before DeleteIfUnchanged lists
    // the box again.
    QStringList durable = result.paths();
    durable.append(alsoDurable);
    return DeleteIfUnchanged(document.mfp, document.boxTreeKey, document.boxIndex,
                             document.password, document.entry, durable, code);
}
