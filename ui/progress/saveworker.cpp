#include "ui/progress/saveworker.h"

#include <QFileInfo>

#include <exception>

#include "app/folders/workfolders.h"
#include "app/settings/currentsettings.h"
#include "convert/convertor.h"
#include "platform/textconv.h"
#include "device/devicetables.h"
#include "save/savepipeline.h"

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

// Downloads, checks and converts the range through the save pipeline. Returns when the job has
// reached its last state before Finished. A page that arrives but fails its check ends the job as
// a failed download of that page; an output that fails its check as a failed conversion. While a
// PDF's text is recognized the job shows "Recognizing text" with page k of n, and the dialog's
// Cancel stops the recognition only.
void RunJob(SaveJob& job) {
    job.result = SaveResult();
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

    SaveRequest request;
    request.mfp = GetMFPInfo();
    request.documentIndex = job.documentIndex;
    const DocumentTable& table = DocumentTableFor(request.mfp);
    if (job.documentIndex >= 0 && job.documentIndex < kDocumentTableSize) {
        request.document = table.entries[job.documentIndex];
    }
    request.prepared = convertor;
    request.workFolder = convertor->m_workFolder;
    request.cancel = &job.cancelRequested;
    request.stepCancel = &job.textLayerCancel;
    request.download = job.downloadPage;  // null: the device access layer's download
    request.steps = job.steps;
    request.progress.pageChecked = [&job](int page, int, int) {
        if (job.current != page) {
            job.current = page;
            Notify(job);
        }
    };
    request.progress.converting = [&job] { SetState(job, kSaveJobConverting); };
    request.progress.steps.textLayerStarted = [&job, first, last] {
        job.recognizing = true;
        job.last = last - first + 1;
        SetStateAndCurrent(job, kSaveJobRecognizing, 0);
    };
    request.progress.steps.textLayerPage = [&job](int done, int total) {
        job.last = total;
        SetStateAndCurrent(job, kSaveJobRecognizing, done);
    };
    request.progress.steps.textLayerEnded = [&job, last] {
        job.recognizing = false;
        job.last = last;
        SetStateAndCurrent(job, kSaveJobConverting, last);
    };

    job.result = RunSavePipeline(request);
    switch (job.result.failure) {
        case SaveFailure::None:
            job.converted = true;
            if (job.current != last) {
                job.current = last;
                Notify(job);
            }
            break;
        case SaveFailure::DownloadFailed:
        case SaveFailure::PageRejected:
            SetStateAndCurrent(job, kSaveJobDownloadFailed, job.result.page);
            break;
        case SaveFailure::Cancelled:
            SetState(job, kSaveJobCancelled);
            ClearSaveWorkFolder(convertor);
            break;
        case SaveFailure::Refused:
        case SaveFailure::ConversionFailed:
        case SaveFailure::OutputRejected:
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
