#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "ocr/textlayer.h"
#include "platform/resultcode.h"

// The text layer as a step of a save: run on each complete output while it still has its
// temporary name, before it is verified again and moved into place. The save never fails because
// of it: a PDF whose text layer could not be added (cancel, missing language, a page that cannot
// be read) is kept as the PDF writer wrote it, and the step's report says so.
namespace ocr {

// What the step found, read by the save after it ran. One report serves one save.
struct TextLayerReport {
    bool ran = false;  // a PDF output was given to the recognizer
    TextLayerResult result;

    // Empty when no PDF was recognized or its layer was added; otherwise the line to show.
    QString notice() const { return ran ? TextLayerNotice(result) : QString(); }
};

// A step for the save's list (the same shape as the convertors' before-commit steps). Outputs
// that are not PDF files (JPEG copies, a multi-page TIFF) are left alone. `onPage(done, total)`
// reports recognized pages on the save's thread; `cancel` is the save's cancel flag. Always
// returns kOk: a text layer that could not be added never costs the user the save.
std::function<HRESULT(const QString& stagedPath, int outputIndex)> MakeTextLayerStep(
    const TextLayerOptions& options, const std::atomic<std::int32_t>* cancel,
    std::function<void(int done, int total)> onPage, std::shared_ptr<TextLayerReport> report);

}  // namespace ocr
