#pragma once

#include <QByteArray>
#include <QString>

// Size and SHA-256 of one file's bytes.
struct FileDigest {
    bool ok = false;  // false when the file could not be read to its end
    qint64 size = 0;
    QByteArray sha256;  // raw digest, 32 bytes
};

// Reads the file in blocks (never whole) and digests it. Not ok when it cannot be opened or a read
// fails; nothing is changed on disk.
FileDigest DigestFile(const QString& path);
