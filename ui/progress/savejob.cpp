/*
 * Builds and resets the save record shared by worker and user-interface thread, and routes a
 * cancel request to the recognition's flag or the save's.
 */
#include "ui/progress/savejob.h"

#include "device/deviceaccess.h"

SaveJob::SaveJob() : downloadPage(&DeviceAccess::DownloadPageForSave) {}

void SaveJob::Reset() {
    cancelRequested = 0;
    state = kSaveJobFinished;
    current = 0;
    last = 0;
    notify = nullptr;
    owner = nullptr;
    threadRunning = false;
    convertor = nullptr;
    documentIndex = -1;
    converted = false;
    textLayerCancel = 0;
    recognizing = false;
}

void SaveJob::RequestCancel() {
    if (recognizing) {
        textLayerCancel = 1;
    } else {
        cancelRequested = 1;
    }
}
