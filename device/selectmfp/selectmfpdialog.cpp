/*
 * A dialog that chooses the MFP the application talks to, either from a list (USB devices from the
 * still-image library plus a network search) or from a typed host name or address, together with
 * HTTP and search ports. Edits go between the controls and member texts through readFields and
 * writeFields. OK builds a working copy mfp_, checks the ports and tests the device by listing its
 * boxes; only a passing test stores the copy with SetMFPInfo and closes with IDOK. SelectMfp runs
 * the dialog and, after IDOK, copies the stored info into the settings.
 */
#include "device/selectmfp/selectmfpdialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/binding/applicationlibraries.h"
#include "app/folders/digitfilter.h"
#include "app/settings/currentsettings.h"
#include "app/texts.h"
#include "device/deviceaccess.h"
#include "device/selectmfp/dottedquad.h"
#include "device/selectmfp/mfpsearch.h"
#include "device/selectmfp/paintedwait.h"
#include "device/usb/usbpath.h"
#include "platform/hostresolve.h"
#include "platform/messagebox.h"

namespace {

// Identifiers of localized texts, looked up in the message and label tables.
constexpr int kTextCommunication = 20001;
constexpr int kTextSelectMfp = 20003;
constexpr int kTextUnableToConnect = 21001;
constexpr int kTextNoDeviceSelected = 21007;
constexpr int kTextEnterHost = 21008;
constexpr int kTextNoAddress = 21009;
constexpr int kTextBadPort = 21015;
constexpr int kTextUsb = 8003;
constexpr int kTextDeviceNameColumn = 12001;
constexpr int kTextConnectToColumn = 12002;

// Five characters are enough for the largest port, 65535.
constexpr int kHostTextLimit = 255;
constexpr int kPortTextLimit = 5;
constexpr unsigned kMaxPort = 65535;

// Control-to-text pairs handed to LocalizeDialog, ending with the {-1, 0} pair.
const CaptionTable kSelectMfpCaptions = {
    {0, 12101},    {3101, 12102}, {3102, 12103}, {3201, 12104}, {3202, 12105}, {3203, 12106},
    {3304, 12004}, {3305, 12005}, {3306, 12006}, {3307, 12007}, {3308, 12008}, {-1, 0},
};

// A port text as a number: its leading decimal digits (none gives 0). Reports a text that is
// empty or whose value exceeds 65535 as invalid.
bool ParsePortText(const QString& text, std::uint16_t& port) {
    if (text.isEmpty()) {
        return false;
    }
    // Leading digits only. "8080" gives 8080, "12a" gives 12, and "a" gives 0, which is accepted.
    // "70000" is refused at its fifth digit, and checking inside the loop keeps value from
    // overflowing on long texts.
    unsigned value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            break;
        }
        value = value * 10 + static_cast<unsigned>(c.unicode() - u'0');
        if (value > kMaxPort) {
            return false;
        }
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

CSelectMfpDlg::CSelectMfpDlg(int autoConfirm, QWidget* progressWindow, QWidget* owner)
    : DialogFrame(owner), autoConfirm_(autoConfirm), progressWindow_(progressWindow) {
    setTemplateFont(9);
    setTemplateSize(203, 251);
    createControls();
    // IDOK is mapped as well as IDC_OK, so Enter and the button take the same path through
    // onConfirm.
    onCommand(IDC_SEARCH, [this] { onSearch(); });
    onCommand(IDC_OK, [this] { onConfirm(); });
    onCommand(IDC_CANCEL, [this] { onCancel(); });
    onCommand(IDC_HOST_MODE, [this] { onHostModeClicked(); });
    // Enter presses OK, the default button.
    onCommand(IDOK, [this] { onConfirm(); });
}

void CSelectMfpDlg::createControls() {
    list_ = addControl<QTreeWidget>(IDC_DEVICE_LIST, QRect(7, 7, 189, 83));
    list_->setColumnCount(2);
    list_->setHeaderLabels(
        {LoadLocalizedText(kTextDeviceNameColumn), LoadLocalizedText(kTextConnectToColumn)});
    list_->setColumnWidth(0, 175);
    list_->setColumnWidth(1, 150);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setStretchLastSection(false);

    addControl<QGroupBox>(-1, QRect(7, 93, 189, 35));
    // The check box sits on the group box's top edge and acts as its title.
    addControl<QCheckBox>(IDC_HOST_MODE, QRect(13, 93, 169, 10), u"IP address or Hostname "_qs);
    auto* host = addControl<QLineEdit>(IDC_HOST, QRect(21, 108, 135, 14));
    host->setMaxLength(kHostTextLimit);

    addControl<QGroupBox>(IDC_PORT_GROUP, QRect(7, 132, 189, 77), u"Specify the Port Number"_qs);
    addControl<QLabel>(IDC_HTTP_PORT_LABEL, QRect(14, 147, 170, 8),
                       u"HTTP Port Number:   (Default:80)"_qs);
    auto* httpPort = addControl<QLineEdit>(IDC_HTTP_PORT, QRect(21, 160, 76, 14));
    addControl<QLabel>(IDC_HTTP_PORT_RANGE, QRect(107, 163, 75, 8), u"(0 - 65535)"_qs);
    addControl<QLabel>(IDC_SEARCH_PORT_LABEL, QRect(15, 179, 171, 8),
                       u"Search Port Number:   (Default:61000)"_qs);
    auto* searchPort = addControl<QLineEdit>(IDC_SEARCH_PORT, QRect(21, 191, 76, 14));
    addControl<QLabel>(IDC_SEARCH_PORT_RANGE, QRect(107, 194, 77, 8), u"(0 - 65535)"_qs);

    // Reaches the dialog's right margin: this platform's dialog font runs wider than the one the
    // layout was drawn for, and the sentence must not be cut.
    addControl<QCheckBox>(IDC_DO_NOT_SHOW, QRect(13, 213, 183, 13),
                          u"Do not show this dialog when the application starts"_qs);
    addControl<QPushButton>(IDC_SEARCH, QRect(7, 230, 50, 14), u"Search"_qs);
    auto* ok = addControl<QPushButton>(IDC_OK, QRect(79, 230, 48, 14), u"OK"_qs);
    ok->setDefault(true);
    addControl<QPushButton>(IDC_CANCEL, QRect(150, 230, 46, 14), u"Cancel"_qs);

    // Each change of the port texts is filtered to digits; input methods are also disabled on the
    // host edit.
    for (QLineEdit* port : {httpPort, searchPort}) {
        port->setMaxLength(kPortTextLimit);
        connect(port, &QLineEdit::textChanged, this, [port] { KeepDigitsOnly(port); });
    }
    for (QLineEdit* edit : {host, httpPort, searchPort}) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

void CSelectMfpDlg::onInitDialog() {
    LocalizeDialog(this, kSelectMfpCaptions);
    growToFitTexts();
    growToHoldControls();

    // A working copy: the stored MFP info changes only when onConfirm's connection test passes.
    mfp_ = GetMFPInfo();
    hostMode_ = mfp_.isSpecifiedIPAddress;
    usbInternalNames_.clear();
    list_->clear();
    // In list mode the current device is the only, preselected row. A USB row's internal name sits
    // in usbInternalNames_ at the same row index, as onConfirm expects.
    if (hostMode_ == 0) {
        if (!mfp_.machineName.isEmpty()) {
            auto* item = new QTreeWidgetItem(list_);
            item->setText(0, mfp_.machineName);
            if (mfp_.isUSB != 0) {
                item->setText(1, FindTableText(LabelTextTable, kTextUsb));
                usbInternalNames_.append(mfp_.deviceInternalName);
            } else {
                item->setText(1, mfp_.IPv4Address);
            }
            list_->setCurrentItem(item);
            item->setSelected(true);
            list_->setFocus();
        }
    } else {
        // In host mode the list stays empty and the previously typed host is shown.
        hostText_ = mfp_.SpecifiedIPAddress;
    }
    doNotShow_ = mfp_.isNotShowDlg;
    httpPortText_ = QString::number(mfp_.httpPortNumber);
    searchPortText_ = QString::number(mfp_.SearchPortNumber);
    writeFields();
    applyHostMode();

    // Without the port-taking entry point the search runs on the agent's default port, so the
    // search port text cannot be edited.
    if (Libraries().searchAgent.SSAGetDetectedMFPAddrSpecifyPortW() == nullptr) {
        control<QLineEdit>(IDC_SEARCH_PORT)->setReadOnly(true);
    }

    // The automatic OK of start-up runs before the dialog is ever shown: when it succeeds the
    // dialog ends unseen; a refusal lets it show so the user can correct or cancel. It applies
    // to this first attempt only: later OKs take the row the user selected.
    if (autoConfirm_ != 0) {
        // While this flag is set, refuse shows its message without an owner and hides the progress
        // window, and connectTest keeps windows painted during the request.
        runningHidden_ = true;
        onConfirm();
        runningHidden_ = false;
        // Later OKs then take the selected row instead of row 0.
        autoConfirm_ = 0;
    }
}

void CSelectMfpDlg::readFields() {
    // Truncated to the limits even if a control holds more text.
    httpPortText_ = control<QLineEdit>(IDC_HTTP_PORT)->text().left(kPortTextLimit);
    searchPortText_ = control<QLineEdit>(IDC_SEARCH_PORT)->text().left(kPortTextLimit);
    hostMode_ = control<QCheckBox>(IDC_HOST_MODE)->isChecked() ? 1 : 0;
    doNotShow_ = control<QCheckBox>(IDC_DO_NOT_SHOW)->isChecked() ? 1 : 0;
    hostText_ = control<QLineEdit>(IDC_HOST)->text().left(kHostTextLimit);
}

void CSelectMfpDlg::writeFields() {
    control<QLineEdit>(IDC_HTTP_PORT)->setText(httpPortText_);
    control<QLineEdit>(IDC_SEARCH_PORT)->setText(searchPortText_);
    setCheckedQuietly(control<QCheckBox>(IDC_HOST_MODE), hostMode_ != 0);
    setCheckedQuietly(control<QCheckBox>(IDC_DO_NOT_SHOW), doNotShow_ != 0);
    control<QLineEdit>(IDC_HOST)->setText(hostText_);
}

void CSelectMfpDlg::applyHostMode() {
    control<QLineEdit>(IDC_HOST)->setEnabled(hostMode_ != 0);
    // The host edit and the list are never both enabled.
    list_->setEnabled(hostMode_ == 0);
}

void CSelectMfpDlg::onHostModeClicked() {
    readFields();
    applyHostMode();
}

void CSelectMfpDlg::searchMfps(std::uint32_t port, QStringList& names, QStringList& addresses) {
    SearchMfps(this, port, names, addresses);
}

void CSelectMfpDlg::onSearch() {
    readFields();
    list_->clear();
    usbInternalNames_.clear();

    QStringList names;
    QStringList addresses;
    QStringList internalNames;
    // USB names come first in names, so USB rows occupy the first rows and line up with
    // usbInternalNames_.
    if (Libraries().stillImage.isLoaded()) {
        EnumerateUsbDevices(names, internalNames, addresses);
        usbInternalNames_ = internalNames;
    }

    std::uint16_t port = 0;
    // A bad search port skips the network search but keeps any USB rows.
    if (!ParsePortText(searchPortText_, port)) {
        ShowMessageBox(this, FindTableText(MessageTextTable, kTextBadPort),
                       FindTableText(MessageTextTable, kTextSelectMfp), MB_OK | MB_ICONERROR);
    } else {
        // Stored only in the working copy; it is saved when a later OK succeeds.
        mfp_.SearchPortNumber = port;
        searchMfps(port, names, addresses);
        // Retries once, only when neither USB nor the first network search gave any name.
        if (names.isEmpty()) {
            searchMfps(port, names, addresses);
        }
    }

    const QString usb = FindTableText(LabelTextTable, kTextUsb);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, names.at(i));
        const QString address = i < addresses.size() ? addresses.at(i) : QString();
        // A row without an address is labelled USB, and onConfirm treats a row carrying that label
        // as a USB device.
        item->setText(1, address.isEmpty() ? usb : address);
    }
}

void CSelectMfpDlg::refuse(int textId, int captionId) {
    ShowMessageBox(runningHidden_ ? nullptr : this, FindTableText(MessageTextTable, textId),
                   FindTableText(MessageTextTable, captionId), MB_OK | MB_ICONERROR);
    if (runningHidden_ && progressWindow_ && progressWindow_->isVisible()) {
        progressWindow_->hide();
    }
}

bool CSelectMfpDlg::connectTest(bool& emptyKey) {
    // The USB path is keyed by the internal name, the network path by the address; an empty key
    // sends nothing.
    const QString key = mfp_.isUSB != 0 ? mfp_.deviceInternalName : mfp_.IPv4Address;
    emptyKey = key.isEmpty();
    if (emptyKey) {
        return false;
    }
    QStringList names;
    if (!runningHidden_) {
        // Only a result of 1 passes; a device code or no answer fails. The listing also refills
        // the path's BoxTable.
        return DeviceAccess::ListBoxes(mfp_, names) == 1;
    }
    // Behind the waiting window of start-up: the window stays painted while the device answers.
    bool listed = false;
    RunWhileWindowsPaint([this, &names, &listed] {
        listed = DeviceAccess::ListBoxes(mfp_, names) == 1;
    });
    return listed;
}

void CSelectMfpDlg::onConfirm() {
    readFields();

    if (hostMode_ == 0) {
        QTreeWidgetItem* item = nullptr;
        if (autoConfirm_ != 0) {
            // The automatic OK takes row 0, the preselected current device, whatever is selected.
            item = list_->topLevelItem(0);
        } else {
            const QList<QTreeWidgetItem*> selected = list_->selectedItems();
            item = selected.isEmpty() ? nullptr : selected.first();
        }
        if (item == nullptr) {
            refuse(kTextNoDeviceSelected, kTextSelectMfp);
            return;
        }
        mfp_.machineName = item->text(0);
        if (item->text(1) == FindTableText(LabelTextTable, kTextUsb)) {
            const int row = list_->indexOfTopLevelItem(item);
            mfp_.isUSB = 1;
            mfp_.deviceInternalName =
                row >= 0 && row < usbInternalNames_.size() ? usbInternalNames_.at(row) : QString();
            mfp_.IPv4Address.clear();
        } else {
            mfp_.isUSB = 0;
            mfp_.IPv4Address = item->text(1);
            mfp_.deviceInternalName.clear();
        }
    } else {
        if (hostText_.isEmpty()) {
            refuse(kTextEnterHost, kTextSelectMfp);
            return;
        }
        // A dotted quad is used as it is; any other text is resolved to an IPv4 address, and an
        // empty result refuses the OK.
        if (IsDottedQuad(hostText_)) {
            mfp_.IPv4Address = hostText_;
        } else {
            const QString address = ResolveHostToIPv4(hostText_);
            if (address.isEmpty()) {
                refuse(kTextNoAddress, kTextSelectMfp);
                return;
            }
            mfp_.IPv4Address = address;
        }
        mfp_.machineName.clear();
        mfp_.deviceInternalName.clear();
        mfp_.isUSB = 0;
    }

    std::uint16_t httpPort = 0;
    std::uint16_t searchPort = 0;
    // Both ports must parse; an empty text, for example, refuses the OK before any request.
    if (!ParsePortText(httpPortText_, httpPort) || !ParsePortText(searchPortText_, searchPort)) {
        refuse(kTextBadPort, kTextSelectMfp);
        return;
    }
    mfp_.httpPortNumber = httpPort;
    mfp_.SearchPortNumber = searchPort;

    bool emptyKey = false;
    if (connectTest(emptyKey)) {
        // The preference fields are copied only after a passing test; a refusal leaves the stored
        // info as it was but keeps the edits in mfp_ for the next attempt.
        mfp_.isNotShowDlg = doNotShow_;
        mfp_.isSpecifiedIPAddress = hostMode_;
        mfp_.SpecifiedIPAddress = hostText_;
        SetMFPInfo(mfp_);
        connectFailed_ = 0;
        endDialog(IDOK);
        return;
    }
    if (emptyKey) {
        refuse(kTextNoDeviceSelected, kTextSelectMfp);
    } else {
        refuse(kTextUnableToConnect, kTextCommunication);
    }
    // Set for an empty key as well as for a failed test.
    connectFailed_ = 1;
}

int SelectMfp(int autoConfirm, QWidget* progressWindow, AppSettings& settings, QWidget* owner) {
    CSelectMfpDlg dialog(autoConfirm, progressWindow, owner);
    if (dialog.exec() == IDOK) {
        settings.mfpInfo = GetMFPInfo();
        SettingInfo info = GetSettingInfo();
        // Host mode clears machineName, so the address serves as the name there.
        info.machineName = settings.mfpInfo.isSpecifiedIPAddress == 1
                               ? settings.mfpInfo.IPv4Address
                               : settings.mfpInfo.machineName;
        SetSettingInfo(info);
        return 1;
    }
    // After IDOK the result is 1; otherwise -1 when the last OK's connection test failed, else 0.
    return dialog.connectFailed() == 1 ? -1 : 0;
}
