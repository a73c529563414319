#include "ui/batch/batchprogressdialog.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

#include "collect/batchengine.h"

namespace {

// Hands the batch's progress to the window on the user-interface thread. The window outlives the
// worker, and calls still queued when it goes are dropped with it.
class ProgressForwarder : public IBatchObserver {
  public:
    explicit ProgressForwarder(CBatchProgressDlg* dialog) : dialog_(dialog) {}
    void documentStarted(int k, int n, const DocumentResult& doc) override {
        QMetaObject::invokeMethod(
            dialog_, [d = dialog_, k, n, number = doc.fileNumber] { d->showDocument(k, n, number); },
            Qt::QueuedConnection);
    }
    void pageDone(int page, int pages) override {
        QMetaObject::invokeMethod(
            dialog_, [d = dialog_, page, pages] { d->showPage(page, pages); }, Qt::QueuedConnection);
    }

  private:
    CBatchProgressDlg* dialog_;
};

}  // namespace

CBatchProgressDlg::CBatchProgressDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Saving Documents"));
    setObjectName(QStringLiteral("batchProgress"));
    document_ = new QLabel(QStringLiteral("Listing the box..."), this);
    document_->setObjectName(QStringLiteral("documentText"));
    overall_ = new QProgressBar(this);
    overall_->setObjectName(QStringLiteral("overall"));
    overall_->setRange(0, 1);
    overall_->setValue(0);
    page_ = new QLabel(this);
    page_->setObjectName(QStringLiteral("pageText"));
    pages_ = new QProgressBar(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setRange(0, 1);
    pages_->setValue(0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(document_);
    layout->addWidget(overall_);
    layout->addWidget(page_);
    layout->addWidget(pages_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, &CBatchProgressDlg::requestCancel);
    setMinimumWidth(380);
}

void CBatchProgressDlg::showDocument(int k, int n, const QString& fileNumber) {
    document_->setText(QStringLiteral("Document %1 of %2: file number %3").arg(k).arg(n).arg(fileNumber));
    overall_->setRange(0, n);
    overall_->setValue(k - 1);
    page_->clear();
    pages_->setValue(0);
}

void CBatchProgressDlg::showPage(int page, int pages) {
    page_->setText(QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    pages_->setRange(0, pages);
    pages_->setValue(page);
}

void CBatchProgressDlg::showRecognition(int page, int pages) {
    page_->setText(QStringLiteral("Recognizing text: page %1 of %2").arg(page).arg(pages));
    pages_->setRange(0, pages);
    pages_->setValue(page);
}

void CBatchProgressDlg::requestCancel() {
    cancelRequested_ = 1;
    cancel_->setEnabled(false);
    cancel_->setText(QStringLiteral("Cancelling..."));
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
    cancelRequested_ = 0;
    running_ = true;
    BatchResult result;
    ProgressForwarder forwarder(this);
    std::thread worker([&] {
        result = RunBatch(request, &forwarder, &cancelRequested_);
        QMetaObject::invokeMethod(
            this,
            [this] {
                running_ = false;
                accept();
            },
            Qt::QueuedConnection);
    });
    exec();
    worker.join();
    running_ = false;
    return result;
}
