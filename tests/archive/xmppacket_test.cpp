// PDF dates read and written with their offset, and the XMP packet that repeats the Info
// dictionary: well-formed XML, the PDF/A identification, only the entries that are present.
#include "archive/xmppacket.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Pairs a PDF date text with the XMP text it must map to; a null expected marks input that
// ParsePdfDate must refuse.
struct DateCase {
    const char* text;
    const char* expected;  // the XMP form, null when the text is not a date
};

// The accepted forms cover offsets written as +HH'MM', +HHMM, Z and Z00'00', a text without the D:
// prefix, and minutes without seconds (10:47 becomes 10:47:00), plus the leap day of 2024. The
// refused cases cover empty and short text, values out of range, a space before the offset and a
// non-digit.
const DateCase kDates[] = {
    {"D:20261213094750+01'00'", "2026-12-13T09:47:50+01:00"},
    {"D:20261213094750-03'30'", "2026-12-13T09:47:50-03:30"},
    {"D:20261213094750+0530", "2026-12-13T09:47:50+05:30"},
    {"D:20261213094750Z", "2026-12-13T09:47:50+00:00"},
    {"D:20261213094750Z00'00'", "2026-12-13T09:47:50+00:00"},
    {"D:202612131047Z", "2026-12-13T10:47:00+00:00"},
    {"20261213094750+02'00'", "2026-12-13T09:47:50+02:00"},
    {"D:20240229120000Z", "2024-02-29T12:00:00+00:00"},
    {"", nullptr},
    {"D:", nullptr},
    {"D:26", nullptr},
    {"D:2026121309475", nullptr},      // a field cut short
    {"D:20261313094750Z", nullptr},    // month 13
    {"D:20250229120000Z", nullptr},    // no 29 February in 2025
    {"D:20261213246000Z", nullptr},    // hour 24
    {"D:20261213094750+24'00'", nullptr},
    {"D:20261213094750+01'60'", nullptr},
    {"D:20261213094750 +01'00'", nullptr},
    {"D:2026121309475x", nullptr},
};

// Each accepted date is also written back with PdfDate and parsed again, and it must give the same
// XMP text. This keeps PdfDate's output within the forms that ParsePdfDate accepts.
TEST(PdfDateTest, ParsesEveryFormAndRefusesWhatIsNotADate) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> date = archive::ParsePdfDate(c.text);
        if (c.expected == nullptr) {
            EXPECT_FALSE(date.has_value());
            continue;
        }
        ASSERT_TRUE(date.has_value());
        // XmpDate always writes the offset as +HH:MM, so Z comes out as +00:00.
        EXPECT_EQ(archive::XmpDate(*date).toStdString(), c.expected);
        // Written back and read again, the same moment and offset.
        const std::string written = archive::PdfDate(*date);
        const std::optional<QDateTime> again = archive::ParsePdfDate(written);
        ASSERT_TRUE(again.has_value()) << written;
        EXPECT_EQ(archive::XmpDate(*again).toStdString(), c.expected);
    }
    // One written form is pinned exactly: the D: prefix, fourteen digits and the offset as
    // -03'30', the same text that was read.
    const std::optional<QDateTime> date = archive::ParsePdfDate("D:20261213094750-03'30'");
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(archive::PdfDate(*date), "D:20261213094750-03'30'");
}

// The PDF writer stamps local time without an offset: the offset is the local zone's at that
// moment, summer or winter.
TEST(PdfDateTest, DateWithoutOffsetIsLocalTime) {
    const char* old = std::getenv("TZ");
    // The value is copied, because the pointer from getenv may not stay valid once setenv changes
    // TZ.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // In Berlin, 08:00 on 15 January is at +01:00 and 08:00 on 15 July is at +02:00, so the same
    // wall time must carry different offsets.
    const std::optional<QDateTime> winter = archive::ParsePdfDate("D:20260115080000");
    const std::optional<QDateTime> summer = archive::ParsePdfDate("D:20260715080000");
    // A text with only the year is filled out as 1 January at 00:00:00, which falls in winter, so
    // the offset is +01:00.
    const std::optional<QDateTime> yearOnly = archive::ParsePdfDate("D:2026");
    // TZ is restored to its saved value, or unset if it had none, before any assert runs.
    old != nullptr ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
    // The asserts come after the restore, so a failing one cannot return with the test zone still
    // set.
    ASSERT_TRUE(winter && summer && yearOnly);
    EXPECT_EQ(archive::XmpDate(*winter).toStdString(), "2026-01-15T08:00:00+01:00");
    EXPECT_EQ(archive::XmpDate(*summer).toStdString(), "2026-07-15T08:00:00+02:00");
    EXPECT_EQ(archive::XmpDate(*yearOnly).toStdString(), "2026-01-01T00:00:00+01:00");
}

// Every element of the packet with its text, in document order ("pdfaid:part=1").
QStringList Elements(const std::string& packet, QString* error) {
    // Only a packet that parses as XML yields elements. Anything after a parse error is lost, and
    // the error is passed back to the caller.
    QXmlStreamReader xml(QByteArray::fromStdString(packet));
    QStringList found;
    while (!xml.atEnd()) {
        // The rdf:Alt and rdf:Seq containers are skipped, so their rdf:li children are listed on
        // their own. readElementText with IncludeChildElements returns the element's whole text
        // and moves the reader past its end tag.
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.qualifiedName() != QStringLiteral("rdf:Alt") &&
            xml.qualifiedName() != QStringLiteral("rdf:Seq")) {
            const QString name = xml.qualifiedName().toString();
            if (name.startsWith(QStringLiteral("pdfaid:")) || name.startsWith(QStringLiteral("xmp:")) ||
                name.startsWith(QStringLiteral("pdf:")) || name == QStringLiteral("rdf:li") ||
                name == QStringLiteral("dc:format")) {
                found << name + u'=' + xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        }
    }
    // error is written only on a parse error, so the caller starts with an empty string and checks
    // it afterwards.
    if (xml.hasError()) {
        *error = xml.errorString();
    }
    return found;
}

TEST(XmpPacketTest, RepeatsThePresentEntriesAsWellFormedXml) {
    // Only the creation and modification dates, the producer and the title are set, so the first
    // packet must hold entries for these alone.
    archive::DocumentInfo info;
    info.created = *archive::ParsePdfDate("D:20261213094750+01'00'");
    info.modified = *archive::ParsePdfDate("D:20261213095001+01'00'");
    info.producer = QStringLiteral("Velnor");
    // The title holds &, <, >, quotes and a non-ASCII letter. The packet must escape these to stay
    // well-formed, and the parsed text must come back unchanged.
    info.title = QStringLiteral("Q&A <draft> \"1\" \u00FCber");
    const std::string packet = archive::XmpPacket(info);

    // rfind with position 0 returns 0 only when the packet begins with this exact xpacket header.
    EXPECT_EQ(packet.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>", 0), 0u);
    EXPECT_TRUE(packet.ends_with("<?xpacket end=\"w\"?>"));
    QString error;
    const QStringList elements = Elements(packet, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The expected order is the PDF/A part and conformance B, then the two dates, the producer,
    // dc:format and finally the title's rdf:li. No entries appear for the author, keywords,
    // creator or subject, which are unset.
    EXPECT_EQ(elements.join(u'\n').toStdString(),
              "pdfaid:part=1\n"
              "pdfaid:conformance=B\n"
              "xmp:CreateDate=2026-12-13T09:47:50+01:00\n"
              "xmp:ModifyDate=2026-12-13T09:50:01+01:00\n"
              "pdf:Producer=Velnor\n"
              "dc:format=application/pdf\n"
              "rdf:li=Q&A <draft> \"1\" \u00FCber");

    // Once the remaining four fields are set, each must appear. contains is used because the order
    // of these entries is not checked.
    info.author = QStringLiteral("Office <2>");
    info.keywords = QStringLiteral("tax; 2026");
    info.creator = QStringLiteral("Scanner");
    info.subject = QStringLiteral("Receipts");
    const QStringList all = Elements(archive::XmpPacket(info), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char* expected : {"xmp:CreatorTool=Scanner", "pdf:Keywords=tax; 2026",
                                 "rdf:li=Office <2>", "rdf:li=Receipts"}) {
        // Author and subject both appear as rdf:li lines, so they are told apart by their text.
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    }
}

}  // namespace
