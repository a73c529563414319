/*
 * Builds page files with the page maker, writes and reads files whole, and checks outputs with
 * independent readers: qpdf run as a child process for PDFs, and libtiff for TIFFs, where every
 * scanline of every directory must decode. WritePage chains the page path, PageFileBytes and
 * WriteAll, and returns an empty path on any failure.
 */
#include "tests/support/outputfiles.h"

#include <QFile>
#include <QProcess>

#include <tiffio.h>

#include "convert/pagefilename.h"
#include "tools/pagemaker/pagemaker.h"

namespace testfiles {

std::string PageFileBytes(int page, bool monochrome, int width, int height, int dpi) {
    const auto seed = static_cast<std::uint32_t>(page);
    // Monochrome pages get a text-like pattern in a black-and-white TIFF, the others a textured
    // colour JPEG; both use dpi for each axis and the page number as the pattern seed.
    const pagemaker::Bytes bytes =
        monochrome
            ? pagemaker::makeBlackWhiteTiff(pagemaker::textLikePattern(width, height, seed), dpi,
                                            dpi)
            : pagemaker::makeColourJpeg(pagemaker::texturedPattern(width, height, seed), dpi, dpi);
    return std::string(bytes.begin(), bytes.end());
}

QString WritePage(const QString& folder, std::uint32_t documentId, int page, bool monochrome,
                  int width, int height, int dpi) {
    const QString path = PageFilePath(folder, documentId, page, monochrome);
    const std::string bytes = PageFileBytes(page, monochrome, width, height, dpi);
    // An empty result from the page maker counts as a failure before anything is written.
    if (bytes.empty() || !WriteAll(path, QByteArray::fromStdString(bytes))) {
        return QString();
    }
    return path;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncate lets a shorter content replace a longer file entirely; a short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QStringList Entries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // Sorted so that comparisons do not depend on the order in which the directory lists its
    // entries.
    names.sort();
    return names;
}

std::vector<PageImageInfo> PageInfos(int first, int last, int width, int height, int dpi) {
    // Sized last + 1 so that it can be indexed by page number directly; pages below first stay all
    // zero. For example, first 2 and last 3 give four entries, with only indices 2 and 3 filled.
    std::vector<PageImageInfo> pages(static_cast<std::size_t>(last) + 1, PageImageInfo{0, 0, 0, 0});
    for (int page = first; page <= last; ++page) {
        pages[page] = PageImageInfo{width, height, dpi, dpi};
    }
    return pages;
}

int CheckedPdfPages(const QString& path) {
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // A checker that runs past 60 s, crashes or reports a problem gives -1 before any pages are
    // counted.
    if (!check.waitForFinished(60000) || check.exitStatus() != QProcess::NormalExit ||
        check.exitCode() != 0) {
        return -1;
    }
    QProcess count;
    count.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path});
    if (!count.waitForFinished(60000) || count.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    // qpdf prints the count on standard output; text that is not a whole number gives -1.
    const int pages = QString::fromUtf8(count.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? pages : -1;
}

int TiffDirectories(const QString& path) {
    // A null warning handler silences libtiff's warnings; only opening or reading failures change
    // the result.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (tiff == nullptr) {
        return -1;
    }
    // Every directory's image must decode whole, not only be listed.
    int count = 0;
    // The buffer is one byte longer than a scanline and is resized for each directory, since pages
    // may differ in width or format.
    std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)) + 1);
    do {
        ++count;
        std::uint32_t height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        row.resize(static_cast<std::size_t>(TIFFScanlineSize(tiff)) + 1);
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
                TIFFClose(tiff);
                return -1;
            }
        }
    } while (TIFFReadDirectory(tiff) == 1);
    TIFFClose(tiff);
    return count;
}

}  // namespace testfiles
