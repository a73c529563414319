// The time a batch has left, from the box's listing and the pages as they come: documents the
// plan knows, page ranges, documents skipped without a page, and a document the plan does not
// know.
#include <gtest/gtest.h>

#include <cstdint>

#include "collect/batchtimeleft.h"
#include "device/devicetables.h"

namespace {

class BatchTimeLeftTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DocumentTable& table = NetworkDocumentTable();
        table = DocumentTable{};
        // Four documents of 10, 4, 0 and 6 pages; a free slot between them.
        const std::uint32_t ids[] = {0x11, 0x12, 0, 0x13, 0x14};
        const int pages[] = {10, 4, 99, 0, 6};
        for (int i = 0; i < 5; ++i) {
            table.entries[i].fileId = ids[i];
            table.entries[i].pages = pages[i];
        }
        table.count = 5;
        request.mfp.isUSB = 0;
    }
    void TearDown() override { NetworkDocumentTable() = DocumentTable{}; }

    DocumentResult Doc(std::uint32_t fileId) {
        DocumentResult doc;
        doc.fileId = fileId;
        return doc;
    }

    std::int64_t clock = 0;
    BatchRequest request;
};

TEST_F(BatchTimeLeftTest, CountsThePlannedPagesDownAsTheyCome) {
    BatchTimeLeft left([this] { return clock; });
    left.plan(request);
    EXPECT_EQ(left.pagesLeft(), 20) << "every listed document, the free slot left out";
    EXPECT_EQ(left.secondsLeft(), -1);

    left.documentStarted(Doc(0x11));
    for (int page = 1; page <= 10; ++page) {
        clock += 500;
        left.pageDone(page, 10);
    }
    EXPECT_EQ(left.pagesLeft(), 10);
    EXPECT_NEAR(left.pagesPerSecond(), 2.0, 1e-9);
    EXPECT_EQ(left.secondsLeft(), 5);
    left.documentFinished(Doc(0x11));
    EXPECT_EQ(left.pagesLeft(), 10);

    // Skipped as already saved: its pages go from what is left without a page coming.
    left.documentStarted(Doc(0x12));
    left.documentFinished(Doc(0x12));
    EXPECT_EQ(left.pagesLeft(), 6);
    // A document that failed half-way goes from what is left whole.
    left.documentStarted(Doc(0x14));
    clock += 500;
    left.pageDone(1, 6);
    EXPECT_EQ(left.pagesLeft(), 5);
    left.documentFinished(Doc(0x14));
    EXPECT_EQ(left.pagesLeft(), 0);
    EXPECT_EQ(left.secondsLeft(), 0);
}

TEST_F(BatchTimeLeftTest, ChosenDocumentsAndARangeMakeThePlan) {
    request.fileIds = {0x14, 0x11, 0x77};
    request.firstPage = 3;
    request.lastPage = 8;
    BatchTimeLeft left([this] { return clock; });
    left.plan(request);
    EXPECT_EQ(left.pagesLeft(), 6 + 4) << "pages 3-8 of ten, 3-6 of six; 0x77 is not listed";

    // A document the plan does not know counts for the rate, not for what is left.
    left.documentStarted(Doc(0x77));
    clock += 1'000;
    left.pageDone(1, 3);
    clock += 1'000;
    left.pageDone(3, 3);
    left.documentFinished(Doc(0x77));
    EXPECT_EQ(left.pagesLeft(), 10);
    EXPECT_NEAR(left.pagesPerSecond(), 1.5, 1e-9);
    EXPECT_EQ(left.secondsLeft(), 7);
}

TEST_F(BatchTimeLeftTest, HostileListingsStayBounded) {
    DocumentTable& table = NetworkDocumentTable();
    table.entries[0].pages = -5;
    table.entries[1].pages = 2'000'000'000;
    table.entries[4].pages = 2'000'000'000;
    table.count = kDocumentTableSize + 10;
    BatchTimeLeft left([this] { return clock; });
    left.plan(request);
    EXPECT_EQ(left.pagesLeft(), 4'000'000'000LL) << "no negative count, no overflow";
}

}  // namespace
