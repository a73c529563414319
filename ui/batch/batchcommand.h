#pragma once
// "Save Documents...": the batch dialog over the open box, the batch with its progress window,
// and the summary, as the main window runs them.

#include <QString>

#include "app/settings/appsettings.h"
#include "archive/archivalpdfsettings.h"
#include "ocr/searchablepdfsettings.h"

class QWidget;

// Where the batch is to run: the main window's MFP and the box open in it.
struct BatchCommandContext {
    MFPInfo mfp;
    QString mfpLabel;
    int boxIndex = -1;  // in the path's BoxTable
    QString boxName;
    QString password;
    SettingInfo settings;  // default folder, formats and delete after save
    QString profile;       // the profile file holding the batch settings; empty: none kept
    ocr::SearchablePdfSettings searchablePdf;  // the text recognition shown first
    archive::ArchivalPdfSettings archivalPdf;  // the archival PDF choice shown first
};

// Shows the batch dialog for the documents of the box as last listed (the path's DocumentTable);
// on Start keeps the template and folder in the profile's batch section, runs the batch with its
// progress window and shows the summary. Returns true when a batch ran (the caller lists the box
// again), false when the dialog was cancelled or the box holds no document.
bool RunBatchCommand(QWidget* owner, const BatchCommandContext& context);
