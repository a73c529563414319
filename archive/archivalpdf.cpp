#include "archive/archivalpdf.h"

#include <QFile>
#include <QSaveFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <vector>

#include "archive/contentcheck.h"
#include "archive/srgbprofile.h"
#include "archive/xmppacket.h"

namespace archive {
namespace {

// Hands QPDFWriter's output to the temporary file of a QSaveFile. It never throws: QPDFWriter
// may finish its pipelines while unwinding, where an exception would end the process. After a
// failed write the rest is dropped and failed() says so.
class SaveFilePipeline : public Pipeline {
  public:
    explicit SaveFilePipeline(QSaveFile& file) : Pipeline("archival PDF", nullptr), file_(file) {}

    void write(unsigned char const* data, size_t length) override {
        const auto size = static_cast<qint64>(length);
        failed_ = failed_ || file_.write(reinterpret_cast<const char*>(data), size) != size;
    }
    void finish() override { failed_ = failed_ || !file_.flush(); }
    bool failed() const { return failed_; }

  private:
    QSaveFile& file_;
    bool failed_ = false;
};

QString TextEntry(QPDFObjectHandle info, const char* key) {
    QPDFObjectHandle value = info.getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

// The Info date at `key`, written back with its offset; now when it is missing or unreadable.
QDateTime DateEntry(QPDFObjectHandle info, const char* key, const QDateTime& now) {
    QPDFObjectHandle value = info.getKey(key);
    std::optional<QDateTime> date;
    if (value.isString()) {
        date = ParsePdfDate(value.getStringValue());
    }
    const QDateTime result = date ? *date : now;
    info.replaceKey(key, QPDFObjectHandle::newString(PdfDate(result)));
    return result;
}

// Brings the Info dictionary into the form PDF/A-1b wants (dates with their offset, text entries
// as text) and returns what the XMP packet must repeat.
DocumentInfo PrepareInfo(QPDF& pdf) {
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    for (const char* key : {"/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/Producer"}) {
        if (info.hasKey(key) && !info.getKey(key).isString()) {
            info.removeKey(key);
        }
    }
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime now = local.toOffsetFromUtc(local.offsetFromUtc());
    DocumentInfo document;
    document.created = DateEntry(info, "/CreationDate", now);
    document.modified = DateEntry(info, "/ModDate", now);
    document.producer = TextEntry(info, "/Producer");
    document.creator = TextEntry(info, "/Creator");
    document.title = TextEntry(info, "/Title");
    document.author = TextEntry(info, "/Author");
    document.subject = TextEntry(info, "/Subject");
    document.keywords = TextEntry(info, "/Keywords");
    return document;
}

// The catalog's Metadata stream (never filtered, as PDF/A-1 asks) and its sRGB output intent.
void AddMetadataAndOutputIntent(QPDF& pdf, const DocumentInfo& document) {
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle metadata = pdf.newStream(XmpPacket(document));
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", metadata);

    QPDFObjectHandle profile = pdf.newStream(std::string(SrgbProfile()));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString(kSrgbConditionName));
    intent.replaceKey("/Info", QPDFObjectHandle::newString(kSrgbConditionName));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
    intent.replaceKey("/DestOutputProfile", profile);
    root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));
}

// PDF/A-1 keeps to PDF 1.4's implementation limits, among them 8191 entries in an array. The PDF
// writer lists every page in the root's /Kids; a longer list is split into nodes of 4096 pages,
// in the same order.
void SplitLongPageList(QPDF& pdf) {
    constexpr int kMaxArrayEntries = 8191;
    constexpr std::size_t kPagesPerNode = 4096;
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = root.getKey("/Kids");
    if (!kids.isArray() || kids.getArrayNItems() <= kMaxArrayEntries) {
        return;
    }
    pdf.pushInheritedAttributesToPage();
    const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    std::vector<QPDFObjectHandle> nodes;
    for (std::size_t first = 0; first < pages.size(); first += kPagesPerNode) {
        const std::size_t end = std::min(first + kPagesPerNode, pages.size());
        QPDFObjectHandle node = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        QPDFObjectHandle list = QPDFObjectHandle::newArray();
        for (std::size_t i = first; i < end; ++i) {
            QPDFObjectHandle page = pages[i];
            page.replaceKey("/Parent", node);
            list.appendItem(page);
        }
        node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        node.replaceKey("/Parent", root);
        node.replaceKey("/Kids", list);
        node.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(end - first)));
        nodes.push_back(node);
    }
    root.replaceKey("/Kids", QPDFObjectHandle::newArray(nodes));
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    pdf.updateAllPagesCache();
}

ArchiveResult Refused(const QString& reason) {
    return ArchiveResult{false, reason};
}

QString FirstWarning(QPDF& pdf) {
    const std::vector<QPDFExc> warnings = pdf.getWarnings();
    return warnings.empty() ? QString() : QString::fromStdString(warnings.front().what());
}

ArchiveResult Rewrite(const QString& pdfPath) {
    if (!IsVersion2RgbProfile(SrgbProfile())) {
        return Refused(QStringLiteral("the program's sRGB profile is damaged"));
    }
    QSaveFile output(pdfPath);
    {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(pdfPath).constData());
        if (pdf.anyWarnings()) {
            return Refused(QStringLiteral("the PDF is damaged: %1").arg(FirstWarning(pdf)));
        }
        if (pdf.isEncrypted()) {
            return Refused(QStringLiteral("the PDF is encrypted"));
        }
        if (const QString forbidden = FindForbiddenContent(pdf); !forbidden.isEmpty()) {
            return Refused(forbidden);
        }
        SplitLongPageList(pdf);
        AddMetadataAndOutputIntent(pdf, PrepareInfo(pdf));

        if (!output.open(QIODevice::WriteOnly)) {
            return Refused(QStringLiteral("the archival PDF cannot be created: %1")
                               .arg(output.errorString()));
        }
        SaveFilePipeline pipeline(output);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&pipeline);
        // Stream data is copied as the file holds it: no filter applied or removed.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setNewlineBeforeEndstream(true);
        writer.setLinearization(false);
        writer.setDeterministicID(true);
        writer.forcePDFVersion("1.4");
        writer.write();
        if (pipeline.failed()) {
            return Refused(QStringLiteral("the archival PDF cannot be written: %1")
                               .arg(output.errorString()));
        }
        // A warning while writing means an object was read with repairs: the new file would
        // not be a faithful copy.
        if (pdf.anyWarnings()) {
            return Refused(QStringLiteral("the PDF is damaged: %1").arg(FirstWarning(pdf)));
        }
    }
    if (!output.commit()) {
        return Refused(QStringLiteral("the archival PDF cannot be written: %1")
                           .arg(output.errorString()));
    }
    return ArchiveResult{true, QString()};
}

}  // namespace

ArchiveResult MakeArchivalPdf(const QString& pdfPath) {
    try {
        return Rewrite(pdfPath);
    } catch (const std::exception& error) {
        return Refused(QStringLiteral("the PDF cannot be read: %1").arg(QString::fromStdString(error.what())));
    } catch (...) {
        return Refused(QStringLiteral("the PDF cannot be read"));
    }
}

}  // namespace archive
