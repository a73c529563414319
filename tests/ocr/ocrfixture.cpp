/*
 * Builds fixtures for the text recognition tests. It renders A4 pages at 300 dpi from known
 * sentences and a table into white images, records each drawn word in reading order, writes the
 * pages as page files, and joins them into a PDF through the PDF_Encode function loaded from the
 * program's shared library. The checking half runs pdftotext and pdfimages through Run and turns
 * their output into data that can be compared: lowercased word lists, a word's box in points, or
 * raw image bytes. RenderPage creates the offscreen GUI application on first use, before any
 * drawing. EncodePdf passes the folder and document id on to PDF_Encode, so it depends on the
 * files WritePageFiles named there.
 */
#include "tests/ocr/ocrfixture.h"

#include "ostrel/ostrel.h"
#include "tools/pagemaker/pagemaker.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>

#include <dlfcn.h>

namespace ocrtest {
namespace {

// One resolution serves both the rendering and the page files and PDF, and the marker box
// conversion uses 72 / kDpi points per pixel.
constexpr int kDpi = 300;

const char* const kSentences[] = {
    "Velnor keeps every scanned letter safe on the office computer",
    "The invoice for the spring delivery arrived on Tuesday morning",
    "Please send the signed contract back before the end of the month",
    "Our warehouse in Bremen ships parcels to customers across Europe",
    "The meeting about the new printer budget starts at nine",
    "Remember to archive the quarterly tax statements in the blue folder",
    "Payment terms are thirty days net from the date of invoice",
    "The technician replaced the toner cartridge and cleaned the rollers",
    "Every document in the storage box has a number and a date",
    "Customers asked for a searchable copy of their old receipts",
    "The garden centre orders seeds and tools twice a year",
    "A friendly reminder that the library closes early on Friday",
    "The bakery delivers fresh bread to the canteen every morning",
    "Travel expenses must be approved by the department manager",
};
constexpr int kSentenceCount = sizeof kSentences / sizeof kSentences[0];

QString Sentence(int i) {
    // Wraps any int into range, negatives included: seed -1 gives (-1 % 14) = -1, then +14 = 13,
    // then % 14 = 13, which is the last sentence.
    return QString::fromLatin1(kSentences[((i % kSentenceCount) + kSentenceCount) % kSentenceCount]);
}

// Drawing text with QPainter needs a QGuiApplication, so one is created only when no application
// exists yet, on the offscreen platform so no display is needed. argc and argv are static because
// Qt keeps references to them for the application's lifetime, and the application itself is never
// deleted and lasts until the process exits.
void EnsureGuiApplication() {
    if (QCoreApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ocr_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* application = new QGuiApplication(argc, argv);
        (void)application;
    }
}

QFont TextFont(int pixels) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size rather than a point size, so every size in this file is in image pixels
    // whatever the dpi.
    font.setPixelSize(pixels);
    return font;
}

QStringList Words(const QString& text) {
    // Empty parts are skipped, so a double space never yields an empty word.
    return text.split(u' ', Qt::SkipEmptyParts);
}

// Lines of text from the top-left corner, one sentence a line.
void DrawLines(QPainter& painter, FixturePage& page, int x, int y, int lines, int seed) {
    painter.setFont(TextFont(50));
    for (int i = 0; i < lines; ++i) {
        const QString line = Sentence(seed + i);
        // Baselines are 95 px apart for 50 px text, so 14 lines starting at y 400 end at baseline
        // 400 + 13 * 95 = 1635.
        painter.drawText(x, y + i * 95, line);
        page.words << Words(line);
    }
}

QImage BlankImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

void DrawPlain(FixturePage& page, int seed) {
    QPainter painter(&page.image);
    painter.setPen(Qt::black);
    painter.setFont(TextFont(90));
    const QString title = QStringLiteral("Monthly Report");
    painter.drawText(240, 330, title);
    page.words << Words(title);
    // Twelve lines from baseline 560 end at 1605, well above the marker's baseline at 2900.
    DrawLines(painter, page, 240, 560, 12, seed);
    // The marker word at a known place, for the position check.
    const QFont font = TextFont(70);
    painter.setFont(font);
    page.marker = QStringLiteral("Kingfisher");
    const QPoint baseline(1300, 2900);
    painter.drawText(baseline, page.marker);
    // tightBoundingRect is relative to the baseline origin, so translating it by the baseline
    // gives the marker's rectangle in image pixels.
    const QRect box = QFontMetrics(font).tightBoundingRect(page.marker).translated(baseline);
    // Pixels to points: 72 / 300 = 0.24, so x 1300 px becomes 312 pt and the baseline 2900 px
    // becomes 696 pt. The y axis still points down, matching the top-left origin of the word boxes
    // it is compared with.
    const double scale = 72.0 / kDpi;
    page.markerBox = QRectF(box.x() * scale, box.y() * scale, box.width() * scale,
                            box.height() * scale);
    page.words << page.marker;
}

}  // namespace

FixturePage RenderPage(PageKind kind, int seed) {
    EnsureGuiApplication();
    const int width = pagemaker::a4Width(kDpi);
    const int height = pagemaker::a4Height(kDpi);
    // Fields in order are kind, image, words, marker and markerBox. Only the image is filled, in
    // white, and the Blank case leaves the page like that with no words.
    FixturePage page{kind, BlankImage(width, height), {}, {}, {}};
    switch (kind) {
        case PageKind::Plain:
            DrawPlain(page, seed);
            break;
        case PageKind::TwoColumns: {
            QPainter painter(&page.image);
            painter.setPen(Qt::black);
            painter.setFont(TextFont(48));
            // Each column holds half sentences, read column after column.
            for (int column = 0; column < 2; ++column) {
                for (int i = 0; i < 14; ++i) {
                    const QStringList words = Words(Sentence(seed + column * 14 + i));
                    const QString half = words.mid(0, 5).join(u' ');
                    // Column 0 starts at x 200 and column 1 at x 1350, and both use 14 rows 95 px
                    // apart from y 400.
                    painter.drawText(200 + column * 1150, 400 + i * 95, half);
                    // Only the first five words are both drawn and recorded, so the word list
                    // matches exactly what is on the page.
                    page.words << words.mid(0, 5);
                }
            }
            break;
        }
        case PageKind::Table: {
            QPainter painter(&page.image);
            painter.setPen(QPen(Qt::black, 4));
            const QStringList rows[] = {
                {"Item", "Quantity", "Price", "Total"},    {"Paper", "12", "450", "5400"},
                {"Toner", "3", "8900", "26700"},          {"Staples", "40", "120", "4800"},
                {"Folders", "25", "310", "7750"},         {"Envelopes", "500", "8", "4000"},
                {"Labels", "16", "275", "4400"},          {"Binders", "9", "645", "5805"},
            };
            // The grid is 4 * 500 = 2000 px wide and 8 * 130 = 1040 px tall, with its top-left
            // corner at (240, 500).
            const int left = 240, top = 500, cellWidth = 500, cellHeight = 130;
            painter.setFont(TextFont(52));
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 4; ++c) {
                    const QRect cell(left + c * cellWidth, top + r * cellHeight, cellWidth,
                                     cellHeight);
                    painter.drawRect(cell);
                    // Text starts 30 px inside the cell's left line and is vertically centred.
                    // Words are recorded row by row, left to right, header row first.
                    painter.drawText(cell.adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                     rows[r][c]);
                    page.words << rows[r][c];
                }
            }
            break;
        }
        case PageKind::Rotated: {
            // A page scanned sideways: landscape text turned a quarter turn onto portrait.
            FixturePage landscape{kind, BlankImage(height, width), {}, {}, {}};
            {
                QPainter painter(&landscape.image);
                painter.setPen(Qt::black);
                DrawLines(painter, landscape, 300, 400, 14, seed);
            }
            // A quarter turn gives back portrait dimensions of width x height. The words are taken
            // from the landscape page because turning the image does not change the text.
            page.image = landscape.image.transformed(QTransform().rotate(90));
            page.words = landscape.words;
            break;
        }
        case PageKind::Blank:
            break;
        case PageKind::Photo: {
            const pagemaker::RgbImage photo =
                pagemaker::texturedPattern(width, height, static_cast<std::uint32_t>(seed));
            // The QImage wraps the pattern's buffer without copying it, using a stride of width *
            // 3 bytes per RGB888 row. copy() detaches it before photo is destroyed at the end of
            // the case. The word list stays empty.
            page.image = QImage(photo.pixels.data(), width, height, width * 3,
                                QImage::Format_RGB888)
                             .copy();
            break;
        }
    }
    return page;
}

bool WritePageFiles(const QString& folder, const std::vector<FixturePage>& pages,
                    bool monochrome) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QImage& image = pages[i].image;
        // Monochrome pages are reduced to bitonal and written as TIFF, colour pages as RGB JPEG,
        // and both are tagged 300 dpi on each axis.
        const pagemaker::Bytes bytes =
            monochrome
                ? pagemaker::makeBlackWhiteTiff(pagemaker::toBitonal(image), kDpi, kDpi)
                : pagemaker::makeColourJpeg(pagemaker::toRgb(image), kDpi, kDpi);
        // encodeName gives the folder in local 8-bit form, and page numbers start at 1.
        const std::string file =
            QFile::encodeName(folder).toStdString() + '/' +
            pagemaker::pageFileName(kDocumentId, static_cast<int>(i) + 1, monochrome);
        // Empty encoded bytes also count as failure. The loop stops at the first failing page, and
        // files already written stay in the folder.
        if (bytes.empty() || !pagemaker::writeFile(file, bytes)) {
            return false;
        }
    }
    return true;
}

bool EncodePdf(const QString& folder, const QString& pdfPath, int count, bool monochrome) {
    const int width = pagemaker::a4Width(kDpi);
    const int height = pagemaker::a4Height(kDpi);
    // The vector has count + 1 entries, each describing the same A4 size at 300 dpi.
    std::vector<PageImageInfo> info(static_cast<std::size_t>(count) + 1,
                                    PageImageInfo{width, height, kDpi, kDpi});
    const std::string library = std::string(VELNOR_PROGRAM_DIR) + "/ostrel.so";
    // RTLD_NOW resolves every symbol at load time, so an incomplete library fails here rather than
    // during encoding. RTLD_LOCAL keeps the library's symbols out of lookups made by other
    // libraries.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto encode = handle != nullptr
                      ? reinterpret_cast<PdfEncodeFunction>(::dlsym(handle, "PDF_Encode"))
                      : nullptr;
    // True only when the load, the symbol lookup and an encode returning 0 all succeed. QString's
    // 16-bit units are reinterpreted as char16_t, which has the same size.
    return encode != nullptr &&
           encode(reinterpret_cast<const char16_t*>(pdfPath.utf16()), info.data(), kDocumentId, 1,
                  count, monochrome ? 1 : 0,
                  reinterpret_cast<const char16_t*>(folder.utf16())) == 0;
}

bool WriteDocument(const QString& folder, const QString& pdfPath,
                   const std::vector<FixturePage>& pages, bool monochrome) {
    // Short-circuit evaluation means no PDF is attempted once any page file fails.
    return WritePageFiles(folder, pages, monochrome) &&
           EncodePdf(folder, pdfPath, static_cast<int>(pages.size()), monochrome);
}

int Run(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.start(program, arguments);
    // The start uses QProcess's default timeout and the run is limited to 120000 ms, two minutes.
    // A failed start or a timeout gives -1.
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        return -1;
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    // A crash also gives -1. Standard error is never read.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QStringList ExtractedWords(const QString& pdfPath, int page) {
    QStringList arguments;
    // A page of 0 or less leaves out -f and -l, so every page is read.
    if (page > 0) {
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    }
    // The "-" output file makes pdftotext write to standard output.
    arguments << pdfPath << QStringLiteral("-");
    QByteArray text;
    if (Run(QStringLiteral("pdftotext"), arguments, &text) != 0) {
        return {};
    }
    static const QRegularExpression separator(QStringLiteral("[^\\p{L}\\p{N}]+"));
    // Splits on every run of characters that are neither letters nor digits, so "Net 30-days,"
    // becomes "net", "30", "days".
    return QString::fromUtf8(text).toLower().split(separator, Qt::SkipEmptyParts);
}

double WordRecall(const QStringList& expected, const QStringList& found) {
    static const QRegularExpression separator(QStringLiteral("[^\\p{L}\\p{N}]+"));
    // Each matched entry is removed from the pool, so a repeated expected word needs as many
    // copies in found: expected "the the the" against found "the the" gives 2 / 3.
    QStringList pool = found;
    int total = 0, hits = 0;
    for (const QString& word : expected) {
        // Expected words are lowercased and split the same way ExtractedWords splits, so both
        // lists hold comparable tokens.
        for (const QString& part : word.toLower().split(separator, Qt::SkipEmptyParts)) {
            ++total;
            const qsizetype at = pool.indexOf(part);
            if (at >= 0) {
                ++hits;
                pool.removeAt(at);
            }
        }
    }
    // An empty expected list counts as full recall.
    return total == 0 ? 1.0 : static_cast<double>(hits) / total;
}

QRectF WordBox(const QString& pdfPath, int page, const QString& word) {
    QByteArray html;
    if (Run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), pdfPath, QStringLiteral("-")},
            &html) != 0) {
        return {};
    }
    // The attributes must come in exactly this order with plain text between the tags. Groups 1 to
    // 4 capture the coordinates and group 5 the word.
    static const QRegularExpression entry(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = entry.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The whole word is compared ignoring case, and the first match wins, so a later
        // occurrence of the same word is never reported.
        if (m.captured(5).compare(word, Qt::CaseInsensitive) == 0) {
            return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        }
    }
    return {};
}

std::vector<QByteArray> ImageStreams(const QString& pdfPath, const QString& scratchFolder) {
    QDir folder(scratchFolder);
    // The scratch folder is wiped first so that files left by an earlier call are not mixed into
    // this result.
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    std::vector<QByteArray> streams;
    if (Run(QStringLiteral("pdfimages"),
            {QStringLiteral("-all"), pdfPath, folder.filePath(QStringLiteral("image"))}) != 0) {
        return streams;
    }
    // Files are read in name order. A failed pdfimages run returns an empty vector.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        streams.push_back(ReadAll(folder.filePath(name)));
    }
    return streams;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace ocrtest
