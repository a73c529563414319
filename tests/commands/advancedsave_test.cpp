// The advanced save against the simulator: page range checks, the save-as dialog's filters and
// extension rules, the outputs the real format libraries write, and delete after save.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "tests/commands/commandstestenv.h"
#include "tools/mfpsim/simulatorstore.h"

namespace {

// Reads a whole file for byte comparison; a file that cannot be opened gives an empty array, so
// the comparison itself reports the missing bytes instead of the helper failing.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST_F(CommandsTest, ColourDocumentSavedAsPdfHasEveryPage) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    SaveDialogScript dialog;
    // The script answers the one save-as request with this path and filter index 1, the PDF entry
    // of the filter string checked below.
    dialog.choose(Output("colour.pdf"), 1);
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    ASSERT_EQ(dialog.requests().size(), 1u);
    const SaveFileRequest& request = dialog.requests().front();
    // For a colour document the filter offers PDF first and JPEG second; each entry is a
    // description and pattern joined by '|', and the list ends with '||'.
    EXPECT_EQ(request.filter, "PDF Files (*.pdf)|*.pdf|JPEG Files (*.jpg;*.jpeg)|*.jpg;*.jpeg||");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.defaultExtension, "pdf");
    // The dialog opens in the output folder held in the settings.
    EXPECT_EQ(request.initialFolder, settings.folderPath);
    // The colour document holds five pages, so a five-page PDF means every page was downloaded and
    // written.
    EXPECT_EQ(testfiles::CheckedPdfPages(Output("colour.pdf")), 5);
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(" / ").toStdString();
    // Delete after save is off: the document stays.
    EXPECT_TRUE(StoreHas(realbox::kColour));
    // With the setting off no delete request reaches the simulator at all.
    EXPECT_EQ(DeleteRequests(), 0);
}

TEST_F(CommandsTest, MonoDocumentSavedAsTiffHasEveryPage) {
    // Set before the window opens, so the window starts with TIFF as the monochrome format.
    settings.MonoFormat = 1;
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kMonoIndex));
    SaveDialogScript dialog;
    dialog.choose(Output("letter.tif"), 2);
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    ASSERT_EQ(dialog.requests().size(), 1u);
    EXPECT_EQ(dialog.requests().front().filter,
              "PDF Files (*.pdf)|*.pdf|TIFF Files (*.tif;*.tiff)|*.tif;*.tiff||");
    EXPECT_EQ(dialog.requests().front().filterIndex, 2);  // TIFF preselected by MonoFormat 1
    // A multi-page TIFF has one directory per page, so five directories mean all five pages went
    // into one file.
    EXPECT_EQ(testfiles::TiffDirectories(Output("letter.tif")), 5);
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(" / ").toStdString();
}

TEST_F(CommandsTest, ColourPagesTwoToFourSavedAsJpegGiveThreeFiles) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    // Chooses the Pages range with pages 2 to 4 inclusive, three pages.
    ChoosePages("2", "4");
    SaveDialogScript dialog;
    dialog.choose(Output("memo.JPG"), 2);  // capitals are recognised
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    // The pages pass through unchanged, numbered by a counter rather than the page number.
    const std::filesystem::path doc =
        store_->path() / ("box-" + std::to_string(realbox::kBox)) / "doc-00000401";
    // Output i is compared with stored page i+1: memo-1 is page 2, memo-2 is page 3 and memo-3 is
    // page 4.
    for (int i = 1; i <= 3; ++i) {
        const QString output = Output(QStringLiteral("memo-%1.JPG").arg(i));
        const QString page =
            QString::fromStdString((doc / ("page-" + std::to_string(i + 1) + ".jpg")).string());
        EXPECT_TRUE(QFileInfo::exists(output)) << output.toStdString();
        // Byte equality shows JPEG pages are written as downloaded, not re-encoded.
        EXPECT_EQ(ReadFile(output), ReadFile(page)) << output.toStdString();
    }
    // Neither a fourth file nor the bare chosen name is written; the chosen name gives only the
    // base and the extension.
    EXPECT_FALSE(QFileInfo::exists(Output("memo-4.JPG")));
    EXPECT_FALSE(QFileInfo::exists(Output("memo.JPG")));
    // Only the three chosen pages are downloaded, not all five.
    EXPECT_EQ(PageDownloads(), 3);
}

TEST_F(CommandsTest, MonoDocumentWithUnsuitableNameGetsTheFiltersExtension) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kLandscapeIndex));
    SaveDialogScript dialog;
    // Filter 2 is TIFF for a monochrome document, and '.jpg' does not suit it, so the typed name
    // is kept and '.tif' is appended: scan.jpg becomes scan.jpg.tif.
    dialog.choose(Output("scan.jpg"), 2);
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    // One directory: the single page of the landscape document, saved whole.
    EXPECT_EQ(testfiles::TiffDirectories(Output("scan.jpg.tif")), 1);
    EXPECT_FALSE(QFileInfo::exists(Output("scan.jpg")));
}

TEST_F(CommandsTest, InvalidPageRangesAreRefusedBeforeTheFileDialog) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));  // 5 pages
    const struct {
        const char* first;
        const char* last;
    } ranges[] = {{"3", "2"}, {"0", "2"}, {"6", "6"}, {"1", "6"}, {"", "3"}};
    SaveDialogScript dialog;
    for (const auto& range : ranges) {
        // Cleared on each pass so the checks below see only the message from this range.
        messages_->clear();
        ChoosePages(range.first, range.last);
        window().runCommand(CMainDlg::IdSave);
        EXPECT_EQ(MessageTexts(), QStringList{"The page number you entered is invalid."})
            << range.first << "-" << range.last;
        ASSERT_EQ(messages_->calls().size(), 1u);
        EXPECT_EQ(messages_->calls().front().caption, "Save");
    }
    // No range reached the save-as dialog and nothing was downloaded.
    EXPECT_TRUE(dialog.requests().empty());
    EXPECT_EQ(PageDownloads(), 0);
}

TEST_F(CommandsTest, SaveWithoutSelectionReportsNoDocument) {
    OpenWindow();
    ClickBox(realbox::kBox);
    SaveDialogScript dialog;
    // With nothing selected the command stops at a message before any dialog.
    window().runCommand(CMainDlg::IdSave);
    EXPECT_EQ(MessageTexts(), QStringList{"No document to save selected."});
    EXPECT_TRUE(dialog.requests().empty());
}

TEST_F(CommandsTest, ExistingFileIsAskedAboutOnceAndCancelReturnsToTheDialog) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    ChoosePages("2", "4");
    // The second of the three JPEG outputs exists; so does the PDF.
    for (const char* name : {"old-2.jpg", "old-3.jpg", "old.pdf"}) {
        QFile file(Output(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    SaveDialogScript dialog;
    // Three answers in turn: the JPEG name, whose second output old-2.jpg collides, then the PDF
    // name, which collides itself, then Cancel.
    dialog.choose(Output("old.jpg"), 2);
    dialog.choose(Output("old.pdf"), 1);
    dialog.cancel();
    // Each replace question is answered Cancel, which reopens the save-as dialog instead of ending
    // the save.
    messages_->setAnswer(IDCANCEL);

    window().runCommand(CMainDlg::IdSave);

    // One request per scripted answer, the last being Cancel.
    EXPECT_EQ(dialog.requests().size(), 3u);
    // One question per chosen name: the JPEG name collides with both old-2.jpg and old-3.jpg yet
    // is asked about once.
    EXPECT_EQ(MessageTexts(), QStringList({"The file already exists. Replace existing file?",
                                           "The file already exists. Replace existing file?"}));
    EXPECT_EQ(messages_->calls().front().flags, MB_OKCANCEL | MB_ICONQUESTION);
    // The existing files keep their contents and no page is downloaded, since the check comes
    // before any download.
    EXPECT_EQ(ReadFile(Output("old-2.jpg")), "mine");
    EXPECT_EQ(ReadFile(Output("old.pdf")), "mine");
    EXPECT_EQ(PageDownloads(), 0);
}

TEST_F(CommandsTest, UnusableDestinationsLeadBackToTheFileDialog) {
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    SaveDialogScript dialog;
    // A folder that does not exist: the convertor cannot be prepared; no message.
    dialog.choose(Output("missing/a.pdf"), 1);
    // A name longer than any file system allows: "The path is too deep.".
    dialog.choose(Output(QString(300, u'n') + QStringLiteral(".pdf")), 1);
    // A path without any folder part.
    dialog.choose(QStringLiteral("bare.pdf"), 1);
    dialog.cancel();

    window().runCommand(CMainDlg::IdSave);

    // Three refused destinations and the final Cancel; each refusal reopens the dialog.
    EXPECT_EQ(dialog.requests().size(), 4u);
    // Of the three refusals only the overlong name produces a message.
    EXPECT_EQ(MessageTexts(), QStringList{"The path is too deep."});
    // The missing folder is not created on the way.
    EXPECT_FALSE(QFileInfo::exists(Output("missing")));
    EXPECT_EQ(PageDownloads(), 0);
}

TEST_F(CommandsTest, DeleteAfterSaveRemovesTheDocumentOnlyAfterSuccess) {
    // Turns on Delete after save.
    settings.DeleteFile = 1;
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    SaveDialogScript dialog;
    dialog.choose(Output("kept.pdf"), 1);
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    EXPECT_EQ(testfiles::CheckedPdfPages(Output("kept.pdf")), 5);
    EXPECT_FALSE(StoreHas(realbox::kColour));
    EXPECT_EQ(DeleteRequests(), 1);
    // The box is listed again: the deleted document is gone from the list.
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(" / ").toStdString();
    // The delete came after every page and after the user's OK.
    const std::vector<LoggedRequest> log = sim_->requests();
    ASSERT_FALSE(log.empty());
    int lastDownload = -1;
    int deleteAt = -1;
    for (int i = 0; i < static_cast<int>(log.size()); ++i) {
        // rfind at position 0 tests whether the target starts with /loadimg.cgi.
        if (log[i].target.rfind("/loadimg.cgi", 0) == 0) {
            lastDownload = i;
        }
        if (log[i].command == "DELETE") {
            deleteAt = i;
        }
    }
    EXPECT_GT(deleteAt, lastDownload);
}

// A part is never the whole: with "Current page" or "Pages" short of every page, "Delete after
// save" keeps the document in its box and says so; "Pages" covering every page is the whole.
TEST_F(CommandsTest, DeleteAfterSaveOfAPartKeepsTheDocument) {
    struct RangeCase {
        const char* name;
        int rangeButton;
        const char* first;
        const char* last;
        int pages;      // in the saved PDF
        bool deleted;
    };
    // Only 1 to 5 covers the whole five-page document; 2 to 5 has four pages and is kept just as 1
    // to 4 is.
    const RangeCase cases[] = {
        {"CurrentPage", CMainDlg::IdRangeCurrent, "", "", 1, false},
        {"PagesOneToFour", CMainDlg::IdRangePages, "1", "4", 4, false},
        {"PagesTwoToFive", CMainDlg::IdRangePages, "2", "5", 4, false},
        {"PagesOneToFive", CMainDlg::IdRangePages, "1", "5", 5, true},
    };
    settings.DeleteFile = 1;
    OpenWindow();
    // The window stays open across cases, and each case selects the box and document again after
    // the previous case's save.
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClickBox(realbox::kBox);
        ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
        if (c.rangeButton == CMainDlg::IdRangePages) {
            ChoosePages(QString::fromLatin1(c.first), QString::fromLatin1(c.last));
        } else {
            // Current page is chosen by clicking its button; the PDF then holds the one current
            // page.
            window().control<QAbstractButton>(c.rangeButton)->click();
        }
        // Clearing the simulator log keeps the request counts below to this case.
        sim_->clearRequests();
        // Messages accumulate across cases; shown marks where this case's messages begin, and
        // mid(shown) picks them out.
        const qsizetype shown = MessageTexts().size();
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".pdf");
        SaveDialogScript dialog;
        dialog.choose(Output(name), 1);
        ProgressOk progress;

        window().runCommand(CMainDlg::IdSave);

        EXPECT_EQ(testfiles::CheckedPdfPages(Output(name)), c.pages);
        EXPECT_EQ(StoreHas(realbox::kColour), !c.deleted);
        EXPECT_EQ(DeleteRequests(), c.deleted ? 1 : 0);
        EXPECT_EQ(MessageTexts().mid(shown),
                  c.deleted ? QStringList()
                            : QStringList{"Only part of the document was saved, so it was not "
                                          "deleted from the box."});
    }
}

TEST_F(CommandsTest, FailingDeleteAfterSaveStillListsTheBoxAgain) {
    settings.DeleteFile = 1;
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    // The simulator is set to refuse DELETE, so the save completes but the delete fails.
    ASSERT_TRUE(sim_->setMisbehaviour({"refuse:DELETE:811"}));
    sim_->clearRequests();
    SaveDialogScript dialog;
    dialog.choose(Output("refused.pdf"), 1);
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    EXPECT_EQ(testfiles::CheckedPdfPages(Output("refused.pdf")), 5);
    EXPECT_TRUE(StoreHas(realbox::kColour));
    EXPECT_EQ(MessageTexts(), QStringList{"Unable to connect to the scanner."});
    // One listing confirms the document is unchanged before the DELETE, one refills the list.
    EXPECT_EQ(DocumentListingRequests(), 2);
    // All three documents are still listed.
    EXPECT_EQ(List()->topLevelItemCount(), 3);
}

// The device lists the document with more pages by the time of the delete (still being
// scanned): the save stands, the document stays, and the user is told why.
TEST_F(CommandsTest, DocumentChangedBeforeTheDeleteStaysInItsBox) {
    settings.DeleteFile = 1;
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    // The simulator's later listing reports more pages than the document had when selected, so the
    // check before the delete sees a changed document.
    ASSERT_TRUE(sim_->setMisbehaviour({"pages:LIST:7"}));
    sim_->clearRequests();
    SaveDialogScript dialog;
    dialog.choose(Output("grown.pdf"), 1);
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    // The file still holds the five pages downloaded before the listing changed.
    EXPECT_EQ(testfiles::CheckedPdfPages(Output("grown.pdf")), 5);
    EXPECT_TRUE(StoreHas(realbox::kColour));
    EXPECT_EQ(DeleteRequests(), 0);
    EXPECT_EQ(MessageTexts(),
              QStringList{"The document was saved, but it changed on the device after it was "
                          "listed, so it was not deleted from the box."});
}

TEST_F(CommandsTest, DroppedConnectionDuringPageTwoKeepsTheDocument) {
    settings.DeleteFile = 1;
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kColourIndex));
    // The simulator drops the connection during a page download.
    ASSERT_TRUE(sim_->setMisbehaviour({"drop:loadimg@1"}));
    sim_->clearRequests();
    SaveDialogScript dialog;
    dialog.choose(Output("broken.pdf"), 1);
    ProgressOk progress;

    window().runCommand(CMainDlg::IdSave);

    EXPECT_TRUE(StoreHas(realbox::kColour));
    EXPECT_EQ(DeleteRequests(), 0);
    // No partial PDF is left at the destination.
    EXPECT_FALSE(QFileInfo::exists(Output("broken.pdf")));
    EXPECT_TRUE(MessageTexts().contains("Unable to download the file."))
        << MessageTexts().join(" / ").toStdString();
}

TEST_F(CommandsTest, CancelledSaveKeepsTheDocument) {
    settings.DeleteFile = 1;
    OpenWindow();
    ClickBox(realbox::kBox);
    ASSERT_TRUE(SelectDocument(realbox::kMonoIndex));
    SaveDialogScript dialog;
    dialog.choose(Output("cancelled.pdf"), 1);
    // The user presses Cancel as soon as the dialog shows.
    DialogAnswerer<CProgressDlg> cancel([](CProgressDlg* progress) {
        // Runs when the progress dialog appears; it clicks Cancel only if the button exists and is
        // enabled.
        auto* button = progress->control<QPushButton>(kProgressCancelId);
        if (button && button->isEnabled()) {
            button->click();
        }
    });

    window().runCommand(CMainDlg::IdSave);

    // The monochrome document stays in its box after the cancelled save.
    EXPECT_TRUE(StoreHas(realbox::kMono));
    EXPECT_EQ(DeleteRequests(), 0);
}

TEST_F(CommandsTest, PagesChoiceEnablesThePageEditsStartingAtOne) {
    OpenWindow();
    const int pageControls[] = {CMainDlg::IdFromPage, CMainDlg::IdToPage, CMainDlg::IdFromUpDown,
                                CMainDlg::IdToUpDown};
    // Choosing Pages enables both page edits and both up-down controls and puts 1 in each edit.
    window().control<QAbstractButton>(CMainDlg::IdRangePages)->click();
    for (int id : pageControls) {
        EXPECT_TRUE(window().control(id)->isEnabled()) << id;
    }
    EXPECT_EQ(window().control<QLineEdit>(CMainDlg::IdFromPage)->text(), "1");
    EXPECT_EQ(window().control<QLineEdit>(CMainDlg::IdToPage)->text(), "1");
    // Going back to Current page disables all four controls again.
    window().control<QAbstractButton>(CMainDlg::IdRangeCurrent)->click();
    for (int id : pageControls) {
        EXPECT_FALSE(window().control(id)->isEnabled()) << id;
    }
}
