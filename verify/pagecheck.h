#pragma once
// The check of one downloaded page file, run as the page arrives and before anything converts
// or rewrites it (the PDF writer turns a black-and-white page file into its bare strip).
//
// A colour page must be a complete JPEG of three components (the PDF declares it DeviceRGB)
// whose whole entropy-coded data decodes without an error or a warning, of the pixel size the
// device announced. A black-and-white page must be a
// single-page TIFF in the device's fixed layout (strip offset at 102, byte count at 150, agreeing
// with its directory), one Group 4 strip lying wholly inside the file, every row of which
// decodes without an error or a warning, of the announced pixel size. The announced pixel sizes
// must lie in 1 .. kMaxPagePixels.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct PageImageInfo;

// Largest pixel width or height of a page: about 21 m at 1200 dpi, far beyond any scanner's
// longest page, and small enough that every size calculation stays in range.
inline constexpr std::int32_t kMaxPagePixels = 1000000;

enum class PageStatus {
    Ok,
    Unreadable,    // the file cannot be opened or read
    Empty,         // the file holds no byte
    NotAnImage,    // not a JPEG (colour) or not a TIFF in the page layout (black-and-white)
    Incomplete,    // the image data ends early, does not decode, or decodes with a warning
    SizeMismatch,  // the image's pixel size differs from the announced one
    BadImageInfo,  // the announced pixel size is outside 1 .. kMaxPagePixels
    NotColourImage,  // a colour page's JPEG has not 3 components (greyscale, CMYK)
};

// What the check found. On Ok the stream fields describe the exact bytes an output holds for
// this page: the PDF image stream (the whole JPEG; for a black-and-white page its strip with the
// bits of every byte reversed, as the PDF embeds it) and the file data (the whole JPEG, which a
// JPEG copy holds; the strip as the page file has it, which a multi-page TIFF holds).
struct PageCheck {
    PageStatus status = PageStatus::Unreadable;
    QString reason;             // one line for a log or a report; empty on Ok
    std::int32_t width = 0;     // pixel size of the image (on Ok: the announced one)
    std::int32_t height = 0;
    int components = 0;           // on Ok: colour components of the image (3 colour, 1 mono)
    std::int64_t streamSize = 0;  // bytes of the PDF image stream
    QByteArray streamSha256;      // SHA-256 of the PDF image stream
    std::int64_t dataSize = 0;    // bytes of the JPEG file, or of the strip as stored
    QByteArray dataSha256;        // SHA-256 of those bytes

    bool ok() const { return status == PageStatus::Ok; }
};

// Checks the page file at `pageFile`: a black-and-white page (TIFF) when `mono` is set, a colour
// page (JPEG) otherwise, against the announced image information `info`. Reads the file, changes
// nothing, never throws. Safe to run on several threads at once.
PageCheck CheckPageFile(const QString& pageFile, bool mono, const PageImageInfo& info);

// The part of the check that needs no file: the announced pixel size lies in 1 .. kMaxPagePixels
// (status Ok or BadImageInfo). CheckPageFile runs it first.
PageCheck CheckAnnouncedSize(const PageImageInfo& info);

// A short English name of the status ("not an image", ...), for reasons and logs.
const char* PageStatusName(PageStatus status);
