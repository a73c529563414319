#include "ocr/pagerecognizer.h"

#include <QFile>
#include <QFileInfo>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>

#include <dlfcn.h>

namespace ocr {
namespace {

// Tesseract parallelises parts of a page with OpenMP (with a fixed thread count of its own);
// the pool already keeps every core busy with pages, and those extra threads would only spin.
// No active parallel level makes every OpenMP region run on the thread that meets it. Looked up
// at run time so that a library built without OpenMP needs nothing.
void OneThreadPerWorker() {
    using SetInt = void (*)(int);
    if (auto set = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) {
        set(0);
    }
    if (auto set = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
}

bool StopRequested(void* flag, int) {
    return static_cast<const std::atomic<std::int32_t>*>(flag)->load() != 0;
}

}  // namespace

CPageRecognizer::CPageRecognizer() = default;

CPageRecognizer::~CPageRecognizer() {
    if (api_) {
        api_->End();
    }
}

QString CPageRecognizer::Init(const QString& languages, const QString& dataFolder) {
    OneThreadPerWorker();
    dataFolder_ = QFile::encodeName(dataFolder).toStdString();
    api_ = std::make_unique<tesseract::TessBaseAPI>();
    api_->SetVariable("debug_file", "/dev/null");
    if (api_->Init(dataFolder_.c_str(), languages.toUtf8().constData(),
                   tesseract::OEM_LSTM_ONLY) != 0) {
        api_.reset();
        return QStringLiteral("the language data for %1 cannot be loaded").arg(languages);
    }
    api_->SetVariable("debug_file", "/dev/null");
    // Orientation and script detection turns a page scanned sideways the right way before it is
    // read; it needs the osd data, without which pages are read as they lie.
    const bool osd = QFileInfo(dataFolder + QStringLiteral("/osd.traineddata")).isReadable();
    api_->SetPageSegMode(osd ? tesseract::PSM_AUTO_OSD : tesseract::PSM_AUTO);
    return {};
}

CPageRecognizer::Outcome CPageRecognizer::RecognizeToTextPdf(
    Pix* page, const std::string& outputBase, const std::atomic<std::int32_t>* stop,
    QString* error) {
    if (!api_) {
        *error = QStringLiteral("the recognizer is not ready");
        return Outcome::Failed;
    }
    api_->SetImage(page);
    api_->SetSourceResolution(pixGetYRes(page) > 0 ? pixGetYRes(page) : 300);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = StopRequested;
    monitor.cancel_this = const_cast<std::atomic<std::int32_t>*>(stop);
    const int recognized = api_->Recognize(&monitor);
    if (stop->load() != 0) {
        api_->Clear();
        return Outcome::Stopped;
    }
    if (recognized != 0) {
        api_->Clear();
        *error = QStringLiteral("the recognizer failed on the page");
        return Outcome::Failed;
    }
    bool written = false;
    {
        tesseract::TessPDFRenderer renderer(outputBase.c_str(), dataFolder_.c_str(), true);
        written = renderer.happy() && renderer.BeginDocument("") && renderer.AddImage(api_.get()) &&
                  renderer.EndDocument();
    }
    api_->Clear();
    if (!written) {
        *error = QStringLiteral("the page's text cannot be written to the work folder");
        return Outcome::Failed;
    }
    return Outcome::Done;
}

}  // namespace ocr
