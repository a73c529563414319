// The single save with Settings › Archival PDF (PDF/A-1b) on, alone and with Searchable PDF: the
// saved PDF is valid PDF/A-1b to PDFBox Preflight, its page image the device's byte for byte,
// and delete after save goes on as after any complete save.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

#include "app/settings/profilefilename.h"
#include "archive/archivalpdfsettings.h"
#include "device/deviceaccess.h"
#include "ocr/searchablepdfsettings.h"
#include "tests/archive/preflight.h"
#include "tests/commands/commandstestenv.h"
#include "tools/mfpsim/simulatorstore.h"
#include "tools/pagemaker/pagemaker.h"

namespace {

constexpr std::uint32_t kTextDocument = 0x405;

QByteArray ToolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

class ArchivalSaveTest : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The newest document of the real box: one A4 colour page at 150 dpi of known text.
        const QImage page = pagemaker::renderTextPage(
            QStringLiteral("Quarry Ledger"), {QStringLiteral("Saffron timber for the pelican harbour.")},
            150);
        const pagemaker::Bytes jpeg = pagemaker::makeColourJpeg(pagemaker::toRgb(page), 150, 150);
        pageData_ = QByteArray(reinterpret_cast<const char*>(jpeg.data()),
                               static_cast<qsizetype>(jpeg.size()));
        SimulatorStore store(store_->path());
        StoredDocument document;
        document.fileId = kTextDocument;
        document.folderId = realbox::kBox;
        document.fileName = "0405";
        document.timestamp = "2012/04/02 10:00:00";
        document.imageFormat = 1;
        document.xPixel = page.width();
        document.yPixel = page.height();
        document.xResolution = 150;
        document.yResolution = 150;
        ASSERT_TRUE(store.addDocument(document, {pageData_.toStdString()}));

        profile_ = std::make_unique<TempFolder>("commands-pdfa-profile");
        const QString ini = QString::fromStdString(profile_->file("Velnor.ini"));
        UseProfileFileName(ini);
        ASSERT_TRUE(archive::SaveArchivalPdfSettings(ini, {true}));
        settings.SimpleMode = 1;
        settings.boxIndex = realbox::kBox;
        settings.DeleteFile = 1;
    }
    void TearDown() override {
        ReleaseProfileFileName();
        CommandsTest::TearDown();
    }
    QString SavedPdf() const {
        const QStringList pdfs =
            QDir(settings.folderPath).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        return pdfs.size() == 1 ? settings.folderPath + u'/' + pdfs.front() : QString();
    }
    // Saves the newest document from simple mode, answering the progress window's OK.
    void Save() {
        OpenWindow();
        ASSERT_EQ(window().control<QLabel>(CMainDlg::IdSimpleFileNumber)->text(), "0405");
        ASSERT_TRUE(window().control<QAction>(CMainDlg::IdMenuArchivalPdf)->isChecked());
        ProgressOk progress;
        window().runCommand(CMainDlg::IdSimpleSave);
    }
    void ExpectArchival(const QString& pdf) {
        ASSERT_FALSE(pdf.isEmpty());
        const archivetest::PreflightVerdict verdict = archivetest::RunPreflight(pdf);
        ASSERT_TRUE(verdict.ran) << verdict.output.toStdString();
        EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
        EXPECT_EQ(testfiles::CheckedPdfPages(pdf), 1);
        const QString images = pdf + QStringLiteral("-img");
        ToolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-all"), pdf, images});
        EXPECT_TRUE(testfiles::ReadAll(images + QStringLiteral("-000.jpg")) == pageData_);
        QFile::remove(images + QStringLiteral("-000.jpg"));
        EXPECT_FALSE(StoreHas(kTextDocument));  // deleted after the complete save
        EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(" / ").toStdString();
    }

    std::unique_ptr<TempFolder> profile_;
    QByteArray pageData_;
};

TEST_F(ArchivalSaveTest, SavedPdfIsValidPdfA1b) {
    Save();
    ExpectArchival(SavedPdf());
    EXPECT_TRUE(ToolOutput(QStringLiteral("pdftotext"), {SavedPdf(), QStringLiteral("-")})
                    .simplified()
                    .isEmpty());
}

TEST_F(ArchivalSaveTest, WithSearchablePdfTheArchivalFileHoldsTheText) {
    ASSERT_TRUE(ocr::SaveSearchablePdfSettings(QString::fromStdString(profile_->file("Velnor.ini")),
                                               {true, QStringLiteral("eng")}));
    Save();
    ExpectArchival(SavedPdf());
    const QString text =
        QString::fromUtf8(ToolOutput(QStringLiteral("pdftotext"), {SavedPdf(), QStringLiteral("-")}))
            .simplified()
            .toLower();
    EXPECT_TRUE(text.contains(QStringLiteral("quarry ledger"))) << text.toStdString();
}

// The destination has room for the plain PDF but not for its archival copy (a file-size limit
// set once the page has arrived): nothing is saved, the window says why, and the document stays
// in its box although Delete after save is on.
TEST_F(ArchivalSaveTest, ArchivalCopyThatDoesNotFitSavesNothingAndSaysWhy) {
    OpenWindow();
    // The plain PDF holds the JPEG and about a KiB more; its archival copy adds the colour
    // profile alone, 6.9 KiB.
    const rlim_t room = static_cast<rlim_t>(pageData_.size()) + 3000;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    window().SaveJobRecord().downloadPage = [&](const MFPInfo& m, int index, int page,
                                                PageImageInfo* info) {
        const int result = DeviceAccess::DownloadPageForSave(m, index, page, info);
        rlimit limit = before;
        limit.rlim_cur = room;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return result;
    };
    ProgressOk progress;
    window().runCommand(CMainDlg::IdSimpleSave);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    window().SaveJobRecord().downloadPage = {};

    EXPECT_TRUE(SavedPdf().isEmpty());
    EXPECT_TRUE(QDir(settings.folderPath).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(settings.folderPath).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    EXPECT_TRUE(StoreHas(kTextDocument));
    const QString messages = MessageTexts().join(QStringLiteral(" / "));
    EXPECT_TRUE(messages.contains(QStringLiteral(
        "The PDF could not be written as an archival PDF (PDF/A-1b), so it was not saved: ")))
        << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("cannot be written"))) << messages.toStdString();
}

}  // namespace
