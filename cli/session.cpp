/*
 * Builds the session every command starts from. It locates the program folder, derives and loads
 * the profile from it, then applies the options that need no device: the search port and the box
 * password. ChooseMfp reads session.settings and session.profilePath, so OpenSession must run
 * first. The MFP is taken from --usb, --mfp or the profile and is stored only when every check
 * passes. BindLibraries binds the run-time libraries and, on failure, builds the message from the
 * program's own texts, with a built-in copy as fallback.
 */
#include "cli/session.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/binding/applicationlibraries.h"
#include "app/folders/modulepath.h"
#include "app/settings/currentsettings.h"
#include "app/settings/profilefilename.h"
#include "app/settings/settingsstore.h"
#include "app/texts/textsources.h"
#include "device/selectmfp/dottedquad.h"
#include "platform/hostresolve.h"
#include "platform/textconv.h"

using namespace Qt::StringLiterals;

namespace {

// The text must hold one %s, which FormatLibraryFailure fills with the failed file's name.
constexpr int kTextLibraryFailureFormat = 21101;  // one placeholder: a file name
// The program's own text 21101 as its resource library holds it, for a folder without one.
constexpr char16_t kLibraryFailureFallback[] =
    u"Unable to load the file %s. Please reinstall Velnor.";
// Consulted only without --password-file; an empty value counts as unset.
constexpr char kPasswordVariable[] = "VELNOR_BOX_PASSWORD";

// A box password is one to four digits (the password dialog takes 0001 to 9999).
bool IsBoxPassword(const QString& text) {
    // Anchored, so "12345", " 12" and "" are refused; "0001" is kept as four characters.
    static const QRegularExpression digits(u"^[0-9]{1,4}$"_s);
    return digits.match(text).hasMatch();
}

// Reads the password from the first line of `path`; the line's end and surrounding blanks
// are not part of it. Only a regular file is read: opening does not wait (a FIFO with no writer
// would hold the run) and anything else is refused by name.
CommandEnd ReadPasswordFile(const QString& path, QString& password) {
    // O_CLOEXEC keeps the descriptor out of any child process the run starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {kExitUsage, u"cannot read the password file "_s + path + u": "_s +
                                QString::fromLocal8Bit(std::strerror(errno))};
    }
    struct stat info {};
    // fstat looks at the file already opened, so the check and the read concern the same file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {kExitUsage, u"the password file "_s + path + u" is not a regular file"_s};
    }
    QFile file;
    // On success the QFile owns the descriptor and closes it; only on failure is it closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {kExitUsage, u"cannot read the password file "_s + path + u": "_s +
                                file.errorString()};
    }
    // Only a bounded number of bytes is read, so a huge file is never loaded whole.
    const QByteArray firstLine = file.readLine(64);
    // "  42\r\n" becomes "42"; an empty file gives "" and is refused below.
    password = QString::fromUtf8(firstLine).trimmed();
    if (!IsBoxPassword(password)) {
        return {kExitUsage,
                u"the password file "_s + path + u" does not hold a box password (1 to 4 digits)"_s};
    }
    return {};
}

// A port number of 1 to 65535.
bool ParsePort(const QString& text, std::uint16_t& port) {
    bool ok = false;
    // Base 10 only, so "0x50" fails; "8080" gives 8080, while "0" and "70000" are refused.
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value == 0 || value > 65535 || text.startsWith(u'+')) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

QString RunningProgramFolder() {
    const PathResult folder = ProgramFolder();
    return folder.ok() ? platform::toQString(folder.path) : QString();
}

QString ProfilePathIn(const QString& programFolder) {
    return ProfileFileNameFor(programFolder + u"/Velnor"_s).path;
}

CommandEnd OpenSession(Session& session) {
    const Invocation& invocation = session.invocation;
    session.programFolder = RunningProgramFolder();
    session.profilePath = ProfilePathIn(session.programFolder);
    // Must come before LoadSettings so that the settings are read from this profile.
    UseProfileFileName(session.profilePath);
    LoadSettings(session.settings);

    if (invocation.has(u"search-port"_s)) {
        std::uint16_t port = 0;
        if (!ParsePort(invocation.value(u"search-port"_s), port)) {
            return {kExitUsage, u"--search-port needs a port number from 1 to 65535, not \""_s +
                                    invocation.value(u"search-port"_s) + u'"'};
        }
        // Changes only the in-memory settings for this run.
        session.settings.mfpInfo.SearchPortNumber = port;
    }

    // Precedence is the password file, then the environment variable, then a profile that saves
    // its password. A bad file ends the command instead of falling back.
    if (invocation.has(u"password-file"_s)) {
        CommandEnd end = ReadPasswordFile(invocation.value(u"password-file"_s), session.password);
        if (end.code != kExitDone) {
            return end;
        }
        session.passwordSource = u"the password file"_s;
    } else if (const QString fromEnvironment = qEnvironmentVariable(kPasswordVariable);
               !fromEnvironment.isEmpty()) {
        if (!IsBoxPassword(fromEnvironment)) {
            return {kExitUsage, u"VELNOR_BOX_PASSWORD does not hold a box password (1 to 4 digits)"_s};
        }
        session.password = fromEnvironment;
        session.passwordSource = u"VELNOR_BOX_PASSWORD"_s;
    } else if (session.settings.passwordInfo.savePassword != 0) {
        // The profile's password is taken as it stands, without the digit check.
        session.password = session.settings.passwordInfo.password;
        session.passwordSource = u"the profile"_s;
    }
    // With no source at all, password and passwordSource stay empty.
    return {};
}

CommandEnd BindLibraries(ApplicationLibraries& libraries, const QString& programFolder) {
    const LibraryBindResult bound = libraries.BindAll();
    // A negative status is failure.
    if (bound.status >= 0) {
        return {};
    }
    // The program's message, from its language file or resource library when the folder has
    // them (they are named after the program, not after velnor-cli).
    OpenTextSources(platform::fromQString(programFolder + u"/Velnor"_s));
    QString format = LoadLocalizedText(kTextLibraryFailureFormat);
    ReleaseTextSources();
    // An empty text means none of the sources held it.
    if (format.isEmpty()) {
        format = QString::fromUtf16(kLibraryFailureFallback);
    }
    const QString file = bound.failedFile.isEmpty() ? u"(unknown)"_s : bound.failedFile;
    return {kExitLibraryMissing, FormatLibraryFailure(format, file)};
}

CommandEnd ChooseMfp(Session& session) {
    const Invocation& invocation = session.invocation;
    // A copy: session.mfp is set only when every check passes, so a refused option leaves the
    // session as it was.
    MFPInfo mfp = session.settings.mfpInfo;
    if (invocation.has(u"usb"_s) && invocation.has(u"mfp"_s)) {
        return {kExitUsage, u"give either --mfp or --usb, not both"_s};
    }
    if (invocation.has(u"usb"_s)) {
        const QString name = invocation.value(u"usb"_s);
        if (name.isEmpty()) {
            return {kExitUsage, u"--usb needs the still-image device name"_s};
        }
        mfp.isUSB = 1;
        mfp.deviceInternalName = name;
        mfp.IPv4Address.clear();
        mfp.machineName = name;
    } else if (invocation.has(u"mfp"_s)) {
        QString host = invocation.value(u"mfp"_s).trimmed();
        std::uint16_t port = 80;
        const qsizetype colon = host.lastIndexOf(u':');
        if (colon >= 0) {
            if (!ParsePort(host.mid(colon + 1), port)) {
                return {kExitUsage, u"--mfp needs HOST or HOST:PORT with a port from 1 to 65535, "
                                    "not \""_s + invocation.value(u"mfp"_s) + u'"'};
            }
            host = host.left(colon);
        }
        if (host.isEmpty() || host.size() > 255) {
            return {kExitUsage, u"--mfp needs an address or host name"_s};
        }
        if (IsDottedQuad(host)) {
            mfp.IPv4Address = host;
        } else {
            const QString address = ResolveHostToIPv4(host);
            if (address.isEmpty()) {
                return {kExitUnreachable, u"the host name "_s + host + u" has no IPv4 address"_s};
            }
            mfp.IPv4Address = address;
        }
        mfp.isUSB = 0;
        mfp.deviceInternalName.clear();
        mfp.machineName.clear();
        // SpecifiedIPAddress keeps the host as given, while IPv4Address holds the dotted quad used
        // to reach it.
        mfp.isSpecifiedIPAddress = 1;
        mfp.SpecifiedIPAddress = host;
        mfp.httpPortNumber = port;
    } else if ((mfp.isUSB != 0 && mfp.deviceInternalName.isEmpty()) ||
               (mfp.isUSB == 0 && mfp.IPv4Address.isEmpty())) {
        return {kExitUsage, u"no MFP chosen: give --mfp HOST[:PORT] or --usb NAME, or choose one "
                            "in Velnor (profile "_s + session.profilePath + u')'};
    }
    session.mfp = mfp;
    SetMFPInfo(mfp);
    return {};
}
