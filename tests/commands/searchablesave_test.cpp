// The single save with Settings › Searchable PDF on: a page of known text saved through the
// simulator gets its text layer, the progress window shows "Recognizing text" with page k of n,
// Cancel during recognition keeps the plain PDF and, with delete after save on, the document in
// its box, and a missing language stops the save before any page is downloaded.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "app/settings/profilefilename.h"
#include "ocr/searchablepdfsettings.h"
#include "tests/commands/commandstestenv.h"
#include "tools/mfpsim/simulatorstore.h"
#include "tools/pagemaker/pagemaker.h"

namespace {

constexpr std::uint32_t kTextDocument = 0x404;

// Plays the progress dialog: records every status it shows, presses Cancel once the text is
// being recognized when asked to, and OK once the save succeeded.
class ProgressPlayer : public DialogAnswerer<CProgressDlg> {
  public:
    explicit ProgressPlayer(bool cancelRecognition)
        : DialogAnswerer<CProgressDlg>([this, cancelRecognition](CProgressDlg* dialog) {
              if (statuses.isEmpty() || statuses.back() != dialog->m_statusText) {
                  statuses << dialog->m_statusText;
              }
              auto* cancel = dialog->control<QPushButton>(kProgressCancelId);
              if (cancelRecognition && cancel->isEnabled() &&
                  dialog->m_statusText.startsWith(QStringLiteral("Recognizing text"))) {
                  cancel->click();
              }
              auto* ok = dialog->control<QPushButton>(kProgressOkId);
              if (ok->isEnabled() && dialog->m_statusText == QStringLiteral("Saved successfully")) {
                  ok->click();
              }
          }) {}
    QStringList statuses;
};

QString PdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

class SearchableSaveTest : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The newest document of the real box: one A4 page at 300 dpi of known text.
        const QImage page = pagemaker::renderTextPage(
            QStringLiteral("Harbour Office"),
            {QStringLiteral("The annual inspection of the harbour cranes is due in April."),
             QStringLiteral("Please confirm the delivery address before Friday.")},
            300);
        const pagemaker::Bytes tiff = pagemaker::makeBlackWhiteTiff(pagemaker::toBitonal(page), 300, 300);
        SimulatorStore store(store_->path());
        StoredDocument document;
        document.fileId = kTextDocument;
        document.folderId = realbox::kBox;
        document.fileName = "0404";
        document.timestamp = "2012/04/01 10:00:00";
        document.imageFormat = 0;
        document.xPixel = page.width();
        document.yPixel = page.height();
        document.xResolution = 300;
        document.yResolution = 300;
        ASSERT_TRUE(store.addDocument(document, {std::string(tiff.begin(), tiff.end())}));

        profile_ = std::make_unique<TempFolder>("commands-ocr-profile");
        UseProfileFileName(QString::fromStdString(profile_->file("Velnor.ini")));
        settings.SimpleMode = 1;
        settings.boxIndex = realbox::kBox;
        settings.DeleteFile = 1;
    }
    void TearDown() override {
        ReleaseProfileFileName();
        CommandsTest::TearDown();
    }
    void UseLanguages(const QString& languages) {
        ASSERT_TRUE(ocr::SaveSearchablePdfSettings(
            QString::fromStdString(profile_->file("Velnor.ini")), {true, languages}));
    }
    QStringList SavedPdfs() const {
        return QDir(settings.folderPath).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }

    std::unique_ptr<TempFolder> profile_;
};

TEST_F(SearchableSaveTest, SavedPdfCarriesTheTextAndTheProgressShowsRecognition) {
    UseLanguages(QStringLiteral("eng"));
    OpenWindow();
    ASSERT_EQ(window().control<QLabel>(CMainDlg::IdSimpleFileNumber)->text(), "0404");
    ASSERT_TRUE(window().control<QAction>(CMainDlg::IdMenuSearchablePdf)->isChecked());
    ProgressPlayer progress(false);
    window().runCommand(CMainDlg::IdSimpleSave);

    ASSERT_EQ(SavedPdfs().size(), 1);
    const QString pdf = settings.folderPath + u'/' + SavedPdfs().front();
    EXPECT_EQ(testfiles::CheckedPdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("annual inspection of the harbour cranes")))
        << text.toStdString();
    EXPECT_TRUE(progress.statuses.contains(QStringLiteral("Recognizing text: page 1 of 1")))
        << progress.statuses.join(" / ").toStdString();
    EXPECT_FALSE(StoreHas(kTextDocument));  // deleted after the complete save
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(" / ").toStdString();
}

TEST_F(SearchableSaveTest, CancelDuringRecognitionKeepsThePlainPdfAndSaysSo) {
    UseLanguages(QStringLiteral("eng"));
    OpenWindow();
    ProgressPlayer progress(true);
    window().runCommand(CMainDlg::IdSimpleSave);

    ASSERT_EQ(SavedPdfs().size(), 1);
    const QString pdf = settings.folderPath + u'/' + SavedPdfs().front();
    EXPECT_EQ(testfiles::CheckedPdfPages(pdf), 1);
    EXPECT_TRUE(PdfText(pdf).isEmpty());
    ASSERT_EQ(MessageTexts().size(), 2);
    EXPECT_TRUE(MessageTexts().front().contains(QStringLiteral("without a text layer")))
        << MessageTexts().front().toStdString();
    // The plain PDF is kept, but it is not everything that was asked for: the document stays.
    EXPECT_EQ(MessageTexts().back(), QStringLiteral("The document was saved without everything "
                                                    "that was asked for, so it was not deleted "
                                                    "from the box."));
    EXPECT_TRUE(StoreHas(kTextDocument));
}

TEST_F(SearchableSaveTest, MissingLanguageStopsTheSaveBeforeAnyDownload) {
    UseLanguages(QStringLiteral("eng+zzz"));
    OpenWindow();
    ProgressPlayer progress(false);
    window().runCommand(CMainDlg::IdSimpleSave);

    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_TRUE(MessageTexts().front().contains(QStringLiteral("tesseract-ocr-zzz")))
        << MessageTexts().front().toStdString();
    EXPECT_EQ(PageDownloads(), 0);
    EXPECT_TRUE(SavedPdfs().isEmpty());
    EXPECT_TRUE(StoreHas(kTextDocument));
}

}  // namespace
