/*
 * Builds the PDFs the archival tests run against, and wraps the outside tools that check them.
 * MakeDocument draws text pages with the page maker, writes and checks each page file, then has
 * the PDF writer, loaded at run time from the program folder, join them; a mixed document is two
 * such saves joined by qpdf. It then adds the text layer on request. Alongside it records the
 * bytes each page's image must have inside the PDF, for comparison with what ExtractedImages pulls
 * out with pdfimages. WriteSmallPdf builds a tiny PDF with libqpdf instead, and Run, ReadAll and
 * WriteAll are the process and file helpers the tests share.
 */
#include "tests/archive/archivefixture.h"

#include "ocr/textlayer.h"
#include "ostrel/ostrel.h"
#include "tools/pagemaker/pagemaker.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <dlfcn.h>

#include <exception>

namespace archivetest {
namespace {

// Passed both to the page file names and to PDF_Encode, so the writer finds the page files that
// SaveOneCoding wrote under the same id.
constexpr std::uint32_t kDocumentId = 0x0A5C1B00;

const char* const kWords[] = {"archive", "ledger", "invoice", "harbour", "meadow", "copper",
                              "lantern", "orchard", "pelican", "quarry", "saffron", "timber"};

// Wraps around the twelve words, so any non-negative index works: Word(13) is "ledger".
QString Word(int i) {
    return QString::fromLatin1(kWords[i % (sizeof kWords / sizeof kWords[0])]);
}

// Loaded once on first use and cached in a static, failure included: if the library or its
// PDF_Encode symbol is missing, every later call returns null without retrying. The handle is
// never closed, so the function pointer stays valid for the whole run.
PdfEncodeFunction PdfEncode() {
    static PdfEncodeFunction encode = [] {
        const std::string library = std::string(VELNOR_PROGRAM_DIR) + "/ostrel.so";
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle != nullptr ? reinterpret_cast<PdfEncodeFunction>(::dlsym(handle, "PDF_Encode"))
                                 : nullptr;
    }();
    return encode;
}

// Reverses the bit order inside each byte by swapping nibbles, then bit pairs, then single bits:
// 0x01 becomes 0x10, then 0x40, then 0x80.
QByteArray ReversedBits(QByteArray bytes) {
    for (char& c : bytes) {
        unsigned b = static_cast<unsigned char>(c);
        b = ((b & 0xF0u) >> 4) | ((b & 0x0Fu) << 4);
        b = ((b & 0xCCu) >> 2) | ((b & 0x33u) << 2);
        b = ((b & 0xAAu) >> 1) | ((b & 0x55u) << 1);
        c = static_cast<char>(b);
    }
    return bytes;
}

// One save of `count` pages of one coding into `pdfPath`; `firstWord` varies the text.
bool SaveOneCoding(const QString& folder, const QString& pdfPath, bool mono, int count, int dpi,
                   int firstWord, Document& doc, std::vector<QByteArray>& data,
                   std::vector<PageCheck>& checks, QString* error) {
    // Every page has the same size and resolution, an A4 page at dpi in both directions.
    const PageImageInfo info{pagemaker::a4Width(dpi), pagemaker::a4Height(dpi), dpi, dpi};
    std::vector<QString> files;
    for (int page = 1; page <= count; ++page) {
        // With firstWord 0, page 1 draws "ledger meadow" (words 1 and 4), so pages and the two
        // codings of a mixed document carry different words.
        const QString title = Word(firstWord + page) + u' ' + Word(firstWord + 3 * page + 1);
        doc.words << title.split(u' ');
        const QImage image = pagemaker::renderTextPage(title, {}, dpi);
        const pagemaker::Bytes bytes =
            mono ? pagemaker::makeBlackWhiteTiff(pagemaker::toBitonal(image), dpi, dpi)
                 : pagemaker::makeColourJpeg(pagemaker::toRgb(image), dpi, dpi);
        const QString file = folder + u'/' +
                             QString::fromStdString(pagemaker::pageFileName(kDocumentId, page, mono));
        if (bytes.empty() || !pagemaker::writeFile(QFile::encodeName(file).toStdString(), bytes)) {
            *error = QStringLiteral("page %1 cannot be written").arg(page);
            return false;
        }
        // Each page file is checked as soon as it is written, and the first failing page stops the
        // save with its reason.
        checks.push_back(CheckPageFile(file, mono, info));
        if (!checks.back().ok()) {
            *error = QStringLiteral("page %1: %2").arg(page).arg(checks.back().reason);
            return false;
        }
        files.push_back(file);
        // Colour page bytes are captured before PDF_Encode runs. Black-and-white bytes are only
        // read after it.
        if (!mono) {
            data.push_back(ReadAll(file));
        }
    }
    // One more entry than there are pages, every entry the same info.
    std::vector<PageImageInfo> infos(static_cast<std::size_t>(count) + 1, info);
    const PdfEncodeFunction encode = PdfEncode();
    // A missing writer and a nonzero return both count as failure.
    if (encode == nullptr ||
        encode(reinterpret_cast<const char16_t*>(pdfPath.utf16()), infos.data(), kDocumentId, 1,
               count, mono ? 1 : 0, reinterpret_cast<const char16_t*>(folder.utf16())) != 0) {
        *error = QStringLiteral("PDF_Encode failed");
        return false;
    }
    if (mono) {
        // The writer leaves each page file holding its bare strip, which the PDF holds reversed.
        for (const QString& file : files) {
            data.push_back(ReversedBits(ReadAll(file)));
        }
    }
    return true;
}

}  // namespace

Document MakeDocument(const QString& folder, Coding coding, int pages, bool textLayer, int dpi,
                      QString* error) {
    Document doc;
    const QString pdf = folder + QStringLiteral("/document.pdf");
    // A single coding is saved straight into document.pdf.
    if (coding != Coding::Mixed) {
        if (!SaveOneCoding(folder, pdf, coding == Coding::BlackAndWhite, pages, dpi, 0, doc,
                           doc.pageData, doc.pageChecks, error)) {
            return {};
        }
    } else {
        // Colour pages 1, 3, 5 ... and black-and-white pages 2, 4 ..., joined by qpdf into the
        // colour save, whose Info dictionary stays.
        const int colourPages = (pages + 1) / 2;
        const int monoPages = pages / 2;
        const QString colourPdf = folder + QStringLiteral("/colour.pdf");
        const QString monoPdf = folder + QStringLiteral("/mono.pdf");
        std::vector<QByteArray> colourData, monoData;
        std::vector<PageCheck> colourChecks, monoChecks;
        Document colour, mono;
        if (!SaveOneCoding(folder, colourPdf, false, colourPages, dpi, 0, colour, colourData,
                           colourChecks, error) ||
            (monoPages > 0 && !SaveOneCoding(folder, monoPdf, true, monoPages, dpi, 5, mono,
                                             monoData, monoChecks, error))) {
            return {};
        }
        // --collate with two files takes one page from each in turn, so document.pdf alternates
        // colour and black-and-white pages.
        QStringList arguments{colourPdf, QStringLiteral("--collate"),
                              QStringLiteral("--pages"), colourPdf};
        if (monoPages > 0) {
            arguments << monoPdf;
        }
        arguments << QStringLiteral("--") << pdf;
        QByteArray messages;
        if (Run(QStringLiteral("qpdf"), arguments, nullptr, &messages) != 0) {
            *error = QStringLiteral("qpdf cannot join the pages: ") + QString::fromUtf8(messages);
            return {};
        }
        // Matches the collated order: page index 0 takes colour entry 0, index 1 black-and-white
        // entry 0, index 2 colour entry 1, and so on.
        for (int i = 0; i < pages; ++i) {
            const bool isColour = i % 2 == 0;
            const std::size_t k = static_cast<std::size_t>(i / 2);
            doc.pageData.push_back(isColour ? colourData[k] : monoData[k]);
            doc.pageChecks.push_back(isColour ? colourChecks[k] : monoChecks[k]);
        }
        // All colour words come first, then all black-and-white words, so the list is not in page
        // order.
        doc.words = colour.words + mono.words;
    }
    if (textLayer) {
        ocr::TextLayerOptions options;
        options.jobs = 2;
        const ocr::TextLayerResult result = ocr::AddTextLayer(pdf, options, nullptr);
        if (!result.added()) {
            *error = QStringLiteral("no text layer: ") + result.message;
            return {};
        }
    }
    doc.pdf = pdf;
    return doc;
}

bool WriteSmallPdf(const QString& path,
                   const std::function<void(QPDF&, QPDFObjectHandle&)>& change) {
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle image = pdf.newStream(std::string(1, '\x80'));
        image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(1));
        image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
        image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        QPDFObjectHandle page = QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 72 72] /Resources << /XObject << >> >> >>");
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
        page.replaceKey("/Contents", pdf.newStream("q 72 0 0 72 0 0 cm /Im0 Do Q"));
        // Made indirect before `change` runs, so the page handle a change alters is the same
        // object that is then added as the page.
        page = pdf.makeIndirectObject(page);
        if (change) {
            change(pdf, page);
        }
        // With false the page is added at the end; it is the only page.
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
        // The writer keeps the file name it is given: the bytes must outlive it.
        const QByteArray fileName = QFile::encodeName(path);
        QPDFWriter writer(pdf, fileName.constData());
        // Streams stay as they were built, unfiltered unless a change set a filter itself.
        writer.setCompressStreams(false);
        writer.write();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int Run(const QString& program, const QStringList& arguments, QByteArray* output,
        QByteArray* errors) {
    QProcess process;
    process.start(program, arguments);
    // Waits at most 240000 ms, four minutes. A program that did not start or did not finish is
    // killed and waited for, and reports -1.
    if (!process.waitForStarted() || !process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // Both streams are read only after the program has exited, so all of its output is kept in
    // memory.
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    if (errors != nullptr) {
        *errors = process.readAllStandardError();
    }
    // A crash gives -1 rather than whatever exit code the process holds.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::vector<QByteArray> ExtractedImages(const QString& pdfPath, const QString& scratchFolder) {
    QDir folder(scratchFolder);
    // Emptied first, so images left from an earlier call cannot be mixed into this result.
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    std::vector<QByteArray> images;
    if (Run(QStringLiteral("pdfimages"),
            {QStringLiteral("-all"), pdfPath, folder.filePath(QStringLiteral("image"))}) != 0) {
        // If pdfimages fails, the list is empty rather than partial.
        return images;
    }
    // -all writes the JPEG whole (.jpg) and the Group 4 data as it is (.ccitt, with a .params
    // file beside it).
    for (const QString& name :
         folder.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.ccitt")}, QDir::Files,
                          QDir::Name)) {
        // Only .jpg and .ccitt files are read; the .params files are left out. Sorting by name
        // keeps the numbered output order with both kinds mixed.
        images.push_back(ReadAll(folder.filePath(name)));
    }
    return images;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncates any existing file. A short write returns false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace archivetest
