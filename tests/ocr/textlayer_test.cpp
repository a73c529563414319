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

// Draws, saves and recognizes the document of one coding. Each test process makes only the
// document its test needs (the tests run one a process).
Document MakeDocument(const QTemporaryDir& folder, bool mono) {
    const std::vector<PageKind> kinds =
        mono ? std::vector<PageKind>{PageKind::Plain, PageKind::Table, PageKind::Rotated,
                                     PageKind::Blank}
             : std::vector<PageKind>{PageKind::Plain, PageKind::TwoColumns, PageKind::Table,
                                     PageKind::Rotated, PageKind::Blank, PageKind::Photo};
    Document doc;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        doc.pages.push_back(RenderPage(kinds[i], static_cast<int>(i) * 3));
    }
    const QString pages = folder.filePath(QStringLiteral("pages"));
    doc.plainPdf = folder.filePath(QStringLiteral("plain.pdf"));
    doc.pdf = folder.filePath(QStringLiteral("searchable.pdf"));
    if (!QDir().mkpath(pages) || !WriteDocument(pages, doc.plainPdf, doc.pages, mono) ||
        !QFile::copy(doc.plainPdf, doc.pdf)) {
        return {};
    }
    ocr::TextLayerOptions options;
    options.jobs = 2;
    doc.result = ocr::AddTextLayer(doc.pdf, options, nullptr, [&doc](int done, int total) {
        doc.progress.emplace_back(done, total);
    });
    return doc;
}

class TextLayerTest : public ::testing::TestWithParam<bool> {};

TEST_P(TextLayerTest, SearchablePdfOfKnownText) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Document doc = MakeDocument(folder, GetParam());
    ASSERT_FALSE(doc.pages.empty());
    ASSERT_TRUE(doc.result.added()) << doc.result.message.toStdString();
    const int n = static_cast<int>(doc.pages.size());

    {
        SCOPED_TRACE("every page reported, the update appended after the plain PDF");
        EXPECT_EQ(doc.result.pages, n);
        ASSERT_EQ(doc.progress.size(), doc.pages.size());
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(doc.progress[k], std::make_pair(k + 1, n));
        }
        EXPECT_TRUE(ReadAll(doc.pdf).startsWith(ReadAll(doc.plainPdf)));
    }
    {
        SCOPED_TRACE("qpdf --check");
        QByteArray output;
        EXPECT_EQ(ocrtest::Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), doc.pdf},
                               &output),
                  0)
            << output.toStdString();
    }
    {
        SCOPED_TRACE("pdfimages: image streams byte-identical to the plain save");
        const std::vector<QByteArray> plain =
            ImageStreams(doc.plainPdf, folder.filePath(QStringLiteral("images-plain")));
        const std::vector<QByteArray> layered =
            ImageStreams(doc.pdf, folder.filePath(QStringLiteral("images-layered")));
        ASSERT_GE(plain.size(), doc.pages.size());
        ASSERT_EQ(plain.size(), layered.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_TRUE(plain[i] == layered[i]) << "image file " << i;
        }
    }
    {
        // Nearly all words of the clean text pages on their own page, none on the blank page;
        // the photo page has no text to find and must simply not break anything.
        SCOPED_TRACE("pdftotext -f k -l k: words on their page");
        EXPECT_TRUE(ExtractedWords(doc.plainPdf).isEmpty());
        for (std::size_t i = 0; i < doc.pages.size(); ++i) {
            const FixturePage& page = doc.pages[i];
            const QStringList found = ExtractedWords(doc.pdf, static_cast<int>(i) + 1);
            SCOPED_TRACE(testing::Message() << "page " << i + 1);
            if (page.kind == PageKind::Blank) {
                EXPECT_TRUE(found.isEmpty()) << found.join(u' ').toStdString();
            } else if (page.kind != PageKind::Photo) {
                EXPECT_GE(WordRecall(page.words, found), 0.95) << found.join(u' ').toStdString();
            }
        }
    }
    {
        SCOPED_TRACE("pdftotext -bbox: a word near the place it was drawn, on its page only");
        ASSERT_EQ(doc.pages.front().kind, PageKind::Plain);
        const QRectF drawn = doc.pages.front().markerBox;
        const QRectF found = WordBox(doc.pdf, 1, doc.pages.front().marker);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_NEAR(found.center().x(), drawn.center().x(), 6.0);
        EXPECT_NEAR(found.center().y(), drawn.center().y(), 6.0);
        EXPECT_NEAR(found.width(), drawn.width(), drawn.width() * 0.15);
        EXPECT_TRUE(WordBox(doc.pdf, 2, doc.pages.front().marker).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, TextLayerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BlackAndWhite" : "Colour";
                         });

}  // namespace
