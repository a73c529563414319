/*
 * Adds an invisible text layer to a saved PDF. After the language check, CPdfPages reads the pages
 * and a CTextLayerWriter is begun. A pool of worker threads, each with its own CPageRecognizer,
 * takes pages in order, decodes and recognizes them, and writes one small text PDF per page into a
 * temporary folder. The calling thread waits on a condition variable and hands each finished page
 * to the writer; workers and caller share one PoolState under its mutex. A failure or cancel sets
 * the shared stop flag; the writer finishes only when every page was added.
 */
#include "ocr/textlayer.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "ocr/languages.h"
#include "ocr/pageimage.h"
#include "ocr/pagerecognizer.h"
#include "ocr/pdfpages.h"
#include "ocr/textlayerwriter.h"
#include "ocr/workerlimit.h"

namespace ocr {
namespace {

// What the workers and the calling thread share, under `mutex`.
struct PoolState {
    std::mutex mutex;
    std::condition_variable changed;
    // Only ever increases, so each page is taken by exactly one worker.
    std::size_t nextPage = 0;
    std::deque<std::size_t> recognized;  // pages whose text PDF is ready, not yet added
    int running = 0;                     // workers not yet ended
    // Only the first failure is kept; later ones from other workers leave these fields as they
    // are.
    bool failed = false;
    // 1-based page number, or 0 when the failure is not tied to a page.
    int failedPage = 0;
    QString reason;
    std::atomic<std::int32_t> stop{0};  // polled by the recognizers
};

// A base name without extension, to which the recognizer adds ".pdf": index 0 gives page-1.pdf.
QString TextPdfBase(const QTemporaryDir& folder, std::size_t index) {
    return folder.filePath(QStringLiteral("page-%1").arg(index + 1));
}

void Fail(PoolState& state, int page, const QString& reason) {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.failed) {
        state.failed = true;
        state.failedPage = page;
        state.reason = reason;
    }
    // Stop is set on every call, even after a failure was already recorded, and all waiters are
    // woken so the caller sees it.
    state.stop = 1;
    state.changed.notify_all();
}

// One worker: its own recognizer; takes the next page, decodes its image, recognizes it, and
// leaves the page's text PDF for the calling thread.
void Work(PoolState& state, const CPdfPages& pdf, const TextLayerOptions& options,
          const QString& dataFolder, const QTemporaryDir& folder) {
    try {
        CPageRecognizer recognizer;
        const QString initError = recognizer.Init(options.languages, dataFolder);
        if (!initError.isEmpty()) {
            Fail(state, 0, initError);
        }
        // An Init failure skips the loop and goes straight to ending the worker.
        while (initError.isEmpty()) {
            std::size_t index = 0;
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                // The stop check and taking the page happen under one lock, so no page is taken
                // after a stop is seen.
                if (state.stop != 0 || state.nextPage >= pdf.pages().size()) {
                    break;
                }
                index = state.nextPage++;
            }
            const PdfPage& page = pdf.pages()[index];
            const int number = static_cast<int>(index) + 1;
            // A page without an image is not recognized but still queued, so the caller counts it
            // as done.
            if (page.coding != ImageCoding::None) {
                QString error;
                PixPtr pixels;
                {
                    // The coded bytes are released at the end of this block, before recognition
                    // starts.
                    const std::string coded = pdf.ReadImage(index, &error);
                    if (!coded.empty()) {
                        pixels = DecodePageImage(page, coded, &error);
                    }
                }
                if (!pixels) {
                    Fail(state, number, QStringLiteral("page %1: %2").arg(number).arg(error));
                    break;
                }
                const CPageRecognizer::Outcome outcome = recognizer.RecognizeToTextPdf(
                    pixels.get(), QFile::encodeName(TextPdfBase(folder, index)).toStdString(),
                    &state.stop, &error);
                // Stopped ends the worker without queuing the page or recording a failure, because
                // the stop came from a cancel or another failure.
                if (outcome == CPageRecognizer::Outcome::Stopped) {
                    break;
                }
                if (outcome == CPageRecognizer::Outcome::Failed) {
                    Fail(state, number, QStringLiteral("page %1: %2").arg(number).arg(error));
                    break;
                }
            }
            std::lock_guard<std::mutex> lock(state.mutex);
            state.recognized.push_back(index);
            state.changed.notify_all();
        }
    } catch (const std::exception& e) {
        // A throw from decoding or recognition fails the whole run without a page number.
        Fail(state, 0, QStringLiteral("the recognizer stopped: %1").arg(QString::fromUtf8(e.what())));
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    // Every path out of Work, Init failure and exceptions included, lowers `running`, which the
    // caller's loop waits to see reach zero.
    --state.running;
    state.changed.notify_all();
}

TextLayerResult Outcome(TextLayerStatus status, int pages, int page, const QString& message) {
    TextLayerResult result;
    result.status = status;
    result.pages = pages;
    result.page = page;
    result.message = message;
    return result;
}

TextLayerResult Run(const QString& pdfPath, const TextLayerOptions& given,
                    const std::atomic<std::int32_t>* cancel,
                    const std::function<void(int, int)>& onPage) {
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load() != 0; };
    // The list the recognizers are given is the list that was checked.
    TextLayerOptions options = given;
    // Normalized before the check, so " eng + deu" is both checked and loaded as "eng+deu"; a
    // refused list becomes empty and fails the check.
    options.languages = NormalizedLanguages(given.languages);
    const QString missing = CheckLanguages(options.languages, options.dataPath);
    if (!missing.isEmpty()) {
        return Outcome(TextLayerStatus::Failed, 0, 0, missing);
    }
    // Cancel is looked at once here; from then on it is seen only by the collecting loop below.
    if (cancelled()) {
        return Outcome(TextLayerStatus::Cancelled, 0, 0,
                       QStringLiteral("text recognition was cancelled"));
    }
    CPdfPages pdf;
    const QString openError = pdf.Open(pdfPath);
    if (!openError.isEmpty()) {
        return Outcome(TextLayerStatus::Failed, 0, 0, openError);
    }
    const int total = static_cast<int>(pdf.pages().size());
    // The folder and any text PDFs still in it are removed when `folder` goes out of scope.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        return Outcome(TextLayerStatus::Failed, total, 0,
                       QStringLiteral("no temporary folder for the recognized text"));
    }
    CTextLayerWriter writer(pdf);
    const QString beginError = writer.Begin(pdfPath);
    if (!beginError.isEmpty()) {
        return Outcome(TextLayerStatus::Failed, total, 0, beginError);
    }

    const int limit = RecognizerLimit();
    // The asked count, or RecognizerLimit when 0 or less, kept between 1 and the smaller of the
    // limit and the page count: 8 asked, limit 4 and 3 pages gives 3, and 0 pages still gives 1.
    const int jobs =
        std::clamp(options.jobs > 0 ? options.jobs : limit, 1, std::max(1, std::min(limit, total)));
    PoolState state;
    // Set before any thread starts, so the caller cannot see zero before the workers have begun.
    state.running = jobs;
    const QString dataFolder = LanguageDataFolder(options.dataPath);
    std::vector<std::thread> workers;
    for (int i = 0; i < jobs; ++i) {
        try {
            workers.emplace_back(Work, std::ref(state), std::cref(pdf), std::cref(options),
                                 std::cref(dataFolder), std::cref(folder));
        } catch (const std::exception&) {
            // Fewer workers than asked: those that started do the work.
            std::lock_guard<std::mutex> guard(state.mutex);
            // Threads that never started are taken off `running`; when none started (i == 0) it
            // drops to 0, the run fails, and the loop below ends at once.
            state.running -= jobs - i;
            if (i == 0) {
                state.failed = true;
                state.reason = QStringLiteral("no worker thread could be started");
            }
            break;
        }
    }

    // The calling thread adds each recognized page's text to the file and reports progress.
    int done = 0;
    std::unique_lock<std::mutex> lock(state.mutex);
    while (true) {
        // The 50 ms timeout makes the loop look at `cancel` regularly even when no worker signals.
        state.changed.wait_for(lock, std::chrono::milliseconds(50), [&] {
            return !state.recognized.empty() || state.running == 0;
        });
        if (cancelled()) {
            // A cancel is passed on through `stop`, which the recognizers poll and the workers
            // check before taking a page.
            state.stop = 1;
        }
        // Once `stop` is set, pages still queued are not added, and their text PDFs stay in the
        // temporary folder until it is removed.
        while (!state.recognized.empty() && state.stop == 0) {
            const std::size_t index = state.recognized.front();
            state.recognized.pop_front();
            // The lock is released while the writer works so workers can keep queuing; pages are
            // added in the order they finish, not in page order.
            lock.unlock();
            QString error;
            if (pdf.pages()[index].coding != ImageCoding::None) {
                const QString textPdf = TextPdfBase(folder, index) + QStringLiteral(".pdf");
                error = writer.AddPageText(index, textPdf);
                QFile::remove(textPdf);
            }
            if (!error.isEmpty()) {
                // A writer failure goes through Fail, which also sets `stop` and so ends the
                // adding.
                Fail(state, static_cast<int>(index) + 1, error);
            } else if (onPage) {
                onPage(++done, total);
            } else {
                ++done;
            }
            lock.lock();
        }
        // The loop ends only after every worker has ended and the queue was emptied or stop was
        // set.
        if (state.running == 0) {
            break;
        }
    }
    lock.unlock();
    for (std::thread& worker : workers) {
        // Each worker has already lowered `running`, so the joins only wait for its last lines to
        // finish.
        worker.join();
    }

    if (state.failed) {
        writer.Abandon();
        return Outcome(TextLayerStatus::Failed, total, state.failedPage, state.reason);
    }
    // A stop without a recorded failure is a cancel; done < total also catches workers that ended
    // without queuing every page.
    if (state.stop != 0 || done < total) {
        writer.Abandon();
        return Outcome(TextLayerStatus::Cancelled, total, 0,
                       QStringLiteral("text recognition was cancelled"));
    }
    // Only a run that added every page reaches Finish.
    const QString finishError = writer.Finish();
    if (!finishError.isEmpty()) {
        return Outcome(TextLayerStatus::Failed, total, 0, finishError);
    }
    return Outcome(TextLayerStatus::Added, total, 0, {});
}

}  // namespace

TextLayerResult AddTextLayer(const QString& pdfPath, const TextLayerOptions& options,
                             const std::atomic<std::int32_t>* cancel,
                             const std::function<void(int, int)>& onPage) {
    try {
        // Any exception that escapes Run becomes a Failed result with no page counts.
        return Run(pdfPath, options, cancel, onPage);
    } catch (const std::exception& e) {
        return Outcome(TextLayerStatus::Failed, 0, 0,
                       QStringLiteral("text recognition stopped: %1").arg(QString::fromUtf8(e.what())));
    }
}

QString TextLayerNotice(const TextLayerResult& result) {
    switch (result.status) {
        case TextLayerStatus::Added:
            return {};
        case TextLayerStatus::Cancelled:
            return QStringLiteral("Text recognition was cancelled: the PDF was saved without a "
                                  "text layer.");
        case TextLayerStatus::Failed:
            break;
    }
    // Failed falls through the switch to this line, which carries the result's message.
    return QStringLiteral("Text recognition failed (%1): the PDF was saved without a text layer.")
        .arg(result.message);
}

}  // namespace ocr
