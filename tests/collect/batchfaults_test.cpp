// Faults during a batch: the device stops answering in the middle, a page arrives corrupt, the
// destination fills up.
// The right documents stay in the box, the message says what happened, nothing is lost.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>

#include "tests/collect/batchfixture.h"
#include "tools/mfpsim/simulatorstore.h"

namespace {

bool privateMounts = false;

}  // namespace

void SetPrivateMounts(bool value) {
    privateMounts = value;
}

namespace {

// Makes the device drop every connection once the second document starts.
class DropOnSecondDocument : public IBatchObserver {
  public:
    explicit DropOnSecondDocument(SimulatorProcess& simulator) : simulator_(simulator) {}
    void documentStarted(int k, int, const DocumentResult&) override {
        if (k == 2) {
            ASSERT_TRUE(simulator_.setMisbehaviour({"drop:all"}));
        }
    }

  private:
    SimulatorProcess& simulator_;
};

TEST_F(BatchTest, ADeviceThatDropsDuringDocumentTwoEndsTheBatchAndTheRerunFinishesIt) {
    ShortenTransportLimits();
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    request.deleteAfterSave = true;
    DropOnSecondDocument observer(*simulator);
    const BatchResult result = RunBatch(request, &observer, nullptr);
    EXPECT_EQ(result.kind, BatchResult::DeviceLost);
    EXPECT_TRUE(result.message.contains(QStringLiteral("stopped answering")))
        << result.message.toStdString();
    ASSERT_EQ(result.documents.size(), 2u);
    EXPECT_EQ(result.documents[0].kind, DocumentResult::Saved);
    EXPECT_TRUE(result.documents[0].deleted);
    // Document two's pages may have arrived while document one was converted, before the
    // device dropped: then it is saved but, the device gone, never deleted.
    EXPECT_NE(result.documents[1].kind, DocumentResult::AlreadySaved);
    EXPECT_FALSE(result.documents[1].deleted);
    EXPECT_FALSE(Stored(0x101));
    EXPECT_TRUE(Stored(0x102));
    EXPECT_TRUE(Stored(0x103));
    const int savedBefore = static_cast<int>(OutputNames().size());
    EXPECT_EQ(savedBefore, result.documents[1].kind == DocumentResult::Saved ? 2 : 1);

    ASSERT_TRUE(simulator->setMisbehaviour({}));
    const BatchResult rerun = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(rerun.kind, BatchResult::Done) << rerun.message.toStdString();
    ASSERT_EQ(rerun.documents.size(), 2u);
    for (const DocumentResult& doc : rerun.documents) {
        EXPECT_NE(doc.kind, DocumentResult::Failed) << doc.reason.toStdString();
        EXPECT_TRUE(doc.deleted);
    }
    EXPECT_FALSE(Stored(0x102));
    EXPECT_FALSE(Stored(0x103));
    EXPECT_EQ(OutputNames().size(), 3);
}

TEST_F(BatchTest, ACorruptPageKeepsItsDocumentAndTheBatchGoesOn) {
    SeedThreeDocuments(store_.path());
    // Page 2 of the middle document loses its second half.
    {
        SimulatorStore store(store_.path());
        const auto document = store.findDocument(0x102);
        ASSERT_TRUE(document.has_value());
        const std::filesystem::path page = store.pagePath(*document, 2);
        std::filesystem::resize_file(page, std::filesystem::file_size(page) / 2);
    }
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    request.deleteAfterSave = true;
    const BatchResult result = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
    ASSERT_EQ(result.documents.size(), 3u);
    EXPECT_EQ(result.documents[1].kind, DocumentResult::Failed);
    EXPECT_TRUE(result.documents[1].reason.contains(QStringLiteral("2")))
        << result.documents[1].reason.toStdString();
    EXPECT_TRUE(Stored(0x102));
    EXPECT_FALSE(Stored(0x101));
    EXPECT_FALSE(Stored(0x103));
    EXPECT_EQ(OutputNames().size(), 2);
    EXPECT_EQ(Deletes(), 2);
}

TEST_F(BatchTest, AFullDestinationKeepsTheDocumentThatDidNotFitAndGoesOn) {
    SeedThreeDocuments(store_.path());
    // Document 0x102 gets pages far larger than the room left.
    AddSmallDocument(store_.path(), 0x102, 2, true, "2026/01/02 08:00:00", 1200, 900);
    ASSERT_TRUE(out_.isValid());
    const std::string folder = out_.path().toStdString();
    rlimit saved{};
    bool limited = false;
    if (privateMounts) {
        ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=96k"), 0);
    } else {
        // Without a file system of our own: no file may grow past 48 KiB.
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 48 * 1024;
        // A write past the limit must fail with EFBIG, not end the test process.
        ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        limited = true;
    }
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    request.deleteAfterSave = true;
    const BatchResult result = RunBatch(request, nullptr, nullptr);
    if (limited) {
        ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    const QStringList names = OutputNames();
    if (privateMounts) {
        ::umount2(folder.c_str(), MNT_DETACH);
    }
    ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
    ASSERT_EQ(result.documents.size(), 3u);
    EXPECT_EQ(result.documents[0].kind, DocumentResult::Saved);
    EXPECT_EQ(result.documents[1].kind, DocumentResult::Failed);
    EXPECT_FALSE(result.documents[1].reason.isEmpty());
    EXPECT_EQ(result.documents[2].kind, DocumentResult::Saved);
    EXPECT_FALSE(Stored(0x101));
    EXPECT_TRUE(Stored(0x102));
    EXPECT_FALSE(Stored(0x103));
    // Only the two whole documents: no partial file, no staged leftovers.
    EXPECT_EQ(names.size(), 2) << names.join(u' ').toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("1 failed"))) << result.message.toStdString();
}

}  // namespace
