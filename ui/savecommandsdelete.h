#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "device/devicetables.h"
#include "save/savepipeline.h"

class QWidget;
struct MFPInfo;

// The listed document a save is about to delete, as the window showed it: the fileId of entry
// `documentIndex` of the path's DocumentTable, with the page count and timestamp texts the
// window showed for that document (its own columns, which stay with the document when the
// simple mode's sort moves table entries). An index outside the table gives fileId 0, which
// DeleteIfUnchanged never finds.
DocumentEntry SavedDocumentEntry(const MFPInfo& mfp, int documentIndex, const QString& pages,
                                 const QString& timestamp);

// Tells the user what became of a delete after a save, owned by `owner`: an output that could
// not be made safe on disk "Failed to save the file." (Save); a document that changed on the
// device since it was listed text 21017 (Save); a save of a part of the document text 21090
// (Save); a save without everything asked (a text layer) text 21091 (Save); a refused listing or
// DELETE through
// `reportDeviceError` with the device's code. A document deleted, or gone from the box already,
// shows nothing. Returns false only for NotDurable, after which the caller stops.
bool ReportDeleteOutcome(QWidget* owner, DeleteOutcome outcome, std::int32_t code,
                         const std::function<void(int)>& reportDeviceError);
