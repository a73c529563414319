// The single save's archival PDF choice in its own profile section: read back as written, the
// other sections untouched, and a damaged or half-written section read as off.
#include "archive/archivalpdfsettings.h"
#include "tests/archive/archivefixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/textconv.h"

namespace {

const char kOtherSections[] =
    "[MFPInfo]\nmachineName=Office MFP\nisUSB=0\n"
    "[SettingInfo]\nfolderPath=/home/user/scans\nColorFormat=0\nMonoFormat=1\nDeleteFile=1\n"
    "[PasswordInfo]\nsavePassword=0\npassword=\n"
    "[TextRecognition]\nVersion=1\nSearchablePdf=1\nLanguages=eng\nChecksum=0123456789abcdef\n";

class ArchivalPdfSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        profile_ = folder_.filePath(QStringLiteral("Velnor.ini"));
        ASSERT_TRUE(archivetest::WriteAll(profile_, kOtherSections));
    }

    QTemporaryDir folder_;
    QString profile_;
};

TEST_F(ArchivalPdfSettingsTest, ReadsBackWhatWasWrittenAndLeavesTheOtherSectionsAlone) {
    EXPECT_FALSE(archive::LoadArchivalPdfSettings(profile_).enabled);
    EXPECT_FALSE(archive::LoadArchivalPdfSettings(folder_.filePath(QStringLiteral("none.ini"))).enabled);
    ASSERT_TRUE(archive::SaveArchivalPdfSettings(profile_, {true}));
    EXPECT_TRUE(archive::LoadArchivalPdfSettings(profile_).enabled);
    ASSERT_TRUE(archive::SaveArchivalPdfSettings(profile_, {false}));
    EXPECT_FALSE(archive::LoadArchivalPdfSettings(profile_).enabled);
    const QByteArray text = archivetest::ReadAll(profile_);
    EXPECT_TRUE(text.startsWith(kOtherSections)) << text.toStdString();
    EXPECT_TRUE(text.mid(sizeof kOtherSections - 1).startsWith("[ArchivalPdf]\n"));
}

TEST_F(ArchivalPdfSettingsTest, DamagedOrHalfWrittenSectionReadsAsOff) {
    struct Case {
        const char16_t* key;
        const char16_t* value;
    };
    // A value changed without its checksum (a hand edit, or a kill between two writes), an
    // unknown version, and a value the program never writes.
    for (const Case& c : {Case{u"Version", u"2"}, Case{u"PdfA", u"yes"},
                          Case{u"Checksum", u"0000000000000000"}, Case{u"Checksum", u""}}) {
        ASSERT_TRUE(archive::SaveArchivalPdfSettings(profile_, {true}));
        ASSERT_TRUE(platform::writeProfileString(platform::fromQString(profile_),
                                                 archive::kArchivalPdfSection, c.key, c.value)
                        .ok());
        EXPECT_FALSE(archive::LoadArchivalPdfSettings(profile_).enabled)
            << platform::toQString(c.key).toStdString();
    }
    // Switched on by hand without its checksum: still off.
    ASSERT_TRUE(archive::SaveArchivalPdfSettings(profile_, {false}));
    ASSERT_TRUE(platform::writeProfileString(platform::fromQString(profile_),
                                             archive::kArchivalPdfSection, u"PdfA", u"1")
                    .ok());
    EXPECT_FALSE(archive::LoadArchivalPdfSettings(profile_).enabled);
}

}  // namespace
