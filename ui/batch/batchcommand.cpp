/*
 * Runs the batch-save command. It copies the box's documents from the MFP's document table into a
 * dialog setup, together with kept batch settings and current options, then shows the batch
 * dialog. After Start it checks the recognition languages, stores the template and folder, and
 * runs the batch in a progress window. It then reports text-layer notices and archival refusals
 * and shows the summary.
 */
#include "ui/batch/batchcommand.h"

#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <memory>

#include "app/settings/batchsettings.h"
#include "app/texts/owntextids.h"
#include "archive/archivestep.h"
#include "device/devicetables.h"
#include "ocr/languages.h"
#include "ocr/textlayerstep.h"
#include "platform/messagebox.h"
#include "ui/batch/batchdialog.h"
#include "ui/batch/batchprogressdialog.h"
#include "ui/batch/batchsummarydialog.h"
#include "ui/searchablepdftexts.h"
#include "ui/uitexts.h"

bool RunBatchCommand(QWidget* owner, const BatchCommandContext& context) {
    const DocumentTable& table = DocumentTableFor(context.mfp);
    // A negative count yields no documents, and a count above kDocumentTableSize is cut to it, so
    // the loop never reads past the table.
    const int count = std::clamp(table.count, 0, kDocumentTableSize);
    BatchDialogSetup setup;
    setup.boxName = context.boxName;
    setup.mfpLabel = context.mfpLabel;
    for (int i = 0; i < count; ++i) {
        // Entries with fileId 0 are left out of the dialog.
        if (table.entries[i].fileId != 0) {
            setup.documents.push_back(table.entries[i]);
        }
    }
    if (setup.documents.empty()) {
        return false;
    }
    const BatchSettings kept = ReadBatchSettings(context.profile);
    // The folder kept from the last batch wins; an empty one falls back to the settings folder.
    setup.folder = kept.LastFolder.isEmpty() ? context.settings.folderPath : kept.LastFolder;
    setup.nameTemplate = kept.NameTemplate;
    setup.colourFormat = context.settings.ColorFormat;
    setup.monoFormat = context.settings.MonoFormat;
    setup.deleteAfterSave = context.settings.DeleteFile != 0;
    setup.searchablePdf = context.searchablePdf.enabled;
    setup.languages = context.searchablePdf.languages;
    setup.archivalPdf = context.archivalPdf.enabled;

    CBatchDlg dialog(setup, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // A missing language is told before anything is downloaded.
    const QString missing = dialog.searchablePdf() ? LanguageCheckText(dialog.languages()) : QString();
    if (!missing.isEmpty()) {
        ShowMessageBox(owner, missing, MessageText(kTextBatchCaption), MB_OK | MB_ICONERROR);
        return false;
    }
    BatchRequest request = dialog.request();
    request.mfp = context.mfp;
    request.mfpLabel = context.mfpLabel;
    request.boxIndex = context.boxIndex;
    request.boxName = context.boxName;
    request.password = context.password;
    // Stored before the batch runs, so the template and folder are kept even if the batch fails.
    WriteBatchSettings(context.profile, {request.nameTemplate, request.destination});

    CBatchProgressDlg progress(owner);
    // The text layer of each PDF: its pages shown in the progress window; the notices of PDFs
    // saved without it are shown after the batch.
    if (dialog.searchablePdf()) {
        request.steps.textLayerLanguages = dialog.languages();
    }
    // The archival form, after the text layer so that it holds it. A PDF it refuses fails its
    // document (nothing placed); the reasons are shown after the batch.
    request.steps.archival = dialog.archivalPdf();
    const BatchResult result = progress.run(request);
    QStringList notices;
    QStringList refusals;
    // Each document can add one notice and one refusal. They are shown as two message boxes,
    // warnings before errors, and then the summary.
    for (const DocumentResult& document : result.documents) {
        if (const QString notice = TextLayerNoticeText(document.textLayer); !notice.isEmpty()) {
            notices << notice;
        }
        if (document.archival.ran && !document.archival.result.ok) {
            refusals << MessageText(kTextArchivalPdfRefused).arg(document.archival.result.reason);
        }
    }
    if (!notices.isEmpty()) {
        ShowMessageBox(owner, notices.join(u'\n'), MessageText(kTextBatchCaption),
                       MB_OK | MB_ICONWARNING);
    }
    if (!refusals.isEmpty()) {
        ShowMessageBox(owner, refusals.join(u'\n'), MessageText(kTextBatchCaption),
                       MB_OK | MB_ICONERROR);
    }
    CBatchSummaryDlg summary(result, owner);
    summary.exec();
    return true;
}
