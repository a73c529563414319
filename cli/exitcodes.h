#pragma once
// The exit codes of velnor-cli, as docs/velnor-cli.md lists them.

#include <QString>

enum ExitCode : int {
    kExitDone = 0,             // everything asked for was done
    kExitSomeFailed = 1,       // some documents failed; the others were done
    kExitUsage = 2,            // unknown command or option, bad value, unknown box or file
    kExitUnreachable = 3,      // the MFP cannot be reached (or its address not resolved)
    kExitPasswordRefused = 4,  // the box password is missing or was refused
    kExitLibraryMissing = 5,   // a run-time library could not be bound
    // Stopped by SIGINT or SIGTERM: this base plus the signal's number (130, 143), as a shell
    // reports a program its signal ended.
    kExitSignalBase = 128,
};

// A command's end: the exit code and, for a failure, the one-line message for standard error.
struct CommandEnd {
    int code = kExitDone;
    QString message;
};
