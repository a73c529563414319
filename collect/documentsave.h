#pragma once
// The save of one document and its confirmed deletion, as the batch needs them: the pages of the
// convertor's range downloaded into its work folder, then converted into the convertor's outputs;
// afterwards the document deleted only when the box still holds it unchanged.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/settings/appsettings.h"
#include "collect/batchrequest.h"
#include "device/devicetables.h"

class IConvertor;

struct DocumentSaveRequest {
    MFPInfo mfp;
    int documentIndex = -1;  // in the path's DocumentTable
    IConvertor* convertor = nullptr;  // prepared: outputs, work folder, range
    const std::atomic<std::int32_t>* cancelRequested = nullptr;
    std::function<void(int page, int last)> onPage;  // after each page arrived
    std::vector<StagedOutputStep> extraSteps;
};

enum class DocumentSaveOutcome {
    Saved,
    DownloadFailed,
    PageRejected,
    ConversionFailed,
    OutputRejected,
    Cancelled
};

struct DocumentSaveResult {
    DocumentSaveOutcome outcome = DocumentSaveOutcome::ConversionFailed;
    int page = 0;        // the page that failed, when one did
    QString reason;      // one line
    QStringList outputs; // Saved: the outputs, in place
};

// Downloads the range page by page (DownloadPageForSave), stopping early on a cancel, and runs the
// convertor. On Saved every output is complete and renamed into place; flushing them is the
// caller's job. Anything else leaves no output written by this call under an output name. Never
// throws.
DocumentSaveResult SaveDocumentPages(const DocumentSaveRequest& request);

enum class DeleteOutcome { Deleted, Changed, Gone, DeleteFailed, NoAnswer };

// Lists the box again and deletes the document only when it is still there with the saved page
// count and timestamp (found by its file id). The path's DocumentTable holds the new listing
// afterwards. DeleteFailed stores the device's code in *code when it sent one.
DeleteOutcome DeleteDocumentIfUnchanged(const MFPInfo& mfp, int boxIndex, const QString& password,
                                        const DocumentEntry& saved, std::int32_t* code);
