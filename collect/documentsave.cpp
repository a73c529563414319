/*
 * Saves one listed document, and later deletes it only when it is unchanged. SaveDocumentPages
 * downloads the convertor's prepared range page by page, converts it, and checks every output. Any
 * failure or cancel returns at once with an outcome and a one-line reason.
 * DeleteDocumentIfUnchanged relists the box and finds the entry by file id. It compares the page
 * count and timestamp, and only then deletes.
 */
#include "collect/documentsave.h"

#include <QFileInfo>

#include <cstdlib>
#include <memory>

#include "convert/convertor.h"
#include "device/deviceaccess.h"
#include "ostrel/ostrel.h"

namespace {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

bool Cancelled(const std::atomic<std::int32_t>* cancel) {
    return cancel != nullptr && cancel->load() != 0;
}

// The index of the listed document with this file id, or -1.
int FindDocument(const MFPInfo& mfp, std::uint32_t fileId) {
    const DocumentTable& table = DocumentTableFor(mfp);
    // Bounded by both the count and the table size, so a count beyond the table is never followed.
    for (int i = 0; i < table.count && i < kDocumentTableSize; ++i) {
        if (table.entries[i].fileId == fileId) {
            return i;
        }
    }
    return -1;
}

// Equal when the two fields match up to a shared terminator, or through all `units` when neither
// ends earlier.
bool SameText(const char16_t* a, const char16_t* b, int units) {
    for (int i = 0; i < units; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == 0) {
            return true;
        }
    }
    return true;
}

}  // namespace

DocumentSaveResult SaveDocumentPages(const DocumentSaveRequest& request) {
    DocumentSaveResult result;
    IConvertor* convertor = request.convertor;
    // A missing convertor or an empty or reversed range returns the default outcome,
    // ConversionFailed, before anything is downloaded.
    if (convertor == nullptr || convertor->m_firstPage < 1 ||
        convertor->m_lastPage < convertor->m_firstPage) {
        result.reason = QStringLiteral("Nothing to save");
        return result;
    }
    const int first = convertor->m_firstPage;
    const int last = convertor->m_lastPage;
    const DocumentTable& table = DocumentTableFor(request.mfp);
    if (request.documentIndex < 0 || request.documentIndex >= kDocumentTableSize) {
        result.outcome = DocumentSaveOutcome::DownloadFailed;
        result.reason = QStringLiteral("The document is not listed");
        return result;
    }
    const std::uint32_t fileId = table.entries[request.documentIndex].fileId;
    // Sized last + 1 and indexed by page number, so the slots below `first` stay zeroed. For
    // example, range 3..5 allocates 6 entries and fills 3, 4 and 5.
    const std::unique_ptr<PageImageInfo, FreeDeleter> pages(static_cast<PageImageInfo*>(
        std::calloc(static_cast<std::size_t>(last) + 1, sizeof(PageImageInfo))));
    if (!pages) {
        result.reason = QStringLiteral("Out of memory");
        return result;
    }
    for (int page = first; page <= last; ++page) {
        if (Cancelled(request.cancelRequested)) {
            result.outcome = DocumentSaveOutcome::Cancelled;
            result.reason = QStringLiteral("Cancelled");
            return result;
        }
        if (DeviceAccess::DownloadPageForSave(request.mfp, request.documentIndex, page,
                                              &pages.get()[page]) == 0) {
            result.outcome = DocumentSaveOutcome::DownloadFailed;
            result.page = page;
            result.reason = QStringLiteral("Page %1 could not be downloaded").arg(page);
            return result;
        }
        if (request.onPage) {
            request.onPage(page, last);
        }
    }
    // A cancel that arrives after the last page still stops before converting.
    if (Cancelled(request.cancelRequested)) {
        result.outcome = DocumentSaveOutcome::Cancelled;
        result.reason = QStringLiteral("Cancelled");
        return result;
    }
    if (convertor->Convert(pages.get(), fileId) < 0) {
        result.outcome = DocumentSaveOutcome::ConversionFailed;
        result.reason = QStringLiteral("The output could not be written");
        return result;
    }
    // A successful Convert is not enough: each output must exist as a regular file.
    for (const QString& output : convertor->m_outputs) {
        if (!QFileInfo(output).isFile()) {
            result.outcome = DocumentSaveOutcome::OutputRejected;
            result.reason = QStringLiteral("%1 is missing after the save").arg(output);
            return result;
        }
    }
    result.outcome = DocumentSaveOutcome::Saved;
    result.outputs = convertor->m_outputs;
    return result;
}

DeleteOutcome DeleteDocumentIfUnchanged(const MFPInfo& mfp, int boxIndex, const QString& password,
                                        const DocumentEntry& saved, std::int32_t* code) {
    std::int32_t listCode = 0;
    if (DeviceAccess::ListDocuments(mfp, 0, boxIndex, password, &listCode) == 0) {
        // A failed listing with no device code counts as no answer; any code counts as a refusal.
        return listCode == 0 ? DeleteOutcome::NoAnswer : DeleteOutcome::DeleteFailed;
    }
    const int index = FindDocument(mfp, saved.fileId);
    if (index < 0) {
        return DeleteOutcome::Gone;
    }
    const DocumentEntry& now = DocumentTableFor(mfp).entries[index];
    // Same file id but a different page count or timestamp means the box now holds another
    // document, so nothing is deleted.
    if (now.pages != saved.pages || !SameText(now.timestamp, saved.timestamp, kTimestampUnits)) {
        return DeleteOutcome::Changed;
    }
    std::int32_t deleteCode = 0;
    // Deletes by the index from the new listing, not by the caller's old one.
    if (DeviceAccess::DeleteDocument(mfp, index, &deleteCode) != 1) {
        if (code != nullptr) {
            *code = deleteCode;
        }
        return deleteCode == 0 ? DeleteOutcome::NoAnswer : DeleteOutcome::DeleteFailed;
    }
    return DeleteOutcome::Deleted;
}
