#pragma once
// A colour page's JPEG encoded again with another number of colour components, the same pixel
// size and resolution: what a device that scanned in greyscale or CMYK would send in place of
// an RGB page (misbehaviour kinds "grey" and "cmyk"; page damages GreyJpeg and CmykJpeg).

#include <string>

// The JPEG in `jpeg` decoded and encoded again with `components` components: 1 (greyscale) or
// 4 (CMYK, stored as Adobe inverted CMYK as scanners do). The bytes unchanged when they are not
// a JPEG that decodes, or `components` is neither.
std::string RecolouredJpeg(const std::string& jpeg, int components);
