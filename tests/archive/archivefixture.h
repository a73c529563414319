// Fixtures of the archival PDF tests: documents saved by the real PDF writer (bound from the
// program folder as the program binds it), with or without the text layer, and the independent
// readers that check the result (PDFBox Preflight, qpdf, pdfimages, pdftotext).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "tests/archive/preflight.h"
#include "verify/pagecheck.h"

class QPDF;
class QPDFObjectHandle;

namespace archivetest {

// Colour JPEG pages, black-and-white Group 4 pages, or both in one PDF (alternating).
enum class Coding { Colour, BlackAndWhite, Mixed };

struct Document {
    QString pdf;  // the saved PDF, with its text layer when one was asked for
    // The device's data of each page as the PDF must hold it: the whole JPEG file, or the
    // Group 4 strip with the bits of every byte reversed.
    std::vector<QByteArray> pageData;
    std::vector<PageCheck> pageChecks;  // the save's check of each page file
    QStringList words;                  // words drawn on the pages (for the text layer)
};

// Draws `pages` text pages at `dpi`, writes them as page files into `folder`, checks them as
// the save does and joins them with PDF_Encode into `folder`/document.pdf (a mixed document
// is joined from a colour and a black-and-white save, pages alternating). With `textLayer` the
// text layer is added. An empty `pdf` in the result on failure; `error` says why.
Document MakeDocument(const QString& folder, Coding coding, int pages, bool textLayer, int dpi,
                      QString* error);

// Writes a one-page PDF with libqpdf: a 1 x 1 grey image drawn over the page. `change` may alter
// the document and its page before it is written. False when it cannot be written.
bool WriteSmallPdf(const QString& path,
                   const std::function<void(QPDF& pdf, QPDFObjectHandle& page)>& change = {});


// Runs a program; its exit code (-1 when it did not run or was killed) and its output.
int Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
        QByteArray* errors = nullptr);

// The bytes of every image pdfimages -all writes for the PDF, in page order.
std::vector<QByteArray> ExtractedImages(const QString& pdfPath, const QString& scratchFolder);

QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);

}  // namespace archivetest
