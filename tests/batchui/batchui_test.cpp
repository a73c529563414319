// The batch from the main window: "Save Documents..." in advanced mode only, the dialog's check
// list, template preview and choices, and a whole batch run through the progress window to its
// summary, against the simulator.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

#include "app/settings/batchsettings.h"
#include "app/settings/profilefilename.h"
#include "app/texts.h"
#include "app/texts/texttables.h"
#include "tests/archive/preflight.h"
#include "tests/ui/uitestenv.h"
#include "tools/lrcbuild/lrcsource.h"
#include "tools/mfpsim/simulatorstore.h"
#include "tools/pagemaker/pagemaker.h"
#include "ui/batch/batchdialog.h"
#include "ui/batch/batchprogressdialog.h"
#include "ui/batch/batchsummarydialog.h"
#include "ui/searchablepdftexts.h"

namespace {

// Gives the documents of "Scans" real pages (same file ids, names and times).
void UseRealPages(const std::filesystem::path& root) {
    // Rewrites the three Scans documents, ids 0x101 to 0x103, with two real pages each of 64 by 48
    // pixels at 200 dpi. The first has black and white TIFF pages, and the other two have colour
    // JPEG pages.
    SimulatorStore store(root);
    for (int i = 0; i < 3; ++i) {
        StoredDocument document;
        document.fileId = 0x101 + i;
        document.folderId = teststore::kScansBox;
        document.fileName = teststore::kScansNames[i];
        document.timestamp = teststore::kScansTimes[i];
        // The image format must match the page bytes below: 0 for the TIFF document, 1 for the
        // JPEG ones.
        document.imageFormat = i == 0 ? 0 : 1;
        document.xPixel = 64;
        document.yPixel = 48;
        document.xResolution = 200;
        document.yResolution = 200;
        std::vector<std::string> pages;
        for (int page = 1; page <= 2; ++page) {
            // The seed i * 8 + page gives every page its own pattern: document 0 uses 1 and 2,
            // document 1 uses 9 and 10, and document 2 uses 17 and 18.
            const auto seed = static_cast<std::uint32_t>(i * 8 + page);
            const pagemaker::Bytes bytes =
                i == 0 ? pagemaker::makeBlackWhiteTiff(pagemaker::textLikePattern(64, 48, seed), 200, 200)
                       : pagemaker::makeColourJpeg(pagemaker::texturedPattern(64, 48, seed), 200, 200);
            pages.emplace_back(bytes.begin(), bytes.end());
        }
        // If any document cannot be stored, the helper stops, and later downloads have no pages to
        // find.
        ASSERT_TRUE(store.addDocument(document, pages));
    }
}

QAction* BatchAction(CMainDlg& window) {
    // Looks the Save Documents action up by its control id; later tests trigger it through this
    // helper.
    return window.control<QAction>(CMainDlg::IdMenuSaveDocuments);
}

void ClickScans(CMainDlg& window) {
    QTreeWidget* tree = window.control<QTreeWidget>(CMainDlg::IdBoxTree);
    // The box tree's first top-level item holds the boxes, and Scans is its child at kScansBox -
    // 1, so box numbers count from 1.
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(teststore::kScansBox - 1);
    ASSERT_NE(item, nullptr);
    // A real mouse click at the item's centre opens the box through the window's own click
    // handling.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

using BatchUiTest = UiTest;

// The action is visible in advanced mode and sits on the menu bar. Switching to simple mode hides
// it, and switching back shows it again.
TEST_F(BatchUiTest, TheCommandIsOfferedInAdvancedModeOnly) {
    CMainDlg& dlg = OpenWindow();
    ASSERT_NE(BatchAction(dlg), nullptr);
    EXPECT_TRUE(BatchAction(dlg)->isVisible());
    EXPECT_TRUE(dlg.findChild<QMenuBar*>()->actions().contains(BatchAction(dlg)));
    dlg.SetMode(CMainDlg::ModeSimple);
    EXPECT_FALSE(BatchAction(dlg)->isVisible());
    dlg.SetMode(CMainDlg::ModeAdvanced);
    EXPECT_TRUE(BatchAction(dlg)->isVisible());
}

// With no box open, triggering the command shows one message and sends no request to the
// simulator.
TEST_F(BatchUiTest, WithoutAnOpenBoxTheCommandSaysWhatToDo) {
    CMainDlg& dlg = OpenWindow();
    BatchAction(dlg)->trigger();
    ASSERT_EQ(messages_->calls().size(), 1u);
    EXPECT_TRUE(messages_->calls()[0].text.contains(QStringLiteral("Open a box first")));
    EXPECT_TRUE(sim_->requests().empty());
}

// Builds the dialog from a setup holding the three Scans entries, without going through the main
// window.
TEST_F(BatchUiTest, TheDialogListsNewestFirstAllTickedAndPreviewsTheFirstName) {
    BatchDialogSetup setup;
    setup.boxName = QStringLiteral("Scans");
    setup.mfpLabel = QStringLiteral("Test MFP");
    for (int i = 0; i < 3; ++i) {
        DocumentEntry entry;
        entry.fileId = 0x101 + static_cast<std::uint32_t>(i);
        // CopyTextToField copies into fixed-size fields, limited to kNameUnits and
        // kTimestampUnits.
        CopyTextToField(teststore::kScansNames[i], entry.fileName, kNameUnits);
        CopyTextToField(teststore::kScansTimes[i], entry.timestamp, kTimestampUnits);
        entry.pages = teststore::kScansPages[i];
        entry.imageFormat = i == 0 ? 0 : 1;
        setup.documents.push_back(entry);
    }
    setup.folder = QStringLiteral("/tmp");
    CBatchDlg dialog(setup);
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("documents"));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // 0102 (March), 0103 (February), 0101 (January).
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("0102"));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("0101"));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list->topLevelItem(row)->checkState(0), Qt::Checked);
    }
    // The first name is the oldest ticked document's: 0101, black and white.
    EXPECT_EQ(dialog.previewText(), QStringLiteral("Scans-20120105-090000-0101.pdf"));
    // Index 1 of monoFormat makes black and white output TIFF, so the preview for 0101, the black
    // and white document, ends in .tif.
    dialog.findChild<QComboBox*>(QStringLiteral("monoFormat"))->setCurrentIndex(1);
    EXPECT_EQ(dialog.previewText(), QStringLiteral("Scans-20120105-090000-0101.tif"));
    // Unticking row 2 removes 0101, the oldest document. The first name then belongs to 0103,
    // which {n:00} numbers 01 with two digits.
    list->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    auto* nameTemplate = dialog.findChild<QLineEdit*>(QStringLiteral("template"));
    nameTemplate->setText(QStringLiteral("{n:00} {file} {colour}"));
    EXPECT_EQ(dialog.previewText(), QStringLiteral("01 0103 colour.pdf"));

    auto* start = dialog.findChild<QPushButton*>(QStringLiteral("start"));
    // An unknown placeholder stays visible in the preview and disables Start. A valid template
    // enables it again.
    nameTemplate->setText(QStringLiteral("{file}{nope}"));
    EXPECT_TRUE(dialog.previewText().contains(QStringLiteral("{nope}")));
    EXPECT_FALSE(start->isEnabled());
    nameTemplate->setText(QStringLiteral("{file}"));
    EXPECT_TRUE(start->isEnabled());

    // The request lists the ticked ids oldest first (0x103, then 0x102), along with the folder,
    // the template and monoFormat 1 as set above.
    const BatchRequest request = dialog.request();
    EXPECT_EQ(request.fileIds, (std::vector<std::uint32_t>{0x103, 0x102}));
    EXPECT_EQ(request.destination, QStringLiteral("/tmp"));
    EXPECT_EQ(request.nameTemplate, QStringLiteral("{file}"));
    EXPECT_EQ(request.monoFormat, 1);
}

// Runs a full batch from the menu with its own profile file, then reads back from that file the
// settings the batch kept.
TEST_F(BatchUiTest, ABatchRunsFromTheMenuToItsSummaryAndKeepsItsSettings) {
    UseRealPages(store_->path());
    TempFolder profileFolder("batchui-profile");
    const QString profile = QString::fromStdString(profileFolder.file("Velnor.ini"));
    // Settings go to a file in a temporary folder, which is released at the end of the test.
    UseProfileFileName(profile);
    CMainDlg& dlg = OpenWindow();
    ClickScans(dlg);

    // The answerer's lambda receives the batch dialog when it opens; count() later shows how many
    // times that happened.
    DialogAnswerer<CBatchDlg> batch([](CBatchDlg* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("template"))->setText(QStringLiteral("{n:00}-{file}"));
        dialog->findChild<QPushButton*>(QStringLiteral("start"))->click();
    });
    QStringList rows;
    QString message;
    // Collects the summary's message and each row as the file number followed by the result text,
    // then accepts the dialog.
    DialogAnswerer<CBatchSummaryDlg> summary([&](CBatchSummaryDlg* dialog) {
        message = dialog->findChild<QLabel*>(QStringLiteral("message"))->text();
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("results"));
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            rows.append(list->topLevelItem(row)->text(0) + u' ' + list->topLevelItem(row)->text(1));
        }
        dialog->accept();
    });
    BatchAction(dlg)->trigger();
    EXPECT_EQ(batch.count(), 1);
    EXPECT_EQ(summary.count(), 1);
    EXPECT_EQ(message, QStringLiteral("3 saved, 0 already saved, 0 failed, 0 deleted"));
    // Rows are in save order, oldest first, and {n:00} numbers the files in that same order: 0101
    // gets 01, 0103 gets 02 and 0102 gets 03.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0101 Saved to 01-0101.pdf"),
                                 QStringLiteral("0103 Saved to 02-0103.pdf"),
                                 QStringLiteral("0102 Saved to 03-0102.pdf")}));
    const BatchSettings kept = ReadBatchSettings(profile);
    EXPECT_EQ(kept.NameTemplate, QStringLiteral("{n:00}-{file}"));
    // LastFolder must equal the destination the files went to.
    EXPECT_EQ(kept.LastFolder, QString::fromStdString(destination_->path().string()));
    // The box is listed again afterwards.
    EXPECT_EQ(dlg.control<QTreeWidget>(CMainDlg::IdDocumentList)->topLevelItemCount(), 3);
    ReleaseProfileFileName();
}

// A journal that cannot be read: the batch saves everything, and the summary says why on a line
// of its own; with Delete after save it would not have started.
TEST_F(BatchUiTest, AnUnreadableJournalIsShownInTheSummary) {
    UseRealPages(store_->path());
    // A file of plain text is written where the journal is read, so reading it fails.
    const std::filesystem::path journal = destination_->path() / ".velnor-journal";
    std::ofstream(journal) << "not a journal\n";
    CMainDlg& dlg = OpenWindow();
    ClickScans(dlg);
    DialogAnswerer<CBatchDlg> batch([this](CBatchDlg* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("folder"))
            ->setText(QString::fromStdString(destination_->path().string()));
        // Delete after save is unticked so the batch starts; only then does a summary appear to
        // read.
        dialog->findChild<QCheckBox*>(QStringLiteral("deleteAfterSave"))->setChecked(false);
        dialog->findChild<QPushButton*>(QStringLiteral("start"))->click();
    });
    QString problem;
    DialogAnswerer<CBatchSummaryDlg> summary([&](CBatchSummaryDlg* dialog) {
        // The label is looked up by name and may be absent. In that case problem stays empty and
        // both checks below fail.
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("journalProblem"))) {
            problem = label->text();
        }
        dialog->accept();
    });
    BatchAction(dlg)->trigger();
    ASSERT_EQ(summary.count(), 1);
    // The problem line must name the journal file and say that its documents are saved again.
    EXPECT_TRUE(problem.contains(QStringLiteral(".velnor-journal"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("saved again"))) << problem.toStdString();
}

// Searchable PDF: off unless the main window's choice is on, a missing language told before
// anything is downloaded, and every PDF of the batch given its text layer.
// Answers the batch dialog with Searchable PDF ticked in `languages`.
DialogAnswerer<CBatchDlg> StartSearchable(const QString& languages, bool* wasTicked) {
    // Records whether the box was ticked before changing it, so the caller can check the default.
    // The lambda keeps the pointer, so the bool must outlive the dialog's answer.
    return DialogAnswerer<CBatchDlg>([languages, wasTicked](CBatchDlg* dialog) {
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("searchablePdf"));
        *wasTicked = box->isChecked();
        box->setChecked(true);
        dialog->findChild<QLineEdit*>(QStringLiteral("ocrLanguages"))->setText(languages);
        dialog->findChild<QPushButton*>(QStringLiteral("start"))->click();
    });
}

// "zzz" has no language data. The batch must stop with one message naming the package to install,
// before any page is fetched.
TEST_F(BatchUiTest, MissingLanguageIsToldBeforeAnyDownload) {
    CMainDlg& dlg = OpenWindow();
    ClickScans(dlg);
    bool ticked = true;
    DialogAnswerer<CBatchDlg> batch = StartSearchable(QStringLiteral("eng+zzz"), &ticked);
    DialogAnswerer<CBatchSummaryDlg> summary([](CBatchSummaryDlg* dialog) { dialog->accept(); });
    dlg.control<QAction>(CMainDlg::IdMenuSaveDocuments)->trigger();
    EXPECT_FALSE(ticked);  // off by default
    // No summary appears, because the batch never runs.
    EXPECT_EQ(summary.count(), 0);
    ASSERT_EQ(messages_->calls().size(), 1u);
    EXPECT_TRUE(messages_->calls().front().text
                    .contains(QStringLiteral("tesseract-ocr-zzz")));
    // No request's target contains loadimg, which shows that no page image was requested.
    for (const LoggedRequest& request : sim_->requests()) {
        EXPECT_EQ(request.target.find("loadimg"), std::string::npos) << request.target;
    }
}

// Every saved PDF must contain the text layer's form drawn by name; at least one PDF must exist
// for the loop to prove anything.
TEST_F(BatchUiTest, EveryPdfOfTheBatchGetsItsTextLayer) {
    UseRealPages(store_->path());
    CMainDlg& dlg = OpenWindow();
    ClickScans(dlg);
    bool ticked = true;
    DialogAnswerer<CBatchDlg> batch = StartSearchable(QStringLiteral("eng"), &ticked);
    DialogAnswerer<CBatchSummaryDlg> summary([](CBatchSummaryDlg* dialog) { dialog->accept(); });
    dlg.control<QAction>(CMainDlg::IdMenuSaveDocuments)->trigger();
    ASSERT_EQ(summary.count(), 1);
    const QDir folder(QString::fromStdString(destination_->path().string()));
    const QStringList pdfs = folder.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    EXPECT_FALSE(pdfs.isEmpty());
    for (const QString& name : pdfs) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The text layer is appended: the page draws its text form after its image.
        EXPECT_TRUE(file.readAll().contains("/VelnorText Do")) << name.toStdString();
    }
}

// The rate and the time left show in the progress window while pages come slowly.
TEST_F(BatchUiTest, TheProgressWindowTellsPagesASecondAndTheTimeLeft) {
    UseRealPages(store_->path());
    CMainDlg& dlg = OpenWindow();
    ClickScans(dlg);
    // The simulator is set to trickle its loadimg replies, so the progress window has time to show
    // a rate.
    ASSERT_TRUE(sim_->setMisbehaviour({"trickle:loadimg:4000"}));
    DialogAnswerer<CBatchDlg> batch(
        [](CBatchDlg* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("start"))->click(); });
    DialogAnswerer<CBatchSummaryDlg> summary([](CBatchSummaryDlg* dialog) { dialog->accept(); });
    QStringList shown;
    // A 20 ms timer polls the top-level widgets during the batch and keeps each distinct,
    // non-empty rate text from a visible progress window.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<CBatchProgressDlg*>(widget);
                progress && progress->isVisible() && !progress->rateText().isEmpty() &&
                !shown.contains(progress->rateText())) {
                shown << progress->rateText();
            }
        }
    });
    watch.start(20);
    BatchAction(dlg)->trigger();
    ASSERT_EQ(summary.count(), 1);
    ASSERT_FALSE(shown.isEmpty()) << "the pages took more than a second";
    // Each text must read like "2.5 pages a second, 12 s left" or "3 pages a second, 2 min left":
    // at most one decimal in the rate, then seconds or minutes.
    const QRegularExpression form(
        QStringLiteral(R"(^\d+(\.\d)? pages a second, \d+ (s|min) left$)"));
    for (const QString& text : shown) {
        EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    }
}

// A file number from the device is shown as the text it is, never read as markup.
TEST_F(BatchUiTest, TheProgressWindowShowsTheDevicesFileNumberAsPlainText) {
    // The file number holds markup. The label's PlainText format shows it as literal characters
    // after "file number", and no image or bold text is rendered.
    CBatchProgressDlg progress;
    progress.showDocument(1, 2, QStringLiteral("<img src=\"/etc/passwd\"><b>7</b>"));
    auto* label = progress.findChild<QLabel*>(QStringLiteral("documentText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(),
              QStringLiteral("Document 1 of 2: file number <img src=\"/etc/passwd\"><b>7</b>"));
}

// A language file beside the program translates the batch windows and the searchable-PDF
// notices; what it lacks stays English.
TEST_F(BatchUiTest, ALanguageFileTranslatesTheBatchWindows) {
    TempFolder program("batchui-language");
    // Entries pair a text number with the translated text; numbers missing from the file keep
    // their English text.
    LrcSource source;
    source.entries = {
        {21018, 0, 0, 0, u"Dokumente speichern - %1"},
        {21019, 0, 0, 0, u"Dateinummer"},
        {21036, 0, 0x01, u's', u"Starten"},
        {21042, 0, 0, 0, u"Unbekannter Platzhalter %1"},
        {21058, 0, 0, 0, u"Gespeichert als %1"},
        {21063, 0, 0, 0, u"%1 gespeichert, %2 schon gespeichert, %3 fehlgeschlagen, %4 gel\u00f6scht"},
        {21070, 0, 0, 0, u"Texterkennung: keine Sprachdaten f\u00fcr %1 in %2 (%3 installieren)."},
        {21073, 0, 0, 0, u"Texterkennung fehlgeschlagen (%1): PDF ohne Textebene gespeichert."},
    };
    // The built bytes must be valid before they are written.
    const LrcBuildResult built = BuildLanguageFile(source);
    ASSERT_TRUE(built.ok) << built.message;
    {
        // The stream is closed at the end of this block, before OpenTextSources reads the file.
        std::ofstream out(program.file("Velnor.lrc"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(built.bytes.data()),
                  static_cast<std::streamsize>(built.bytes.size()));
    }
    // The path given is the program folder plus the base name, without the extension.
    OpenTextSources((program.path() / "Velnor").u16string());
    ASSERT_TRUE(HasLanguageFile());
    // FillTextTable loads the message table from the open sources; called again after
    // ReleaseTextSources, it returns the table to English.
    FillTextTable(MessageTextTable);

    BatchDialogSetup setup;
    setup.boxName = QStringLiteral("Scans");
    setup.folder = QStringLiteral("/tmp");
    DocumentEntry entry;
    entry.fileId = 0x101;
    entry.pages = 1;
    setup.documents.push_back(entry);
    CBatchDlg dialog(setup);
    // %1 in the translated title is filled with the box name from the setup.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dokumente speichern - Scans"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("start"))->text(),
              QStringLiteral("&Starten"));
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("documents"));
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Dateinummer"));
    // The second header's text is not in the language file, so it stays English.
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Date")) << "not in the file";
    dialog.findChild<QLineEdit*>(QStringLiteral("template"))->setText(QStringLiteral("{nope}"));
    // The unknown placeholder is inserted into the translated message as it stands.
    EXPECT_EQ(dialog.previewText(), QStringLiteral("Unbekannter Platzhalter {nope}"));

    BatchResult result;
    result.kind = BatchResult::Done;
    DocumentResult saved;
    saved.kind = DocumentResult::Saved;
    saved.fileNumber = QStringLiteral("0101");
    // One saved file, /tmp/a.pdf, stands for the document's output.
    saved.files.push_back({QStringLiteral("/tmp/a.pdf"), 1, {}});
    result.documents = {saved};
    // ResultText shows only the file's name, a.pdf, not its folder.
    EXPECT_EQ(CBatchSummaryDlg::ResultText(saved), QStringLiteral("Gespeichert als a.pdf"));
    CBatchSummaryDlg summary(result);
    EXPECT_EQ(summary.findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("1 gespeichert, 0 schon gespeichert, 0 fehlgeschlagen, 0 gel\u00f6scht"));

    // The missing language zzz fills the first placeholder. The rest, after "in", depends on the
    // data folder, so only the start is compared.
    EXPECT_TRUE(LanguageCheckText(QStringLiteral("eng+zzz"))
                    .startsWith(QStringLiteral("Texterkennung: keine Sprachdaten f\u00fcr zzz in ")));
    ocr::TextLayerReport report;
    report.ran = true;
    // A failed text layer gives a notice that carries the failure message inside the translated
    // sentence.
    report.result.status = ocr::TextLayerStatus::Failed;
    report.result.message = QStringLiteral("page 2 shows no image");
    EXPECT_EQ(TextLayerNoticeText(report),
              QStringLiteral("Texterkennung fehlgeschlagen (page 2 shows no image): PDF ohne "
                             "Textebene gespeichert."));
    // With status Added there is no notice, so the text is empty.
    report.result.status = ocr::TextLayerStatus::Added;
    EXPECT_EQ(TextLayerNoticeText(report), QString());

    // Releasing the sources and refilling the table brings back the built-in English, so text
    // 21018 reads "Save Documents - %1" again for later tests.
    ReleaseTextSources();
    FillTextTable(MessageTextTable);
    EXPECT_EQ(FindTableText(MessageTextTable, 21018), QStringLiteral("Save Documents - %1"));
}

}  // namespace

// Archival PDF: off unless the main window's choice is on; ticked, every PDF of the batch is
// valid PDF/A-1b, with its text layer when that is ticked too.
TEST_F(BatchUiTest, EveryPdfOfTheBatchIsArchival) {
    UseRealPages(store_->path());
    CMainDlg& dlg = OpenWindow();
    ClickScans(dlg);
    bool ticked = true;
    // Records the archival box's default, checks its label, then ticks archival and searchable PDF
    // together and starts the batch.
    DialogAnswerer<CBatchDlg> batch([&ticked](CBatchDlg* dialog) {
        auto* archival = dialog->findChild<QCheckBox*>(QStringLiteral("archivalPdf"));
        ticked = archival->isChecked();
        EXPECT_EQ(archival->text().toStdString(), "Archival PDF (PDF/A-1b)");
        archival->setChecked(true);
        dialog->findChild<QCheckBox*>(QStringLiteral("searchablePdf"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("start"))->click();
    });
    DialogAnswerer<CBatchSummaryDlg> summary([](CBatchSummaryDlg* dialog) { dialog->accept(); });
    dlg.control<QAction>(CMainDlg::IdMenuSaveDocuments)->trigger();
    EXPECT_FALSE(ticked);  // off by default
    ASSERT_EQ(summary.count(), 1);
    // No message box appeared: the language check passed and no notice was shown.
    EXPECT_TRUE(messages_->calls().empty());
    const QDir folder(QString::fromStdString(destination_->path().string()));
    const QStringList pdfs = folder.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // All three Scans documents must come out as PDF files.
    EXPECT_EQ(pdfs.size(), 3);
    for (const QString& name : pdfs) {
        SCOPED_TRACE(name.toStdString());
        // Each PDF goes through Preflight. ran is asserted first, since a run that did not finish
        // gives no verdict.
        const archivetest::PreflightVerdict verdict = archivetest::RunPreflight(folder.filePath(name));
        ASSERT_TRUE(verdict.ran) << verdict.output.toStdString();
        EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The text layer's form, folded into the one body of the archival file.
        EXPECT_TRUE(bytes.contains("/VelnorText Do"));
        // Exactly one %%EOF shows a single body with no appended update, so the text layer was
        // merged into the file rather than added after it.
        EXPECT_EQ(bytes.count("%%EOF"), 1);
    }
}
