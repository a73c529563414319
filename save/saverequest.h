#pragma once
// What a save is asked to do: one listed document, its range, where and how its outputs go, the
// extra steps, and how the save reports. The window's single save, the batch engine and
// velnor-cli each fill one and hand it to RunSavePipeline.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

#include "app/settings/appsettings.h"
#include "device/devicetables.h"
#include "save/convertorchoice.h"
#include "save/extrasteps.h"
#include "save/verifiedsave.h"

class IConvertor;
class PagePrefetch;

// How the save tells its face what happens, on the save's thread. Any may be empty.
struct SaveProgress {
    // Page `page` of first..last arrived and passed its check.
    std::function<void(int page, int first, int last)> pageChecked;
    // Every page and its information arrived (their last checks may still run): the save asks
    // nothing more of the device. Not called for pages fetched ahead, nor when a download failed.
    std::function<void()> downloadsDone;
    // Every page arrived and passed; the outputs are being written.
    std::function<void()> converting;
    ExtraStepProgress steps;
};

struct SaveRequest {
    MFPInfo mfp;
    // The document as the face listed it: its position in the path's DocumentTable and the entry
    // itself (file id, pages, timestamp, colour class), which the table must still hold there.
    int documentIndex = -1;
    DocumentEntry document;

    // Where the outputs go. Either the face prepared a convertor itself (the window's file dialog
    // and destination checks; its range is the save's range) ...
    IConvertor* prepared = nullptr;
    // ... or the pipeline chooses one from the formats and prepares it in `folder` under `stem`
    // (plus "-2", "-3" ... when a name is taken), for pages first..last (0, 0: every page).
    OutputFormats formats;
    QString folder;
    QString stem;
    int firstPage = 0;
    int lastPage = 0;
    // Where the page download puts the page files (the save folder).
    QString workFolder;

    ExtraSteps steps;
    // Stops the whole save; nothing of it is placed. Looked at between pages, handed to the
    // transport, and after each extra step.
    const std::atomic<std::int32_t>* cancel = nullptr;
    // Stops the extra steps only; the output is kept without them. Null: `cancel` stops them.
    const std::atomic<std::int32_t>* stepCancel = nullptr;
    SaveProgress progress;
    // Null: DeviceAccess::DownloadPageForSaveInto the work folder.
    PageDownloadFunction download;
    // The pages of this document and range, fetched ahead into the work folder by a batch while
    // it converted the document before; taken instead of downloading. One that serves another
    // document or range is waited for and left unused.
    PagePrefetch* prefetched = nullptr;
};
