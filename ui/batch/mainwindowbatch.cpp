// The main window's join to the batch: "Save Documents..." over the box open in the tree.
#include "app/settings/profilefilename.h"
#include "app/texts/owntextids.h"
#include "device/deviceaccess.h"
#include "platform/messagebox.h"
#include "save/mfpidentity.h"
#include "ui/batch/batchcommand.h"
#include "ui/maindialog.h"
#include "ui/uitexts.h"

void CMainDlg::OnSaveDocuments() {
    if (mode_ != ModeAdvanced) {
        return;
    }
    QTreeWidgetItem* item = SelectedTreeItem();
    const std::uint32_t key = TreeKeyOf(item);
    const int index = item != nullptr ? DeviceAccess::FindBoxIndex(device_, key) : -1;
    if (index <= 0) {
        ShowMessage(this, kTextBatchOpenBoxFirst, kTextBatchCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    BatchCommandContext context;
    context.mfp = device_;
    context.mfpLabel = MfpLabel(device_);
    context.boxIndex = index;
    context.boxName = DeviceAccess::BoxName(device_, index);
    context.password = password_.password;
    context.settings = settings_;
    context.profile = ProfileFileName();
    context.searchablePdf = searchablePdf_;
    context.archivalPdf = archivalPdf_;
    if (!RunBatchCommand(this, context)) {
        return;
    }
    // The batch may have deleted documents: show the box as it is now.
    DeleteAllListItems();
    ClearPreviewImage();
    std::int32_t code = 0;
    if (DeviceAccess::ListDocuments(device_, key, index, password_.password, &code) != 0) {
        FillDocumentList();
    } else {
        ReportDeviceError(code);
    }
}
