/*
 * Tests the dialog base class through two sample dialogs whose controls are laid out in dialog
 * units from a template. SampleDialog counts openings, field writes and command runs, so tests can
 * check three things: each opening initializes again, OK reads the fields back while Cancel and
 * reject do not, and numbered buttons and actions reach their handlers. CrampedDialog holds texts
 * too long for their rectangles, to check that grown controls push their neighbours right and
 * widen the window. Modal runs are ended from zero-delay timers, which fire inside exec's own
 * event loop.
 */
#include "platform/dialogframe.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/dialogframe/qtapp.h"

namespace {

// A small dialog in the way the program's dialogs are written: controls from a template,
// fields read and written in one place, commands in one table.
class SampleDialog : public DialogFrame {
  public:
    // With endInInit set, onInitDialog ends the dialog with 42 before it shows, which is what
    // EndingInInitDialogNeverShows relies on.
    explicit SampleDialog(bool endInInit = false) : endInInit_(endInInit) {
        setTemplateSize(156, 85);
        // Id -1 leaves the group box unnumbered, so control(-1) does not find it.
        addControl<QGroupBox>(-1, QRect(7, 7, 142, 40));
        addControl<QLabel>(6301, QRect(11, 24, 49, 8), QStringLiteral("Password:"));
        addControl<QCheckBox>(6101, QRect(11, 51, 125, 10), QStringLiteral("Save Password"));
        addControl<QPushButton>(IDOK, QRect(17, 64, 50, 14), QStringLiteral("OK"));
        addControl<QPushButton>(IDCANCEL, QRect(87, 64, 50, 14), QStringLiteral("Cancel"));
        addControl<QPushButton>(6201, QRect(17, 64, 50, 14), QStringLiteral("Apply"));
        // The action is never passed to addControl, yet control<QAction>(30201) finds it through
        // the object name idName gives it, so lookup covers any named child.
        auto* action = new QAction(QStringLiteral("Delete"), this);
        action->setObjectName(idName(30201));
        onCommand(6201, [this] { ++applied; });
        onCommand(30201, [this] { ++deleted; });
    }

    // Starts true so that a test which unchecks the box can tell whether readFields ran: false
    // after OK, still true after Cancel.
    bool savePassword = true;
    int applied = 0;
    int deleted = 0;
    int writes = 0;
    int inits = 0;

  protected:
    // The count is taken before the base call; in every test writes equals inits, so the base
    // writes the fields once per opening.
    void onInitDialog() override {
        ++inits;
        DialogFrame::onInitDialog();
        if (endInInit_) {
            endDialog(42);
        }
    }
    void writeFields() override {
        ++writes;
        control<QCheckBox>(6101)->setChecked(savePassword);
    }
    void readFields() override { savePassword = control<QCheckBox>(6101)->isChecked(); }

  private:
    bool endInInit_;
};

class DialogFrameTest : public ::testing::Test {
  protected:
    // Widgets need the application object before any dialog is built, so it is created once for
    // the whole suite.
    static void SetUpTestSuite() { testApplication(); }
};

TEST_F(DialogFrameTest, FindsControlsByIdAndType) {
    SampleDialog dialog;
    // Id 0 names the dialog itself.
    EXPECT_EQ(dialog.control(0), &dialog);
    ASSERT_NE(dialog.control(6301), nullptr);
    EXPECT_EQ(dialog.control(6301)->objectName(), QStringLiteral("6301"));
    EXPECT_EQ(dialog.control<QLabel>(6301)->text(), QStringLiteral("Password:"));
    EXPECT_EQ(dialog.control<QPushButton>(6301), nullptr) << "wrong type gives nullptr";
    EXPECT_EQ(dialog.control(9999), nullptr);
    EXPECT_EQ(dialog.control(-1), nullptr) << "unnumbered controls are not found";
    EXPECT_NE(dialog.control<QAction>(30201), nullptr);
}

TEST_F(DialogFrameTest, PlacesControlsInDialogUnits) {
    SampleDialog dialog;
    const QSize base = dialog.dialogBaseUnits();
    const QFontMetrics metrics(dialog.font());
    EXPECT_EQ(base.height(), metrics.height());
    EXPECT_GT(base.width(), 0);
    // 4 horizontal units are one average character, 8 vertical units one line.
    EXPECT_EQ(dialog.mapDialogRect(QRect(4, 8, 40, 16)),
              QRect(base.width(), base.height(), 10 * base.width(), 2 * base.height()));
    // The check box sits where its template rectangle (11, 51, 125, 10) maps, so placement uses
    // the same conversion as mapDialogRect.
    EXPECT_EQ(dialog.control(6101)->geometry(), dialog.mapDialogRect(QRect(11, 51, 125, 10)));
    // The window size comes from setTemplateSize's 156 by 85 units.
    EXPECT_EQ(dialog.size(), dialog.mapDialogRect(QRect(0, 0, 156, 85)).size());
}

TEST_F(DialogFrameTest, BiggerTemplateFontGivesBiggerUnits) {
    SampleDialog dialog;
    dialog.setTemplateFont(8);
    const QSize small = dialog.dialogBaseUnits();
    dialog.setTemplateFont(20);
    const QSize large = dialog.dialogBaseUnits();
    EXPECT_GT(large.width(), small.width());
    EXPECT_GT(large.height(), small.height());
}

TEST_F(DialogFrameTest, OkButtonReadsFieldsAndEndsWithIdOk) {
    SampleDialog dialog;
    // The timer fires after the dialog has opened and written its fields. Unchecking the box and
    // pressing OK then leaves savePassword false, which shows that OK read the fields.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.control<QCheckBox>(6101)->setChecked(false);
        dialog.control<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(dialog.exec(), IDOK);
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_EQ(dialog.writes, 1);
    EXPECT_FALSE(dialog.savePassword);
}

TEST_F(DialogFrameTest, CancelButtonAndEscapeEndWithIdCancelWithoutReading) {
    for (bool useEscape : {false, true}) {
        SampleDialog dialog;
        QTimer::singleShot(0, &dialog, [&dialog, useEscape] {
            dialog.control<QCheckBox>(6101)->setChecked(false);
            if (useEscape) {
                dialog.reject();  // what Escape and the close button do
            } else {
                dialog.control<QPushButton>(IDCANCEL)->click();
            }
        });
        EXPECT_EQ(dialog.exec(), IDCANCEL) << "escape=" << useEscape;
        // Cancel and reject skip readFields, so the unchecked box never reaches savePassword.
        EXPECT_TRUE(dialog.savePassword);
    }
}

TEST_F(DialogFrameTest, CommandTableRoutesButtonsAndActions) {
    SampleDialog dialog;
    QTimer::singleShot(0, &dialog, [&dialog] {
        // Two clicks give applied 2, which shows each button is connected once.
        dialog.control<QPushButton>(6201)->click();
        dialog.control<QPushButton>(6201)->click();
        dialog.control<QAction>(30201)->trigger();
        dialog.endDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.exec(), IDCANCEL);
    EXPECT_EQ(dialog.applied, 2) << "each click runs the handler once";
    EXPECT_EQ(dialog.deleted, 1);
    // No handler is registered for 4711, so runCommand reports false.
    EXPECT_FALSE(dialog.runCommand(4711));
}

// A control added after show is not connected by itself: the first click runs nothing. Routing it
// twice and clicking once gives refreshed 1, so repeated routing does not add a second connection.
TEST_F(DialogFrameTest, ControlsCreatedLaterAreRoutedOnRequest) {
    SampleDialog dialog;
    dialog.show();
    auto* late = dialog.addControl<QPushButton>(1603, QRect(0, 0, 10, 10), QStringLiteral("R"));
    int refreshed = 0;
    dialog.onCommand(1603, [&refreshed] { ++refreshed; });
    late->click();
    EXPECT_EQ(refreshed, 0);
    dialog.routeCommand(late);
    dialog.routeCommand(late);
    late->click();
    EXPECT_EQ(refreshed, 1);
    dialog.endDialog(IDOK);
}

// The trace runs as follows. Two exec calls give inits 1 and 2. Show, hide and show give 3, since
// hiding does not end the dialog. endDialog followed by show gives 4.
TEST_F(DialogFrameTest, EveryOpeningInitializesAgain) {
    SampleDialog dialog;
    for (int opening = 1; opening <= 2; ++opening) {
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.endDialog(IDCANCEL); });
        EXPECT_EQ(dialog.exec(), IDCANCEL);
        EXPECT_EQ(dialog.inits, opening);
        EXPECT_EQ(dialog.writes, opening);
    }
    dialog.show();
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.inits, 3) << "hiding is not ending";
    dialog.endDialog(IDOK);
    dialog.show();
    EXPECT_EQ(dialog.inits, 4);
    dialog.endDialog(IDOK);
}

// Ending inside onInitDialog makes exec return 42 at once. For the modeless show, the dialog stays
// hidden after one initialization.
TEST_F(DialogFrameTest, EndingInInitDialogNeverShows) {
    SampleDialog modal(true);
    EXPECT_EQ(modal.exec(), 42);
    EXPECT_FALSE(modal.isVisible());

    SampleDialog modeless(true);
    modeless.show();
    EXPECT_FALSE(modeless.isVisible());
    EXPECT_EQ(modeless.inits, 1);
    // The first exec ended before opening, so this exec runs onInitDialog again and inits becomes
    // 2.
    EXPECT_EQ(modal.exec(), 42) << "not opened, so initialized again";
    EXPECT_EQ(modal.inits, 2);
}

}  // namespace

namespace {

// A row "Language:" + value inside a group box, a check box below whose text is too long for
// its rectangle, and a button at the right edge.
class CrampedDialog : public DialogFrame {
  public:
    // The label is 10 units wide, too narrow for its text, and the value starts right after it at
    // x 16. The group box ends at x 84 and the button starts at 88. Lowering the group keeps it
    // beneath the labels it frames.
    CrampedDialog() {
        setTemplateSize(120, 60);
        group = addControl<QGroupBox>(-1, QRect(4, 4, 80, 30), QStringLiteral("Group"));
        label = addControl<QLabel>(-1, QRect(8, 16, 10, 8), QStringLiteral("Language:"));
        value = addControl<QLabel>(-1, QRect(16, 16, 30, 8), QStringLiteral("-"));
        check = addControl<QCheckBox>(-1, QRect(8, 40, 20, 10),
                                      QStringLiteral("Do not show this dialog when it starts"));
        button = addControl<QPushButton>(-1, QRect(88, 16, 28, 14), QStringLiteral("OK"));
        group->lower();
    }
    QGroupBox* group;
    QLabel* label;
    QLabel* value;
    QCheckBox* check;
    QPushButton* button;
};

TEST_F(DialogFrameTest, ControlsGrowToTheirTextsAndMakeRoom) {
    CrampedDialog dialog;
    const QRect groupBefore = dialog.group->geometry();
    const QRect buttonBefore = dialog.button->geometry();
    const int widthBefore = dialog.width();
    ASSERT_GT(DialogFrame::widthForText(dialog.label), dialog.label->width());
    // Controls are widened to their texts first; only then are the group box and the window grown
    // to hold them.
    dialog.growToFitTexts();
    dialog.growToHoldControls();

    for (QWidget* control : std::initializer_list<QWidget*>{dialog.label, dialog.value,
                                                            dialog.check, dialog.button}) {
        EXPECT_GE(control->width(), DialogFrame::widthForText(control));
        EXPECT_EQ(control->font(), dialog.font()) << "texts keep the dialog's font";
        EXPECT_LE(control->geometry().right(), dialog.width()) << "inside the window";
    }
    // The value follows its label; the group box holds both; the button beside the group moved
    // with it; the window grew.
    EXPECT_GT(dialog.value->x(), dialog.label->geometry().right());
    EXPECT_EQ(dialog.group->x(), groupBefore.x());
    EXPECT_GE(dialog.group->geometry().right(), dialog.value->geometry().right());
    EXPECT_GT(dialog.button->x(), buttonBefore.x());
    EXPECT_GT(dialog.button->x(), dialog.group->geometry().right());
    EXPECT_GT(dialog.width(), widthBefore);

    // A second pass changes nothing.
    const QRect valueAfter = dialog.value->geometry();
    // Texts already fit after the first pass, so growing again moves nothing.
    dialog.growToFitTexts();
    EXPECT_EQ(dialog.value->geometry(), valueAfter);
}

}  // namespace
