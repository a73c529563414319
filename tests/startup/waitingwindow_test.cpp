// The waiting window of start-up while the selection confirms the stored MFP without its dialog:
// it must stay painted (its text readable) for the whole wait, however slow the device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <memory>

#include "app/settings/currentsettings.h"
#include "app/settings/settings.h"
#include "app/texts.h"
#include "device/selectmfp/selectmfpdialog.h"
#include "platform/messageboxrecorder.h"
#include "tests/support/devicetestlibraries.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "ui/progress/progressdialog.h"

namespace {

// True when the image holds more than one colour (something was drawn on the background).
bool HasMoreThanOneColour(const QImage& image) {
    if (image.isNull()) {
        return false;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

TEST(WaitingWindow, StaysPaintedWhileAHiddenConfirmationWaitsForTheDevice) {
    int argc = 1;
    char name[] = "startup_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    FillTextTable(MessageTextTable);
    FillTextTable(ProgressTextTable);
    FillTextTable(LabelTextTable);

    // The stored device answers its box listing only after two seconds (then fails).
    TempFolder store("waiting-store");
    SimulatorOptions options;
    options.store = store.path();
    options.misbehave = {"stall:LIST:2"};
    SimulatorProcess simulator(options);
    ASSERT_TRUE(simulator.running()) << simulator.error();
    DeviceTestLibraries libraries;
    ASSERT_TRUE(libraries.ready()) << libraries.error();
    MFPInfo stored;
    stored.machineName = QStringLiteral("Office MFP");
    stored.IPv4Address = QString::fromStdString(simulator.host());
    stored.httpPortNumber = simulator.port();
    stored.isNotShowDlg = 1;
    SetMFPInfo(stored);

    MessageBoxRecorder boxes;
    CProgressDlg waiting(kProgressStartingApplication);
    ASSERT_TRUE(waiting.isVisible());

    // Looks at what is on screen in the waiting window's place every 100 ms of the wait, and
    // cancels the selection dialog once the failed confirmation shows it.
    int samples = 0;
    int blankSamples = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (waiting.isVisible()) {
            ++samples;
            const QImage shown = waiting.screen()->grabWindow(waiting.winId()).toImage();
            blankSamples += HasMoreThanOneColour(shown) ? 0 : 1;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CSelectMfpDlg*>(widget); dialog && dialog->isVisible()) {
                dialog->reject();
            }
        }
    });
    watcher.start(100);

    AppSettings settings;
    EXPECT_EQ(SelectMfp(1, &waiting, settings, nullptr), -1);
    watcher.stop();

    EXPECT_GE(samples, 5) << "the window was not looked at during the wait: events stood still";
    EXPECT_EQ(blankSamples, 0) << "of " << samples;
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("Unable to connect to the scanner."));
    EXPECT_FALSE(waiting.isVisible());
}

}  // namespace
