/*
 * Checks where the program's localized texts come from. DeriveTextSourceNames turns the program
 * path into a language file path (.lrc) and a resource library path (name plus "r.so").
 * OpenTextSources loads both into process-wide state, which HasLanguageFile, HasResourceLibrary,
 * LanguageFileVersion, LoadLocalizedText and FillTextTable read until ReleaseTextSources clears
 * it. The tests show the lookup order: the language file first, then the resource library, then
 * the program's own texts, with empty texts falling through to the next source.
 */
#include "app/texts/textsources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "app/texts/texttables.h"
#include "platform/textconv.h"
#include "tests/dialogframe/qtapp.h"
#include "tools/lrcbuild/lrcsource.h"

namespace {

// The trailing slash lets fixture names be appended directly.
const QString kFixtureFolder = QStringLiteral(VELNOR_TEST_DATA_DIR "/fixtures/");

std::u16string u16(const QString& text) {
    return platform::fromQString(text);
}

// A program folder of its own: "<dir>/Velnor" with, on request, a language file beside it.
class TextSourcesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testApplication(); }
    // The text sources are process-wide state, so each test releases them; otherwise a later test
    // would see an earlier test's files.
    void TearDown() override { ReleaseTextSources(); }

    // The program file itself never exists here; only its name is used to derive the source paths.
    std::u16string programPath() const { return u16(dir_.filePath(QStringLiteral("Velnor"))); }

    // QFile::copy does not overwrite an existing file, so callers remove an earlier Velnor.lrc
    // first.
    void installLanguageFile(const QString& fixture) {
        ASSERT_TRUE(QFile::copy(kFixtureFolder + fixture, dir_.filePath(QStringLiteral("Velnor.lrc"))));
    }

    // Builds the file in memory from the given entries; the QFile closes when it goes out of
    // scope.
    void installLanguageFile(const LrcSource& source) {
        const LrcBuildResult built = BuildLanguageFile(source);
        ASSERT_TRUE(built.ok) << built.message;
        QFile file(dir_.filePath(QStringLiteral("Velnor.lrc")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(built.bytes.data()),
                   static_cast<qint64>(built.bytes.size()));
    }

    QTemporaryDir dir_;
};

TEST(TextSourceNamesTest, DerivedFromTheFileNameOnly) {
    struct Row {
        std::u16string module;
        std::u16string languageFile;
        std::u16string resourceLibrary;
    };
    // Only the last dot of the file name starts an extension: dots in folder names are kept, and
    // Vel.nor.bin becomes Vel.nor. A path ending in a slash, an empty path, and a path of 65532
    // units all give empty names.
    for (const Row& row : {
             Row{u"/opt/velnor/Velnor.exe", u"/opt/velnor/Velnor.lrc", u"/opt/velnor/Velnorr.so"},
             Row{u"/opt/velnor/Velnor", u"/opt/velnor/Velnor.lrc", u"/opt/velnor/Velnorr.so"},
             Row{u"/opt/v1.2/Velnor", u"/opt/v1.2/Velnor.lrc", u"/opt/v1.2/Velnorr.so"},
             Row{u"/opt/v1.2/Vel.nor.bin", u"/opt/v1.2/Vel.nor.lrc", u"/opt/v1.2/Vel.norr.so"},
             Row{u"Velnor", u"Velnor.lrc", u"Velnorr.so"},
             Row{u"/opt/velnor/", u"", u""},
             Row{u"", u"", u""},
             Row{u"/" + std::u16string(65531, u'a'), u"", u""},
         }) {
        const TextSourceNames names = DeriveTextSourceNames(row.module);
        EXPECT_EQ(names.languageFile, row.languageFile) << platform::toUtf8(row.module);
        EXPECT_EQ(names.resourceLibrary, row.resourceLibrary) << platform::toUtf8(row.module);
    }
}

TEST_F(TextSourcesTest, WithoutSourcesOwnTextsAnswer) {
    OpenTextSources(programPath());
    EXPECT_FALSE(HasLanguageFile());
    EXPECT_FALSE(HasResourceLibrary());
    EXPECT_EQ(LanguageFileVersion(), QStringLiteral("-"));

    TextTable messages = MessageTextTable;
    FillTextTable(messages);
    EXPECT_EQ(FindTableText(messages, 21005), QStringLiteral("Failed to save the file."));
    // The double space is part of the program's own text and is kept as it stands.
    EXPECT_EQ(FindTableText(messages, 21008),
              QStringLiteral("Please enter the  IP address or hostname."));
    EXPECT_EQ(FindTableText(messages, 21014), QStringLiteral("Velnor is already running. "));
    EXPECT_EQ(FindTableText(messages, 807),
              QStringLiteral("Authentication failed. (Error Code: 807)"));
    // These ids have empty own texts: the result is an empty but non-null string, unlike a miss.
    for (int32_t id : {20005, 21101}) {
        EXPECT_TRUE(FindTableText(messages, id).isEmpty()) << id;
        EXPECT_FALSE(FindTableText(messages, id).isNull()) << "shown as an empty caption";
    }
    // 15001 belongs to the progress table, so the message table finds neither a text nor an entry.
    EXPECT_TRUE(FindTableText(messages, 15001).isEmpty()) << "not in this table";
    EXPECT_EQ(FindTableEntry(messages, 15001), nullptr);

    TextTable progress = ProgressTextTable;
    FillTextTable(progress);
    EXPECT_EQ(FindTableText(progress, 15004), QStringLiteral("Saved successfully"));
    TextTable labels = LabelTextTable;
    FillTextTable(labels);
    EXPECT_EQ(FindTableText(labels, 8001), QStringLiteral("B/W"));
    EXPECT_EQ(FindTableText(labels, 8003), QStringLiteral("USB"));

    EXPECT_EQ(LoadLocalizedText(30303), QStringLiteral("Advance Mode"));
    TextBuffer buffer;
    // The buffer is filled first so the test can show that a miss writes a terminating zero at the
    // start.
    buffer.fill(u'x');
    EXPECT_FALSE(LoadLocalizedText(4711, buffer));
    EXPECT_EQ(buffer[0], u'\0') << "a miss leaves the buffer empty";
}

TEST_F(TextSourcesTest, LanguageFileTextsComeFirstAndEmptyOnesFallThrough) {
    installLanguageFile(QStringLiteral("valid.lrc"));
    OpenTextSources(programPath());
    ASSERT_TRUE(HasLanguageFile());
    EXPECT_EQ(LoadLocalizedText(10001), QStringLiteral("Num\u00e9ro"));
    // The file's text gets the access key and ellipsis decoration, like in the reader test.
    EXPECT_EQ(LoadLocalizedText(30005), QStringLiteral("&Open...\tCtrl+O"));
    // 21005 has an empty text in the file: the own text is used.
    EXPECT_EQ(LoadLocalizedText(21005), QStringLiteral("Failed to save the file."));
    // An empty text found in the file does not mark the version as incomplete.
    EXPECT_EQ(LanguageFileVersion(), QStringLiteral("1.0.2.15")) << "an empty text is no miss";

    TextTable messages = MessageTextTable;
    FillTextTable(messages);
    EXPECT_EQ(FindTableText(messages, 21005), QStringLiteral("Failed to save the file."));
    // FillTextTable appends " !" to the version when the file lacks ids the table asks for.
    EXPECT_EQ(LanguageFileVersion(), QStringLiteral("1.0.2.15 !"))
        << "the file lacks most message ids";
}

// Each fixture is refused as a whole: no text of it is used, and the version shows "-".
TEST_F(TextSourcesTest, MalformedLanguageFilesAreIgnoredAsAWhole) {
    for (const QString& fixture :
         {QStringLiteral("one_byte_longer.lrc"), QStringLiteral("unknown_charset.lrc")}) {
        QFile::remove(dir_.filePath(QStringLiteral("Velnor.lrc")));
        installLanguageFile(fixture);
        OpenTextSources(programPath());
        EXPECT_FALSE(HasLanguageFile()) << fixture.toStdString();
        EXPECT_EQ(LoadLocalizedText(10001), QStringLiteral("File Number"));
        EXPECT_EQ(LanguageFileVersion(), QStringLiteral("-"));
    }
}

TEST_F(TextSourcesTest, LongTextsAreCutAt512Characters) {
    LrcSource source;
    // Entry fields are id, kind, flags, key and text, as the LrcSource aggregates here are filled.
    source.entries = {{10001, 0, 0, 0, std::u16string(600, u'w')},
                      {10002, 0, 0x01, u'q', std::u16string(511, u'w')}};
    installLanguageFile(source);
    OpenTextSources(programPath());
    TextBuffer buffer;
    ASSERT_TRUE(LoadLocalizedText(10001, buffer));
    EXPECT_EQ(std::u16string(buffer.data()), std::u16string(512, u'w'));
    ASSERT_TRUE(LoadLocalizedText(10002, buffer));
    // The 511 characters plus the decoration added for flags 0x01 and key q are cut at 512, which
    // keeps only the decoration's first character "(".
    EXPECT_EQ(std::u16string(buffer.data()), std::u16string(511, u'w') + u"(");
}

TEST_F(TextSourcesTest, ReopeningReplacesAndReleaseForgets) {
    installLanguageFile(QStringLiteral("valid.lrc"));
    OpenTextSources(programPath());
    EXPECT_TRUE(HasLanguageFile());
    QFile::remove(dir_.filePath(QStringLiteral("Velnor.lrc")));
    // The file is read when the sources are opened, so deleting it afterwards changes nothing
    // until they are opened again.
    EXPECT_EQ(LoadLocalizedText(10001), QStringLiteral("Num\u00e9ro")) << "read once, kept";
    OpenTextSources(programPath());
    EXPECT_FALSE(HasLanguageFile()) << "opening again drops the earlier file";
    installLanguageFile(QStringLiteral("valid.lrc"));
    OpenTextSources(programPath());
    ReleaseTextSources();
    // A second release is harmless.
    ReleaseTextSources();
    EXPECT_FALSE(HasLanguageFile());
    EXPECT_EQ(LoadLocalizedText(10001), QStringLiteral("File Number"));
}

TEST_F(TextSourcesTest, ResourceLibraryBesideTheProgramAnswersById) {
    // The real program folder holds the built Velnorr.so, derived from the program name Velnor.
    OpenTextSources(u16(QStringLiteral(VELNOR_PROGRAM_DIR "/Velnor")));
    ASSERT_TRUE(HasResourceLibrary()) << "Velnorr.so is built into the program folder";
    TextTable messages = MessageTextTable;
    FillTextTable(messages);
    EXPECT_FALSE(FindTableText(messages, 20005).isEmpty());
    const QString format = FindTableText(messages, 21101);
    // Exactly one % in the text, and it belongs to the single %s.
    EXPECT_EQ(format.count(QStringLiteral("%s")), 1) << "one placeholder for the file name";
    EXPECT_EQ(format.count(u'%'), 1);
    EXPECT_EQ(FindTableText(messages, 21005), QStringLiteral("Failed to save the file."))
        << "ids the library lacks come from the own table";
}

TEST_F(TextSourcesTest, LanguageFileComesBeforeTheResourceLibrary) {
    // A program folder holding a copy of the resource library and a language file with 20005.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELNOR_PROGRAM_DIR "/Velnorr.so"),
                            dir_.filePath(QStringLiteral("Velnorr.so"))));
    LrcSource source;
    source.entries = {{20005, 0, 0, 0, u"Fehler"}, {21101, 0, 0, 0, u""}};
    installLanguageFile(source);
    OpenTextSources(programPath());
    ASSERT_TRUE(HasLanguageFile());
    ASSERT_TRUE(HasResourceLibrary());
    EXPECT_EQ(LoadLocalizedText(20005), QStringLiteral("Fehler"));
    // The own text for 21101 is empty, so a %s can only come from the library.
    EXPECT_TRUE(LoadLocalizedText(21101).contains(QStringLiteral("%s")))
        << "an empty language text falls through to the library";
}

TEST_F(TextSourcesTest, BrokenResourceLibraryIsIgnored) {
    // The library name is derived from the program name Broken; its contents are not a loadable
    // library, so the program's own texts answer.
    QFile garbage(dir_.filePath(QStringLiteral("Brokenr.so")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a library");
    garbage.close();
    OpenTextSources(u16(dir_.filePath(QStringLiteral("Broken"))));
    EXPECT_FALSE(HasResourceLibrary());
    EXPECT_EQ(LoadLocalizedText(21005), QStringLiteral("Failed to save the file."));
}

}  // namespace
