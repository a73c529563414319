/*
 * Hashes a byte range of a file block by block with the Sha256 accumulator. When asked, it also
 * feeds a second accumulator the same bytes with each byte's bits mirrored, using a table built at
 * compile time. HashWholeFile opens the file and passes its full length to HashFileRange.
 */
#include "verify/filehash.h"

#include "verify/sha256.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Each read takes at most this many bytes, so memory stays bounded whatever the range: a 300 KiB
// range reads 256 KiB, then 44 KiB.
constexpr qint64 kBlockBytes = 256 * 1024;

constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        // Bit `bit` counted from the low end moves to the same place counted from the high end:
        // 0x01 becomes 0x80, and 0x06 becomes 0x60.
        for (int bit = 0; bit < 8; ++bit) {
            if ((value & (1u << bit)) != 0) {
                reversed |= 0x80u >> bit;
            }
        }
        table[value] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> kReversedBytes = MakeReversedBytes();

}  // namespace

bool HashFileRange(QFile& file, qint64 offset, qint64 size, QByteArray* sha256,
                   QByteArray* reversedSha256) {
    if (offset < 0 || size < 0 || !file.seek(offset)) {
        return false;
    }
    Sha256 plain;
    Sha256 reversed;
    // The buffer is only as large as the range when that is under one block. An empty range gets
    // an empty buffer, the loop never runs, and the result is the hash of no bytes.
    std::vector<char> block(static_cast<std::size_t>(std::min(size, kBlockBytes)));
    qint64 left = size;
    while (left > 0) {
        const qint64 want = std::min(left, kBlockBytes);
        const qint64 got = file.read(block.data(), want);
        // A short read, including reaching the end of the file before the range ends, fails the
        // whole range instead of hashing fewer bytes.
        if (got != want) {
            return false;
        }
        plain.add(QByteArrayView(block.data(), got));
        if (reversedSha256 != nullptr) {
            for (qint64 i = 0; i < got; ++i) {
                // Bytes are mirrored in place after the plain hash has taken them, so one buffer
                // serves both hashes.
                block[static_cast<std::size_t>(i)] = static_cast<char>(
                    kReversedBytes[static_cast<std::uint8_t>(block[static_cast<std::size_t>(i)])]);
            }
            reversed.add(QByteArrayView(block.data(), got));
        }
        left -= got;
    }
    *sha256 = plain.result();
    // An empty result from the accumulator counts as failure.
    if (sha256->isEmpty()) {
        return false;
    }
    if (reversedSha256 != nullptr) {
        *reversedSha256 = reversed.result();
    }
    return true;
}

bool HashWholeFile(const QString& path, qint64* size, QByteArray* sha256) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *size = file.size();
    // *size is written before hashing, so the caller gets the length even when hashing fails.
    return HashFileRange(file, 0, *size, sha256);
}
