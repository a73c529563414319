// Setting the process-wide profile file name at start-up, with the failure message the program
// shows; kept apart so that programs without windows form the name without a message box.
#include "app/folders/modulepath.h"
#include "app/settings/profilefilename.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "platform/textformat.h"

HRESULT SetProfileFileName(const QString& caption, const QString& format) {
    ReleaseProfileFileName();
    const PathResult module = ModulePath();
    ProfileNameResult name;
    name.iniName = QStringLiteral("ini");
    if (module.ok()) {
        name = ProfileFileNameFor(platform::toQString(module.path));
    }
    if (name.status < 0) {
        ShowMessageBox(nullptr, platform::formatWithText(format, name.iniName), caption,
                       MB_OK | MB_ICONERROR);
        return platform::kFail;
    }
    UseProfileFileName(name.path);
    return platform::kOk;
}
