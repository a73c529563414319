#include "verify/hashingfilesource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A gap this small between the frontier and a read libqpdf makes is read here, so that the
// frontier follows libqpdf through the page images; a larger one waits for finish().
constexpr qint64 kLargestGap = 64 * 1024;
constexpr qint64 kBlockBytes = 256 * 1024;

}  // namespace

HashingFileSource::HashingFileSource(const char* description, std::FILE* file)
    : FileInputSource(description, file, true), fd_(::fileno(file)) {}

size_t HashingFileSource::read(char* buffer, size_t length) {
    const qint64 offset = static_cast<qint64>(tell());
    const size_t got = FileInputSource::read(buffer, length);
    feed(offset, buffer, got);
    return got;
}

void HashingFileSource::feed(qint64 offset, const char* data, size_t length) {
    if (failed_ || length == 0) {
        return;
    }
    const qint64 end = offset + static_cast<qint64>(length);
    if (offset > frontier_ && offset - frontier_ <= kLargestGap && !catchUp(offset)) {
        return;
    }
    if (offset > frontier_ || end <= frontier_) {
        return;
    }
    const qint64 skip = frontier_ - offset;
    hash_.add(QByteArrayView(data + skip, static_cast<qsizetype>(end - frontier_)));
    frontier_ = end;
}

bool HashingFileSource::catchUp(qint64 end) {
    if (block_.empty()) {
        block_.resize(static_cast<std::size_t>(kBlockBytes));
    }
    while (!failed_ && (end < 0 || frontier_ < end)) {
        const qint64 want = end < 0 ? kBlockBytes : std::min(kBlockBytes, end - frontier_);
        const ssize_t got = ::pread(fd_, block_.data(), static_cast<std::size_t>(want), frontier_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || (got == 0 && end >= 0)) {
            failed_ = true;
            break;
        }
        if (got == 0) {
            break;  // the end of the file
        }
        hash_.add(QByteArrayView(block_.data(), static_cast<qsizetype>(got)));
        frontier_ += got;
    }
    return !failed_;
}

bool HashingFileSource::finish(qint64* size, QByteArray* sha256) {
    if (!catchUp(-1)) {
        return false;
    }
    *size = frontier_;
    *sha256 = hash_.result();
    return sha256->size() == 32;
}
