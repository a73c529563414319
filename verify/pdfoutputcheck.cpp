// The PDF output check, with libqpdf reading the file the PDF writer made.

#include <QFile>

#include <cstdio>
#include <exception>
#include <memory>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "verify/filehash.h"
#include "verify/hashingfilesource.h"
#include "verify/outputcheck.h"
#include "verify/sha256.h"

namespace {

// Hashes the stream bytes that qpdf hands on, without keeping them.
class HashPipeline : public Pipeline {
  public:
    HashPipeline() : Pipeline("sha256", nullptr) {}
    void write(unsigned char const* data, size_t length) override {
        hash_.add(QByteArrayView(reinterpret_cast<const char*>(data),
                                 static_cast<qsizetype>(length)));
        size_ += static_cast<std::int64_t>(length);
    }
    void finish() override {}
    QByteArray result() { return hash_.result(); }
    std::int64_t size() const { return size_; }

  private:
    Sha256 hash_;
    std::int64_t size_ = 0;
};

OutputCheck Failed(const QString& reason) {
    return OutputCheck{false, reason};
}

// The components an image in `space` has: 3 for DeviceRGB, 1 for DeviceGray, 4 for DeviceCMYK,
// /N of an ICC profile, and so on; 0 for a colour space this check does not know.
int ComponentsOf(QPDFObjectHandle space) {
    if (space.isName()) {
        const std::string name = space.getName();
        if (name == "/DeviceRGB" || name == "/CalRGB") {
            return 3;
        }
        if (name == "/DeviceGray" || name == "/CalGray") {
            return 1;
        }
        return name == "/DeviceCMYK" ? 4 : 0;
    }
    if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) {
        return 0;
    }
    const std::string family = space.getArrayItem(0).getName();
    if (family == "/CalRGB" || family == "/Lab") {
        return 3;
    }
    if (family == "/CalGray" || family == "/Indexed") {
        return 1;
    }
    if (family == "/ICCBased" && space.getArrayNItems() >= 2 &&
        space.getArrayItem(1).isStream()) {
        QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
        return n.isInteger() ? static_cast<int>(n.getIntValue()) : 0;
    }
    return 0;
}

// The one image of a page against its page check.
OutputCheck CheckPageImage(QPDFPageObjectHelper& page, const PageCheck& expected, int number) {
    QPDFObjectHandle box = page.getMediaBox();
    if (!box.isRectangle()) {
        return Failed(QStringLiteral("page %1 has no page box").arg(number));
    }
    const QPDFObjectHandle::Rectangle rectangle = box.getArrayAsRectangle();
    if (!(rectangle.urx > rectangle.llx) || !(rectangle.ury > rectangle.lly)) {
        return Failed(QStringLiteral("page %1 has an empty page box").arg(number));
    }
    const std::map<std::string, QPDFObjectHandle> images = page.getImages();
    if (images.size() != 1) {
        return Failed(QStringLiteral("page %1 holds %2 images").arg(number).arg(images.size()));
    }
    QPDFObjectHandle image = images.begin()->second;
    QPDFObjectHandle dictionary = image.getDict();
    QPDFObjectHandle width = dictionary.getKey("/Width");
    QPDFObjectHandle height = dictionary.getKey("/Height");
    if (!width.isInteger() || !height.isInteger() || width.getIntValue() != expected.width ||
        height.getIntValue() != expected.height) {
        return Failed(QStringLiteral("page %1's image has the wrong pixel size").arg(number));
    }
    // The stream is checked below to be the page's own image, whose components the page check
    // counted: the colour space must describe exactly that many.
    const int declared = ComponentsOf(dictionary.getKey("/ColorSpace"));
    if (declared != expected.components) {
        return Failed(QStringLiteral("page %1's image has %2 colour components but its colour "
                                     "space describes %3")
                          .arg(number)
                          .arg(expected.components)
                          .arg(declared));
    }
    HashPipeline hash;
    bool filtered = false;
    if (!image.pipeStreamData(&hash, &filtered, 0, qpdf_dl_none, true, false)) {
        return Failed(QStringLiteral("page %1's image stream cannot be read").arg(number));
    }
    if (hash.size() != expected.streamSize || hash.result() != expected.streamSha256) {
        return Failed(QStringLiteral("page %1's image stream differs from the page (%2 bytes, "
                                     "expected %3)")
                          .arg(number)
                          .arg(hash.size())
                          .arg(expected.streamSize));
    }
    return OutputCheck{true, QString()};
}

}  // namespace

OutputCheck CheckPdfOutput(const QString& path, const std::vector<PageCheck>& pages) {
    try {
        // qpdf reads the file through a source that hashes it on the way, so the hash handed
        // on is of the bytes checked and the file is read once.
        const auto source =
            std::make_shared<HashingFileSource>(QFile::encodeName(path).toStdString());
        if (!source->ok()) {
            return Failed(QStringLiteral("the PDF cannot be read"));
        }
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processInputSource(source);
        std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(pdf).getAllPages();
        if (all.size() != pages.size()) {
            return Failed(QStringLiteral("the PDF holds %1 pages, expected %2")
                              .arg(all.size())
                              .arg(pages.size()));
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            const OutputCheck page = CheckPageImage(all[i], pages[i], static_cast<int>(i) + 1);
            if (!page.ok) {
                return page;
            }
        }
        if (pdf.anyWarnings()) {
            const std::vector<QPDFExc> warnings = pdf.getWarnings();
            return Failed(QStringLiteral("the PDF parses with warnings: %1")
                              .arg(warnings.empty() ? QString()
                                                    : QString::fromStdString(warnings.front().what())));
        }
        OutputCheck checked{true, QString()};
        if (!source->finish(&checked.fileSize, &checked.fileSha256)) {
            return Failed(QStringLiteral("the PDF cannot be read"));
        }
        return checked;
    } catch (const std::exception& error) {
        return Failed(QStringLiteral("the PDF cannot be read: %1").arg(QString::fromStdString(error.what())));
    }
}
