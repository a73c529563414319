// Commands of check boxes and radio buttons: once per change of state, whatever made it.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/dialogframe.h"
#include "platform/messagebox.h"
#include "tests/dialogframe/qtapp.h"

namespace {

constexpr int kCheck = 101;
constexpr int kFirstRadio = 201;
constexpr int kSecondRadio = 202;
constexpr int kThirdRadio = 203;

class ToggleDialog : public DialogFrame {
  public:
    ToggleDialog() {
        setTemplateSize(120, 60);
        addControl<QCheckBox>(kCheck, QRect(7, 7, 100, 10), QStringLiteral("Preview"));
        addControl<QRadioButton>(kFirstRadio, QRect(7, 20, 100, 10), QStringLiteral("All"));
        addControl<QRadioButton>(kSecondRadio, QRect(7, 32, 100, 10), QStringLiteral("Current"));
        addControl<QRadioButton>(kThirdRadio, QRect(7, 44, 100, 10), QStringLiteral("Pages"));
        for (int id : {kCheck, kFirstRadio, kSecondRadio, kThirdRadio}) {
            onCommand(id, [this, id] { ++runs[id]; });
        }
    }
    std::map<int, int> runs;

  protected:
    void writeFields() override {
        setCheckedQuietly(control<QRadioButton>(kFirstRadio), true);
        setCheckedQuietly(control<QCheckBox>(kCheck), false);
    }
};

enum class How { Mouse, Keyboard, AccessibleToggle };

void Change(QAbstractButton* button, How how) {
    switch (how) {
        case How::Mouse:
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
            break;
        case How::Keyboard:
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
            break;
        case How::AccessibleToggle: {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(accessible, nullptr);
            ASSERT_NE(accessible->actionInterface(), nullptr);
            ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::toggleAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            // The command was queued: it runs once the event loop gets control again.
            QCoreApplication::sendPostedEvents();
            break;
        }
    }
}

TEST(ToggleCommands, EveryChangeOfStateRunsItsCommandOnce) {
    testApplication();
    const struct {
        How how;
        const char* name;
    } ways[] = {{How::Mouse, "mouse"},
                {How::Keyboard, "keyboard"},
                {How::AccessibleToggle, "accessible toggle"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ToggleDialog dialog;
        dialog.show();  // opening writes the fields quietly: nothing runs
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.runs.empty());
        auto* check = dialog.control<QCheckBox>(kCheck);

        // The check box on, then off: one run each.
        Change(check, way.how);
        EXPECT_TRUE(check->isChecked());
        EXPECT_EQ(dialog.runs, (std::map<int, int>{{kCheck, 1}}));
        Change(check, way.how);
        EXPECT_FALSE(check->isChecked());
        EXPECT_EQ(dialog.runs, (std::map<int, int>{{kCheck, 2}}));

        // A radio button becoming checked runs its own command once; the one it replaces runs
        // nothing.
        dialog.runs.clear();
        Change(dialog.control<QRadioButton>(kThirdRadio), way.how);
        EXPECT_TRUE(dialog.control<QRadioButton>(kThirdRadio)->isChecked());
        EXPECT_FALSE(dialog.control<QRadioButton>(kFirstRadio)->isChecked());
        EXPECT_EQ(dialog.runs, (std::map<int, int>{{kThirdRadio, 1}}));
        Change(dialog.control<QRadioButton>(kSecondRadio), way.how);
        EXPECT_EQ(dialog.runs, (std::map<int, int>{{kThirdRadio, 1}, {kSecondRadio, 1}}));
    }
}

TEST(ToggleCommands, TheProgramsOwnChangesRunNothing) {
    testApplication();
    ToggleDialog dialog;
    dialog.show();
    DialogFrame::setCheckedQuietly(dialog.control<QCheckBox>(kCheck), true);
    DialogFrame::setCheckedQuietly(dialog.control<QRadioButton>(kThirdRadio), true);
    EXPECT_TRUE(dialog.control<QRadioButton>(kThirdRadio)->isChecked());
    EXPECT_TRUE(dialog.runs.empty());
    // Clicking the radio button already checked changes nothing and runs nothing.
    Change(dialog.control<QRadioButton>(kThirdRadio), How::Mouse);
    EXPECT_TRUE(dialog.runs.empty());
}

// A command that opens a message box runs after the assistive technology's toggle action has
// returned, so the box never holds that call; a click still runs it within the click.
TEST(ToggleCommands, AMessageBoxOfTheCommandNeverHoldsTheToggleAction) {
    testApplication();
    bool inAction = false;
    std::vector<bool> shownDuringAction;
    const MessageBoxInterceptor previous =
        SetMessageBoxInterceptor([&](const MessageBoxCall&) {
            shownDuringAction.push_back(inAction);
            return IDOK;
        });
    ToggleDialog dialog;
    for (int id : {kCheck, kThirdRadio}) {
        dialog.onCommand(id, [&dialog, id] {
            ++dialog.runs[id];
            ShowMessageBox(&dialog, QStringLiteral("Unable to download the file."),
                           QStringLiteral("Communication"), MB_OK | MB_ICONERROR);
        });
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    for (int id : {kCheck, kThirdRadio}) {
        SCOPED_TRACE(id);
        dialog.runs.clear();
        shownDuringAction.clear();
        auto* button = dialog.control<QAbstractButton>(id);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        inAction = true;
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        inAction = false;
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(dialog.runs.empty());  // returned before the command ran
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(dialog.runs, (std::map<int, int>{{id, 1}}));
        EXPECT_EQ(shownDuringAction, std::vector<bool>{false});
        // Nothing is left queued to run it a second time.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(dialog.runs, (std::map<int, int>{{id, 1}}));
    }

    // A click runs the command within the click, once.
    dialog.runs.clear();
    dialog.control<QCheckBox>(kCheck)->click();
    EXPECT_EQ(dialog.runs, (std::map<int, int>{{kCheck, 1}}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog.runs, (std::map<int, int>{{kCheck, 1}}));
    SetMessageBoxInterceptor(previous);
}

}  // namespace
