#pragma once
// What a batch is asked to do and what it reports back: the request, one result per document, the
// result of the whole run, and the observer that follows its progress. Plain values, no widgets:
// the batch dialog and the command-line client fill the same request.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/settings/appsettings.h"
#include "save/extrasteps.h"

// The template used when a request leaves nameTemplate empty.
inline constexpr const char16_t* kDefaultNameTemplate = u"{box}-{date:yyyyMMdd}-{time:HHmmss}-{file}";

struct BatchRequest {
    MFPInfo mfp;
    QString mfpLabel;  // the MFP's name or address, for {mfp}
    int boxIndex = -1; // index of the box in the path's BoxTable (listed by the caller)
    QString boxName;
    QString password;                  // the box password, when the box needs one
    std::vector<std::uint32_t> fileIds;  // empty: every document in the box
    QString destination;                 // an existing folder
    QString nameTemplate;                // empty: kDefaultNameTemplate
    int colourFormat = 0;                // 0 PDF, 1 one JPEG per page (as ColorFormat)
    int monoFormat = 0;                  // 0 PDF, 1 multi-page TIFF (as MonoFormat)
    int firstPage = 0, lastPage = 0;     // 0, 0: every page; otherwise this range of each document
    bool deleteAfterSave = false;
    bool skipJournaled = true;  // skip what the journal shows as saved (and still on disk)
    // Beyond the outputs (a text layer): a document whose steps were not all done is saved
    // and reported, but never deleted.
    ExtraSteps steps;
};

struct DocumentResult {
    enum Kind { Saved, AlreadySaved, Failed };
    struct File {
        QString path;  // absolute path of the output
        qint64 size = 0;
        QByteArray sha256;  // raw digest, 32 bytes
    };

    Kind kind = Failed;
    std::uint32_t fileId = 0;
    QString fileNumber;  // the device's file number ("fileName" of the listing)
    QString timestamp;   // the device's timestamp text
    int pages = 0;
    bool colour = false;
    std::vector<File> files;  // Saved and AlreadySaved: every output, in page order
    bool deleted = false;      // removed from the box by this run
    bool deleteFailed = false; // saved, but the box still holds it
    QString reason;            // Failed or deleteFailed: why, one line
    QStringList notices;       // Saved: one line for each extra step that was not done
    ocr::TextLayerReport textLayer;  // Saved: the text layer step's report (ran false: none)
    archive::ArchiveReport archival;  // the archival step's report; on Failed, why not archival
};

// Follows a batch as it runs; called on the thread that runs the batch. `k` counts from 1.
class IBatchObserver {
  public:
    virtual ~IBatchObserver() = default;
    // The document's identity fields are filled; kind and files are not yet.
    virtual void documentStarted(int /*k*/, int /*n*/, const DocumentResult& /*doc*/) {}
    // Page `page` of the document's `pages` pages (of its range) arrived and passed its check.
    virtual void pageDone(int /*page*/, int /*pages*/) {}
    // The text layer of the document's PDF: `done` of `total` pages recognized.
    virtual void textLayerPage(int /*done*/, int /*total*/) {}
    virtual void documentFinished(int /*k*/, int /*n*/, const DocumentResult& /*result*/) {}
};

struct BatchResult {
    enum Kind {
        Done,        // every document was tried; each result says how it went
        Refused,     // nothing ran: bad template or folder, journal unreadable while deleting...
        DeviceLost,  // the device stopped answering; the documents before stay saved and recorded
        Cancelled    // stopped on request; the documents before stay saved and recorded
    };
    Kind kind = Refused;
    QString message;  // one line for the user
    // Done: why the journal could not be read or could not tell this MFP's documents apart, so
    // that nothing was skipped or deleted on its word and every document was saved again; empty
    // when it served. Shown beside the message by every face.
    QString journalProblem;
    std::vector<DocumentResult> documents;  // in the order they were tried
};
