/*
 * Loads shared libraries through the dynamic loader and turns its failures into LibraryError
 * numbers, using a stat check to tell a missing file from an unloadable one. Exports are looked up
 * by module handle, or by an address inside a library that is already loaded. The folder helpers
 * take the program folder from the module's file path and list the matching regular files.
 */
#include "platform/dynlib.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/modulefile.h"
#include "platform/textconv.h"

namespace platform {

namespace {

// This follows symbolic links, so a link to a regular file counts; a missing path or a folder
// gives false.
bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

LibraryLoad open(const std::string& path, bool fileKnownToExist) {
    LibraryLoad result;
    ::dlerror();
    // The dlerror call just above clears any earlier message, so the text read on failure belongs
    // to this load. RTLD_NOW resolves every reference at load time, so a library with unresolved
    // symbols fails here rather than at its first call.
    result.module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (result.module == nullptr) {
        const char* why = ::dlerror();
        result.detail = why ? why : "";
        // The loader does not say whether the file is missing, so the caller's knowledge that it
        // exists decides between bad format and not found.
        result.error = fileKnownToExist ? kLibraryBadFormat : kLibraryNotFound;
    }
    return result;
}

}  // namespace

LibraryLoad loadLibrary(std::u16string_view name) {
    if (name.empty()) {
        return {nullptr, kLibraryInvalidName, "empty library name"};
    }
    const std::string name8 = toUtf8(name);
    if (name8.find('/') != std::string::npos) {
        return open(name8, isFile(name8));
    }
    const std::string folder = toUtf8(programFolderPath());
    if (!folder.empty()) {
        const std::string besideProgram = folder + "/" + name8;
        // Only a regular file beside the program is tried there; for a bare name "libx.so" and
        // folder "/opt/p" that is "/opt/p/libx.so".
        if (isFile(besideProgram)) {
            return open(besideProgram, true);
        }
    }
    // Along the search path: a failure there means either no such file or a bad one; the
    // loader does not say which, and "not found" is by far the common case.
    LibraryLoad result = open(name8, false);
    return result;
}

SymbolLookup findSymbol(LibraryModule module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return {nullptr, kProcedureNotFound};
    }
    ::dlerror();
    void* address = ::dlsym(module, name);
    // A symbol whose address is null is reported as missing too.
    if (address == nullptr) {
        return {nullptr, kProcedureNotFound};
    }
    return {address, kLibraryOk};
}

SymbolLookup findSymbolBeside(const void* address, const char* name) {
    Dl_info info{};
    if (address == nullptr || name == nullptr || ::dladdr(address, &info) == 0 ||
        info.dli_fname == nullptr) {
        return {nullptr, kLibraryNotFound};
    }
    // Takes one more use of the library only if it is loaded already; never loads anything.
    void* module = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr) {
        return {nullptr, kLibraryNotFound};
    }
    // The use taken by RTLD_NOLOAD is released right after the lookup, so the library's use count
    // ends where it began; the address stays valid through the uses held elsewhere.
    const SymbolLookup found = findSymbol(module, name);
    ::dlclose(module);
    return found;
}

void freeLibrary(LibraryModule module) {
    if (module != nullptr) {
        ::dlclose(module);
    }
}

std::u16string programFolderPath() {
    const std::string path = moduleFilePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A program in the root, as "/prog", gives "/" rather than an empty text; a path without any
    // "/" gives an empty text.
    return toUtf16(path.substr(0, slash == 0 ? 1 : slash));
}

std::vector<std::u16string> listFolder(std::u16string_view folder, std::u16string_view pattern) {
    std::vector<std::u16string> names;
    const std::string folder8 = toUtf8(folder);
    const std::string pattern8 = toUtf8(pattern);
    DIR* dir = ::opendir(folder8.empty() ? "." : folder8.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." ||
            ::fnmatch(pattern8.c_str(), name.c_str(), FNM_CASEFOLD) != 0) {
            continue;
        }
        if (isFile(folder8 + "/" + name)) {
            names.push_back(toUtf16(name));
        }
    }
    ::closedir(dir);
    return names;
}

}  // namespace platform
