#pragma once

#include <QString>

#include "convert/convertorstatus.h"
#include "convert/fileidentity.h"

// An output file written under a temporary name beside its final path and moved into place only
// once it is complete, so that a failed save never leaves a file that looks complete and never
// destroys a file that was there before.
//
// Create() reserves a new, empty file ".velnor-XXXXXX" in the output's folder; the writer fills
// it; Commit() moves it to the final path only where no file exists. A staged file that was not
// committed is removed when the object goes away.
class CStagedOutput {
  public:
    explicit CStagedOutput(QString finalPath);
    ~CStagedOutput();
    CStagedOutput(const CStagedOutput&) = delete;
    CStagedOutput& operator=(const CStagedOutput&) = delete;

    // Reserves the temporary file. Returns kOk, or the system error as a status code when no
    // file can be created in the output's folder.
    HRESULT Create();

    // The temporary file's path; empty before Create() succeeded.
    const QString& stagedPath() const { return staged_; }

    // Moves the temporary file into place without ever replacing a file: at the final path when
    // nothing is there, else at the first free name of the series "<stem>-2<ext>", "<stem>-3<ext>"
    // (convert/freename.h). `replaceable`, when given, is the identity of the one file the user
    // agreed to replace at the final path: that file, and only while it is still the same file,
    // is replaced. The move is atomic (renameat2 with RENAME_NOREPLACE; where the file system
    // refuses it, link then unlink). On success placedPath() and placedIdentity() say what was
    // placed. On failure the temporary file is removed, nothing is placed and no other file is
    // touched; the result is the system error as a status code.
    HRESULT Commit(const FileIdentity* replaceable = nullptr);

    // Where the output was placed and what it was then; empty / not existing before Commit.
    const QString& placedPath() const { return placed_; }
    const FileIdentity& placedIdentity() const { return placedIdentity_; }

    // Size of the staged file in bytes, or -1 when it cannot be read.
    long long stagedSize() const;

  private:
    // Replaces the file at the final path when it is `replaceable`: 1 when it was replaced, 0 when
    // another file (or none) is there, or a negative status on a failure that must end the save.
    HRESULT ReplaceIfSame(const FileIdentity& replaceable);

    QString final_;
    QString staged_;
    QString placed_;
    FileIdentity placedIdentity_;
    bool committed_ = false;
};
