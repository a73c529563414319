// The source the PDF check reads through hashes the whole file exactly once and in order,
// whatever order the reader asks for its pieces in.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include "verify/hashingfilesource.h"

namespace {

struct ReadPattern {
    const char* name;
    // An empty list of reads leaves all of the hashing to finish.
    std::vector<std::pair<qint64, qint64>> reads;  // offset, length
};

class HashingFileSourceTest : public testing::TestWithParam<ReadPattern> {};

TEST_P(HashingFileSourceTest, HashesTheWholeFileWhateverIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    // 600 * 1024 + 17 = 614417 bytes, so the file does not end on a round block.
    QByteArray bytes(600 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The byte value changes with the position, so a read from the wrong offset fails the
        // comparison.
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    HashingFileSource source(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(source.ok());
    std::vector<char> buffer(static_cast<std::size_t>(bytes.size()));
    for (const auto& [offset, length] : GetParam().reads) {
        source.seek(offset, SEEK_SET);
        // Only the bytes actually read are compared, so a short read near the end still has to
        // match the file at that offset.
        const size_t got = source.read(buffer.data(), static_cast<size_t>(length));
        ASSERT_EQ(QByteArray(buffer.data(), static_cast<qsizetype>(got)),
                  bytes.mid(offset, static_cast<qsizetype>(got)));
    }
    qint64 size = 0;
    QByteArray sha256;
    // finish gives the full length and the SHA-256 of the whole file, whatever was read before.
    ASSERT_TRUE(source.finish(&size, &sha256));
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(sha256.toHex(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// PastTheEnd reads only the last 17 bytes from 614400, then nothing from 700000.
INSTANTIATE_TEST_SUITE_P(
    Reads, HashingFileSourceTest,
    testing::Values(
        ReadPattern{"Nothing", {}},
        ReadPattern{"InOrder", {{0, 4096}, {4096, 200000}, {204096, 500000}}},
        ReadPattern{"SmallGapsBetween", {{0, 100}, {300, 5000}, {70000, 1000}, {71500, 300000}}},
        ReadPattern{"EndFirstThenStart", {{614000, 500}, {0, 4096}, {2000, 8000}}},
        ReadPattern{"BackwardsAndOverlapping", {{5000, 1000}, {0, 6000}, {5500, 100}, {3000, 9000}}},
        ReadPattern{"GapLargerThanAFewPages", {{0, 10}, {200000, 10}, {10, 5}}},
        ReadPattern{"PastTheEnd", {{614400, 1000}, {700000, 10}}},
        ReadPattern{"ByteByByte", {{0, 1}, {1, 1}, {2, 1}, {3, 70000}, {70003, 1}}}),
    [](const testing::TestParamInfo<ReadPattern>& info) { return std::string(info.param.name); });

TEST(HashingFileSourceEol, FindsTheNextLineEndAndSkipsTheRunOfThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The 16 bytes put \r at 3, \n at 4 and 5, and \r at 12.
        file.write("obj\r\n\nstream\rend");
    }
    HashingFileSource source(QFile::encodeName(path).toStdString());
    // Returns 3, where the first line end starts, and skips the whole run \r\n\n to offset 6.
    EXPECT_EQ(source.findAndSkipNextEOL(), 3);
    EXPECT_EQ(source.tell(), 6);
    // A lone \r at 12 is a line end too, skipped to 13.
    EXPECT_EQ(source.findAndSkipNextEOL(), 12);
    EXPECT_EQ(source.tell(), 13);
    EXPECT_EQ(source.findAndSkipNextEOL(), 16);  // no more: the end
    // A file that cannot be opened reports not ok.
    EXPECT_FALSE(HashingFileSource("/nonexistent/file").ok());
}

}  // namespace
