#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

// One Tesseract engine, used by one worker thread for page after page. Each recognized page is
// written as a one-page, text-only PDF by Tesseract's own PDF renderer: invisible text (render
// mode 3), each word at its place, in points of a page of the image's size.
namespace ocr {

class CPageRecognizer {
  public:
    CPageRecognizer();
    ~CPageRecognizer();
    CPageRecognizer(const CPageRecognizer&) = delete;
    CPageRecognizer& operator=(const CPageRecognizer&) = delete;

    // Loads the languages ("eng+deu") from the data folder. Empty on success, else the reason.
    QString Init(const QString& languages, const QString& dataFolder);

    enum class Outcome { Done, Stopped, Failed };

    // Recognizes the page and writes "<outputBase>.pdf". Polls `stop` while it works and
    // returns Stopped soon after it becomes non-zero. On Failed, `error` says why.
    Outcome RecognizeToTextPdf(Pix* page, const std::string& outputBase,
                               const std::atomic<std::int32_t>* stop, QString* error);

  private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    std::string dataFolder_;
};

}  // namespace ocr
