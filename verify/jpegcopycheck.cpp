// The JPEG copy check: a copy must equal its page file byte for byte.

#include "verify/filehash.h"
#include "verify/outputcheck.h"

OutputCheck CheckJpegCopy(const QString& path, const PageCheck& page) {
    qint64 size = 0;
    QByteArray sha;
    if (!HashWholeFile(path, &size, &sha)) {
        return OutputCheck{false, QStringLiteral("the JPEG copy cannot be read")};
    }
    if (size != page.dataSize || sha != page.dataSha256) {
        return OutputCheck{false, QStringLiteral("the JPEG copy differs from its page")};
    }
    OutputCheck checked{true, QString()};
    checked.fileSize = size;
    checked.fileSha256 = sha;
    return checked;
}
