// The page check on real page files from the page maker, whole and damaged as a misbehaving
// device damages them.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <climits>
#include <string>

#include "tests/support/outputfiles.h"
#include "tools/mfpsim/pagedamage.h"
#include "tools/pagemaker/pagemaker.h"
#include "verify/pagecheck.h"

namespace {

// Document id used in the page file names.
constexpr std::uint32_t kDocument = 0x1A2F3;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct PageCase {
    const char* name;
    bool mono;
    PageDamage damage;
    PageImageInfo info;
    PageStatus expected;
};

// The image information that matches every page written here: 320 by 240 at 200 dpi.
constexpr PageImageInfo kRight{kWidth, kHeight, 200, 200};

const PageCase kPageCases[] = {
    {"ColourWhole", false, PageDamage::None, kRight, PageStatus::Ok},
    {"ColourHtmlText", false, PageDamage::HtmlInstead, kRight, PageStatus::NotAnImage},
    {"ColourCutToThird", false, PageDamage::CutToThird, kRight, PageStatus::Incomplete},
    {"ColourEmpty", false, PageDamage::Emptied, kRight, PageStatus::Empty},
    // Whole JPEGs that the PDF would misdescribe as RGB.
    {"ColourSentAsGreyscale", false, PageDamage::GreyJpeg, kRight, PageStatus::NotColourImage},
    {"ColourSentAsCmyk", false, PageDamage::CmykJpeg, kRight, PageStatus::NotColourImage},
    {"ColourWiderThanAnnounced", false, PageDamage::None, {kWidth - 1, kHeight, 200, 200},
     PageStatus::SizeMismatch},
    {"ColourTallerThanAnnounced", false, PageDamage::None, {kWidth, kHeight - 8, 200, 200},
     PageStatus::SizeMismatch},
    {"ColourWidthZero", false, PageDamage::None, {0, kHeight, 200, 200}, PageStatus::BadImageInfo},
    {"ColourHeightMinusFive", false, PageDamage::None, {kWidth, -5, 200, 200},
     PageStatus::BadImageInfo},
    {"ColourWidthTwoToThe31", false, PageDamage::None, {INT32_MIN, kHeight, 200, 200},
     PageStatus::BadImageInfo},
    {"ColourBeyondBound", false, PageDamage::None, {kMaxPagePixels + 1, kHeight, 200, 200},
     PageStatus::BadImageInfo},
    {"MonoWhole", true, PageDamage::None, kRight, PageStatus::Ok},
    {"MonoHtmlText", true, PageDamage::HtmlInstead, kRight, PageStatus::NotAnImage},
    {"MonoCutToThird", true, PageDamage::CutToThird, kRight, PageStatus::Incomplete},
    {"MonoEmpty", true, PageDamage::Emptied, kRight, PageStatus::Empty},
    {"MonoStripCountTooSmall", true, PageDamage::StripCountSmall, kRight, PageStatus::Incomplete},
    {"MonoStripCountTooLarge", true, PageDamage::StripCountLarge, kRight, PageStatus::Incomplete},
    {"MonoStripGarbled", true, PageDamage::StripGarbled, kRight, PageStatus::Incomplete},
    {"MonoSizeDiffers", true, PageDamage::None, {kWidth, kHeight + 1, 200, 200},
     PageStatus::SizeMismatch},
    {"MonoWidthZero", true, PageDamage::None, {0, kHeight, 200, 200}, PageStatus::BadImageInfo},
    {"MonoHeightTwoToThe31", true, PageDamage::None, {kWidth, INT32_MIN, 200, 200},
     PageStatus::BadImageInfo},
};

class PageCheckTest : public testing::TestWithParam<PageCase> {};

TEST_P(PageCheckTest, FindsWhatTheDeviceSent) {
    const PageCase& c = GetParam();
    QTemporaryDir folder;
    // A whole page is written first, then replaced with its damaged bytes.
    const QString path = testfiles::WritePage(folder.path(), kDocument, 1, c.mono, kWidth, kHeight);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray whole = testfiles::ReadAll(path);
    // PageDamage::None leaves the bytes as they are.
    const std::string damaged = DamagedPage(whole.toStdString(), c.damage);
    ASSERT_TRUE(testfiles::WriteAll(path, QByteArray::fromStdString(damaged)));

    const PageCheck check = CheckPageFile(path, c.mono, c.info);
    EXPECT_EQ(check.status, c.expected) << PageStatusName(check.status) << ": "
                                        << check.reason.toStdString();
    // A reason is given exactly when the status is not Ok.
    EXPECT_EQ(check.reason.isEmpty(), c.expected == PageStatus::Ok);
    // The check must leave the page file unchanged.
    EXPECT_EQ(testfiles::ReadAll(path), QByteArray::fromStdString(damaged)) << "file changed";
    if (check.ok()) {
        // The JPEG whole; a page TIFF's strip, from 234 on, as stored and bit-reversed for a PDF.
        const QByteArray data = c.mono ? whole.mid(234) : whole;
        EXPECT_EQ(check.dataSize, data.size());
        EXPECT_EQ(check.dataSha256, QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        EXPECT_EQ(check.streamSize, data.size());
        // For colour the stream is the data itself; for mono the bit reversal makes the two hashes
        // differ.
        EXPECT_EQ(check.streamSha256 == check.dataSha256, !c.mono);
        EXPECT_EQ(check.width, kWidth);
        EXPECT_EQ(check.height, kHeight);
        // One component for mono, three for colour.
        EXPECT_EQ(check.components, c.mono ? 1 : 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageCheckTest, testing::ValuesIn(kPageCases),
                         [](const testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PageCheck, MissingFileIsUnreadable) {
    // A missing file is Unreadable, not Empty.
    EXPECT_EQ(CheckPageFile(QStringLiteral("/nonexistent/0001A2F3_1.jpg"), false, kRight).status,
              PageStatus::Unreadable);
}

// A page of five metres at 1200 dpi (236221 rows) passes: the bound is not a paper size.
TEST(PageCheck, FiveMetrePageAt1200DpiPasses) {
    pagemaker::BitonalImage image(64, 236221);
    // One black pixel every 97 rows, at column y % 64, keeps the long image from being blank.
    for (int y = 0; y < image.height; y += 97) {
        image.setBlack(y % 64, y);
    }
    const pagemaker::Bytes bytes = pagemaker::makeBlackWhiteTiff(image, 1200, 1200);
    ASSERT_FALSE(bytes.empty());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("0001A2F3_1.tif"));
    ASSERT_TRUE(pagemaker::writeFile(path.toStdString(), bytes));
    // The announced information matches the image made above.
    const PageCheck check = CheckPageFile(path, true, PageImageInfo{64, 236221, 1200, 1200});
    EXPECT_TRUE(check.ok()) << check.reason.toStdString();
}

// Little-endian page TIFFs follow the same layout and pass the same way.
TEST(PageCheck, LittleEndianPageTiffPasses) {
    const pagemaker::Bytes bytes = pagemaker::makeBlackWhiteTiff(
        pagemaker::textLikePattern(kWidth, kHeight, 7), 200, 200, pagemaker::ByteOrder::LittleEndian);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("0001A2F3_1.tif"));
    ASSERT_TRUE(pagemaker::writeFile(path.toStdString(), bytes));
    // Checked against the same kRight information as the big-endian pages.
    const PageCheck check = CheckPageFile(path, true, kRight);
    EXPECT_TRUE(check.ok()) << check.reason.toStdString();
}

}  // namespace
