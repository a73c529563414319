// The archival form of real saves: colour, black-and-white and mixed documents of 1 and 100
// pages, with and without the text layer, rewritten and then judged by independent readers:
// PDFBox Preflight must call each a valid PDF/A-1b file, qpdf --check must pass, pdfimages must
// give the device's page data byte for byte, and the save's own output check must pass.
#include "archive/archivalpdf.h"
#include "tests/archive/archivefixture.h"
#include "verify/outputcheck.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace archivetest;

namespace {

// One parameter set: the page coding, the page count, whether the text layer is added, the dpi
// handed to MakeDocument as is, and the zone.
struct Case {
    const char* name;
    Coding coding;
    int pages;
    bool textLayer;
    int dpi;
    const char* timeZone;  // the local zone of the save, null for the machine's
};

// Sets TZ for the life of a test; the date the PDF writer stamps is local time.
class TimeZone {
  public:
    // The guard records whether TZ was set at all, so that the destructor can restore either its
    // old value or its absence. Tzset makes the C library read the new zone before any date is
    // stamped.
    explicit TimeZone(const char* zone) {
        if (zone != nullptr) {
            const char* old = std::getenv("TZ");
            old_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            ::setenv("TZ", zone, 1);
            ::tzset();
            set_ = true;
        }
    }
    // Only a guard that changed TZ restores it; a null zone leaves the environment untouched.
    ~TimeZone() {
        if (set_) {
            old_ ? ::setenv("TZ", old_->c_str(), 1) : ::unsetenv("TZ");
            ::tzset();
        }
    }

  private:
    // Set_ tells whether this guard changed TZ; old_ holds the former value, and is empty when TZ
    // was unset.
    bool set_ = false;
    std::optional<std::string> old_;
};

// This returns the first capture group of the first match, or an empty string when nothing
// matches, which the callers' checks then catch.
QString Captured(const QString& text, const QString& pattern) {
    return QRegularExpression(pattern).match(text).captured(1);
}

// The digits of a date and the sign of its offset, so that "D:20261213094750+01'00'" and
// "2026-12-13T09:47:50+01:00" compare equal.
std::string DateDigits(const QString& date) {
    // The sign comes from a trailing offset written either as +hh'mm' or +hh:mm; a date ending in
    // Z or with no offset gives no sign.
    const QString sign =
        QRegularExpression(QStringLiteral("([+-])\\d\\d[':]\\d\\d'?$")).match(date).captured(1);
    // Every non-digit is stripped and the sign appended, so both forms in the comment above reduce
    // to the same digits followed by +. Without the sign, offsets of +01:00 and -01:00 would
    // compare equal.
    return (QString(date).remove(QRegularExpression(QStringLiteral("\\D"))) + sign).toStdString();
}

class ArchivalPdfTest : public ::testing::TestWithParam<Case> {};

TEST_P(ArchivalPdfTest, ValidPdfA1bWithTheDevicePagesUntouched) {
    const Case& c = GetParam();
    // The zone guard lives for the whole test, so both the writer and the rewrite stamp dates in
    // the case's zone.
    const TimeZone zone(c.timeZone);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString error;
    const Document doc = MakeDocument(folder.path(), c.coding, c.pages, c.textLayer, c.dpi, &error);
    ASSERT_FALSE(doc.pdf.isEmpty()) << error.toStdString();
    const QByteArray before = ReadAll(doc.pdf);
    // The writer's creation date to the second, read before the rewrite, lets the test show that
    // the rewrite keeps it.
    const QString originalDate =
        Captured(QString::fromLatin1(before), QStringLiteral("/CreationDate \\((D:\\d{14})"));
    ASSERT_FALSE(originalDate.isEmpty());

    // The rewrite works in place on doc.pdf; after then holds the rewritten bytes.
    const archive::ArchiveResult result = archive::MakeArchivalPdf(doc.pdf);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_TRUE(result.reason.isEmpty());
    const QByteArray after = ReadAll(doc.pdf);
    // Any file whose name begins with the output's name, hidden ones included, fails this unless
    // it is the output itself.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("document.pdf*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("document.pdf")})
        << "no temporary file left beside the output";

    {
        SCOPED_TRACE("PDFBox Preflight");
        const PreflightVerdict verdict = RunPreflight(doc.pdf);
        // ASSERT is used because a validator that did not run gives no verdict to read; its raw
        // output is shown instead.
        ASSERT_TRUE(verdict.ran) << verdict.output.toStdString();
        EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("qpdf --check");
        QByteArray output;
        EXPECT_EQ(archivetest::Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), doc.pdf}, &output), 0)
            << output.toStdString();
    }
    {
        SCOPED_TRACE("pdfimages -all: the device's page data byte for byte");
        const std::vector<QByteArray> images =
            ExtractedImages(doc.pdf, folder.filePath(QStringLiteral("images")));
        // There must be one extracted image per page. The images are compared raw, so any
        // re-encoding of page data fails.
        ASSERT_EQ(images.size(), doc.pageData.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_TRUE(images[i] == doc.pageData[i]) << "page " << i + 1;
        }
    }
    {
        SCOPED_TRACE("the save's output check");
        // This is the check the save runs on staged outputs, made against the page checks recorded
        // when the document was built.
        const OutputCheck check = CheckPdfOutput(doc.pdf, doc.pageChecks);
        EXPECT_TRUE(check.ok) << check.reason.toStdString();
    }
    {
        SCOPED_TRACE("one body, one cross-reference table, no object streams, a trailer ID");
        EXPECT_TRUE(after.startsWith("%PDF-1.4\n%"));
        // A single startxref and a single %%EOF mean that no incremental update was appended. No
        // /ObjStm or /XRef means a classic cross-reference table.
        EXPECT_EQ(after.count("startxref"), 1);
        EXPECT_EQ(after.count("%%EOF"), 1);
        EXPECT_TRUE(after.endsWith("%%EOF\n"));
        EXPECT_FALSE(after.contains("/ObjStm"));
        EXPECT_FALSE(after.contains("/XRef"));
        const QString trailer = QString::fromLatin1(after.mid(after.lastIndexOf("trailer")));
        // The trailer ID must be two lowercase hex strings of 32 digits each, that is 16 bytes
        // each.
        EXPECT_TRUE(trailer.contains(QRegularExpression(QStringLiteral("/ID \\[<[0-9a-f]{32}><[0-9a-f]{32}>\\]"))))
            << trailer.toStdString();
    }
    {
        SCOPED_TRACE("XMP and Info agree; the writer's dates and producer are kept");
        const QString text = QString::fromUtf8(after);
        const QString created = Captured(text, QStringLiteral("/CreationDate \\(([^)]*)\\)"));
        const QString modified = Captured(text, QStringLiteral("/ModDate \\(([^)]*)\\)"));
        // StartsWith lets the rewrite append an offset after the original 14 digits; the next
        // check requires that offset in the +hh'mm' form.
        EXPECT_TRUE(created.startsWith(originalDate)) << created.toStdString();
        EXPECT_TRUE(created.contains(QRegularExpression(QStringLiteral("^D:\\d{14}[+-]\\d\\d'\\d\\d'$"))))
            << created.toStdString();
        // Info and XMP write dates in different forms, so they are compared through DateDigits.
        EXPECT_EQ(DateDigits(created),
                  DateDigits(Captured(text, QStringLiteral("<xmp:CreateDate>([^<]*)<"))));
        EXPECT_EQ(DateDigits(modified),
                  DateDigits(Captured(text, QStringLiteral("<xmp:ModifyDate>([^<]*)<"))));
        // The producer must be the same string in Info and in XMP.
        EXPECT_EQ(Captured(text, QStringLiteral("/Producer \\(([^)]*)\\)")).toStdString(), "Velnor");
        EXPECT_EQ(Captured(text, QStringLiteral("<pdf:Producer>([^<]*)<")).toStdString(), "Velnor");
        // Part 1 with conformance B is the PDF/A-1b identification in XMP.
        EXPECT_TRUE(text.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>")));
        EXPECT_TRUE(text.contains(QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>")));
    }
    // Only cases with a text layer check fonts and extracted words.
    if (c.textLayer) {
        SCOPED_TRACE("the text layer: its font embedded with a ToUnicode map, its words found");
        QPDF pdf;
        pdf.processFile(QFile::encodeName(doc.pdf).constData());
        int fonts = 0;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            // The text layer's fonts are looked for in the resources of each page's form XObjects,
            // not in the page's own resources.
            for (auto& [name, form] : page.getFormXObjects()) {
                QPDFObjectHandle fontDictionary =
                    form.getDict().getKey("/Resources").getKey("/Font");
                for (auto [key, font] : fontDictionary.ditems()) {
                    ++fonts;
                    EXPECT_TRUE(font.getKey("/ToUnicode").isStream()) << key;
                    // The descriptor comes from the first descendant font, and FontFile2 must be
                    // its embedded TrueType program.
                    QPDFObjectHandle descriptor = font.getKey("/DescendantFonts")
                                                      .getArrayItem(0)
                                                      .getKey("/FontDescriptor");
                    EXPECT_TRUE(descriptor.getKey("/FontFile2").isStream()) << key;
                }
            }
        }
        // The total font count must reach at least the page count.
        EXPECT_GE(fonts, c.pages);
        QByteArray text;
        ASSERT_EQ(archivetest::Run(QStringLiteral("pdftotext"), {doc.pdf, QStringLiteral("-")}, &text), 0);
        // The extracted text is lowercased, and each word counts once however often it appears.
        const QString found = QString::fromUtf8(text).toLower();
        int hits = 0;
        for (const QString& word : doc.words) {
            hits += found.contains(word) ? 1 : 0;
        }
        // At least nine in ten words must be found. Integer division rounds down, so 25 words need
        // 22.
        EXPECT_GE(hits, doc.words.size() * 9 / 10) << found.toStdString();
    }
}

// The validator and its verdict parser see the faults the rewrite removes: the plain save lacks
// the trailer ID and the XMP metadata, and its device colours have no output intent.
TEST(PreflightTest, PlainSaveIsNotPdfA1b) {
    // No rewrite happens here: the plain writer output must fail Preflight, which shows that the
    // validator and its parser report faults. Each expected fragment must appear among the errors.
    QTemporaryDir folder;
    QString error;
    const Document doc = MakeDocument(folder.path(), Coding::Colour, 1, false, 100, &error);
    ASSERT_FALSE(doc.pdf.isEmpty()) << error.toStdString();
    const PreflightVerdict verdict = RunPreflight(doc.pdf);
    ASSERT_TRUE(verdict.ran) << verdict.output.toStdString();
    EXPECT_FALSE(verdict.valid);
    const QString errors = verdict.errors.join(u'\n');
    for (const char* expected : {"1.4.1 : ", "doesn't contain ID", "7.1 : "}) {
        EXPECT_TRUE(errors.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                   << errors.toStdString();
    }
}

// The largest array PDF/A-1 allows holds 8191 entries; the PDF writer lists every page in one.
// Longer documents get a page tree of nodes, pages in the same order.
TEST(ArchivalPdfLimitsTest, LongDocumentGetsAPageTreeWithinTheArrayLimit) {
    QTemporaryDir folder;
    QString error;
    // 8200 pages is past the 8191-entry limit, so the rewrite must split the page list into a
    // tree.
    const int pages = 8200;
    const Document doc = MakeDocument(folder.path(), Coding::Colour, pages, false, 10, &error);
    ASSERT_FALSE(doc.pdf.isEmpty()) << error.toStdString();

    const archive::ArchiveResult result = archive::MakeArchivalPdf(doc.pdf);
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    QPDF pdf;
    pdf.processFile(QFile::encodeName(doc.pdf).constData());
    // The page tree is walked depth-first from the root with an explicit stack. Every /Kids array
    // must stay within the limit, and each kid must point back to its parent.
    std::vector<QPDFObjectHandle> nodes{pdf.getRoot().getKey("/Pages")};
    int leaves = 0;
    while (!nodes.empty()) {
        QPDFObjectHandle node = nodes.back();
        nodes.pop_back();
        QPDFObjectHandle kids = node.getKey("/Kids");
        ASSERT_TRUE(kids.isArray());
        EXPECT_LE(kids.getArrayNItems(), 8191);
        for (QPDFObjectHandle kid : kids.aitems()) {
            EXPECT_EQ(kid.getKey("/Parent").getObjGen(), node.getObjGen());
            // Nodes of type /Pages are walked further; anything else counts as a page.
            if (kid.getKey("/Type").isNameAndEquals("/Pages")) {
                nodes.push_back(kid);
            } else {
                ++leaves;
            }
        }
    }
    // The leaf count must equal the page count; CheckPdfOutput against the page checks then
    // compares the pages themselves.
    EXPECT_EQ(leaves, pages);
    const OutputCheck check = CheckPdfOutput(doc.pdf, doc.pageChecks);
    EXPECT_TRUE(check.ok) << check.reason.toStdString();
    QByteArray output;
    EXPECT_EQ(archivetest::Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), doc.pdf}, &output), 0)
        << output.toStdString();
    const PreflightVerdict verdict = RunPreflight(doc.pdf);
    ASSERT_TRUE(verdict.ran) << verdict.output.toStdString();
    EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
}

// St_Johns has a half-hour offset, so the minutes of the offset are exercised; cases with null use
// the machine's zone.
const Case kCases[] = {
    {"Colour1", Coding::Colour, 1, false, 300, nullptr},
    {"Colour1Text", Coding::Colour, 1, true, 300, "Europe/Berlin"},
    {"BlackAndWhite1", Coding::BlackAndWhite, 1, false, 300, "America/St_Johns"},
    {"BlackAndWhite1Text", Coding::BlackAndWhite, 1, true, 300, nullptr},
    {"Mixed2", Coding::Mixed, 2, false, 300, nullptr},
    {"Mixed2Text", Coding::Mixed, 2, true, 300, nullptr},
    {"Colour100Text", Coding::Colour, 100, true, 150, nullptr},
    {"BlackAndWhite100", Coding::BlackAndWhite, 100, false, 200, nullptr},
    {"Mixed100Text", Coding::Mixed, 100, true, 150, nullptr},
};

// Each instance is named after the case's name field, so names must be unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(Saves, ArchivalPdfTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
