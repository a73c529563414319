/*
 * Builds the before-commit steps for one save's PDF outputs from the request, and afterwards tells
 * whether they did their work. Everything lives in one shared State. The step closures hold that
 * State by shared pointer, so it stays alive as long as they do, and they write their reports into
 * it. steps() creates the reports that complete(), notices() and the report getters read, so those
 * give "did not run" answers until steps() has been called.
 */
#include "save/extrasteps.h"

#include <utility>

#include "ocr/textlayerstep.h"

// textLayer and archival stay null until steps() creates them; a null report is read as a step
// that did not run.
struct ExtraStepRun::State {
    ExtraSteps asked;
    IConvertor::OutputKind kind = IConvertor::OutputKind::None;
    const std::atomic<std::int32_t>* stepCancel = nullptr;
    const std::atomic<std::int32_t>* runCancel = nullptr;
    ExtraStepProgress progress;
    std::shared_ptr<ocr::TextLayerReport> textLayer;
    std::shared_ptr<archive::ArchiveReport> archival;
};

ExtraStepRun::ExtraStepRun(ExtraSteps steps, IConvertor::OutputKind kind,
                           const std::atomic<std::int32_t>* stepCancel,
                           const std::atomic<std::int32_t>* runCancel, ExtraStepProgress progress)
    : state_(std::make_shared<State>()) {
    state_->asked = std::move(steps);
    state_->kind = kind;
    state_->stepCancel = stepCancel;
    state_->runCancel = runCancel;
    state_->progress = std::move(progress);
}

ExtraStepRun::~ExtraStepRun() = default;

// Each call makes new reports, so what is read afterwards comes from the steps returned by the
// latest call.
std::vector<StagedOutputStep> ExtraStepRun::steps() const {
    std::vector<StagedOutputStep> steps;
    // Only PDF outputs take these steps; JPEG copies and a multi-page TIFF are left alone.
    if (state_->kind != IConvertor::OutputKind::Pdf) {
        return steps;
    }
    if (!state_->asked.textLayerLanguages.isEmpty()) {
        steps.push_back(textLayerStep());
    }
    if (state_->asked.archival) {
        // Last, so that the archival file holds the text layer.
        state_->archival = std::make_shared<archive::ArchiveReport>();
        steps.push_back(archive::MakeArchiveStep(state_->archival));
    }
    return steps;
}

StagedOutputStep ExtraStepRun::textLayerStep() const {
    ocr::TextLayerOptions options;
    options.languages = state_->asked.textLayerLanguages;
    options.jobs = state_->asked.textLayerJobs;
    // The report is shared with the step, which fills it while it runs; complete() and notices()
    // read it after the save.
    state_->textLayer = std::make_shared<ocr::TextLayerReport>();
    // The recognition stops on the steps' own flag where the face has one (the window routes its
    // Cancel there while pages are recognized), else on the run's.
    const std::shared_ptr<State> state = state_;
    StagedOutputStep layer = ocr::MakeTextLayerStep(
        options, state_->stepCancel != nullptr ? state_->stepCancel : state_->runCancel,
        [state](int done, int total) {
            if (state->progress.textLayerPage) {
                state->progress.textLayerPage(done, total);
            }
        },
        state_->textLayer);
    // The wrapper signals start and end around each output's recognition, whatever the layer
    // returned.
    return [state, layer](const QString& staged, int outputIndex) -> HRESULT {
        if (state->progress.textLayerStarted) {
            state->progress.textLayerStarted();
        }
        const HRESULT result = layer(staged, outputIndex);
        if (state->progress.textLayerEnded) {
            state->progress.textLayerEnded();
        }
        // A run cancel overrides even a successful layer, so a stopped save never places an
        // output.
        if (state->runCancel != nullptr && state->runCancel->load() != 0) {
            return convert::kFail;  // the whole save was stopped: place nothing
        }
        return result;
    };
}

bool ExtraStepRun::complete() const {
    if (state_->kind != IConvertor::OutputKind::Pdf) {
        return true;
    }
    // Met when no languages were asked, or when the step ran and its result reports the layer as
    // added. For example, with languages "eng" but a step that never ran, layer is false and the
    // save is not complete.
    const bool layer = state_->asked.textLayerLanguages.isEmpty() ||
                       (state_->textLayer && state_->textLayer->ran &&
                        state_->textLayer->result.added());
    // Met when archival was not asked, or when the step ran and its result is ok.
    const bool archival = !state_->asked.archival ||
                          (state_->archival && state_->archival->ran && state_->archival->result.ok);
    return layer && archival;
}

QStringList ExtraStepRun::notices() const {
    QStringList notices;
    // Only the text layer report supplies a line here; an empty notice from it is replaced by a
    // fixed sentence.
    if (!complete() && state_->textLayer) {
        const QString notice = state_->textLayer->notice();
        notices.append(notice.isEmpty() ? QStringLiteral("The text layer was not added.") : notice);
    }
    return notices;
}

// Returns a copy; a default report when steps() never built the step.
ocr::TextLayerReport ExtraStepRun::textLayerReport() const {
    return state_->textLayer ? *state_->textLayer : ocr::TextLayerReport();
}

archive::ArchiveReport ExtraStepRun::archivalReport() const {
    return state_->archival ? *state_->archival : archive::ArchiveReport();
}
