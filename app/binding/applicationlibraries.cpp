/*
 * Owns the six library loaders of the run and binds them in a fixed order. The registering
 * constructor stores the object in a file-level pointer that Libraries() returns; without one,
 * Libraries() hands out an unregistered static set that is never bound. BindAll stops at the first
 * failing loader and reports the file it last tried, and FormatLibraryFailure puts that file name
 * into a message format.
 */
#include "app/binding/applicationlibraries.h"

#include "app/binding/osversion.h"
#include "platform/textconv.h"

namespace {

ApplicationLibraries* g_registered = nullptr;

// The file part of a loader's name: the text after its last "/", the whole name without one.
QString FileNameOf(const std::u16string& name) {
    // Example: "/opt/v/tarvin.so" gives "tarvin.so", "tarvin.so" stays whole, and a name ending in
    // "/" gives an empty text.
    const std::size_t slash = name.rfind(u'/');
    return platform::toQString(slash == std::u16string::npos
                                   ? std::u16string_view(name)
                                   : std::u16string_view(name).substr(slash + 1));
}

}  // namespace

ApplicationLibraries::ApplicationLibraries() : registered_(true) {
    g_registered = this;
}

ApplicationLibraries::ApplicationLibraries(Unregistered) {}

ApplicationLibraries::~ApplicationLibraries() {
    Free();
    // The pointer is cleared only when it still names this object, so destroying an older set does
    // not unregister a newer one.
    if (registered_ && g_registered == this) {
        g_registered = nullptr;
    }
}

ApplicationLibraries& Libraries() {
    if (g_registered != nullptr) {
        return *g_registered;
    }
    // The Unregistered constructor leaves registered_ false, so this static's destructor never
    // touches g_registered.
    static ApplicationLibraries empty{ApplicationLibraries::Unregistered{}};
    return empty;
}

LibraryBindResult ApplicationLibraries::BindAll() {
    return BindAll(GetOsVersionCode().code);
}

LibraryBindResult ApplicationLibraries::BindAll(std::uint32_t osVersionCode) {
    LibraryBindResult result;
    const CAutoLibrary* failed = nullptr;
    // Once status is negative, later calls are skipped, so failed keeps the first loader that
    // failed.
    const auto bind = [&](auto& loader) {
        if (result.status >= 0) {
            result.status = loader.Bind();
            if (result.status < 0) {
                failed = &loader;
            }
        }
    };
    bind(httpXml);
    bind(searchAgent);
    bind(ostrel);
    bind(quilmar);
    bind(codec);
    if (!SkipsStillImageLibrary(osVersionCode)) {
        bind(stillImage);
    }
    // With no last-tried name, failedFile stays empty; the message-box Bind then shows nothing.
    if (failed != nullptr && !failed->lastTriedName().empty()) {
        result.failedFile = FileNameOf(failed->lastTriedName());
    }
    return result;
}

void ApplicationLibraries::Free() {
    stillImage.Free();
    httpXml.Free();
    searchAgent.Free();
    ostrel.Free();
    quilmar.Free();
    codec.Free();
}

QString FormatLibraryFailure(const QString& format, const QString& fileName) {
    QString text;
    bool filled = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A lone "%" at the very end is copied as it is.
        if (format[i] != u'%' || i + 1 >= format.size()) {
            text += format[i];
            continue;
        }
        const QChar next = format[i + 1];
        if (next == u'%') {
            text += u'%';
            ++i;
        } else if (!filled && (next == u's' || next == u'S')) {
            text += fileName;
            filled = true;
            ++i;
        } else if (!filled && next == u'l' && i + 2 < format.size() && format[i + 2] == u's') {
            text += fileName;
            filled = true;
            i += 2;
        } else {
            text += format[i];
        }
    }
    return text;
}
