#pragma once
// SHA-256 of a whole file or of a range of it, read in blocks: a page or an output is never held
// in memory whole for hashing.

#include <QByteArray>
#include <QFile>

// Hashes `size` bytes of the open file from `offset` on into *sha256 and, when reversedSha256 is
// given, the same bytes with the bits of every byte reversed (as the PDF embeds a Group 4
// strip). False when the range cannot be read whole.
bool HashFileRange(QFile& file, qint64 offset, qint64 size, QByteArray* sha256,
                   QByteArray* reversedSha256 = nullptr);

// Hashes the whole file at `path`; false when it cannot be read. *size receives its length.
bool HashWholeFile(const QString& path, qint64* size, QByteArray* sha256);
