#pragma once
// Ways a misbehaving device damages a page body, applied to the stored page's bytes as they are
// sent (misbehaviour kinds "html", "cut", "stripcount", "grey", "cmyk" ...; see misbehaviour.h).
// Also used by tests to make damaged page files directly.

#include <string>

enum class PageDamage {
    None,
    HtmlInstead,      // an HTML error text in place of the page
    CutToThird,       // only the first third of the page
    Emptied,          // no byte at all
    StripCountSmall,  // a page TIFF whose strip byte count (at 150) says half its strip
    StripCountLarge,  // a page TIFF whose strip byte count says twice its strip
    StripGarbled,     // a page TIFF whose strip is overwritten with zero bytes from its middle on
    GreyJpeg,         // a colour page's JPEG encoded again with one component (greyscale)
    CmykJpeg,         // a colour page's JPEG encoded again with four components (CMYK)
};

// The damaged bytes. The TIFF damages leave a body shorter than the page layout unchanged.
std::string DamagedPage(std::string page, PageDamage damage);
