/*
 * Runs a batch on a worker thread while a modal window shows its progress, then hands back the
 * batch's result. run starts the worker with a ProgressForwarder as the batch's observer and the
 * window's atomic cancel flag. The forwarder measures the rate on the worker's thread and queues
 * each update to the window, so the show methods run on the user-interface thread. When RunBatch
 * returns, the worker queues the window's accept, which ends exec; run then joins the worker and
 * returns the result. While running_ is set, Cancel, Escape and the close box only raise the
 * cancel flag.
 */
#include "ui/batch/batchprogressdialog.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

#include "app/texts/owntextids.h"
#include "collect/batchengine.h"
#include "collect/batchtimeleft.h"
#include "ui/batch/batchtexts.h"
#include "ui/uitexts.h"

namespace {

// Hands the batch's progress to the window on the user-interface thread, with the rate and the
// time left measured here, on the batch's thread, as the pages come. The window outlives the
// worker, and calls still queued when it goes are dropped with it.
class ProgressForwarder : public IBatchObserver {
  public:
    // The estimate is planned from the whole request before the first document starts.
    ProgressForwarder(CBatchProgressDlg* dialog, const BatchRequest& request) : dialog_(dialog) {
        timeLeft_.plan(request);
    }
    void documentStarted(int k, int n, const DocumentResult& doc) override {
        // Measured here on the worker's thread. The lambda takes copies of k, n and the file
        // number, since doc is only a reference valid during this call.
        timeLeft_.documentStarted(doc);
        QMetaObject::invokeMethod(
            dialog_, [d = dialog_, k, n, number = doc.fileNumber] { d->showDocument(k, n, number); },
            Qt::QueuedConnection);
    }
    void pageDone(int page, int pages) override {
        // The page is counted before the rate and time left are read, so both include it. Both
        // values then travel by copy with the page to the window.
        timeLeft_.pageDone(page, pages);
        const double rate = timeLeft_.pagesPerSecond();
        const std::int64_t left = timeLeft_.secondsLeft();
        QMetaObject::invokeMethod(
            dialog_,
            [d = dialog_, page, pages, rate, left] {
                d->showPage(page, pages);
                d->showRate(rate, left);
            },
            Qt::QueuedConnection);
    }
    // Only the estimate learns of a finished document; the window changes at the next
    // documentStarted.
    void documentFinished(int, int, const DocumentResult& doc) override {
        timeLeft_.documentFinished(doc);
    }
    // Recognition pages go to the window alone and leave the estimate untouched.
    void textLayerPage(int done, int total) override {
        QMetaObject::invokeMethod(
            dialog_, [d = dialog_, done, total] { d->showRecognition(done, total); },
            Qt::QueuedConnection);
    }

  private:
    CBatchProgressDlg* dialog_;
    BatchTimeLeft timeLeft_;
};

}  // namespace

CBatchProgressDlg::CBatchProgressDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(MessageText(kTextBatchSaving));
    setObjectName(QStringLiteral("batchProgress"));
    document_ = new QLabel(MessageText(kTextBatchListing), this);
    document_->setObjectName(QStringLiteral("documentText"));
    // It shows the device's file number: never read as markup.
    document_->setTextFormat(Qt::PlainText);
    overall_ = new QProgressBar(this);
    overall_->setObjectName(QStringLiteral("overall"));
    // A range of 0 to 1 at value 0 shows an empty bar until the first document sets the real
    // range.
    overall_->setRange(0, 1);
    overall_->setValue(0);
    page_ = new QLabel(this);
    page_->setObjectName(QStringLiteral("pageText"));
    pages_ = new QProgressBar(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setRange(0, 1);
    pages_->setValue(0);
    rate_ = new QLabel(this);
    rate_->setObjectName(QStringLiteral("rateText"));
    cancel_ = new QPushButton(MessageText(kTextBatchCancel), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(document_);
    layout->addWidget(overall_);
    layout->addWidget(page_);
    layout->addWidget(pages_);
    layout->addWidget(rate_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, &CBatchProgressDlg::requestCancel);
    setMinimumWidth(380);
}

void CBatchProgressDlg::showDocument(int k, int n, const QString& fileNumber) {
    // The overall bar counts finished documents: starting document 3 of 10 shows 2 of 10. The page
    // label and page bar are reset for the new document.
    document_->setText(MessageText(kTextBatchDocument).arg(k).arg(n).arg(fileNumber));
    overall_->setRange(0, n);
    overall_->setValue(k - 1);
    page_->clear();
    pages_->setValue(0);
}

void CBatchProgressDlg::showPage(int page, int pages) {
    page_->setText(MessageText(kTextBatchPage).arg(page).arg(pages));
    // The range is set on each page, as each document has its own page count.
    pages_->setRange(0, pages);
    pages_->setValue(page);
}

void CBatchProgressDlg::showRate(double pagesPerSecond, std::int64_t secondsLeft) {
    // An unknown rate leaves the last figure standing rather than a flickering blank.
    const QString text = BatchRateText(pagesPerSecond, secondsLeft);
    if (!text.isEmpty()) {
        rate_->setText(text);
    }
}

void CBatchProgressDlg::showRecognition(int page, int pages) {
    // Recognition reuses the page label and bar, so the bar restarts for the recognition's page
    // count.
    page_->setText(MessageText(kTextRecognizingPage).arg(page).arg(pages));
    pages_->setRange(0, pages);
    pages_->setValue(page);
}

void CBatchProgressDlg::requestCancel() {
    // The worker reads this flag through the pointer run hands to RunBatch. Disabling the button
    // keeps a second click from asking again.
    cancelRequested_ = 1;
    cancel_->setEnabled(false);
    cancel_->setText(MessageText(kTextBatchCancelling));
}

void CBatchProgressDlg::reject() {
    // Escape and the close box ask the batch to stop; the window goes when it has stopped.
    if (running_) {
        requestCancel();
        return;
    }
    QDialog::reject();
}

BatchResult CBatchProgressDlg::run(const BatchRequest& request) {
    // Reset for each run, so a cancel left from an earlier run does not stop this one.
    cancelRequested_ = 0;
    running_ = true;
    BatchResult result;
    ProgressForwarder forwarder(this, request);
    // The worker captures result, forwarder and request by reference. The first two are locals of
    // run and request outlives it, so all stay valid until the join below.
    std::thread worker([&] {
        result = RunBatch(request, &forwarder, &cancelRequested_);
        // Queued to the window, so running_ is cleared and accept runs on the user-interface
        // thread, which ends exec.
        QMetaObject::invokeMethod(
            this,
            [this] {
                running_ = false;
                accept();
            },
            Qt::QueuedConnection);
    });
    exec();
    // By now the worker has queued its last call, so join only waits for it to return.
    worker.join();
    running_ = false;
    return result;
}

QString CBatchProgressDlg::rateText() const {
    return rate_->text();
}
