/*
 * Fills an AppSettings record from the profile file, then passes its settings, MFP and password
 * parts on to SetSettingInfo, SetMFPInfo and SetPasswordInfo. ProfileReader converts the profile
 * path once and picks the read by each field's type, overwriting the field in place with the
 * result.
 */
#include "app/settings/settingsstore.h"

#include "app/settings/currentsettings.h"
#include "app/settings/passwordscramble.h"
#include "app/settings/profilefilename.h"
#include "app/settings/profilesections.h"
#include "platform/profile.h"
#include "platform/textconv.h"

namespace {

class ProfileReader {
  public:
    explicit ProfileReader(QString path) : path_(platform::fromQString(path)) {}

    // The field's current text is converted and passed to the read as its last argument; the field
    // then takes whatever comes back.
    void text(const char16_t* section, const char16_t* key, QString& value) const {
        value = platform::toQString(
            platform::readProfileString(path_, section, key, platform::fromQString(value)));
    }
    void number(const char16_t* section, const char16_t* key, int32_t& value) const {
        value = platform::readProfileInt(path_, section, key, value);
    }
    // Keeps the low 16 bits of what was read.
    void number(const char16_t* section, const char16_t* key, uint16_t& value) const {
        // The cast wraps modulo 65536: a stored 65616 becomes 80, and -1 becomes 65535.
        value = static_cast<uint16_t>(platform::readProfileInt(path_, section, key, value));
    }

  private:
    std::u16string path_;
};

}  // namespace

void LoadSettings(AppSettings& record) {
    // The file name is taken once here, and every read below uses that same path.
    const ProfileReader profile(ProfileFileName());
    MFPInfo& mfp = record.mfpInfo;
    profile.text(kMFPInfo, u"machineName", mfp.machineName);
    profile.text(kMFPInfo, u"IPv4Address", mfp.IPv4Address);
    profile.text(kMFPInfo, u"deviceInternalName", mfp.deviceInternalName);
    profile.text(kMFPInfo, u"SpecifiedIPAddress", mfp.SpecifiedIPAddress);
    profile.number(kMFPInfo, u"isUSB", mfp.isUSB);
    profile.number(kMFPInfo, u"isSpecifiedIPAddress", mfp.isSpecifiedIPAddress);
    profile.number(kMFPInfo, u"httpPortNumber", mfp.httpPortNumber);
    profile.number(kMFPInfo, u"SearchPortNumber", mfp.SearchPortNumber);
    profile.number(kMFPInfo, u"isNotShowDlg", mfp.isNotShowDlg);

    SettingInfo& setting = record.settingInfo;
    profile.number(kSettingInfo, u"boxIndex", setting.boxIndex);
    profile.text(kSettingInfo, u"machineName", setting.machineName);
    // Read into an empty local, so an empty or absent folderPath entry leaves setting.folderPath
    // as the record had it.
    QString folder;
    profile.text(kSettingInfo, u"folderPath", folder);
    if (!folder.isEmpty()) {
        setting.folderPath = folder;
    }
    profile.number(kSettingInfo, u"ColorFormat", setting.ColorFormat);
    profile.number(kSettingInfo, u"MonoFormat", setting.MonoFormat);
    profile.number(kSettingInfo, u"DeleteFile", setting.DeleteFile);
    profile.number(kSettingInfo, u"SimpleMode", setting.SimpleMode);

    PasswordInfo& password = record.passwordInfo;
    profile.number(kPasswordInfo, u"savePassword", password.savePassword);
    // With the flag at zero the stored password is not read, and password.password keeps its
    // earlier value.
    if (password.savePassword != 0) {
        QString stored;
        profile.text(kPasswordInfo, u"password", stored);
        const auto plain = UnscramblePassword(platform::fromQString(stored));
        // When unscrambling yields nothing, the password becomes an empty string rather than the
        // stored text.
        password.password = plain ? platform::toQString(*plain) : QString();
    }

    SetSettingInfo(record.settingInfo);
    SetMFPInfo(record.mfpInfo);
    SetPasswordInfo(record.passwordInfo);
}
