#include "collect/filedigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

FileDigest DigestFile(const QString& path) {
    FileDigest digest;
    // Only a regular file: opening a pipe or a device put in an output's place could block.
    if (!QFileInfo(path).isFile()) {
        return digest;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return digest;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            return digest;
        }
        if (read == 0) {
            break;
        }
        hash.addData(QByteArrayView(block.constData(), read));
        digest.size += read;
    }
    digest.sha256 = hash.result();
    digest.ok = true;
    return digest;
}
