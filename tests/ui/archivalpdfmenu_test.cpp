// Settings › Archival PDF (PDF/A-1b): off until chosen, kept in a profile section of its own only
// once it was changed, read back by the next window, and independent of Searchable PDF.
#include <QAction>
#include <QTest>

#include <fstream>
#include <iterator>

#include "app/settings/profilefilename.h"
#include "archive/archivalpdfsettings.h"
#include "ocr/searchablepdfsettings.h"
#include "tests/ui/uitestenv.h"

namespace {

// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

TEST_F(UiTest, ArchivalPdfIsOffUntilChosenAndKeptInItsOwnSection) {
    TempFolder profile("ui-pdfa-profile");
    const std::string ini = profile.file("Velnor.ini");
    // Points the program's profile at a temporary file for this test; ReleaseProfileFileName at
    // the end undoes this.
    UseProfileFileName(QString::fromStdString(ini));
    {
        CMainDlg& dlg = OpenWindow();
        QAction* item = dlg.control<QAction>(CMainDlg::IdMenuArchivalPdf);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text().toStdString(), "Archival PDF (PDF/A-1b)");
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
        // Escape closes the window, and closing writes the profile that is read just below.
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }
    const std::string untouched = ReadText(ini);
    // A setting that was never changed writes no ArchivalPdf key at all.
    EXPECT_EQ(untouched.find("ArchivalPdf"), std::string::npos) << untouched;

    // Destroying the first window lets OpenWindow build a new one that reads the profile afresh.
    window_.reset();
    {
        CMainDlg& dlg = OpenWindow();
        dlg.control<QAction>(CMainDlg::IdMenuArchivalPdf)->trigger();
        EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuArchivalPdf)->isChecked());
        // Turning Archival PDF on must not turn Searchable PDF on.
        EXPECT_FALSE(dlg.control<QAction>(CMainDlg::IdMenuSearchablePdf)->isChecked());
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }
    const std::string written = ReadText(ini);
    // The program's three sections stay exactly as they were written; ours follows them.
    EXPECT_EQ(written.substr(0, untouched.size()), untouched);
    EXPECT_NE(written.find("[ArchivalPdf]"), std::string::npos) << written;
    // Changing Archival PDF writes no TextRecognition section, which is the section Searchable PDF
    // uses.
    EXPECT_EQ(written.find("TextRecognition"), std::string::npos) << written;
    EXPECT_TRUE(archive::LoadArchivalPdfSettings(QString::fromStdString(ini)).enabled);
    EXPECT_FALSE(ocr::LoadSearchablePdfSettings(QString::fromStdString(ini)).enabled);

    window_.reset();
    CMainDlg& dlg = OpenWindow();
    EXPECT_TRUE(dlg.control<QAction>(CMainDlg::IdMenuArchivalPdf)->isChecked());
    // Turning the setting off again is saved as well, as the load after Escape shows.
    dlg.control<QAction>(CMainDlg::IdMenuArchivalPdf)->trigger();
    EXPECT_FALSE(dlg.control<QAction>(CMainDlg::IdMenuArchivalPdf)->isChecked());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(archive::LoadArchivalPdfSettings(QString::fromStdString(ini)).enabled);
    EXPECT_TRUE(messages_->calls().empty());
    ReleaseProfileFileName();
}

}  // namespace
