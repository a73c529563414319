#pragma once
// The PDF output check's view of the file for libqpdf. It reads with pread through a buffer of
// its own (libqpdf seeks all over the file; a seek costs nothing here), and it takes the SHA-256
// of the whole file from the bytes it reads for libqpdf, so that the file is read once instead
// of once for the hash and once for the parse. Every byte goes into the hash exactly once and in
// file order: bytes read at the hash's frontier (or a little past it, the gap read here) move the
// frontier on, and finish() hashes whatever libqpdf never asked for, from the frontier on.

#include <QByteArray>
#include <QtGlobal>

#include <string>
#include <vector>

#include <qpdf/InputSource.hh>

#include "verify/sha256.h"

class HashingFileSource : public InputSource {
  public:
    // Opens `path` for reading; ok() tells whether it could.
    explicit HashingFileSource(const std::string& path);
    ~HashingFileSource() override;
    HashingFileSource(const HashingFileSource&) = delete;
    HashingFileSource& operator=(const HashingFileSource&) = delete;

    bool ok() const { return fd_ >= 0; }

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override;
    qpdf_offset_t tell() override;
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override;
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override;

    // Hashes the rest of the file. False when a read failed; then nothing is known.
    bool finish(qint64* size, QByteArray* sha256);

  private:
    // Reads up to `length` bytes at `offset`, retrying interrupted and short reads; throws on a
    // read error. Feeds what it read to the hash.
    size_t readAt(qint64 offset, char* data, size_t length);
    // Feeds bytes [offset, offset + length) that were just read into the hash, as far as they
    // continue it.
    void feed(qint64 offset, const char* data, size_t length);
    // Reads [frontier_, end) of the file itself into the hash (end < 0: to the end of the file).
    bool catchUp(qint64 end);

    std::string name_;
    int fd_ = -1;
    qint64 size_ = 0;  // as the file was opened: where reads stop asking for more
    qint64 position_ = 0;
    std::vector<char> buffer_;
    qint64 bufferStart_ = 0;
    qint64 bufferLength_ = 0;
    Sha256 hash_;
    qint64 frontier_ = 0;
    bool failed_ = false;
    std::vector<char> gap_;
};
