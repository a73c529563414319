/*
 * Forms the profile path "<module folder>/setting/<module name>.ini" from a module path and keeps
 * the path in use in a mutex-guarded process-wide string. ProfileFileNameFor computes without
 * storing; UseProfileFileName stores, ReleaseProfileFileName empties the store and ProfileFileName
 * reads it.
 */
#include "app/settings/profilefilename.h"

#include <mutex>

#include "app/folders/modulepath.h"
#include "platform/textconv.h"

namespace {

struct ProfileName {
    std::mutex lock;
    QString path;
};

ProfileName& profileName() {
    static ProfileName instance;
    return instance;
}

}  // namespace

ProfileNameResult ProfileFileNameFor(const QString& modulePath) {
    ProfileNameResult result;
    // Set before any early return, so a failure still carries a name that a message can show.
    result.iniName = QStringLiteral("ini");
    const PathResult folder = FolderOfPath(platform::fromQString(modulePath));
    const qsizetype slash = modulePath.lastIndexOf(u'/');
    if (!folder.ok() || slash < 0) {
        return result;
    }
    QString fileName = modulePath.mid(slash + 1);
    // A module path ending in "/" gives an empty file name and fails here.
    if (fileName.isEmpty()) {
        return result;
    }
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the last dot counts: "/opt/v/velnor.bin" gives "velnor." and "a.b.c" gives "a.b."; a
    // name with no dot, "velnor", gives "velnor.", so each becomes "… .ini" below.
    fileName = dot < 0 ? fileName + u'.' : fileName.left(dot + 1);
    result.iniName = fileName + QStringLiteral("ini");
    QString base = platform::toQString(folder.path);
    if (!base.endsWith(u'/')) {
        base += u'/';
    }
    result.path = base + QStringLiteral("setting/") + result.iniName;
    // Status becomes ok only here; every earlier return keeps the result's default status.
    result.status = platform::kOk;
    return result;
}

QString ProfileFileName() {
    std::lock_guard guard(profileName().lock);
    return profileName().path;
}

void ReleaseProfileFileName() {
    // An empty path marks that no profile file has been chosen.
    UseProfileFileName(QString());
}

void UseProfileFileName(const QString& path) {
    std::lock_guard guard(profileName().lock);
    profileName().path = path;
}
