#include "collect/filedigest.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <memory>

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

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
    // OpenSSL's SHA-256 uses the processor's hash instructions where there are any: hashing is
    // then far below the cost of writing the file.
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return digest;
    }
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            return digest;
        }
        if (read == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), block.constData(), static_cast<std::size_t>(read)) != 1) {
            return digest;
        }
        digest.size += read;
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1 || length != 32) {
        return digest;
    }
    digest.sha256 = QByteArray(reinterpret_cast<const char*>(value), static_cast<qsizetype>(length));
    digest.ok = true;
    return digest;
}
