#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

// The document information of an archival PDF in its two forms, which must agree: the Info
// dictionary's text entries and dates, and the XMP packet of the catalog's Metadata stream, which
// also names the PDF/A part and conformance level. Pure functions; nothing here throws.
namespace archive {

// What the Info dictionary says, as the XMP packet repeats it. Empty texts are absent entries.
struct DocumentInfo {
    QDateTime created;   // with an explicit offset from UTC; invalid when absent
    QDateTime modified;  // likewise
    QString producer;
    QString creator;
    QString title;
    QString author;
    QString subject;
    QString keywords;
};

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", every field after the year optional). A date without
// an offset is local time, as the PDF writer writes it, and gets the local offset of that moment.
// Empty when the text is not a date or names an impossible one.
std::optional<QDateTime> ParsePdfDate(std::string_view text);

// "D:YYYYMMDDHHmmSS+HH'mm'" (or "-"), always with its offset, so that a reader takes the same
// moment from it as from the XMP form.
std::string PdfDate(const QDateTime& date);

// "YYYY-MM-DDTHH:mm:SS+HH:mm", the XMP form of the same moment and offset.
QString XmpDate(const QDateTime& date);

// The complete XMP packet (UTF-8, with its xpacket header and trailer) for PDF/A-1b.
std::string XmpPacket(const DocumentInfo& info);

}  // namespace archive
