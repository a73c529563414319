// The single save's searchable-PDF choice in its own profile section: read back as written,
// the program's three sections untouched, and a damaged or half-written section read as off.
#include "ocr/searchablepdfsettings.h"
#include "tests/ocr/ocrfixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/textconv.h"

namespace {

// The program's own three sections make up each test's starting profile, and the round-trip test
// checks that they stay byte for byte at the front of the file after saving.
const char kProgramSections[] =
    "[MFPInfo]\nmachineName=Office MFP\nisUSB=0\n"
    "[SettingInfo]\nfolderPath=/home/user/scans\nColorFormat=0\nMonoFormat=1\nDeleteFile=1\n"
    "[PasswordInfo]\nsavePassword=0\npassword=\n";

class SearchablePdfSettingsTest : public ::testing::Test {
  protected:
    // Each test gets a fresh temporary folder and a profile with no text recognition section. A
    // failed ASSERT here stops the test before it runs.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        profile_ = folder_.filePath(QStringLiteral("Velnor.ini"));
        QFile file(profile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kProgramSections);
    }
    // Writes a single key of the text recognition section through the platform profile writer
    // rather than SaveSearchablePdfSettings, so that one value can differ from what a save would
    // write.
    void Set(const char16_t* key, const char16_t* value) {
        ASSERT_TRUE(platform::writeProfileString(platform::fromQString(profile_),
                                                 ocr::kTextRecognitionSection, key, value)
                        .ok());
    }

    QTemporaryDir folder_;
    QString profile_;
};

TEST_F(SearchablePdfSettingsTest, MissingSectionOrFileReadsAsOff) {
    // A profile without the section and a path with no file both load as the default-constructed
    // settings.
    EXPECT_EQ(ocr::LoadSearchablePdfSettings(profile_), ocr::SearchablePdfSettings{});
    EXPECT_EQ(ocr::LoadSearchablePdfSettings(folder_.filePath(QStringLiteral("none.ini"))),
              ocr::SearchablePdfSettings{});
    EXPECT_FALSE(ocr::SearchablePdfSettings{}.enabled);
}

TEST_F(SearchablePdfSettingsTest, ReadsBackWhatWasWrittenAndLeavesTheOtherSectionsAlone) {
    const ocr::SearchablePdfSettings on{true, QStringLiteral("eng+deu")};
    ASSERT_TRUE(ocr::SaveSearchablePdfSettings(profile_, on));
    EXPECT_EQ(ocr::LoadSearchablePdfSettings(profile_), on);
    const ocr::SearchablePdfSettings off{false, QStringLiteral("deu")};
    ASSERT_TRUE(ocr::SaveSearchablePdfSettings(profile_, off));
    EXPECT_EQ(ocr::LoadSearchablePdfSettings(profile_), off);
    const QByteArray text = ocrtest::ReadAll(profile_);
    EXPECT_TRUE(text.startsWith(kProgramSections)) << text.toStdString();
    // sizeof minus one drops the terminating null, so mid starts right after the program's
    // sections, where the new section must begin.
    EXPECT_TRUE(text.mid(sizeof kProgramSections - 1).startsWith("[TextRecognition]\n"));
}

TEST_F(SearchablePdfSettingsTest, DamagedOrHalfWrittenSectionReadsAsOff) {
    ASSERT_TRUE(ocr::SaveSearchablePdfSettings(profile_, {true, QStringLiteral("eng")}));
    struct Case {
        const char16_t* key;
        const char16_t* value;
    };
    // A value changed without its checksum (a hand edit, or a kill between two writes), an
    // unknown version, and values the program never writes.
    for (const Case& c : {Case{u"Languages", u"deu"}, Case{u"Version", u"2"},
                          Case{u"SearchablePdf", u"yes"}, Case{u"Languages", u"../x"},
                          Case{u"Checksum", u"0000000000000000"}}) {
        // Saving valid settings again before each case means every damaged value is tested alone
        // against an otherwise complete section.
        ASSERT_TRUE(ocr::SaveSearchablePdfSettings(profile_, {true, QStringLiteral("eng")}));
        Set(c.key, c.value);
        EXPECT_EQ(ocr::LoadSearchablePdfSettings(profile_), ocr::SearchablePdfSettings{})
            << platform::toQString(c.key).toStdString();
    }
}

}  // namespace
