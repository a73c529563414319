// A save from start to end against the device simulator: the worker downloads each page through
// the real transport, the convertor writes the output with the real format libraries, and the
// progress dialog reports it; failures, cancellation and Escape as the user meets them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

#include "app/texts/texttables.h"
#include "convert/colorpdfconvertor.h"
#include "convert/jpgpassthruconvertor.h"
#include "convert/monopdfconvertor.h"
#include "convert/tiffconvertor.h"
#include "device/deviceaccess.h"
#include "platform/messageboxrecorder.h"
#include "tests/support/outputfiles.h"
#include "tests/savejob/savejobfixture.h"
#include "ui/progress/runsavejob.h"

using namespace convert;
using namespace testfiles;

namespace {

// Prepares the convertor as the save command does: destination, the save folder, the range.
void Ready(IConvertor& convertor, const QString& folder, const QString& name, int first, int last,
           const QString& saveFolder) {
    // ASSERT_EQ inside a void helper only returns from Ready itself, so the calling test keeps
    // running after a failed step and reports later failures as well.
    ASSERT_EQ(convertor.Prepare(folder, name), kOk);
    ASSERT_EQ(convertor.SetWorkFolder(saveFolder), kOk);
    ASSERT_EQ(convertor.SetPageRange(first, last), kOk);
}

// The expected bar moves match 90 * k / n for page k of n (three pages give 30, 60 and 90),
// followed by 100 on completion.
TEST_F(SaveJobTest, ThreePagesToPdfMoveTheBarThenOkCountsTheSave) {
    StartDevice(3, false);
    MessageBoxRecorder messages;
    CColorPdfConvertor convertor;
    Ready(convertor, out(), QStringLiteral("memo.pdf"), 1, 3, SaveFolderPath());
    // Escape in the middle of the job must not close the dialog.
    bool openAfterEscape = false;
    // The hook runs on the worker's thread. While page 2 is being fetched it sends Escape and then
    // a close request to the dialog on the UI thread, and records whether the dialog survived
    // both.
    owner.SaveJobRecord().downloadPage = [&](const MFPInfo& m, int index, int page,
                                             PageImageInfo* info) {
        if (page == 2) {
            OnUiThread([&] {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&dialog(), &escape);
                dialog().close();
                openAfterEscape = dialog().isVisible();
            });
        }
        // Passing on to the real download keeps the transport in the path, so the simulator logs
        // the page request.
        return DeviceAccess::DownloadPageForSave(m, index, page, info);
    };

    // Save blocks until the job ends. The fixture's timer presses OK once it is enabled, so the
    // run can finish.
    ASSERT_TRUE(Save(convertor));
    EXPECT_TRUE(openAfterEscape);
    std::vector<int> moves;
    // Zero positions are dropped, so only the forward moves of the bar are compared.
    for (int position : barPositions) {
        if (position > 0) {
            moves.push_back(position);
        }
    }
    EXPECT_EQ(moves, (std::vector<int>{30, 60, 90, 100}));
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Saved successfully")))
        << statusTexts.join(u'|').toStdString();
    // A successful save shows no message box at all.
    EXPECT_TRUE(messages.calls().empty());
    EXPECT_EQ(DownloadedPages(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CheckedPdfPages(out() + QStringLiteral("/memo.pdf")), 3);
    // The page files are gone after the save; the job is reset.
    EXPECT_TRUE(Entries(SaveFolderPath()).isEmpty());
    EXPECT_EQ(owner.SaveJobRecord().state, kSaveJobFinished);
    EXPECT_EQ(owner.SaveJobRecord().documentIndex, -1);
}

// The same owner, and so the same dialog, serves both saves. The second save must open with its
// own start state, not the first save's end state.
TEST_F(SaveJobTest, SecondSaveOpensWithNowSaving) {
    // Black-and-white pages, so the TIFF output holds one directory per stored page.
    StartDevice(2, true);
    CTiffConvertor first;
    Ready(first, out(), QStringLiteral("first.tif"), 1, 2, SaveFolderPath());
    ASSERT_TRUE(Save(first));
    EXPECT_EQ(TiffDirectories(out() + QStringLiteral("/first.tif")), 2);

    QString statusAtStart;
    bool okEnabled = true;
    bool cancelEnabled = false;
    owner.SaveJobRecord().downloadPage = [&](const MFPInfo& m, int index, int page,
                                             PageImageInfo* info) {
        if (page == 1) {
            OnUiThread([&] {
                // These values are sampled while page 1 of the second save downloads, after the
                // dialog has been set up for the new job.
                statusAtStart = dialog().control<QLabel>(kProgressStatusId)->text();
                okEnabled = dialog().control<QPushButton>(kProgressOkId)->isEnabled();
                cancelEnabled = dialog().control<QPushButton>(kProgressCancelId)->isEnabled();
            });
        }
        return DeviceAccess::DownloadPageForSave(m, index, page, info);
    };
    CMonoPdfConvertor second;
    Ready(second, out(), QStringLiteral("second.pdf"), 1, 2, SaveFolderPath());
    ASSERT_TRUE(Save(second));
    EXPECT_EQ(statusAtStart, QStringLiteral("Now Saving Document(s)"));
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(CheckedPdfPages(out() + QStringLiteral("/second.pdf")), 2);
}

// A pass-through save writes one file per page of the range. The files are numbered from 1 within
// the range, not by device page, and each must equal the stored page byte for byte.
TEST_F(SaveJobTest, JpegPagesArriveAsCopiesOfTheDevicePages) {
    StartDevice(3, false);
    CJpgPassthruConvertor convertor;
    Ready(convertor, out(), QStringLiteral("scan.jpg"), 2, 3, SaveFolderPath());
    ASSERT_TRUE(Save(convertor));
    EXPECT_EQ(DownloadedPages(), (std::vector<int>{2, 3}));
    EXPECT_EQ(ReadAll(out() + QStringLiteral("/scan-1.jpg")).toStdString(), StoredPage(2));
    EXPECT_EQ(ReadAll(out() + QStringLiteral("/scan-2.jpg")).toStdString(), StoredPage(3));
}

// Each page moves the bar by 0.9 of a percent, so some pages change no integer position.
// valueChanged only fires on a change, which is why 45 is searched for rather than read at a fixed
// index.
TEST_F(SaveJobTest, HundredPagesMoveTheBarBeforeTheEnd) {
    StartDevice(100, false);
    CJpgPassthruConvertor convertor;
    Ready(convertor, out(), QStringLiteral("long.jpg"), 1, 100, SaveFolderPath());
    ASSERT_TRUE(Save(convertor));
    // Page 50 of 100 shows 45, page 100 shows 90, then completion 100.
    ASSERT_GE(barPositions.size(), 3u);
    EXPECT_NE(std::find(barPositions.begin(), barPositions.end(), 45), barPositions.end());
    // No further move lies between the last download (90) and completion (100).
    EXPECT_EQ(barPositions[barPositions.size() - 2], 90);
    EXPECT_EQ(barPositions.back(), 100);
    // One output file for each of the 100 pages.
    EXPECT_EQ(Entries(out()).size(), 100);
}

// A range of ten pages or more carries the time its remaining pages take in the bar while it
// downloads (each download takes half a second on the dialog's clock; pages are reported a few
// downloads late, as their checks settle, so the figures are not exact); the status line keeps
// its texts, and the bar's text goes before the conversion. A shorter range shows none.
class SaveTimeLeftTest : public SaveJobTest, public testing::WithParamInterface<int> {};

TEST_P(SaveTimeLeftTest, TheBarTellsTheTimeLeftOfALongRange) {
    const int pages = GetParam();
    StartDevice(pages, false);
    // The counter is atomic because the hook advances it on the worker's thread while the dialog
    // reads it on the UI thread.
    std::atomic<std::int64_t> clock{0};
    dialog().SetClock([&clock] { return clock.load(); });
    QStringList shown;
    owner.SaveJobRecord().downloadPage = [&](const MFPInfo& m, int index, int page,
                                             PageImageInfo* info) {
        // The text is sampled on the UI thread before each download, and a run of the same text is
        // kept only once.
        OnUiThread([&] {
            const QString text = dialog().TimeLeftText();
            if (!text.isEmpty() && (shown.isEmpty() || shown.back() != text)) {
                shown << text;
            }
        });
        // The clock advances after the sample, so each download costs 500 ms on the dialog's
        // clock.
        clock += 500;
        return DeviceAccess::DownloadPageForSave(m, index, page, info);
    };
    CJpgPassthruConvertor convertor;
    Ready(convertor, out(), QStringLiteral("long.jpg"), 1, pages, SaveFolderPath());
    ASSERT_TRUE(Save(convertor));
    EXPECT_EQ(dialog().TimeLeftText(), QString());
    EXPECT_EQ(statusTexts, (QStringList{QStringLiteral("Now Saving Document(s)"),
                                        QStringLiteral("Saved successfully")}));
    EXPECT_EQ(barPositions.back(), 100);
    // Nine pages lies below the threshold, so no time-left text may ever have appeared.
    if (pages < CProgressDlg::kTimeLeftFromPages) {
        EXPECT_EQ(shown, QStringList());
        return;
    }
    ASSERT_FALSE(shown.isEmpty());
    const QRegularExpression form(QStringLiteral(R"(^(\d+) s left$)"));
    for (const QString& text : shown) {
        const QRegularExpressionMatch match = form.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        // For twenty pages the bound is 25 s.
        EXPECT_LE(match.captured(1).toInt(), pages + 5)
            << "at most one page reported per second of the clock";
    }
    EXPECT_EQ(shown.back(), QStringLiteral("5 s left")) << "the last page to come";
}

// The two parameters fall on either side of the ten-page threshold. The test names become
// "20Pages" and "9Pages".
INSTANTIATE_TEST_SUITE_P(Ranges, SaveTimeLeftTest, testing::Values(20, 9),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Pages";
                         });

// One failing save. misbehave holds the simulator's rules, text and caption describe the single
// message box expected, and downloaded lists the page requests the simulator must have logged.
struct FailureCase {
    const char* name;
    std::vector<std::string> misbehave;
    bool failFirstPageAtOnce;  // the worker's hook fails page 1 without asking the device
    const char* text;
    const char* caption;
    std::vector<int> downloaded;
    bool pagesRemoved;  // the save folder is emptied (after a failed conversion)
};

class SaveFailureTest : public SaveJobTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailureTest, ShowsTheMessageClosesAndSavesNothing) {
    const FailureCase& c = GetParam();
    StartDevice(3, false, c.misbehave);
    MessageBoxRecorder messages;
    CColorPdfConvertor convertor;
    Ready(convertor, out(), QStringLiteral("memo.pdf"), 1, 3, SaveFolderPath());
    // A hook that returns 0 counts as a failed download. The device is never asked, so no page
    // request is logged.
    if (c.failFirstPageAtOnce) {
        owner.SaveJobRecord().downloadPage = [](const MFPInfo&, int, int, PageImageInfo*) {
            return 0;
        };
    }

    EXPECT_FALSE(Save(convertor));
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(messages.calls()[0].caption, QString::fromUtf8(c.caption));
    // The message box is owned by the progress dialog, not by the main window.
    EXPECT_EQ(messages.calls()[0].owner, &dialog());
    // After the failure the dialog keeps the failure text, and the success text was never shown.
    EXPECT_EQ(dialog().m_statusText, QStringLiteral("Failed to save the file."));
    EXPECT_FALSE(statusTexts.contains(QStringLiteral("Saved successfully")));
    EXPECT_EQ(DownloadedPages(), c.downloaded);
    // No output, not even a partial one; the job is reset.
    EXPECT_TRUE(Entries(out()).isEmpty()) << Entries(out()).join(u',').toStdString();
    EXPECT_EQ(owner.SaveJobRecord().state, kSaveJobFinished);
    if (c.pagesRemoved) {
        EXPECT_TRUE(Entries(SaveFolderPath()).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    testing::Values(FailureCase{"SecondPageDownloadFails",
                                {"refuse:loadimg:404@1"},
                                false,
                                "Unable to download the file.",
                                "Communication",
                                {1, 2},
                                false},
                    FailureCase{"FirstPageFailsBeforeTheDialogShows",
                                {},
                                true,
                                "Unable to download the file.",
                                "Communication",
                                {},
                                false},
                    // The device refuses the image information: the first page keeps a zero
                    // size and fails its check as it arrives, a failed download of that page.
                    FailureCase{"ImageInformationRefused",
                                {"refuse:GETIMAGEINFO:808"},
                                false,
                                "Unable to download the file.",
                                "Communication",
                                {1},
                                false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A cancel during page 2 lets that download finish and then stops. No message is shown, and
// neither the save folder nor the output keeps anything.
TEST_F(SaveJobTest, CancelDuringPageTwoStopsAfterItWithoutAMessage) {
    StartDevice(5, false);
    MessageBoxRecorder messages;
    CColorPdfConvertor convertor;
    Ready(convertor, out(), QStringLiteral("memo.pdf"), 1, 5, SaveFolderPath());
    bool cancelGreyed = false;
    bool stillOpen = false;
    owner.SaveJobRecord().downloadPage = [&](const MFPInfo& m, int index, int page,
                                             PageImageInfo* info) {
        if (page == 2) {
            OnUiThread([&] {
                // The Cancel click and the checks after it run in one call on the UI thread, so
                // they see the button and dialog right after the click.
                auto* cancel = dialog().control<QPushButton>(kProgressCancelId);
                cancel->click();
                cancelGreyed = !cancel->isEnabled();
                stillOpen = dialog().isVisible();
            });
        }
        return DeviceAccess::DownloadPageForSave(m, index, page, info);
    };

    EXPECT_FALSE(Save(convertor));
    EXPECT_TRUE(cancelGreyed);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(messages.calls().empty());
    // Page 3 is never requested once cancel has been seen.
    EXPECT_EQ(DownloadedPages(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(Entries(SaveFolderPath()).isEmpty());
    EXPECT_TRUE(Entries(out()).isEmpty());
    // The cancel request is cleared when the job ends, so the next save starts uncancelled.
    EXPECT_EQ(owner.SaveJobRecord().cancelRequested, 0);
}

// An index of -1 or a null convertor is refused before the dialog opens. No device is started,
// because none is needed.
TEST_F(SaveJobTest, NoDocumentNoJob) {
    MessageBoxRecorder messages;
    CColorPdfConvertor convertor;
    EXPECT_FALSE(RunSaveJob(owner, -1, &convertor));
    EXPECT_FALSE(RunSaveJob(owner, 0, nullptr));
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(messages.calls().empty());
}

// A waiting-window mode passed to the CProgressDlg constructor, together with the status text it
// must show.
struct WaitingCase {
    std::int32_t mode;
    const char* text;
};

class WaitingWindowTest : public SaveJobTest, public testing::WithParamInterface<WaitingCase> {};

// The constructor alone shows the window, non-modal. It has a status text but no bar and no usable
// buttons.
TEST_P(WaitingWindowTest, ShowsItsTextOnlyAndCannotBeClosed) {
    CProgressDlg window(GetParam().mode);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.control<QLabel>(kProgressStatusId)->text(),
              QString::fromUtf8(GetParam().text));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Progress"));
    EXPECT_FALSE(window.control<QProgressBar>(kProgressBarId)->isVisible());
    EXPECT_FALSE(window.control<QPushButton>(kProgressOkId)->isEnabled());
    EXPECT_FALSE(window.control<QPushButton>(kProgressCancelId)->isEnabled());
    // reject() is the path Escape and closing take; the window must stay visible.
    window.reject();
    EXPECT_TRUE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WaitingWindowTest,
    testing::Values(WaitingCase{kProgressPreparingSimpleMode, "Now Preparing Simple Mode"},
                    WaitingCase{kProgressStartingApplication, "Now Starting Application"}));

}  // namespace
