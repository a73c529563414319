// The batch journal: records survive a reopen, a torn or damaged record is ignored and never
// fatal, an unreadable journal is reported, and one folder's journal serves one run at a time.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "collect/journal.h"

namespace {

const JournalKey kFirst{QStringLiteral("127.0.0.1:80"), QStringLiteral("Scans"), 0x1A2F3,
                        QStringLiteral("2026/11/03 09:15:00")};
const JournalKey kSecond{QStringLiteral("127.0.0.1:80"), QStringLiteral("Scans"), 0x1A2F4,
                         QStringLiteral("2026/11/20 14:02:10")};

JournalFile File(const char* name) {
    return JournalFile{QString::fromUtf8(name), 1234, QByteArray(32, '\x5A')};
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
        ASSERT_TRUE(journal.recordSaving(kFirst, QStringLiteral("a.pdf"), {QStringLiteral("a.pdf")}));
        ASSERT_TRUE(journal.recordSaved(kFirst, {File("a.pdf")}));
        ASSERT_TRUE(journal.recordDeleted(kFirst));
        ASSERT_TRUE(journal.recordSaving(kSecond, QStringLiteral("b.jpg"),
                                         {QStringLiteral("b-1.jpg"), QStringLiteral("b-2.jpg")}));
        ASSERT_TRUE(journal.recordSaved(kSecond, {File("b-1.jpg"), File("b-2.jpg")}));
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
    const JournalEntry* second = journal.find(kSecond);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->state, JournalEntry::Saved);
    EXPECT_EQ(second->files.size(), 2u);
    // Same file id, another timestamp: another document.
    JournalKey other = kFirst;
    other.timestamp = QStringLiteral("2026/11/03 09:15:01");
    EXPECT_EQ(journal.find(other), nullptr);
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
        EXPECT_EQ(journal.find(kSecond)->plannedBase, QStringLiteral("b.jpg"));
        ASSERT_TRUE(journal.recordSaved(kSecond, {File("b-1.jpg")}));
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
    // Change one character inside the first record's JSON (the file name a.pdf -> x.pdf).
    const qsizetype at = bytes.indexOf("a.pdf");
    ASSERT_GT(at, 0);
    bytes[at] = 'x';
    setContent(bytes);
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    EXPECT_EQ(journal.ignoredRecords(), 1);
    // The "saved" and "deleted" records of the first document still stand.
    ASSERT_NE(journal.find(kFirst), nullptr);
    EXPECT_EQ(journal.find(kFirst)->state, JournalEntry::Deleted);
}

TEST_F(JournalTest, AJournalCutOffWhileBeingCreatedIsEmpty) {
    setContent("velnor-jou");
    BatchJournal journal;
    ASSERT_EQ(journal.open(folder.path()), BatchJournal::Status::Ok);
    ASSERT_TRUE(journal.recordSaved(kFirst, {File("a.pdf")}));
    EXPECT_TRUE(content().startsWith("velnor-journal 1\n"));
    EXPECT_EQ(content().count('\n'), 2);
}

TEST_F(JournalTest, AnUnreadableJournalIsReported) {
    // Not a journal of this version; a folder in its place.
    setContent("something else entirely\n");
    BatchJournal foreign;
    EXPECT_EQ(foreign.open(folder.path()), BatchJournal::Status::Unreadable);
    EXPECT_TRUE(foreign.error().contains(BatchJournal::fileName()));
    EXPECT_FALSE(foreign.recordSaved(kFirst, {File("a.pdf")}));
    EXPECT_EQ(content(), QByteArray("something else entirely\n"));

    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkdir(BatchJournal::fileName()));
    BatchJournal folderInPlace;
    EXPECT_EQ(folderInPlace.open(other.path()), BatchJournal::Status::Unreadable);
}

TEST_F(JournalTest, OneRunAtATime) {
    BatchJournal first;
    ASSERT_EQ(first.open(folder.path()), BatchJournal::Status::Ok);
    BatchJournal second;
    EXPECT_EQ(second.open(folder.path()), BatchJournal::Status::Busy);
}

}  // namespace
