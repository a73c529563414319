/*
 * Reads and writes the two keys of the "BatchInfo" profile section through the platform profile
 * calls. An empty profile path short-circuits both: reading returns empty settings, and writing
 * returns false without touching any file.
 */
#include "app/settings/batchsettings.h"

#include "platform/profile.h"

namespace {

constexpr char16_t kBatchInfo[] = u"BatchInfo";

}  // namespace

BatchSettings ReadBatchSettings(const QString& profile) {
    BatchSettings settings;
    if (profile.isEmpty()) {
        return settings;
    }
    const std::u16string path = profile.toStdU16String();
    settings.NameTemplate = QString::fromStdU16String(
        platform::readProfileString(path, kBatchInfo, u"NameTemplate", u""));
    settings.LastFolder = QString::fromStdU16String(
        platform::readProfileString(path, kBatchInfo, u"LastFolder", u""));
    return settings;
}

bool WriteBatchSettings(const QString& profile, const BatchSettings& settings) {
    if (profile.isEmpty()) {
        return false;
    }
    const std::u16string path = profile.toStdU16String();
    // The && stops at the first failed write, so LastFolder is not written when NameTemplate could
    // not be.
    return platform::writeProfileString(path, kBatchInfo, u"NameTemplate",
                                        settings.NameTemplate.toStdU16String())
               .ok() &&
           platform::writeProfileString(path, kBatchInfo, u"LastFolder",
                                        settings.LastFolder.toStdU16String())
               .ok();
}
