#pragma once
// A TIFF opened with libtiff for checking: its errors and warnings are caught for this handle
// alone (never printed, never shared with another thread's handle), and either counts against
// the file. Also decodes a directory's every row.

#include <QString>

#include <cstdint>

#include <tiffio.h>

class TiffReader {
  public:
    TiffReader() = default;
    ~TiffReader();
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;

    // Opens the file for reading; false (with message()) when libtiff refuses it or reports a
    // problem while reading its first directory.
    bool open(const QString& path);

    TIFF* handle() const { return tiff_; }
    // True once libtiff reported an error or a warning on this handle.
    bool troubled() const { return troubled_; }
    // The first error or warning, for the reason of a failed check.
    const QString& message() const { return message_; }

    // The current directory as a page image: its pixel size, and where its one strip lies.
    struct G4Image {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint64_t stripOffset = 0;
        std::uint64_t stripBytes = 0;
    };
    // True when the current directory is one Group 4 strip of 1-bit pixels, filling *image.
    bool readG4Image(G4Image* image) const;

    // Decodes every row of the current directory; false on a failed row or any error or
    // warning meanwhile.
    bool decodeAllRows(std::uint32_t height);

  private:
    static int OnProblem(TIFF*, void* self, const char* module, const char* format, va_list args);

    TIFF* tiff_ = nullptr;
    bool troubled_ = false;
    QString message_;
};
