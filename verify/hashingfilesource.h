#pragma once
// The PDF output check's view of the file for libqpdf, which also takes the SHA-256 of the whole
// file from the bytes libqpdf reads, so that the file is read once instead of once for the hash
// and once for the parse. Every byte goes into the hash exactly once and in file order: bytes
// libqpdf reads at the hash's frontier (or a little past it, the gap read here) move the
// frontier on, and finish() hashes whatever libqpdf never read, from the frontier to the end.

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <vector>

#include <qpdf/FileInputSource.hh>

#include "verify/sha256.h"

class HashingFileSource : public FileInputSource {
  public:
    // Reads `file` (opened for reading at its start; closed with this object).
    HashingFileSource(const char* description, std::FILE* file);

    size_t read(char* buffer, size_t length) override;

    // Hashes the rest of the file. False when a read failed; then nothing is known.
    bool finish(qint64* size, QByteArray* sha256);

  private:
    // Feeds bytes [offset, offset + length) that were just read into the hash, as far as they
    // continue it.
    void feed(qint64 offset, const char* data, size_t length);
    // Reads [frontier_, end) of the file itself into the hash.
    bool catchUp(qint64 end);

    int fd_;
    Sha256 hash_;
    qint64 frontier_ = 0;
    bool failed_ = false;
    std::vector<char> block_;
};
