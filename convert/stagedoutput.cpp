#include "convert/stagedoutput.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "convert/freename.h"

using namespace convert;

namespace {

// How many names of the series a commit tries before it gives up.
constexpr int kMaxNameAttempts = 10000;

bool NotSupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Moves `from` to `to` only when nothing is at `to`: 0, or the errno (EEXIST when taken).
int MoveNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int error = errno;
    if (!NotSupported(error)) {
        return error;
    }
    // A file system without the flag: a hard link fails with EEXIST as the move would.
    if (::link(from.constData(), to.constData()) != 0) {
        return errno;
    }
    ::unlink(from.constData());
    return 0;
}

}  // namespace

CStagedOutput::CStagedOutput(QString finalPath) : final_(std::move(finalPath)) {}

CStagedOutput::~CStagedOutput() {
    if (!staged_.isEmpty() && !committed_) {
        QFile::remove(staged_);
    }
}

HRESULT CStagedOutput::Create() {
    const QString folder = QFileInfo(final_).absolutePath();
    int error = ENOENT;
    // A few attempts with fresh random names; "x" creates the file only when it does not exist.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate =
            folder +
            QStringLiteral("/.velnor-%1")
                .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QChar(u'0'));
        errno = 0;
        std::FILE* file = std::fopen(QFile::encodeName(candidate).constData(), "wbx");
        if (file != nullptr) {
            if (std::fclose(file) != 0) {
                error = errno;
                QFile::remove(candidate);
                return StatusFromSystemError(error);
            }
            staged_ = candidate;
            return kOk;
        }
        error = errno;
        if (error != EEXIST) {
            break;
        }
    }
    return StatusFromSystemError(error > 0 ? error : EIO);
}

HRESULT CStagedOutput::ReplaceIfSame(const FileIdentity& replaceable) {
    const QByteArray staged = QFile::encodeName(staged_);
    const QByteArray target = QFile::encodeName(final_);
    // Swapping the two names is atomic: whatever was at the final path is then at the staged
    // name, where it can be looked at without a race and put back when it is another file.
    if (::renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
        0) {
        if (IdentityOf(staged_) == replaceable) {
            ::unlink(staged.constData());
            return 1;
        }
        if (::renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, target.constData(),
                        RENAME_EXCHANGE) != 0) {
            // The other file cannot be put back: it keeps the staged name and is not removed.
            const int error = errno;
            staged_.clear();
            return StatusFromSystemError(error > 0 ? error : EIO);
        }
        return 0;
    }
    const int error = errno;
    if (error == ENOENT) {
        return 0;  // nothing at the final path any more: an ordinary placement
    }
    if (!NotSupported(error)) {
        return StatusFromSystemError(error);
    }
    // Without the swap: looked at just before it is replaced.
    if (IdentityOf(final_) != replaceable) {
        return 0;
    }
    if (::rename(staged.constData(), target.constData()) != 0) {
        return StatusFromSystemError(errno > 0 ? errno : EIO);
    }
    return 1;
}

HRESULT CStagedOutput::Commit(const FileIdentity* replaceable) {
    if (staged_.isEmpty()) {
        return kFail;
    }
    // What is placed is the staged file itself: its identity survives the move.
    const FileIdentity identity = IdentityOf(staged_);
    HRESULT result = kOk;
    if (replaceable != nullptr && replaceable->exists()) {
        const HRESULT replaced = ReplaceIfSame(*replaceable);
        if (replaced == 1) {
            placed_ = final_;
            placedIdentity_ = identity;
            committed_ = true;
            return kOk;
        }
        result = replaced;
    }
    int error = 0;
    for (int n = 1; result >= 0 && n <= kMaxNameAttempts; ++n) {
        const QString candidate = n == 1 ? final_ : NumberedPath(final_, n);
        error = MoveNoReplace(QFile::encodeName(staged_), QFile::encodeName(candidate));
        if (error == 0) {
            placed_ = candidate;
            placedIdentity_ = identity;
            committed_ = true;
            return kOk;
        }
        if (error != EEXIST) {
            result = StatusFromSystemError(error);
        }
    }
    if (result >= 0) {
        result = StatusFromSystemError(EEXIST);
    }
    if (!staged_.isEmpty()) {
        QFile::remove(staged_);
        staged_.clear();
    }
    return result;
}

long long CStagedOutput::stagedSize() const {
    if (staged_.isEmpty()) {
        return -1;
    }
    const QFileInfo info(staged_);
    return info.exists() ? info.size() : -1;
}
