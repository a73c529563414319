#pragma once
// The core of the save pipeline: download each page of the convertor's range, check each as it
// arrives, convert, and check every output by an independent reader while it is still staged,
// again after every step that rewrites it, before anything is moved into place. The pipeline
// (save/savepipeline.h) runs it for the window, the batch and the command-line client.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/settings/appsettings.h"
#include "convert/convertor.h"

struct PageImageInfo;
class PagePrefetch;

// Downloads one page of the document at `documentIndex` into the save's work folder and fills
// *info; returns 0 on failure, anything else counts as success (the device access layer's
// contract).
using PageDownloadFunction =
    std::function<int(const MFPInfo& mfp, int documentIndex, int page, PageImageInfo* info)>;

struct VerifiedSaveRequest {
    MFPInfo mfp;
    int documentIndex = -1;  // in the DocumentTable of mfp's path, as listed
    // Prepared by the caller (outputs, work folder, range) and still the caller's. Its work
    // folder must be where `download` puts the page files (the save folder).
    IConvertor* convertor = nullptr;
    // Read after every page and handed to the transport, which gives up a transfer in progress
    // within about a second once it is non-zero (when the transport supports it).
    const std::atomic<std::int32_t>* cancelRequested = nullptr;
    // After each page was downloaded and passed its check: (page, last page of the range).
    std::function<void(int page, int last)> onPage;
    // Null: DeviceAccess::DownloadPageForSaveInto the convertor's work folder.
    PageDownloadFunction download;
    // This very document's pages of the convertor's range, fetched ahead into the convertor's
    // work folder (a batch's next document): taken instead of downloading, and reported through
    // onPage as if they had just arrived. Null: the pages are downloaded here.
    PagePrefetch* prefetched = nullptr;
    // Run on each staged output after the verification (a text layer, say); each is followed by
    // the verification again, so whatever it rewrote must keep every page image byte-identical.
    std::vector<StagedOutputStep> extraSteps;
    // Run on each staged output after the last check, changing nothing (a step marker): no
    // check follows it. May be empty.
    StagedOutputStep lastStep;
    // Called when the conversion starts (every page arrived and passed, no cancel request).
    std::function<void()> onConverting;
    // Called once the pages this save downloads itself have all arrived (not for pages fetched
    // ahead): from then on it asks nothing more of the device.
    std::function<void()> onDownloadsDone;
};

enum class VerifiedSaveOutcome {
    Saved,             // every output complete, verified and moved into place
    DownloadFailed,    // a page did not arrive (page = that page)
    PageRejected,      // a page arrived but failed its check (page = that page, reason says why)
    ConversionFailed,  // the convertor failed, or the request was unusable
    OutputRejected,    // an output failed its check; nothing reached the destination
    Cancelled,         // the cancel flag was seen; nothing reached the destination
};

// One placed output as the last check read it while it was staged: the bytes that were moved into
// place under `path`.
struct VerifiedOutput {
    QString path;
    qint64 size = 0;
    QByteArray sha256;  // raw, 32 bytes
};

struct VerifiedSaveResult {
    VerifiedSaveOutcome outcome = VerifiedSaveOutcome::ConversionFailed;
    int page = 0;        // the page that failed, else 0
    QString reason;      // one line for a log or a report; empty on Saved
    QStringList outputs; // on Saved: the files written, in order
    std::vector<VerifiedOutput> files;  // on Saved: each output's size and SHA-256, in order
    QByteArray firstPageSha256;  // SHA-256 of the range's first page file as downloaded
};

// Runs one save. On Saved every output is in place under its final name, each checked before
// its rename; nothing is flushed to stable storage here (DeleteIfUnchanged does that before a
// delete). On every other outcome no output of this save is in the destination (a file that was
// there before keeps its contents); the page files stay in the work folder for the caller to
// empty.
// Contacts the device only through `download`. Never throws.
VerifiedSaveResult RunVerifiedSave(const VerifiedSaveRequest& request);

// "saved", "download failed", ... for logs and reports.
const char* VerifiedSaveOutcomeName(VerifiedSaveOutcome outcome);
