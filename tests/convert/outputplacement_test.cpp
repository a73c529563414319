// Where a save's outputs go: only where no file exists (the next free name otherwise), over an
// existing file only when the user agreed to replace that very file, all pages of a document or
// none, and a save's own outputs removed again only while they are still what it placed.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <functional>

#include "convert/colorpdfconvertor.h"
#include "convert/freename.h"
#include "convert/jpgpassthruconvertor.h"
#include "tests/support/outputfiles.h"

using namespace convert;
using namespace testfiles;

namespace {

constexpr std::uint32_t kDocument = 0x1A2F3;

struct PlacementCase {
    const char* name;
    // What is at "memo.pdf" before the save, given the output folder; may ask AllowReplace.
    std::function<void(const QString& out, IConvertor& convertor)> before;
    const char* placedAt;  // where the PDF must end up
    bool keptOld;          // the file that was at memo.pdf still has its bytes
};

class PlacementTest : public testing::TestWithParam<PlacementCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(out_.isValid());
        ASSERT_TRUE(elsewhere_.isValid());
    }
    QString work() const { return work_.path(); }
    QString out() const { return out_.path(); }

    QTemporaryDir work_;
    QTemporaryDir out_;
    QTemporaryDir elsewhere_;
};

TEST_P(PlacementTest, NeverReplacesAFileItWasNotAllowedTo) {
    const PlacementCase& row = GetParam();
    for (int page = 1; page <= 2; ++page) {
        ASSERT_FALSE(WritePage(work(), kDocument, page, false).isEmpty());
    }
    CColorPdfConvertor convertor;
    ASSERT_EQ(convertor.Prepare(out(), QStringLiteral("memo.pdf")), kOk);
    ASSERT_EQ(convertor.SetWorkFolder(work()), kOk);
    ASSERT_EQ(convertor.SetPageRange(1, 2), kOk);
    row.before(out(), convertor);
    const QByteArray old = ReadAll(out() + QStringLiteral("/memo.pdf"));

    const std::vector<PageImageInfo> pages = PageInfos(1, 2);
    ASSERT_EQ(convertor.Convert(pages.data(), kDocument), kOk);

    const QString placed = out() + u'/' + QString::fromUtf8(row.placedAt);
    EXPECT_EQ(convertor.m_outputs, QStringList{placed});
    ASSERT_EQ(convertor.Placed().size(), 1u);
    EXPECT_EQ(convertor.Placed().front().path, placed);
    EXPECT_EQ(CheckedPdfPages(placed), 2);
    if (row.keptOld) {
        EXPECT_EQ(ReadAll(out() + QStringLiteral("/memo.pdf")), old);
    }
    // Nothing reached the folder a link at the output name points to.
    EXPECT_TRUE(Entries(elsewhere_.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    testing::Values(
        PlacementCase{"NothingThere", [](const QString&, IConvertor&) {}, "memo.pdf", false},
        PlacementCase{"FileAppeared",
                      [](const QString& out, IConvertor&) {
                          ASSERT_TRUE(WriteAll(out + QStringLiteral("/memo.pdf"), "theirs"));
                          ASSERT_TRUE(WriteAll(out + QStringLiteral("/memo-2.pdf"), "theirs"));
                      },
                      "memo-3.pdf", true},
        PlacementCase{"DanglingLinkThere",
                      [](const QString& out, IConvertor&) {
                          const QString target = out + QStringLiteral("/../elsewhere-missing");
                          ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                              QFile::encodeName(out + "/memo.pdf").constData()),
                                    0);
                      },
                      "memo-2.pdf", false},
        PlacementCase{"AgreedFileUnchanged",
                      [](const QString& out, IConvertor& convertor) {
                          ASSERT_TRUE(WriteAll(out + QStringLiteral("/memo.pdf"), "agreed"));
                          ASSERT_EQ(convertor.AllowReplace(out + QStringLiteral("/memo.pdf")), kOk);
                      },
                      "memo.pdf", false},
        PlacementCase{"AgreedFileRewrittenSince",
                      [](const QString& out, IConvertor& convertor) {
                          const QString path = out + QStringLiteral("/memo.pdf");
                          ASSERT_TRUE(WriteAll(path, "agreed"));
                          ASSERT_EQ(convertor.AllowReplace(path), kOk);
                          ASSERT_TRUE(WriteAll(path, "rewritten, longer"));
                      },
                      "memo-2.pdf", true},
        PlacementCase{"AgreedFileSwappedForAnother",
                      [](const QString& out, IConvertor& convertor) {
                          const QString path = out + QStringLiteral("/memo.pdf");
                          ASSERT_TRUE(WriteAll(path, "agreed"));
                          ASSERT_EQ(convertor.AllowReplace(path), kOk);
                          ASSERT_TRUE(WriteAll(out + QStringLiteral("/other"), "agreeX"));
                          ASSERT_EQ(::rename(QFile::encodeName(out + "/other").constData(),
                                             QFile::encodeName(path).constData()),
                                    0);
                      },
                      "memo-2.pdf", true}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(AllowReplaceTest, OnlyAnExistingOutput) {
    QTemporaryDir out;
    CColorPdfConvertor convertor;
    ASSERT_EQ(convertor.Prepare(out.path(), QStringLiteral("memo.pdf")), kOk);
    EXPECT_EQ(convertor.AllowReplace(out.path() + QStringLiteral("/memo.pdf")), kFail);
    ASSERT_TRUE(WriteAll(out.path() + QStringLiteral("/other.pdf"), "x"));
    EXPECT_EQ(convertor.AllowReplace(out.path() + QStringLiteral("/other.pdf")), kFail);
}

class JpegPlacementTest : public PlacementTest {};

// Page 10's name is one byte longer than page 9's: with a stem at the limit it cannot be made,
// after pages 1 to 9 were placed. They go again; the file that was there before stays.
TEST_F(JpegPlacementTest, PagesArePlacedAllOrNone) {
    for (int page = 1; page <= 10; ++page) {
        ASSERT_FALSE(WritePage(work(), kDocument, page, false).isEmpty());
    }
    const QString stem(249, u's');  // "<stem>-9.jpg" is 255 bytes, "<stem>-10.jpg" 256
    ASSERT_TRUE(WriteAll(out() + u'/' + stem + QStringLiteral("-3.jpg"), "theirs"));
    CJpgPassthruConvertor convertor;
    ASSERT_EQ(convertor.Prepare(out(), stem + QStringLiteral(".jpg")), kOk);
    ASSERT_EQ(convertor.SetWorkFolder(work()), kOk);
    ASSERT_EQ(convertor.SetPageRange(1, 10), kOk);

    EXPECT_EQ(convertor.Convert(nullptr, kDocument), StatusFromSystemError(ENAMETOOLONG));
    EXPECT_EQ(Entries(out()), QStringList{stem + QStringLiteral("-3.jpg")});
    EXPECT_EQ(ReadAll(out() + u'/' + stem + QStringLiteral("-3.jpg")), QByteArray("theirs"));
    EXPECT_TRUE(convertor.Placed().empty());
}

TEST_F(JpegPlacementTest, RemovePlacedTakesOnlyWhatIsStillItsOwn) {
    for (int page = 1; page <= 3; ++page) {
        ASSERT_FALSE(WritePage(work(), kDocument, page, false).isEmpty());
    }
    ASSERT_TRUE(WriteAll(out() + QStringLiteral("/scan-2.jpg"), "theirs"));
    CJpgPassthruConvertor convertor;
    ASSERT_EQ(convertor.Prepare(out(), QStringLiteral("scan.jpg")), kOk);
    ASSERT_EQ(convertor.SetWorkFolder(work()), kOk);
    ASSERT_EQ(convertor.SetPageRange(1, 3), kOk);
    ASSERT_EQ(convertor.Convert(nullptr, kDocument), kOk);
    // Page 2 went to the next free name of its own, and the outputs say so.
    EXPECT_EQ(convertor.m_outputs,
              (QStringList{out() + "/scan-1.jpg", out() + "/scan-2-2.jpg", out() + "/scan-3.jpg"}));
    ASSERT_EQ(convertor.Placed().size(), 3u);

    // Someone replaced page 3 meanwhile: that file is theirs now.
    ASSERT_TRUE(WriteAll(out() + QStringLiteral("/new"), "replaced"));
    ASSERT_EQ(::rename(QFile::encodeName(out() + "/new").constData(),
                       QFile::encodeName(out() + "/scan-3.jpg").constData()),
              0);
    EXPECT_EQ(convertor.RemovePlaced(), kOk);
    EXPECT_EQ(Entries(out()),
              (QStringList{QStringLiteral("scan-2.jpg"), QStringLiteral("scan-3.jpg")}));
    EXPECT_EQ(ReadAll(out() + QStringLiteral("/scan-2.jpg")), QByteArray("theirs"));
    EXPECT_EQ(ReadAll(out() + QStringLiteral("/scan-3.jpg")), QByteArray("replaced"));
    EXPECT_TRUE(convertor.Placed().empty());
}

TEST(NumberedPathTest, OneRuleForEveryName) {
    EXPECT_EQ(NumberedPath(QStringLiteral("/a.b/memo.pdf"), 1), QStringLiteral("/a.b/memo.pdf"));
    EXPECT_EQ(NumberedPath(QStringLiteral("/a.b/memo.pdf"), 2), QStringLiteral("/a.b/memo-2.pdf"));
    EXPECT_EQ(NumberedPath(QStringLiteral("/a.b/memo"), 3), QStringLiteral("/a.b/memo-3"));
    EXPECT_EQ(NumberedPath(QStringLiteral("/d/.hidden"), 2), QStringLiteral("/d/.hidden-2"));
    // A name at the limit loses stem characters, never the number or the extension.
    const QString longName = NumberedPath(QStringLiteral("/d/") + QString(251, u'x') + ".pdf", 12);
    EXPECT_EQ(longName.mid(3).toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(QStringLiteral("x-12.pdf")));
}

}  // namespace
