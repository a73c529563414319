#include "ocr/textlayerstep.h"

#include <QFile>

namespace ocr {
namespace {

bool IsPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

}  // namespace

std::function<HRESULT(const QString&, int)> MakeTextLayerStep(
    const TextLayerOptions& options, const std::atomic<std::int32_t>* cancel,
    std::function<void(int, int)> onPage, std::shared_ptr<TextLayerReport> report) {
    return [options, cancel, onPage = std::move(onPage), report](const QString& stagedPath,
                                                                 int) -> HRESULT {
        if (!IsPdf(stagedPath)) {
            return platform::kOk;
        }
        TextLayerResult result = AddTextLayer(stagedPath, options, cancel, onPage);
        if (report) {
            report->ran = true;
            report->result = std::move(result);
        }
        return platform::kOk;
    };
}

}  // namespace ocr
