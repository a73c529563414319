// What the archival rewrite refuses, and how it leaves the file then: exactly as it was, with no
// temporary file beside it. Content PDF/A-1b forbids and a rewrite cannot change, damaged and
// encrypted files, and a disk that fills up while the new file is written.
#include "archive/archivalpdf.h"
#include "archive/archivestep.h"
#include "tests/archive/archivefixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace archivetest;

namespace {

using Change = std::function<void(QPDF&, QPDFObjectHandle&)>;

// Turns PDF object syntax into a direct object, used to splice the dictionaries below into the
// test PDF.
QPDFObjectHandle Parse(const char* text) {
    return QPDFObjectHandle::parse(text);
}

// Each case alters the one-page test PDF before it is written. The expected reason is matched as a
// substring, so a prefix such as a page number may come before it.
struct ContentCase {
    const char* name;
    Change change;
    const char* reason;  // a part of the refusal's reason; null: the file is accepted
};

// "Plain" is the control: unchanged, it must be accepted and rewritten. Every other case adds
// exactly one feature that must be refused.
const ContentCase kContentCases[] = {
    {"Plain", {}, nullptr},
    {"UnembeddedFont",
     [](QPDF&, QPDFObjectHandle& page) {
         page.getKey("/Resources").replaceKey(
             "/Font", Parse("<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"));
     },
     "page 1: the font /F1 is not embedded"},
    {"UnembeddedFontInAForm",
     [](QPDF& pdf, QPDFObjectHandle& page) {
         // The font is reachable only through the form XObject /Fm0, so the refusal shows that
         // fonts inside forms are inspected too. Its descriptor has no font file.
         QPDFObjectHandle form = pdf.newStream("BT /F2 12 Tf (x) Tj ET");
         form.replaceDict(Parse("<< /Type /XObject /Subtype /Form /BBox [0 0 72 72] /Resources "
                                "<< /Font << /F2 << /Type /Font /Subtype /TrueType /BaseFont "
                                "/Arial /FontDescriptor << /Type /FontDescriptor >> >> >> >> >>"));
         page.getKey("/Resources").getKey("/XObject").replaceKey("/Fm0", form);
     },
     "the font /F2 is not embedded"},
    {"SoftMask",
     [](QPDF& pdf, QPDFObjectHandle& page) {
         // A second 1 x 1 grey image, attached as the /SMask of the page's image /Im0.
         QPDFObjectHandle mask = pdf.newStream(std::string(1, '\xFF'));
         mask.replaceDict(Parse("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                "/ColorSpace /DeviceGray /BitsPerComponent 8 >>"));
         page.getKey("/Resources").getKey("/XObject").getKey("/Im0").getDict().replaceKey(
             "/SMask", mask);
     },
     "the image /Im0 has a soft mask"},
    {"ConstantAlpha",
     [](QPDF&, QPDFObjectHandle& page) {
         // Constant fill alpha of 0.5, below fully opaque.
         page.getKey("/Resources").replaceKey("/ExtGState", Parse("<< /GS0 << /ca 0.5 >> >>"));
     },
     "the graphics state /GS0 uses transparency"},
    {"BlendMode",
     [](QPDF&, QPDFObjectHandle& page) {
         // A blend mode other than the normal one, with no alpha set.
         page.getKey("/Resources").replaceKey("/ExtGState", Parse("<< /GS1 << /BM /Multiply >> >>"));
     },
     "the graphics state /GS1 uses transparency"},
    {"TransparencyGroup",
     [](QPDF&, QPDFObjectHandle& page) {
         // The page itself declares a transparency group.
         page.replaceKey("/Group", Parse("<< /S /Transparency /CS /DeviceRGB >>"));
     },
     "the page is a transparency group"},
    {"LzwContent",
     [](QPDF&, QPDFObjectHandle& page) {
         // Only the /Filter entry is changed; the content stream's bytes stay as written.
         page.getKey("/Contents").getDict().replaceKey("/Filter", Parse("[ /LZWDecode ]"));
     },
     "LZW-coded"},
};

class ArchiveContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ArchiveContentTest, ForbiddenContentIsRefusedAndTheFileKept) {
    const ContentCase& c = GetParam();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("staged.pdf"));
    ASSERT_TRUE(WriteSmallPdf(pdf, c.change));
    // Snapshot for both outcomes: an accepted file must differ from it, a refused one must equal
    // it.
    const QByteArray before = ReadAll(pdf);

    const archive::ArchiveResult result = archive::MakeArchivalPdf(pdf);
    if (c.reason == nullptr) {
        EXPECT_TRUE(result.ok) << result.reason.toStdString();
        EXPECT_NE(ReadAll(pdf), before);
    } else {
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.reason.contains(QString::fromUtf8(c.reason))) << result.reason.toStdString();
        EXPECT_EQ(ReadAll(pdf), before);
    }
    // Hidden files are listed too, so a dot-named temporary file left beside the PDF would fail
    // the check, whether the file was accepted or refused.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("staged.pdf")});
}

// Names each instance after its case, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Content, ArchiveContentTest, ::testing::ValuesIn(kContentCases),
                         [](const ::testing::TestParamInfo<ContentCase>& info) {
                             return std::string(info.param.name);
                         });

// Files that cannot be read faithfully: refused with a reason, kept byte for byte.
TEST(ArchiveFaultTest, UnreadableDamagedAndEncryptedFilesAreKept) {
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.pdf"));
    ASSERT_TRUE(WriteSmallPdf(good));
    const QByteArray whole = ReadAll(good);

    struct Row {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Cutting keeps two thirds of the bytes, so a 900-byte file keeps 600 and loses its end.
    std::vector<Row> rows{
        {"not a PDF", QByteArray("\xFF\xD8\xFF\xE0 a JPEG copy"), "cannot be read"},
        {"empty", QByteArray(), "cannot be read"},
        {"cut short", whole.left(whole.size() * 2 / 3), "damaged"},
    };
    const QString encrypted = folder.filePath(QStringLiteral("encrypted.pdf"));
    // qpdf encrypts with an empty user password, owner password "owner" and a 256-bit key, so the
    // file opens without a password but is still encrypted.
    ASSERT_EQ(archivetest::Run(QStringLiteral("qpdf"),
                               {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                                QStringLiteral("256"), QStringLiteral("--"), good, encrypted}),
              0);
    rows.push_back({"encrypted", ReadAll(encrypted), "encrypted"});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same staged path is overwritten for each row.
        const QString path = folder.filePath(QStringLiteral("staged"));
        ASSERT_TRUE(WriteAll(path, row.bytes));
        const archive::ArchiveResult result = archive::MakeArchivalPdf(path);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.reason.contains(QString::fromUtf8(row.reason))) << result.reason.toStdString();
        EXPECT_EQ(ReadAll(path), row.bytes);
        // Three files: good.pdf, encrypted.pdf and staged. A fourth would be a temporary file the
        // refusal left behind.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
}

// The disk fills up while the new file is written: a child process whose files may grow to the
// staged file's size only (writes beyond fail as on a full disk).
TEST(ArchiveFaultTest, FullDiskLeavesTheStagedFileAndNoTemporary) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("staged.pdf"));
    ASSERT_TRUE(WriteSmallPdf(pdf));
    const QByteArray before = ReadAll(pdf);

    // The file size limit is set in a forked child, so only that process is limited and the test
    // process is not.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = static_cast<rlim_t>(before.size());
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const archive::ArchiveResult result = archive::MakeArchivalPdf(pdf);
        ::_exit(!result.ok && result.reason.contains(QStringLiteral("cannot be written")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal fails here rather than being read as an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "refused with the write's reason";
    // Checked in the parent after the child is gone: the staged file is unchanged and nothing sits
    // beside it.
    EXPECT_EQ(ReadAll(pdf), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("staged.pdf")});
}

// As a step of a save: other outputs pass untouched, a PDF that cannot be made archival stops
// the save (nothing is placed) and the report says why.
TEST(ArchiveStepTest, LeavesOtherOutputsAndFailsTheSaveOnARefusal) {
    QTemporaryDir folder;
    // Neither name has a .pdf extension, so the file name does not tell the step which file is a
    // PDF.
    const QString jpeg = folder.filePath(QStringLiteral(".velnor-abc123"));
    const QByteArray jpegBytes("\xFF\xD8\xFF\xE0 not a PDF");
    ASSERT_TRUE(WriteAll(jpeg, jpegBytes));
    auto report = std::make_shared<archive::ArchiveReport>();
    auto step = archive::MakeArchiveStep(report);
    EXPECT_EQ(step(jpeg, 0), platform::kOk);
    // For the non-PDF the step returns success without running the rewrite at all.
    EXPECT_FALSE(report->ran);
    EXPECT_EQ(ReadAll(jpeg), jpegBytes);

    const QString pdf = folder.filePath(QStringLiteral(".velnor-def456"));
    ASSERT_TRUE(WriteSmallPdf(pdf));
    EXPECT_EQ(step(pdf, 1), platform::kOk);
    EXPECT_TRUE(report->ran);
    EXPECT_TRUE(report->result.ok) << report->result.reason.toStdString();

    const QString refused = folder.filePath(QStringLiteral(".velnor-0f1e2d"));
    ASSERT_TRUE(WriteSmallPdf(refused, [](QPDF&, QPDFObjectHandle& page) {
        page.replaceKey("/Group", Parse("<< /S /Transparency >>"));
    }));
    const QByteArray before = ReadAll(refused);
    // A fresh report and step, so ran and result describe only the refused file.
    report = std::make_shared<archive::ArchiveReport>();
    step = archive::MakeArchiveStep(report);
    // The refusal fails the step, while the report still records that the rewrite ran and why it
    // refused.
    EXPECT_EQ(step(refused, 2), platform::kFail);
    EXPECT_TRUE(report->ran);
    EXPECT_FALSE(report->result.ok);
    EXPECT_TRUE(report->result.reason.contains(QStringLiteral("transparency")));
    EXPECT_EQ(ReadAll(refused), before);
}

}  // namespace
