// The advanced mode of the main window against the simulator: box tree, document list,
// password rules, mode switching and the window size.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "app/folders/workfolders.h"
#include "app/settings/profilefilename.h"
#include "tests/ui/uitestenv.h"
#include "ui/passworddialog.h"

namespace {

// Both the box tree and the document list are QTreeWidget controls fetched by control id; the
// tests below reach them only through these two helpers.
QTreeWidget* Tree(CMainDlg& window) {
    return window.control<QTreeWidget>(CMainDlg::IdBoxTree);
}
QTreeWidget* List(CMainDlg& window) {
    return window.control<QTreeWidget>(CMainDlg::IdDocumentList);
}

// Clicks the tree item of box-list entry `index` (0 the root) with the mouse.
void ClickBox(CMainDlg& window, int index) {
    QTreeWidget* tree = Tree(window);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // Entry 0 is the root and entry n is the root's child n - 1, so the teststore box indices
    // count the root as entry 0. ASSERT_NE here returns only from this helper, not from the
    // calling test.
    QTreeWidgetItem* item = index == 0 ? root : root->child(index - 1);
    ASSERT_NE(item, nullptr);
    // visualItemRect is in viewport coordinates, so the click is sent to the viewport at the
    // item's centre, as a real mouse click would be.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Answers the password dialog with `text`, checking "Save Password" when `save`.
std::function<void(CPasswordDlg*)> EnterPassword(const QString& text, bool save) {
    // text and save are captured by value because the lambda runs later, after this function has
    // returned.
    return [text, save](CPasswordDlg* dialog) {
        dialog->control<QLineEdit>(CPasswordDlg::IdPasswordEdit)->setText(text);
        dialog->control<QCheckBox>(CPasswordDlg::IdSavePassword)->setChecked(save);
        // OK is clicked only after both fields are set, so the dialog closes with both values
        // filled in.
        dialog->control<QPushButton>(CPasswordDlg::IdOk)->click();
    };
}

}  // namespace

// Checks the state right after opening: the root is named after the device with three boxes, it is
// expanded and current, no request has been sent, and the mode items and page controls are set for
// advanced mode.
TEST_F(UiTest, OpensInAdvancedModeWithTheBoxesOfTheDevice) {
    CMainDlg& dlg = OpenWindow();
    EXPECT_EQ(dlg.mode(), CMainDlg::ModeAdvanced);
    QTreeWidgetItem* root = Tree(dlg)->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Test MFP");
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), "Scans");
    EXPECT_EQ(root->child(1)->text(0), "Locked");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(Tree(dlg)->currentItem(), root);
    // Opening lists no box and no document: the selection's listing is used.
    EXPECT_TRUE(sim_->requests().empty());
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 0);
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuAdvancedMode)->isChecked());
    // The menu item of the mode on show is checked and disabled; the other mode's item stays
    // enabled so that it can be chosen.
    EXPECT_FALSE(dlg.control<QAction>(CMainDlg::IdMenuAdvancedMode)->isEnabled());
    EXPECT_FALSE(dlg.control<QAction>(CMainDlg::IdMenuSimpleMode)->isChecked());
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuSimpleMode)->isEnabled());
    // With no document selected, every page and range control is disabled.
    for (int id :
         {CMainDlg::IdPreviousPage, CMainDlg::IdNextPage, CMainDlg::IdPageEdit,
          CMainDlg::IdFromPage, CMainDlg::IdToPage, CMainDlg::IdFromUpDown, CMainDlg::IdToUpDown}) {
        EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdSystemAbout) != nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Velnor");
    const QRect work = dlg.screen()->availableGeometry();
    // The window opens centred in the work area; a Manhattan distance of up to 2 allows for
    // rounding when sizes are odd.
    EXPECT_LE((dlg.frameGeometry().center() - work.center()).manhattanLength(), 2);
}

// The list shows table entries last first: row 0 holds entry 2 and row 2 holds entry 0. Column 0
// keeps each entry's table index in Qt::UserRole.
TEST_F(UiTest, ClickOnABoxListsItsDocumentsInReverseTableOrder) {
    CMainDlg& dlg = OpenWindow();
    ClickBox(dlg, teststore::kScansBox);
    QTreeWidget* list = List(dlg);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Indexed by table entry, not by row: entry 0 shows B/W, entry 1 shows Color, and entry 2
    // shows an empty column, matching each entry's format in kScansFormats.
    const char* colours[] = {"B/W", "Color", ""};
    for (int row = 0; row < 3; ++row) {
        const int index = 2 - row;
        QTreeWidgetItem* item = list->topLevelItem(row);
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), index);
        EXPECT_EQ(item->text(0), teststore::kScansNames[index]);
        EXPECT_EQ(item->text(1), teststore::kScansTimes[index]);
        EXPECT_EQ(item->text(2), QString::number(teststore::kScansPages[index]));
        EXPECT_EQ(item->text(3), colours[index]) << "format " << teststore::kScansFormats[index];
    }
    EXPECT_EQ(list->headerItem()->text(0), "File Number");
    EXPECT_EQ(list->headerItem()->text(3), "B/W / Color");
    // One click on a box sends exactly one document listing request.
    EXPECT_EQ(DocumentListingRequests(), 1);
    EXPECT_TRUE(messages_->calls().empty());
}

// After clearRequests, only the second click on Scans lists. The clicks on the root and on empty
// space empty the list without sending a request.
TEST_F(UiTest, ClickOnTheRootOrEmptySpaceListsNothing) {
    CMainDlg& dlg = OpenWindow();
    ClickBox(dlg, teststore::kScansBox);
    ASSERT_EQ(List(dlg)->topLevelItemCount(), 3);
    sim_->clearRequests();

    ClickBox(dlg, 0);
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 0);

    ClickBox(dlg, teststore::kScansBox);
    ASSERT_EQ(List(dlg)->topLevelItemCount(), 3);
    QTreeWidget* tree = Tree(dlg);
    // The click lands near the bottom-left of the viewport, where the test expects no item, so the
    // selection is cleared along with the list.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(5, tree->viewport()->height() - 3));
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 0);
    EXPECT_EQ(tree->selectedItems().size(), 0);
    EXPECT_EQ(DocumentListingRequests(), 1);
}

TEST_F(UiTest, SelectingADocumentShowsItsPageCountAndEnablesThePageControls) {
    CMainDlg& dlg = OpenWindow();
    ClickBox(dlg, teststore::kScansBox);
    QTreeWidget* list = List(dlg);
    // Row 1 is table entry 1, the 12-page document.
    list->setCurrentItem(list->topLevelItem(1));
    // The count text has no space between the number and the word.
    EXPECT_EQ(dlg.control<QLabel>(CMainDlg::IdPageCount)->text(), "12page(s)");
    // Selecting a document sets the page edit to its first page.
    EXPECT_EQ(dlg.control<QLineEdit>(CMainDlg::IdPageEdit)->text(), "1");
    for (int id : {CMainDlg::IdPreviousPage, CMainDlg::IdNextPage, CMainDlg::IdPageEdit}) {
        EXPECT_TRUE(dlg.control(id)->isEnabled()) << id;
    }
    // Clearing the selection blanks the count and disables the page controls again.
    list->clearSelection();
    EXPECT_EQ(dlg.control<QLabel>(CMainDlg::IdPageCount)->text(), "");
    for (int id : {CMainDlg::IdPreviousPage, CMainDlg::IdNextPage, CMainDlg::IdPageEdit}) {
        EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
    }
    // Listing another box deletes the items and disables the controls again.
    list->setCurrentItem(list->topLevelItem(0));
    ClickBox(dlg, teststore::kEmptyBox);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(dlg.control(CMainDlg::IdPreviousPage)->isEnabled());
    EXPECT_EQ(dlg.control<QLabel>(CMainDlg::IdPageCount)->text(), "");
}

// Without Save Password each click asks again; once the password is saved, later clicks reuse it.
// That makes five listings in all: two clicks without saving, one click that saves, and two more
// clicks that do not ask.
TEST_F(UiTest, AProtectedBoxAsksForThePasswordEachTimeUnlessItIsSaved) {
    CMainDlg& dlg = OpenWindow();
    DialogAnswerer<CPasswordDlg> answerer(EnterPassword("1234", false));

    ClickBox(dlg, teststore::kLockedBox);
    ClickBox(dlg, teststore::kLockedBox);
    EXPECT_EQ(answerer.count(), 2);
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 1);
    // The entered password is kept even when it is not saved, while savePassword stays 0.
    EXPECT_EQ(GetPasswordInfo().password, "1234");
    EXPECT_EQ(GetPasswordInfo().savePassword, 0);

    answerer.setAnswer(EnterPassword("1234", true));
    ClickBox(dlg, teststore::kLockedBox);
    EXPECT_EQ(answerer.count(), 3);
    ClickBox(dlg, teststore::kLockedBox);
    ClickBox(dlg, teststore::kLockedBox);
    EXPECT_EQ(answerer.count(), 3);
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 1);
    EXPECT_EQ(DocumentListingRequests(), 5);
    EXPECT_TRUE(messages_->calls().empty());

    // A box without a password never asks.
    ClickBox(dlg, teststore::kScansBox);
    EXPECT_EQ(answerer.count(), 3);
}

// Cancel discards what was typed, so the stored password info stays at its default value and no
// listing is sent.
TEST_F(UiTest, CancellingThePasswordDialogListsNothing) {
    CMainDlg& dlg = OpenWindow();
    DialogAnswerer<CPasswordDlg> answerer([](CPasswordDlg* dialog) {
        dialog->control<QLineEdit>(CPasswordDlg::IdPasswordEdit)->setText("55");
        dialog->control<QPushButton>(CPasswordDlg::IdCancel)->click();
    });
    ClickBox(dlg, teststore::kLockedBox);
    EXPECT_EQ(answerer.count(), 1);
    EXPECT_EQ(DocumentListingRequests(), 0);
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 0);
    EXPECT_EQ(GetPasswordInfo(), PasswordInfo());
}

// Starts with a saved password that the device refuses. The first click uses it without asking and
// shows the connection error. It then clears the saved flag but keeps the password text.
TEST_F(UiTest, ARefusedSavedPasswordClearsTheSavedFlagSoTheNextClickAsks) {
    password.password = "9999";
    password.savePassword = 1;
    CMainDlg& dlg = OpenWindow();
    DialogAnswerer<CPasswordDlg> answerer(EnterPassword("1234", false));

    ClickBox(dlg, teststore::kLockedBox);
    EXPECT_EQ(answerer.count(), 0);
    ASSERT_EQ(messages_->calls().size(), 1u);
    EXPECT_EQ(messages_->calls()[0].text, "Unable to connect to the scanner.");
    EXPECT_EQ(messages_->calls()[0].caption, "Communication");
    EXPECT_EQ(GetPasswordInfo().savePassword, 0);
    EXPECT_EQ(GetPasswordInfo().password, "9999");
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 0);

    // With the flag cleared, the next click asks, and the right password lists the box's one
    // document.
    ClickBox(dlg, teststore::kLockedBox);
    EXPECT_EQ(answerer.count(), 1);
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 1);
}

// Among these codes, only 333 and 338 give the download message; every other code here, including
// 0, gives the connection message. Each code shows exactly one message box, captioned
// Communication, with the error icon.
TEST_F(UiTest, DeviceErrorsNameDownloadOrConnectionFailures) {
    CMainDlg& dlg = OpenWindow();
    const std::pair<int, const char*> cases[] = {
        {333, "Unable to download the file."},      {338, "Unable to download the file."},
        {332, "Unable to connect to the scanner."}, {339, "Unable to connect to the scanner."},
        {807, "Unable to connect to the scanner."}, {0, "Unable to connect to the scanner."}};
    for (auto [code, text] : cases) {
        messages_->clear();
        dlg.ReportDeviceError(code);
        ASSERT_EQ(messages_->calls().size(), 1u) << code;
        EXPECT_EQ(messages_->calls()[0].text, text) << code;
        EXPECT_EQ(messages_->calls()[0].caption, "Communication") << code;
        // MB_ICONMASK keeps only the icon bits, so other flags such as the button set do not
        // affect the comparison.
        EXPECT_EQ(messages_->calls()[0].flags & MB_ICONMASK, MB_ICONERROR) << code;
    }
}

// Triggering the current mode's menu item and calling SetMode with that mode keep the same root
// item pointer, so the tree is not rebuilt. They also leave the list and the device untouched.
TEST_F(UiTest, ChoosingTheModeAlreadyShownDoesNothing) {
    CMainDlg& dlg = OpenWindow();
    QTreeWidgetItem* root = Tree(dlg)->topLevelItem(0);
    ClickBox(dlg, teststore::kScansBox);
    sim_->clearRequests();
    dlg.control<QAction>(CMainDlg::IdMenuAdvancedMode)->trigger();
    dlg.SetMode(CMainDlg::ModeAdvanced);
    EXPECT_EQ(Tree(dlg)->topLevelItem(0), root);
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 3);
    EXPECT_TRUE(sim_->requests().empty());
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuAdvancedMode)->isChecked());
}

// The centre is taken as the top-left corner plus half the mode size, so centres before and after
// the switch to simple mode are compared in the same frame coordinates.
TEST_F(UiTest, TheWindowKeepsItsCentreAcrossAModeSwitchAndUndoesResizing) {
    CMainDlg& dlg = OpenWindow();
    dlg.move(40, 30);
    QApplication::processEvents();
    const QSize advanced = dlg.ModeSize(CMainDlg::ModeAdvanced);
    EXPECT_EQ(dlg.frameGeometry().size(), advanced);
    const QPoint centre =
        dlg.frameGeometry().topLeft() + QPoint(advanced.width() / 2, advanced.height() / 2);

    dlg.control<QAction>(CMainDlg::IdMenuSimpleMode)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dlg.mode(), CMainDlg::ModeSimple);
    const QSize simple = dlg.ModeSize(CMainDlg::ModeSimple);
    EXPECT_EQ(dlg.frameGeometry().size(), simple);
    EXPECT_LT(simple.width(), advanced.width());
    EXPECT_LT(simple.height(), advanced.height());
    const QPoint simpleCentre =
        dlg.frameGeometry().topLeft() + QPoint(simple.width() / 2, simple.height() / 2);
    EXPECT_LE((simpleCentre - centre).manhattanLength(), 2);
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuSimpleMode)->isChecked());
    EXPECT_FALSE(dlg.control<QAction>(CMainDlg::IdMenuSimpleMode)->isEnabled());
    EXPECT_TRUE(dlg.control(CMainDlg::IdSimpleSave)->isVisible());
    EXPECT_FALSE(dlg.control(CMainDlg::IdBoxTree)->isVisible());

    // A manual resize is undone: the frame snaps back to the simple mode size.
    dlg.resize(simple.width() + 100, simple.height() + 80);
    QApplication::processEvents();
    EXPECT_EQ(dlg.frameGeometry().size(), simple);

    dlg.control<QAction>(CMainDlg::IdMenuAdvancedMode)->trigger();
    QApplication::processEvents();
    // Back in advanced mode, the frame takes the advanced size again.
    EXPECT_EQ(dlg.frameGeometry().size(), advanced);
    EXPECT_TRUE(dlg.control(CMainDlg::IdBoxTree)->isVisible());
    EXPECT_FALSE(dlg.control(CMainDlg::IdSimpleSave)->isVisible());
    // Switching back rebuilt the tree from the current listing without asking the device.
    EXPECT_EQ(Tree(dlg)->topLevelItem(0)->childCount(), 3);
}

// The simple window is placed against the bottom-right corner of the work area. Growing to the
// advanced size there would overrun the area, so the window must be moved until its right and
// bottom edges meet the area's edges.
TEST_F(UiTest, AWindowNearTheEdgeIsPushedBackIntoTheWorkArea) {
    CMainDlg& dlg = OpenWindow();
    dlg.SetMode(CMainDlg::ModeSimple);
    const QRect work = dlg.screen()->availableGeometry();
    const QSize simple = dlg.ModeSize(CMainDlg::ModeSimple);
    dlg.move(work.width() - simple.width(), work.height() - simple.height());
    QApplication::processEvents();
    dlg.SetMode(CMainDlg::ModeAdvanced);
    const QSize advanced = dlg.ModeSize(CMainDlg::ModeAdvanced);
    // QRect::right() is the last pixel inside the frame, so right() + 1 is where the frame ends.
    EXPECT_EQ(dlg.frameGeometry().right() + 1, work.width());
    EXPECT_EQ(dlg.frameGeometry().bottom() + 1, work.height());
    EXPECT_EQ(dlg.frameGeometry().size(), advanced);
}

// Leaving by Escape closes the window with IDCANCEL and deletes the page left in the preview
// folder. It also writes boxIndex and the device address to the profile.
TEST_F(UiTest, ExitClearsTheWorkFoldersAndSavesTheSettings) {
    TempFolder profile("ui-profile");
    UseProfileFileName(QString::fromStdString(profile.file("Velnor.ini")));
    settings.boxIndex = 2;
    CMainDlg& dlg = OpenWindow();
    const std::filesystem::path leftover =
        std::filesystem::path(PreviewFolder()) / "0000ABCD_1.jpg";
    // A leftover page file in the preview folder, which exit must remove.
    std::ofstream(leftover) << "page";
    ASSERT_TRUE(std::filesystem::exists(leftover));

    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    std::ifstream written(profile.file("Velnor.ini"));
    const std::string text((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(text.find("boxIndex=2"), std::string::npos) << text;
    EXPECT_NE(text.find("IPv4Address=127.0.0.1"), std::string::npos) << text;
    EXPECT_TRUE(messages_->calls().empty());
    ReleaseProfileFileName();
}

// Refresh rebuilds the tree from the listing already held: no request is sent, the document list
// is emptied, and the root comes back with its three boxes.
TEST_F(UiTest, RefreshRebuildsTheTreeFromTheLastListing) {
    CMainDlg& dlg = OpenWindow();
    ClickBox(dlg, teststore::kScansBox);
    sim_->clearRequests();
    dlg.control<QPushButton>(CMainDlg::IdRefresh)->click();
    EXPECT_TRUE(sim_->requests().empty());
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 0);
    ASSERT_EQ(Tree(dlg)->topLevelItemCount(), 1);
    EXPECT_EQ(Tree(dlg)->topLevelItem(0)->childCount(), 3);
    // The new tree keys find their boxes.
    ClickBox(dlg, teststore::kScansBox);
    EXPECT_EQ(List(dlg)->topLevelItemCount(), 3);
}

// Delete is offered only when a document is selected. The onCommand handler counts runs of the
// Delete command, and the answerer records the menu's items and then picks the first one.
TEST_F(UiTest, RightClickOnASelectedDocumentOffersDelete) {
    CMainDlg& dlg = OpenWindow();
    int deletes = 0;
    dlg.onCommand(CMainDlg::IdMenuDelete, [&deletes] { ++deletes; });
    QStringList offered;
    DialogAnswerer<QMenu> answerer([&offered](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            offered.append(action->text());
        }
        menu->setActiveAction(menu->actions().front());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ClickBox(dlg, teststore::kScansBox);
    QTreeWidget* list = List(dlg);
    const QPoint inside = list->visualItemRect(list->topLevelItem(0)).center();

    // Nothing selected: no menu.
    emit list->customContextMenuRequested(inside);
    EXPECT_EQ(answerer.count(), 0);

    list->setCurrentItem(list->topLevelItem(0));
    // The signal is emitted directly at the item's centre instead of sending a right click.
    emit list->customContextMenuRequested(inside);
    EXPECT_EQ(answerer.count(), 1);
    // The menu offers Delete and then Save Documents...; Return on the first item runs Delete
    // exactly once.
    EXPECT_EQ(offered, QStringList({"Delete", "Save Documents..."}));
    EXPECT_EQ(deletes, 1);
}

// Return on the dialog runs IdSave in advanced mode and IdSimpleSave in simple mode; Return in the
// page edit runs neither.
TEST_F(UiTest, EnterRunsSaveInEitherModeButNotInThePageEdit) {
    CMainDlg& dlg = OpenWindow();
    int advancedSaves = 0;
    int simpleSaves = 0;
    dlg.onCommand(CMainDlg::IdSave, [&advancedSaves] { ++advancedSaves; });
    dlg.onCommand(CMainDlg::IdSimpleSave, [&simpleSaves] { ++simpleSaves; });
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(advancedSaves, 1);

    ClickBox(dlg, teststore::kScansBox);
    List(dlg)->setCurrentItem(List(dlg)->topLevelItem(0));
    // Return is sent to the page edit itself, after a document is selected so that the edit is
    // enabled.
    QTest::keyClick(dlg.control(CMainDlg::IdPageEdit), Qt::Key_Return);
    EXPECT_EQ(advancedSaves, 1);

    dlg.SetMode(CMainDlg::ModeSimple);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(simpleSaves, 1);
    EXPECT_EQ(advancedSaves, 1);
}

// What a screen reader's Toggle action does to the Pages radio button runs its command as a
// click does: the page edits open at page 1.
TEST_F(UiTest, AnAssistiveToolsToggleOfPagesOpensThePageEdits) {
    CMainDlg& dlg = OpenWindow();
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(dlg.control(CMainDlg::IdRangePages));
    // Both the accessible interface and its action interface must exist before doAction can be
    // called.
    ASSERT_TRUE(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::sendPostedEvents();  // the command runs after the action has returned
    // Both range edits become enabled and show 1.
    for (int id : {CMainDlg::IdFromPage, CMainDlg::IdToPage}) {
        EXPECT_TRUE(dlg.control(id)->isEnabled()) << id;
        EXPECT_EQ(dlg.control<QLineEdit>(id)->text(), "1") << id;
    }
}
