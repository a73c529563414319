// The binding step as the program runs it at start-up: a failure is shown in a message box.
// Kept apart from the binding itself so that programs without windows bind the same libraries
// and report a failure their own way.
#include "app/binding/applicationlibraries.h"
#include "app/binding/osversion.h"
#include "platform/messagebox.h"

HRESULT ApplicationLibraries::Bind(const QString& caption, const QString& format) {
    return Bind(caption, format, GetOsVersionCode().code);
}

HRESULT ApplicationLibraries::Bind(const QString& caption, const QString& format,
                                   std::uint32_t osVersionCode) {
    const LibraryBindResult result = BindAll(osVersionCode);
    if (result.status < 0 && !caption.isNull() && !format.isNull() &&
        !result.failedFile.isEmpty()) {
        ShowMessageBox(nullptr, FormatLibraryFailure(format, result.failedFile), caption,
                       MB_OK | MB_ICONERROR);
    }
    return result.status;
}
