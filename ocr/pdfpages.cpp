/*
 * Opens a PDF with libqpdf and records, for each page in page-tree order, what an incremental
 * update of that page needs. That is its object id, its media box, its dictionary entries as
 * unparsed PDF text, a free name for a new form XObject, and where its first image is and how it
 * is coded. Open also reads the trailer values, and reads the last startxref offset straight from
 * the end of the file. After Open, pages() and trailer() are plain data. ReadImage is the only
 * call that goes back to the QPDF object, and a mutex makes those calls run one at a time.
 */
#include "ocr/pdfpages.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>

namespace ocr {
namespace {

// The single name of a /Filter value (a name or a one-element array); empty otherwise.
std::string SingleName(QPDFObjectHandle value) {
    // A one-element array counts as its element, so [/DCTDecode] and /DCTDecode read alike; a
    // chain of several filters gives empty, which Open then treats as neither JPEG nor Group 4.
    if (value.isArray() && value.getArrayNItems() == 1) {
        value = value.getArrayItem(0);
    }
    return value.isName() ? value.getName() : std::string();
}

// The same unwrapping for /DecodeParms, which can be a one-element array beside a one-filter
// array; anything else is returned as it is and fails the isDictionary check later.
QPDFObjectHandle SingleDictionary(QPDFObjectHandle value) {
    if (value.isArray() && value.getArrayNItems() == 1) {
        value = value.getArrayItem(0);
    }
    return value;
}

// "/Key value" pairs of a dictionary, without the keys in `skip`.
std::string EntriesText(QPDFObjectHandle dictionary, std::initializer_list<const char*> skip) {
    std::string text;
    if (!dictionary.isDictionary()) {
        return text;
    }
    // Keys come back with their leading slash, as the names in `skip` are written; each kept pair
    // gets a leading space, e.g. " /Type /Page /Rotate 90".
    for (const std::string& key : dictionary.getKeys()) {
        bool skipped = false;
        for (const char* s : skip) {
            skipped = skipped || key == s;
        }
        if (!skipped) {
            text += ' ' + QPDFObjectHandle::newName(key).unparse() + ' ' +
                    dictionary.getKey(key).unparse();
        }
    }
    return text;
}

// The offset after the last "startxref" keyword of the file; -1 when there is none.
long long ReadStartXref(const QString& path, long long* fileSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    *fileSize = file.size();
    // Only the last 1024 bytes (or the whole file when shorter) are searched; lastIndexOf picks
    // the final keyword when an updated file holds several.
    const qint64 tail = std::min<qint64>(file.size(), 1024);
    if (!file.seek(file.size() - tail)) {
        return -1;
    }
    const QByteArray end = file.read(tail);
    const qsizetype at = end.lastIndexOf("startxref");
    if (at < 0) {
        return -1;
    }
    bool ok = false;
    // After the keyword, whitespace is skipped and the first line is kept whatever its line
    // ending: "\r\n12345\r\n%%EOF" trims to "12345\r\n%%EOF", splits to "12345\r", then "12345",
    // and parses as 12345.
    const long long offset =
        end.mid(at + 9).trimmed().split('\n').value(0).split('\r').value(0).trimmed().toLongLong(&ok);
    // An offset of zero or less, or one at or past the end of the file, cannot point into the
    // file's body and is refused.
    return ok && offset > 0 && offset < *fileSize ? offset : -1;
}

}  // namespace

CPdfPages::CPdfPages() = default;
CPdfPages::~CPdfPages() = default;

QString CPdfPages::Open(const QString& path) {
    try {
        // Reset first, so trailer values from an earlier call do not survive a failure below.
        trailer_ = {};
        // The offset is read from the raw file before QPDF parses it.
        trailer_.startXref = ReadStartXref(path, &trailer_.fileSize);
        if (trailer_.startXref < 0) {
            return QStringLiteral("the PDF has no cross-reference offset at its end");
        }
        pdf_ = std::make_unique<QPDF>();
        // Warnings are silenced; a file QPDF cannot parse still throws and ends in the catch
        // below.
        pdf_->setSuppressWarnings(true);
        pdf_->processFile(QFile::encodeName(path).constData());
        QPDFObjectHandle trailer = pdf_->getTrailer();
        // /Root must be an indirect reference, so that its unparsed text is a reference such as "2
        // 0 R".
        if (!trailer.getKey("/Size").isInteger() || !trailer.getKey("/Root").isIndirect()) {
            return QStringLiteral("the PDF trailer has no /Size or /Root");
        }
        trailer_.size = trailer.getKey("/Size").getIntValueAsInt();
        trailer_.root = trailer.getKey("/Root").unparse();
        // /Info is kept only when it is a reference; a direct /Info dictionary leaves `info`
        // empty.
        if (trailer.getKey("/Info").isIndirect()) {
            trailer_.info = trailer.getKey("/Info").unparse();
        }

        QPDFPageDocumentHelper document(*pdf_);
        // Copies inherited attributes such as /MediaBox and /Resources down into each page, so the
        // entries read below are complete without walking the page tree's parents.
        document.pushInheritedAttributesToPage();
        for (QPDFPageObjectHelper& helper : document.getAllPages()) {
            QPDFObjectHandle page = helper.getObjectHandle();
            PdfPage info;
            info.objectNumber = page.getObjectID();
            info.generation = page.getGeneration();
            const QPDFObjectHandle::Rectangle box = helper.getMediaBox().getArrayAsRectangle();
            info.left = box.llx;
            info.bottom = box.lly;
            info.right = box.urx;
            info.top = box.ury;
            // A page with zero or negative width or height fails the whole Open, named by its
            // 1-based position; DecodePageImage later divides by these sizes.
            if (info.right - info.left <= 0 || info.top - info.bottom <= 0) {
                return QStringLiteral("page %1 has no page box").arg(pages_.size() + 1);
            }
            info.otherEntries = EntriesText(page, {"/Contents", "/Resources"});
            QPDFObjectHandle contents = page.getKey("/Contents");
            // /Contents is kept as a list of references: each item of an array, or a single
            // indirect stream; a direct value leaves the text empty.
            if (contents.isArray()) {
                for (int i = 0; i < contents.getArrayNItems(); ++i) {
                    info.contentItems += ' ' + contents.getArrayItem(i).unparse();
                }
            } else if (contents.isIndirect()) {
                info.contentItems = ' ' + contents.unparse();
            }
            QPDFObjectHandle resources = page.getKey("/Resources");
            info.resourceEntries = EntriesText(resources, {"/XObject"});
            QPDFObjectHandle xobjects =
                resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle();
            info.xobjectEntries = EntriesText(xobjects, {});
            // Tries /VelnorText, then /VelnorText1, /VelnorText2 and so on, until the page's
            // /XObject dictionary has no such key.
            info.textFormName = "/VelnorText";
            for (int n = 1; xobjects.isDictionary() && xobjects.hasKey(info.textFormName); ++n) {
                info.textFormName = "/VelnorText" + std::to_string(n);
            }

            std::pair<int, int> imageId{0, 0};
            // getImages gives the page's image XObjects keyed by name in sorted order, so the
            // first is the one whose name sorts first; a page without one keeps coding None and
            // image id {0, 0}.
            const auto images = helper.getImages();
            if (!images.empty()) {
                QPDFObjectHandle image = images.begin()->second;
                QPDFObjectHandle dictionary = image.getDict();
                imageId = {image.getObjectID(), image.getGeneration()};
                info.imageWidth = dictionary.getKey("/Width").isInteger()
                                      ? dictionary.getKey("/Width").getIntValueAsInt()
                                      : 0;
                info.imageHeight = dictionary.getKey("/Height").isInteger()
                                       ? dictionary.getKey("/Height").getIntValueAsInt()
                                       : 0;
                const std::string filter = SingleName(dictionary.getKey("/Filter"));
                QPDFObjectHandle parms = SingleDictionary(dictionary.getKey("/DecodeParms"));
                // Group 4 is CCITT with /K below zero; /K of 0 or more, a missing /K or any other
                // filter gives Other.
                if (filter == "/DCTDecode") {
                    info.coding = ImageCoding::Jpeg;
                } else if (filter == "/CCITTFaxDecode" && parms.isDictionary() &&
                           parms.getKey("/K").isInteger() &&
                           parms.getKey("/K").getIntValueAsInt() < 0) {
                    info.coding = ImageCoding::Group4;
                    // A /BlackIs1 that is missing or not a boolean counts as false.
                    info.blackIs1 = parms.getKey("/BlackIs1").isBool() &&
                                    parms.getKey("/BlackIs1").getBoolValue();
                } else {
                    info.coding = ImageCoding::Other;
                }
            }
            pages_.push_back(std::move(info));
            // images_ stays index-aligned with pages_, holding {0, 0} for a page without an image.
            images_.push_back(imageId);
        }
        return {};
    } catch (const std::exception& e) {
        // Any exception from qpdf, including a parse failure in processFile, becomes the returned
        // reason.
        return QStringLiteral("the PDF cannot be read: %1").arg(QString::fromUtf8(e.what()));
    }
}

std::string CPdfPages::ReadImage(std::size_t index, QString* error) const {
    try {
        // The lock covers both the lookup and the read, so the shared QPDF object is used by one
        // thread at a time.
        std::lock_guard<std::mutex> lock(mutex_);
        // An object number of 0 in images_ marks a page without an image.
        if (!pdf_ || index >= images_.size() || images_[index].first == 0) {
            *error = QStringLiteral("page %1 shows no image").arg(index + 1);
            return {};
        }
        QPDFObjectHandle image = pdf_->getObjectByID(images_[index].first, images_[index].second);
        // Raw data is the stream as stored, with its filters not undone: the whole JPEG or the
        // bare Group 4 bits that DecodePageImage expects.
        std::shared_ptr<Buffer> data = image.getRawStreamData();
        if (!data || data->getSize() == 0) {
            *error = QStringLiteral("page %1: the image stream is empty").arg(index + 1);
            return {};
        }
        // The bytes are copied into the returned string.
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception& e) {
        *error = QStringLiteral("page %1: the image stream cannot be read: %2")
                     .arg(index + 1)
                     .arg(QString::fromUtf8(e.what()));
        return {};
    }
}

}  // namespace ocr
