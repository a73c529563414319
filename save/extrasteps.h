#pragma once
// The steps a save runs on its PDF outputs beyond writing them (a text layer, then the archival
// PDF/A-1b form), in one place for every face: each runs on the staged output after it passed its
// check, and the check runs again after it. A text layer that could not be added leaves the
// output as the PDF writer wrote it and says so: the save is then not everything that was asked,
// and the document stays in its box. A PDF that cannot be made archival fails the save.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "archive/archivestep.h"
#include "convert/convertor.h"
#include "ocr/textlayerstep.h"

// What a save is asked to do beyond its outputs; all off by default.
struct ExtraSteps {
    QString textLayerLanguages;  // Tesseract codes ("eng+deu"); empty: no text layer
    int textLayerJobs = 0;       // recognizers at once; 0: as many as the machine allows
    bool archival = false;       // the PDF written again as PDF/A-1b, after the text layer
};

// How a running step reports, on the save's thread.
struct ExtraStepProgress {
    std::function<void()> textLayerStarted;
    std::function<void(int done, int total)> textLayerPage;
    std::function<void()> textLayerEnded;
};

// The steps of one save, built once from the request; the report is read after the save.
class ExtraStepRun {
  public:
    // `stepCancel` stops the steps only (the window's Cancel while pages are recognized: the
    // output is kept without its layer); `runCancel` stops the whole save (a signal, the batch's
    // Cancel): a step that sees it abandons the save, so nothing is placed. Either may be null.
    ExtraStepRun(ExtraSteps steps, IConvertor::OutputKind kind,
                 const std::atomic<std::int32_t>* stepCancel,
                 const std::atomic<std::int32_t>* runCancel, ExtraStepProgress progress);
    ~ExtraStepRun();
    ExtraStepRun(const ExtraStepRun&) = delete;
    ExtraStepRun& operator=(const ExtraStepRun&) = delete;

    // The steps for the convertor's before-commit list (each followed there by the check).
    std::vector<StagedOutputStep> steps() const;

    // True when every step asked for did its work on every output it applies to.
    bool complete() const;
    // One line for each step that did not, for the user.
    QStringList notices() const;
    // The text layer step's report; ran is false when it did not run.
    ocr::TextLayerReport textLayerReport() const;
    // The archival step's report; ran is false when it did not run. A PDF it could not make
    // archival failed the save (nothing placed): the report says why.
    archive::ArchiveReport archivalReport() const;

  private:
    StagedOutputStep textLayerStep() const;

    struct State;
    std::shared_ptr<State> state_;
};
