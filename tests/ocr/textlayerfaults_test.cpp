// What happens when recognition cannot finish: missing or unreadable language data, a page
// image that cannot be decoded, a cancel while pages are being recognized. In every case the
// PDF keeps exactly the bytes the PDF writer gave it, and the result says why.
#include "ocr/languages.h"
#include "ocr/textlayer.h"
#include "tests/ocr/ocrfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace ocrtest;

namespace {

class TextLayerFaultTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // A colour PDF of `count` plain text pages; its bytes are kept in plain_.
    QString MakePdf(int count) {
        std::vector<FixturePage> pages;
        for (int i = 0; i < count; ++i) {
            pages.push_back(RenderPage(PageKind::Plain, i));
        }
        const QString pdf = folder_.filePath(QStringLiteral("doc.pdf"));
        EXPECT_TRUE(WriteDocument(folder_.path(), pdf, pages, false));
        plain_ = ReadAll(pdf);
        return pdf;
    }

    // A language data folder holding links to the system's files of the given names.
    QString DataFolder(const QStringList& names) {
        const QString data = folder_.filePath(QStringLiteral("tessdata"));
        QDir().mkpath(data);
        for (const QString& name : names) {
            QFile::link(ocr::LanguageDataFolder({}) + u'/' + name, data + u'/' + name);
        }
        return data;
    }

    QTemporaryDir folder_;
    QByteArray plain_;
};

TEST_F(TextLayerFaultTest, LanguageListsAreCheckedBeforeAnyWork) {
    const QString data = DataFolder({QStringLiteral("eng.traineddata"), QStringLiteral("pdf.ttf")});
    EXPECT_EQ(ocr::CheckLanguages(QStringLiteral("eng"), data), QString());
    const QString missing = ocr::CheckLanguages(QStringLiteral("eng+deu"), data);
    EXPECT_TRUE(missing.contains(QStringLiteral("deu"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("tesseract-ocr-deu"))) << missing.toStdString();
    for (const char* bad : {"", "+", "eng+../etc", "en g", "eng;rm"}) {
        EXPECT_FALSE(ocr::CheckLanguages(QString::fromLatin1(bad), data).isEmpty()) << bad;
    }
    EXPECT_EQ(ocr::SplitLanguages(QStringLiteral("eng+deu")),
              QStringList({QStringLiteral("eng"), QStringLiteral("deu")}));
}

TEST_F(TextLayerFaultTest, MissingLanguageDataLeavesThePdfAsItWas) {
    const QString pdf = MakePdf(1);
    ocr::TextLayerOptions options;
    options.languages = QStringLiteral("eng+deu");
    options.dataPath = DataFolder({QStringLiteral("eng.traineddata"), QStringLiteral("pdf.ttf")});
    const ocr::TextLayerResult result = ocr::AddTextLayer(pdf, options, nullptr);
    EXPECT_EQ(result.status, ocr::TextLayerStatus::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("deu"))) << result.message.toStdString();
    EXPECT_TRUE(ocr::TextLayerNotice(result).contains(QStringLiteral("without a text layer")));
    EXPECT_EQ(ReadAll(pdf), plain_);
}

TEST_F(TextLayerFaultTest, UnreadableLanguageDataLeavesThePdfAsItWas) {
    const QString pdf = MakePdf(1);
    ocr::TextLayerOptions options;
    options.dataPath = DataFolder({QStringLiteral("pdf.ttf")});
    QFile garbage(options.dataPath + QStringLiteral("/eng.traineddata"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    const ocr::TextLayerResult result = ocr::AddTextLayer(pdf, options, nullptr);
    EXPECT_EQ(result.status, ocr::TextLayerStatus::Failed);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(ReadAll(pdf), plain_);
}

TEST_F(TextLayerFaultTest, CorruptPageImageNamesThePageAndLeavesThePdfAsItWas) {
    // Page 2's JPEG loses a run of bytes in its middle; the PDF writer embeds it as it is.
    std::vector<FixturePage> pages{RenderPage(PageKind::Plain, 0), RenderPage(PageKind::Plain, 1)};
    const QString pdf = folder_.filePath(QStringLiteral("doc.pdf"));
    ASSERT_TRUE(WritePageFiles(folder_.path(), pages, false));
    QFile page2(folder_.filePath(QStringLiteral("0C0A0017_2.jpg")));
    ASSERT_TRUE(page2.open(QIODevice::ReadWrite));
    QByteArray bytes = page2.readAll();
    bytes.replace(bytes.size() / 3, bytes.size() / 3, QByteArray(bytes.size() / 3, '\xFF'));
    ASSERT_TRUE(page2.seek(0));
    ASSERT_EQ(page2.write(bytes), bytes.size());
    page2.close();
    ASSERT_TRUE(EncodePdf(folder_.path(), pdf, 2, false));
    const QByteArray before = ReadAll(pdf);

    const ocr::TextLayerResult result = ocr::AddTextLayer(pdf, {}, nullptr);
    EXPECT_EQ(result.status, ocr::TextLayerStatus::Failed);
    EXPECT_EQ(result.page, 2);
    EXPECT_TRUE(result.message.contains(QStringLiteral("page 2"))) << result.message.toStdString();
    EXPECT_EQ(ReadAll(pdf), before);
}

TEST_F(TextLayerFaultTest, CancelDuringRecognitionLeavesThePdfAsItWas) {
    const QString pdf = MakePdf(2);
    std::atomic<std::int32_t> cancel{0};
    ocr::TextLayerOptions options;
    options.jobs = 1;
    int reported = 0;
    const ocr::TextLayerResult result =
        ocr::AddTextLayer(pdf, options, &cancel, [&](int done, int) {
            reported = done;
            cancel = 1;  // the user presses Cancel once the first page is done
        });
    EXPECT_EQ(result.status, ocr::TextLayerStatus::Cancelled);
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(ocr::TextLayerNotice(result).contains(QStringLiteral("cancelled")));
    EXPECT_EQ(ReadAll(pdf), plain_);
}

}  // namespace
