/*
 * Turns a listed document's fixed-width UTF-16 fields into strings and parses its timestamp into a
 * date value. It also gathers the fields the name template fills in.
 */
#include "collect/documentfields.h"

#include <string_view>

#include "platform/devicedate.h"

namespace {

// The text of a fixed UTF-16 field, up to its terminating zero.
QString FieldText(const char16_t* field, int units) {
    // Stops at the first zero or at the field's full width, whichever comes first, so a field with
    // no terminator yields all its units.
    int length = 0;
    while (length < units && field[length] != 0) {
        ++length;
    }
    return QString::fromUtf16(field, length);
}

}  // namespace

QString DocumentFileNumber(const DocumentEntry& entry) {
    return FieldText(entry.fileName, kNameUnits);
}

QString DocumentTimestamp(const DocumentEntry& entry) {
    return FieldText(entry.timestamp, kTimestampUnits);
}

double DocumentDate(const DocumentEntry& entry) {
    // Only the text before the terminator goes to the parser; a timestamp that does not parse
    // becomes 0.
    const int length = static_cast<int>(DocumentTimestamp(entry).size());
    return platform::parseDeviceDate(std::u16string_view(entry.timestamp, static_cast<std::size_t>(length)))
        .value_or(0.0);
}

TemplateFields DocumentTemplateFields(const DocumentEntry& entry, const QString& box,
                                      const QString& mfp, int n) {
    TemplateFields fields;
    fields.box = box;
    fields.fileNumber = DocumentFileNumber(entry);
    fields.timestamp = DocumentTimestamp(entry);
    fields.mfp = mfp;
    fields.pages = entry.pages;
    // Any non-zero imageFormat counts as colour.
    fields.colour = entry.imageFormat != 0;
    fields.n = n;
    return fields;
}
