// The source the PDF check reads through hashes the whole file exactly once and in order,
// whatever order the reader asks for its pieces in.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>
#include <vector>

#include "verify/hashingfilesource.h"

namespace {

struct ReadPattern {
    const char* name;
    std::vector<std::pair<qint64, qint64>> reads;  // offset, length
};

class HashingFileSourceTest : public testing::TestWithParam<ReadPattern> {};

TEST_P(HashingFileSourceTest, HashesTheWholeFileWhateverIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    QByteArray bytes(600 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    ASSERT_NE(file, nullptr);
    HashingFileSource source("file.bin", file);
    std::vector<char> buffer(static_cast<std::size_t>(bytes.size()));
    for (const auto& [offset, length] : GetParam().reads) {
        source.seek(offset, SEEK_SET);
        const size_t got = source.read(buffer.data(), static_cast<size_t>(length));
        ASSERT_EQ(QByteArray(buffer.data(), static_cast<qsizetype>(got)),
                  bytes.mid(offset, static_cast<qsizetype>(got)));
    }
    qint64 size = 0;
    QByteArray sha256;
    ASSERT_TRUE(source.finish(&size, &sha256));
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(sha256.toHex(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

INSTANTIATE_TEST_SUITE_P(
    Reads, HashingFileSourceTest,
    testing::Values(
        ReadPattern{"Nothing", {}},
        ReadPattern{"InOrder", {{0, 4096}, {4096, 200000}, {204096, 500000}}},
        ReadPattern{"SmallGapsBetween", {{0, 100}, {300, 5000}, {70000, 1000}, {71500, 300000}}},
        ReadPattern{"EndFirstThenStart", {{614000, 500}, {0, 4096}, {2000, 8000}}},
        ReadPattern{"BackwardsAndOverlapping", {{5000, 1000}, {0, 6000}, {5500, 100}, {3000, 9000}}},
        ReadPattern{"GapLargerThanAFewPages", {{0, 10}, {200000, 10}, {10, 5}}},
        ReadPattern{"PastTheEnd", {{614400, 1000}, {700000, 10}}}),
    [](const testing::TestParamInfo<ReadPattern>& info) { return std::string(info.param.name); });

}  // namespace
