/*
 * Deletes a saved document from the device only after its outputs are flushed to stable storage
 * and a fresh listing shows the same document, matched by file id, with an unchanged page count
 * and timestamp. The listing fills the device's shared DocumentTable, and TableRestorer puts that
 * table back when Delete returns or throws. DeleteIfUnchanged clears the result code and turns any
 * std::exception into DeleteFailed.
 */
#include "save/deleteifunchanged.h"

#include <exception>
#include <memory>
#include <optional>

#include "device/deviceaccess.h"
#include "platform/devicedate.h"
#include "platform/durablefiles.h"

namespace {

// Puts the path's DocumentTable back as it was when the object was made.
class TableRestorer {
  public:
    explicit TableRestorer(DocumentTable& table)
        : table_(table), copy_(std::make_unique<DocumentTable>(table)) {}
    // This runs on a normal return and during unwinding alike, so an exception in the listing or
    // the deletion still leaves the table as it was.
    ~TableRestorer() { table_ = *copy_; }
    TableRestorer(const TableRestorer&) = delete;
    TableRestorer& operator=(const TableRestorer&) = delete;

  private:
    DocumentTable& table_;
    std::unique_ptr<DocumentTable> copy_;
};

std::u16string FieldText(const char16_t* field, int units) {
    std::u16string text;
    // Reading stops at the first zero or after `units` code units, so a field that fills its whole
    // array without a terminator is read no further than the array.
    for (int i = 0; i < units && field[i] != 0; ++i) {
        text.push_back(field[i]);
    }
    return text;
}

// The same moment: equal as dates when both parse, else equal as texts.
bool SameTimestamp(const DocumentEntry& listed, const DocumentEntry& saved) {
    const std::u16string a = FieldText(listed.timestamp, kTimestampUnits);
    const std::u16string b = FieldText(saved.timestamp, kTimestampUnits);
    const std::optional<double> first = platform::parseDeviceDate(a);
    const std::optional<double> second = platform::parseDeviceDate(b);
    // Two texts that spell the same moment differently still match; if either text fails to parse,
    // only identical texts match.
    if (first && second) {
        return *first == *second;
    }
    return a == b;
}

DeleteOutcome Delete(const MFPInfo& mfp, std::uint32_t boxTreeKey, int boxIndex,
                     const QString& password, const DocumentEntry& saved,
                     const QStringList& outputs, std::int32_t* code) {
    // Flushing comes first, so the device copy is not touched unless the outputs are durable.
    if (!FlushToStableStorage(outputs).ok()) {
        return DeleteOutcome::NotDurable;
    }
    DocumentTable& table = DocumentTableFor(mfp);
    const TableRestorer restorer(table);
    std::int32_t listCode = 0;
    if (DeviceAccess::ListDocuments(mfp, boxTreeKey, boxIndex, password, &listCode) == 0) {
        if (code != nullptr) {
            *code = listCode;
        }
        return DeleteOutcome::DeleteFailed;
    }
    int found = -1;
    // The loop is also bounded by the array size, so a count above kDocumentTableSize reads no
    // further. A saved file id of 0 matches nothing and ends in Gone.
    for (int i = 0; i < table.count && i < kDocumentTableSize; ++i) {
        if (saved.fileId != 0 && table.entries[i].fileId == saved.fileId) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        return DeleteOutcome::Gone;
    }
    const DocumentEntry& listed = table.entries[found];
    if (listed.pages != saved.pages || !SameTimestamp(listed, saved)) {
        return DeleteOutcome::Changed;
    }
    // `found` is an index into the listing just made, so the deletion has to happen here, before
    // the restorer puts the earlier table back on return.
    if (DeviceAccess::DeleteDocument(mfp, found, code) == 0) {
        return DeleteOutcome::DeleteFailed;
    }
    return DeleteOutcome::Deleted;
}

}  // namespace

DeleteOutcome DeleteIfUnchanged(const MFPInfo& mfp, std::uint32_t boxTreeKey, int boxIndex,
                                const QString& password, const DocumentEntry& saved,
                                const QStringList& outputs, std::int32_t* code) {
    // The code is cleared first, so outcomes reached without a failed device call leave it at 0.
    if (code != nullptr) {
        *code = 0;
    }
    try {
        return Delete(mfp, boxTreeKey, boxIndex, password, saved, outputs, code);
    } catch (const std::exception&) {
        return DeleteOutcome::DeleteFailed;
    }
}

const char* DeleteOutcomeName(DeleteOutcome outcome) {
    switch (outcome) {
        case DeleteOutcome::Deleted:
            return "deleted";
        case DeleteOutcome::Changed:
            return "changed";
        case DeleteOutcome::Gone:
            return "gone";
        case DeleteOutcome::DeleteFailed:
            return "delete failed";
        case DeleteOutcome::NotDurable:
            return "not durable";
        case DeleteOutcome::NotSaved:
            return "not saved";
        case DeleteOutcome::PartOnly:
            return "part only";
        case DeleteOutcome::Incomplete:
            return "incomplete";
    }
    // This is reached only for a value outside the named outcomes.
    return "unknown";
}
