// velnor-cli delete BOX FILE...: deletes documents from their box, after a confirmation on a
// terminal unless --yes.
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>

#include "cli/boxaccess.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/session.h"
#include "device/deviceaccess.h"
#include "device/devicetables.h"

using namespace Qt::StringLiterals;

namespace {

// Both ends must be terminals: the question goes to standard error and the answer is read from
// standard input, so a pipe on either side means nobody can answer it.
bool OnTerminal() {
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

// Asks on the terminal; only "y" or "yes" agree.
bool Confirm(const QString& question) {
    // The question quotes the names given on the command line and the device's box name, so it
    // goes through PrintableText. It is flushed so that it shows before fgets blocks.
    const QByteArray text = PrintableText(question + u" [y/N] "_s).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    std::fflush(stderr);
    // At most 15 bytes of the reply are read. A longer reply is cut short and matches neither
    // word, and the rest stays unread. End of input or a closed standard input counts as no.
    char answer[16] = {};
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        return false;
    }
    const QString reply = QString::fromUtf8(answer).trimmed().toLower();
    return reply == u"y" || reply == u"yes";
}

}  // namespace

// Without --yes and without a terminal this ends with kExitUsage, so a script cannot block on the
// question or delete without saying so.
CommandEnd CheckDeleteConfirmation(const Session& session) {
    if (!session.invocation.has(u"yes"_s) && !OnTerminal()) {
        return {kExitUsage, u"delete asks for confirmation on a terminal; give --yes to delete "
                            "without asking"_s};
    }
    return {};
}

CommandEnd RunDelete(Session& session, const Output& output) {
    const QStringList& arguments = session.invocation.arguments;
    std::vector<BoxRef> boxes;
    BoxRef box;
    std::vector<int> positions;
    // Each step runs only while the previous one returned kExitDone, so the first failure is the
    // one returned. The first argument names the box and the rest name the documents.
    CommandEnd end = ListBoxes(session.mfp, boxes);
    if (end.code == kExitDone) {
        end = FindBox(boxes, arguments.at(0), box);
    }
    if (end.code == kExitDone) {
        end = OpenBox(session.mfp, box, session.password);
    }
    if (end.code == kExitDone) {
        end = FindDocuments(session.mfp, arguments.mid(1), positions);
    }
    if (end.code != kExitDone) {
        return end;
    }
    // Declining is not a failure: it prints a note and ends with kExitDone.
    if (!session.invocation.has(u"yes"_s) &&
        !Confirm(u"Delete "_s + arguments.mid(1).join(u", "_s) + u" from the box \""_s +
                 box.name + u"\" for good?"_s)) {
        output.note(u"Nothing was deleted."_s);
        return {};
    }

    // The table stays as listed while deleting: positions keep naming the same documents.
    const DocumentTable& table = DocumentTableFor(session.mfp);
    QJsonArray records;
    std::vector<QStringList> rows;
    int failed = 0;
    for (const int position : positions) {
        const DocumentEntry& entry = table.entries[position];
        const QString number = FieldText(entry.fileName, kNameUnits);
        std::int32_t code = 0;
        // Only a return value of 1 counts as deleted. `code` starts at 0 so that a device that
        // reported no code can be told apart from one that refused.
        const bool deleted = DeviceAccess::DeleteDocument(session.mfp, position, &code) == 1;
        QJsonObject record{{u"fileNumber"_s, number},
                           {u"fileId"_s, qint64(entry.fileId)},
                           {u"deleted"_s, deleted}};
        QString reason;
        if (!deleted) {
            ++failed;
            // For example, a device code of 5 gives "the MFP refused the deletion (code 5)". A
            // code of 0, or kDeviceSuccess alongside a failure, gives the "no usable answer" text.
            reason = code != 0 && code != kDeviceSuccess
                         ? u"the MFP refused the deletion (code "_s + QString::number(code) + u')'
                         : u"the MFP gave no usable answer"_s;
            record.insert(u"reason"_s, reason);
        }
        records.append(record);
        rows.push_back({number, deleted ? u"deleted"_s : u"failed: "_s + reason});
    }
    // Both forms are built, and Output prints only the one that matches --json.
    output.table({u"FILE"_s, u"RESULT"_s}, rows);
    output.document(records);
    // A failure does not stop the loop. With 1 of 3 failing, the end is kExitSomeFailed with "1 of
    // 3 documents could not be deleted".
    if (failed > 0) {
        return {kExitSomeFailed, QString::number(failed) + u" of "_s +
                                     QString::number(positions.size()) +
                                     u" documents could not be deleted"_s};
    }
    return {};
}
