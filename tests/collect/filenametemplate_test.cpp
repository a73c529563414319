// File-name templates: every token, formats, unsafe characters, length, refused templates; and
// the choice of output names that never replace an existing file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "collect/filenametemplate.h"
#include "save/outputnames.h"
#include "convert/colorpdfconvertor.h"
#include "convert/jpgpassthruconvertor.h"

namespace {

// Base fields for every case. Fields() returns a copy, and a row's change function edits only that
// copy, so the rows cannot affect one another.
TemplateFields Fields() {
    TemplateFields fields;
    fields.box = QStringLiteral("Scans");
    fields.fileNumber = QStringLiteral("0007");
    fields.timestamp = QStringLiteral("2026/03/14 09:26:53");
    fields.mfp = QStringLiteral("Office MFP");
    fields.pages = 4;
    fields.colour = true;
    fields.n = 7;
    return fields;
}

// name becomes the test name; nameTemplate must pass CheckTemplate; change, when set, adjusts the
// fields before expansion.
struct ExpandCase {
    const char* name;
    const char16_t* nameTemplate;
    const char16_t* expected;
    void (*change)(TemplateFields&) = nullptr;
};

// gtest finds this overload by argument lookup when it prints a parameter, so failures show the
// row's name instead of the raw pointers.
void PrintTo(const ExpandCase& row, std::ostream* out) {
    *out << row.name;
}

class ExpandTemplateTest : public testing::TestWithParam<ExpandCase> {};

// Each row must be accepted, with CheckTemplate returning an empty message, and must expand to
// exactly the expected text.
TEST_P(ExpandTemplateTest, GivesTheSafeName) {
    TemplateFields fields = Fields();
    if (GetParam().change != nullptr) {
        GetParam().change(fields);
    }
    const QString nameTemplate = QString::fromUtf16(GetParam().nameTemplate);
    EXPECT_EQ(CheckTemplate(nameTemplate), QString());
    EXPECT_EQ(ExpandTemplate(nameTemplate, fields), QString::fromUtf16(GetParam().expected));
}

// The rows spell out the sanitising rules. Separators and other unsafe characters become
// underscores, and a leading dot or dash is replaced. ".." becomes "_.", an empty expansion falls
// back to "document", and an unparsable timestamp yields "nodate" and "notime".
INSTANTIATE_TEST_SUITE_P(
    Tokens, ExpandTemplateTest,
    testing::Values(
        ExpandCase{"Default", u"{box}-{date:yyyyMMdd}-{time:HHmmss}-{file}",
                   u"Scans-20260314-092653-0007"},
        ExpandCase{"BareDateAndTime", u"{date} {time}", u"2026-03-14 092653"},
        ExpandCase{"DateFormat", u"{date:dd.MM.yy}", u"14.03.26"},
        ExpandCase{"PagesColourMfp", u"{pages}p {colour} {mfp}", u"4p colour Office MFP"},
        ExpandCase{"BlackAndWhite", u"{colour}", u"bw",
                   [](TemplateFields& f) { f.colour = false; }},
        ExpandCase{"RunningNumber", u"{n}", u"7"},
        ExpandCase{"PaddedNumber", u"scan-{n:000}", u"scan-007"},
        ExpandCase{"LiteralOnly", u"evening scans", u"evening scans"},
        ExpandCase{"UnsafeCharacters", u"a/b\\c:d*e?f\"g<h>i|j\tk", u"a_b_c_d_e_f_g_h_i_j_k"},
        ExpandCase{"UnsafeFieldText", u"{box}", u"_.._etc_passwd",
                   [](TemplateFields& f) { f.box = QStringLiteral("/../etc/passwd"); }},
        ExpandCase{"DotDotAlone", u"{box}", u"_.",
                   [](TemplateFields& f) { f.box = QStringLiteral(".."); }},
        ExpandCase{"LeadingDot", u".{box}", u"_Scans"},
        ExpandCase{"LeadingDash", u"-{box}", u"_Scans"},
        ExpandCase{"ControlAndNul", u"{box}", u"a_b_c",
                   [](TemplateFields& f) {
                       // The box name holds a NUL and the DEL character 0x7F between letters; both
                       // must come out as underscores.
                       f.box = QStringLiteral("a") + QChar(0) + u'b' + QChar(0x7F) + u'c';
                   }},
        ExpandCase{"EmptyExpansion", u"{box}", u"document",
                   [](TemplateFields& f) { f.box.clear(); }},
        ExpandCase{"UnparsableTimestamp", u"{date}-{time}", u"nodate-notime",
                   [](TemplateFields& f) { f.timestamp = QStringLiteral("garbage"); }}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

// mentions is a fragment that CheckTemplate's message must contain, such as the offending token
// itself.
struct RefusedCase {
    const char* name;
    const char16_t* nameTemplate;
    const char* mentions;  // the message names this
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusedTemplateTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTemplateTest, NamesTheFault) {
    const QString nameTemplate = QString::fromUtf16(GetParam().nameTemplate);
    const QString message = CheckTemplate(nameTemplate);
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().mentions))) << message.toStdString();
    // A refused template expands to an empty string, so no partial name is ever produced from it.
    EXPECT_EQ(ExpandTemplate(nameTemplate, Fields()), QString());
}

// Unknown or misspelled tokens, a format on a token that takes none, non-digit padding, and empty
// or blank templates are all refused. A nested brace is reported as unclosed.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedTemplateTest,
    testing::Values(RefusedCase{"UnknownToken", u"{box}-{folder}", "{folder}"},
                    RefusedCase{"MisspelledToken", u"{colur}", "{colur}"},
                    RefusedCase{"Unclosed", u"{box", "Unclosed"},
                    RefusedCase{"Nested", u"{box{file}}", "Unclosed"},
                    RefusedCase{"FormatOnPlainToken", u"{pages:00}", "{pages:00}"},
                    RefusedCase{"BadPadding", u"{n:abc}", "{n:abc}"},
                    RefusedCase{"Empty", u"", "empty"},
                    RefusedCase{"Blank", u"   ", "empty"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The limit counts UTF-8 bytes and never keeps part of a character. é takes two bytes, so with a
// limit of 2 only "a" fits. The emoji takes four bytes, so "a" plus the emoji needs 5.
TEST(CutToUtf8BytesTest, NeverSplitsACharacter) {
    EXPECT_EQ(CutToUtf8Bytes(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(CutToUtf8Bytes(QStringLiteral("aé"), 2), QStringLiteral("a"));
    EXPECT_EQ(CutToUtf8Bytes(QStringLiteral("a\U0001F600"), 4), QStringLiteral("a"));
    EXPECT_EQ(CutToUtf8Bytes(QStringLiteral("a\U0001F600"), 5), QStringLiteral("a\U0001F600"));
}

// Each test gets fresh output and work folders. Touch makes an empty file to occupy a name, and
// Names keeps only the last path part of each output the convertor was prepared with.
class OutputNamesTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(work.isValid());
    }
    void Touch(const QString& name) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList Names(const IConvertor& convertor) const {
        QStringList names;
        for (const QString& output : convertor.m_outputs) {
            names.append(output.section(u'/', -1));
        }
        return names;
    }
    QTemporaryDir folder;
    QTemporaryDir work;
};

TEST_F(OutputNamesTest, ExistingFilesAreNeverReplaced) {
    CColorPdfConvertor pdf;
    // The arguments 1 and 2 are the first and last page, later checked through m_lastPage. With
    // the folder empty, the bare stem is free.
    ASSERT_GE(PrepareFreeOutputs(pdf, folder.path(), QStringLiteral("memo"), work.path(), 1, 2), 0);
    EXPECT_EQ(Names(pdf), QStringList{QStringLiteral("memo.pdf")});
    Touch(QStringLiteral("memo.pdf"));
    Touch(QStringLiteral("memo-2.pdf"));
    // With memo.pdf and memo-2.pdf taken, the next free name is memo-3.pdf. Numbering after the
    // bare stem starts at -2.
    ASSERT_GE(PrepareFreeOutputs(pdf, folder.path(), QStringLiteral("memo"), work.path(), 1, 2), 0);
    EXPECT_EQ(Names(pdf), QStringList{QStringLiteral("memo-3.pdf")});
    EXPECT_EQ(pdf.m_workFolder, work.path());
    EXPECT_EQ(pdf.m_lastPage, 2);
}

TEST_F(OutputNamesTest, JpegPagesMoveOnWhenAnyPageNameIsTaken) {
    CJpgPassthruConvertor jpeg;
    Touch(QStringLiteral("memo-3.jpg"));
    // Per-page JPEG names move as a set. Taking memo-3.jpg blocks the unsuffixed set memo-1 to
    // memo-3, so all three pages move to memo-2-1 through memo-2-3.
    ASSERT_GE(PrepareFreeOutputs(jpeg, folder.path(), QStringLiteral("memo"), work.path(), 1, 3), 0);
    EXPECT_EQ(Names(jpeg), (QStringList{QStringLiteral("memo-2-1.jpg"), QStringLiteral("memo-2-2.jpg"),
                                        QStringLiteral("memo-2-3.jpg")}));
}

// A file at a name an earlier, unfinished save chose is not that save's to take back: it may be
// another document's by now.
TEST_F(OutputNamesTest, ExistingFilesAreNeverTakenWhoeverNamedThem) {
    CColorPdfConvertor pdf;
    Touch(QStringLiteral("memo.pdf"));
    Touch(QStringLiteral("memo-2.pdf"));
    // A single page gets no page suffix. Both taken names are skipped rather than reused, which
    // gives memo-3.pdf.
    ASSERT_GE(PrepareFreeOutputs(pdf, folder.path(), QStringLiteral("memo"), work.path(), 1, 1), 0);
    EXPECT_EQ(Names(pdf), QStringList{QStringLiteral("memo-3.pdf")});
}

TEST_F(OutputNamesTest, OverlongNamesAreCutWithRoomForSuffixAndExtension) {
    // A 600-byte stem forces a cut. With twelve pages, each name must still fit kMaxFileNameBytes
    // after adding its page suffix and extension.
    const QString stem(300, u'é');  // two bytes each
    CJpgPassthruConvertor jpeg;
    ASSERT_GE(PrepareFreeOutputs(jpeg, folder.path(), stem, work.path(), 1, 12), 0);
    for (const QString& name : Names(jpeg)) {
        EXPECT_LE(name.toUtf8().size(), kMaxFileNameBytes) << name.toStdString();
    }
    // Taking the first page's name pushes the whole set to the -2 suffix. The cut must leave room
    // for that too, so every new name still fits and contains "-2-".
    Touch(Names(jpeg).front());
    ASSERT_GE(PrepareFreeOutputs(jpeg, folder.path(), stem, work.path(), 1, 12), 0);
    for (const QString& name : Names(jpeg)) {
        EXPECT_LE(name.toUtf8().size(), kMaxFileNameBytes) << name.toStdString();
        EXPECT_TRUE(name.contains(QStringLiteral("-2-"))) << name.toStdString();
    }
}

}  // namespace
