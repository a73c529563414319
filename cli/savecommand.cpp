// velnor-cli save and collect: the batch engine over chosen documents of a box (save) or over
// the whole box with its journal (collect).
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <memory>

#include "cli/boxaccess.h"
#include "cli/commands.h"
#include "cli/exechook.h"
#include "cli/output.h"
#include "cli/saveoptions.h"
#include "cli/session.h"
#include "collect/batchengine.h"
#include "collect/batchtimeleft.h"
#include "device/devicetables.h"
#include "ocr/languages.h"
#include "save/mfpidentity.h"

using namespace Qt::StringLiterals;

namespace {

// Set by SIGINT and SIGTERM: the batch stops between pages and documents and during text
// recognition, leaving no partial file under an output name and deleting nothing it has not
// saved whole. The run then ends with kExitSignalBase plus the signal's number.
std::atomic<std::int32_t> g_cancel{0};
volatile std::sig_atomic_t g_signal = 0;

// A second signal ends the program at once, as it would without the handler.
extern "C" void RequestStop(int signalNumber) {
    g_signal = signalNumber;
    g_cancel.store(1);
    std::signal(signalNumber, SIG_DFL);
}

// The handlers for the duration of a save or collect, from before the box is listed.
class StopSignals {
  public:
    StopSignals() {
        g_cancel.store(0);
        g_signal = 0;
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
    }
    ~StopSignals() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The end of a run that a signal stopped; code kExitDone when none came.
    static CommandEnd End() {
        const int number = g_signal;
        if (number == 0) {
            return {};
        }
        return {kExitSignalBase + number,
                (number == SIGINT ? u"stopped by SIGINT"_s : u"stopped by SIGTERM"_s) +
                    u": the documents saved before are kept, the others stay in their box"_s};
    }
};

QString ResultName(DocumentResult::Kind kind) {
    switch (kind) {
        case DocumentResult::Saved:
            return u"saved"_s;
        case DocumentResult::AlreadySaved:
            return u"already-saved"_s;
        case DocumentResult::Failed:
            break;
    }
    return u"failed"_s;
}

QJsonObject DocumentRecord(const DocumentResult& result) {
    QJsonArray files;
    for (const DocumentResult::File& file : result.files) {
        files.append(QJsonObject{{u"path"_s, file.path},
                                 {u"size"_s, file.size},
                                 {u"sha256"_s, QString::fromLatin1(file.sha256.toHex())}});
    }
    QJsonObject record{{u"fileNumber"_s, result.fileNumber},
                       {u"fileId"_s, qint64(result.fileId)},
                       {u"timestamp"_s, result.timestamp},
                       {u"pages"_s, result.pages},
                       {u"colour"_s, result.colour},
                       {u"result"_s, ResultName(result.kind)},
                       {u"files"_s, files},
                       {u"deleted"_s, result.deleted}};
    if (!result.reason.isEmpty()) {
        record.insert(u"reason"_s, result.reason);
    }
    return record;
}

// Progress on the terminal, and the --exec hook for each document's files once they are saved.
class CliBatchObserver : public IBatchObserver {
  public:
    CliBatchObserver(const Output& output, const ExecHook& hook) : output_(output), hook_(hook) {}

    // Pages a second and the time left on the progress line; planned before the run.
    BatchTimeLeft timeLeft;

    void textLayerPage(int done, int total) override {
        output_.progress(document_ + u": recognizing text, page "_s + QString::number(done) +
                         u" of "_s + QString::number(total) + u' ' + ProgressBar(done, total));
    }

    void documentStarted(int k, int n, const DocumentResult& doc) override {
        timeLeft.documentStarted(doc);
        document_ = u"Document "_s + QString::number(k) + u" of "_s + QString::number(n) +
                    u" (file "_s + doc.fileNumber + u')';
        output_.progress(document_);
    }

    void pageDone(int page, int pages) override {
        timeLeft.pageDone(page, pages);
        output_.progress(document_ + u": page "_s + QString::number(page) + u" of "_s +
                         QString::number(pages) + u' ' + ProgressBar(page, pages) +
                         RateSuffix(timeLeft.pagesPerSecond(), timeLeft.secondsLeft()));
    }

    void documentFinished(int, int, const DocumentResult& result) override {
        timeLeft.documentFinished(result);
        if (result.kind == DocumentResult::Saved) {
            for (const QString& notice : result.notices) {
                output_.endProgress();
                PrintError(u"file "_s + result.fileNumber + u": "_s + notice);
            }
        }
        if (result.kind != DocumentResult::Saved) {
            return;
        }
        for (const DocumentResult::File& file : result.files) {
            const QString failure = hook_.run(file.path);
            if (!failure.isEmpty()) {
                output_.endProgress();
                PrintError(u"--exec failed for "_s + file.path + u": "_s + failure);
            }
        }
    }

  private:
    const Output& output_;
    const ExecHook& hook_;
    QString document_;
};

}  // namespace

CommandEnd RunSave(Session& session, const Output& output) {
    const StopSignals stopSignals;
    const Invocation& invocation = session.invocation;
    const bool collect = invocation.command == u"collect";
    std::vector<BoxRef> boxes;
    BoxRef box;
    std::vector<int> positions;
    CommandEnd end = ListBoxes(session.mfp, boxes);
    if (end.code == kExitDone) {
        end = FindBox(boxes, invocation.arguments.at(0), box);
    }
    // Listing the box first proves the password, so a refused one ends with its own code.
    if (end.code == kExitDone) {
        end = OpenBox(session.mfp, box, session.password);
    }
    if (end.code == kExitDone && !collect) {
        end = FindDocuments(session.mfp, invocation.arguments.mid(1), positions);
    }
    if (const CommandEnd stopped = StopSignals::End(); stopped.code != kExitDone) {
        return stopped;
    }
    if (end.code != kExitDone) {
        return end;
    }
    const QString destination = QDir(invocation.value(u"to"_s)).absolutePath();
    if (!QDir().mkpath(destination)) {
        return {kExitUsage, u"cannot create the folder "_s + destination};
    }

    BatchRequest request;
    request.mfp = session.mfp;
    // After the box listing, which brought the device's own name.
    request.mfpLabel = MfpLabel(session.mfp);
    request.boxIndex = box.index;
    request.boxName = box.name;
    request.password = session.password;
    const DocumentTable& table = DocumentTableFor(session.mfp);
    for (const int position : positions) {
        request.fileIds.push_back(table.entries[position].fileId);
    }
    request.destination = destination;
    request.nameTemplate = invocation.value(u"template"_s);
    ChooseFormats(session, request.colourFormat, request.monoFormat);
    if (invocation.has(u"pages"_s)) {
        ParsePageRange(invocation.value(u"pages"_s), request.firstPage, request.lastPage);
    }
    request.deleteAfterSave = invocation.has(u"delete-after-save"_s);
    // save saves what it is told to, again if need be; collect skips what is saved already.
    request.skipJournaled = collect;

    const ExecHook hook(invocation.value(u"exec"_s));
    CliBatchObserver observer(output, hook);
    if (invocation.has(u"ocr"_s)) {
        // Checked up front in this very form: the text handed on is the text that was checked.
        request.steps.textLayerLanguages = ocr::NormalizedLanguages(invocation.value(u"ocr"_s));
        // 0 when not given: as many as the cores and the available memory allow.
        request.steps.textLayerJobs = invocation.value(u"jobs"_s).toInt();
    }
    // After the text layer, so that the archival file holds it; a PDF that cannot be made
    // archival fails its document with the reason.
    request.steps.archival = invocation.has(u"pdfa"_s);
    observer.timeLeft.plan(request);
    const BatchResult result = RunBatch(request, &observer, &g_cancel);
    output.endProgress();

    QJsonArray records;
    std::vector<QStringList> rows;
    int failed = 0;
    for (const DocumentResult& document : result.documents) {
        QJsonObject record = DocumentRecord(document);
        if (!document.notices.isEmpty()) {
            record.insert(u"textLayer"_s, document.notices.join(u' '));
        }
        if (!result.journalProblem.isEmpty()) {
            // Saved without the journal: the next run saves it again.
            record.insert(u"journal"_s, result.journalProblem);
        }
        records.append(record);
        QStringList paths;
        for (const DocumentResult::File& file : document.files) {
            paths.append(QDir(destination).relativeFilePath(file.path));
        }
        QString state = ResultName(document.kind);
        if (document.deleted) {
            state += u", deleted"_s;
        }
        if (document.kind == DocumentResult::Failed || document.deleteFailed) {
            ++failed;
            state += u": "_s + document.reason;
        }
        rows.push_back({document.fileNumber, state, paths.join(u' ')});
    }
    output.table({u"FILE"_s, u"RESULT"_s, u"FILES"_s}, rows);
    output.document(records);
    if (!result.journalProblem.isEmpty()) {
        // Even with --quiet: under a timer this line is the only trace of it.
        PrintError(result.journalProblem);
    }
    if (const CommandEnd stopped = StopSignals::End(); stopped.code != kExitDone) {
        return stopped;
    }

    switch (result.kind) {
        case BatchResult::Refused:
            return {kExitUsage, result.message};
        case BatchResult::DeviceLost:
            return {kExitUnreachable, result.message.isEmpty()
                                          ? u"the MFP stopped answering"_s
                                          : result.message};
        case BatchResult::Cancelled:
            return {kExitSomeFailed, u"stopped on request; the documents saved before are kept"_s};
        case BatchResult::Done:
            break;
    }
    if (failed > 0) {
        return {kExitSomeFailed, QString::number(failed) + u" of "_s +
                                     QString::number(result.documents.size()) +
                                     u" documents failed"_s};
    }
    const bool nothingNew = std::none_of(
        result.documents.begin(), result.documents.end(),
        [](const DocumentResult& each) { return each.kind != DocumentResult::AlreadySaved; });
    if (collect && nothingNew) {
        output.note(u"Nothing new to save in the box \""_s + box.name + u"\"."_s);
    }
    return {};
}
