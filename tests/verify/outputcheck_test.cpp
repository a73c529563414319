// The output checks hand on the checked file's length and SHA-256, so that nothing reads an
// output again to record it: real outputs of the real convertors, checked while staged, against
// a hash taken independently of the same staged file.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "convert/convertorfactory.h"
#include "ostrel/ostrel.h"
#include "tests/support/outputfiles.h"
#include "verify/outputcheck.h"
#include "verify/pagecheck.h"

namespace {

// Document id used in the page file names and in the conversion.
constexpr std::uint32_t kDocument = 0x2B07;
constexpr int kPages = 3;

struct Format {
    const char* name;
    bool mono;
    int type;
    const char* file;
};

// The two PDF cases differ only in colour; TIFF is checked as mono only and JPEG as colour only.
const Format kFormats[] = {
    {"ColourPdf", false, kConvertorPdf, "out.pdf"},
    {"MonoPdf", true, kConvertorPdf, "out.pdf"},
    {"MonoTiff", true, kConvertorTiff, "out.tif"},
    {"ColourJpeg", false, kConvertorJpeg, "out.jpg"},
};

struct Seen {
    OutputCheck check;
    // Stays -1 until the step records the output's length.
    qint64 size = -1;
    QByteArray sha256;
};

class OutputCheckTest : public testing::TestWithParam<Format> {
  protected:
    // Converts kPages real pages; every staged output is damaged first when `damage` is set,
    // then checked, and what the check returned is kept beside an independent hash.
    std::vector<Seen> ConvertAndCheck(bool damage) {
        QTemporaryDir work;
        QTemporaryDir out;
        EXPECT_TRUE(work.isValid() && out.isValid());
        const Format& format = GetParam();
        std::vector<PageCheck> pages;
        for (int page = 1; page <= kPages; ++page) {
            const QString file = testfiles::WritePage(work.path(), kDocument, page, format.mono);
            // Each page is checked before conversion as 320 by 240 at 200 dpi, and its result is
            // given to the output checks.
            pages.push_back(CheckPageFile(file, format.mono, PageImageInfo{320, 240, 200, 200}));
            EXPECT_TRUE(pages.back().ok()) << pages.back().reason.toStdString();
        }
        ConvertorHolder holder;
        IConvertor* convertor = CreateConvertor(format.mono, holder, format.type);
        EXPECT_NE(convertor, nullptr);
        // Without a convertor there is nothing to run, so an empty list returns and the test then
        // fails on the count or on emptiness.
        if (convertor == nullptr) {
            return {};
        }
        EXPECT_GE(convertor->Prepare(out.path(), QString::fromLatin1(format.file)), 0);
        EXPECT_GE(convertor->SetWorkFolder(work.path()), 0);
        EXPECT_GE(convertor->SetPageRange(1, kPages), 0);
        std::vector<Seen> seen;
        // Runs on each staged output with its index, before the output is handed on.
        const StagedOutputStep look = [&](const QString& staged, int index) -> HRESULT {
            if (damage) {
                QFile file(staged);
                // Flips the middle byte by XOR with 0x5A, which always changes it; in a 1000-byte
                // file byte 500 is changed.
                if (file.open(QIODevice::ReadWrite) && file.seek(file.size() / 2)) {
                    const QByteArray byte = file.peek(1);
                    // peek does not move the position, so the write replaces the byte just peeked.
                    file.write(QByteArray(1, static_cast<char>(byte.at(0) ^ 0x5A)));
                }
            }
            Seen one;
            if (format.type == kConvertorPdf) {
                one.check = CheckPdfOutput(staged, pages);
            } else if (format.type == kConvertorTiff) {
                one.check = CheckMultiTiffOutput(staged, pages);
            } else {
                // JPEG gives one output per page, and the index picks that page's check.
                one.check = CheckJpegCopy(staged, pages.at(static_cast<std::size_t>(index)));
            }
            // The file is read and hashed again, apart from the check, for comparison.
            const QByteArray bytes = testfiles::ReadAll(staged);
            one.size = bytes.size();
            one.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
            seen.push_back(one);
            // Returning kOk lets the conversion go on to its next output.
            return convert::kOk;
        };
        const std::vector<PageImageInfo> infos = testfiles::PageInfos(1, kPages);
        convertor->ConvertWithSteps(infos.data(), kDocument, {look});
        return seen;
    }
};

TEST_P(OutputCheckTest, PassingCheckGivesTheFilesSizeAndHash) {
    const std::vector<Seen> seen = ConvertAndCheck(false);
    // JPEG gives one output for each of the three pages; PDF and TIFF give one file in all.
    ASSERT_EQ(seen.size(), GetParam().type == kConvertorJpeg ? std::size_t{kPages} : 1u);
    for (const Seen& one : seen) {
        ASSERT_TRUE(one.check.ok) << one.check.reason.toStdString();
        EXPECT_GT(one.size, 0);
        EXPECT_EQ(one.check.fileSize, one.size);
        EXPECT_EQ(one.check.fileSha256.toHex(), one.sha256.toHex());
    }
}

// A rejected output carries no hash that a caller could record by mistake.
TEST_P(OutputCheckTest, FailedCheckGivesNoHash) {
    const std::vector<Seen> seen = ConvertAndCheck(true);
    ASSERT_FALSE(seen.empty());
    for (const Seen& one : seen) {
        EXPECT_FALSE(one.check.ok);
        // A failed check leaves the size at -1 and the hash empty.
        EXPECT_EQ(one.check.fileSize, -1);
        EXPECT_TRUE(one.check.fileSha256.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, OutputCheckTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
