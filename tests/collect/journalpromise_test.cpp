// What a journal record proves, run as whole batches against the simulator: one test a
// situation in which a journal that trusts too much loses a document or a file. Every one checks
// the promise on top of its own expectations:
//   - a document that left its box has a complete output of every page in the folder;
//   - no file that was there before lost its bytes, inside the folder or outside it, and nothing
//     was written outside it.
// The destination is a folder inside the test's folder, so that "outside" is a real place.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <fstream>
#include <map>

#include "collect/journal.h"
#include "device/deviceaccess.h"
#include "tests/collect/batchfixture.h"
#include "tests/support/outputfiles.h"
#include "tools/mfpsim/simulatorstore.h"

namespace {

constexpr std::uint32_t kDocuments[] = {0x101, 0x102, 0x103};
const QString kIdentity = QStringLiteral("name:Velnor MFP");

QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Every regular file under a folder (links not followed) with its bytes; the journal and its
// lock left out, as the batch writes them.
std::map<QString, QByteArray> FilesUnder(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (!it.fileInfo().isSymLink() && name != BatchJournal::fileName() &&
            name != BatchJournal::lockFileName()) {
            files[path] = testfiles::ReadAll(path);
        }
    }
    return files;
}

class JournalPromiseTest : public BatchTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(out_.isValid());
        dest_ = out_.path() + QStringLiteral("/dest");
        outside_ = out_.path() + QStringLiteral("/victim.pdf");
        ASSERT_TRUE(QDir().mkpath(dest_));
        QFile victim(outside_);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("%PDF-1.4 someone else's file\n");
    }

    BatchRequest request(bool deleteAfterSave) const {
        BatchRequest request = Request();
        request.destination = dest_;
        request.deleteAfterSave = deleteAfterSave;
        return request;
    }

    // Remembers the files and the stored documents' pages before a run.
    void remember() {
        filesBefore_ = FilesUnder(out_.path());
        pagesBefore_.clear();
        for (const std::uint32_t fileId : listed()) {
            const auto document = SimulatorStore(store_.path()).findDocument(fileId);
            for (int page = 1; page <= document->pages; ++page) {
                pagesBefore_[fileId].push_back(StoredPage(fileId, page));
            }
        }
    }

    std::vector<std::uint32_t> listed() const {
        std::vector<std::uint32_t> ids;
        for (const StoredDocument& document : SimulatorStore(store_.path()).documents(5)) {
            ids.push_back(document.fileId);
        }
        return ids;
    }

    // The promise, against what remember() saw.
    void expectPromiseKept() const {
        const std::map<QString, QByteArray> now = FilesUnder(out_.path());
        for (const auto& [path, bytes] : filesBefore_) {
            const auto found = now.find(path);
            EXPECT_TRUE(found != now.end() && found->second == bytes)
                << path.toStdString() << " lost its bytes";
        }
        for (const auto& [path, bytes] : now) {
            EXPECT_TRUE(path.startsWith(dest_ + u'/') || filesBefore_.count(path) != 0)
                << path.toStdString() << " was written outside the folder";
        }
        std::vector<std::vector<std::string>> outputs;
        std::vector<std::string> jpegs;
        for (const auto& [path, bytes] : now) {
            if (path.endsWith(QStringLiteral(".pdf")) && path.startsWith(dest_ + u'/')) {
                outputs.push_back(PdfImages(path));
            } else if (path.endsWith(QStringLiteral(".jpg"))) {
                jpegs.push_back(bytes.toStdString());
            }
        }
        for (const auto& [fileId, pages] : pagesBefore_) {
            if (Stored(fileId)) {
                continue;
            }
            const bool asPdf = std::find(outputs.begin(), outputs.end(), pages) != outputs.end();
            const bool asJpegs = std::all_of(pages.begin(), pages.end(), [&](const std::string& page) {
                return std::find(jpegs.begin(), jpegs.end(), page) != jpegs.end();
            });
            EXPECT_TRUE(asPdf || asJpegs)
                << std::hex << fileId << " left its box without a complete output";
        }
    }

    // Replaces the box's documents by others of the same file ids, timestamps and page counts:
    // a device whose ids and clock started again.
    void resetDevice(const std::string& timestampPrefix) {
        SimulatorStore store(store_.path());
        for (const std::uint32_t fileId : kDocuments) {
            store.deleteDocument(fileId);
        }
        int day = 1;
        for (const std::uint32_t fileId : kDocuments) {
            // Other pages: the page maker's pattern follows the size.
            AddSmallDocument(store_.path(), fileId, 2, true,
                             timestampPrefix + std::to_string(day++) + " 08:00:00", 72, 40);
        }
    }

    QStringList destNames() const {
        QStringList names = QDir(dest_).entryList(QDir::Files | QDir::System, QDir::Name);
        return names;
    }

    QString dest_;
    QString outside_;
    std::map<QString, QByteArray> filesBefore_;
    std::map<std::uint32_t, std::vector<std::string>> pagesBefore_;
};

// After a reset the device counts file ids from the start again. Its new documents share the
// old ones' keys; the records of the old ones must not make them "already saved".
TEST_F(JournalPromiseTest, ADeviceResetNeverSkipsOrDeletesItsNewDocumentsUnsaved) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    struct Row {
        const char* name;
        bool firstRunDeletes;
        std::string resetTimestamps;  // "2026/01/0": the very keys of the first documents
    };
    const Row rows[] = {
        {"clock not set, earlier documents deleted", true, "2000/01/0"},
        {"same keys, earlier documents deleted", true, "2026/01/0"},
        {"same keys, earlier documents saved and kept", false, "2026/01/0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SeedThreeDocuments(store_.path());
        ASSERT_EQ(RunBatch(request(row.firstRunDeletes), nullptr, nullptr).kind, BatchResult::Done);
        resetDevice(row.resetTimestamps);
        remember();
        simulator->clearRequests();
        const BatchResult after = RunBatch(request(true), nullptr, nullptr);
        ASSERT_EQ(after.kind, BatchResult::Done) << after.message.toStdString();
        ASSERT_EQ(after.documents.size(), 3u);
        for (const DocumentResult& doc : after.documents) {
            EXPECT_EQ(doc.kind, DocumentResult::Saved) << doc.reason.toStdString();
            EXPECT_TRUE(doc.deleted);
        }
        EXPECT_EQ(DownloadTargets().size(), row.firstRunDeletes ? 6u : 9u);
        expectPromiseKept();
    }
}

// The journal knows an MFP by its own name: moved to another address or port it is the same MFP.
TEST_F(JournalPromiseTest, TheSameMfpAtAnotherPortFindsItsDocumentsSaved) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    ASSERT_EQ(RunBatch(request(false), nullptr, nullptr).kind, BatchResult::Done);
    const QStringList names = destNames();

    SimulatorProcess moved(SimulatorOptions{.store = store_.path(), .seedDemo = false, .misbehave = {},
                                            .extraArgs = {}});
    ASSERT_TRUE(moved.running()) << moved.error();
    ASSERT_NE(moved.port(), simulator->port());
    mfp.httpPortNumber = moved.port();
    QStringList boxes;
    ASSERT_EQ(DeviceAccess::ListBoxes(mfp, boxes), 1);
    remember();
    moved.clearRequests();
    const BatchResult result = RunBatch(request(true), nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
    for (const DocumentResult& doc : result.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::AlreadySaved) << doc.reason.toStdString();
        EXPECT_TRUE(doc.deleted);
    }
    EXPECT_EQ(destNames(), names);
    // Nothing downloaded but the three first pages that prove the records.
    int downloads = 0;
    for (const LoggedRequest& logged : moved.requests()) {
        if (logged.target.rfind("/loadimg.cgi", 0) == 0) {
            EXPECT_NE(logged.target.find("PageNumber=1"), std::string::npos) << logged.target;
            ++downloads;
        }
    }
    EXPECT_EQ(downloads, 3);
    expectPromiseKept();
}

// A device that sends no name of its own cannot be told from another: its records are neither
// written nor believed, every run saves everything, and that is said.
TEST_F(JournalPromiseTest, AnMfpWithoutAnOwnNameIsSavedAnewEveryTime) {
    SeedThreeDocuments(store_.path());
    ASSERT_TRUE(SimulatorStore(store_.path()).setDeviceName("Velnor MFP", false));
    StartDevice(false, 1, QStringLiteral("Scans"));
    for (int run = 1; run <= 2; ++run) {
        const BatchResult result = RunBatch(request(false), nullptr, nullptr);
        ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
        EXPECT_TRUE(result.journalProblem.contains(QStringLiteral("no name of its own")))
            << result.journalProblem.toStdString();
        for (const DocumentResult& doc : result.documents) {
            EXPECT_EQ(doc.kind, DocumentResult::Saved) << run;
        }
    }
    EXPECT_EQ(destNames().size(), 6);
    // Delete after save still works on what this run saved.
    remember();
    const BatchResult deleting = RunBatch(request(true), nullptr, nullptr);
    ASSERT_EQ(deleting.kind, BatchResult::Done) << deleting.message.toStdString();
    for (const DocumentResult& doc : deleting.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::Saved);
        EXPECT_TRUE(doc.deleted) << doc.reason.toStdString();
    }
    expectPromiseKept();
}

// Records whose file is not a plain name in the folder, or not a regular file there, prove
// nothing, however well their sizes and hashes match: the document is saved anew, and the file
// they name is neither written nor removed.
TEST_F(JournalPromiseTest, ARecordNamingAFileOutsideTheFolderIsVoid) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    const QByteArray victim = testfiles::ReadAll(outside_);
    const QByteArray firstPage = Sha256(QByteArray::fromStdString(StoredPage(0x101, 1)));
    ASSERT_TRUE(QFile::link(outside_, dest_ + QStringLiteral("/link.pdf")));
    struct Row {
        const char* name;
        QString recorded;
    };
    const Row rows[] = {{"parent", QStringLiteral("../victim.pdf")},
                        {"absolute", outside_},
                        {"link inside", QStringLiteral("link.pdf")}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SeedThreeDocuments(store_.path());
        QFile::remove(dest_ + u'/' + BatchJournal::fileName());
        // A journal as a run would write it, but for the file's name.
        QJsonObject saved{{QStringLiteral("kind"), QStringLiteral("saved")},
                          {QStringLiteral("mfp"), kIdentity},
                          {QStringLiteral("box"), QStringLiteral("Scans")},
                          {QStringLiteral("fileId"), 0x101},
                          {QStringLiteral("timestamp"), QStringLiteral("2026/01/01 08:00:00")},
                          {QStringLiteral("pages"), 2},
                          {QStringLiteral("first"), 1},
                          {QStringLiteral("last"), 2},
                          {QStringLiteral("firstPageSha256"), QString::fromLatin1(firstPage.toHex())},
                          {QStringLiteral("files"),
                           QJsonArray{QJsonObject{{QStringLiteral("name"), row.recorded},
                                                  {QStringLiteral("size"), victim.size()},
                                                  {QStringLiteral("sha256"),
                                                   QString::fromLatin1(Sha256(victim).toHex())}}}}};
        const QByteArray json = QJsonDocument(saved).toJson(QJsonDocument::Compact);
        QFile journal(dest_ + u'/' + BatchJournal::fileName());
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write("velnor-journal 1\n" + Sha256(json).toHex().left(16) + ' ' + json + '\n');
        journal.close();

        remember();
        simulator->clearRequests();
        const BatchResult result = RunBatch(request(true), nullptr, nullptr);
        ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
        ASSERT_EQ(result.documents.size(), 3u);
        EXPECT_EQ(result.documents[0].fileId, 0x101u);
        EXPECT_EQ(result.documents[0].kind, DocumentResult::Saved);
        EXPECT_TRUE(result.documents[0].deleted);
        EXPECT_EQ(DownloadTargets().size(), 6u);
        EXPECT_EQ(testfiles::ReadAll(outside_), victim);
        EXPECT_TRUE(QFileInfo(dest_ + QStringLiteral("/link.pdf")).isSymLink());
        expectPromiseKept();
    }
}

// A save that failed names nothing: another document takes the name it would have had, and the
// retry takes a free one, in the format and with the template asked for now.
TEST_F(JournalPromiseTest, AFailedSaveClaimsNoNameAndItsRetryTakesTodaysFormatAndTemplate) {
    SeedThreeDocuments(store_.path());
    const std::string page2 = StoredPage(0x101, 2);
    const auto breakPage = [&](bool broken) {
        SimulatorStore store(store_.path());
        const std::filesystem::path path = store.pagePath(*store.findDocument(0x101), 2);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << (broken ? page2.substr(0, page2.size() / 2) : page2);
    };
    breakPage(true);
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest first = request(true);
    first.nameTemplate = QStringLiteral("{box}");  // one name for all: each takes the next free
    remember();
    const BatchResult failed = RunBatch(first, nullptr, nullptr);
    ASSERT_EQ(failed.kind, BatchResult::Done) << failed.message.toStdString();
    EXPECT_EQ(failed.documents[0].kind, DocumentResult::Failed);
    EXPECT_EQ(destNames(), (QStringList{QStringLiteral("Scans-2.pdf"), QStringLiteral("Scans.pdf")}));
    expectPromiseKept();

    // Tried again as it failed: the names of the others are theirs.
    breakPage(false);
    remember();
    const BatchResult same = RunBatch(first, nullptr, nullptr);
    ASSERT_EQ(same.documents.size(), 1u);
    EXPECT_EQ(same.documents[0].kind, DocumentResult::Saved);
    EXPECT_TRUE(same.documents[0].deleted);
    EXPECT_EQ(QFileInfo(same.documents[0].files.at(0).path).fileName(), QStringLiteral("Scans-3.pdf"));
    expectPromiseKept();

    // A failure, then the retry after a change to JPEG pages and another template.
    AddSmallDocument(store_.path(), 0x104, 2, true, "2026/01/04 08:00:00");
    const std::string page104 = StoredPage(0x104, 2);
    {
        SimulatorStore store(store_.path());
        std::ofstream(store.pagePath(*store.findDocument(0x104), 2), std::ios::binary | std::ios::trunc)
            << page104.substr(0, page104.size() / 3);
    }
    ASSERT_EQ(RunBatch(first, nullptr, nullptr).documents.at(0).kind, DocumentResult::Failed);
    {
        SimulatorStore store(store_.path());
        std::ofstream(store.pagePath(*store.findDocument(0x104), 2), std::ios::binary | std::ios::trunc)
            << page104;
    }
    BatchRequest changed = request(true);
    changed.colourFormat = 1;
    changed.nameTemplate = QStringLiteral("{file}-again");
    remember();
    const BatchResult retried = RunBatch(changed, nullptr, nullptr);
    ASSERT_EQ(retried.documents.size(), 1u);
    ASSERT_EQ(retried.documents[0].kind, DocumentResult::Saved) << retried.documents[0].reason.toStdString();
    QStringList retriedNames;
    for (const DocumentResult::File& file : retried.documents[0].files) {
        retriedNames.append(QFileInfo(file.path).fileName());
    }
    EXPECT_EQ(retriedNames, (QStringList{QStringLiteral("260-again-1.jpg"), QStringLiteral("260-again-2.jpg")}));
    expectPromiseKept();
}

// A part saved first is a part: a range never stands for the document, and is never deleted on.
TEST_F(JournalPromiseTest, ARangeIsRecordedAsARangeAndNeverTakenForTheWhole) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    BatchRequest part = request(true);
    part.fileIds = {0x102};
    part.firstPage = 1;
    part.lastPage = 1;
    part.skipJournaled = false;
    remember();
    const BatchResult saved = RunBatch(part, nullptr, nullptr);
    ASSERT_EQ(saved.documents.size(), 1u);
    EXPECT_EQ(saved.documents[0].kind, DocumentResult::Saved);
    EXPECT_FALSE(saved.documents[0].deleted);
    EXPECT_TRUE(saved.documents[0].deleteFailed);
    EXPECT_TRUE(Stored(0x102));
    EXPECT_EQ(Deletes(), 0);
    {
        BatchJournal journal;
        ASSERT_EQ(journal.open(dest_), BatchJournal::Status::Ok);
        const JournalKey key{kIdentity, QStringLiteral("Scans"), 0x102,
                             QStringLiteral("2026/01/02 08:00:00"), 2};
        EXPECT_EQ(journal.find(key), nullptr);
        ASSERT_NE(journal.find(key, 1, 1), nullptr);
        EXPECT_EQ(journal.find(key, 1, 1)->state, JournalEntry::Saved);
    }
    expectPromiseKept();

    remember();
    simulator->clearRequests();
    const BatchResult whole = RunBatch(request(true), nullptr, nullptr);
    ASSERT_EQ(whole.kind, BatchResult::Done) << whole.message.toStdString();
    for (const DocumentResult& doc : whole.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::Saved) << std::hex << doc.fileId;
        EXPECT_TRUE(doc.deleted);
    }
    EXPECT_EQ(DownloadTargets().size(), 6u);
    expectPromiseKept();
}

// A listing that claims two million pages: the document fails, the journal stays a few hundred
// bytes and readable, and the next run works from it.
TEST_F(JournalPromiseTest, TwoMillionListedPagesLeaveTheJournalSmallAndReadable) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"), {"pages:LIST:2000000"});
    remember();
    const BatchResult result = RunBatch(request(true), nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
    for (const DocumentResult& doc : result.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::Failed);
        EXPECT_FALSE(doc.deleted);
    }
    EXPECT_LT(QFileInfo(dest_ + u'/' + BatchJournal::fileName()).size(), 4096);
    expectPromiseKept();

    ASSERT_TRUE(simulator->setMisbehaviour({}));
    const BatchResult next = RunBatch(request(true), nullptr, nullptr);
    ASSERT_EQ(next.kind, BatchResult::Done) << next.message.toStdString();
    EXPECT_TRUE(next.journalProblem.isEmpty()) << next.journalProblem.toStdString();
    for (const DocumentResult& doc : next.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::Saved);
        EXPECT_TRUE(doc.deleted);
    }
    expectPromiseKept();
}

// A journal whose lines end in CR LF (copied through another system) still serves.
TEST_F(JournalPromiseTest, ACrLfJournalIsRead) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    ASSERT_EQ(RunBatch(request(false), nullptr, nullptr).kind, BatchResult::Done);
    const QString path = dest_ + u'/' + BatchJournal::fileName();
    QByteArray bytes = testfiles::ReadAll(path);
    bytes.replace("\n", "\r\n");
    QFile journal(path);
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(bytes);
    journal.close();

    remember();
    simulator->clearRequests();
    const BatchResult result = RunBatch(request(false), nullptr, nullptr);
    ASSERT_EQ(result.kind, BatchResult::Done) << result.message.toStdString();
    EXPECT_TRUE(result.journalProblem.isEmpty());
    for (const DocumentResult& doc : result.documents) {
        EXPECT_EQ(doc.kind, DocumentResult::AlreadySaved);
    }
    EXPECT_TRUE(DownloadTargets().empty());
    expectPromiseKept();
}

// An unreadable journal refuses delete after save, says so in the result, and nothing is lost.
TEST_F(JournalPromiseTest, AnUnreadableJournalIsReportedAndRefusesTheDelete) {
    SeedThreeDocuments(store_.path());
    StartDevice(false, 1, QStringLiteral("Scans"));
    QFile journal(dest_ + u'/' + BatchJournal::fileName());
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("not a journal\n");
    journal.close();
    remember();
    const BatchResult refused = RunBatch(request(true), nullptr, nullptr);
    EXPECT_EQ(refused.kind, BatchResult::Refused);
    EXPECT_TRUE(refused.message.contains(BatchJournal::fileName())) << refused.message.toStdString();
    EXPECT_TRUE(simulator->requests().empty());
    const BatchResult saved = RunBatch(request(false), nullptr, nullptr);
    ASSERT_EQ(saved.kind, BatchResult::Done);
    EXPECT_TRUE(saved.journalProblem.contains(BatchJournal::fileName()));
    EXPECT_EQ(Deletes(), 0);
    expectPromiseKept();
}

}  // namespace
