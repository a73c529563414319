#include "ui/batch/batchcommand.h"

#include <algorithm>

#include "app/settings/batchsettings.h"
#include "device/devicetables.h"
#include "ui/batch/batchdialog.h"
#include "ui/batch/batchprogressdialog.h"
#include "ui/batch/batchsummarydialog.h"

bool RunBatchCommand(QWidget* owner, const BatchCommandContext& context) {
    const DocumentTable& table = DocumentTableFor(context.mfp);
    const int count = std::clamp(table.count, 0, kDocumentTableSize);
    BatchDialogSetup setup;
    setup.boxName = context.boxName;
    setup.mfpLabel = context.mfpLabel;
    for (int i = 0; i < count; ++i) {
        if (table.entries[i].fileId != 0) {
            setup.documents.push_back(table.entries[i]);
        }
    }
    if (setup.documents.empty()) {
        return false;
    }
    const BatchSettings kept = ReadBatchSettings(context.profile);
    setup.folder = kept.LastFolder.isEmpty() ? context.settings.folderPath : kept.LastFolder;
    setup.nameTemplate = kept.NameTemplate;
    setup.colourFormat = context.settings.ColorFormat;
    setup.monoFormat = context.settings.MonoFormat;
    setup.deleteAfterSave = context.settings.DeleteFile != 0;

    CBatchDlg dialog(setup, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    BatchRequest request = dialog.request();
    request.mfp = context.mfp;
    request.mfpLabel = context.mfpLabel;
    request.boxIndex = context.boxIndex;
    request.boxName = context.boxName;
    request.password = context.password;
    WriteBatchSettings(context.profile, {request.nameTemplate, request.destination});

    CBatchProgressDlg progress(owner);
    const BatchResult result = progress.run(request);
    CBatchSummaryDlg summary(result, owner);
    summary.exec();
    return true;
}
