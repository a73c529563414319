#pragma once
// What became of one save: the one result every face reads. It turns into the window's status
// codes and messages, the batch's document results and velnor-cli's exit codes only in those
// faces.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "archive/archivestep.h"
#include "ocr/textlayerstep.h"
#include "save/verifiedsave.h"

enum class SaveFailure {
    None,              // every output complete, verified and placed
    Refused,           // nothing was sent: no such document, a bad range, too many pages, no
                       // convertor for the format, no free name
    DownloadFailed,    // a page did not arrive (page = that page)
    PageRejected,      // a page arrived but failed its check (page = that page)
    ConversionFailed,  // the convertor failed
    OutputRejected,    // an output failed its check; nothing reached the destination
    Cancelled,         // stopped on request; nothing reached the destination
};

struct SaveResult {
    SaveFailure failure = SaveFailure::Refused;
    int page = 0;    // the page that failed, else 0
    QString reason;  // one line: why; empty on success
    std::vector<VerifiedOutput> files;  // on success: each placed output, in page order
    QByteArray firstPageSha256;         // SHA-256 of the range's first page as downloaded
    int firstPage = 0;                  // the range saved
    int lastPage = 0;
    int documentPages = 0;  // the document's page count as listed
    bool stepsComplete = true;  // every extra step asked for did its work
    QStringList notices;        // one line for each extra step that did not
    ocr::TextLayerReport textLayer;  // what the text layer step found (ran false: it did not run)
    // What the archival step found (ran false: it did not run); on a failed save, why the PDF
    // could not be made archival.
    archive::ArchiveReport archival;

    bool saved() const { return failure == SaveFailure::None; }
    // Every page of the document, not a part of it.
    bool wholeDocument() const {
        return firstPage == 1 && lastPage == documentPages && documentPages > 0;
    }
    // Saved whole with everything that was asked: the only kind of save that may delete.
    bool complete() const { return saved() && wholeDocument() && stepsComplete; }
    QStringList paths() const;
};

// "saved", "download failed", ... for logs and reports.
const char* SaveFailureName(SaveFailure failure);
