// The text layer as a save step: it leaves outputs that are not PDF files alone, and by default
// it does not fail the save; a layer it could not add is reported, with the PDF kept as it was.
// A stopped save, or one that deletes the document, fails instead.
#include "ocr/textlayerstep.h"
#include "tests/ocr/ocrfixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ocr/languages.h"
#include "ocr/workerlimit.h"

namespace {

// Both this file and the PDFs below have the same kind of name with no extension, so only the
// content, which here starts with JPEG marker bytes, tells them apart.
TEST(TextLayerStepTest, OtherOutputsAreLeftAlone) {
    QTemporaryDir folder;
    const QString jpeg = folder.filePath(QStringLiteral(".velnor-abc123"));
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 not a PDF");
    file.close();
    auto report = std::make_shared<ocr::TextLayerReport>();
    auto step = ocr::MakeTextLayerStep({}, nullptr, {}, report);
    // A return of 0 lets the save go on, and ran staying false shows recognition never started.
    EXPECT_EQ(step(jpeg, 0), 0);
    EXPECT_FALSE(report->ran);
    EXPECT_TRUE(report->notice().isEmpty());
    // The bytes are compared exactly, so any rewrite of a non-PDF output fails the test.
    EXPECT_EQ(ocrtest::ReadAll(jpeg), QByteArray("\xFF\xD8\xFF\xE0 not a PDF"));
}

TEST(TextLayerStepTest, LayerNotAddedKeepsThePdfAndTheSave) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral(".velnor-def456"));
    ASSERT_TRUE(ocrtest::WriteDocument(folder.path(), pdf,
                                       {ocrtest::RenderPage(ocrtest::PageKind::Blank, 0)}, true));
    const QByteArray plain = ocrtest::ReadAll(pdf);
    // With the cancel flag already set and default rules, the layer ends as Cancelled while the
    // step still returns 0.
    std::atomic<std::int32_t> cancel{1};  // Cancel was pressed before recognition began
    auto report = std::make_shared<ocr::TextLayerReport>();
    auto step = ocr::MakeTextLayerStep({}, &cancel, {}, report);
    EXPECT_EQ(step(pdf, 0), 0);
    EXPECT_TRUE(report->ran);
    EXPECT_EQ(report->result.status, ocr::TextLayerStatus::Cancelled);
    EXPECT_TRUE(report->notice().contains(QStringLiteral("without a text layer")));
    EXPECT_EQ(ocrtest::ReadAll(pdf), plain);
}

TEST(TextLayerStepTest, RulesMakeAMissingLayerFailTheSave) {
    struct Row {
        const char* name;
        std::int32_t cancel;
        const char* languages;
        ocr::TextLayerStepRules rules;
        bool fails;
    };
    // Each row presets the cancel flag, the language list and the rules. Fields not named in the
    // designated initializer keep their defaults. "xx9" has no language data. The second row shows
    // that a cancel alone does not fail the save when failOnCancel keeps its default, and the
    // fourth shows that missing data does not fail it when failOnError keeps its default.
    const Row rows[] = {
        {"CancelWhileStopping", 1, "eng", {.failOnCancel = true}, true},
        {"CancelOnlyRecognition", 1, "eng", {.failOnError = false}, false},
        {"MissingLanguageWhenDeleting", 0, "xx9", {.failOnError = true}, true},
        {"MissingLanguageWhenKeeping", 0, "xx9", {.failOnCancel = true}, false},
    };
    for (const Row& row : rows) {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral(".velnor-ghi789"));
        ASSERT_TRUE(ocrtest::WriteDocument(
            folder.path(), pdf, {ocrtest::RenderPage(ocrtest::PageKind::Blank, 0)}, true));
        const QByteArray plain = ocrtest::ReadAll(pdf);
        std::atomic<std::int32_t> cancel{row.cancel};
        auto report = std::make_shared<ocr::TextLayerReport>();
        ocr::TextLayerOptions options;
        options.languages = QString::fromLatin1(row.languages);
        auto step = ocr::MakeTextLayerStep(options, &cancel, {}, report, row.rules);
        // A negative return is what marks a failed save.
        EXPECT_EQ(step(pdf, 0) < 0, row.fails) << row.name;
        EXPECT_EQ(report->failedSave, row.fails) << row.name;
        // A failed save shows why, and no line saying a PDF was saved.
        EXPECT_EQ(report->notice().isEmpty(), row.fails) << row.name;
        EXPECT_EQ(report->failure().isEmpty(), !row.fails) << row.name;
        // The PDF keeps its bytes in every row, whether or not the save fails.
        EXPECT_EQ(ocrtest::ReadAll(pdf), plain) << row.name;
    }
}

TEST(LanguagesTest, TheCheckedListIsTheListHandedOn) {
    // Spaces around entries are trimmed and empty entries dropped, while a path-like entry empties
    // the whole list rather than only that entry.
    EXPECT_EQ(ocr::NormalizedLanguages(QStringLiteral(" eng")), QStringLiteral("eng"));
    EXPECT_EQ(ocr::NormalizedLanguages(QStringLiteral("eng + deu+")), QStringLiteral("eng+deu"));
    EXPECT_EQ(ocr::NormalizedLanguages(QStringLiteral("eng+../x")), QString());
}

// Plenty of memory leaves all 8 cores, 150 MB allows 2 workers and 10 MB still gives 1. Unknown
// memory, passed as -1, leaves the core count unchanged, and 0 cores is raised to 1.
TEST(RecognizerLimitTest, CoresAndMemoryBoundTheWorkers) {
    constexpr std::int64_t mb = 1024 * 1024;
    EXPECT_EQ(ocr::RecognizerLimitFor(8, 16000 * mb), 8);
    EXPECT_EQ(ocr::RecognizerLimitFor(8, 150 * mb), 2);
    EXPECT_EQ(ocr::RecognizerLimitFor(8, 10 * mb), 1);
    EXPECT_EQ(ocr::RecognizerLimitFor(2, -1), 2);
    EXPECT_EQ(ocr::RecognizerLimitFor(0, -1), 1);
    // The MemAvailable value is in kB and is multiplied by 1024. A missing line or a non-numeric
    // value gives -1.
    EXPECT_EQ(ocr::MemAvailableBytes("MemTotal:  4000 kB\nMemAvailable:    2048 kB\n"), 2048 * 1024);
    EXPECT_EQ(ocr::MemAvailableBytes("MemTotal:  4000 kB\n"), -1);
    EXPECT_EQ(ocr::MemAvailableBytes("MemAvailable: lots\n"), -1);
}

}  // namespace
