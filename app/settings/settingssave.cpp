// Writing the settings to the profile: the main window's exit handler is the only writer.
// Kept apart from the reading side so that programs that only read the profile (velnor-cli)
// cannot write it and link no message box.
#include "app/settings/currentsettings.h"
#include "app/settings/passwordscramble.h"
#include "app/settings/profilefilename.h"
#include "app/settings/profilesections.h"
#include "app/settings/settingsstore.h"
#include "app/texts.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/textconv.h"

namespace {

constexpr int kTextSaveFailed = 21005;  // "Failed to save the file."
constexpr int kCaptionSave = 20002;     // "Save"

// Writes keys one after the other until one fails; later writes are skipped.
class ProfileWriter {
  public:
    // Converted once, so every write reuses the same path.
    explicit ProfileWriter(QString path) : path_(platform::fromQString(path)) {}

    // After the first failure, text and number do nothing, so the file keeps only the keys written
    // before that failure.
    void text(const char16_t* section, const char16_t* key, const QString& value) {
        if (ok_) {
            ok_ = platform::writeProfileString(path_, section, key, platform::fromQString(value))
                      .ok();
        }
    }
    void number(const char16_t* section, const char16_t* key, int32_t value) {
        if (ok_) {
            ok_ = platform::writeProfileInt(path_, section, key, value).ok();
        }
    }
    bool ok() const { return ok_; }

  private:
    std::u16string path_;
    bool ok_ = true;
};

}  // namespace

// The record is first synced from the current settings (hence the non-const reference), then
// written section by section: MFPInfo, SettingInfo, PasswordInfo.
bool SaveSettings(AppSettings& record) {
    SyncFromCurrent(record.settingInfo);
    SyncFromCurrent(record.mfpInfo);
    SyncFromCurrent(record.passwordInfo);

    ProfileWriter profile(ProfileFileName());
    const MFPInfo& mfp = record.mfpInfo;
    profile.text(kMFPInfo, u"machineName", mfp.machineName);
    profile.text(kMFPInfo, u"IPv4Address", mfp.IPv4Address);
    profile.text(kMFPInfo, u"deviceInternalName", mfp.deviceInternalName);
    profile.number(kMFPInfo, u"isUSB", mfp.isUSB);
    profile.number(kMFPInfo, u"isSpecifiedIPAddress", mfp.isSpecifiedIPAddress);
    profile.text(kMFPInfo, u"SpecifiedIPAddress", mfp.SpecifiedIPAddress);
    profile.number(kMFPInfo, u"httpPortNumber", mfp.httpPortNumber);
    profile.number(kMFPInfo, u"SearchPortNumber", mfp.SearchPortNumber);
    profile.number(kMFPInfo, u"isNotShowDlg", mfp.isNotShowDlg);

    const SettingInfo& setting = record.settingInfo;
    profile.text(kSettingInfo, u"machineName", setting.machineName);
    profile.number(kSettingInfo, u"boxIndex", setting.boxIndex);
    profile.text(kSettingInfo, u"folderPath", setting.folderPath);
    profile.number(kSettingInfo, u"ColorFormat", setting.ColorFormat);
    profile.number(kSettingInfo, u"MonoFormat", setting.MonoFormat);
    profile.number(kSettingInfo, u"DeleteFile", setting.DeleteFile);
    profile.number(kSettingInfo, u"SimpleMode", setting.SimpleMode);

    const PasswordInfo& password = record.passwordInfo;
    profile.number(kPasswordInfo, u"savePassword", password.savePassword);
    QString stored;
    // With savePassword at 0, the password key is still written, with an empty text, instead of
    // being left as it was.
    if (password.savePassword != 0) {
        const auto scrambled = ScramblePassword(platform::fromQString(password.password));
        // A scramble that yields nothing also stores an empty text, never the plain password.
        stored = scrambled ? platform::toQString(*scrambled) : QString();
    }
    profile.text(kPasswordInfo, u"password", stored);

    // At most one box is shown, after the writing has ended, however many keys were skipped.
    if (!profile.ok()) {
        ShowMessageBox(nullptr, FindTableText(MessageTextTable, kTextSaveFailed),
                       FindTableText(MessageTextTable, kCaptionSave), MB_OK | MB_ICONERROR);
    }
    return profile.ok();
}
