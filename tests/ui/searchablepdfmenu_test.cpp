// Settings › Searchable PDF: off until chosen, kept in a profile section of its own only once it
// was changed, and read back by the next window.
#include <QAction>
#include <QTest>

#include <fstream>
#include <iterator>

#include "app/settings/profilefilename.h"
#include "ocr/searchablepdfsettings.h"
#include "tests/ui/uitestenv.h"

namespace {

// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

TEST_F(UiTest, SearchablePdfIsOffUntilChosenAndKeptInItsOwnSection) {
    TempFolder profile("ui-ocr-profile");
    const std::string ini = profile.file("Velnor.ini");
    // Points the program's profile at a temporary file for this test; ReleaseProfileFileName at
    // the end undoes this.
    UseProfileFileName(QString::fromStdString(ini));
    {
        CMainDlg& dlg = OpenWindow();
        QAction* item = dlg.control<QAction>(CMainDlg::IdMenuSearchablePdf);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
        // Escape closes the window, and closing writes the profile that is read just below.
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }
    const std::string untouched = ReadText(ini);
    // Until the item is changed, the profile carries no TextRecognition section.
    EXPECT_EQ(untouched.find("TextRecognition"), std::string::npos) << untouched;

    // Destroying the first window lets OpenWindow build a new one that reads the profile afresh.
    window_.reset();
    {
        CMainDlg& dlg = OpenWindow();
        dlg.control<QAction>(CMainDlg::IdMenuSearchablePdf)->trigger();
        EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuSearchablePdf)->isChecked());
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }
    const std::string written = ReadText(ini);
    // The program's three sections stay exactly as they were written; ours follows them.
    EXPECT_EQ(written.substr(0, untouched.size()), untouched);
    // Turning the item on writes the TextRecognition section after the sections that were already
    // there.
    EXPECT_NE(written.find("[TextRecognition]"), std::string::npos) << written;
    EXPECT_TRUE(ocr::LoadSearchablePdfSettings(QString::fromStdString(ini)).enabled);

    // A third window shows the saved choice, and turning the item off is saved as well, as the
    // load after Escape shows.
    window_.reset();
    CMainDlg& dlg = OpenWindow();
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuSearchablePdf)->isChecked());
    dlg.control<QAction>(CMainDlg::IdMenuSearchablePdf)->trigger();
    EXPECT_FALSE(dlg.control<QAction>(CMainDlg::IdMenuSearchablePdf)->isChecked());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(ocr::LoadSearchablePdfSettings(QString::fromStdString(ini)).enabled);
    EXPECT_TRUE(messages_->calls().empty());
    ReleaseProfileFileName();
}

}  // namespace
