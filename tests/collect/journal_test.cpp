// The batch journal: records survive a reopen, a torn, damaged, oversized or invalid record is
// void and never fatal, a range is never the whole document, CRLF lines read, superseded records
// are compacted away, an unreadable journal or a lock that is no file is reported, and one
// folder's journal serves one run at a time.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "collect/journal.h"

namespace {

const JournalKey kFirst{QStringLiteral("name:Office MFP"), QStringLiteral("Scans"), 0x1A2F3,
                        QStringLiteral("2026/11/03 09:15:00"), 1};
const JournalKey kSecond{QStringLiteral("name:Office MFP"), QStringLiteral("Scans"), 0x1A2F4,
                         QStringLiteral("2026/11/20 14:02:10"), 2};
const QByteArray kPageHash(32, '\x11');

JournalFile File(const char* name) {
    return JournalFile{QString::fromUtf8(name), 1234, QByteArray(32, '\x5A')};
}

// A record line as the journal writes it, for records no run would write.
QByteArray Line(const QByteArray& json) {
    return QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex().left(16) + ' ' +
           json + '\n';
}

class JournalTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path() const { return QDir(folder.path()).filePath(BatchJournal::fileName()); }
    QByteArray content() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void setContent(const QByteArray& bytes) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Writes both documents' records in a journal of its own, then closes it.
    void writeTwoDocuments() const {
        BatchJournal journal;
        ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
        ASSERT_TRUE(journal.recordSaving(kFirst, 1, 1));
        ASSERT_TRUE(journal.recordSaved(kFirst, 1, 1, {File("a.pdf")}, kPageHash));
        ASSERT_TRUE(journal.recordDeleted(kFirst));
        ASSERT_TRUE(journal.recordSaving(kSecond, 1, 2));
        ASSERT_TRUE(journal.recordSaved(kSecond, 1, 2, {File("b-1.jpg"), File("b-2.jpg")}, {}));
    }
    QTemporaryDir folder;
};

TEST_F(JournalTest, RecordsSurviveAReopen) {
    writeTwoDocuments();
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.ignoredRecords(), 0);
    const JournalEntry* first = journal.find(kFirst);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state, JournalEntry::Deleted);
    ASSERT_EQ(first->files.size(), 1u);
    EXPECT_EQ(first->files[0].name, QStringLiteral("a.pdf"));
    EXPECT_EQ(first->files[0].size, 1234);
    EXPECT_EQ(first->files[0].sha256, QByteArray(32, '\x5A'));
    EXPECT_EQ(first->firstPageSha256, kPageHash);
    const JournalEntry* second = journal.find(kSecond);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->state, JournalEntry::Saved);
    EXPECT_EQ(second->files.size(), 2u);
    EXPECT_TRUE(second->firstPageSha256.isEmpty());
}

// Every part of a document's identity must match; the MFP's address is none of it.
TEST_F(JournalTest, ADocumentIsFoundOnlyByItsWholeIdentity) {
    writeTwoDocuments();
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    struct Row {
        const char* name;
        void (*change)(JournalKey&);
    };
    const Row rows[] = {
        {"another MFP", [](JournalKey& k) { k.mfp = QStringLiteral("name:Other MFP"); }},
        {"MFP unknown", [](JournalKey& k) { k.mfp.clear(); }},
        {"another box", [](JournalKey& k) { k.box = QStringLiteral("Invoices"); }},
        {"another file id", [](JournalKey& k) { k.fileId += 1; }},
        {"another timestamp", [](JournalKey& k) { k.timestamp = QStringLiteral("2026/11/20 14:02:11"); }},
        {"another page count", [](JournalKey& k) { k.pages = 3; }},
    };
    for (const Row& row : rows) {
        JournalKey key = kSecond;
        row.change(key);
        EXPECT_EQ(journal.find(key), nullptr) << row.name;
    }
}

TEST_F(JournalTest, ARangeIsRecordedAsARangeAndIsNeverTheWholeDocument) {
    const JournalKey key{QStringLiteral("name:Office MFP"), QStringLiteral("Scans"), 7,
                         QStringLiteral("2026/11/20 14:02:10"), 3};
    {
        BatchJournal journal;
        ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
        ASSERT_TRUE(journal.recordSaving(key, 1, 1));
        ASSERT_TRUE(journal.recordSaved(key, 1, 1, {File("part.pdf")}, kPageHash));
        // Only the whole document can be recorded as deleted.
        EXPECT_FALSE(journal.recordDeleted(key));
        EXPECT_FALSE(journal.recordSaved(key, 2, 4, {File("x.pdf")}, {}));
    }
    EXPECT_TRUE(content().contains("\"first\":1,") && content().contains("\"last\":1,"));
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.find(key), nullptr);
    const JournalEntry* part = journal.find(key, 1, 1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->state, JournalEntry::Saved);
    EXPECT_EQ(part->lastPage, 1);
}

TEST_F(JournalTest, ATornLastRecordIsIgnoredAndTheNextRecordStartsOnItsOwnLine) {
    writeTwoDocuments();
    QByteArray bytes = content();
    bytes.chop(25);  // the last "saved" record loses its end
    setContent(bytes);
    {
        BatchJournal journal;
        ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
        EXPECT_EQ(journal.ignoredRecords(), 1);
        ASSERT_NE(journal.find(kSecond), nullptr);
        EXPECT_EQ(journal.find(kSecond)->state, JournalEntry::Saving);
        ASSERT_TRUE(journal.recordSaved(kSecond, 1, 2, {File("b-1.jpg")}, {}));
    }
    BatchJournal reopened;
    ASSERT_EQ(reopened.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(reopened.ignoredRecords(), 1);
    ASSERT_NE(reopened.find(kSecond), nullptr);
    EXPECT_EQ(reopened.find(kSecond)->state, JournalEntry::Saved);
}

TEST_F(JournalTest, ARecordWithAWrongChecksumIsIgnored) {
    writeTwoDocuments();
    QByteArray bytes = content();
    // Change one character inside the second document's "saved" record (b-1.jpg -> x-1.jpg).
    const qsizetype at = bytes.indexOf("b-1.jpg");
    ASSERT_GT(at, 0);
    bytes[at] = 'x';
    setContent(bytes);
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.ignoredRecords(), 1);
    ASSERT_NE(journal.find(kSecond), nullptr);
    EXPECT_EQ(journal.find(kSecond)->state, JournalEntry::Saving);
    EXPECT_EQ(journal.find(kFirst)->state, JournalEntry::Deleted);
}

// A record whose checksum is right but whose file name leaves the folder is void: it proves
// nothing, and its names are never read, written or removed.
TEST_F(JournalTest, ARecordNamingAFileOutsideTheFolderIsVoid) {
    const char* names[] = {"../x.pdf", "/etc/passwd", "sub/a.pdf", "..", ".", "", "a\\\\b.pdf"};
    QByteArray bytes = "velnor-journal 1\n";
    for (const char* name : names) {
        bytes += Line(QByteArray(R"({"box":"Scans","fileId":107251,"first":1,"kind":"saved",)"
                                 R"("last":1,"mfp":"name:Office MFP","pages":1,)"
                                 R"("timestamp":"2026/11/03 09:15:00","files":[{"name":")") +
                      name +
                      R"(","sha256":")" + QByteArray(64, 'a') + R"(","size":4}]})");
    }
    setContent(bytes);
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.ignoredRecords(), static_cast<int>(std::size(names)));
    EXPECT_EQ(journal.find(kFirst), nullptr);
    // Nor can a run write such a record.
    for (const char* name : names) {
        EXPECT_FALSE(journal.recordSaved(kFirst, 1, 1, {File(name)}, {})) << name;
    }
    EXPECT_TRUE(BatchJournal::isPlainName(QStringLiteral("a..b.pdf")));
}

// A record of an older version (an address for the MFP, no page count) never matches.
TEST_F(JournalTest, ARecordWithoutAPageCountIsVoid) {
    setContent("velnor-journal 1\n" +
               Line(R"({"box":"Scans","fileId":107251,"kind":"saving","mfp":"127.0.0.1:80",)"
                    R"("timestamp":"2026/11/03 09:15:00","base":"a.pdf","names":["a.pdf"]})"));
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.ignoredRecords(), 1);
}

TEST_F(JournalTest, CrLfLineEndsAreRead) {
    writeTwoDocuments();
    QByteArray bytes = content();
    bytes.replace("\n", "\r\n");
    setContent(bytes);
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.ignoredRecords(), 0);
    ASSERT_NE(journal.find(kSecond), nullptr);
    EXPECT_EQ(journal.find(kSecond)->state, JournalEntry::Saved);
    EXPECT_EQ(journal.find(kFirst)->state, JournalEntry::Deleted);
}

// A device listing two million pages: no record grows with the page count, a record too large
// to keep is refused whole, and a huge line someone else wrote is void, not fatal.
TEST_F(JournalTest, RecordsStayBounded) {
    JournalKey huge = kSecond;
    huge.pages = 2000000;
    {
        BatchJournal journal;
        ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
        ASSERT_TRUE(journal.recordSaving(huge, 1, huge.pages));
        EXPECT_LT(content().size(), 1024);
        std::vector<JournalFile> pages(BatchJournal::kMaxRecordFiles + 1, File("p.jpg"));
        EXPECT_FALSE(journal.recordSaved(huge, 1, huge.pages, pages, {}));
        EXPECT_LT(content().size(), 1024);
        ASSERT_TRUE(journal.recordSaved(kFirst, 1, 1, {File("a.pdf")}, {}));
    }
    QByteArray bytes = content();
    bytes += Line(R"({"kind":"saving","pad":")" + QByteArray(BatchJournal::kMaxRecordBytes, 'x') + "\"}");
    setContent(bytes);
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.ignoredRecords(), 1);
    ASSERT_NE(journal.find(kFirst), nullptr);
    EXPECT_EQ(journal.find(huge)->state, JournalEntry::Saving);
}

TEST_F(JournalTest, SupersededRecordsAreCompactedAway) {
    {
        BatchJournal journal;
        ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
        for (int run = 0; run < 100; ++run) {
            ASSERT_TRUE(journal.recordSaving(kSecond, 1, 2));
            ASSERT_TRUE(journal.recordSaved(kSecond, 1, 2, {File("b.pdf")}, kPageHash));
        }
        ASSERT_TRUE(journal.recordSaving(kFirst, 1, 1));
        ASSERT_TRUE(journal.recordSaved(kFirst, 1, 1, {File("a.pdf")}, kPageHash));
        ASSERT_TRUE(journal.recordDeleted(kFirst));
    }
    setContent(content() + "torn");
    const qsizetype before = content().size();
    {
        BatchJournal journal;
        ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
        EXPECT_TRUE(journal.compacted());
        ASSERT_TRUE(journal.recordSaving(kFirst, 1, 1));
    }
    const QByteArray after = content();
    EXPECT_LT(after.size(), before / 20);
    EXPECT_TRUE(after.startsWith("velnor-journal 1\n"));
    EXPECT_EQ(after.count('\n'), 1 + 1 + 2 + 1);  // header, b saved, a saved + deleted, a saving
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(BatchJournal::lockFileName());
    EXPECT_EQ(left, QStringList{BatchJournal::fileName()}) << "a temporary file was left";

    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_FALSE(journal.compacted());
    EXPECT_EQ(journal.ignoredRecords(), 0);
    EXPECT_EQ(journal.find(kSecond)->state, JournalEntry::Saved);
    EXPECT_EQ(journal.find(kSecond)->firstPageSha256, kPageHash);
    EXPECT_EQ(journal.find(kFirst)->state, JournalEntry::Saving);
}

TEST_F(JournalTest, AJournalCutOffWhileBeingCreatedIsEmpty) {
    setContent("velnor-jou");
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    ASSERT_TRUE(journal.recordSaved(kFirst, 1, 1, {File("a.pdf")}, {}));
    EXPECT_TRUE(content().startsWith("velnor-journal 1\n"));
    EXPECT_EQ(content().count('\n'), 2);
}

TEST_F(JournalTest, AnUnreadableJournalIsReported) {
    // Not a journal of this version; a folder in its place; a link in its place.
    setContent("something else entirely\n");
    BatchJournal foreign;
    EXPECT_EQ(foreign.open(folder.path()), BatchJournal::Status::Unreadable);
    EXPECT_TRUE(foreign.error().contains(BatchJournal::fileName()));
    EXPECT_FALSE(foreign.recordSaved(kFirst, 1, 1, {File("a.pdf")}, {}));
    EXPECT_EQ(content(), QByteArray("something else entirely\n"));

    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkdir(BatchJournal::fileName()));
    BatchJournal folderInPlace;
    EXPECT_EQ(folderInPlace.open(other.path()), BatchJournal::Status::Unreadable);

    QTemporaryDir linked;
    ASSERT_TRUE(QFile::link(path(), QDir(linked.path()).filePath(BatchJournal::fileName())));
    BatchJournal link;
    EXPECT_EQ(link.open(linked.path()), BatchJournal::Status::Unreadable);
}

TEST_F(JournalTest, ALockFileThatIsNoFileIsReportedByItsName) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(BatchJournal::lockFileName()));
    BatchJournal journal;
    EXPECT_EQ(journal.open(folder.path()), BatchJournal::Status::NoLock);
    EXPECT_TRUE(journal.error().contains(BatchJournal::lockFileName())) << journal.error().toStdString();
    EXPECT_FALSE(journal.error().contains(QStringLiteral("Another batch")));
}

TEST_F(JournalTest, OneRunAtATime) {
    BatchJournal first;
    ASSERT_EQ(first.open(folder.path()), BatchJournal::Status::Ok);
    BatchJournal second;
    EXPECT_EQ(second.open(folder.path()), BatchJournal::Status::Busy);
}

}  // namespace
