// The black-and-white page check: the page TIFF's fixed layout (what the PDF writer and the
// multi-page TIFF writer rely on) must agree with what libtiff reads from its directory, and
// libtiff must decode every row of its one Group 4 strip without an error or a warning.

#include <QFile>

#include <cstdint>

#include "verify/filehash.h"
#include "verify/pagecheckparts.h"
#include "verify/tiffreader.h"

namespace {

// The page layout: header and one directory block end at 234; the strip offset and byte count
// are the 32-bit values at 102 and 150, in the file's byte order.
constexpr qint64 kLayoutBytes = 234;
// Both fields, with their four bytes, end by byte 154, well inside the kLayoutBytes head, so
// Read32 never reads past what was read.
constexpr int kStripOffsetField = 102;
constexpr int kByteCountField = 150;

// Assembles the four bytes at `at` into an unsigned value: the bytes 00 00 01 02 give 258
// big-endian and 0x02010000 little-endian.
std::uint32_t Read32(const QByteArray& bytes, int at, bool bigEndian) {
    // Each byte passes through uint8_t first, so a byte above 0x7F is not sign-extended into the
    // high bits.
    const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])); };
    return bigEndian ? (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3)
                     : (b(3) << 24) | (b(2) << 16) | (b(1) << 8) | b(0);
}

}  // namespace

PageCheck CheckMonoPage(const QString& pageFile, std::int32_t width, std::int32_t height) {
    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return RejectedPage(PageStatus::Unreadable, QStringLiteral("cannot open the page file"));
    }
    const qint64 fileSize = file.size();
    if (fileSize == 0) {
        return RejectedPage(PageStatus::Empty, QStringLiteral("the page file is empty"));
    }
    // Only the fixed head is read here. The same QFile later gives the strip bytes to
    // HashFileRange, which seeks to them.
    const QByteArray head = file.read(kLayoutBytes);
    // A file shorter than the layout fails here, before any offset is taken from it. The two
    // accepted heads are the big- and little-endian forms of the TIFF signature.
    if (head.size() < kLayoutBytes || !(head.startsWith("MM\0*") || head.startsWith("II*\0"))) {
        return RejectedPage(PageStatus::NotAnImage,
                            QStringLiteral("not a page TIFF (%1 bytes)").arg(fileSize));
    }
    // Only heads that passed the signature test reach this line, so 'M' means big-endian and
    // anything else means "II".
    const bool bigEndian = head[0] == 'M';
    const qint64 stripOffset = Read32(head, kStripOffsetField, bigEndian);
    const qint64 stripBytes = Read32(head, kByteCountField, bigEndian);
    // The strip must be non-empty, start after the layout block and end inside the file.
    // stripOffset > fileSize is tested first, so the subtraction is never negative: in a 1000-byte
    // file, a strip at 900 may hold 100 bytes but not 101.
    if (stripBytes == 0 || stripOffset < kLayoutBytes || stripOffset > fileSize ||
        stripBytes > fileSize - stripOffset) {
        return RejectedPage(PageStatus::Incomplete,
                            QStringLiteral("strip of %1 bytes at %2 does not lie in the %3-byte file")
                                .arg(stripBytes)
                                .arg(stripOffset)
                                .arg(fileSize));
    }

    // libtiff now reads the directory on its own, and its answer must agree with the layout read
    // by hand above.
    TiffReader reader;
    if (!reader.open(pageFile)) {
        return RejectedPage(PageStatus::NotAnImage,
                            QStringLiteral("TIFF not readable: %1").arg(reader.message()));
    }
    TiffReader::G4Image image;
    if (!reader.readG4Image(&image)) {
        return RejectedPage(PageStatus::NotAnImage,
                            QStringLiteral("not one Group 4 strip of 1-bit pixels"));
    }
    // The fixed offsets and libtiff's directory must name the same strip, because the writers take
    // the strip from the fixed layout.
    if (image.stripOffset != static_cast<std::uint64_t>(stripOffset) ||
        image.stripBytes != static_cast<std::uint64_t>(stripBytes)) {
        return RejectedPage(PageStatus::NotAnImage,
                            QStringLiteral("the directory's strip differs from the page layout's"));
    }
    if (image.width != static_cast<std::uint32_t>(width) ||
        image.height != static_cast<std::uint32_t>(height)) {
        PageCheck check = RejectedPage(PageStatus::SizeMismatch,
                                       QStringLiteral("TIFF is %1 x %2 pixels, announced %3 x %4")
                                           .arg(image.width)
                                           .arg(image.height)
                                           .arg(width)
                                           .arg(height));
        // The rejected result still carries the image's real size, for the report.
        check.width = static_cast<std::int32_t>(image.width);
        check.height = static_cast<std::int32_t>(image.height);
        return check;
    }
    // This runs only after the sizes match, so every row of the announced height is decoded.
    if (!reader.decodeAllRows(image.height)) {
        return RejectedPage(PageStatus::Incomplete,
                            QStringLiteral("Group 4 data damaged: %1").arg(reader.message()));
    }

    PageCheck check;
    // dataSha256 receives the strip as stored, and streamSha256 receives the same bytes with each
    // byte's bits reversed.
    if (!HashFileRange(file, stripOffset, stripBytes, &check.dataSha256, &check.streamSha256)) {
        return RejectedPage(PageStatus::Unreadable, QStringLiteral("cannot read the strip"));
    }
    check.status = PageStatus::Ok;
    check.components = 1;
    check.width = width;
    check.height = height;
    // Both sizes equal the strip length, because bit reversal changes no byte count.
    check.streamSize = stripBytes;
    check.dataSize = stripBytes;
    return check;
}
