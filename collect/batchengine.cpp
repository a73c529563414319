#include "collect/batchengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "app/folders/workfolders.h"
#include "save/savesteps.h"
#include "collect/documentfields.h"
#include "collect/journal.h"
#include "device/deviceaccess.h"
#include "platform/textconv.h"
#include "save/firstpagedigest.h"
#include "save/mfpidentity.h"
#include "save/pageprefetch.h"
#include "save/savepipeline.h"
#include "verify/filehash.h"

namespace {

bool Cancelled(const std::atomic<std::int32_t>* cancel) {
    return cancel != nullptr && cancel->load() != 0;
}

// What became of one document, for the loop over the documents.
enum class Next { Continue, DeviceLost, Cancelled };

class BatchRun {
  public:
    BatchRun(const BatchRequest& request, IBatchObserver* observer,
             const std::atomic<std::int32_t>* cancel)
        : request_(request), observer_(observer), cancel_(cancel) {}

    BatchResult run();

  private:
    std::optional<BatchResult> refusal();
    bool listBox(BatchResult& result);
    std::vector<DocumentEntry> chooseDocuments(std::vector<DocumentResult>& missing) const;
    Next processDocument(const DocumentEntry& entry, int k, DocumentResult& doc);
    Next saveDocument(const DocumentEntry& entry, int k, DocumentResult& doc);
    Next deleteSavedEarlier(const DocumentEntry& entry, const JournalEntry& known, int k,
                            DocumentResult& doc);
    Next deleteDocument(const DocumentEntry& entry, const SaveResult& saved,
                        DocumentResult& doc);
    QString pageFolder(int k) const;
    void fetchAhead(int k);
    void deviceTurn();
    bool filesUnchanged(const JournalEntry& entry, DocumentResult& doc) const;
    bool pageRange(const DocumentEntry& entry, int& first, int& last, DocumentResult& doc) const;
    bool deviceAnswers();
    int currentIndex(std::uint32_t fileId);
    int listedIndex(std::uint32_t fileId) const;
    JournalKey keyOf(const DocumentEntry& entry) const;
    static QString summary(const std::vector<DocumentResult>& documents);

    const BatchRequest& request_;
    IBatchObserver* observer_;
    const std::atomic<std::int32_t>* cancel_;
    QString template_;
    QString destination_;
    QString workFolder_;
    // Document k's pages go to pageFolders_[k % 2], so that the next document's pages can
    // download into the other while k is converted.
    QString pageFolders_[2];
    std::vector<DocumentEntry> chosen_;
    // The next document's pages, downloading while the current one is converted.
    std::unique_ptr<PagePrefetch> ahead_;
    BatchJournal journal_;
    // The journal was read, and the MFP's identity is known, so records can be written and
    // found; otherwise every document is saved anew and nothing is deleted on a record's word.
    bool journalUsable_ = false;
    QString identity_;
    QString journalProblem_;
    int total_ = 0;
};

std::optional<BatchResult> BatchRun::refusal() {
    auto refuse = [](const QString& message) {
        BatchResult result;
        result.kind = BatchResult::Refused;
        result.message = message;
        return std::optional<BatchResult>(result);
    };
    template_ = request_.nameTemplate.isEmpty() ? QString::fromUtf16(kDefaultNameTemplate)
                                                : request_.nameTemplate;
    if (const QString fault = CheckTemplate(template_); !fault.isEmpty()) {
        return refuse(fault);
    }
    if (request_.colourFormat < 0 || request_.colourFormat > 1 || request_.monoFormat < 0 ||
        request_.monoFormat > 1) {
        return refuse(QStringLiteral("Unknown output format"));
    }
    const bool wholeDocuments = request_.firstPage == 0 && request_.lastPage == 0;
    if (!wholeDocuments && (request_.firstPage < 1 || request_.lastPage < request_.firstPage)) {
        return refuse(QStringLiteral("The page range %1-%2 is not valid")
                          .arg(request_.firstPage)
                          .arg(request_.lastPage));
    }
    const QFileInfo folder(request_.destination);
    if (request_.destination.isEmpty() || !folder.isDir()) {
        return refuse(QStringLiteral("The folder %1 does not exist").arg(request_.destination));
    }
    if (!folder.isWritable()) {
        return refuse(QStringLiteral("The folder %1 cannot be written").arg(request_.destination));
    }
    destination_ = folder.canonicalFilePath();
    workFolder_ = platform::toQString(SaveFolder());
    if (workFolder_.isEmpty() || !QFileInfo(workFolder_).isDir()) {
        return refuse(QStringLiteral("The work folder for downloaded pages is missing"));
    }
    for (int i = 0; i < 2; ++i) {
        pageFolders_[i] = QDir(workFolder_).filePath(QStringLiteral("pages-%1").arg(i + 1));
        if (!QDir().mkpath(pageFolders_[i]) || QFileInfo(pageFolders_[i]).isSymLink()) {
            return refuse(QStringLiteral("The work folder for downloaded pages is missing"));
        }
    }
    // The work folder is emptied around every document: outputs there would not survive.
    const QString work = QFileInfo(workFolder_).canonicalFilePath();
    if (destination_ == work || destination_.startsWith(work + u'/')) {
        return refuse(QStringLiteral("The folder %1 is Velnor's work folder, which is emptied "
                                     "around every save")
                          .arg(request_.destination));
    }
    const BoxTable& boxes = BoxTableFor(request_.mfp);
    if (request_.boxIndex < 1 || request_.boxIndex >= std::min(boxes.count, kBoxTableSize)) {
        return refuse(QStringLiteral("The box %1 is not among the MFP's listed boxes")
                          .arg(request_.boxName));
    }
    switch (journal_.open(destination_)) {
    case BatchJournal::Status::Ok:
        break;
    case BatchJournal::Status::Unreadable:
        if (request_.deleteAfterSave) {
            return refuse(journal_.error() +
                          QStringLiteral("; nothing is deleted while it cannot be read"));
        }
        journalProblem_ = journal_.error() + QStringLiteral("; every document is saved again");
        return std::nullopt;
    case BatchJournal::Status::Busy:
    case BatchJournal::Status::NoLock:
        return refuse(journal_.error());
    }
    // Records speak of an MFP by its own name; without one no record can be told from another
    // MFP's, so none is written or believed.
    identity_ = MfpIdentity(request_.mfp);
    if (identity_.isEmpty()) {
        journalProblem_ = QStringLiteral("The MFP sends no name of its own, so the journal cannot "
                                         "tell its documents from another MFP's; every document "
                                         "is saved again");
        return std::nullopt;
    }
    journalUsable_ = true;
    return std::nullopt;
}

JournalKey BatchRun::keyOf(const DocumentEntry& entry) const {
    return JournalKey{identity_, request_.boxName, entry.fileId, DocumentTimestamp(entry),
                      entry.pages};
}

bool BatchRun::listBox(BatchResult& result) {
    std::int32_t code = 0;
    if (DeviceAccess::ListDocuments(request_.mfp, 0, request_.boxIndex, request_.password,
                                    &code) != 0) {
        return true;
    }
    if (code != 0) {
        result.kind = BatchResult::Refused;
        result.message =
            QStringLiteral("The MFP refused to list the box %1 (code %2)").arg(request_.boxName).arg(code);
    } else {
        result.kind = BatchResult::DeviceLost;
        result.message = QStringLiteral("The MFP does not answer");
    }
    return false;
}

bool BatchRun::deviceAnswers() {
    deviceTurn();
    std::int32_t code = 0;
    return DeviceAccess::ListDocuments(request_.mfp, 0, request_.boxIndex, request_.password,
                                       &code) != 0 ||
           code != 0;
}

int BatchRun::listedIndex(std::uint32_t fileId) const {
    const DocumentTable& table = DocumentTableFor(request_.mfp);
    for (int i = 0; i < table.count && i < kDocumentTableSize; ++i) {
        if (table.entries[i].fileId == fileId) {
            return i;
        }
    }
    return -1;
}

int BatchRun::currentIndex(std::uint32_t fileId) {
    if (const int index = listedIndex(fileId); index >= 0) {
        return index;
    }
    deviceTurn();
    std::int32_t code = 0;
    DeviceAccess::ListDocuments(request_.mfp, 0, request_.boxIndex, request_.password, &code);
    return listedIndex(fileId);
}

std::vector<DocumentEntry> BatchRun::chooseDocuments(std::vector<DocumentResult>& missing) const {
    const DocumentTable& table = DocumentTableFor(request_.mfp);
    const int count = std::clamp(table.count, 0, kDocumentTableSize);
    std::vector<DocumentEntry> listed(table.entries, table.entries + count);
    std::erase_if(listed, [](const DocumentEntry& entry) { return entry.fileId == 0; });
    if (request_.fileIds.empty()) {
        // Oldest first, so that running numbers follow the order of scanning.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const DocumentEntry& a, const DocumentEntry& b) {
                             return DocumentDate(a) < DocumentDate(b);
                         });
        return listed;
    }
    std::vector<DocumentEntry> chosen;
    for (const std::uint32_t fileId : request_.fileIds) {
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const DocumentEntry& e) { return e.fileId == fileId; });
        if (found != listed.end()) {
            chosen.push_back(*found);
        } else {
            DocumentResult doc;
            doc.fileId = fileId;
            doc.reason = QStringLiteral("The box %1 holds no document %2")
                             .arg(request_.boxName)
                             .arg(fileId);
            missing.push_back(doc);
        }
    }
    return chosen;
}

bool BatchRun::filesUnchanged(const JournalEntry& entry, DocumentResult& doc) const {
    if (entry.files.empty()) {
        return false;
    }
    std::vector<DocumentResult::File> files;
    for (const JournalFile& file : entry.files) {
        const QString path = QDir(destination_).filePath(file.name);
        qint64 size = 0;
        QByteArray sha256;
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile() || !HashWholeFile(path, &size, &sha256) ||
            size != file.size || sha256 != file.sha256) {
            return false;
        }
        files.push_back({path, size, sha256});
    }
    doc.files = std::move(files);
    return true;
}

bool BatchRun::pageRange(const DocumentEntry& entry, int& first, int& last,
                         DocumentResult& doc) const {
    if (entry.pages < 1) {
        doc.reason = QStringLiteral("The document has no pages");
        return false;
    }
    first = 1;
    last = entry.pages;
    if (request_.firstPage != 0) {
        if (request_.firstPage > entry.pages) {
            doc.reason = QStringLiteral("The document has only %1 pages").arg(entry.pages);
            return false;
        }
        first = request_.firstPage;
        last = std::min(request_.lastPage, static_cast<int>(entry.pages));
    }
    return true;
}

Next BatchRun::processDocument(const DocumentEntry& entry, int k, DocumentResult& doc) {
    // Only a record of every page of this very document (MFP identity, box, file id, timestamp,
    // page count) whose files are still there, unchanged, counts as saved. A "deleted" record
    // does not: the journal's own document left the box, so one listed under its key is another.
    const JournalEntry* known = journalUsable_ ? journal_.find(keyOf(entry)) : nullptr;
    if (known != nullptr && known->state == JournalEntry::Saved && request_.skipJournaled &&
        filesUnchanged(*known, doc)) {
        doc.kind = DocumentResult::AlreadySaved;
        int first = 0;
        int last = 0;
        const bool whole = pageRange(entry, first, last, doc) && first == 1 && last == entry.pages;
        doc.reason.clear();
        if (!request_.deleteAfterSave || !whole) {
            return Next::Continue;
        }
        return deleteSavedEarlier(entry, *known, k, doc);
    }
    return saveDocument(entry, k, doc);
}

Next BatchRun::deleteSavedEarlier(const DocumentEntry& entry, const JournalEntry& known, int k,
                                  DocumentResult& doc) {
    // Saved by an earlier run that ended before it could delete. Its files were just checked
    // against the record; the first page, fetched again, must be the one the record hashed, or
    // the record speaks of another document that happened to share its key (a device whose
    // file ids and clock started again): that one is saved anew.
    const int index = currentIndex(entry.fileId);
    if (index < 0) {
        doc.reason = QStringLiteral("The document is no longer in the box");
        doc.deleteFailed = true;
        return deviceAnswers() ? Next::Continue : Next::DeviceLost;
    }
    SaveStep("proving", entry.fileId);
    deviceTurn();
    const QByteArray firstPage = known.firstPageSha256.isEmpty()
                                     ? QByteArray()
                                     : FirstPageSha256Again(request_.mfp, index, cancel_);
    if (Cancelled(cancel_)) {
        doc.deleteFailed = true;
        doc.reason = QStringLiteral("Cancelled; the document is kept in the box");
        return Next::Cancelled;
    }
    if (firstPage.isEmpty() && !known.firstPageSha256.isEmpty()) {
        if (!deviceAnswers()) {
            doc.deleteFailed = true;
            doc.reason = QStringLiteral("The MFP did not answer; the document was kept");
            return Next::DeviceLost;
        }
    }
    if (firstPage.isEmpty() || firstPage != known.firstPageSha256) {
        DocumentResult fresh;
        fresh.fileId = doc.fileId;
        fresh.fileNumber = doc.fileNumber;
        fresh.timestamp = doc.timestamp;
        fresh.pages = doc.pages;
        fresh.colour = doc.colour;
        doc = fresh;
        return saveDocument(entry, k, doc);
    }
    // Saved whole by an earlier run: its record, just proved against the files and the device's
    // first page, stands for the save.
    SaveResult recorded;
    recorded.failure = SaveFailure::None;
    recorded.firstPage = 1;
    recorded.lastPage = static_cast<int>(entry.pages);
    recorded.documentPages = static_cast<int>(entry.pages);
    for (const DocumentResult::File& file : doc.files) {
        recorded.files.push_back({file.path, file.size, file.sha256});
    }
    return deleteDocument(entry, recorded, doc);
}

Next BatchRun::saveDocument(const DocumentEntry& entry, int k, DocumentResult& doc) {
    int first = 0;
    int last = 0;
    if (!pageRange(entry, first, last, doc)) {
        return Next::Continue;
    }
    const JournalKey key = keyOf(entry);
    if (journalUsable_ && !journal_.recordSaving(key, first, last)) {
        doc.reason = journal_.error();
        return Next::Continue;
    }
    SaveStep("recorded-saving", entry.fileId);

    const int index = currentIndex(entry.fileId);
    if (index < 0) {
        doc.reason = QStringLiteral("The document is no longer in the box");
        return deviceAnswers() ? Next::Continue : Next::DeviceLost;
    }
    // The pipeline chooses free names only, with the current format's extension: a name is no
    // one's before its file was placed, not even that of this document's earlier, unfinished save.
    SaveRequest save;
    save.mfp = request_.mfp;
    save.documentIndex = index;
    save.document = DocumentTableFor(request_.mfp).entries[index];
    save.formats = OutputFormats{request_.colourFormat, request_.monoFormat};
    save.folder = destination_;
    save.stem = ExpandTemplate(
        template_, DocumentTemplateFields(entry, request_.boxName, request_.mfpLabel, k));
    save.firstPage = first;
    save.lastPage = last;
    // The pages fetched ahead while the document before was converted serve when they are this
    // document's; any others are waited for and dropped.
    std::unique_ptr<PagePrefetch> fetched = std::move(ahead_);
    const QString folder = pageFolder(k);
    if (fetched && !fetched->serves(save.document.fileId, save.document.imageFormat == 0, first,
                                    last, folder)) {
        fetched.reset();
    }
    if (!fetched) {
        ClearFolder(folder.toStdU16String());
    }
    save.workFolder = folder;
    save.prefetched = fetched.get();
    // The next document's pages download as soon as this one's have all arrived.
    if (fetched) {
        fetched->waitForDownloads();
        fetchAhead(k + 1);
    } else {
        save.progress.downloadsDone = [this, k] { fetchAhead(k + 1); };
    }
    save.steps = request_.steps;
    save.cancel = cancel_;
    save.progress.pageChecked = [this](int page, int from, int to) {
        if (observer_ != nullptr) {
            observer_->pageDone(page - from + 1, to - from + 1);
        }
    };
    save.progress.steps.textLayerPage = [this](int done, int total) {
        if (observer_ != nullptr) {
            observer_->textLayerPage(done, total);
        }
    };
    const SaveResult saved = RunSavePipeline(save);
    fetched.reset();
    ClearFolder(folder.toStdU16String());
    doc.archival = saved.archival;

    if (!saved.saved()) {
        // The save placed nothing: no output of it is in the folder, and a file that appeared
        // under one of its names meanwhile is someone else's.
        doc.reason = saved.reason;
        if (saved.failure == SaveFailure::Cancelled) {
            doc.reason = QStringLiteral("Cancelled");
            return Next::Cancelled;
        }
        if (saved.failure == SaveFailure::DownloadFailed && !deviceAnswers()) {
            return Next::DeviceLost;
        }
        return Next::Continue;
    }
    SaveStep("converted", entry.fileId);

    std::vector<JournalFile> recorded;
    for (const VerifiedOutput& output : saved.files) {
        recorded.push_back({QFileInfo(output.path).fileName(), output.size, output.sha256});
        doc.files.push_back({output.path, output.size, output.sha256});
    }
    doc.kind = DocumentResult::Saved;
    doc.notices = saved.notices;
    doc.textLayer = saved.textLayer;
    if (!saved.stepsComplete) {
        // Not everything asked was done (a text layer): not recorded as saved, so the next run
        // tries it again, and never deleted.
        if (request_.deleteAfterSave) {
            doc.deleteFailed = true;
            doc.reason = saved.notices.join(u' ') +
                         QStringLiteral(" The document is kept in the box.");
        }
        return Next::Continue;
    }
    if (journalUsable_ &&
        !journal_.recordSaved(key, first, last, recorded, saved.firstPageSha256)) {
        if (request_.deleteAfterSave) {
            doc.deleteFailed = true;
            doc.reason = journal_.error() + QStringLiteral("; the document is kept in the box");
        }
        return Next::Continue;
    }
    SaveStep("recorded-saved", entry.fileId);
    if (!request_.deleteAfterSave) {
        return Next::Continue;
    }
    return deleteDocument(entry, saved, doc);
}

Next BatchRun::deleteDocument(const DocumentEntry& entry, const SaveResult& saved,
                              DocumentResult& doc) {
    // The outputs, the journal that records them and the folder holding both reach stable
    // storage before the box's copy may go; the pipeline's delete flushes them first, and sends
    // nothing for a part of the document or a save without everything asked.
    const QStringList journal = journalUsable_ ? QStringList{journal_.path()} : QStringList();
    std::int32_t code = 0;
    SaveStep("deleting", entry.fileId);
    deviceTurn();
    const SavedDocument document{request_.mfp, 0, request_.boxIndex, request_.password, entry};
    const DeleteOutcome outcome = DeleteAfterSave(document, saved, journal, &code);
    switch (outcome) {
    case DeleteOutcome::Deleted:
        doc.deleted = true;
        SaveStep("deleted", entry.fileId);
        // The document is gone either way; a failed record only means a later run finds the
        // document missing from the box.
        if (journalUsable_ && journal_.recordDeleted(keyOf(entry))) {
            SaveStep("recorded-deleted", entry.fileId);
        }
        return Next::Continue;
    case DeleteOutcome::Changed:
        doc.reason = QStringLiteral("The document changed on the MFP and was kept");
        break;
    case DeleteOutcome::Gone:
        doc.reason = QStringLiteral("The document is no longer in the box");
        break;
    case DeleteOutcome::NotDurable:
        doc.reason = QStringLiteral("The saved files could not be flushed to disk; the document "
                                    "is kept in the box");
        break;
    case DeleteOutcome::NotSaved:
        doc.reason = QStringLiteral("The document was not saved and is kept in the box");
        break;
    case DeleteOutcome::PartOnly:
        // A part is never the whole: the rest of the document exists nowhere else.
        doc.reason = QStringLiteral("Only pages %1 to %2 of %3 were saved; the document is kept "
                                    "in the box")
                         .arg(saved.firstPage)
                         .arg(saved.lastPage)
                         .arg(entry.pages);
        break;
    case DeleteOutcome::Incomplete:
        doc.reason = saved.notices.join(u' ') + QStringLiteral(" The document is kept in the box.");
        break;
    case DeleteOutcome::DeleteFailed:
        doc.deleteFailed = true;
        if (code != 0) {
            doc.reason = QStringLiteral("The MFP did not delete the document (code %1)").arg(code);
            return Next::Continue;
        }
        doc.reason = QStringLiteral("The MFP did not answer; the document was kept");
        return deviceAnswers() ? Next::Continue : Next::DeviceLost;
    }
    doc.deleteFailed = true;
    return Next::Continue;
}

QString BatchRun::pageFolder(int k) const {
    return pageFolders_[k % 2];
}

void BatchRun::deviceTurn() {
    // One exchange with the device at a time, and the path's tables still while the pages
    // ahead are fetched: everything else waits for them.
    if (ahead_) {
        ahead_->wait();
    }
}

void BatchRun::fetchAhead(int k) {
    // Called once document k - 1's pages have all arrived: from here until its delete, that
    // save leaves the device alone, so the link can carry document k's pages meanwhile (and
    // document k - 1's last checks and its conversion run beside them).
    ahead_.reset();
    if (k < 1 || k > total_ || Cancelled(cancel_)) {
        return;
    }
    const DocumentEntry& chosen = chosen_[static_cast<std::size_t>(k - 1)];
    if (journalUsable_ && request_.skipJournaled) {
        const JournalEntry* known = journal_.find(keyOf(chosen));
        if (known != nullptr && known->state == JournalEntry::Saved) {
            return;  // most likely skipped; its files are looked at first
        }
    }
    // As listed now, without listing again: the save finds it at the same place.
    const int index = listedIndex(chosen.fileId);
    if (index < 0) {
        return;
    }
    const DocumentEntry& entry = DocumentTableFor(request_.mfp).entries[index];
    int first = 0;
    int last = 0;
    DocumentResult ignored;
    if (!pageRange(entry, first, last, ignored)) {
        return;
    }
    PageFetchRequest fetch;
    fetch.mfp = request_.mfp;
    fetch.documentIndex = index;
    fetch.fileId = entry.fileId;
    fetch.mono = entry.imageFormat == 0;
    fetch.first = first;
    fetch.last = last;
    fetch.workFolder = pageFolder(k);
    fetch.cancelRequested = cancel_;
    ClearFolder(fetch.workFolder.toStdU16String());
    ahead_ = PagePrefetch::Start(fetch, entry.pages);
}

QString BatchRun::summary(const std::vector<DocumentResult>& documents) {
    int saved = 0, skipped = 0, failed = 0, deleted = 0;
    for (const DocumentResult& doc : documents) {
        saved += doc.kind == DocumentResult::Saved;
        skipped += doc.kind == DocumentResult::AlreadySaved;
        failed += doc.kind == DocumentResult::Failed;
        deleted += doc.deleted;
    }
    return QStringLiteral("%1 saved, %2 already saved, %3 failed, %4 deleted")
        .arg(saved)
        .arg(skipped)
        .arg(failed)
        .arg(deleted);
}

BatchResult BatchRun::run() {
    if (std::optional<BatchResult> refused = refusal()) {
        return *refused;
    }
    BatchResult result;
    if (!listBox(result)) {
        return result;
    }
    ClearFolder(workFolder_.toStdU16String());
    std::vector<DocumentResult> missing;
    chosen_ = chooseDocuments(missing);
    const std::vector<DocumentEntry>& chosen = chosen_;
    result.documents = std::move(missing);
    total_ = static_cast<int>(chosen.size());
    result.kind = BatchResult::Done;
    for (int k = 1; k <= total_; ++k) {
        if (Cancelled(cancel_)) {
            result.kind = BatchResult::Cancelled;
            break;
        }
        const DocumentEntry& entry = chosen[static_cast<std::size_t>(k - 1)];
        DocumentResult doc;
        doc.fileId = entry.fileId;
        doc.fileNumber = DocumentFileNumber(entry);
        doc.timestamp = DocumentTimestamp(entry);
        doc.pages = entry.pages;
        doc.colour = entry.imageFormat != 0;
        if (observer_ != nullptr) {
            observer_->documentStarted(k, total_, doc);
        }
        const Next next = processDocument(entry, k, doc);
        result.documents.push_back(doc);
        if (observer_ != nullptr) {
            observer_->documentFinished(k, total_, doc);
        }
        if (next == Next::DeviceLost) {
            result.kind = BatchResult::DeviceLost;
            break;
        }
        if (next == Next::Cancelled) {
            result.kind = BatchResult::Cancelled;
            break;
        }
    }
    ahead_.reset();
    ClearFolder(workFolder_.toStdU16String());
    QString message = summary(result.documents);
    if (result.kind == BatchResult::DeviceLost) {
        message = QStringLiteral("The MFP stopped answering; the batch ended: ") + message;
    } else if (result.kind == BatchResult::Cancelled) {
        message = QStringLiteral("Cancelled: ") + message;
    }
    result.message = message;
    result.journalProblem = journalProblem_;
    return result;
}

}  // namespace

BatchResult RunBatch(const BatchRequest& request, IBatchObserver* observer,
                     const std::atomic<std::int32_t>* cancel) {
    try {
        return BatchRun(request, observer, cancel).run();
    } catch (const std::exception& error) {
        BatchResult result;
        result.kind = BatchResult::Refused;
        result.message = QStringLiteral("The batch stopped: %1").arg(QString::fromUtf8(error.what()));
        return result;
    } catch (...) {
        BatchResult result;
        result.message = QStringLiteral("The batch stopped");
        return result;
    }
}
