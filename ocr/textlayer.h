#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// Text recognition for a saved PDF: every page image is recognized and an invisible text layer
// with each word at its place is added to the file, whose page images stay byte for byte as
// they were. The engine knows nothing of windows: the save window, the batch engine and the
// command-line client call it the same way.
namespace ocr {

struct TextLayerOptions {
    QString languages = QStringLiteral("eng");  // Tesseract codes joined by "+": "eng+deu"
    int jobs = 0;                               // worker threads; 0 = one per processor core
    QString dataPath;  // language data folder; empty = TESSDATA_PREFIX or the system's folder
};

enum class TextLayerStatus {
    Added,      // the file now carries its text layer
    Cancelled,  // stopped on request; the file is as it was
    Failed,     // the file is as it was; `message` says why
};

struct TextLayerResult {
    TextLayerStatus status = TextLayerStatus::Failed;
    int pages = 0;    // pages of the PDF
    int page = 0;     // the page that failed (from 1), 0 when no single page is to blame
    QString message;  // empty when Added

    bool added() const { return status == TextLayerStatus::Added; }
};

// Recognizes the pages of the PDF at `pdfPath` (one written by the PDF writer, under its
// temporary name) on a pool of `options.jobs` threads, each decoding one page image at a time,
// and appends the text layer to the file as an incremental update. `onPage(done, total)` is
// called on the calling thread after each page is recognized. `cancel` (may be null) is polled
// throughout; once it is non-zero the work stops within a moment.
//
// Whatever the outcome, the file is complete: with its text layer (Added), or cut back to
// exactly the bytes it had (Cancelled, Failed). Blocks until the workers have ended. Never
// throws.
TextLayerResult AddTextLayer(const QString& pdfPath, const TextLayerOptions& options,
                             const std::atomic<std::int32_t>* cancel,
                             const std::function<void(int done, int total)>& onPage = {});

// The line a save reports when the text layer was not added ("... saved without a text
// layer"); empty when it was added.
QString TextLayerNotice(const TextLayerResult& result);

}  // namespace ocr
