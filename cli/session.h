#pragma once
// What every command of velnor-cli starts from: the program folder, the profile of Velnor read
// (never written), the MFP and the box password from the options, the environment or the
// profile, and the run-time libraries bound as the program binds them. Nothing here talks to a
// device.

#include <QString>

#include "app/settings/appsettings.h"
#include "cli/commandline.h"
#include "cli/exitcodes.h"

class ApplicationLibraries;

struct Session {
    Invocation invocation;
    QString programFolder;  // the folder of velnor-cli, holding the libraries
    QString profilePath;    // <program folder>/setting/Velnor.ini
    AppSettings settings;   // as the profile holds them (defaults where it has nothing)
    MFPInfo mfp;            // the MFP the command works with
    QString password;       // the box password; empty when none was given
    QString passwordSource; // where it came from, for messages
};

// The folder of the running program ("/"-separated, no trailing "/"); empty when unknown.
QString RunningProgramFolder();

// The profile Velnor keeps in `programFolder`: "<programFolder>/setting/Velnor.ini", formed as
// the program forms its own.
QString ProfilePathIn(const QString& programFolder);

// Reads the profile into session.settings (never writes it) and checks the options that need
// no device: the password file and the MFP's address. Returns kExitUsage for a bad option
// value, kExitUnreachable for a host name that does not resolve.
CommandEnd OpenSession(Session& session);

// Binds the run-time libraries of the program folder in the program's order. On failure the
// message is the program's own (text 21101 naming the library's file).
CommandEnd BindLibraries(ApplicationLibraries& libraries, const QString& programFolder);

// Chooses the MFP: --usb NAME, --mfp HOST[:PORT], else the profile's. kExitUsage when none is
// known or a value is malformed; kExitUnreachable when a host name does not resolve.
CommandEnd ChooseMfp(Session& session);
