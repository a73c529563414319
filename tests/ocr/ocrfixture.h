// Fixtures of the text recognition tests: A4 pages at 300 dpi drawn from known text, saved as a
// PDF by the real PDF writer (bound from the program folder as the program binds it), and the
// independent readers that check the result (pdftotext, pdfimages, qpdf).
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace ocrtest {

// The kinds of page of the fixture table.
enum class PageKind { Plain, TwoColumns, Table, Rotated, Blank, Photo };

struct FixturePage {
    PageKind kind;
    QImage image;        // 2480 x 3508, RGB888
    QStringList words;   // the words drawn on it, in reading order
    QString marker;      // one word drawn where `markerBox` says (points, top-left origin)
    QRectF markerBox;
};

// Draws a page of the kind; `seed` varies the text so that pages of one document differ.
FixturePage RenderPage(PageKind kind, int seed);

// The document id of the fixture's page files.
inline constexpr std::uint32_t kDocumentId = 0x0C0A0017;

// Writes the pages as page files (colour JPEG, or black-and-white Group 4 page TIFFs) named
// by the shared convention into `folder`. False when a file cannot be written.
bool WritePageFiles(const QString& folder, const std::vector<FixturePage>& pages, bool monochrome);

// Joins pages 1..count of `folder` into `pdfPath` with PDF_Encode (A4, 300 dpi).
bool EncodePdf(const QString& folder, const QString& pdfPath, int count, bool monochrome);

// Writes the pages as page files (colour JPEG, or black-and-white Group 4 page TIFFs) into
// `folder` and joins them into `pdfPath` with PDF_Encode. False when a step fails.
bool WriteDocument(const QString& folder, const QString& pdfPath,
                   const std::vector<FixturePage>& pages, bool monochrome);

// Runs a program; returns its exit code (-1 when it did not run) and its standard output.
int Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

// The words pdftotext finds on page `page` (from 1; 0 = every page), lowercase, letters and
// digits only.
QStringList ExtractedWords(const QString& pdfPath, int page = 0);

// The share (0..1) of `expected` words found in `found` (each found word counts once).
double WordRecall(const QStringList& expected, const QStringList& found);

// The box (points, top-left origin) of the first word pdftotext -bbox reports equal to `word`
// on page `page` (from 1); empty when there is none.
QRectF WordBox(const QString& pdfPath, int page, const QString& word);

// The bytes of every image pdfimages -all writes for the PDF, in page order.
std::vector<QByteArray> ImageStreams(const QString& pdfPath, const QString& scratchFolder);

QByteArray ReadAll(const QString& path);

}  // namespace ocrtest
