#include "cli/program.h"

#include <QDir>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "app/binding/applicationlibraries.h"
#include "app/folders/workfolders.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/session.h"
#include "platform/textconv.h"

using namespace Qt::StringLiterals;

namespace {

void PrintText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// Removes the page folders that runs which no longer exist left behind (a run killed outright
// cannot remove its own): "velnor-cli-<process id>-XXXXXX" whose process is gone. Only real
// folders of the current user go, and nothing in them is followed (RemoveOwnFolder): a link of
// that name, or inside such a folder, never leads the removal elsewhere.
void RemoveAbandonedSaveFolders(const QString& work) {
    const QDir folder(work);
    for (const QString& name : folder.entryList({u"velnor-cli-*"_s}, QDir::AllEntries |
                                                                       QDir::System |
                                                                       QDir::NoDotAndDotDot |
                                                                       QDir::Hidden)) {
        bool isNumber = false;
        const qint64 pid = name.section(u'-', 2, 2).toLongLong(&isNumber);
        if (isNumber && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            RemoveOwnFolder(platform::fromQString(work), platform::fromQString(name));
        }
    }
}

// The page files of a save go into a folder of this run's own under the program's work folder
// (the system's temporary folder when that cannot be written), readable by the user only:
// Velnor empties its own save folder around every save, and two runs of velnor-cli may overlap.
std::unique_ptr<QTemporaryDir> PrivateSaveFolder(const QString& programFolder) {
    const QString work = programFolder + u"/work"_s;
    const QString name = u"/velnor-cli-"_s + QString::number(::getpid()) + u"-XXXXXX"_s;
    if (QDir().mkpath(work)) {
        RemoveAbandonedSaveFolders(work);
        auto folder = std::make_unique<QTemporaryDir>(work + name);
        if (folder->isValid()) {
            return folder;
        }
    }
    auto folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + name);
    return folder->isValid() ? std::move(folder) : nullptr;
}

int Finish(const CommandEnd& end, const Output* output) {
    if (output != nullptr) {
        output->endProgress();
    }
    if (!end.message.isEmpty()) {
        PrintError(end.message);
    }
    return end.code;
}

int Run(const QStringList& arguments) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.error.isEmpty()) {
        PrintError(parsed.error);
        PrintText(stderr, u"Try \"velnor-cli --help\".\n"_s);
        return kExitUsage;
    }
    Session session;
    session.invocation = parsed.invocation;
    const Invocation& invocation = session.invocation;
    if (invocation.has(u"help"_s)) {
        PrintText(stdout, HelpText(invocation.command));
        return kExitDone;
    }
    if (invocation.has(u"version"_s)) {
        PrintText(stdout, u"velnor-cli " VELNOR_VERSION "\n"_s);
        return kExitDone;
    }

    CommandEnd end = OpenSession(session);
    if (end.code == kExitDone) {
        end = CheckCommandArguments(session);
    }
    if (end.code != kExitDone) {
        return Finish(end, nullptr);
    }

    ApplicationLibraries libraries;
    end = BindLibraries(libraries, session.programFolder);
    if (end.code != kExitDone) {
        return Finish(end, nullptr);
    }

    const Output output(invocation.has(u"json"_s), invocation.has(u"quiet"_s));
    const QString& command = invocation.command;
    if (command == u"search") {
        return Finish(RunSearch(session, output), &output);
    }
    end = ChooseMfp(session);
    if (end.code != kExitDone) {
        return Finish(end, nullptr);
    }
    if (command == u"boxes") {
        return Finish(RunBoxes(session, output), &output);
    }
    if (command == u"list") {
        return Finish(RunList(session, output), &output);
    }
    if (command == u"delete") {
        return Finish(RunDelete(session, output), &output);
    }
    const std::unique_ptr<QTemporaryDir> saveFolder = PrivateSaveFolder(session.programFolder);
    if (saveFolder == nullptr) {
        return Finish({kExitSomeFailed, u"cannot create a work folder for the page files"_s},
                      nullptr);
    }
    UseSaveFolder(platform::fromQString(saveFolder->path()));
    return Finish(RunSave(session, output), &output);
}

}  // namespace

int RunCli(const QStringList& arguments) {
    try {
        return Run(arguments);
    } catch (const std::exception& error) {
        PrintError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        PrintError(u"unexpected failure"_s);
    }
    return kExitSomeFailed;
}
