#include "verify/hashingfilesource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Reads smaller than this go through the buffer; larger ones go straight to the caller.
constexpr qint64 kBufferBytes = 64 * 1024;
// A gap this small between the frontier and a read is read here, so that the frontier follows
// libqpdf through the page images; a larger one waits for finish().
constexpr qint64 kLargestGap = 64 * 1024;
constexpr qint64 kGapBlockBytes = 256 * 1024;

}  // namespace

HashingFileSource::HashingFileSource(const std::string& path)
    : name_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0) {
        size_ = status.st_size;
    }
}

HashingFileSource::~HashingFileSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string const& HashingFileSource::getName() const {
    return name_;
}

qpdf_offset_t HashingFileSource::tell() {
    return position_;
}

void HashingFileSource::seek(qpdf_offset_t offset, int whence) {
    qint64 base = 0;
    if (whence == SEEK_CUR) {
        base = position_;
    } else if (whence == SEEK_END) {
        base = size_;
    } else if (whence != SEEK_SET) {
        throw std::runtime_error(name_ + ": unknown seek");
    }
    if (offset < -base) {
        throw std::runtime_error(name_ + ": seek before the start");
    }
    position_ = base + offset;
}

void HashingFileSource::rewind() {
    position_ = 0;
}

void HashingFileSource::unreadCh(char) {
    if (position_ > 0) {
        --position_;
    }
}

size_t HashingFileSource::read(char* data, size_t length) {
    last_offset = position_;
    if (position_ >= size_) {
        return 0;  // the end of the file as it was opened
    }
    if (static_cast<qint64>(length) >= kBufferBytes) {
        const size_t got = readAt(position_, data, length);
        position_ += static_cast<qint64>(got);
        return got;
    }
    size_t done = 0;
    while (done < length && position_ < size_) {
        if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
            // Whole aligned blocks, so that reads stepping backwards (as through a cross-reference
            // table) find their bytes still there.
            buffer_.resize(static_cast<std::size_t>(kBufferBytes));
            bufferStart_ = position_ - position_ % kBufferBytes;
            bufferLength_ = static_cast<qint64>(
                readAt(bufferStart_, buffer_.data(), static_cast<size_t>(kBufferBytes)));
            if (position_ >= bufferStart_ + bufferLength_) {
                break;  // the end of the file
            }
        }
        const qint64 inBuffer = position_ - bufferStart_;
        const size_t take = std::min(length - done, static_cast<size_t>(bufferLength_ - inBuffer));
        std::memcpy(data + done, buffer_.data() + inBuffer, take);
        done += take;
        position_ += static_cast<qint64>(take);
    }
    return done;
}

qpdf_offset_t HashingFileSource::findAndSkipNextEOL() {
    // The offset of the next CR or LF from the current position, which is left after the run of
    // CR and LF characters there; at the end of the file, the end.
    char piece[4096];
    for (;;) {
        const size_t got = read(piece, sizeof piece);
        if (got == 0) {
            return position_;
        }
        const char* begin = piece;
        const char* end = piece + got;
        const char* eol = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
        if (eol == end) {
            continue;
        }
        const qpdf_offset_t result = last_offset + (eol - piece);
        position_ = result;
        char c = 0;
        while (read(&c, 1) == 1) {
            if (c != '\r' && c != '\n') {
                unreadCh(c);
                break;
            }
        }
        return result;
    }
}

size_t HashingFileSource::readAt(qint64 offset, char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_, data + done, length - done, offset + static_cast<qint64>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed_ = true;
            throw std::runtime_error(name_ + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
        if (offset + static_cast<qint64>(done) >= size_) {
            break;  // no need to ask again to learn that the file ends there
        }
    }
    feed(offset, data, done);
    return done;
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
    if (gap_.empty()) {
        gap_.resize(static_cast<std::size_t>(kGapBlockBytes));
    }
    while (!failed_ && (end < 0 || frontier_ < end)) {
        const qint64 want = end < 0 ? kGapBlockBytes : std::min(kGapBlockBytes, end - frontier_);
        const ssize_t got = ::pread(fd_, gap_.data(), static_cast<std::size_t>(want), frontier_);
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
        hash_.add(QByteArrayView(gap_.data(), static_cast<qsizetype>(got)));
        frontier_ += got;
    }
    return !failed_;
}

bool HashingFileSource::finish(qint64* size, QByteArray* sha256) {
    if (fd_ < 0 || !catchUp(-1)) {
        return false;
    }
    *size = frontier_;
    *sha256 = hash_.result();
    return sha256->size() == 32;
}
