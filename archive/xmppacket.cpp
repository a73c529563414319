/*
 * Converts dates between the PDF and XMP text forms and builds the XMP metadata packet of an
 * archival PDF. ParsePdfDate reads the Info dictionary's dates, while PdfDate and XmpDate write
 * one moment in both forms with the same explicit offset. XmpPacket builds the packet from a
 * DocumentInfo, leaving out empty texts and invalid dates. The xmp and pdf blocks are dropped when
 * they have no entries; pdfaid and dc always have some.
 */
#include "archive/xmppacket.h"

#include <cctype>

namespace archive {
namespace {

// Reads `digits` decimal digits at `at`; false when they are not all there.
bool Digits(std::string_view text, std::size_t& at, int digits, int& value) {
    // The length check keeps the loop inside the text; a non-digit still fails after earlier
    // digits were consumed.
    if (at + static_cast<std::size_t>(digits) > text.size()) {
        return false;
    }
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[at++];
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

QString Offset(int seconds, QChar separator) {
    const QChar sign = seconds < 0 ? u'-' : u'+';
    // Whole minutes of the absolute offset, split into hours and minutes, e.g. -19800 seconds
    // gives 330 minutes, so "-05" and "30" around the separator: "-05'30" or "-05:30".
    const int minutes = (seconds < 0 ? -seconds : seconds) / 60;
    return QStringLiteral("%1%2%3%4")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString Escaped(const QString& text) {
    // Escapes <, >, & and double quotes for XML element text.
    return text.toHtmlEscaped();
}

// One rdf:Description of the packet, holding `properties` (already XML) in namespace `prefix`.
QString Description(const QString& prefix, const QString& uri, const QString& properties) {
    return QStringLiteral("  <rdf:Description rdf:about=\"\" xmlns:%1=\"%2\">\n%3  </rdf:Description>\n")
        .arg(prefix, uri, properties);
}

QString Simple(const QString& name, const QString& value) {
    return value.isEmpty() ? QString()
                           : QStringLiteral("   <%1>%2</%1>\n").arg(name, Escaped(value));
}

QString LanguageAlternative(const QString& name, const QString& value) {
    return value.isEmpty()
               ? QString()
               : QStringLiteral("   <%1><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></%1>\n")
                     .arg(name, Escaped(value));
}

}  // namespace

std::optional<QDateTime> ParsePdfDate(std::string_view text) {
    // The "D:" prefix is optional; month and day default to 1 and the time to midnight when the
    // text stops early.
    std::size_t at = text.starts_with("D:") ? 2 : 0;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (!Digits(text, at, 4, year)) {
        return std::nullopt;
    }
    int* const fields[] = {&month, &day, &hour, &minute, &second};
    for (int* field : fields) {
        // A field is read only when a digit starts it, so a text of the year alone stops after the
        // year, while a single trailing digit fails.
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
            break;
        }
        if (!Digits(text, at, 2, *field)) {
            return std::nullopt;
        }
    }
    // QDate and QTime reject impossible values such as month 13 or hour 24.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (at >= text.size()) {
        // Local time: the offset the local zone had then (UTC when the moment does not exist
        // there, as in the hour skipped at a change to summer time).
        const QDateTime local(date, time, Qt::LocalTime);
        const int offset = local.isValid() ? local.offsetFromUtc() : 0;
        return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    const char sign = text[at++];
    int offsetHours = 0, offsetMinutes = 0;
    if (sign == 'Z') {
        // "Z" may be followed by "00'00'" by some writers; it says nothing more.
    } else if (sign == '+' || sign == '-') {
        if (!Digits(text, at, 2, offsetHours) || offsetHours > 23) {
            return std::nullopt;
        }
        // The apostrophe after the hours is optional, and the minutes may be absent, as in "+05";
        // an apostrophe after the minutes is left unread.
        if (at < text.size() && text[at] == '\'') {
            ++at;
        }
        if (at < text.size() && !Digits(text, at, 2, offsetMinutes)) {
            return std::nullopt;
        }
        if (offsetMinutes > 59) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // For example "-05'30'" gives -(5*3600 + 30*60) = -19800 seconds; "Z" leaves both parts at 0.
    const int offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

std::string PdfDate(const QDateTime& date) {
    // Seconds of the offset are dropped, since both forms carry only hours and minutes.
    QString offset = Offset(date.offsetFromUtc(), u'\'');
    offset += u'\'';
    return (QStringLiteral("D:") + date.toString(QStringLiteral("yyyyMMddHHmmss")) + offset)
        .toStdString();
}

QString XmpDate(const QDateTime& date) {
    return date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + Offset(date.offsetFromUtc(), u':');
}

std::string XmpPacket(const DocumentInfo& info) {
    const QString pdfaid = Simple(QStringLiteral("pdfaid:part"), QStringLiteral("1")) +
                           Simple(QStringLiteral("pdfaid:conformance"), QStringLiteral("B"));
    const QString xmp =
        Simple(QStringLiteral("xmp:CreateDate"), info.created.isValid() ? XmpDate(info.created) : QString()) +
        Simple(QStringLiteral("xmp:ModifyDate"), info.modified.isValid() ? XmpDate(info.modified) : QString()) +
        Simple(QStringLiteral("xmp:CreatorTool"), info.creator);
    const QString pdf = Simple(QStringLiteral("pdf:Producer"), info.producer) +
                        Simple(QStringLiteral("pdf:Keywords"), info.keywords);
    // dc always holds dc:format, so its block is always written.
    QString dc = Simple(QStringLiteral("dc:format"), QStringLiteral("application/pdf")) +
                 LanguageAlternative(QStringLiteral("dc:title"), info.title) +
                 LanguageAlternative(QStringLiteral("dc:description"), info.subject);
    // The author is a one-item ordered list, unlike title and subject, which are language
    // alternatives with only the x-default entry.
    if (!info.author.isEmpty()) {
        dc += QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                  .arg(Escaped(info.author));
    }
    // The begin attribute holds a byte-order mark, which toStdString encodes as UTF-8.
    QString packet = QStringLiteral(
        "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    packet += Description(QStringLiteral("pdfaid"), QStringLiteral("http://www.aiim.org/pdfa/ns/id/"), pdfaid);
    if (!xmp.isEmpty()) {
        packet += Description(QStringLiteral("xmp"), QStringLiteral("http://ns.adobe.com/xap/1.0/"), xmp);
    }
    if (!pdf.isEmpty()) {
        packet += Description(QStringLiteral("pdf"), QStringLiteral("http://ns.adobe.com/pdf/1.3/"), pdf);
    }
    packet += Description(QStringLiteral("dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"), dc);
    // end="w" marks the packet as writable in place.
    packet += QStringLiteral(" </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return packet.toStdString();
}

}  // namespace archive
