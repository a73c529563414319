#include "tests/support/privatemounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <csignal>

// Ignores SIGXFSZ, then unshares the mount namespace and makes every mount below the root private.
bool TakePrivateMounts() {
    std::signal(SIGXFSZ, SIG_IGN);
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
