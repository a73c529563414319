// The save pipeline's own rules, through the real convertors and format libraries, with the
// device played by a download function that writes real page files: a part is never the whole,
// a device's claim is bounded before anything is sent, an existing file is never taken, and a
// save without everything asked never deletes. No device is reachable at the MFP's address, so a
// delete that was refused without a word to the device shows as its refusal, not DeleteFailed.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include "convert/convertorfactory.h"
#include "device/devicetables.h"
#include "save/savepipeline.h"
#include "tests/support/outputfiles.h"

namespace {

constexpr std::uint32_t kDocument = 0x2B00;

struct PipelineCase {
    const char* name;
    int listedPages;
    bool colour;
    OutputFormats formats;
    int first, last;             // asked range (0, 0: every page)
    QString textLayer;           // languages of the text layer, empty: none
    const char* existing;        // a file already at the first name, or null
    SaveFailure failure;         // expected
    int downloads;               // pages the pipeline fetched
    QStringList outputs;         // names placed
    DeleteOutcome deleteOutcome;  // what the delete after save makes of it
};

const PipelineCase kCases[] = {
    {"WholeDocument", 3, true, {}, 0, 0, {}, nullptr, SaveFailure::None, 3, {"memo.pdf"},
     DeleteOutcome::DeleteFailed},
    {"RangeIsNeverTheWhole", 3, true, {}, 1, 1, {}, nullptr, SaveFailure::None, 1, {"memo.pdf"},
     DeleteOutcome::PartOnly},
    {"RangeToTheEndIsAPartToo", 3, false, {0, 1}, 2, 9, {}, nullptr, SaveFailure::None, 2,
     {"memo.tif"}, DeleteOutcome::PartOnly},
    {"JpegPagesOfARange", 4, true, {1, 0}, 2, 3, {}, nullptr, SaveFailure::None, 2,
     {"memo-1.jpg", "memo-2.jpg"}, DeleteOutcome::PartOnly},
    {"ExistingFileIsNeverTaken", 2, false, {}, 0, 0, {}, "memo.pdf", SaveFailure::None, 2,
     {"memo-2.pdf"}, DeleteOutcome::DeleteFailed},
    {"TwoMillionPagesRefusedBeforeAnyDownload", 2000000, true, {}, 0, 0, {}, nullptr,
     SaveFailure::Refused, 0, {}, DeleteOutcome::NotSaved},
    {"NoPagesRefused", 0, true, {}, 0, 0, {}, nullptr, SaveFailure::Refused, 0, {},
     DeleteOutcome::NotSaved},
    {"RangeBeyondTheDocumentRefused", 2, true, {}, 3, 4, {}, nullptr, SaveFailure::Refused, 0, {},
     DeleteOutcome::NotSaved},
    {"TextLayerNotAddedKeepsTheDocument", 1, true, {}, 0, 0, "velnorxx", nullptr,
     SaveFailure::None, 1, {"memo.pdf"}, DeleteOutcome::Incomplete},
};

class SavePipelineTest : public testing::TestWithParam<PipelineCase> {};

TEST_P(SavePipelineTest, KeepsTheRules) {
    const PipelineCase& c = GetParam();
    QTemporaryDir work;
    QTemporaryDir out;
    ASSERT_TRUE(work.isValid() && out.isValid());
    const QByteArray before = "a file that was there before";
    if (c.existing != nullptr) {
        ASSERT_TRUE(testfiles::WriteAll(out.filePath(QString::fromLatin1(c.existing)), before));
    }
    DocumentTable& table = NetworkDocumentTable();
    table = DocumentTable();
    table.count = 1;
    table.entries[0].fileId = kDocument;
    table.entries[0].pages = c.listedPages;
    table.entries[0].imageFormat = c.colour ? 1 : 0;

    int downloads = 0;
    SaveRequest request;
    request.mfp.IPv4Address = QStringLiteral("127.0.0.1");
    request.mfp.httpPortNumber = 9;  // nothing listens: the device is never reached
    request.documentIndex = 0;
    request.document = table.entries[0];
    request.formats = c.formats;
    request.folder = out.path();
    request.stem = QStringLiteral("memo");
    request.firstPage = c.first;
    request.lastPage = c.last;
    request.workFolder = work.path();
    request.steps.textLayerLanguages = c.textLayer;
    request.download = [&](const MFPInfo&, int, int page, PageImageInfo* info) {
        ++downloads;
        *info = PageImageInfo{320, 240, 200, 200};
        return testfiles::WritePage(work.path(), kDocument, page, !c.colour).isEmpty() ? 0 : 1;
    };

    const SaveResult result = RunSavePipeline(request);
    EXPECT_EQ(result.failure, c.failure) << result.reason.toStdString();
    EXPECT_EQ(downloads, c.downloads);
    QStringList placed;
    for (const VerifiedOutput& file : result.files) {
        placed.append(QFileInfo(file.path).fileName());
        EXPECT_EQ(testfiles::ReadAll(file.path).size(), file.size);
    }
    EXPECT_EQ(placed, c.outputs);
    if (c.existing != nullptr) {
        EXPECT_EQ(testfiles::ReadAll(out.filePath(QString::fromLatin1(c.existing))), before);
    }

    std::int32_t code = -1;
    const SavedDocument saved{request.mfp, 0, 1, QString(), table.entries[0]};
    EXPECT_EQ(DeleteAfterSave(saved, result, {}, &code), c.deleteOutcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavePipelineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PipelineCase>& info) {
                             return std::string(info.param.name);
                         });

// The document at the face's position must still be the one it listed.
TEST(SavePipelineRefusal, DocumentNotListedWhereItWasIsRefused) {
    DocumentTable& table = NetworkDocumentTable();
    table = DocumentTable();
    table.count = 1;
    table.entries[0].fileId = kDocument;
    table.entries[0].pages = 1;
    SaveRequest request;
    request.documentIndex = 0;
    request.document = table.entries[0];
    request.document.fileId = kDocument + 1;
    int downloads = 0;
    request.download = [&](const MFPInfo&, int, int, PageImageInfo*) { return ++downloads; };
    EXPECT_EQ(RunSavePipeline(request).failure, SaveFailure::Refused);
    EXPECT_EQ(downloads, 0);
}

}  // namespace
