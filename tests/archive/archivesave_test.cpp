// The archival step inside the verified save, through the real convertors and format libraries:
// after the PDF writer and the text layer, followed by the output check on the final file. A
// refused rewrite places nothing; outputs that are not PDF files pass untouched.
#include "archive/archivestep.h"
#include "ocr/textlayerstep.h"
#include "tests/archive/archivefixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <tuple>

#include "convert/convertorfactory.h"
#include "device/devicetables.h"
#include "tests/support/outputfiles.h"
#include "save/verifiedsave.h"

namespace {

// Each test expects this page count back from the checked output, and both the convertor's page
// range and the download callback span pages 1 to kPages.
constexpr std::uint32_t kDocument = 0x2B3C4;
constexpr int kPages = 3;

// A saved document of three pages, downloaded by writing real page files.
class ArchiveSaveTest : public ::testing::Test {
  protected:
    // Sets up one document and its convertor; the convertor's output name, work folder and page
    // range must each be accepted before the request is filled.
    void Prepare(bool mono, int type, const QString& name) {
        ASSERT_TRUE(work_.isValid() && out_.isValid());
        mono_ = mono;
        DocumentTable& table = NetworkDocumentTable();
        // NetworkDocumentTable returns a reference, so it is reset to a default table first;
        // otherwise entries from an earlier pass or test would remain and document index 0 might
        // name another file.
        table = DocumentTable();
        table.count = 1;
        table.entries[0].fileId = kDocument;
        table.entries[0].pages = kPages;
        // The image format follows the page kind: 0 for black and white, 1 for colour. It must
        // agree with what the download callback writes.
        table.entries[0].imageFormat = mono ? 0 : 1;
        convertor_ = CreateConvertor(mono, holder_, type);
        ASSERT_NE(convertor_, nullptr);
        ASSERT_GE(convertor_->Prepare(out_.path(), name), 0);
        ASSERT_GE(convertor_->SetWorkFolder(work_.path()), 0);
        ASSERT_GE(convertor_->SetPageRange(1, kPages), 0);
        request_.documentIndex = 0;
        request_.convertor = convertor_;
        // The download callback writes a real page file for the requested page into the work
        // folder and reports fixed image info; it returns 1 when WritePage gave a path and 0 when
        // the path came back empty.
        request_.download = [this](const MFPInfo&, int, int page, PageImageInfo* info) {
            const QString path = testfiles::WritePage(work_.path(), kDocument, page, mono_);
            *info = PageImageInfo{320, 240, 200, 200};
            return path.isEmpty() ? 0 : 1;
        };
    }

    // work_ receives the downloaded page files; out_ is the destination, whose listing shows what
    // the save placed.
    QTemporaryDir work_;
    QTemporaryDir out_;
    ConvertorHolder holder_;
    // Filled by CreateConvertor through holder_; the request keeps the same pointer.
    IConvertor* convertor_ = nullptr;
    VerifiedSaveRequest request_;
    // The download lambda reads mono_ each time it is called, so each call to Prepare switches the
    // page kind it writes.
    bool mono_ = false;
};

// Runs the whole save twice, colour and then black and white, in one fixture. Prepare resets the
// table and the request for each pass, but out_ keeps both files, so the final listing holds both
// names.
TEST_F(ArchiveSaveTest, AfterTheTextLayerTheFinalFileIsValidAndVerified) {
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "black and white" : "colour");
        Prepare(mono, kConvertorPdf, mono ? QStringLiteral("bw.pdf") : QStringLiteral("colour.pdf"));
        auto textReport = std::make_shared<ocr::TextLayerReport>();
        auto archiveReport = std::make_shared<archive::ArchiveReport>();
        ocr::TextLayerOptions options;
        options.jobs = 2;
        // The text layer step comes before the archive step, so the archive step works on the PDF
        // that already has its text layer. Both steps report through shared pointers that are read
        // after the save.
        request_.extraSteps = {ocr::MakeTextLayerStep(options, nullptr, {}, textReport),
                               archive::MakeArchiveStep(archiveReport)};
        const VerifiedSaveResult result = RunVerifiedSave(request_);
        ASSERT_EQ(result.outcome, VerifiedSaveOutcome::Saved) << result.reason.toStdString();
        ASSERT_EQ(result.outputs.size(), 1);
        EXPECT_TRUE(textReport->ran && textReport->result.added());
        EXPECT_TRUE(archiveReport->ran && archiveReport->result.ok);
        // Preflight is an outside validator, so ran is asserted before valid. A run that never
        // reached a verdict says nothing about the file.
        const archivetest::PreflightVerdict verdict = archivetest::RunPreflight(result.outputs[0]);
        ASSERT_TRUE(verdict.ran) << verdict.output.toStdString();
        EXPECT_TRUE(verdict.valid) << verdict.errors.join(u'\n').toStdString();
        EXPECT_EQ(testfiles::CheckedPdfPages(result.outputs[0]), kPages);
    }
    // Both passes wrote into the same out_, so exactly these two names must remain.
    EXPECT_EQ(testfiles::Entries(out_.path()),
              (QStringList{QStringLiteral("bw.pdf"), QStringLiteral("colour.pdf")}));
}

// A custom first step rewrites the staged PDF into one the archive step must refuse. The save must
// then fail with ConversionFailed and leave the destination empty.
TEST_F(ArchiveSaveTest, RefusedRewritePlacesNothing) {
    Prepare(false, kConvertorPdf, QStringLiteral("out.pdf"));
    // A step before it leaves a PDF the rewrite must refuse (page 2 made a transparency group);
    // its page images stay as they were, so the output check between the steps passes.
    const auto transparency = [](const QString& staged, int) -> HRESULT {
        // Any qpdf exception, including one from at() when there are fewer than two pages, makes
        // the step return -1.
        try {
            QPDF pdf;
            pdf.processFile(QFile::encodeName(staged).constData());
            // Index 1 is the second page, which matches the "page 2" that the refusal reason must
            // name.
            QPDFPageDocumentHelper(pdf).getAllPages().at(1).getObjectHandle().replaceKey(
                "/Group", QPDFObjectHandle::parse("<< /S /Transparency >>"));
            const QString copy = staged + QStringLiteral(".copy");
            const QByteArray fileName = QFile::encodeName(copy);  // outlives the writer
            QPDFWriter writer(pdf, fileName.constData());
            // Streams are written without being decoded or recompressed, so the only change in the
            // file is the added /Group key.
            writer.setDecodeLevel(qpdf_dl_none);
            writer.setCompressStreams(false);
            writer.write();
            // The writer targets a copy that is then swapped in, because the QPDF object may still
            // read objects from the staged file while writing. The step returns 0 only if both
            // remove and rename succeed.
            return QFile::remove(staged) && QFile::rename(copy, staged) ? 0 : -1;
        } catch (...) {
            return -1;
        }
    };
    auto report = std::make_shared<archive::ArchiveReport>();
    request_.extraSteps = {transparency, archive::MakeArchiveStep(report)};
    const VerifiedSaveResult result = RunVerifiedSave(request_);
    EXPECT_EQ(result.outcome, VerifiedSaveOutcome::ConversionFailed) << result.reason.toStdString();
    EXPECT_TRUE(report->ran);
    EXPECT_FALSE(report->result.ok);
    // The reason names the page by its 1-based number and gives the cause.
    EXPECT_TRUE(report->result.reason.contains(QStringLiteral("page 2: the page is a transparency group")))
        << report->result.reason.toStdString();
    // Nothing may be placed in out_; if anything is, the listing is printed with spaces between
    // the names.
    EXPECT_TRUE(testfiles::Entries(out_.path()).isEmpty()) << testfiles::Entries(out_.path()).join(u' ').toStdString();
}

// JPEG and TIFF outputs are saved with the archive step in the request. The save must still
// succeed, and the step must leave these outputs alone.
TEST_F(ArchiveSaveTest, OtherOutputsPassUntouched) {
    for (const auto& [mono, type, name] :
         {std::tuple{false, kConvertorJpeg, "out.jpg"}, std::tuple{true, kConvertorTiff, "out.tif"}}) {
        SCOPED_TRACE(name);
        Prepare(mono, type, QString::fromLatin1(name));
        auto report = std::make_shared<archive::ArchiveReport>();
        request_.extraSteps = {archive::MakeArchiveStep(report)};
        const VerifiedSaveResult result = RunVerifiedSave(request_);
        ASSERT_EQ(result.outcome, VerifiedSaveOutcome::Saved) << result.reason.toStdString();
        // Staying false, ran shows that the step did no work on this output.
        EXPECT_FALSE(report->ran);
    }
}

}  // namespace
