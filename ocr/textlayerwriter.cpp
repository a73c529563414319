/*
 * Appends a text layer to a finished PDF as an incremental update. Begin opens the file at its
 * end, after checking that its size still matches the parsed trailer. Each AddPageText copies the
 * page's Tesseract content stream into a form XObject; the font resources are copied once and
 * shared. Finish rewrites each page object under its old number to draw that form, then writes a
 * cross-reference section with /Prev and a trailer from the offsets kept in written_. Until Finish
 * succeeds, Abandon or the destructor cuts the file back to its original length.
 */
#include "ocr/textlayerwriter.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <exception>

namespace ocr {
namespace {

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string s(text);
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// Generation 0, as every object this writer numbers itself is written with generation 0.
std::string Ref(int number) {
    return std::to_string(number) + " 0 R";
}

// /Length counts the data alone; the newline before endstream is not part of it.
std::string StreamObject(const std::string& dictionaryEntries, const std::string& data) {
    return "<<" + dictionaryEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

}  // namespace

CTextLayerWriter::CTextLayerWriter(const CPdfPages& pages)
    : pages_(pages), forms_(pages.pages().size(), 0) {}

// An update that never reached Finish is undone, so no partial tail stays in the file.
CTextLayerWriter::~CTextLayerWriter() {
    if (!finished_) {
        Abandon();
    }
}

QString CTextLayerWriter::Begin(const QString& pdfPath) {
    file_.setFileName(pdfPath);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        return QStringLiteral("the PDF cannot be opened for the text layer: %1")
            .arg(file_.errorString());
    }
    // Offsets and Abandon's truncation rely on the length recorded when the trailer was parsed;
    // the seek puts every write after the last byte.
    if (file_.size() != pages_.trailer().fileSize || !file_.seek(file_.size())) {
        file_.close();
        return QStringLiteral("the PDF changed while its text was being recognized");
    }
    offset_ = file_.size();
    // New objects are numbered from the old trailer's /Size, the first number the file does not
    // yet use.
    nextObject_ = pages_.trailer().size;
    return {};
}

bool CTextLayerWriter::Append(const std::string& bytes) {
    if (!file_.isOpen()) {
        return false;
    }
    // A short write counts as failure; offset_ only advances by bytes written, so it stays the
    // file's end without asking the file.
    const qint64 n = file_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        return false;
    }
    offset_ += n;
    return true;
}

bool CTextLayerWriter::WriteNumberedObject(int number, int generation, const std::string& body) {
    // The offset is taken before writing, so the cross-reference entry points at the "N G obj"
    // line.
    const long long at = offset_;
    if (!Append(std::to_string(number) + ' ' + std::to_string(generation) + " obj\n" + body +
                "\nendobj\n")) {
        return false;
    }
    // Keyed by number, so Finish lists entries in ascending order; rewriting a number replaces its
    // entry.
    written_[number] = {generation, at};
    return true;
}

int CTextLayerWriter::WriteObject(const std::string& body) {
    const int number = NewObjectNumber();
    // Returns 0 on failure; the number is used up either way.
    return WriteNumberedObject(number, 0, body) ? number : 0;
}

// Writes the object graph below `object` (from the text PDF) as new objects of ours; returns the
// text of `object` itself with its references renumbered. Streams are copied with their coded
// bytes. `copied` maps "number generation" of the text PDF to our numbers.
std::string CTextLayerWriter::CopyForeign(QPDFObjectHandle object,
                                          std::map<std::string, int>& copied) {
    // The new number goes into `copied` before the contents are copied, so a reference cycle back
    // here ends at that number instead of recursing forever.
    if (object.isIndirect()) {
        const std::string key = object.getObjGen().unparse(' ');
        auto found = copied.find(key);
        if (found != copied.end()) {
            return Ref(found->second);
        }
        const int number = NewObjectNumber();
        copied[key] = number;
        std::string body;
        if (object.isStream()) {
            std::string entries;
            QPDFObjectHandle dictionary = object.getDict();
            for (const std::string& k : dictionary.getKeys()) {
                // StreamObject writes the length of the copied bytes itself.
                if (k != "/Length") {
                    entries += ' ' + QPDFObjectHandle::newName(k).unparse() + ' ' +
                               CopyForeign(dictionary.getKey(k), copied);
                }
            }
            // The bytes stay coded, and the dictionary's /Filter entries come along, so they
            // decode as before.
            std::shared_ptr<Buffer> data = object.getRawStreamData();
            body = StreamObject(
                entries, std::string(reinterpret_cast<const char*>(data->getBuffer()),
                                     data->getSize()));
        } else {
            // The shallow copy is a direct object, so the recursion takes the dictionary or array
            // branch and its text becomes this object's body.
            body = CopyForeign(object.shallowCopy(), copied);
        }
        if (!WriteNumberedObject(number, 0, body)) {
            // Caught in AddPageText, which reports a write error when the file shows one.
            throw std::runtime_error("write failed");
        }
        return Ref(number);
    }
    if (object.isDictionary()) {
        std::string text = "<<";
        for (const std::string& k : object.getKeys()) {
            text += ' ' + QPDFObjectHandle::newName(k).unparse() + ' ' +
                    CopyForeign(object.getKey(k), copied);
        }
        return text + " >>";
    }
    if (object.isArray()) {
        std::string text = "[";
        for (int i = 0; i < object.getArrayNItems(); ++i) {
            text += ' ' + CopyForeign(object.getArrayItem(i), copied);
        }
        return text + " ]";
    }
    // Names, numbers, strings, booleans and null are written as they parse.
    return object.unparse();
}

QString CTextLayerWriter::AddPageText(std::size_t index, const QString& textPdfPath) {
    // A nonzero form means the page is done; an index past the last page gets the same message.
    if (index >= forms_.size() || forms_[index] != 0) {
        return QStringLiteral("page %1 was given twice").arg(index + 1);
    }
    const PdfPage& page = pages_.pages()[index];
    try {
        QPDF text;
        text.setSuppressWarnings(true);
        text.processFile(QFile::encodeName(textPdfPath).constData());
        std::vector<QPDFPageObjectHelper> textPages = QPDFPageDocumentHelper(text).getAllPages();
        if (textPages.size() != 1) {
            return QStringLiteral("page %1: the recognized text is not one page").arg(index + 1);
        }
        QPDFObjectHandle textPage = textPages.front().getObjectHandle();
        const QPDFObjectHandle::Rectangle box =
            textPages.front().getMediaBox().getArrayAsRectangle();
        QPDFObjectHandle contents = textPage.getKey("/Contents");
        // A one-item /Contents array is unwrapped; a longer array falls to the no-content error
        // below.
        if (contents.isArray() && contents.getArrayNItems() == 1) {
            contents = contents.getArrayItem(0);
        }
        const double width = box.urx - box.llx;
        const double height = box.ury - box.lly;
        if (!contents.isStream() || width <= 0 || height <= 0) {
            return QStringLiteral("page %1: the recognized text has no content").arg(index + 1);
        }
        // Copied from whichever page comes first; every later page's form points at the same
        // resources object.
        if (textResources_ == 0) {
            std::map<std::string, int> copied;
            textResources_ = WriteObject(CopyForeign(textPage.getKey("/Resources"), copied));
            if (textResources_ == 0) {
                throw std::runtime_error("write failed");
            }
        }
        // The text page measures the image at its vertical resolution; the matrix puts it onto
        // the page box, whatever either resolution is.
        const double sx = (page.right - page.left) / width;
        const double sy = (page.top - page.bottom) / height;
        std::string entries = " /Type /XObject /Subtype /Form /BBox [ " + Number(box.llx) + ' ' +
                              Number(box.lly) + ' ' + Number(box.urx) + ' ' + Number(box.ury) +
                              " ] /Matrix [ " + Number(sx) + " 0 0 " + Number(sy) + ' ' +
                              Number(page.left - box.llx * sx) + ' ' +
                              Number(page.bottom - box.lly * sy) + " ] /Resources " +
                              Ref(textResources_);
        QPDFObjectHandle dictionary = contents.getDict();
        // The copied bytes stay coded, so the form carries the stream's direct /Filter and
        // /DecodeParms to decode them.
        for (const char* key : {"/Filter", "/DecodeParms"}) {
            if (dictionary.hasKey(key) && !dictionary.getKey(key).isIndirect()) {
                entries += std::string(" ") + key + ' ' + dictionary.getKey(key).unparse();
            }
        }
        std::shared_ptr<Buffer> data = contents.getRawStreamData();
        forms_[index] = WriteObject(StreamObject(
            entries,
            std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())));
        if (forms_[index] == 0) {
            throw std::runtime_error("write failed");
        }
        return {};
    } catch (const std::exception&) {
        return file_.error() != QFileDevice::NoError
                   ? QStringLiteral("the text layer cannot be written: %1").arg(file_.errorString())
                   : QStringLiteral("page %1: the recognized text cannot be read").arg(index + 1);
    }
}

QString CTextLayerWriter::Finish() {
    // Every failure of Finish cuts the file back before returning its reason.
    const auto fail = [this](const QString& reason) {
        Abandon();
        return reason;
    };
    const std::vector<PdfPage>& pages = pages_.pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Pages that show no image need no text; any other page without a form fails the whole
        // update.
        if (forms_[i] == 0 && pages[i].coding != ImageCoding::None) {
            return fail(QStringLiteral("page %1 has no recognized text").arg(i + 1));
        }
    }
    // Seeded for the name /VelnorText; a page whose form takes another name gets its own one-line
    // draw stream, created on first use and shared by later pages with that name.
    const int draw = WriteObject(StreamObject({}, "q /VelnorText Do Q"));
    bool ok = draw != 0;
    std::map<std::string, int> drawStreams{{"/VelnorText", draw}};
    for (std::size_t i = 0; ok && i < pages.size(); ++i) {
        if (forms_[i] == 0) {
            continue;
        }
        const PdfPage& page = pages[i];
        int& drawer = drawStreams[page.textFormName];
        if (drawer == 0) {
            drawer = WriteObject(StreamObject({}, "q " + page.textFormName + " Do Q"));
            ok = drawer != 0;
        }
        // The page object is written again under its own number and generation, so the new
        // cross-reference entry replaces the old one; the draw stream comes after the page's
        // content items, so the text is drawn last, inside q ... Q.
        const std::string body = "<<" + page.otherEntries + " /Contents [" + page.contentItems +
                                 ' ' + Ref(drawer) + " ] /Resources <<" + page.resourceEntries +
                                 " /XObject <<" + page.xobjectEntries + ' ' + page.textFormName +
                                 ' ' + Ref(forms_[i]) + " >> >> >>";
        // Once ok is false, no further page object is written.
        ok = ok && WriteNumberedObject(page.objectNumber, page.generation, body);
    }
    if (!ok) {
        return fail(QStringLiteral("the text layer cannot be written: %1").arg(file_.errorString()));
    }

    // One cross-reference section for every object written, in runs of consecutive numbers.
    const long long xref = offset_;
    std::string table = "xref\n";
    // Runs of consecutive numbers: written objects 12, 13, 14 and 20 give subsections "12 3" and
    // "20 1"; rewritten page objects with low numbers form runs of their own.
    for (auto run = written_.begin(); run != written_.end();) {
        auto end = run;
        int count = 0;
        while (end != written_.end() && end->first == run->first + count) {
            ++end;
            ++count;
        }
        table += std::to_string(run->first) + ' ' + std::to_string(count) + '\n';
        for (; run != end; ++run) {
            char entry[24];
            // Each entry is exactly 20 bytes: ten-digit offset, five-digit generation, n, CR LF.
            std::snprintf(entry, sizeof entry, "%010lld %05d n\r\n", run->second.second,
                          run->second.first);
            table += entry;
        }
    }
    const PdfTrailer& trailer = pages_.trailer();
    // /Prev points at the previous cross-reference section, so readers still find every untouched
    // object; /Root and /Info are carried over unchanged.
    table += "trailer\n<< /Size " + std::to_string(std::max(nextObject_, trailer.size)) +
             " /Root " + trailer.root + (trailer.info.empty() ? "" : " /Info " + trailer.info) +
             " /Prev " + std::to_string(trailer.startXref) + " >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    if (!Append(table)) {
        return fail(QStringLiteral("the text layer cannot be written: %1").arg(file_.errorString()));
    }
    file_.close();
    // Set only after the trailer is fully written; from here Abandon and the destructor leave the
    // file alone.
    finished_ = true;
    return {};
}

bool CTextLayerWriter::Abandon() {
    if (finished_) {
        return false;
    }
    // Not open: Begin was never called, failed, or the file was already cut back, so there is
    // nothing to undo.
    if (!file_.isOpen()) {
        return true;
    }
    // Resizing to the recorded original length drops every appended byte.
    const bool ok = file_.resize(pages_.trailer().fileSize);
    file_.close();
    return ok;
}

}  // namespace ocr
