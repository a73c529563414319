/*
 * Builds the save step that rewrites staged PDF outputs as archival PDFs; a file whose first five
 * bytes are not "%PDF-" passes with kOk.
 */
#include "archive/archivestep.h"

#include <QFile>

namespace archive {
namespace {

bool IsPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

}  // namespace

std::function<HRESULT(const QString&, int)> MakeArchiveStep(std::shared_ptr<ArchiveReport> report) {
    return [report](const QString& stagedPath, int) -> HRESULT {
        if (!IsPdf(stagedPath)) {
            return platform::kOk;
        }
        ArchiveResult result = MakeArchivalPdf(stagedPath);
        // Taken before the result is moved into the report, so the return value does not read a
        // moved-from object.
        const bool ok = result.ok;
        if (report) {
            report->ran = true;
            report->result = std::move(result);
        }
        return ok ? platform::kOk : platform::kFail;
    };
}

}  // namespace archive
