/*
 * Finds the first free numbered output name for a convertor. The convertor is prepared again for
 * each candidate name until none of its outputs names an existing file or link.
 */
#include "save/outputnames.h"

#include <QFileInfo>

#include "convert/convertor.h"
#include "convert/freename.h"

using namespace convert;

namespace {

// Longest counter suffix the JPEG convertor adds to a page's name ("-" and the page count).
int PageSuffixBytes(const IConvertor& convertor, int firstPage, int lastPage) {
    // Only per-page JPEG outputs add a counter suffix.
    if (convertor.GetOutputKind() != IConvertor::OutputKind::JpegPages) {
        return 0;
    }
    // Example: pages 3 to 12 are 10 pages; "10" has 2 characters, plus the dash, so 3 bytes are
    // reserved.
    return static_cast<int>(QString::number(lastPage - firstPage + 1).size()) + 1;
}

HRESULT PrepareWith(IConvertor& convertor, const QString& folder, const QString& name,
                    const QString& workFolder, int firstPage, int lastPage) {
    // Each stage runs only after the previous one succeeded; the first negative status is
    // returned.
    HRESULT status = convertor.Prepare(folder, name);
    if (status >= 0) {
        status = convertor.SetWorkFolder(workFolder);
    }
    if (status >= 0) {
        status = convertor.SetPageRange(firstPage, lastPage);
    }
    return status;
}

bool OutputsFree(const IConvertor& convertor) {
    for (const QString& output : convertor.m_outputs) {
        const QFileInfo info(output);
        // isSymLink catches a dangling link, which exists() reports as absent.
        if (info.exists() || info.isSymLink()) {
            return false;
        }
    }
    // A convertor with no outputs is never counted as free, so such a call ends in kFail after
    // every attempt.
    return !convertor.m_outputs.isEmpty();
}

}  // namespace

HRESULT PrepareFreeOutputs(IConvertor& convertor, const QString& folder, const QString& stem,
                           const QString& workFolder, int firstPage, int lastPage) {
    const QString extension = convertor.GetExtension();
    const int pageBytes = PageSuffixBytes(convertor, firstPage, lastPage);
    constexpr int kMaxAttempts = 10000;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const QString name =
            NumberedFileName(stem, extension, attempt, kMaxFileNameBytes - pageBytes);
        // A refused preparation ends the search at once; a taken name only moves on to the next
        // number.
        if (PrepareWith(convertor, folder, name, workFolder, firstPage, lastPage) < 0) {
            return kFail;
        }
        if (OutputsFree(convertor)) {
            return kOk;
        }
    }
    return kFail;
}
