#include "collect/batchengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>

#include "app/folders/workfolders.h"
#include "collect/batchsteps.h"
#include "collect/documentfields.h"
#include "collect/journal.h"
#include "collect/outputnames.h"
#include "convert/convertor.h"
#include "convert/convertorfactory.h"
#include "convert/jpgpassthruconvertor.h"
#include "device/deviceaccess.h"
#include "platform/textconv.h"
#include "verify/deleteifunchanged.h"
#include "verify/filehash.h"
#include "verify/verifiedsave.h"

namespace {

// How the MFP is named in the journal: its network address and port, or its USB device name.
QString MfpIdentity(const MFPInfo& mfp) {
    if (mfp.isUSB != 0) {
        return QStringLiteral("usb:") + mfp.deviceInternalName;
    }
    return mfp.IPv4Address + u':' + QString::number(mfp.httpPortNumber);
}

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
    Next saveDocument(const DocumentEntry& entry, int k, const JournalEntry* pending,
                      DocumentResult& doc);
    Next deleteDocument(const DocumentEntry& entry, DocumentResult& doc);
    bool filesUnchanged(const JournalEntry& entry, DocumentResult& doc) const;
    bool deviceAnswers();
    int currentIndex(std::uint32_t fileId);
    JournalKey keyOf(const DocumentEntry& entry) const;
    static QString summary(const std::vector<DocumentResult>& documents);

    const BatchRequest& request_;
    IBatchObserver* observer_;
    const std::atomic<std::int32_t>* cancel_;
    QString template_;
    QString destination_;
    QString workFolder_;
    BatchJournal journal_;
    bool journalUsable_ = false;
    QString journalWarning_;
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
        journalUsable_ = true;
        break;
    case BatchJournal::Status::Unreadable:
        if (request_.deleteAfterSave) {
            return refuse(journal_.error() +
                          QStringLiteral("; nothing is deleted while it cannot be read"));
        }
        journalWarning_ = journal_.error() + QStringLiteral("; every document is saved again");
        break;
    case BatchJournal::Status::Busy:
    case BatchJournal::Status::NoLock:
        return refuse(journal_.error());
    }
    return std::nullopt;
}

JournalKey BatchRun::keyOf(const DocumentEntry& entry) const {
    return JournalKey{MfpIdentity(request_.mfp), request_.boxName, entry.fileId,
                      DocumentTimestamp(entry)};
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
    std::int32_t code = 0;
    return DeviceAccess::ListDocuments(request_.mfp, 0, request_.boxIndex, request_.password,
                                       &code) != 0 ||
           code != 0;
}

int BatchRun::currentIndex(std::uint32_t fileId) {
    for (int pass = 0; pass < 2; ++pass) {
        const DocumentTable& table = DocumentTableFor(request_.mfp);
        for (int i = 0; i < table.count && i < kDocumentTableSize; ++i) {
            if (table.entries[i].fileId == fileId) {
                return i;
            }
        }
        if (pass == 0) {
            std::int32_t code = 0;
            DeviceAccess::ListDocuments(request_.mfp, 0, request_.boxIndex, request_.password,
                                        &code);
        }
    }
    return -1;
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
        if (!QFileInfo(path).isFile() || !HashWholeFile(path, &size, &sha256) ||
            size != file.size || sha256 != file.sha256) {
            return false;
        }
        files.push_back({path, size, sha256});
    }
    doc.files = std::move(files);
    return true;
}

Next BatchRun::processDocument(const DocumentEntry& entry, int k, DocumentResult& doc) {
    const JournalEntry* known = journalUsable_ ? journal_.find(keyOf(entry)) : nullptr;
    if (known != nullptr && known->state != JournalEntry::Saving && request_.skipJournaled &&
        filesUnchanged(*known, doc)) {
        doc.kind = DocumentResult::AlreadySaved;
        // Saved by an earlier run that ended before it could delete: the files were just
        // checked against the record, so the box's copy may go now.
        return request_.deleteAfterSave ? deleteDocument(entry, doc) : Next::Continue;
    }
    const JournalEntry* pending =
        known != nullptr && known->state == JournalEntry::Saving ? known : nullptr;
    return saveDocument(entry, k, pending, doc);
}

Next BatchRun::saveDocument(const DocumentEntry& entry, int k, const JournalEntry* pending,
                            DocumentResult& doc) {
    if (entry.pages < 1) {
        doc.reason = QStringLiteral("The document has no pages");
        return Next::Continue;
    }
    int first = 1;
    int last = entry.pages;
    if (request_.firstPage != 0) {
        if (request_.firstPage > entry.pages) {
            doc.reason = QStringLiteral("The document has only %1 pages").arg(entry.pages);
            return Next::Continue;
        }
        first = request_.firstPage;
        last = std::min(request_.lastPage, static_cast<int>(entry.pages));
    }
    const bool mono = entry.imageFormat == 0;
    const int type = mono ? (request_.monoFormat == 1 ? kConvertorTiff : kConvertorPdf)
                          : (request_.colourFormat == 1 ? kConvertorJpeg : kConvertorPdf);
    ConvertorHolder holder;
    IConvertor* convertor = CreateConvertor(mono, holder, type);
    if (convertor == nullptr) {
        doc.reason = QStringLiteral("No convertor for this format");
        return Next::Continue;
    }
    const QString stem = ExpandTemplate(
        template_, DocumentTemplateFields(entry, request_.boxName, request_.mfpLabel, k));
    const QString preferred = pending != nullptr ? pending->plannedBase : QString();
    const QStringList own = pending != nullptr ? pending->plannedNames : QStringList();
    if (PrepareFreeOutputs(*convertor, destination_, stem, workFolder_, first, last, preferred,
                           own) < 0) {
        doc.reason = QStringLiteral("No free file name for %1 in %2").arg(stem, destination_);
        return Next::Continue;
    }
    QStringList names;
    for (const QString& output : convertor->m_outputs) {
        names.append(QFileInfo(output).fileName());
    }
    // The name the convertor was prepared with; JPEG pages derive theirs from it.
    const auto* pages = dynamic_cast<const CJpgPassthruConvertor*>(convertor);
    const QString base = pages != nullptr ? QFileInfo(pages->m_basePath).fileName() : names.front();
    const JournalKey key = keyOf(entry);
    if (journalUsable_ && !journal_.recordSaving(key, base, names)) {
        doc.reason = journal_.error();
        return Next::Continue;
    }
    BatchStep("recorded-saving", entry.fileId);

    const int index = currentIndex(entry.fileId);
    if (index < 0) {
        doc.reason = QStringLiteral("The document is no longer in the box");
        return deviceAnswers() ? Next::Continue : Next::DeviceLost;
    }
    VerifiedSaveRequest save;
    save.mfp = request_.mfp;
    save.documentIndex = index;
    save.convertor = convertor;
    save.cancelRequested = cancel_;
    save.onPage = [this, first, last](int page, int) {
        if (observer_ != nullptr) {
            observer_->pageDone(page - first + 1, last - first + 1);
        }
    };
    save.extraSteps = request_.extraSteps;
    save.onConverting = [fileId = entry.fileId] { BatchStep("converting", fileId); };
    ClearFolder(workFolder_.toStdU16String());
    const VerifiedSaveResult saved = RunVerifiedSave(save);
    ClearFolder(workFolder_.toStdU16String());

    if (saved.outcome != VerifiedSaveOutcome::Saved) {
        doc.reason = saved.reason;
        // Outputs already moved into place belong to this unfinished save (their names were
        // free or its own): a partial document never stays in the folder.
        for (const QString& output : convertor->m_outputs) {
            QFile::remove(output);
        }
        if (saved.outcome == VerifiedSaveOutcome::Cancelled) {
            doc.reason = QStringLiteral("Cancelled");
            return Next::Cancelled;
        }
        if (saved.outcome == VerifiedSaveOutcome::DownloadFailed && !deviceAnswers()) {
            return Next::DeviceLost;
        }
        return Next::Continue;
    }
    BatchStep("converted", entry.fileId);

    std::vector<JournalFile> recorded;
    for (const QString& output : saved.outputs) {
        qint64 size = 0;
        QByteArray sha256;
        if (!HashWholeFile(output, &size, &sha256)) {
            doc.reason = QStringLiteral("%1 cannot be read back").arg(output);
            return Next::Continue;
        }
        recorded.push_back({QFileInfo(output).fileName(), size, sha256});
        doc.files.push_back({output, size, sha256});
    }
    doc.kind = DocumentResult::Saved;
    if (journalUsable_ && !journal_.recordSaved(key, recorded)) {
        if (request_.deleteAfterSave) {
            doc.deleteFailed = true;
            doc.reason = journal_.error() + QStringLiteral("; the document is kept in the box");
        }
        return Next::Continue;
    }
    BatchStep("recorded-saved", entry.fileId);
    if (!request_.deleteAfterSave) {
        return Next::Continue;
    }
    return deleteDocument(entry, doc);
}

Next BatchRun::deleteDocument(const DocumentEntry& entry, DocumentResult& doc) {
    // The outputs, the journal that records them and the folder holding both reach stable
    // storage before the box's copy may go; DeleteIfUnchanged flushes them first.
    QStringList durable;
    for (const DocumentResult::File& file : doc.files) {
        durable.append(file.path);
    }
    durable.append(journal_.path());
    std::int32_t code = 0;
    BatchStep("deleting", entry.fileId);
    const DeleteOutcome outcome = DeleteIfUnchanged(request_.mfp, 0, request_.boxIndex,
                                                    request_.password, entry, durable, &code);
    switch (outcome) {
    case DeleteOutcome::Deleted:
        doc.deleted = true;
        BatchStep("deleted", entry.fileId);
        // The document is gone either way; a failed record only means a later run finds the
        // document missing from the box.
        if (journal_.recordDeleted(keyOf(entry))) {
            BatchStep("recorded-deleted", entry.fileId);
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
    std::vector<DocumentResult> missing;
    const std::vector<DocumentEntry> chosen = chooseDocuments(missing);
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
    QString message = summary(result.documents);
    if (result.kind == BatchResult::DeviceLost) {
        message = QStringLiteral("The MFP stopped answering; the batch ended: ") + message;
    } else if (result.kind == BatchResult::Cancelled) {
        message = QStringLiteral("Cancelled: ") + message;
    }
    if (!journalWarning_.isEmpty()) {
        message += QStringLiteral(". ") + journalWarning_;
    }
    result.message = message;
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
