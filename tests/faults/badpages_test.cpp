// The fault matrix's bad pages: the device sends something that is not the page it announced,
// or announces impossible sizes, or trickles, or the document changes between its listing and
// the save. Every row runs with delete after save on (the delete step runs whenever the save
// reports success) and checks that the document is still in its box and the destination holds
// no file, and that the user was told in the program's words.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "convert/convertor.h"
#include "device/deviceaccess.h"
#include "platform/messageboxrecorder.h"
#include "tests/faults/faultfixture.h"
#include "tests/support/outputfiles.h"
#include "ui/progress/progressdialog.h"
#include "save/deleteifunchanged.h"

using namespace convert;
using namespace testfiles;

namespace {

constexpr const char* kDownloadFailedText = "Unable to download the file.";
constexpr const char* kCommunicationCaption = "Communication";

class BadPageFixture : public FaultMatrixTest {
  protected:
    // A convertor prepared for pages 1..last as the save command does.
    std::unique_ptr<IConvertor> Prepared(Output output, int last) {
        std::unique_ptr<IConvertor> convertor = MakeConvertor(output);
        Ready(*convertor, out(), FileName(output), 1, last, SaveFolderPath());
        return convertor;
    }

    // The save with delete after save on: a save that reports success is followed by the delete
    // step, on the document as listed. Returns whether the save reported success.
    bool SaveWithDelete(IConvertor& convertor) {
        const bool saved = TimedSave(convertor);
        if (saved) {
            std::int32_t code = 0;
            deleteOutcome = DeleteIfUnchanged(mfp, 0, 1, QString(), listed, convertor.m_outputs,
                                              &code);
        }
        return saved;
    }

    void StartBadDevice(int pages, bool monochrome, const std::vector<std::string>& misbehave,
                        bool usb = false) {
        StartFaultDevice(pages, monochrome, misbehave, usb);
        listed = DocumentTableFor(mfp).entries[documentIndex];
    }

    DocumentEntry listed;
    DeleteOutcome deleteOutcome = DeleteOutcome::DeleteFailed;
};

struct BadPage {
    const char* name;
    std::vector<std::string> misbehave;  // page 1 is sent whole, page 2 as the rule says
    Output output;
    bool usb = false;
};

class BadPageTest : public BadPageFixture, public testing::WithParamInterface<BadPage> {};

TEST_P(BadPageTest, DocumentStaysDestinationEmptyUserTold) {
    const BadPage& row = GetParam();
    StartBadDevice(3, IsMonochrome(row.output), row.misbehave, row.usb);
    MessageBoxRecorder messages;
    const std::unique_ptr<IConvertor> convertor = Prepared(row.output, 3);

    EXPECT_FALSE(SaveWithDelete(*convertor));
    EXPECT_LT(elapsed, kAnswerBound);
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, QString::fromUtf8(kDownloadFailedText));
    EXPECT_EQ(messages.calls()[0].caption, QString::fromUtf8(kCommunicationCaption));
    EXPECT_FALSE(statusTexts.contains(QStringLiteral("Saved successfully")));
    EXPECT_TRUE(Entries(out()).isEmpty()) << Entries(out()).join(u',').toStdString();
    EXPECT_TRUE(DocumentStillStored());
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, BadPageTest,
    testing::Values(
        BadPage{"NotAJpeg", {"html:loadimg@1"}, Output::ColourPdf},
        BadPage{"GreyscaleColourPage", {"grey:loadimg@1"}, Output::ColourPdf},
        BadPage{"CmykColourPageAsJpegPages", {"cmyk:loadimg@1"}, Output::Jpeg},
        BadPage{"JpegCutToAThird", {"cut:loadimg@1"}, Output::ColourPdf},
        BadPage{"CutJpegAsJpegPages", {"cut:loadimg@1"}, Output::Jpeg},
        BadPage{"EmptyPageColourPdf", {"empty:loadimg@1"}, Output::ColourPdf},
        BadPage{"EmptyPageJpegPages", {"empty:loadimg@1"}, Output::Jpeg},
        BadPage{"EmptyPageMonoPdf", {"empty:loadimg@1"}, Output::MonoPdf},
        BadPage{"EmptyPageTiff", {"empty:loadimg@1"}, Output::Tiff},
        BadPage{"JpegSizeDiffersFromItsInformation", {"xpixel:GETIMAGEINFO:1000@1"}, Output::Jpeg},
        BadPage{"StripCountTooSmallTiff", {"stripcount:loadimg:50@1"}, Output::Tiff},
        BadPage{"StripCountTooSmallMonoPdf", {"stripcount:loadimg:50@1"}, Output::MonoPdf},
        BadPage{"StripCountTooLargeTiff", {"stripcount:loadimg:200@1"}, Output::Tiff},
        BadPage{"StripDoesNotDecode", {"garble:loadimg@1"}, Output::Tiff},
        BadPage{"PixelWidthZero", {"xpixel:GETIMAGEINFO:0@1"}, Output::ColourPdf},
        BadPage{"PixelHeightMinusFive", {"ypixel:GETIMAGEINFO:-5@1"}, Output::MonoPdf},
        BadPage{"PixelWidthTwoToThe31", {"xpixel:GETIMAGEINFO:2147483648@1"}, Output::ColourPdf},
        BadPage{"UsbPageNotAJpeg", {"html:GETFILE@1"}, Output::ColourPdf, true}),
    [](const testing::TestParamInfo<BadPage>& info) { return std::string(info.param.name); });

// A page trickles in at 8 bytes a second and the user presses Cancel: the window is gone within
// 2 seconds, without a message, and nothing is saved or deleted.
TEST_F(BadPageFixture, TricklingPageCancelledClosesWithinTwoSeconds) {
    StartBadDevice(3, false, {"trickle:loadimg:8@1"});
    MessageBoxRecorder messages;
    const std::unique_ptr<IConvertor> convertor = Prepared(Output::ColourPdf, 3);
    std::atomic<std::int64_t> pressedAt{0};
    owner.SaveJobRecord().downloadPage = [&](const MFPInfo& m, int index, int page,
                                             PageImageInfo* info) {
        if (page == 2) {
            OnUiThread([&] {
                QTimer::singleShot(700, &dialog(), [&] {
                    pressedAt = std::chrono::steady_clock::now().time_since_epoch().count();
                    dialog().control<QPushButton>(kProgressCancelId)->click();
                });
            });
        }
        return DeviceAccess::DownloadPageForSave(m, index, page, info);
    };

    EXPECT_FALSE(SaveWithDelete(*convertor));
    const auto closedAt = std::chrono::steady_clock::now();
    ASSERT_NE(pressedAt.load(), 0);
    const auto pressed =
        std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(pressedAt.load()));
    EXPECT_LT(closedAt - pressed, std::chrono::seconds(2));
    EXPECT_TRUE(messages.calls().empty());
    EXPECT_TRUE(Entries(out()).isEmpty());
    EXPECT_TRUE(DocumentStillStored());
}

// The same trickle without Cancel: the page falls below the transport's rate floor (its window
// shortened to 2 s here) and the save fails in bounded time as a failed download.
TEST_F(BadPageFixture, TricklingPageFailsInBoundedTime) {
    ASSERT_EQ(setenv("VELNOR_TRANSPORT_RATE_WINDOW_SECONDS", "2", 1), 0);
    StartBadDevice(3, false, {"trickle:loadimg:8@1"});
    MessageBoxRecorder messages;
    const std::unique_ptr<IConvertor> convertor = Prepared(Output::ColourPdf, 3);

    const bool saved = SaveWithDelete(*convertor);
    unsetenv("VELNOR_TRANSPORT_RATE_WINDOW_SECONDS");
    EXPECT_FALSE(saved);
    EXPECT_LT(elapsed, kAnswerBound);
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, QString::fromUtf8(kDownloadFailedText));
    EXPECT_TRUE(Entries(out()).isEmpty());
    EXPECT_TRUE(DocumentStillStored());
}

// Listed with 3 pages while the device holds 5 (still being scanned): the 3 listed pages are
// saved, but the delete step finds 5 and keeps the document.
TEST_F(BadPageFixture, DocumentThatGrewIsSavedAsListedAndKept) {
    StartBadDevice(5, false, {"pages:LIST:3"});
    ASSERT_EQ(listed.pages, 3);
    ASSERT_TRUE(simulator->setMisbehaviour({}));
    const std::unique_ptr<IConvertor> convertor = Prepared(Output::ColourPdf, 3);

    EXPECT_TRUE(SaveWithDelete(*convertor));
    EXPECT_EQ(deleteOutcome, DeleteOutcome::Changed);
    EXPECT_EQ(CheckedPdfPages(out() + QStringLiteral("/scan.pdf")), 3);
    EXPECT_TRUE(DocumentStillStored());
}

// Listed with 5 pages while the device holds 3: page 4 cannot be fetched, nothing is saved.
TEST_F(BadPageFixture, DocumentThatShrankIsNotSaved) {
    StartBadDevice(3, false, {"pages:LIST:5"});
    ASSERT_EQ(listed.pages, 5);
    ASSERT_TRUE(simulator->setMisbehaviour({}));
    MessageBoxRecorder messages;
    const std::unique_ptr<IConvertor> convertor = Prepared(Output::ColourPdf, 5);

    EXPECT_FALSE(SaveWithDelete(*convertor));
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].text, QString::fromUtf8(kDownloadFailedText));
    EXPECT_TRUE(Entries(out()).isEmpty());
    EXPECT_TRUE(DocumentStillStored());
}

}  // namespace
