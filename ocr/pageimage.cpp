/*
 * Decodes one page image from its raw PDF stream bytes into a Leptonica Pix. A JPEG is read by
 * Leptonica's JPEG reader as luminance. Group 4 data has no file header of its own, so it is
 * wrapped in a minimal in-memory TIFF that Leptonica's TIFF reader accepts. DecodePageImage checks
 * the announced size, decodes, and then compares the decoded size with the announced one. Last, it
 * stores a resolution derived from the page box. Leptonica's messages are silenced once per
 * process before the first decode.
 */
#include "ocr/pageimage.h"

#include <leptonica/allheaders.h>

#include <cmath>
#include <cstdint>
#include <mutex>

namespace ocr {
namespace {

// call_once keeps the severity change to a single call even when several workers decode at the
// same time.
void QuietLeptonica() {
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// The header starts with "II", so every number is written low byte first.
void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// A little-endian TIFF around the Group 4 data of a PDF stream (most significant bit first), so
// that the TIFF decoder can read it: one directory of ten entries, then the strip.
std::string WrapGroup4(const PdfPage& page, const std::string& coded) {
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    constexpr std::uint32_t kEntries = 10;
    // The strip starts right after the one directory: 8-byte header, 2-byte entry count, 10
    // entries of 12 bytes and a 4-byte next-directory offset, so 8 + 2 + 120 + 4 = 134.
    constexpr std::uint32_t kStripOffset = 8 + 2 + kEntries * 12 + 4;
    // TIFF needs the directory's tags in ascending order. 273 is the strip offset, 277 samples per
    // pixel, 278 rows per strip (the whole image is one strip) and 279 the strip's byte count.
    const Entry entries[kEntries] = {
        {256, kLong, static_cast<std::uint32_t>(page.imageWidth)},
        {257, kLong, static_cast<std::uint32_t>(page.imageHeight)},
        {258, kShort, 1},                       // bits per sample
        {259, kShort, 4},                       // Group 4
        {262, kShort, page.blackIs1 ? 1u : 0u},  // 0: a 0 bit is white
        {266, kShort, 1},                       // most significant bit first
        {273, kLong, kStripOffset},
        {277, kShort, 1},
        {278, kLong, static_cast<std::uint32_t>(page.imageHeight)},
        {279, kLong, static_cast<std::uint32_t>(coded.size())},
    };
    // The little-endian TIFF signature; the length is given because the literal holds a zero byte.
    std::string tiff("II*\0", 4);
    PutU32(tiff, 8);
    PutU16(tiff, kEntries);
    for (const Entry& e : entries) {
        PutU16(tiff, e.tag);
        PutU16(tiff, e.type);
        // Each entry holds one value; a SHORT sits at the start of the 4-byte value field and is
        // padded with zero.
        PutU32(tiff, 1);
        if (e.type == kShort) {
            PutU16(tiff, static_cast<std::uint16_t>(e.value));
            PutU16(tiff, 0);
        } else {
            PutU32(tiff, e.value);
        }
    }
    // A zero next-directory offset: the file has one image.
    PutU32(tiff, 0);
    tiff += coded;
    return tiff;
}

}  // namespace

void PixDeleter::operator()(Pix* pix) const {
    pixDestroy(&pix);
}

PixPtr DecodePageImage(const PdfPage& page, const std::string& coded, QString* error) {
    QuietLeptonica();
    // A size outside 1..65535 in either direction is refused before any bytes are decoded, which
    // also keeps the casts to uint32 in WrapGroup4 non-negative.
    if (page.imageWidth <= 0 || page.imageHeight <= 0 || page.imageWidth > 65535 ||
        page.imageHeight > 65535) {
        *error = QStringLiteral("the page image has no usable size");
        return nullptr;
    }
    PixPtr pix;
    const auto* bytes = reinterpret_cast<const l_uint8*>(coded.data());
    if (page.coding == ImageCoding::Jpeg) {
        // A reduction of 1 reads at full size, so the decoded size can be compared with the
        // announced one below.
        l_int32 warnings = 0;
        // Damaged data fails the page rather than giving a partly grey one.
        pix.reset(pixReadMemJpeg(bytes, coded.size(), 0, 1, &warnings,
                                 L_JPEG_READ_LUMINANCE));
    } else if (page.coding == ImageCoding::Group4) {
        const std::string tiff = WrapGroup4(page, coded);
        // The last argument selects the first (and only) TIFF page.
        pix.reset(pixReadMemTiff(reinterpret_cast<const l_uint8*>(tiff.data()), tiff.size(), 0));
    } else {
        *error = QStringLiteral("the page image is neither JPEG nor Group 4");
        return nullptr;
    }
    if (!pix) {
        *error = QStringLiteral("the page image cannot be decoded");
        return nullptr;
    }
    // A decoded size that differs from /Width and /Height is refused, so the resolution set below,
    // computed from the announced size, matches the pixels.
    if (pixGetWidth(pix.get()) != page.imageWidth || pixGetHeight(pix.get()) != page.imageHeight) {
        *error = QStringLiteral("the page image is %1 x %2 pixels, not %3 x %4 as announced")
                     .arg(pixGetWidth(pix.get()))
                     .arg(pixGetHeight(pix.get()))
                     .arg(page.imageWidth)
                     .arg(page.imageHeight);
        return nullptr;
    }
    // Pixels per inch is pixels × 72 / points, since a PDF point is 1/72 inch: a 2480-pixel-wide
    // image on a 595.28-point page gives 178560 / 595.28 ≈ 299.96, rounded to 300.
    const auto dpi = [](int pixels, double points) {
        return static_cast<l_int32>(std::lround(pixels * 72.0 / points));
    };
    pixSetResolution(pix.get(), dpi(page.imageWidth, page.right - page.left),
                     dpi(page.imageHeight, page.top - page.bottom));
    return pix;
}

}  // namespace ocr
