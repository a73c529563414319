#include "app/folders/workfolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "app/folders/modulepath.h"
#include "platform/textconv.h"

namespace {

struct Folders {
    std::mutex lock;
    std::u16string save;
    std::u16string preview;
    std::u16string setting;
};

Folders& folders() {
    static Folders instance;
    return instance;
}

bool isFolder(const std::u16string& path) {
    struct stat info {};
    return ::stat(platform::toUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void createIfMissing(const std::u16string& path) {
    if (!isFolder(path)) {
        ::mkdir(platform::toUtf8(path).c_str(), 0777);  // narrowed by the user's umask
    }
}

// Empties the folder open as `dir` (closed here). Entries are addressed relative to the open
// folder, so a folder renamed or replaced by a link meanwhile cannot redirect the deletions.
void clearOpenFolder(DIR* dir) {
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // lstat-like check relative to the open folder: a link is an entry, not a folder.
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int childFd =
                ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                continue;
            }
            DIR* child = ::fdopendir(childFd);
            if (child == nullptr) {
                ::close(childFd);
                continue;
            }
            clearOpenFolder(child);
        } else {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

// Removes everything in the open folder `dirFd` (closed here), folders included, never
// following a link. Deeper trees than any of ours are left alone rather than using up handles.
bool removeOpenTree(int dirFd, int depth) {
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return false;
    }
    bool all = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            all = ::unlinkat(dirFd, name.c_str(), 0) == 0 && all;
            continue;
        }
        const int childFd =
            depth < 16 ? ::openat(dirFd, name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
        all = childFd >= 0 && removeOpenTree(childFd, depth + 1) &&
              ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 && all;
    }
    ::closedir(dir);
    return all;
}

}  // namespace

void CreateWorkFolders() {
    const PathResult program = ProgramFolder();
    if (!program.ok()) {
        return;
    }
    const std::u16string base = program.path.back() == u'/' ? program.path : program.path + u"/";
    const std::u16string work = base + u"work";
    const std::u16string save = work + u"/save";
    const std::u16string preview = work + u"/preview";
    const std::u16string setting = base + u"setting";
    {
        Folders& f = folders();
        std::lock_guard guard(f.lock);
        f.save = save;
        f.preview = preview;
        f.setting = setting;
    }
    for (const std::u16string* path : {&work, &save, &preview, &setting}) {
        createIfMissing(*path);
    }
}

void UseSaveFolder(const std::u16string& save) {
    std::lock_guard guard(folders().lock);
    folders().save = save;
}

std::u16string SaveFolder() {
    std::lock_guard guard(folders().lock);
    return folders().save;
}

std::u16string PreviewFolder() {
    std::lock_guard guard(folders().lock);
    return folders().preview;
}

std::u16string SettingFolder() {
    std::lock_guard guard(folders().lock);
    return folders().setting;
}

bool ClearFolder(const std::u16string& path) {
    const std::string path8 = platform::toUtf8(path);
    // The folder named by the caller may itself be reached through a link (as a folder given
    // by the user would be); below it, links are never followed.
    if (path8.empty()) {
        return false;
    }
    const int fd = ::open(path8.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    clearOpenFolder(dir);
    return true;
}

bool RemoveOwnFolder(const std::u16string& parent, const std::u16string& name) {
    const std::string name8 = platform::toUtf8(name);
    if (name8.empty() || name8 == "." || name8 == ".." || name8.find('/') != std::string::npos) {
        return false;
    }
    const int parentFd =
        ::open(platform::toUtf8(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        return false;
    }
    bool removed = false;
    struct stat info {};
    if (::fstatat(parentFd, name8.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
        const int fd =
            ::openat(parentFd, name8.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        // The folder opened must be the one looked at, not one put in its place meanwhile.
        if (fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev &&
            opened.st_ino == info.st_ino) {
            removed = removeOpenTree(fd, 0) &&
                      ::unlinkat(parentFd, name8.c_str(), AT_REMOVEDIR) == 0;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    ::close(parentFd);
    return removed;
}
