#pragma once
// One progress window for a whole batch: which document of how many, the overall bar and the
// current document's page bar, pages a second and the time left, and Cancel. It runs the batch on a worker thread while it is shown
// modally, and closes itself when the batch has ended.

#include <QDialog>

#include <atomic>
#include <cstdint>

#include "collect/batchrequest.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CBatchProgressDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CBatchProgressDlg(QWidget* parent = nullptr);

    // Shows the window modally, runs RunBatch(request) on a worker thread meanwhile and returns
    // its result once the worker has ended. The window cannot be closed while the batch runs:
    // Cancel (or the close box) asks the batch to stop after its current page.
    BatchResult run(const BatchRequest& request);

    // Called on the user-interface thread as the batch goes.
    void showDocument(int k, int n, const QString& fileNumber);
    void showPage(int page, int pages);
    void showRecognition(int page, int pages);
    // "8.5 pages a second, 2 min left"; an unknown rate (0, or -1 seconds) keeps the last one.
    void showRate(double pagesPerSecond, std::int64_t secondsLeft);
    QString rateText() const;

    // The batch's cancel flag, which the text recognition of a PDF polls too.
    const std::atomic<std::int32_t>* cancelFlag() const { return &cancelRequested_; }

    // Asks the running batch to stop; the button shows that it was asked.
    void requestCancel();

  protected:
    void reject() override;

  private:
    QLabel* document_ = nullptr;
    QLabel* page_ = nullptr;
    QLabel* rate_ = nullptr;
    QProgressBar* overall_ = nullptr;
    QProgressBar* pages_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::atomic<std::int32_t> cancelRequested_{0};
    bool running_ = false;
};
