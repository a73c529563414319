#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "ocr/textlayer.h"
#include "platform/resultcode.h"

// The text layer as a step of a save: run on each complete output while it still has its
// temporary name, before it is verified again and moved into place. By default the save does not
// fail because of it: a PDF whose text layer could not be added (cancel, missing language, a page
// that cannot be read) is kept as the PDF writer wrote it, and the step's report says so. A save
// that is stopped, or that deletes the document afterwards, asks for the layer instead
// (TextLayerStepRules): the save then fails, nothing is placed and the document stays in its box.
namespace ocr {

// When a missing text layer fails the save instead of leaving the PDF without it.
struct TextLayerStepRules {
    bool failOnCancel = false;  // the cancel flag stops the whole save (a batch, a signal)
    bool failOnError = false;   // the document is deleted after the save: it must be complete
};

// What the step found, read by the save after it ran. One report serves one save.
struct TextLayerReport {
    bool ran = false;         // a PDF output was given to the recognizer
    bool failedSave = false;  // the layer was missing and the rules made the save fail
    TextLayerResult result;

    // Empty when no PDF was recognized, its layer was added, or the save failed for it;
    // otherwise the line to show beside the saved PDF.
    QString notice() const {
        return ran && !failedSave ? TextLayerNotice(result) : QString();
    }
    // Why the save failed for the layer; empty unless failedSave.
    QString failure() const {
        return failedSave ? QStringLiteral("text layer not added (%1)").arg(result.message)
                          : QString();
    }
};

// A step for the save's list (the same shape as the convertors' before-commit steps). Outputs
// that are not PDF files (JPEG copies, a multi-page TIFF) are left alone. `onPage(done, total)`
// reports recognized pages on the save's thread; `cancel` is the save's cancel flag. Returns kOk,
// or kFail when the layer was not added and `rules` say that fails the save (the report says why).
std::function<HRESULT(const QString& stagedPath, int outputIndex)> MakeTextLayerStep(
    const TextLayerOptions& options, const std::atomic<std::int32_t>* cancel,
    std::function<void(int done, int total)> onPage, std::shared_ptr<TextLayerReport> report,
    TextLayerStepRules rules = {});

}  // namespace ocr
