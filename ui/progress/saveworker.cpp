#include "ui/progress/saveworker.h"

#include <QFileInfo>

#include <exception>

#include "app/folders/workfolders.h"
#include "app/settings/currentsettings.h"
#include "archive/archivestep.h"
#include "convert/convertor.h"
#include "ocr/textlayerstep.h"
#include "platform/textconv.h"
#include "verify/verifiedsave.h"

namespace {

void Notify(SaveJob& job) {
    if (job.notify != nullptr) {
        job.notify(job.owner);
    }
}

// Sets state and current and notifies, unless both already hold.
void SetStateAndCurrent(SaveJob& job, std::int32_t state, std::int32_t current) {
    if (job.state != state || job.current != current) {
        job.state = state;
        job.current = current;
        Notify(job);
    }
}

void SetState(SaveJob& job, std::int32_t state) {
    if (job.state != state) {
        job.state = state;
        Notify(job);
    }
}

// The text layer step of a PDF save: shows "Recognizing text" with page k of n while it runs,
// cancels with the job's recognition flag, and leaves its report in the job.
StagedOutputStep TextLayerStep(SaveJob& job, std::int32_t first, std::int32_t last) {
    ocr::TextLayerOptions options;
    options.languages = job.textLayerLanguages;
    job.textLayerReport = std::make_shared<ocr::TextLayerReport>();
    StagedOutputStep step = ocr::MakeTextLayerStep(
        options, &job.textLayerCancel,
        [&job](int done, int total) {
            job.last = total;
            SetStateAndCurrent(job, kSaveJobRecognizing, done);
        },
        job.textLayerReport);
    return [&job, step, first, last](const QString& stagedPath, int outputIndex) {
        job.recognizing = true;
        job.last = last - first + 1;
        SetStateAndCurrent(job, kSaveJobRecognizing, 0);
        const HRESULT result = step(stagedPath, outputIndex);
        job.recognizing = false;
        job.last = last;
        SetStateAndCurrent(job, kSaveJobConverting, last);
        return result;
    };
}

// Downloads, checks and converts the range through the verified save. Returns when the job has
// reached its last state before Finished. A page that arrives but fails its check ends the job as
// a failed download of that page; an output that fails its check as a failed conversion.
void RunJob(SaveJob& job) {
    IConvertor* convertor = job.convertor;
    if (convertor == nullptr) {
        SetStateAndCurrent(job, kSaveJobConversionFailed, 0);
        return;
    }
    const std::int32_t first = convertor->m_firstPage;
    const std::int32_t last = convertor->m_lastPage;
    if (first < 1 || last < first) {
        SetStateAndCurrent(job, kSaveJobConversionFailed, 0);
        return;
    }

    if (job.state != kSaveJobDownloading || job.current != 0 || job.last != last) {
        job.state = kSaveJobDownloading;
        job.current = 0;
        job.last = last;
        Notify(job);
    }

    VerifiedSaveRequest request;
    request.mfp = GetMFPInfo();
    request.documentIndex = job.documentIndex;
    request.convertor = convertor;
    request.cancelRequested = &job.cancelRequested;
    request.download = job.downloadPage;  // null: the device access layer's download
    request.onPage = [&job](int page, int) {
        if (job.current != page) {
            job.current = page;
            Notify(job);
        }
    };
    request.onConverting = [&job] { SetState(job, kSaveJobConverting); };
    job.textLayerReport.reset();
    if (!job.textLayerLanguages.isEmpty() && convertor->GetExtension() == u".pdf") {
        request.extraSteps.push_back(TextLayerStep(job, first, last));
    }
    // The archival form comes last, so that it holds the text layer.
    job.archivalReport.reset();
    if (job.archivalPdf && convertor->GetExtension() == u".pdf") {
        job.archivalReport = std::make_shared<archive::ArchiveReport>();
        request.extraSteps.push_back(archive::MakeArchiveStep(job.archivalReport));
    }

    const VerifiedSaveResult result = RunVerifiedSave(request);
    switch (result.outcome) {
        case VerifiedSaveOutcome::Saved:
            job.converted = true;
            if (job.current != last) {
                job.current = last;
                Notify(job);
            }
            break;
        case VerifiedSaveOutcome::DownloadFailed:
        case VerifiedSaveOutcome::PageRejected:
            SetStateAndCurrent(job, kSaveJobDownloadFailed, result.page);
            break;
        case VerifiedSaveOutcome::Cancelled:
            SetState(job, kSaveJobCancelled);
            ClearSaveWorkFolder(convertor);
            break;
        case VerifiedSaveOutcome::ConversionFailed:
        case VerifiedSaveOutcome::OutputRejected:
            SetStateAndCurrent(job, kSaveJobConversionFailed, 0);
            ClearSaveWorkFolder(convertor);
            break;
    }
}

}  // namespace

int SaveWorker(SaveJob* job) {
    if (job == nullptr) {
        return 1;
    }
    try {
        RunJob(*job);
    } catch (const std::exception&) {
        // Whatever went wrong, the job must not end as a success.
        job->converted = false;
        try {
            SetStateAndCurrent(*job, kSaveJobConversionFailed, 0);
        } catch (const std::exception&) {
        }
    }
    try {
        SetState(*job, kSaveJobFinished);
    } catch (const std::exception&) {
        job->state = kSaveJobFinished;
    }
    job->threadRunning = false;
    return 0;
}

bool ClearSaveWorkFolder(const IConvertor* convertor) {
    if (convertor == nullptr || convertor->m_workFolder.isEmpty()) {
        return false;
    }
    const QString saveFolder = platform::toQString(SaveFolder());
    if (saveFolder.isEmpty()) {
        return false;
    }
    const QString work = QFileInfo(convertor->m_workFolder).canonicalFilePath();
    if (work.isEmpty() || work != QFileInfo(saveFolder).canonicalFilePath()) {
        return false;
    }
    return ClearFolder(platform::fromQString(convertor->m_workFolder));
}
