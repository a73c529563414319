// The text layer as a save step: it leaves outputs that are not PDF files alone, and it never
// fails the save; a layer it could not add is reported, with the PDF kept as it was.
#include "ocr/textlayerstep.h"
#include "tests/ocr/ocrfixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TextLayerStepTest, OtherOutputsAreLeftAlone) {
    QTemporaryDir folder;
    const QString jpeg = folder.filePath(QStringLiteral(".velnor-abc123"));
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 not a PDF");
    file.close();
    auto report = std::make_shared<ocr::TextLayerReport>();
    auto step = ocr::MakeTextLayerStep({}, nullptr, {}, report);
    EXPECT_EQ(step(jpeg, 0), 0);
    EXPECT_FALSE(report->ran);
    EXPECT_TRUE(report->notice().isEmpty());
    EXPECT_EQ(ocrtest::ReadAll(jpeg), QByteArray("\xFF\xD8\xFF\xE0 not a PDF"));
}

TEST(TextLayerStepTest, LayerNotAddedKeepsThePdfAndTheSave) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral(".velnor-def456"));
    ASSERT_TRUE(ocrtest::WriteDocument(folder.path(), pdf,
                                       {ocrtest::RenderPage(ocrtest::PageKind::Blank, 0)}, true));
    const QByteArray plain = ocrtest::ReadAll(pdf);
    std::atomic<std::int32_t> cancel{1};  // Cancel was pressed before recognition began
    auto report = std::make_shared<ocr::TextLayerReport>();
    auto step = ocr::MakeTextLayerStep({}, &cancel, {}, report);
    EXPECT_EQ(step(pdf, 0), 0);
    EXPECT_TRUE(report->ran);
    EXPECT_EQ(report->result.status, ocr::TextLayerStatus::Cancelled);
    EXPECT_TRUE(report->notice().contains(QStringLiteral("without a text layer")));
    EXPECT_EQ(ocrtest::ReadAll(pdf), plain);
}

}  // namespace
