#pragma once
// The delete after a save, done only when the saved output is safe on disk and the document on
// the device is still the one that was saved.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "device/devicetables.h"

struct MFPInfo;

enum class DeleteOutcome {
    Deleted,       // outputs durable, document unchanged, and the device removed it
    Changed,       // the document is listed with another page count or timestamp: kept
    Gone,          // no document with the saved fileId is listed any more: nothing sent
    DeleteFailed,  // the box could not be listed again, or the device refused the DELETE
    NotDurable,    // an output could not be flushed to stable storage: nothing sent
    NotSaved,      // the save did not succeed: nothing sent
    PartOnly,      // only a page range was saved: a part is never the whole, nothing sent
    Incomplete,    // an extra step asked for (a text layer) was not done: nothing sent
};

// Deletes the saved document from its box, but only when:
//   1. every file of `outputs` and the folders holding them are flushed to stable storage, so
//      that a crash cannot lose both copies; then
//   2. the box (its tree key when non-zero, else its index in the path's BoxTable; `password` as
//      for DeviceAccess::ListDocuments) listed afresh still holds a document with saved.fileId,
//      with saved.pages pages and the timestamp saved.timestamp (compared as dates, so the
//      reformatting of the listing's sort does not count as a change).
// Then the DELETE names the document by its place in the fresh listing. The device offers no
// conditional delete, so a change in the moment between the listing and the DELETE is not seen.
//
// The path's DocumentTable is restored to what it was before the call on every path, so a
// caller's positions from its own earlier listing stay valid. *code (when given) receives the
// device's result code of a refused listing or DELETE, 0 otherwise. Shows nothing, never throws.
DeleteOutcome DeleteIfUnchanged(const MFPInfo& mfp, std::uint32_t boxTreeKey, int boxIndex,
                                const QString& password, const DocumentEntry& saved,
                                const QStringList& outputs, std::int32_t* code);

// "deleted", "changed", ... for logs and reports.
const char* DeleteOutcomeName(DeleteOutcome outcome);
