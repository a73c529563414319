/*
 * Checks an ICC profile header at fixed byte offsets, reading numbers big-endian.
 */
#include "archive/srgbprofile.h"

#include <cstdint>

namespace archive {
namespace {

std::uint32_t Big32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

}  // namespace

bool IsVersion2RgbProfile(std::string_view profile) {
    constexpr std::size_t kHeaderSize = 128;
    // The header's first four bytes must equal the whole length, so a truncated or padded profile
    // fails.
    if (profile.size() < kHeaderSize || Big32(profile, 0) != profile.size()) {
        return false;
    }
    const std::string_view pcs = profile.substr(20, 4);
    // Byte 8 is the major version, so both 2.0 and 2.1 profiles pass.
    return static_cast<unsigned char>(profile[8]) == 2 && profile.substr(36, 4) == "acsp" &&
           profile.substr(16, 4) == "RGB " && (pcs == "XYZ " || pcs == "Lab ");
}

}  // namespace archive
