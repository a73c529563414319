// The next document's pages download while the current one is converted: the device still sees
// one exchange at a time, the pages of the next document arrive before the current one is
// deleted, and a cancel during those downloads stops them at once and leaves nothing behind.

#include <gtest/gtest.h>

#include <QDirIterator>

#include <atomic>
#include <chrono>
#include <map>

#include "app/folders/workfolders.h"
#include "platform/textconv.h"
#include "tests/collect/batchfixture.h"

namespace {

// The document a page download is for, by the FileID in its query.
std::uint32_t FileIdOf(const std::string& target) {
    const std::size_t at = target.find("FileID=");
    return at == std::string::npos ? 0u
                                   : static_cast<std::uint32_t>(
                                         std::stoul(target.substr(at + 7, 8), nullptr, 16));
}

int FilesIn(const QString& folder) {
    int files = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next()) {
        ++files;
    }
    return files;
}

TEST_F(BatchTest, TheNextDocumentsPagesArriveBeforeTheCurrentOneIsDeleted) {
    const std::filesystem::path store = store_.path();
    AddSmallDocument(store, 0x101, 3, true, "2026/01/01 10:00:00");
    AddSmallDocument(store, 0x102, 2, false, "2026/01/02 10:00:00");
    AddSmallDocument(store, 0x103, 3, true, "2026/01/03 10:00:00");
    StartDevice(false, 1, QStringLiteral("Scans"));
    simulator->clearRequests();
    BatchRequest request = Request();
    request.deleteAfterSave = true;
    const BatchResult result = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
    ASSERT_EQ(result.documents.size(), 3u);
    for (const DocumentResult& doc : result.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::Saved) << doc.reason.toStdString();
        EXPECT_TRUE(doc.deleted);
    }
    EXPECT_EQ(OutputNames().size(), 3);

    // In the order the device received them: each page once, the documents one after the other,
    // and document k + 1's pages all before document k's DELETE, which comes after them.
    std::vector<std::uint32_t> downloads;
    std::map<std::uint32_t, std::size_t> lastDownload;
    std::vector<std::size_t> deletes;
    const std::vector<LoggedRequest> requests = simulator->requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].target.rfind("/loadimg.cgi", 0) == 0) {
            downloads.push_back(FileIdOf(requests[i].target));
            lastDownload[downloads.back()] = i;
        } else if (requests[i].command == "DELETE") {
            deletes.push_back(i);
        }
    }
    EXPECT_EQ(downloads, (std::vector<std::uint32_t>{0x101, 0x101, 0x101, 0x102, 0x102, 0x103,
                                                      0x103, 0x103}));
    ASSERT_EQ(deletes.size(), 3u);
    EXPECT_LT(lastDownload[0x102], deletes[0]);
    EXPECT_LT(lastDownload[0x103], deletes[1]);
    EXPECT_EQ(FilesIn(platform::toQString(SaveFolder())), 0);
}

// Cancels the batch once the first document is finished, while the second one's pages trickle.
class CancelAfterFirst : public IBatchObserver {
  public:
    explicit CancelAfterFirst(std::atomic<std::int32_t>& cancel) : cancel_(cancel) {}
    void documentFinished(int k, int, const DocumentResult&) override {
        if (k == 1) {
            cancel_.store(1);
        }
    }

  private:
    std::atomic<std::int32_t>& cancel_;
};

TEST_F(BatchTest, ACancelWhileTheNextPagesDownloadStopsThemAndKeepsTheDocument) {
    const std::filesystem::path store = store_.path();
    AddSmallDocument(store, 0x101, 2, true, "2026/01/01 10:00:00");
    AddSmallDocument(store, 0x102, 2, true, "2026/01/02 10:00:00", 640, 480);
    // The first document's two pages come at once, the next ones at 8 bytes a second.
    StartDevice(false, 1, QStringLiteral("Scans"), {"trickle:loadimg:8@2"});
    // Without a delete: a delete waits for the pages ahead, so the first document would only
    // finish once the second one's trickle ended.
    BatchRequest request = Request();
    std::atomic<std::int32_t> cancel{0};
    CancelAfterFirst observer(cancel);
    const auto started = std::chrono::steady_clock::now();
    const BatchResult result = RunBatch(request, &observer, &cancel);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.kind, BatchResult::Cancelled) << result.message.toStdString();
    ASSERT_EQ(result.documents.size(), 1u);
    EXPECT_EQ(result.documents[0].kind, DocumentResult::Saved);
    EXPECT_TRUE(Stored(0x101));
    EXPECT_TRUE(Stored(0x102));
    EXPECT_EQ(OutputNames().size(), 1);
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(FilesIn(platform::toQString(SaveFolder())), 0);
}

}  // namespace
