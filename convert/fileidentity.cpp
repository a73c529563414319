/*
 * Reads a path's identity with lstat, so a symbolic link is described itself; any failure gives
 * the default identity, whose size -1 means nothing was found.
 */
#include "convert/fileidentity.h"

#include <QFile>

#include <sys/stat.h>

FileIdentity IdentityOf(const QString& path) {
    struct stat info {};
    FileIdentity identity;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return identity;
    }
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                          static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return identity;
}
