/*
 * Applies one PageDamage to a page's bytes. The TIFF damages rewrite the 32-bit strip byte count
 * at a fixed offset, in the byte order named by the page's first byte, or zero the tail of the
 * strip. The colour damages hand the page to RecolouredJpeg. The rest replace or shorten the body,
 * whatever it holds.
 */
#include "tools/mfpsim/pagedamage.h"

#include <cstdint>

#include "tools/mfpsim/jpegrecolour.h"

namespace {

constexpr std::size_t kStripStart = 234;
constexpr std::size_t kByteCountField = 150;

// Byte order follows the TIFF header: 'M' (from "MM") is big-endian and anything else
// little-endian; at must leave 4 bytes in range.
std::uint32_t Read32(const std::string& bytes, std::size_t at, bool bigEndian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + (bigEndian ? i : 3 - i)]);
    }
    return value;
}

void Write32(std::string& bytes, std::size_t at, bool bigEndian, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

}  // namespace

std::string DamagedPage(std::string page, PageDamage damage) {
    // Only a page of at least kStripStart bytes has the fixed offsets used below in range.
    const bool layout = page.size() >= kStripStart;
    const bool bigEndian = !page.empty() && page[0] == 'M';
    switch (damage) {
        case PageDamage::None:
            break;
        case PageDamage::HtmlInstead:
            return "<html><body><h1>500 Internal Server Error</h1></body></html>\n";
        case PageDamage::CutToThird:
            // A 10-byte page keeps 3 bytes.
            page.resize(page.size() / 3);
            break;
        case PageDamage::Emptied:
            page.clear();
            break;
        case PageDamage::StripCountSmall:
            if (layout) {
                // A count of 1000 becomes 500; StripCountLarge makes it 2000.
                Write32(page, kByteCountField, bigEndian, Read32(page, kByteCountField, bigEndian) / 2);
            }
            break;
        case PageDamage::StripCountLarge:
            if (layout) {
                Write32(page, kByteCountField, bigEndian, Read32(page, kByteCountField, bigEndian) * 2);
            }
            break;
        case PageDamage::GreyJpeg:
            return RecolouredJpeg(page, 1);
        case PageDamage::CmykJpeg:
            return RecolouredJpeg(page, 4);
        case PageDamage::StripGarbled:
            if (layout) {
                // For a 1234-byte page the zeroing runs from 234 + 500 = 734 to the end.
                for (std::size_t i = kStripStart + (page.size() - kStripStart) / 2; i < page.size(); ++i) {
                    page[i] = 0;
                }
            }
            break;
    }
    return page;
}
