// The verified save through the real convertors and format libraries, with the device played by
// a download function that writes real page files (whole or damaged) into the work folder.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "convert/convertorfactory.h"
#include "convert/pagefilename.h"
#include "device/devicetables.h"
#include "ostrel/ostrel.h"
#include "tests/support/outputfiles.h"
#include "tools/mfpsim/pagedamage.h"
#include "save/verifiedsave.h"

namespace {

// kDocument is the id written both into the table and into every page file. kPages sets the range
// 1..3 that the convertor is told. kWidth and kHeight are used both for the written pages and for
// the information reported with them.
constexpr std::uint32_t kDocument = 0x1A2F3;
constexpr int kPages = 3;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// mono picks grey page files and imageFormat 0. type picks the convertor, and file is the output
// name given to Prepare.
struct Format {
    const char* name;
    bool mono;
    int type;
    const char* file;
};

// PDF is run in both colour and mono. TIFF is run only as mono and JPEG only as colour.
const Format kFormats[] = {
    {"ColourPdf", false, kConvertorPdf, "out.pdf"},
    {"MonoPdf", true, kConvertorPdf, "out.pdf"},
    {"MonoTiff", true, kConvertorTiff, "out.tif"},
    {"ColourJpeg", false, kConvertorJpeg, "out.jpg"},
};

// Each test changes damages_, cancelAtPage_ or request_ after SetUp and before RunVerifiedSave,
// because Download reads the first two at the moment each page is fetched.
class VerifiedSaveTest : public testing::TestWithParam<Format> {
  protected:
    // The order matters: the table's single entry must describe the document before the convertor
    // is made. Prepare, SetWorkFolder and SetPageRange must each return a non-negative result.
    // request_ then points at index 0 of that table.
    void SetUp() override {
        ASSERT_TRUE(work_.isValid() && out_.isValid());
        DocumentTable& table = NetworkDocumentTable();
        table = DocumentTable();
        table.count = 1;
        table.entries[0].fileId = kDocument;
        table.entries[0].pages = kPages;
        table.entries[0].imageFormat = GetParam().mono ? 0 : 1;
        convertor_ = CreateConvertor(GetParam().mono, holder_, GetParam().type);
        ASSERT_NE(convertor_, nullptr);
        ASSERT_GE(convertor_->Prepare(out_.path(), QString::fromLatin1(GetParam().file)), 0);
        ASSERT_GE(convertor_->SetWorkFolder(work_.path()), 0);
        ASSERT_GE(convertor_->SetPageRange(1, kPages), 0);
        request_.documentIndex = 0;
        request_.convertor = convertor_;
        // Every fetch goes through Download, so a test steers damage and cancellation only through
        // fixture fields, never by replacing the function.
        request_.download = [this](const MFPInfo&, int, int page, PageImageInfo* info) {
            return Download(page, info);
        };
    }

    // Writes the page file as the device sends it, damaged when asked, and its information.
    int Download(int page, PageImageInfo* info) {
        const QString path = testfiles::WritePage(work_.path(), kDocument, page, GetParam().mono,
                                                    kWidth, kHeight);
        // A page file that could not be written is reported as a failed download (0). The page
        // information is left unset.
        if (path.isEmpty()) {
            return 0;
        }
        // A damaged page replaces the whole file at the same path with DamagedPage's output. The
        // save then reads only the damaged bytes.
        const auto damage = damages_.find(page);
        if (damage != damages_.end()) {
            const std::string bytes = testfiles::ReadAll(path).toStdString();
            testfiles::WriteAll(path, QByteArray::fromStdString(DamagedPage(bytes, damage->second)));
        }
        *info = PageImageInfo{kWidth, kHeight, 200, 200};
        // The flag is raised after the page is fully written and before 1 is returned. The
        // cancelled page itself arrives whole, so the save has to notice the flag afterwards.
        if (page == cancelAtPage_) {
            cancel_ = 1;
        }
        return 1;
    }

    // This lists the destination folder; the failure tests require it to be empty.
    QStringList Destination() const { return testfiles::Entries(out_.path()); }

    QTemporaryDir work_;
    QTemporaryDir out_;
    ConvertorHolder holder_;
    IConvertor* convertor_ = nullptr;
    VerifiedSaveRequest request_;
    // Keys are page numbers counted from 1, as Download receives them.
    std::map<int, PageDamage> damages_;
    int cancelAtPage_ = 0;
    // This is only wired into request_.cancelRequested by the cancel test. In every other test the
    // save is given no cancel flag.
    std::atomic<std::int32_t> cancel_{0};
};

// Beyond the outcome, the test checks four things. onPage must report 1, 2, 3 in order, always
// with last equal to kPages. The outputs must be the convertor's own list. Each placed file's size
// and SHA-256 must match its bytes on disk. The page count must be read back per format.
TEST_P(VerifiedSaveTest, WholePagesAreSavedAndPassOtherReaders) {
    std::vector<int> reported;
    request_.onPage = [&reported](int page, int last) {
        EXPECT_EQ(last, kPages);
        reported.push_back(page);
    };
    const VerifiedSaveResult result = RunVerifiedSave(request_);
    ASSERT_EQ(result.outcome, VerifiedSaveOutcome::Saved) << result.reason.toStdString();
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(result.outputs, convertor_->m_outputs);
    ASSERT_EQ(result.files.size(), static_cast<std::size_t>(result.outputs.size()));
    for (const VerifiedOutput& file : result.files) {
        const QByteArray bytes = testfiles::ReadAll(file.path);
        EXPECT_EQ(file.size, bytes.size());
        EXPECT_EQ(file.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256))
            << "the hash handed on describes the placed bytes";
    }
    if (GetParam().type == kConvertorPdf) {
        // The testfiles helpers read the pages back on their own, not through the convertor that
        // wrote them.
        EXPECT_EQ(testfiles::CheckedPdfPages(result.outputs.value(0)), kPages);
    } else if (GetParam().type == kConvertorTiff) {
        EXPECT_EQ(testfiles::TiffDirectories(result.outputs.value(0)), kPages);
    } else {
        EXPECT_EQ(result.outputs.size(), kPages);
    }
    // JPEG places one file per page (3). PDF and TIFF place a single file holding all pages.
    EXPECT_EQ(Destination().size(), GetParam().type == kConvertorJpeg ? kPages : 1) << Destination().join(u' ').toStdString();
}

TEST_P(VerifiedSaveTest, DamagedPageStopsTheSaveBeforeAnyOutput) {
    // Page 2 is cut, so page 1 has already been fetched whole. The result must still name page 2
    // and leave the destination untouched.
    damages_[2] = PageDamage::CutToThird;
    const VerifiedSaveResult result = RunVerifiedSave(request_);
    EXPECT_EQ(result.outcome, VerifiedSaveOutcome::PageRejected);
    EXPECT_EQ(result.page, 2);
    EXPECT_TRUE(Destination().isEmpty()) << Destination().join(u' ').toStdString();
}

// A step after the verification that changes an image (a text layer gone wrong) is caught by the
// verification that follows it; nothing reaches the destination.
TEST_P(VerifiedSaveTest, OutputChangedByALaterStepIsRejected) {
    // Files under 2000 bytes make the step itself fail. For larger files, peek leaves the position
    // in the middle, so the write overwrites that same byte. XOR with a nonzero constant always
    // changes it. The step then returns kOk, so only the verification after it can catch the
    // change.
    request_.extraSteps.push_back([](const QString& staged, int) -> HRESULT {
        QFile file(staged);
        if (!file.open(QIODevice::ReadWrite) || file.size() < 2000) {
            return convert::kFail;
        }
        file.seek(file.size() / 2);
        const QByteArray byte = file.peek(1);
        file.write(QByteArray(1, static_cast<char>(byte.at(0) ^ 0x5A)));
        return convert::kOk;
    });
    const VerifiedSaveResult result = RunVerifiedSave(request_);
    EXPECT_EQ(result.outcome, VerifiedSaveOutcome::OutputRejected) << result.reason.toStdString();
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_TRUE(Destination().isEmpty()) << Destination().join(u' ').toStdString();
}

TEST_P(VerifiedSaveTest, CancelAfterAPageLeavesNothing) {
    // The flag goes up while page 2 is being fetched. Page 3 and the output are never placed.
    cancelAtPage_ = 2;
    request_.cancelRequested = &cancel_;
    const VerifiedSaveResult result = RunVerifiedSave(request_);
    EXPECT_EQ(result.outcome, VerifiedSaveOutcome::Cancelled);
    EXPECT_TRUE(Destination().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, VerifiedSaveTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });

// A step that rewrites the staged PDF keeping every image stream as it was (as a text layer
// does) passes the verification that follows it.
TEST(VerifiedSavePdf, RewriteKeepingTheImagesPasses) {
    // Two colour pages into a.pdf, using the same setup as the fixture but without its damage or
    // cancel hooks.
    QTemporaryDir work;
    QTemporaryDir out;
    DocumentTable& table = NetworkDocumentTable();
    table = DocumentTable();
    table.count = 1;
    table.entries[0].fileId = kDocument;
    table.entries[0].pages = 2;
    table.entries[0].imageFormat = 1;
    ConvertorHolder holder;
    IConvertor* convertor = CreateConvertor(false, holder, kConvertorPdf);
    ASSERT_NE(convertor, nullptr);
    ASSERT_GE(convertor->Prepare(out.path(), QStringLiteral("a.pdf")), 0);
    ASSERT_GE(convertor->SetWorkFolder(work.path()), 0);
    ASSERT_GE(convertor->SetPageRange(1, 2), 0);
    VerifiedSaveRequest request;
    request.documentIndex = 0;
    request.convertor = convertor;
    request.download = [&work](const MFPInfo&, int, int page, PageImageInfo* info) {
        *info = PageImageInfo{kWidth, kHeight, 200, 200};
        return testfiles::WritePage(work.path(), kDocument, page, false).isEmpty() ? 0 : 1;
    };
    int rewrites = 0;
    // qpdf reads the staged file and changes only the /Producer entry of /Info. With
    // qpdf_s_preserve, every stream, the images included, is written back as it was. The result
    // goes to a sibling .new file, and only then replaces the staged one.
    request.extraSteps.push_back([&rewrites](const QString& staged, int) -> HRESULT {
        const QString rewritten = staged + QStringLiteral(".new");
        QPDF pdf;
        pdf.processFile(QFile::encodeName(staged).constData());
        pdf.getTrailer().getKey("/Info").replaceKey("/Producer",
                                                    QPDFObjectHandle::newString("rewritten"));
        const QByteArray target = QFile::encodeName(rewritten);  // the writer keeps the name
        QPDFWriter writer(pdf, target.constData());
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        ++rewrites;
        // The staged file is removed before the rename. If either step fails, the step reports
        // kFail.
        return QFile::remove(staged) && QFile::rename(rewritten, staged) ? convert::kOk
                                                                         : convert::kFail;
    });
    const VerifiedSaveResult result = RunVerifiedSave(request);
    EXPECT_EQ(result.outcome, VerifiedSaveOutcome::Saved) << result.reason.toStdString();
    // One output means the step runs exactly once.
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(testfiles::CheckedPdfPages(out.filePath(QStringLiteral("a.pdf"))), 2);
}

// The output check reads what the PDF declares: an image whose colour space describes another
// number of components than the page's JPEG holds is rejected, whatever the syntax says.
struct ColourSpaceCase {
    // passes decides whether the case expects Saved, or OutputRejected with a reason naming colour
    // components.
    const char* name;
    // The /ColorSpace the rewrite puts on every image.
    std::function<QPDFObjectHandle(QPDF&)> space;
    bool passes;
};

class OutputColourSpaceTest : public testing::TestWithParam<ColourSpaceCase> {};

// The pages are written as colour JPEGs, so every image holds three components. Only the declared
// /ColorSpace changes between cases, and the rewrite keeps the stream data.
TEST_P(OutputColourSpaceTest, ComponentsMustMatchTheColourSpace) {
    QTemporaryDir work;
    QTemporaryDir out;
    DocumentTable& table = NetworkDocumentTable();
    table = DocumentTable();
    table.count = 1;
    table.entries[0].fileId = kDocument;
    table.entries[0].pages = 2;
    table.entries[0].imageFormat = 1;
    ConvertorHolder holder;
    IConvertor* convertor = CreateConvertor(false, holder, kConvertorPdf);
    ASSERT_NE(convertor, nullptr);
    ASSERT_GE(convertor->Prepare(out.path(), QStringLiteral("a.pdf")), 0);
    ASSERT_GE(convertor->SetWorkFolder(work.path()), 0);
    ASSERT_GE(convertor->SetPageRange(1, 2), 0);
    VerifiedSaveRequest request;
    request.documentIndex = 0;
    request.convertor = convertor;
    request.download = [&work](const MFPInfo&, int, int page, PageImageInfo* info) {
        *info = PageImageInfo{kWidth, kHeight, 200, 200};
        return testfiles::WritePage(work.path(), kDocument, page, false).isEmpty() ? 0 : 1;
    };
    const ColourSpaceCase& row = GetParam();
    request.extraSteps.push_back([&row](const QString& staged, int) -> HRESULT {
        const QString rewritten = staged + QStringLiteral(".new");
        QPDF pdf;
        pdf.processFile(QFile::encodeName(staged).constData());
        // Every stream whose /Subtype is /Image gets the case's space, so no page image keeps its
        // original declaration.
        for (QPDFObjectHandle& object : pdf.getAllObjects()) {
            if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) {
                object.getDict().replaceKey("/ColorSpace", row.space(pdf));
            }
        }
        const QByteArray target = QFile::encodeName(rewritten);
        QPDFWriter writer(pdf, target.constData());
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        return QFile::remove(staged) && QFile::rename(rewritten, staged) ? convert::kOk
                                                                         : convert::kFail;
    });
    const VerifiedSaveResult result = RunVerifiedSave(request);
    if (row.passes) {
        EXPECT_EQ(result.outcome, VerifiedSaveOutcome::Saved) << result.reason.toStdString();
    } else {
        EXPECT_EQ(result.outcome, VerifiedSaveOutcome::OutputRejected);
        EXPECT_NE(result.reason.indexOf(QStringLiteral("colour components")), -1)
            << result.reason.toStdString();
        // On rejection, nothing is placed in the destination.
        EXPECT_TRUE(testfiles::Entries(out.path()).isEmpty());
    }
}

// This builds an [/ICCBased stream] colour space whose profile declares /N components. The cases
// show the check going by /N alone: 3 passes and 4 is rejected, while the profile bytes are fixed
// filler.
QPDFObjectHandle IccBased(QPDF& pdf, int components) {
    QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, std::string(128, '\0'));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(components));
    return QPDFObjectHandle::newArray(
        {QPDFObjectHandle::newName("/ICCBased"), pdf.makeIndirectObject(profile)});
}

// DeviceRGB and ICC with N=3 match three components and pass. DeviceGray (1), DeviceCMYK (4), ICC
// with N=4 and /Pattern are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Spaces, OutputColourSpaceTest,
    testing::Values(
        ColourSpaceCase{"DeviceRGB", [](QPDF&) { return QPDFObjectHandle::newName("/DeviceRGB"); },
                        true},
        ColourSpaceCase{"IccBasedRgb", [](QPDF& pdf) { return IccBased(pdf, 3); }, true},
        ColourSpaceCase{"DeviceGray",
                        [](QPDF&) { return QPDFObjectHandle::newName("/DeviceGray"); }, false},
        ColourSpaceCase{"DeviceCMYK",
                        [](QPDF&) { return QPDFObjectHandle::newName("/DeviceCMYK"); }, false},
        ColourSpaceCase{"IccBasedCmyk", [](QPDF& pdf) { return IccBased(pdf, 4); }, false},
        ColourSpaceCase{"Unknown", [](QPDF&) { return QPDFObjectHandle::newName("/Pattern"); },
                        false}),
    [](const testing::TestParamInfo<ColourSpaceCase>& info) { return std::string(info.param.name); });

}  // namespace
