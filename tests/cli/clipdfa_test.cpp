// velnor-cli save|collect --pdfa: colour and black-and-white documents saved through the
// simulator become archival PDFs that PDFBox Preflight calls valid PDF/A-1b, with and without
// the text layer, each page image byte for byte what the device holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include "tests/archive/preflight.h"
#include "tests/cli/clienv.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "tools/mfpsim/simulatorstore.h"
#include "tools/pagemaker/pagemaker.h"

namespace {

// Waits up to 120 seconds and returns -1 when the tool did not finish or did not exit normally;
// otherwise it returns the exit code. When `output` is given, standard output is copied into it.
int RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    return process.exitCode();
}

// Reverses the bit order of each byte by swapping nibbles, then bit pairs, then single bits. For
// example, 0x01 becomes 0x10, then 0x40, then 0x80.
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

// Each test starts its own simulator on a fresh store and writes a profile that points velnor-cli
// at it, so no two tests share a device.
class CliArchivalPdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            // The store is closed at the end of this block, before the simulator opens the same
            // folder.
            SimulatorStore store(store_.path());
            ASSERT_TRUE(store.addBox({1, "Archive", 0, ""}));
            // Three pages are expected in all: 0601 in colour with two pages, then 0602 in black
            // and white with one page. pageData_ is filled in that order.
            AddDocument(store, 0x0601, "0601", false,
                        {QStringLiteral("Meadow Ledger"), QStringLiteral("Copper Lantern")});
            AddDocument(store, 0x0602, "0602", true, {QStringLiteral("Harbour Orchard")});
        }
        simulator_ = std::make_unique<SimulatorProcess>(SimulatorOptions{
            .store = store_.path(), .seedDemo = false, .misbehave = {}, .extraArgs = {}});
        ASSERT_TRUE(simulator_->running()) << simulator_->error();
        folder_.writeProfile(NetworkProfile(simulator_->host(), simulator_->port()));
    }

    // One document of text pages at 150 dpi; the PDF's image data of each page is kept.
    void AddDocument(SimulatorStore& store, std::uint32_t fileId, const char* name, bool mono,
                     const QStringList& titles) {
        StoredDocument document;
        document.fileId = fileId;
        document.folderId = 1;
        document.fileName = name;
        document.timestamp = "2026/11/02 09:30:00";
        document.imageFormat = mono ? 0 : 1;
        document.xResolution = document.yResolution = 150;
        std::vector<std::string> pages;
        for (const QString& title : titles) {
            const QImage page = pagemaker::renderTextPage(title, {}, 150);
            const pagemaker::Bytes bytes =
                mono ? pagemaker::makeBlackWhiteTiff(pagemaker::toBitonal(page), 150, 150)
                     : pagemaker::makeColourJpeg(pagemaker::toRgb(page), 150, 150);
            // These are set from each page in turn, so the document records the size of its last
            // page.
            document.xPixel = page.width();
            document.yPixel = page.height();
            pages.emplace_back(bytes.begin(), bytes.end());
            // The PDF holds a JPEG whole and a page TIFF's strip (from offset 234) bit-reversed.
            const QByteArray file(pages.back().data(), static_cast<qsizetype>(pages.back().size()));
            pageData_.push_back(mono ? ReversedBits(file.mid(234)) : file);
        }
        ASSERT_TRUE(store.addDocument(document, pages));
    }

    // Every PDF in `folder` must be valid PDF/A-1b, pass qpdf --check and hold the device's page
    // data; returns the text pdftotext finds in them.
    QString CheckFolder(const std::filesystem::path& folder) {
        const QDir dir(QString::fromStdString(folder.string()));
        const QStringList pdfs = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        // One PDF per document is expected. On failure, the listing of every file in the folder is
        // printed.
        EXPECT_EQ(pdfs.size(), 2) << dir.entryList().join(u' ').toStdString();
        std::vector<QByteArray> images;
        QString text;
        for (const QString& name : pdfs) {
            SCOPED_TRACE(name.toStdString());
            const QString pdf = dir.filePath(name);
            const archivetest::PreflightVerdict verdict = archivetest::RunPreflight(pdf);
            EXPECT_TRUE(verdict.ran) << verdict.output.toStdString();
            EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
            QByteArray output;
            EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &output), 0)
                << output.toStdString();
            // The same `output` buffer is reused, so qpdf's report is replaced by the extracted
            // text before that text is appended.
            EXPECT_EQ(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &output), 0);
            text += QString::fromUtf8(output);
            // pdfimages writes its files beside the PDF, named after the PDF followed by -img-NNN.
            // With -all, JPEG data keeps a .jpg ending and CCITT data a .ccitt ending, which is
            // what the listing below picks up in name order.
            const QString images_ = pdf + QStringLiteral("-img");
            EXPECT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-all"), pdf, images_}), 0);
            for (const QString& image : dir.entryList({name + QStringLiteral("-img-*.jpg"),
                                                       name + QStringLiteral("-img-*.ccitt")},
                                                      QDir::Files, QDir::Name)) {
                QFile file(dir.filePath(image));
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                images.push_back(file.readAll());
            }
        }
        // File names start with the file number: 0601 (colour) before 0602.
        EXPECT_EQ(images.size(), pageData_.size());
        // Pages are compared by position, so one missing page shifts every later comparison. The
        // size check above reports the count itself.
        for (std::size_t i = 0; i < images.size() && i < pageData_.size(); ++i) {
            EXPECT_TRUE(images[i] == pageData_[i]) << "page image " << i;
        }
        // Collapsing whitespace and lowering case lets the tests find words however pdftotext
        // breaks lines or capitalises them.
        return text.simplified().toLower();
    }

    TempFolder store_{"cli-pdfa-store"};
    TempFolder out_{"cli-pdfa-out"};
    CliProgramFolder folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
    // Expected image bytes of every page, in the order CheckFolder collects them: each JPEG file
    // whole, and each TIFF strip bit-reversed.
    std::vector<QByteArray> pageData_;
};

// With --ocr eng each PDF must carry text, so every title word of both documents has to come back
// from pdftotext.
TEST_F(CliArchivalPdfTest, SaveWithTextLayerGivesValidPdfA1b) {
    const CliResult result = folder_.run({"save", "Archive", "0601", "0602", "--to",
                                          out_.path().string(), "--template", "{file}", "--pdfa",
                                          "--ocr", "eng", "--jobs", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const QString text = CheckFolder(out_.path());
    for (const char* word : {"meadow", "ledger", "copper", "lantern", "harbour", "orchard"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << word << ": " << text.toStdString();
    }
}

// collect runs without --ocr, so the PDFs hold only images and pdftotext must find no text in
// them.
TEST_F(CliArchivalPdfTest, CollectGivesValidPdfA1b) {
    const CliResult result = folder_.run(
        {"collect", "Archive", "--to", out_.path().string(), "--template", "{file}", "--pdfa"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(CheckFolder(out_.path()).isEmpty());
}

}  // namespace
