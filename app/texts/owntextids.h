#pragma once

#include <cstdint>

// Ids of the program's own texts: the windows and messages that are new to translations (the
// batch, text recognition, the time a run has left). They follow the messages every
// translation knows, are held in the own string table and listed in MessageTextTable, so a
// language file or the resource library translates them like any other text. Formats take
// Qt-style placeholders (%1, %2 ...). docs/texts.md lists every id with its text.
enum OwnTextId : std::int32_t {
    kTextChangedBeforeDelete = 21017,

    // The batch dialog
    kTextBatchTitle = 21018,            // "Save Documents - %1" (the box name)
    kTextBatchFileNumber = 21019,       // column "File number" (also in the summary)
    kTextBatchDate = 21020,             // column "Date"
    kTextBatchPages = 21021,            // column "Pages"
    kTextBatchColour = 21022,           // column "Colour", and a colour document's cell
    kTextBatchBlackAndWhite = 21023,    // a black-and-white document's cell
    kTextBatchBrowse = 21024,           // "Browse..."
    kTextBatchJpegPages = 21025,        // "JPEG, one file a page"
    kTextBatchMultiPageTiff = 21026,    // "Multi-page TIFF"
    kTextBatchFolder = 21027,           // "Destination folder:"
    kTextBatchNames = 21028,            // "File names:"
    kTextBatchFirstName = 21029,        // "First name:"
    kTextBatchColourDocuments = 21030,  // "Colour documents:"
    kTextBatchMonoDocuments = 21031,    // "Black-and-white documents:"
    kTextBatchOptions = 21032,          // "Options"
    kTextBatchDeleteAfterSave = 21033,  // "Delete after save"
    kTextBatchSearchablePdf = 21034,    // "Searchable PDF, text in:"
    kTextBatchLanguagesTip = 21035,     // the languages field's tool tip
    kTextBatchStart = 21036,            // "Start"
    kTextBatchCancel = 21037,           // "Cancel"
    kTextBatchChooseFolder = 21038,     // title of the folder chooser
    kTextBatchNoneTicked = 21039,       // "No document ticked"
    kTextTemplateEmpty = 21040,         // the file-name template's faults ...
    kTextTemplateUnclosed = 21041,      // %1 the position of the "{"
    kTextTemplateUnknownToken = 21042,  // %1 the token
    kTextTemplateNoFormat = 21043,      // %1 the token
    kTextTemplateZerosOnly = 21044,     // %1 the token

    // The batch progress window
    kTextBatchSaving = 21045,       // title "Saving Documents"
    kTextBatchListing = 21046,      // "Listing the box..."
    kTextBatchDocument = 21047,     // "Document %1 of %2: file number %3"
    kTextBatchPage = 21048,         // "Page %1 of %2"
    kTextRecognizingPage = 21049,   // "Recognizing text: page %1 of %2" (also the single save)
    kTextBatchCancelling = 21050,   // "Cancelling..."
    kTextPagesPerSecondLeft = 21051,  // "%1 pages a second, %2 left"
    kTextDurationSeconds = 21052,     // "%1 s"
    kTextDurationMinutes = 21053,     // "%1 min"
    kTextDurationHours = 21054,       // "%1 h %2 min"
    kTextTimeLeft = 21055,            // "%1 left": the single save of many pages

    // The batch summary window
    kTextBatchCaption = 21056,        // "Save Documents": its title and the batch's messages
    kTextBatchResult = 21057,         // column "Result"
    kTextBatchSavedTo = 21058,        // "Saved to %1" (the file names)
    kTextBatchAlreadySaved = 21059,   // "Already saved"
    kTextBatchFailed = 21060,         // "Failed: %1; kept in the box" (the reason)
    kTextBatchDeleted = 21061,        // "%1; deleted from the box"
    kTextBatchNotDeleted = 21062,     // "%1; not deleted: %2"
    kTextBatchCounts = 21063,         // "%1 saved, %2 already saved, %3 failed, %4 deleted"
    kTextBatchDeviceLost = 21064,     // "The MFP stopped answering; the batch ended: %1"
    kTextBatchCancelled = 21065,      // "Cancelled: %1"

    // The main window's additions
    kTextMenuSaveDocuments = 21066,   // "Save Documents..."
    kTextMenuSearchablePdf = 21067,   // "Searchable PDF"
    kTextBatchOpenBoxFirst = 21068,   // the batch command without an open box

    // Text recognition
    kTextOcrNotALanguageList = 21069,  // %1 the text typed
    kTextOcrNoLanguageData = 21070,    // %1 the languages, %2 the folder, %3 the packages
    kTextOcrNoFont = 21071,            // %1 the folder
    kTextOcrCancelled = 21072,         // the PDF was saved without a text layer
    kTextOcrFailed = 21073,            // %1 why

    // Archival PDFs
    kTextArchivalPdf = 21074,          // "Archival PDF (PDF/A-1b)": Settings menu, batch dialog
    kTextArchivalPdfRefused = 21075,   // %1 why the PDF could not be made archival
};
