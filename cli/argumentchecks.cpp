// The checks of a command's arguments that need no device, run before anything is sent.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "cli/commands.h"
#include "cli/saveoptions.h"
#include "cli/session.h"
#include "ocr/languages.h"

using namespace Qt::StringLiterals;

namespace {

// An option that was not given passes. A given value must equal one of `choices` exactly, case
// included, and only the last value counts. For example, "--format png" ends with the message
// --format takes pdf|tiff|jpeg, not "png".
CommandEnd CheckChoice(const Invocation& invocation, const QString& option,
                       const QStringList& choices) {
    if (invocation.has(option) && !choices.contains(invocation.value(option))) {
        return {kExitUsage, u"--"_s + option + u" takes "_s + choices.join(u'|') + u", not \""_s +
                                invocation.value(option) + u'"'};
    }
    return {};
}

CommandEnd CheckPages(const Invocation& invocation) {
    if (!invocation.has(u"pages"_s)) {
        return {};
    }
    int first = 0;
    int last = 0;
    if (!ParsePageRange(invocation.value(u"pages"_s), first, last)) {
        return {kExitUsage, u"--pages takes FIRST-LAST with 1 <= FIRST <= LAST, not \""_s +
                                invocation.value(u"pages"_s) + u'"'};
    }
    // A part of a document is never the whole: nothing may be deleted on its account.
    if (invocation.has(u"delete-after-save"_s)) {
        // This check is reached only once the range itself has parsed, so a malformed range is
        // reported first even when --delete-after-save is also present.
        return {kExitUsage, u"--pages saves a part of each document, which is never deleted: "
                            u"leave out --delete-after-save"_s};
    }
    return {};
}

CommandEnd CheckDestination(const Invocation& invocation) {
    const QString folder = invocation.value(u"to"_s);
    // The value is empty both when --to is missing and when it was given as "--to=", so both get
    // this message.
    if (folder.isEmpty()) {
        return {kExitUsage, u"--to DIR is required: the folder to save into"_s};
    }
    const QFileInfo info(folder);
    // A path that does not exist yet passes; only an existing path that is not a folder fails.
    if (info.exists() && !info.isDir()) {
        return {kExitUsage, u"--to "_s + folder + u" is not a folder"_s};
    }
    return {};
}

CommandEnd CheckExec(const Invocation& invocation) {
    if (!invocation.has(u"exec"_s)) {
        return {};
    }
    // The value is split with shell-like quoting, so an empty or all-blank value gives an empty
    // list.
    const QStringList command = QProcess::splitCommand(invocation.value(u"exec"_s));
    if (command.isEmpty()) {
        return {kExitUsage, u"--exec needs a command"_s};
    }
    const QString program = command.first();
    // A program containing a slash is taken as a path and must be an executable regular file. A
    // bare name must be found on the search path.
    const bool found = program.contains(u'/')
                           ? QFileInfo(program).isExecutable() && QFileInfo(program).isFile()
                           : !QStandardPaths::findExecutable(program).isEmpty();
    if (!found) {
        return {kExitUsage, u"--exec: no program "_s + program + u" to run"_s};
    }
    return {};
}

// --ocr: the language data must be there before anything is downloaded; --jobs only with it.
CommandEnd CheckTextRecognition(const Invocation& invocation) {
    // The thread count is checked before looking for --ocr, so a bad number is reported even when
    // --ocr is missing.
    if (invocation.has(u"jobs"_s)) {
        bool number = false;
        const int jobs = invocation.value(u"jobs"_s).toInt(&number);
        if (!number || jobs < 1 || jobs > 256) {
            return {kExitUsage, u"--jobs takes a number of threads from 1 to 256, not \""_s +
                                    invocation.value(u"jobs"_s) + u'"'};
        }
        if (!invocation.has(u"ocr"_s)) {
            return {kExitUsage, u"--jobs goes with --ocr LANG"_s};
        }
    }
    if (invocation.has(u"ocr"_s)) {
        const QString missing = ocr::CheckLanguages(invocation.value(u"ocr"_s));
        if (!missing.isEmpty()) {
            return {kExitUsage, u"--ocr: "_s + missing};
        }
    }
    return {};
}

}  // namespace

// delete gets only its confirmation check, and commands other than save and collect get no checks
// here.
CommandEnd CheckCommandArguments(const Session& session) {
    const Invocation& invocation = session.invocation;
    const QString& command = invocation.command;
    if (command == u"delete") {
        return CheckDeleteConfirmation(session);
    }
    if (command != u"save" && command != u"collect") {
        return {};
    }
    // Every check in the list is built before the loop starts, so all of them run, including the
    // OCR language lookup. Only the first failure, in the order listed, is returned. A choice
    // option that was not given passes, so both save and collect can share the format, colour and
    // bw checks.
    for (const CommandEnd& end :
         {CheckDestination(invocation), CheckPages(invocation),
          CheckChoice(invocation, u"format"_s, {u"pdf"_s, u"tiff"_s, u"jpeg"_s}),
          CheckChoice(invocation, u"colour"_s, {u"pdf"_s, u"jpeg"_s}),
          CheckChoice(invocation, u"bw"_s, {u"pdf"_s, u"tiff"_s}), CheckExec(invocation),
          CheckTextRecognition(invocation)}) {
        if (end.code != kExitDone) {
            return end;
        }
    }
    // The template is checked only after every other check has passed. The value is empty when
    // --template was not given.
    const QString templateError = CheckNameTemplate(invocation.value(u"template"_s));
    if (!templateError.isEmpty()) {
        return {kExitUsage, u"--template: "_s + templateError};
    }
    return {};
}
