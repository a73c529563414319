// The main window's menu and system commands and its report of device errors.
#include <QLabel>

#include "app/about/aboutdialog.h"
#include "device/deviceaccess.h"
#include "ui/basicsettingdialog.h"
#include "ui/imagepane.h"
#include "ui/maindialog.h"
#include "ui/progress/progressdialog.h"
#include "ui/uitexts.h"

void CMainDlg::OnBasicSettings() {
    if (mode_ != ModeSimple) {
        // The box names are asked of the device only while the cached list is empty; later
        // openings reuse them.
        if (advancedBoxNames_.isEmpty()) {
            DeviceAccess::ListBoxes(device_, advancedBoxNames_);
        }
        CBasicSettingDlg dialog(advancedBoxNames_, this);
        if (dialog.exec() != IDOK) {
            return;
        }
        // The tree and the list stay as they are; only the settings and the delete flag follow.
        settings_ = SyncFromCurrent(record_.settingInfo);
        deleteAfterSave_ = settings_.DeleteFile;
        writeFields();
        return;
    }
    // Simple mode hands the dialog the names the simple view listed; an accepted change redraws
    // from the stored settings without listing the boxes again (relist false).
    CBasicSettingDlg dialog(simpleBoxNames_, this);
    if (dialog.exec() == IDOK) {
        RefreshView(false);
    }
}

void CMainDlg::OnSelectMfp() {
    // Result 1 takes the chosen device from the record and redraws; -1 redraws with the boxes
    // listed again; any other result changes nothing.
    switch (RunMfpSelection()) {
        case 1:
            device_ = SyncFromCurrent(record_.mfpInfo);
            RefreshView(false);
            break;
        case -1:
            RefreshView(true);
            break;
        default:
            break;
    }
}

void CMainDlg::OnSystemCommand(int id) {
    // The low four bits are masked off, so any id that differs from IdSystemAbout only in those
    // bits opens the About box.
    if ((id & ~0xF) == IdSystemAbout) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CMainDlg::ReportDeviceError(int code) {
    // Codes 333 through 338 show text 21004 and every other code, 0 included, shows 21001; for
    // example 335 gives 21004 and 807 gives 21001.
    const int textId = code >= 333 && code <= 338 ? 21004 : 21001;
    ShowMessage(this, textId, 20001);
    // Clearing and storing the saved-password flag makes ShowNewestDocument ask for the password
    // on its next round.
    if (code == 807) {
        password_.savePassword = 0;
        SetPasswordInfo(password_);
    }
    // The simple view keeps only the device and folder names after an error; the device text is
    // the machine name even when that is empty.
    if (mode_ == ModeSimple) {
        simpleDeviceText_ = settings_.machineName;
        simpleFolderText_ = settings_.folderPath;
        simpleBoxText_.clear();
        simpleFileNumberText_.clear();
        simpleDateText_.clear();
        simplePagesText_.clear();
        simpleColourText_.clear();
        simpleFormatText_.clear();
        writeFields();
    }
}

QString CMainDlg::DeviceKey() const {
    // USB devices are keyed by internal name, network devices by IPv4 address.
    return device_.isUSB != 0 ? device_.deviceInternalName : device_.IPv4Address;
}

CProgressDlg& CMainDlg::ProgressDialog() {
    // Created on first use and kept for every later save.
    if (!progress_) {
        progress_ = std::make_unique<CProgressDlg>(kProgressSave, this);
    }
    return *progress_;
}

void CMainDlg::RequestCancel() {
    saveJob_.RequestCancel();
}

void CMainDlg::SwitchToSimpleModeWithPreparingWindow() {
    // The waiting window stays up while the simple view lists the box, then goes.
    CProgressDlg preparing(kProgressPreparingSimpleMode, this);
    preparing.raise();
    preparing.activateWindow();
    SetMode(ModeSimple);
}

void CMainDlg::ClearPreviewImage() {
    previewImage_ = QImage();
    previewRect_ = QRect();
    previewPane_->update();
    update();
}
