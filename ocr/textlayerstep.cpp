/*
 * Builds the save step that runs AddTextLayer on each staged output starting with the PDF
 * signature, turns its result into kOk or kFail by the rules, and fills the shared report.
 */
#include "ocr/textlayerstep.h"

#include <QFile>

namespace ocr {
namespace {

// Reads only the first five bytes; a file that cannot be opened counts as not a PDF and is passed
// over.
bool IsPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

}  // namespace

std::function<HRESULT(const QString&, int)> MakeTextLayerStep(
    const TextLayerOptions& options, const std::atomic<std::int32_t>* cancel,
    std::function<void(int, int)> onPage, std::shared_ptr<TextLayerReport> report,
    TextLayerStepRules rules) {
    return [options, cancel, onPage = std::move(onPage), report, rules](const QString& stagedPath,
                                                                        int) -> HRESULT {
        if (!IsPdf(stagedPath)) {
            return platform::kOk;
        }
        TextLayerResult result = AddTextLayer(stagedPath, options, cancel, onPage);
        // Cancelled is also not added, so failOnError fails a cancelled run too; a Failed run
        // fails only under failOnError.
        const bool fails = (result.status == TextLayerStatus::Cancelled && rules.failOnCancel) ||
                           (!result.added() && rules.failOnError);
        if (report) {
            report->ran = true;
            report->failedSave = fails;
            report->result = std::move(result);
        }
        return fails ? platform::kFail : platform::kOk;
    };
}

}  // namespace ocr
