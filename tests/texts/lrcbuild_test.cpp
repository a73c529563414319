/*
 * Checks the chain from language source text to a file the reader accepts. ParseLrcSource turns
 * source text into an LrcSource (version, character set, entries), or reports the failing line and
 * a message. BuildLanguageFile turns an LrcSource into file bytes or refuses it. The lrcbuild
 * executable runs both on a source file, and LanguageFile::open must then accept its output.
 */
#include "tools/lrcbuild/lrcsource.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "app/texts/languagefile.h"
#include "tests/dialogframe/qtapp.h"

namespace {

TEST(LrcSourceTest, ReadsDirectivesAttributesAndEscapes) {
    const LrcParseResult parsed = ParseLrcSource(
        "# comment\r\n"
        "version 1.0.2.15\n"
        "charset 0x80\n"
        "\n"
        "  21005   \"Failed \\\"x\\\"\\\\\"\n"
        "30005 kind=5 flags=0x05 key=o \"Open\\tCtrl+O\"\n"
        "30006 key=\xc3\xa9 \"caf\\u00e9 \xe2\x82\xac\"\n"
        "21101 \"\"");
    ASSERT_TRUE(parsed.ok) << parsed.line << ": " << parsed.message;
    const LrcSource& source = parsed.source;
    EXPECT_EQ(source.version, (std::array<uint8_t, 4>{1, 0, 2, 15}));
    // charset takes hex: 0x80 is 128.
    EXPECT_EQ(source.characterSet, 128u);
    ASSERT_EQ(source.entries.size(), 4u);
    EXPECT_EQ(source.entries[0].id, 21005u);
    EXPECT_EQ(source.entries[0].text, u"Failed \"x\"\\");
    EXPECT_EQ(source.entries[1].kind, 5);
    EXPECT_EQ(source.entries[1].flags, 5);
    EXPECT_EQ(source.entries[1].accessKey, u'o');
    EXPECT_EQ(source.entries[1].text, u"Open\tCtrl+O");
    EXPECT_EQ(source.entries[2].accessKey, u'\u00e9');
    EXPECT_EQ(source.entries[2].text, u"caf\u00e9 \u20ac");
    EXPECT_EQ(source.entries[3].text, u"");
}

TEST(LrcSourceTest, ReportsTheFaultyLine) {
    struct Row {
        const char* source;
        int line;
    };
    // The expected line counts blank lines and earlier good lines too. 4294967296 is one past the
    // largest uint32_t id.
    for (const Row& row :
         {Row{"version 1.2.3\n", 1}, Row{"version 1.2.3.256\n", 1}, Row{"\ncharset x\n", 2},
          Row{"12 Text\n", 1}, Row{"12 \"unterminated\n", 1}, Row{"12 \"a\"b\"\n", 1},
          Row{"12 \"bad \\q escape\"\n", 1}, Row{"12 \"\\u00\"\n", 1}, Row{"12 \"\\u0000\"\n", 1},
          Row{"1 \"ok\"\n12 kind=70000 \"a\"\n", 2}, Row{"12 key=ab \"a\"\n", 1},
          Row{"12 colour=red \"a\"\n", 1}, Row{"4294967296 \"a\"\n", 1}, Row{"hello\n", 1}}) {
        const LrcParseResult parsed = ParseLrcSource(row.source);
        EXPECT_FALSE(parsed.ok) << row.source;
        EXPECT_EQ(parsed.line, row.line) << row.source;
        EXPECT_FALSE(parsed.message.empty());
    }
}

// A text of 32767 UTF-16 units is refused and one of 32766 accepted: with its terminating zero it
// must fit in 32767 units.
TEST(LrcSourceTest, BuildRefusesAnEmptySource) {
    EXPECT_FALSE(BuildLanguageFile(LrcSource{}).ok);
    LrcSource longText;
    longText.entries = {{1, 0, 0, 0, std::u16string(32767, u'a')}};
    EXPECT_FALSE(BuildLanguageFile(longText).ok);
    longText.entries[0].text.pop_back();
    EXPECT_TRUE(BuildLanguageFile(longText).ok) << "32766 characters and the zero fit";
}

TEST(LrcBuildToolTest, BuildsAFileTheReaderAccepts) {
    testApplication();
    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("fr.txt"));
    const QString outputPath = dir.filePath(QStringLiteral("Velnor.lrc"));
    QFile source(sourcePath);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // The literal is split after the \x89 escape so that the following 'c' is not read as one more
    // hex digit.
    source.write(
        "version 3.1.4.1\ncharset 0\n21005 \"\xc3\x89"
        "chec\"\n30001 key=s flags=0x05 \"Settings\"\n");
    source.close();

    const QString tool = QStringLiteral(VELNOR_PROGRAM_DIR "/lrcbuild");
    EXPECT_EQ(QProcess::execute(tool, {sourcePath, outputPath}), 0);
    LanguageFileLoad load = LanguageFile::open(outputPath.toStdString());
    ASSERT_EQ(load.status, LanguageFileStatus::kOk);
    EXPECT_EQ(load.file->versionText(), u"3.1.4.1");
    EXPECT_EQ(load.file->findText(21005), u"\u00c9chec");
    // The reader decorates the stored text: key s puts & before the S of Settings, and flags 0x05
    // add the ellipsis.
    EXPECT_EQ(load.file->findText(30001), u"&Settings...");

    // A faulty source fails and leaves the earlier output alone.
    ASSERT_TRUE(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
    source.write("21005 \"broken\n");
    source.close();
    // QProcess::start is used here so that the error output can be read as well as the exit code;
    // it names the file and the failing line.
    QProcess run;
    run.start(tool, {sourcePath, outputPath});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardError().contains("fr.txt:1:"));
    EXPECT_EQ(LanguageFile::open(outputPath.toStdString(), [](uint32_t) { return true; }).status,
              LanguageFileStatus::kOk);
    EXPECT_FALSE(QFile::exists(outputPath + QStringLiteral(".part")));
    // Exit code 2 means the output path was not given.
    EXPECT_EQ(QProcess::execute(tool, {sourcePath}), 2) << "usage error";
}

}  // namespace
