// Whole batches against the simulator: the demo box in every format pair, checked by independent
// readers; runs that follow skip what is saved; delete after save; refusals before anything is
// sent; cancel.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/folders/workfolders.h"
#include "collect/journal.h"
#include "tests/collect/batchfixture.h"
#include "tests/support/outputfiles.h"
#include "tools/mfpsim/simulatorstore.h"

namespace {

// The demo box "Scans": two colour documents (3 and 1 pages) and one black-and-white (2 pages).
constexpr std::uint32_t kReport = 0x0001A2F3;
// The test checks only the first and last position of the run by id.
constexpr std::uint32_t kContract = 0x0001A2F4;
constexpr std::uint32_t kPhotos = 0x0001A2F5;

// Linear search returning the first match or nullptr; the pointer points into result.documents and
// is valid only while that result lives unchanged.
const DocumentResult* Find(const BatchResult& result, std::uint32_t fileId) {
    for (const DocumentResult& doc : result.documents) {
        if (doc.fileId == fileId) {
            return &doc;
        }
    }
    return nullptr;
}

// By the checks in the test below, colourFormat 1 gives one JPEG file per page of a colour
// document, monoFormat 1 gives one multi-page TIFF for a black-and-white one, and 0 gives a PDF in
// either case.
struct FormatPair {
    const char* name;
    int colourFormat;
    int monoFormat;
};

// Lets gtest print a row by its name instead of raw bytes.
void PrintTo(const FormatPair& row, std::ostream* out) {
    *out << row.name;
}

class DemoBoxTest : public BatchTest, public testing::WithParamInterface<FormatPair> {};

TEST_P(DemoBoxTest, SavesEveryDocumentOnceAndSkipsThemNextTime) {
    StartDevice(true, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    request.colourFormat = GetParam().colourFormat;
    request.monoFormat = GetParam().monoFormat;
    // No observer and no cancel flag are passed.
    const BatchResult first = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(first.kind, BatchResult::Done) << first.message.toStdString();
    ASSERT_EQ(first.documents.size(), 3u);
    // Oldest first: the photos (10/28), the report (11/03), the contract (11/20).
    EXPECT_EQ(first.documents[0].fileId, kPhotos);
    EXPECT_EQ(first.documents[2].fileId, kContract);
    for (const DocumentResult& doc : first.documents) {
        ASSERT_EQ(doc.kind, DocumentResult::Saved) << doc.reason.toStdString();
        EXPECT_FALSE(doc.deleted);
        // Only colour documents under colourFormat 1 are split into one file per page; e.g. the
        // 3-page colour document gives 3 files, while the 2-page black-and-white one still gives
        // 1.
        const bool jpegPages = doc.colour && request.colourFormat == 1;
        ASSERT_EQ(doc.files.size(), jpegPages ? static_cast<std::size_t>(doc.pages) : 1u);
        for (std::size_t i = 0; i < doc.files.size(); ++i) {
            const QString& path = doc.files[i].path;
            // The size reported in the result must equal the size on disk.
            EXPECT_EQ(QFileInfo(path).size(), doc.files[i].size);
            if (jpegPages) {
                // Files are in page order, so file i holds page i + 1, since pages count from 1.
                EXPECT_EQ(testfiles::ReadAll(path).toStdString(),
                          StoredPage(doc.fileId, static_cast<int>(i) + 1));
            } else if (!doc.colour && request.monoFormat == 1) {
                // A multi-page TIFF must have one directory per page.
                EXPECT_EQ(testfiles::TiffDirectories(path), doc.pages) << path.toStdString();
            } else {
                // The PDF must pass the check and have one page per document page before its
                // images are compared.
                ASSERT_EQ(testfiles::CheckedPdfPages(path), doc.pages) << path.toStdString();
                if (doc.colour) {
                    // The page images are the stored JPEG files, byte for byte.
                    const std::vector<std::string> images = PdfImages(path);
                    ASSERT_EQ(images.size(), static_cast<std::size_t>(doc.pages));
                    for (int page = 1; page <= doc.pages; ++page) {
                        EXPECT_EQ(images[static_cast<std::size_t>(page - 1)],
                                  StoredPage(doc.fileId, page));
                    }
                }
            }
        }
    }
    // One download per page: 3 + 1 + 2 = 6 for the demo box.
    EXPECT_EQ(DownloadTargets().size(), 6u);
    // Kept to show that the second run neither adds nor renames any file.
    const QStringList names = OutputNames();

    // Clearing the log makes DownloadTargets count only the second run's requests.
    simulator->clearRequests();
    const BatchResult second = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(second.kind, BatchResult::Done) << second.message.toStdString();
    ASSERT_EQ(second.documents.size(), 3u);
    for (const DocumentResult& doc : second.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::AlreadySaved);
    }
    // The second run decides that each document is already saved without fetching a single page.
    EXPECT_TRUE(DownloadTargets().empty());
    EXPECT_EQ(OutputNames(), names);
    // The summary counts the documents skipped.
    EXPECT_TRUE(second.message.contains(QStringLiteral("3 already saved")))
        << second.message.toStdString();
}

// The name lambda gives each instance the row's name, e.g.
// Formats/DemoBoxTest.SavesEveryDocumentOnceAndSkipsThemNextTime/JpegAndTiff.
INSTANTIATE_TEST_SUITE_P(Formats, DemoBoxTest,
                         testing::Values(FormatPair{"PdfAndPdf", 0, 0},
                                         FormatPair{"JpegAndPdf", 1, 0},
                                         FormatPair{"PdfAndTiff", 0, 1},
                                         FormatPair{"JpegAndTiff", 1, 1}),
                         [](const testing::TestParamInfo<FormatPair>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BatchTest, ADocumentAddedBetweenRunsIsTheOnlyOneSavedNext) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    const BatchRequest request = Request();
    ASSERT_EQ(RunBatch(request, nullptr, nullptr).kind, BatchResult::Done);
    // The first run saves the three seeded documents as three files.
    ASSERT_EQ(OutputNames().size(), 3);

    // A one-page document with a later timestamp is added straight into the store between runs.
    AddSmallDocument(store_.path(), 0x104, 1, false, "2026/01/04 08:00:00");
    simulator->clearRequests();
    const BatchResult second = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(second.kind, BatchResult::Done) << second.message.toStdString();
    ASSERT_EQ(second.documents.size(), 4u);
    for (const DocumentResult& doc : second.documents) {
        EXPECT_EQ(doc.kind, doc.fileId == 0x104 ? DocumentResult::Saved
                                                : DocumentResult::AlreadySaved);
    }
    // Only the new document's single page is requested; the FileID in the target is the id as
    // eight hex digits.
    EXPECT_EQ(DownloadTargets(), std::vector<std::string>{"/loadimg.cgi?FileID=00000104&PageNumber=1"});
    EXPECT_EQ(OutputNames().size(), 4);
}

TEST_F(BatchTest, ASavedFileThatChangedIsSavedAgainUnderAFreeName) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    // Limiting the request to one id keeps one saved file to tamper with.
    request.fileIds = {0x102};
    const BatchResult first = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(first.kind, BatchResult::Done);
    ASSERT_EQ(first.documents.size(), 1u);
    const QString path = first.documents[0].files.at(0).path;
    QFile changed(path);
    ASSERT_TRUE(changed.open(QIODevice::Append));
    // Appending a byte makes the file on disk differ from what the first run saved, so the second
    // run no longer counts the document as saved.
    changed.write("x");
    changed.close();

    const BatchResult second = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(second.documents.size(), 1u);
    EXPECT_EQ(second.documents[0].kind, DocumentResult::Saved);
    // The new copy takes another name rather than overwriting the changed file.
    EXPECT_NE(second.documents[0].files.at(0).path, path);
    EXPECT_TRUE(QFileInfo(path).exists());  // the changed file is not ours to replace
}

TEST_F(BatchTest, DeleteAfterSaveRemovesExactlyTheSavedDocuments) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    // 0x999 is not in the store; 0x102 is stored but not asked for, so only 0x101 and 0x103 may be
    // deleted.
    request.fileIds = {0x103, 0x101, 0x999};
    request.deleteAfterSave = true;
    const BatchResult result = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
    ASSERT_EQ(result.documents.size(), 3u);
    const DocumentResult* missing = Find(result, 0x999);
    ASSERT_NE(missing, nullptr);
    // An id the device lacks ends up as a Failed entry with a reason instead of ending the batch.
    EXPECT_EQ(missing->kind, DocumentResult::Failed);
    EXPECT_FALSE(missing->reason.isEmpty());
    for (const std::uint32_t fileId : {0x101u, 0x103u}) {
        const DocumentResult* doc = Find(result, fileId);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->kind, DocumentResult::Saved);
        EXPECT_TRUE(doc->deleted);
        EXPECT_FALSE(Stored(fileId));
    }
    EXPECT_TRUE(Stored(0x102));
    // Deletes counts DELETE requests; two means the failed id and the unrequested document were
    // never sent one.
    EXPECT_EQ(Deletes(), 2);
    EXPECT_TRUE(result.message.contains(QStringLiteral("2 deleted"))) << result.message.toStdString();
    // The journal knows both as deleted.
    BatchJournal journal;
    // The journal is opened again from the destination folder after the batch.
    ASSERT_EQ(journal.open(out_.path()), BatchJournal::Status::Ok);
    const JournalEntry* entry =
        journal.find({QStringLiteral("name:Velnor MFP"), QStringLiteral("Scans"), 0x101,
                      QStringLiteral("2026/01/01 08:00:00"), 2});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->state, JournalEntry::Deleted);
}

// Deleting on an earlier run's record: the record's files are checked, and the first page is
// fetched once more to prove the record speaks of this document; nothing else is downloaded.
TEST_F(BatchTest, ADocumentSavedButNotDeletedIsDeletedOnceItsFirstPageProvesTheRecord) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    // The first run saves without deleting, so the second finds every document already saved.
    ASSERT_EQ(RunBatch(request, nullptr, nullptr).kind, BatchResult::Done);
    simulator->clearRequests();
    request.deleteAfterSave = true;
    const BatchResult result = RunBatch(request, nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done);
    for (const DocumentResult& doc : result.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::AlreadySaved);
        EXPECT_TRUE(doc.deleted);
    }
    // Exactly the first page of each document is fetched again, once each, and nothing else.
    EXPECT_EQ(DownloadTargets(), (std::vector<std::string>{
                                     "/loadimg.cgi?FileID=00000101&PageNumber=1",
                                     "/loadimg.cgi?FileID=00000102&PageNumber=1",
                                     "/loadimg.cgi?FileID=00000103&PageNumber=1"}));
    // One delete per document once its record was confirmed.
    EXPECT_EQ(Deletes(), 3);
}

// Each row changes the request or prepares the destination folder, then names text the refusal
// message must contain.
struct RefusalCase {
    const char* name;
    void (*change)(BatchRequest&, const QString& out);
    const char* mentions;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusalTest : public BatchTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NothingIsSent) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    // Delete after save is on for every row, the journal case relies on it.
    request.deleteAfterSave = true;
    GetParam().change(request, out_.path());
    const BatchResult result = RunBatch(request, nullptr, nullptr);
    EXPECT_EQ(result.kind, BatchResult::Refused);
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(GetParam().mentions)))
        << result.message.toStdString();
    EXPECT_TRUE(result.documents.empty());
    // A refusal must happen before any request reaches the simulator and before any file is
    // written.
    EXPECT_TRUE(simulator->requests().empty());
    EXPECT_TRUE(OutputNames().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusalTest,
    testing::Values(
        RefusalCase{"UnknownToken",
                    [](BatchRequest& r, const QString&) { r.nameTemplate = QStringLiteral("{bx}"); },
                    "{bx}"},
        RefusalCase{"MissingFolder",
                    [](BatchRequest& r, const QString& out) { r.destination = out + "/nowhere"; },
                    "does not exist"},
        RefusalCase{"UnreadableJournalWithDelete",
                    [](BatchRequest&, const QString& out) {
                        // A journal file whose contents the batch cannot read.
                        QFile journal(out + QStringLiteral("/.velnor-journal"));
                        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
                        // The explicit length 9 is needed: the literal starts with a NUL byte, so
                        // a length taken up to the first NUL would write nothing.
                        journal.write("\x00\x01garbage", 9);
                    },
                    "nothing is deleted"},
        RefusalCase{"LockFileIsAFolder",
                    [](BatchRequest&, const QString& out) {
                        // A folder in the lock file's place keeps the lock from being taken as a
                        // file.
                        ASSERT_TRUE(QDir(out).mkdir(QStringLiteral(".velnor-journal.lock")));
                    },
                    ".velnor-journal.lock"},
        RefusalCase{"WorkFolder",
                    [](BatchRequest& r, const QString&) {
                        // The destination becomes the application's own work folder.
                        r.destination = QString::fromStdU16String(SaveFolder());
                    },
                    "work folder"},
        RefusalCase{"UnlistedBox", [](BatchRequest& r, const QString&) { r.boxIndex = 40; },
                    "not among"},
        RefusalCase{"BadRange",
                    [](BatchRequest& r, const QString&) {
                        // A first page after the last page is an empty range.
                        r.firstPage = 3;
                        r.lastPage = 2;
                    },
                    "page range"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(BatchTest, AnUnreadableJournalWithoutDeleteSavesEverythingAndSaysSo) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    // A folder where the journal file belongs cannot be read as a journal; unlike the refusal
    // case, no delete is asked for here.
    ASSERT_TRUE(QDir(out_.path()).mkdir(QStringLiteral(".velnor-journal")));
    const BatchResult result = RunBatch(Request(), nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done);
    EXPECT_TRUE(result.journalProblem.contains(QStringLiteral("cannot be read")))
        << result.journalProblem.toStdString();
    // All three documents are saved anyway, and the problem is reported in journalProblem instead
    // of refusing.
    EXPECT_EQ(OutputNames().size(), 3);
    EXPECT_EQ(Deletes(), 0);
}

// Presses Cancel once the first page of the second document arrived.
class CancelOnSecondDocument : public IBatchObserver {
  public:
    // Holds a reference to the same flag passed to RunBatch, so the write in pageDone is what the
    // batch sees as Cancel.
    explicit CancelOnSecondDocument(std::atomic<std::int32_t>& cancel) : cancel_(cancel) {}
    // k is the 1-based position of the document now starting; the other arguments are ignored.
    void documentStarted(int k, int, const DocumentResult&) override { k_ = k; }
    // Every page report is logged before the check, so the page that triggers the cancel is logged
    // too.
    void pageDone(int page, int pages) override {
        pagesSeen.emplace_back(page, pages);
        if (k_ == 2 && page == 1) {
            cancel_ = 1;
        }
    }
    // Each entry is (page, pages) in the order reported.
    std::vector<std::pair<int, int>> pagesSeen;

  private:
    std::atomic<std::int32_t>& cancel_;
    // 0 until the first document starts.
    int k_ = 0;
};

TEST_F(BatchTest, ACancelKeepsWhatWasSavedAndLeavesNoPartialFile) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest request = Request();
    request.deleteAfterSave = true;
    std::atomic<std::int32_t> cancel{0};
    CancelOnSecondDocument observer(cancel);
    // Delete after save is on, so the first document is also deleted before the cancel.
    const BatchResult result = RunBatch(request, &observer, &cancel);
    EXPECT_EQ(result.kind, BatchResult::Cancelled);
    ASSERT_EQ(result.documents.size(), 2u);
    EXPECT_EQ(result.documents[0].kind, DocumentResult::Saved);
    EXPECT_TRUE(result.documents[0].deleted);
    EXPECT_EQ(result.documents[1].kind, DocumentResult::Failed);
    // The cancelled second document leaves no file, only the first one's.
    EXPECT_EQ(OutputNames().size(), 1);
    EXPECT_TRUE(Stored(0x102));
    EXPECT_TRUE(Stored(0x103));
    // Page 2 of the second document may already be on its way when the cancel is seen (pages
    // are checked beside the next download); its progress is never reported before page 1's.
    const std::vector<std::pair<int, int>> seen = observer.pagesSeen;
    ASSERT_GE(seen.size(), 3u);
    const std::vector<std::pair<int, int>> first(seen.begin(), seen.begin() + 3);
    // Both pages of the first 2-page document, then page 1 of the second.
    EXPECT_EQ(first, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {1, 2}}));
    // At most one more report, page 2 of the second document, which may arrive before the cancel
    // is seen.
    EXPECT_LE(seen.size(), 4u);
}

}  // namespace
