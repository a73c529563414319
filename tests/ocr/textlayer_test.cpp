// The text layer on documents drawn from known text: a colour document (JPEG pages) and a
// black-and-white one (Group 4 pages), each saved by the PDF writer and then given its layer.
#include "ocr/textlayer.h"
#include "tests/ocr/ocrfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace ocrtest;

namespace {

struct Document {
    std::vector<FixturePage> pages;
    QString plainPdf;  // as the PDF writer left it
    QString pdf;       // with the text layer
    ocr::TextLayerResult result;
    std::vector<std::pair<int, int>> progress;
};

class TextLayerTest : public ::testing::TestWithParam<bool> {
  protected:
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir;
        ASSERT_TRUE(folder_->isValid());
        for (const bool mono : {false, true}) {
            const std::vector<PageKind> kinds =
                mono ? std::vector<PageKind>{PageKind::Plain, PageKind::Table, PageKind::Rotated,
                                             PageKind::Blank}
                     : std::vector<PageKind>{PageKind::Plain, PageKind::TwoColumns,
                                             PageKind::Table, PageKind::Rotated, PageKind::Blank,
                                             PageKind::Photo};
            Document& doc = documents_[mono];
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                doc.pages.push_back(RenderPage(kinds[i], static_cast<int>(i) * 3));
            }
            const QString name = mono ? QStringLiteral("bw") : QStringLiteral("colour");
            const QString pages = folder_->filePath(name);
            ASSERT_TRUE(QDir().mkpath(pages));
            doc.plainPdf = folder_->filePath(name + QStringLiteral("-plain.pdf"));
            doc.pdf = folder_->filePath(name + QStringLiteral(".pdf"));
            ASSERT_TRUE(WriteDocument(pages, doc.plainPdf, doc.pages, mono));
            ASSERT_TRUE(QFile::copy(doc.plainPdf, doc.pdf));
            ocr::TextLayerOptions options;
            options.jobs = 2;
            doc.result = ocr::AddTextLayer(doc.pdf, options, nullptr, [&doc](int done, int total) {
                doc.progress.emplace_back(done, total);
            });
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static const Document& document() { return documents_[GetParam()]; }

    static QTemporaryDir* folder_;
    static std::map<bool, Document> documents_;
};

QTemporaryDir* TextLayerTest::folder_ = nullptr;
std::map<bool, Document> TextLayerTest::documents_;

TEST_P(TextLayerTest, LayerIsAddedAndEveryPageReported) {
    const Document& doc = document();
    ASSERT_TRUE(doc.result.added()) << doc.result.message.toStdString();
    const int n = static_cast<int>(doc.pages.size());
    EXPECT_EQ(doc.result.pages, n);
    ASSERT_EQ(doc.progress.size(), doc.pages.size());
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(doc.progress[k], std::make_pair(k + 1, n));
    }
    // The update is appended: the plain PDF is the file's first bytes.
    const QByteArray plain = ReadAll(doc.plainPdf);
    EXPECT_TRUE(ReadAll(doc.pdf).startsWith(plain));
}

TEST_P(TextLayerTest, QpdfFindsNoFault) {
    QByteArray output;
    EXPECT_EQ(ocrtest::Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), document().pdf}, &output), 0)
        << output.toStdString();
}

TEST_P(TextLayerTest, ImageStreamsAreByteIdenticalToThePlainSave) {
    const Document& doc = document();
    const std::vector<QByteArray> plain =
        ImageStreams(doc.plainPdf, folder_->filePath(QStringLiteral("images-plain")));
    const std::vector<QByteArray> layered =
        ImageStreams(doc.pdf, folder_->filePath(QStringLiteral("images-layered")));
    ASSERT_GE(plain.size(), doc.pages.size());
    ASSERT_EQ(plain.size(), layered.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_TRUE(plain[i] == layered[i]) << "image file " << i;
    }
}

// Each page's words are found on that page: nearly all of them on clean text pages, none on
// the blank page; the photo page has no text to find and must simply not break anything.
TEST_P(TextLayerTest, WordsAreFoundOnTheirPage) {
    const Document& doc = document();
    EXPECT_TRUE(ExtractedWords(doc.plainPdf).isEmpty());
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        const FixturePage& page = doc.pages[i];
        const QStringList found = ExtractedWords(doc.pdf, static_cast<int>(i) + 1);
        SCOPED_TRACE(testing::Message() << "page " << i + 1);
        switch (page.kind) {
            case PageKind::Blank:
                EXPECT_TRUE(found.isEmpty()) << found.join(u' ').toStdString();
                break;
            case PageKind::Photo:
                break;
            default:
                EXPECT_GE(WordRecall(page.words, found), 0.95) << found.join(u' ').toStdString();
        }
    }
}

TEST_P(TextLayerTest, WordsLieWhereTheyWereDrawn) {
    const Document& doc = document();
    ASSERT_EQ(doc.pages.front().kind, PageKind::Plain);
    const QRectF drawn = doc.pages.front().markerBox;
    const QRectF found = WordBox(doc.pdf, 1, doc.pages.front().marker);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_NEAR(found.center().x(), drawn.center().x(), 6.0);
    EXPECT_NEAR(found.center().y(), drawn.center().y(), 6.0);
    EXPECT_NEAR(found.width(), drawn.width(), drawn.width() * 0.15);
    // Not on another page.
    EXPECT_TRUE(WordBox(doc.pdf, 2, doc.pages.front().marker).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Codings, TextLayerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BlackAndWhite" : "Colour";
                         });

}  // namespace
