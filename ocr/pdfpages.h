#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QPDF;

// The pages of a saved PDF as the text layer needs them: where each page object is, its page
// box, what its page dictionary holds, and the one page image it shows. Read with libqpdf; the
// file is not changed. Nothing here throws.
namespace ocr {

enum class ImageCoding { None, Jpeg, Group4, Other };

struct PdfPage {
    int objectNumber = 0;
    int generation = 0;
    double left = 0, bottom = 0, right = 0, top = 0;  // MediaBox in points
    // The page dictionary, kept as text so that an updated page can be written without the
    // reader: every entry except /Contents and /Resources, the /Contents items, the /Resources
    // entries except /XObject, and the /XObject entries.
    std::string otherEntries;
    std::string contentItems;
    std::string resourceEntries;
    std::string xobjectEntries;
    std::string textFormName;  // a name for the text layer's form not used by the page yet

    // The page image (the first image XObject of the page).
    ImageCoding coding = ImageCoding::None;
    int imageWidth = 0;
    int imageHeight = 0;
    bool blackIs1 = false;  // Group 4 only: 1 bits are black
};

// The trailer entries an incremental update repeats or links to.
struct PdfTrailer {
    int size = 0;             // /Size: the first free object number
    std::string root;         // "/Root" value, e.g. "2 0 R"
    std::string info;         // "/Info" value, or empty
    long long startXref = 0;  // offset of the last cross-reference section
    long long fileSize = 0;
};

class CPdfPages {
  public:
    CPdfPages();
    ~CPdfPages();
    CPdfPages(const CPdfPages&) = delete;
    CPdfPages& operator=(const CPdfPages&) = delete;

    // Reads the page tree and trailer of the PDF. Returns an empty text on success, otherwise
    // the reason the file cannot take a text layer.
    QString Open(const QString& path);

    const std::vector<PdfPage>& pages() const { return pages_; }
    const PdfTrailer& trailer() const { return trailer_; }

    // The coded bytes of page `index`'s image stream exactly as the file holds them (the whole
    // JPEG, or the Group 4 data). Safe to call from several threads; each call holds one page's
    // data only. Empty with `error` set when the stream cannot be read.
    std::string ReadImage(std::size_t index, QString* error) const;

  private:
    std::unique_ptr<QPDF> pdf_;
    std::vector<PdfPage> pages_;
    std::vector<std::pair<int, int>> images_;  // object number and generation of each page image
    PdfTrailer trailer_;
    mutable std::mutex mutex_;  // the reader is not thread-safe
};

}  // namespace ocr
