#pragma once

#include <QString>

#include <cstdint>

// What tells one file from another at the same path: device and inode, size and modification
// time, read without following a symbolic link. A file rewritten in place, or replaced by
// another file under the same name, no longer has the identity it had.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;  // -1: nothing was found
    std::int64_t modifiedNs = 0;

    bool exists() const { return size >= 0; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of whatever is at `path` (a link is described itself, not its target); one that
// does not exist() when nothing can be found there.
FileIdentity IdentityOf(const QString& path);
