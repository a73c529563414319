// The simple mode's document view against the simulator.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/ui/uitestenv.h"
#include "tools/mfpsim/simulatorstore.h"
#include "ui/passworddialog.h"

// Reaches the state of the simple view the save commands work with.
class MainDialogProbe {
  public:
    // Returns the index in the simple view's document state; in these tests it reads 2 while the
    // newest of the Scans box's three documents shows, and -1 once the fields are empty.
    static int SimpleIndex(const CMainDlg& window) { return window.simpleDocument_.index; }
    // Returns a reference, so a test can raise the save count as a save would and then pick the
    // document to show from index minus count.
    static int& SavedCount(CMainDlg& window) { return window.savedCount; }
};

namespace {

// Reads the field from a line edit when the id names one, and otherwise from a label.
QString Text(CMainDlg& window, int id) {
    if (auto* edit = window.control<QLineEdit>(id)) {
        return edit->text();
    }
    return window.control<QLabel>(id)->text();
}

// The texts 2203, 2204, 2205, 2206 and 2208.
QStringList DocumentTexts(CMainDlg& window) {
    // Filled in the fixed order file number, date and time, pages, colour, format; every expected
    // list below follows that order.
    QStringList texts;
    for (int id : {CMainDlg::IdSimpleFileNumber, CMainDlg::IdSimpleDateTime,
                   CMainDlg::IdSimplePages, CMainDlg::IdSimpleColour, CMainDlg::IdSimpleFormat}) {
        texts.append(Text(window, id));
    }
    return texts;
}

}  // namespace

TEST_F(UiTest, SimpleModeShowsTheNewestDocumentThenOlderOnes) {
    // SimpleMode set to 1 makes OpenWindow start the window in simple mode.
    settings.SimpleMode = 1;
    CMainDlg& dlg = OpenWindow();
    EXPECT_EQ(dlg.mode(), CMainDlg::ModeSimple);
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuSimpleMode)->isChecked());
    // While simple mode is on, its menu entry is both checked and disabled.
    EXPECT_FALSE(dlg.control<QAction>(CMainDlg::IdMenuSimpleMode)->isEnabled());
    EXPECT_EQ(dlg.frameGeometry().size(), dlg.ModeSize(CMainDlg::ModeSimple));

    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleDeviceName), "Test MFP");
    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleBoxName), "Scans");
    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleFolder),
              QString::fromStdString(destination_->path().string()));
    EXPECT_EQ(DocumentTexts(dlg),
              QStringList({"0102", "2012/03/01 10:00:00", "12", "Color", "PDF"}));
    // The newest document, 0102, is at index 2; the steps below show 0103 at 1 and 0101 at 0.
    EXPECT_EQ(MainDialogProbe::SimpleIndex(dlg), 2);
    // Opening the window lists the box once.
    EXPECT_EQ(DocumentListingRequests(), 1);

    // After each save the window shows the next older document, at index - savedCount.
    int& saved = MainDialogProbe::SavedCount(dlg);
    ++saved;
    // The index is 2 and the count 1, so 2 - 1 = 1 shows 0103, dated 2012/02/10.
    dlg.ShowDocumentAt(MainDialogProbe::SimpleIndex(dlg) - saved);
    // Its format 7 is neither B/W nor colour: the colour and format texts stay as they were.
    EXPECT_EQ(DocumentTexts(dlg),
              QStringList({"0103", "2012/02/10 08:30:00", "2", "Color", "PDF"}));
    ++saved;
    // 2 - 2 = 0 shows the oldest document, 0101, whose B/W format sets both the colour and the
    // format texts.
    dlg.ShowDocumentAt(MainDialogProbe::SimpleIndex(dlg) - saved);
    EXPECT_EQ(DocumentTexts(dlg), QStringList({"0101", "2012/01/05 09:00:00", "1", "B/W", "PDF"}));
    ++saved;
    // 2 - 3 = -1 is past the oldest document, so all five texts empty and the index itself becomes
    // -1.
    dlg.ShowDocumentAt(MainDialogProbe::SimpleIndex(dlg) - saved);
    EXPECT_EQ(DocumentTexts(dlg), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(MainDialogProbe::SimpleIndex(dlg), -1);
    // No step raised a message box.
    EXPECT_TRUE(messages_->calls().empty());
}

TEST_F(UiTest, SimpleModeNamesTheFormatFromTheSettings) {
    settings.SimpleMode = 1;
    // Format 1 for both colour and mono changes the names the format field shows.
    settings.ColorFormat = 1;
    settings.MonoFormat = 1;
    CMainDlg& dlg = OpenWindow();
    // The newest document is colour, and colour format 1 reads JPEG.
    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleFormat), "JPEG");
    // The count of 2 matches index 2 - 2 = 0, the document shown next.
    MainDialogProbe::SavedCount(dlg) = 2;
    dlg.ShowDocumentAt(0);
    // Document 0 is the B/W one, 0101, so mono format 1 reads TIFF.
    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleFormat), "TIFF");
}

TEST_F(UiTest, SimpleModeWithAnEmptyBoxShowsEmptyFields) {
    settings.SimpleMode = 1;
    settings.boxIndex = teststore::kEmptyBox;
    CMainDlg& dlg = OpenWindow();
    // The box name still shows although the box holds no documents.
    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleBoxName), "Empty");
    EXPECT_EQ(DocumentTexts(dlg), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(MainDialogProbe::SimpleIndex(dlg), -1);
    EXPECT_TRUE(messages_->calls().empty());
}

TEST_F(UiTest, SimpleModeWithABoxTheDeviceNoLongerHasShowsEmptyFieldsWithoutAsking) {
    settings.SimpleMode = 1;
    // Box index 9 is one the simulated device does not have.
    settings.boxIndex = 9;
    CMainDlg& dlg = OpenWindow();
    EXPECT_EQ(DocumentTexts(dlg), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(MainDialogProbe::SimpleIndex(dlg), -1);
    // No listing is asked for, and no message is raised.
    EXPECT_EQ(DocumentListingRequests(), 0);
    EXPECT_TRUE(messages_->calls().empty());
}

TEST_F(UiTest, SimpleModeAsksAgainAfterARefusedPasswordUntilTheBoxOpens) {
    settings.SimpleMode = 1;
    settings.boxIndex = teststore::kLockedBox;
    int asked = 0;
    // The answerer fills in each password dialog that opens; asked counts the dialogs, so the
    // first gets 1111 and the second 1234.
    DialogAnswerer<CPasswordDlg> answerer([&asked](CPasswordDlg* dialog) {
        // A wrong password first, the right one second.
        dialog->control<QLineEdit>(CPasswordDlg::IdPasswordEdit)
            ->setText(++asked == 1 ? "1111" : "1234");
        dialog->control<QPushButton>(CPasswordDlg::IdOk)->click();
    });
    CMainDlg& dlg = OpenWindow();
    // Two dialogs: the refused password, then the accepted one.
    EXPECT_EQ(answerer.count(), 2);
    // The refusal raises exactly one message.
    ASSERT_EQ(messages_->calls().size(), 1u);
    EXPECT_EQ(messages_->calls()[0].text, "Unable to connect to the scanner.");
    EXPECT_EQ(DocumentTexts(dlg),
              QStringList({"0201", "2013/05/05 05:05:05", "3", "Color", "PDF"}));
    // The refusal emptied the names; the listing that succeeded shows them again.
    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleBoxName), "Locked");
    EXPECT_EQ(Text(dlg, CMainDlg::IdSimpleDeviceName), "Test MFP");
}

// The newest document of an image format other than 0 and 1 reads "Color"; the file format
// text, named only for B/W and colour, stays empty.
TEST_F(UiTest, SimpleModeNewestDocumentOfAnotherFormatReadsColor) {
    settings.SimpleMode = 1;
    // Formats 2, 7 and -1 are each outside 0 and 1.
    for (int format : {2, 7, -1}) {
        SCOPED_TRACE(format);
        StoredDocument newest;
        // Each pass adds a newer document before OpenWindow, so the simple view shows it first.
        newest.fileId = 0x1FF;
        newest.folderId = teststore::kScansBox;
        newest.fileName = "0199";
        newest.timestamp = "2014/06/01 12:00:00";
        newest.imageFormat = format;
        ASSERT_TRUE(SimulatorStore(store_->path()).addDocument(newest, {"page"}));
        CMainDlg& dlg = OpenWindow();
        EXPECT_EQ(DocumentTexts(dlg),
                  QStringList({"0199", "2014/06/01 12:00:00", "1", "Color", ""}));
    }
}

TEST_F(UiTest, SimpleModeCancelledPasswordShowsEmptyFields) {
    settings.SimpleMode = 1;
    settings.boxIndex = teststore::kLockedBox;
    // Each password dialog is cancelled at once.
    DialogAnswerer<CPasswordDlg> answerer([](CPasswordDlg* dialog) {
        dialog->control<QPushButton>(CPasswordDlg::IdCancel)->click();
    });
    CMainDlg& dlg = OpenWindow();
    // One cancel ends the asking, and no listing follows.
    EXPECT_EQ(answerer.count(), 1);
    EXPECT_EQ(DocumentTexts(dlg), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(DocumentListingRequests(), 0);
}
