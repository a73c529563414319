/*
 * Holds one libtiff handle whose error and warning handlers are bound to this object through open
 * options, so problems are recorded per handle instead of printed. open must succeed before the
 * other calls. readG4Image then inspects the current directory's tags and strip location, and
 * decodeAllRows reads each scanline. Both rely on the troubled flag and message that OnProblem
 * sets.
 */
#include "verify/tiffreader.h"

#include <QFile>

#include <cstdarg>
#include <cstdio>

TiffReader::~TiffReader() {
    if (tiff_ != nullptr) {
        TIFFClose(tiff_);
    }
}

int TiffReader::OnProblem(TIFF*, void* self, const char* /*module*/, const char* format,
                          va_list args) {
    auto* reader = static_cast<TiffReader*>(self);
    // Only the first problem's text is kept, cut to 255 characters by vsnprintf; every later
    // problem still sets troubled_.
    if (!reader->troubled_) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        reader->message_ = QString::fromLatin1(text);
    }
    reader->troubled_ = true;
    return 1;  // handled: libtiff prints nothing
}

bool TiffReader::open(const QString& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        message_ = QStringLiteral("out of memory");
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffReader::OnProblem, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffReader::OnProblem, this);
    // "m": no memory mapping, so a file cut under us is a read error rather than a signal.
    tiff_ = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    // A handler may already have explained a failed open; the generic reason is used only when it
    // has not.
    if (tiff_ == nullptr && message_.isEmpty()) {
        message_ = QStringLiteral("not a TIFF file");
    }
    // A handle returned with a warning while reading the first directory still counts as a failed
    // open.
    return tiff_ != nullptr && !troubled_;
}

bool TiffReader::readG4Image(G4Image* image) const {
    std::uint16_t compression = 0;
    std::uint16_t bitsPerSample = 1;
    const std::uint64_t* offsets = nullptr;
    const std::uint64_t* counts = nullptr;
    TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &image->width);
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &image->height);
    TIFFGetField(tiff_, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    // Width and height are already written into *image even when this rejects the directory.
    if (compression != COMPRESSION_CCITTFAX4 || bitsPerSample != 1 || TIFFIsTiled(tiff_) ||
        TIFFNumberOfStrips(tiff_) != 1 || !TIFFGetField(tiff_, TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff_, TIFFTAG_STRIPBYTECOUNTS, &counts) || offsets == nullptr ||
        counts == nullptr) {
        return false;
    }
    image->stripOffset = offsets[0];
    image->stripBytes = counts[0];
    return true;
}

bool TiffReader::decodeAllRows(std::uint32_t height) {
    const tmsize_t rowBytes = TIFFScanlineSize(tiff_);
    if (rowBytes <= 0) {
        return false;
    }
    void* row = _TIFFmalloc(rowBytes);
    if (row == nullptr) {
        message_ = QStringLiteral("out of memory");
        return false;
    }
    bool ok = true;
    for (std::uint32_t y = 0; y < height && ok; ++y) {
        // A negative scanline result, or a problem reported during that read, stops the loop at
        // that row.
        ok = TIFFReadScanline(tiff_, row, y, 0) >= 0 && !troubled_;
    }
    _TIFFfree(row);
    // A message from OnProblem is kept in preference to the generic reason.
    if (!ok && message_.isEmpty()) {
        message_ = QStringLiteral("a row does not decode");
    }
    return ok;
}
