// Every text of every window is shown whole in its control's own font: labels, push buttons,
// check boxes, radio buttons and column headers, in every mode and state that shows other
// texts, at the platform's font and with every dialog font 1.5 times larger.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "app/about/aboutdialog.h"
#include "app/texts.h"
#include "device/selectmfp/selectmfpdialog.h"
#include "tests/ui/uitestenv.h"
#include "ui/basicsettingdialog.h"
#include "ui/batch/batchdialog.h"
#include "ui/batch/batchprogressdialog.h"
#include "ui/batch/batchsummarydialog.h"
#include "ui/passworddialog.h"
#include "ui/progress/progressdialog.h"
#include "ui/progress/progresstexts.h"

namespace {

// Names a control by its object name, or by its class name when it has none, for the lines
// TextsCut reports.
std::string Name(const QWidget* control) {
    return control->objectName().isEmpty() ? std::string(control->metaObject()->className())
                                           : control->objectName().toStdString();
}

// Every text of `window`'s visible controls that does not fit, as "window/control 'text':
// needs N, has M".
std::vector<std::string> TextsCut(const char* windowName, QWidget* window) {
    std::vector<std::string> cut;
    // Records one line when the needed size is larger than the room; a text that needs exactly its
    // room fits.
    auto check = [&](const QWidget* control, const QString& text, int needed, int room) {
        if (needed > room) {
            cut.push_back(std::string(windowName) + "/" + Name(control) + " '" +
                          text.toStdString() + "': needs " + std::to_string(needed) + ", has " +
                          std::to_string(room));
        }
    };
    // The direct children of the window with text checked so far; each new one is compared with
    // all of them for overlap.
    std::vector<const QWidget*> textControls;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // isVisibleTo judges against the window, so a control counts if it would show whenever the
        // window does; child windows are skipped.
        if (!control->isVisibleTo(window) || control->isWindow()) {
            continue;
        }
        // Measured in the control's own font, used below for label and button sizes.
        const QFontMetrics metrics(control->font());
        const bool hasText =
            (qobject_cast<QLabel*>(control) && !qobject_cast<QLabel*>(control)->text().isEmpty()) ||
            (qobject_cast<QAbstractButton*>(control) &&
             !qobject_cast<QAbstractButton*>(control)->text().isEmpty());
        // Only direct children of the window are checked for font and overlap; nested controls are
        // checked only for fit.
        if (hasText && control->parentWidget() == window) {
            // Drawn in the dialog's own font (in bold, as emphasis, at most), and over no other
            // text.
            QFont weighed = control->font();
            // Giving the control's font the window's boldness before comparing lets bold emphasis
            // pass, while any other difference, in family or size, is reported.
            weighed.setBold(window->font().bold());
            if (weighed != window->font()) {
                cut.push_back(std::string(windowName) + "/" + Name(control) +
                              ": drawn in another font");
            }
            for (const QWidget* other : textControls) {
                // Each overlapping pair is reported once, with the later control named first.
                if (other->geometry().intersects(control->geometry())) {
                    cut.push_back(std::string(windowName) + "/" + Name(control) + " overlaps " +
                                  Name(other));
                }
            }
            textControls.push_back(control);
        }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // Labels showing a pixmap are not measured.
            if (!label->text().isEmpty() && label->pixmap().isNull() && label->wordWrap()) {
                // A wrapped text needs the height of its lines at the label's width.
                const QRect room = label->contentsRect();
                // The height of 100000 only bounds the rectangle, so the width alone sets the
                // wrapping; the bounding rectangle's height is what the wrapped lines take.
                const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                                          Qt::TextWordWrap, label->text());
                check(label, label->text(), needed.height(), room.height());
            } else if (!label->text().isEmpty() && label->pixmap().isNull()) {
                // An unwrapped text must fit the contents width less the margin on both sides:
                // with contents 84 wide and margin 3 the room is 78, so a text 80 wide is
                // reported.
                check(label, label->text(), metrics.size(0, label->text()).width(),
                      label->contentsRect().width() - 2 * label->margin());
                check(label, label->text(), metrics.size(0, label->text()).height(),
                      label->contentsRect().height());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            if (button->text().isEmpty()) {
                continue;
            }
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // Push buttons use their own contents area, and check boxes and radio buttons theirs;
            // any other kind of button is skipped.
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(button)) {
                contents = QStyle::SE_CheckBoxContents;
            } else if (qobject_cast<QRadioButton*>(button)) {
                contents = QStyle::SE_RadioButtonContents;
            } else if (!qobject_cast<QPushButton*>(button)) {
                continue;
            }
            // The style gives the area it leaves for the text beside the indicator or frame.
            const QRect room = button->style()->subElementRect(contents, &option, button);
            // TextShowMnemonic keeps an ampersand marker from counting as a drawn character.
            check(button, button->text(), metrics.size(Qt::TextShowMnemonic, button->text()).width(),
                  room.width());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(control); tree && !tree->isHeaderHidden()) {
            QHeaderView* header = tree->header();
            const QFontMetrics headerMetrics(header->font());
            // A column title needs its advance plus the header margin on both sides to fit its
            // section.
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < tree->columnCount(); ++i) {
                const QString title = tree->headerItem()->text(i);
                check(header, title, headerMetrics.horizontalAdvance(title) + 2 * margin,
                      header->sectionSize(i));
            }
            // All columns show without scrolling sideways.
            check(tree, QStringLiteral("(all columns)"), header->length(),
                  tree->viewport()->width());
        }
    }
    return cut;
}

using Cut = std::vector<std::string>;

// The tests below run at the template fonts (1) and at fonts 1.5 times larger.
class TextFitTest : public UiTest, public ::testing::WithParamInterface<double> {
  protected:
    // The scale is set before the base SetUp, so a window opened in SetUp is laid out at it.
    void SetUp() override {
        DialogFrame::setTemplateFontScale(GetParam());
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        // Reset after the base TearDown, so later tests start from the template fonts.
        DialogFrame::setTemplateFontScale(1.0);
    }
};

// The two instances are named after their scale, not their index.
INSTANTIATE_TEST_SUITE_P(Fonts, TextFitTest, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 ? std::string("TemplateFont")
                                                      : std::string("OneAndAHalfTimesLarger");
                         });

// Shows `dialog` without a loop of its own, checks it and hides it.
template <class Dialog>
Cut ShownTextsCut(const char* name, Dialog& dialog) {
    // Showing the dialog and processing events lets layout settle before the geometry is measured.
    dialog.show();
    QApplication::processEvents();
    Cut cut = TextsCut(name, &dialog);
    dialog.hide();
    return cut;
}

TEST_P(TextFitTest, EveryTextOfTheMainWindowIsWholeInBothModes) {
    CMainDlg& window = OpenWindow();
    // The template font is 9 points, so 13.5 points in the larger case.
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), 9 * GetParam());
    // Advanced mode with a box listed and a document chosen: the page count shows.
    QTreeWidget* tree = window.control<QTreeWidget>(CMainDlg::IdBoxTree);
    // Chooses the Scans box among the children of the tree's first top-level row.
    tree->setCurrentItem(tree->topLevelItem(0)->child(teststore::kScansBox - 1));
    // Chooses the second document row.
    window.control<QTreeWidget>(CMainDlg::IdDocumentList)
        ->setCurrentItem(window.control<QTreeWidget>(CMainDlg::IdDocumentList)->topLevelItem(1));
    EXPECT_EQ(TextsCut("advanced", &window), Cut());

    window.SetMode(CMainDlg::ModeSimple);
    // Processing events lets the window relayout for simple mode before it is measured.
    QApplication::processEvents();
    EXPECT_EQ(TextsCut("simple", &window), Cut());
}

TEST_P(TextFitTest, EveryTextOfTheDialogsIsWhole) {
    // The device and settings information is set before any dialog below is built.
    SetMFPInfo(mfp_);
    SetSettingInfo(settings);

    CAboutDlg about;
    EXPECT_EQ(ShownTextsCut("about", about), Cut());

    CPasswordDlg password;
    EXPECT_EQ(ShownTextsCut("password", password), Cut());

    // The basic settings dialog is given four box names.
    CBasicSettingDlg basic({"Test MFP", "Scans", "Locked", "Empty"});
    EXPECT_EQ(ShownTextsCut("basic settings", basic), Cut());

    // The selection dialog with a device row, in list mode and in host mode.
    MFPInfo listed = mfp_;
    // A machine name gives the selection dialog a device row.
    listed.machineName = QStringLiteral("Test MFP");
    SetMFPInfo(listed);
    CSelectMfpDlg selectList(0, nullptr, nullptr);
    EXPECT_EQ(ShownTextsCut("select (list)", selectList), Cut());
    // Setting the specified-address flag and an address gives host mode.
    listed.isSpecifiedIPAddress = 1;
    listed.SpecifiedIPAddress = QStringLiteral("127.0.0.1");
    SetMFPInfo(listed);
    CSelectMfpDlg selectHost(0, nullptr, nullptr);
    EXPECT_EQ(ShownTextsCut("select (host)", selectHost), Cut());
}

TEST_P(TextFitTest, EveryTextOfTheProgressWindowIsWholeInEveryMode) {
    CProgressDlg starting(kProgressStartingApplication);
    // The progress window is checked as constructed, without ShownTextsCut, and hidden afterwards.
    EXPECT_EQ(TextsCut("starting", &starting), Cut());
    starting.hide();
    CProgressDlg preparing(kProgressPreparingSimpleMode);
    EXPECT_EQ(TextsCut("preparing simple mode", &preparing), Cut());
    preparing.hide();
    for (int text : {kTextNowSaving, kTextSavedSuccessfully, kTextUnableToDownload,
                     kTextFailedToSave}) {
        CProgressDlg saving(kProgressSave);
        // The progress texts are looked up first; when a text is not among them, the message texts
        // are used.
        saving.m_statusText = FindTableText(ProgressTextTable, text).isEmpty()
                                  ? FindTableText(MessageTextTable, text)
                                  : FindTableText(ProgressTextTable, text);
        // An id found in neither table stops the test and names the id.
        ASSERT_FALSE(saving.m_statusText.isEmpty()) << text;
        const std::string name = "saving " + std::to_string(text);
        EXPECT_EQ(ShownTextsCut(name.c_str(), saving), Cut());
    }
}

// The batch windows lay themselves out at the application's font: the larger case makes it
// larger for them.
class ApplicationFontScale {
  public:
    // Keeps the application font and sets one scale times larger; at scale 1.0 nothing changes.
    explicit ApplicationFontScale(double scale) : kept_(QApplication::font()) {
        QFont larger = kept_;
        larger.setPointSizeF(kept_.pointSizeF() * scale);
        QApplication::setFont(larger);
    }
    // Restores the kept font, so later tests see the application font unchanged.
    ~ApplicationFontScale() { QApplication::setFont(kept_); }

  private:
    QFont kept_;
};

TEST_P(TextFitTest, EveryTextOfTheBatchWindowsIsWholeInEveryState) {
    // Built before any batch window, so each one lays itself out at the scaled font.
    const ApplicationFontScale font(GetParam());
    BatchDialogSetup setup;
    setup.boxName = QStringLiteral("Scans");
    setup.mfpLabel = QStringLiteral("Test MFP");
    setup.folder = QStringLiteral("/tmp");
    for (int i = 0; i < 3; ++i) {
        DocumentEntry entry;
        // Three documents with file ids 0x101 to 0x103 and the Scans box's names, times and page
        // counts.
        entry.fileId = 0x101 + i;
        const std::u16string name = QString::fromLatin1(teststore::kScansNames[i]).toStdU16String();
        // The UTF-16 characters are copied into the entry's character arrays.
        std::copy(name.begin(), name.end(), entry.fileName);
        const std::u16string time = QString::fromLatin1(teststore::kScansTimes[i]).toStdU16String();
        std::copy(time.begin(), time.end(), entry.timestamp);
        entry.pages = teststore::kScansPages[i];
        // The first document has image format 0 and the other two format 1.
        entry.imageFormat = i == 0 ? 0 : 1;
        setup.documents.push_back(entry);
    }
    CBatchDlg dialog(setup);
    EXPECT_EQ(ShownTextsCut("batch", dialog), Cut());
    auto* nameTemplate = dialog.findChild<QLineEdit*>(QStringLiteral("template"));
    // This template shows the state the next check names as the template fault.
    nameTemplate->setText(QStringLiteral("{n:0a}"));
    EXPECT_EQ(ShownTextsCut("batch (template fault)", dialog), Cut());

    CBatchProgressDlg progress;
    EXPECT_EQ(ShownTextsCut("batch progress (listing)", progress), Cut());
    // Large values give the widest numbers: document 48 of 50, page 9999 of 9999, and 26 * 3600 +
    // 59 * 60 = 97140 seconds.
    progress.showDocument(48, 50, QStringLiteral("0123"));
    progress.showPage(9999, 9999);
    progress.showRate(123.4, 26 * 3600 + 59 * 60);
    EXPECT_EQ(ShownTextsCut("batch progress (pages)", progress), Cut());
    progress.showRecognition(9999, 9999);
    // Recognition and a cancel request each change the texts the window shows.
    progress.requestCancel();
    EXPECT_EQ(ShownTextsCut("batch progress (recognition, cancelling)", progress), Cut());

    BatchResult result;
    result.kind = BatchResult::Cancelled;
    // A long journal problem, one saved document and one failed one fill the summary with its
    // longest texts.
    result.journalProblem = QStringLiteral("The journal /tmp/x/.velnor-journal cannot be read; every "
                                    "document is saved again");
    DocumentResult saved;
    saved.kind = DocumentResult::Saved;
    saved.fileNumber = QStringLiteral("0101");
    saved.files.push_back({QStringLiteral("/tmp/Scans-20120105-090000-0101.pdf"), 1, {}});
    saved.deleted = true;
    DocumentResult failed;
    failed.kind = DocumentResult::Failed;
    failed.fileNumber = QStringLiteral("0102");
    failed.reason = QStringLiteral("The document is no longer in the box");
    result.documents = {saved, failed};
    CBatchSummaryDlg summary(result);
    EXPECT_EQ(ShownTextsCut("batch summary", summary), Cut());
}

}  // namespace
