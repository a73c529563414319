#pragma once
// The one save pipeline: from a listed document and a request to placed, verified outputs, and
// then, only for a complete save, the delete from the box.
//
//   request ─► bounds (page count, range) ─► convertor (prepared, or chosen + free names)
//           ─► pages: download, each checked as it arrives
//           ─► convert: staged outputs ─► check ─► [text layer ─► check] ─► placed, never
//              over an existing file
//           ─► SaveResult ─► (face: journal) ─► DeleteAfterSave: whole, complete, durable,
//              unchanged on the device ─► DELETE
//
// The window's single save runs RunSavePipeline on its worker and DeleteAfterSave after the
// user's OK; the batch engine (and velnor-cli through it) runs both for each document.

#include <QStringList>

#include <cstdint>

#include "save/deleteifunchanged.h"
#include "save/saverequest.h"
#include "save/saveresult.h"

// Runs one save on the calling thread. Sends nothing when the request is refused (a document
// that is not the one listed at its position, a range outside it, a listing of more than
// kMaxDocumentPages pages, no convertor or free name). On success every output is in place
// under a name that held no file before; on every other outcome nothing of this save is in the
// destination and no file that was there before has changed. The page files stay in the work
// folder for the caller to empty. Never throws.
SaveResult RunSavePipeline(const SaveRequest& request);

// Where the saved document lives, for its delete: the box by tree key (non-zero) or index in
// the path's BoxTable, its password, and the document as it was listed when it was saved.
struct SavedDocument {
    MFPInfo mfp;
    std::uint32_t boxTreeKey = 0;
    int boxIndex = -1;
    QString password;
    DocumentEntry entry;
};

// Deletes the saved document from its box, but only when `result` is a complete save (every
// page, every extra step: otherwise PartOnly or Incomplete, and nothing is sent), its outputs
// and `alsoDurable` (a journal, say) reach stable storage, and the device still lists the
// document unchanged (DeleteIfUnchanged). *code as there. Never throws.
DeleteOutcome DeleteAfterSave(const SavedDocument& document, const SaveResult& result,
                              const QStringList& alsoDurable, std::int32_t* code);
