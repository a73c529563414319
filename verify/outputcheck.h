#pragma once
// The checks of a finished output by a reader independent of the writer that made it, run on
// the staged file before it is moved into place and again after any step that rewrites it. Each
// takes the page checks of the pages the output must hold, in page order.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

#include "verify/pagecheck.h"

// What an output check found: ok, or one line saying what is wrong. On ok it also gives the
// whole file's length and SHA-256, hashed from the very bytes the check read back, so that the
// journal records the output without reading it again; on a failure they stay -1 and empty.
struct OutputCheck {
    OutputCheck() = default;
    OutputCheck(bool passed, QString why) : ok(passed), reason(std::move(why)) {}

    bool ok = false;
    QString reason;
    qint64 fileSize = -1;
    QByteArray fileSha256;  // raw, 32 bytes
};

// A PDF opened with libqpdf: it parses without a warning, holds exactly pages.size() pages, each
// with a positive page box and exactly one image, whose pixel size is its page's and whose
// stream holds byte for byte what the page check expects (length and SHA-256). Other content
// (a text layer) is allowed.
OutputCheck CheckPdfOutput(const QString& path, const std::vector<PageCheck>& pages);

// A multi-page TIFF read back with libtiff: exactly pages.size() directories, each of its page's
// pixel size with one Group 4 strip equal to the page's strip, every row of every directory
// decoded without an error or a warning.
OutputCheck CheckMultiTiffOutput(const QString& path, const std::vector<PageCheck>& pages);

// A JPEG copy: the same size and SHA-256 as the page file it was copied from.
OutputCheck CheckJpegCopy(const QString& path, const PageCheck& page);
