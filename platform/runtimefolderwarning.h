#pragma once

#include <QString>
#include <QtGlobal>

// Qt's start-up of a GUI application, the offscreen platform included, looks for a sandbox
// marker in the user's runtime folder and prints "QStandardPaths: XDG_RUNTIME_DIR not set, ..."
// when the variable is not set, as in a terminal outside a desktop session or a system service.
// Tools that draw pages or windows offscreen never use a runtime folder, so to their user that
// line is noise.
//
// While an object of this class lives, that one warning is dropped; every other message goes
// to the handler that was installed before, which is installed again when the object goes.
// Header-only, so that tools that link nothing of the platform layer can use it. Create it on
// the main thread before the application object; objects of it must not overlap.
class RuntimeFolderWarningFilter {
  public:
    RuntimeFolderWarningFilter() { previous() = qInstallMessageHandler(&handle); }
    ~RuntimeFolderWarningFilter() { qInstallMessageHandler(previous()); }
    RuntimeFolderWarningFilter(const RuntimeFolderWarningFilter&) = delete;
    RuntimeFolderWarningFilter& operator=(const RuntimeFolderWarningFilter&) = delete;

  private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg &&
            message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
            return;
        }
        if (previous() != nullptr) {
            previous()(type, context, message);
        }
    }
};
