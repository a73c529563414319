#pragma once

#include <QString>

// The archival form of a saved PDF: the file is written once more by libqpdf as PDF/A-1b, with
// every image stream copied byte for byte (never decoded or coded again). The rewritten file
// carries XMP metadata naming PDF/A-1b and repeating the Info dictionary's dates and texts, an
// sRGB output intent, a trailer ID, one cross-reference table and no object or cross-reference
// streams, and an end-of-line marker before every endstream. The engine knows nothing of
// windows: the save window, the batch engine and the command-line client call it the same way.
namespace archive {

// What the rewrite did: ok, or one line saying why the file was left as it was.
struct ArchiveResult {
    bool ok = false;
    QString reason;  // empty when ok
};

// Rewrites the PDF at `pdfPath` (a staged output of the PDF writer, possibly with its text
// layer) in place as PDF/A-1b: the new file is written beside it under a temporary name and
// renamed over it, keeping its permissions. Stream data passes through one stream at a time, so
// memory does not grow with the page count.
//
// The file is refused, and left exactly as it was, when it cannot be read, parses only with
// repairs, is encrypted, or holds what PDF/A-1b forbids and the rewrite cannot change (a font
// whose program is not embedded, transparency, LZW-coded data); and when the new file cannot be
// written or renamed, in which case the temporary file is removed. Never throws.
ArchiveResult MakeArchivalPdf(const QString& pdfPath);

}  // namespace archive
