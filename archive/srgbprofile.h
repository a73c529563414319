#pragma once

#include <string_view>

// The output profile of archival PDFs: sRGB, an ICC profile of version 2 (the version PDF/A-1
// allows), compiled into the program from Debian's icc-profiles-free.
namespace archive {

// The profile's bytes; valid for the life of the program.
std::string_view SrgbProfile();

// The output condition the profile stands for, as archival PDFs name it.
inline constexpr char kSrgbConditionName[] = "sRGB IEC61966-2.1";

// True when `profile` looks like an RGB display or output profile of ICC version 2: the size in
// its header is its length, the "acsp" signature is in place, its data colour space is RGB and
// its connection space XYZ or Lab.
bool IsVersion2RgbProfile(std::string_view profile);

}  // namespace archive
