#pragma once

#include <QString>

#include <memory>
#include <string>

#include "ocr/pdfpages.h"

struct Pix;

// Decodes one page image, as its PDF stream holds it, into pixels for recognition: a JPEG as
// its grey (luminance) channel, a Group 4 image as one bit a pixel. Only one decoded page is
// held per caller at a time; nothing here throws.
namespace ocr {

struct PixDeleter {
    void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Decodes `coded` (the stream bytes of `page`'s image) and records the page's resolution in
// the pixels: image size over page box size. Null, with `error` set, when the data is not a
// complete, readable image of the announced coding and size.
PixPtr DecodePageImage(const PdfPage& page, const std::string& coded, QString* error);

}  // namespace ocr
