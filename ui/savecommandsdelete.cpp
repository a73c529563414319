// Deleting documents from their box: after a save, and the document list's Delete command.
#include "ui/savecommandsdelete.h"

#include <QTreeWidget>

#include "device/deviceaccess.h"
#include "ui/maindialog.h"
#include "ui/uitexts.h"

DocumentEntry SavedDocumentEntry(const MFPInfo& mfp, int documentIndex, const QString& pages,
                                 const QString& timestamp) {
    DocumentEntry saved;
    const DocumentTable& table = DocumentTableFor(mfp);
    if (documentIndex >= 0 && documentIndex < kDocumentTableSize) {
        saved.fileId = table.entries[documentIndex].fileId;
        saved.imageFormat = table.entries[documentIndex].imageFormat;
    }
    qsizetype digits = 0;
    while (digits < pages.size() && digits < 9 && pages[digits].isDigit()) {
        ++digits;
    }
    saved.pages = digits == 0 ? 0 : pages.left(digits).toInt();
    CopyTextToField(timestamp.toUtf8().constData(), saved.timestamp, kTimestampUnits);
    return saved;
}

bool ReportDeleteOutcome(QWidget* owner, DeleteOutcome outcome, std::int32_t code,
                         const std::function<void(int)>& reportDeviceError) {
    switch (outcome) {
        case DeleteOutcome::NotDurable:
            // The saved file could not be made safe on disk: keep the box's copy.
            ShowMessage(owner, 21005, 20002);
            return false;
        case DeleteOutcome::Changed:
            ShowMessage(owner, 21017, 20002);
            break;
        case DeleteOutcome::PartOnly:
            ShowMessage(owner, 21090, 20002);
            break;
        case DeleteOutcome::Incomplete:
            ShowMessage(owner, 21091, 20002);
            break;
        case DeleteOutcome::NotSaved:
        case DeleteOutcome::DeleteFailed:
            reportDeviceError(code);
            break;
        case DeleteOutcome::Deleted:
        case DeleteOutcome::Gone:
            break;
    }
    return true;
}

// The document list's Delete command: deletes the selected document without asking, then lists
// its box again. A refused delete reports "Unable to connect to the scanner." and leaves the
// list as it was; a failed listing reports its error (and empties the list when the device
// sent no code).
void CMainDlg::DeleteSelectedDocument() {
    const QTreeWidgetItem* selected = SelectedListItem();
    const int documentIndex = selected ? selected->data(0, Qt::UserRole).toInt() : -1;
    if (DeviceAccess::DeleteDocument(device_, documentIndex, nullptr) == 0) {
        ReportDeviceError(0);
        return;
    }

    const std::uint32_t key = TreeKeyOf(SelectedTreeItem());
    const int boxIndex = DeviceAccess::FindBoxIndex(device_, key);
    std::int32_t code = 0;
    if (DeviceAccess::ListDocuments(device_, key, boxIndex, password_.password, &code) != 0) {
        DeleteAllListItems();
        ClearPreviewImage();  // the page on show may be of the deleted document
        FillDocumentList();
    } else if (code != 0) {
        ReportDeviceError(code);
    } else {
        ShowMessage(this, 21001, 20001);
        DeleteAllListItems();
        ClearPreviewImage();
    }
}
