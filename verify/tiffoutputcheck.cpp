// The multi-page TIFF output check, with libtiff reading the file the TIFF writer made.

#include <QFile>

#include <exception>

#include "verify/filehash.h"
#include "verify/outputcheck.h"
#include "verify/tiffreader.h"

namespace {

OutputCheck Failed(const QString& reason) {
    return OutputCheck{false, reason};
}

// The current directory against its page check.
OutputCheck CheckDirectory(TiffReader& reader, QFile& file, const PageCheck& expected, int number) {
    // Fails unless the current directory is a single untiled Group 4 strip of 1-bit samples.
    TiffReader::G4Image image;
    if (!reader.readG4Image(&image)) {
        return Failed(QStringLiteral("page %1 is not one Group 4 strip").arg(number));
    }
    // The expected sizes are compared as 32-bit unsigned values, as libtiff reports them.
    if (image.width != static_cast<std::uint32_t>(expected.width) ||
        image.height != static_cast<std::uint32_t>(expected.height)) {
        return Failed(QStringLiteral("page %1 has the wrong pixel size").arg(number));
    }
    QByteArray sha;
    // The strip's compressed bytes are hashed straight from the file, through the separate QFile
    // at the offset the directory names. The size is tested first, so a strip of the wrong length
    // is never hashed, and both size and SHA-256 must match the page check before anything is
    // decoded.
    if (static_cast<std::int64_t>(image.stripBytes) != expected.dataSize ||
        !HashFileRange(file, static_cast<qint64>(image.stripOffset),
                       static_cast<qint64>(image.stripBytes), &sha) ||
        sha != expected.dataSha256) {
        return Failed(QStringLiteral("page %1's strip differs from the page").arg(number));
    }
    // Decoding every row tests that the Group 4 data and the directory agree; any libtiff error or
    // warning meanwhile also fails the page.
    if (!reader.decodeAllRows(image.height)) {
        return Failed(QStringLiteral("page %1 does not decode: %2").arg(number).arg(reader.message()));
    }
    return OutputCheck{true, QString()};
}

}  // namespace

OutputCheck CheckMultiTiffOutput(const QString& path, const std::vector<PageCheck>& pages) {
    try {
        QFile file(path);
        TiffReader reader;
        // Two handles on one file: the QFile reads raw byte ranges for hashing, and the TiffReader
        // parses through libtiff.
        if (!file.open(QIODevice::ReadOnly) || !reader.open(path)) {
            return Failed(QStringLiteral("the TIFF cannot be read: %1").arg(reader.message()));
        }
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // After open the first directory is current, so only later pages advance. A result
            // other than 1 means the pages ran out: for three expected pages, failing at i = 2
            // reports that the TIFF holds 2.
            if (i > 0 && TIFFReadDirectory(reader.handle()) != 1) {
                return Failed(QStringLiteral("the TIFF holds %1 pages, expected %2")
                                  .arg(i)
                                  .arg(pages.size()));
            }
            const OutputCheck page = CheckDirectory(reader, file, pages[i], static_cast<int>(i) + 1);
            if (!page.ok) {
                return page;
            }
        }
        // One more TIFFReadDirectory must return 0, meaning no further directory. Any other result
        // fails, as does any libtiff problem recorded earlier on the handle.
        if (TIFFReadDirectory(reader.handle()) != 0 || reader.troubled()) {
            return Failed(QStringLiteral("the TIFF holds more than %1 pages or a damaged directory")
                              .arg(pages.size()));
        }
        // The whole file through the same open file as the strips, for the journal.
        OutputCheck checked{true, QString()};
        checked.fileSize = file.size();
        if (!HashFileRange(file, 0, checked.fileSize, &checked.fileSha256)) {
            return Failed(QStringLiteral("the TIFF cannot be read whole"));
        }
        return checked;
    } catch (const std::exception&) {
        return Failed(QStringLiteral("out of memory"));
    }
}
