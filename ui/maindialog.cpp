/*
 * Builds and runs the program's main window, which has two sets of controls below a menu bar that
 * is not native. The advanced set holds the box tree, document list, preview and page range; the
 * simple set holds a document's details and destination, placed at template coordinates. The
 * constructor builds the menus and both layouts and routes each command id to its handler.
 * onInitDialog then puts in the localized texts, loads the settings, sizes the list and window,
 * and chooses the mode. readFields copies the controls' values into member fields and writeFields
 * puts them back, so handlers read, change the fields and write. OnExit empties the work folders
 * and saves the settings before the window ends.
 */
#include "ui/maindialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>

#include "app/folders/workfolders.h"
#include "app/settings/profilefilename.h"
#include "app/settings/settingsstore.h"
#include "app/texts/localizedialog.h"
#include "app/texts/owntextids.h"
#include "ui/elidedlabel.h"
#include "ui/icons.h"
#include "ui/imagepane.h"
#include "ui/progress/progressdialog.h"
#include "ui/uitexts.h"
#include "ui/updowncontrol.h"

namespace {

// Caption tables applied at opening: the advanced controls first, then the simple ones, so
// the window caption ends as the simple table's.
const CaptionTable kAdvancedCaptions = {
    {0, 10101},
    {CMainDlg::IdPreviewCheck, 10102},
    {CMainDlg::IdDeleteAfterSave, 10103},
    {CMainDlg::IdRangeAll, 10104},
    {CMainDlg::IdRangeCurrent, 10105},
    {CMainDlg::IdRangePages, 10106},
    {CMainDlg::IdSave, 10107},
    {CMainDlg::IdExit, 10108},
    {CMainDlg::IdRefresh, 10109},
    {CMainDlg::IdPageRangeGroup, 10006},
    {CMainDlg::IdEraseGroup, 10007},
    {-1, 0},
};

const CaptionTable kSimpleCaptions = {
    {0, 11201},
    {CMainDlg::IdDocumentGroup, 11001},
    {CMainDlg::IdDeviceNameLabel, 11002},
    {CMainDlg::IdBoxNameLabel, 11003},
    {CMainDlg::IdFileNumberLabel, 11004},
    {CMainDlg::IdDateTimeLabel, 11005},
    {CMainDlg::IdPagesLabel, 11006},
    {CMainDlg::IdColourLabel, 11007},
    {CMainDlg::IdDestinationGroup, 11008},
    {CMainDlg::IdFolderLabel, 11009},
    {CMainDlg::IdFormatLabel, 11010},
    {CMainDlg::IdSimpleSave, 11101},
    {CMainDlg::IdSimpleExit, 11102},
    {-1, 0},
};

// The document list's columns: title text id and width in pixels.
struct ListColumn {
    int textId;
    int width;
};
// Four columns in header order, matching setColumnCount(4) and the four-column loop in
// onInitDialog, which scales these widths.
constexpr ListColumn kListColumns[] = {{10001, 80}, {10002, 130}, {10003, 70}, {10004, 90}};

QRegularExpressionValidator* DigitsValidator(QObject* parent, int maxLength) {
    // The pattern accepts up to maxLength ASCII digits, and also the empty text: for maxLength 4
    // it is [0-9]{0,4}. The validator is owned by parent.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), parent);
}

// A number at the start of `text`, or 0 when it does not start with a digit.
int LeadingNumber(const QString& text) {
    // At most 9 digits are read, so toInt cannot leave the int range: "0012x" gives 12.
    qsizetype digits = 0;
    while (digits < text.size() && digits < 9 && text[digits].isDigit()) {
        ++digits;
    }
    return digits == 0 ? 0 : text.left(digits).toInt();
}

}  // namespace

CMainDlg::CMainDlg(QWidget* parent) : DialogFrame(parent) {
    setWindowTitle(QStringLiteral("Velnor"));
    // A fixed-size frame: the window's size comes from the code, not from dragging its border.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setTemplateFont(9);

    // The menu bar takes the top of the window; the controls sit at their template places
    // below it.
    buildMenus();
    // The template's 412 by 266 dialog units, in pixels. The window adds the menu bar's height
    // above this area.
    const QRect templateArea = mapDialogRect(QRect(0, 0, 412, 266));
    menuHeight_ = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, templateArea.width(), menuHeight_);
    buildAdvancedLayout();
    buildSimpleLayout();
    resize(templateArea.width(), menuHeight_ + templateArea.height());

    // Commands are connected last, as connectCommands reaches into the edits and the list that the
    // layouts build.
    connectCommands();
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::buildAdvancedLayout() {
    // Each advanced control is collected so onInitDialog can grow the set to fit its texts.
    auto track = [this](QWidget* widget) {
        advancedControls_.append(widget);
        return widget;
    };

    boxTree_ = place<QTreeWidget>(IdBoxTree, QRect(7, 7, 65, 156));
    boxTree_->setHeaderHidden(true);
    boxTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    boxTree_->setIconSize(QSize(16, 16));
    boxTree_->setIndentation(14);
    // Clicks on the tree are taken from its viewport in eventFilter, which calls OnTreeClicked on
    // a left-button release.
    boxTree_->viewport()->installEventFilter(this);
    track(boxTree_);

    documentList_ = place<QTreeWidget>(IdDocumentList, QRect(78, 7, 214, 156));
    documentList_->setRootIsDecorated(false);
    documentList_->setUniformRowHeights(true);
    documentList_->setSelectionMode(QAbstractItemView::SingleSelection);
    documentList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting and header clicks are off, so the rows stay in the order FillDocumentList gives,
    // last document first.
    documentList_->setSortingEnabled(false);
    documentList_->setIconSize(QSize(16, 16));
    // A right click emits customContextMenuRequested, which connectCommands routes to
    // OnListRightClick.
    documentList_->setContextMenuPolicy(Qt::CustomContextMenu);
    documentList_->header()->setSectionsClickable(false);
    documentList_->header()->setSectionsMovable(false);
    documentList_->setColumnCount(4);
    track(documentList_);

    previewCheck_ =
        place<QCheckBox>(IdPreviewCheck, QRect(311, 130, 93, 10), QStringLiteral("Preview"));
    track(previewCheck_);
    auto* previous = place<QPushButton>(IdPreviousPage, QRect(302, 145, 11, 14));
    previous->setIcon(VelnorIcon(IconPreviousPage));
    // Not auto-default, so focus on a page button does not take the default away from Save.
    previous->setAutoDefault(false);
    track(previous);
    auto* next = place<QPushButton>(IdNextPage, QRect(335, 145, 10, 14));
    next->setIcon(VelnorIcon(IconNextPage));
    next->setAutoDefault(false);
    track(next);
    pageEdit_ = place<QLineEdit>(IdPageEdit, QRect(313, 146, 21, 14));
    pageEdit_->setAlignment(Qt::AlignCenter);
    // The filter lets Enter and losing focus finish a typed page number.
    pageEdit_->installEventFilter(this);
    track(pageEdit_);

    auto* rangeGroupBox =
        place<QGroupBox>(IdPageRangeGroup, QRect(22, 170, 166, 63), QStringLiteral("Page Range"));
    track(rangeGroupBox);
    rangeGroup_ = new QButtonGroup(this);
    const std::pair<int, const char*> ranges[] = {
        {IdRangeAll, "All"}, {IdRangeCurrent, "Current page"}, {IdRangePages, "Pages"}};
    const QRect rangeRects[] = {QRect(27, 182, 55, 10), QRect(27, 197, 75, 10),
                                QRect(27, 212, 56, 10)};
    for (int i = 0; i < 3; ++i) {
        auto* radio = place<QRadioButton>(ranges[i].first, rangeRects[i],
                                          QString::fromLatin1(ranges[i].second));
        // Group ids 0 to 2 follow ranges[]; pageRange_ stores this id.
        rangeGroup_->addButton(radio, i);
        track(radio);
    }
    fromEdit_ = place<QLineEdit>(IdFromPage, QRect(85, 211, 33, 14));
    fromEdit_->setValidator(DigitsValidator(fromEdit_, 4));
    fromEdit_->setMaxLength(4);
    track(fromEdit_);
    fromUpDown_ = place<CUpDownCtrl>(IdFromUpDown, QRect(115, 222, 10, 14));
    fromUpDown_->setBuddy(fromEdit_);
    track(fromUpDown_);
    rangeDash_ = place<QLabel>(-1, QRect(123, 214, 8, 8), QStringLiteral("-"));
    rangeDash_->setAlignment(Qt::AlignCenter);
    track(rangeDash_);
    toEdit_ = place<QLineEdit>(IdToPage, QRect(132, 211, 32, 14));
    toEdit_->setValidator(DigitsValidator(toEdit_, 4));
    toEdit_->setMaxLength(4);
    track(toEdit_);
    toUpDown_ = place<CUpDownCtrl>(IdToUpDown, QRect(167, 221, 10, 14));
    toUpDown_->setBuddy(toEdit_);
    track(toUpDown_);
    // Bound to its edit, an up-down control takes the right end of the edit's rectangle and
    // the edit gives up that width.
    for (auto [upDown, edit] : {std::pair{fromUpDown_, fromEdit_}, std::pair{toUpDown_, toEdit_}}) {
        // Example: an edit at x 100 and 50 wide, with a 15-wide control, gives the control x 135
        // to 149 and leaves the edit 35 wide.
        const QRect field = edit->geometry();
        const int width = upDown->width();
        upDown->setGeometry(field.right() + 1 - width, field.top(), width, field.height());
        edit->setGeometry(field.left(), field.top(), field.width() - width, field.height());
    }

    track(place<QGroupBox>(IdEraseGroup, QRect(195, 171, 119, 30),
                           QStringLiteral("Erase document(s)")));
    deleteCheck_ = place<QCheckBox>(IdDeleteAfterSave, QRect(202, 182, 110, 11),
                                    QStringLiteral("Delete after save"));
    track(deleteCheck_);
    auto* save = place<QPushButton>(IdSave, QRect(192, 245, 69, 14), QStringLiteral("Save"));
    save->setDefault(true);
    track(save);
    track(place<QPushButton>(IdRefresh, QRect(268, 245, 65, 14), QStringLiteral("Refresh")));
    track(place<QPushButton>(IdExit, QRect(340, 245, 64, 14), QStringLiteral("Exit")));
    previewPane_ = place<CImagePane>(IdPreviewPane, QRect(299, 7, 105, 122));
    // The pane paints by calling DrawPreviewImage.
    previewPane_->setDrawRoutine([this](QPainter& painter) { DrawPreviewImage(painter); });
    track(previewPane_);
    pageCountLabel_ = place<QLabel>(IdPageCount, QRect(359, 147, 45, 8));
    track(pageCountLabel_);

    // Moved to the bottom of the stacking order, so no group box covers a control placed inside
    // its rectangle.
    for (QGroupBox* box : findChildren<QGroupBox*>()) {
        box->lower();
    }
}

void CMainDlg::buildSimpleLayout() {
    auto track = [this](QWidget* widget) {
        simpleControls_.append(widget);
        return widget;
    };
    track(place<QGroupBox>(IdDocumentGroup, QRect(7, 2, 175, 92),
                           QStringLiteral("Document Information")));
    // Each row pairs a caption label with the value label beside it.
    struct Row {
        int labelId;
        QRect label;
        const char* text;
        int valueId;
        QRect value;
    };
    const Row rows[] = {
        {IdDeviceNameLabel, QRect(14, 15, 54, 8), "Device Name:", IdSimpleDeviceName,
         QRect(77, 14, 98, 8)},
        {IdBoxNameLabel, QRect(14, 27, 56, 8), "Box Name:", IdSimpleBoxName, QRect(77, 27, 76, 8)},
        {IdFileNumberLabel, QRect(14, 40, 55, 8), "File Number:", IdSimpleFileNumber,
         QRect(77, 40, 57, 8)},
        {IdDateTimeLabel, QRect(14, 53, 55, 8), "Date/Time:", IdSimpleDateTime,
         QRect(77, 53, 96, 8)},
        {IdPagesLabel, QRect(15, 66, 53, 8), "Pages:", IdSimplePages, QRect(77, 66, 56, 8)},
        {IdColourLabel, QRect(15, 79, 55, 8), "B/W / Color:", IdSimpleColour, QRect(77, 79, 57, 8)},
    };
    for (const Row& row : rows) {
        track(place<QLabel>(row.labelId, row.label, QString::fromLatin1(row.text)));
        // Values are elided labels: a long device text is cut with an ellipsis rather than
        // widening the window.
        track(place<CElidedLabel>(row.valueId, row.value, QString()));
    }
    track(place<QGroupBox>(IdDestinationGroup, QRect(7, 96, 175, 42),
                           QStringLiteral("Destination Information")));
    track(
        place<QLabel>(IdFolderLabel, QRect(14, 109, 55, 8), QStringLiteral("Destination Folder:")));
    simpleFolder_ = place<QLineEdit>(IdSimpleFolder, QRect(74, 106, 100, 14));
    // The folder is only shown here, not edited.
    simpleFolder_->setReadOnly(true);
    track(simpleFolder_);
    track(place<QLabel>(IdFormatLabel, QRect(15, 122, 55, 8), QStringLiteral("File Format:")));
    track(place<CElidedLabel>(IdSimpleFormat, QRect(77, 122, 95, 8), QString()));
    track(place<QPushButton>(IdSimpleSave, QRect(33, 141, 50, 14), QStringLiteral("Save")));
    track(place<QPushButton>(IdSimpleExit, QRect(105, 141, 49, 14), QStringLiteral("Exit")));
    // Only the simple layout's group boxes are lowered here; buildAdvancedLayout lowered the
    // others.
    for (QWidget* widget : simpleControls_) {
        if (qobject_cast<QGroupBox*>(widget)) {
            widget->lower();
        }
    }
}

void CMainDlg::buildMenus() {
    menuBar_ = new QMenuBar(this);
    // Not native, so the bar stays inside the window, where the constructor measures its height
    // and sets its place.
    menuBar_->setNativeMenuBar(false);
    // The order of the popups matters: onInitDialog renames the first two by their position.
    QMenu* settings = menuBar_->addMenu(QStringLiteral("Settings"));
    settings->addAction(QStringLiteral("Select MFP"))->setObjectName(idName(IdMenuSelectMfp));
    settings->addAction(QStringLiteral("Basic Settings"))
        ->setObjectName(idName(IdMenuBasicSettings));
    QAction* searchable = settings->addAction(MessageText(kTextMenuSearchablePdf));
    searchable->setObjectName(idName(IdMenuSearchablePdf));
    // Checkable: the mark shows whether searchable PDF output is on, and onInitDialog sets it from
    // the saved settings.
    searchable->setCheckable(true);
    QAction* archival = settings->addAction(MessageText(kTextArchivalPdf));
    archival->setObjectName(idName(IdMenuArchivalPdf));
    archival->setCheckable(true);
    QMenu* modeChange = menuBar_->addMenu(QStringLiteral("Mode Change"));
    for (int id : {IdMenuAdvancedMode, IdMenuSimpleMode}) {
        QAction* action =
            modeChange->addAction(id == IdMenuAdvancedMode ? QStringLiteral("Advance Mode")
                                                           : QStringLiteral("Simple Mode"));
        action->setObjectName(idName(id));
        action->setCheckable(true);
    }
    // A plain action on the bar itself, not a popup.
    menuBar_->addAction(MessageText(kTextMenuSaveDocuments))
        ->setObjectName(idName(IdMenuSaveDocuments));
    // This platform has no window system menu to extend; its "About" item sits at the end of
    // the menu bar and carries the system command id.
    menuBar_->addAction(QStringLiteral("About"))->setObjectName(idName(IdSystemAbout));
}

void CMainDlg::connectCommands() {
    onCommand(IdSave, [this] { OnSave(); });
    onCommand(IdSimpleSave, [this] { OnSave(); });
    // Exit goes through onCancel, which reaches OnExit and its saving and folder clearing.
    onCommand(IdExit, [this] { onCancel(); });
    onCommand(IdSimpleExit, [this] { onCancel(); });
    onCommand(IdRefresh, [this] { RefreshView(false); });
    onCommand(IdMenuBasicSettings, [this] { OnBasicSettings(); });
    onCommand(IdMenuSelectMfp, [this] { OnSelectMfp(); });
    onCommand(IdMenuSearchablePdf, [this] { OnSearchablePdf(); });
    onCommand(IdMenuArchivalPdf, [this] { OnArchivalPdf(); });
    onCommand(IdMenuAdvancedMode, [this] {
        SetMode(ModeAdvanced);
        ApplyModeMenu();  // a click on a checkable item toggles it; put the marks back
    });
    onCommand(IdMenuSimpleMode, [this] {
        // Simple mode goes through the preparing window, as it does at opening when the settings
        // ask for it.
        SwitchToSimpleModeWithPreparingWindow();
        ApplyModeMenu();
    });
    onCommand(IdMenuDelete, [this] { DeleteSelectedDocument(); });
    onCommand(IdMenuSaveDocuments, [this] { OnSaveDocuments(); });
    onCommand(IdSystemAbout, [this] { OnSystemCommand(IdSystemAbout); });
    // All three range buttons run one handler.
    for (int id : {IdRangeAll, IdRangeCurrent, IdRangePages}) {
        onCommand(id, [this] { OnPageRangeChoice(); });
    }
    onCommand(IdPreviewCheck, [this] { OnPreviewToggled(); });
    onCommand(IdPreviousPage, [this] { OnPreviousPage(); });
    onCommand(IdNextPage, [this] { OnNextPage(); });

    // textEdited fires only on the user's typing, so writeFields setting these texts does not run
    // the handlers.
    connect(pageEdit_, &QLineEdit::textEdited, this, [this] { OnPageEditChanged(); });
    connect(fromEdit_, &QLineEdit::textEdited, this, [this] { OnRangeEditChanged(IdFromPage); });
    connect(toEdit_, &QLineEdit::textEdited, this, [this] { OnRangeEditChanged(IdToPage); });
    // The two flags tell the handler whether rows were selected and whether rows were deselected.
    connect(documentList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                OnListSelectionChanged(!selected.isEmpty(), !deselected.isEmpty());
            });
    connect(documentList_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { OnListRightClick(position); });
}

void CMainDlg::onInitDialog() {
    LocalizeDialog(this, kAdvancedCaptions);
    LocalizeDialog(this, kSimpleCaptions);

    // Menu texts: the two popups by position, the items by command id.
    const QList<QAction*> popups = menuBar_->actions();
    // Positions 0 and 1 are the Settings and Mode Change popups, in the order buildMenus adds
    // them.
    popups[0]->setText(LocalizedText(30001));
    popups[1]->setText(LocalizedText(30101));
    const std::pair<int, int> items[] = {{IdMenuSelectMfp, 30302},
                                         {IdMenuBasicSettings, 30301},
                                         {IdMenuAdvancedMode, 30303},
                                         {IdMenuSimpleMode, 30304},
                                         {IdSystemAbout, 30401}};
    for (auto [id, textId] : items) {
        control<QAction>(id)->setText(LocalizedText(textId));
    }
    // The window opens with the advanced item checked and disabled, and the simple item free to
    // choose.
    control<QAction>(IdMenuAdvancedMode)->setChecked(true);
    control<QAction>(IdMenuAdvancedMode)->setEnabled(false);
    control<QAction>(IdMenuSimpleMode)->setChecked(false);
    control<QAction>(IdMenuSimpleMode)->setEnabled(true);
    // The current and at-open copies both take the loaded settings. OnExit writes them back only
    // when they differ.
    searchablePdf_ = searchablePdfAtOpen_ = ocr::LoadSearchablePdfSettings(ProfileFileName());
    control<QAction>(IdMenuSearchablePdf)->setChecked(searchablePdf_.enabled);
    archivalPdf_ = archivalPdfAtOpen_ = archive::LoadArchivalPdfSettings(ProfileFileName());
    control<QAction>(IdMenuArchivalPdf)->setChecked(archivalPdf_.enabled);

    setWindowIcon(VelnorIcon(IconProgram));
    growToFitTexts(advancedControls_);
    growToFitTexts(simpleControls_);

    // The device record is synced into both record_ and device_, which the list and batch calls
    // use.
    record_.mfpInfo = device_ = SyncFromCurrent(record_.mfpInfo);
    settings_ = SyncFromCurrent(record_.settingInfo);
    password_ = SyncFromCurrent(record_.passwordInfo);

    // The work folders are created and their paths kept, and the save and preview folders are
    // emptied at opening.
    CreateWorkFolders();
    saveFolder_ = QString::fromStdU16String(SaveFolder());
    previewFolder_ = QString::fromStdU16String(PreviewFolder());
    settingFolder_ = QString::fromStdU16String(SettingFolder());
    ClearFolder(SaveFolder());
    ClearFolder(PreviewFolder());

    QStringList titles;
    for (const ListColumn& column : kListColumns) {
        titles.append(LocalizedText(column.textId));
    }
    documentList_->setHeaderLabels(titles);
    // The widths are pixels of the template's dialog font, whose average character is 6 pixels
    // wide: they scale with the font as dialog units do, and each holds at least its title.
    // The list grows to show every column whole, with room for a vertical scroll bar.
    const int characterWidth = dialogBaseUnits().width();
    QHeaderView* header = documentList_->header();
    int columnsWidth = 0;
    for (int i = 0; i < 4; ++i) {
        documentList_->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = titles.at(i);
        const int titleWidth =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
                .width();
        // Multiplying before dividing keeps the scaling exact to the pixel. With 7-pixel
        // characters, 130 becomes 130*7/6 = 151, or the title's width if that is larger.
        const int width = std::max(kListColumns[i].width * characterWidth / 6, titleWidth);
        documentList_->setColumnWidth(i, width);
        columnsWidth += width;
    }
    // Example: columns of 380 pixels in all, frames 1 pixel each and a 17-pixel scroll bar need
    // 399 pixels.
    growControl(documentList_,
                columnsWidth + 2 * documentList_->frameWidth() +
                    documentList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                        documentList_),
                advancedControls_);
    // The layouts may have grown: their sizes are measured again.
    modeSizes_.fill(0);
    MeasureModeSizes();

    // These start disabled; selecting a document enables the page controls.
    for (int id :
         {IdFromPage, IdToPage, IdFromUpDown, IdToUpDown, IdPreviousPage, IdNextPage, IdPageEdit}) {
        control(id)->setEnabled(false);
    }
    // The delete choice starts from the settings; writeFields at the end shows it.
    deleteAfterSave_ = settings_.DeleteFile;

    pageEdit_->setMaxLength(4);
    pageEdit_->setValidator(DigitsValidator(pageEdit_, 4));
    for (QLineEdit* edit : {fromEdit_, toEdit_, pageEdit_}) {
        // Input methods are off and a digits hint is given, so the edits take plain digits,
        // matching their validators.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }

    // A dialog opens centred on the desktop's work area; mode switches then keep that centre.
    if (const QScreen* display = screen()) {
        // Example: a work area at x 0 that is 1920 wide, with a 640-wide frame, puts the window at
        // x 640.
        const QRect work = display->availableGeometry();
        move(work.left() + (work.width() - frameGeometry().width()) / 2,
             work.top() + (work.height() - frameGeometry().height()) / 2);
    }
    // The saved mode decides which layout the window opens with.
    if (settings_.SimpleMode != 0) {
        SwitchToSimpleModeWithPreparingWindow();
    } else {
        SetMode(ModeAdvanced);
    }
    // Last, all fields are put into the controls.
    writeFields();
}

void CMainDlg::readFields() {
    const QString page = pageEdit_->text();
    // An empty page edit reads as page 0; otherwise its leading digits are used.
    currentPage_ = page.isEmpty() ? 0 : LeadingNumber(page);
    // checkedId gives -1 when no range button is checked.
    pageRange_ = rangeGroup_->checkedId();
    // At most 4 characters are kept, the edits' maximum length.
    fromText_ = fromEdit_->text().left(4);
    toText_ = toEdit_->text().left(4);
    previewOn_ = previewCheck_->isChecked() ? 1 : 0;
    deleteAfterSave_ = deleteCheck_->isChecked() ? 1 : 0;
    // The labels' texts are read back too, so writeFields puts the same texts back unless a
    // handler changed the fields.
    pageCountText_ = pageCountLabel_->text();
    simpleDeviceText_ = control<QLabel>(IdSimpleDeviceName)->text();
    simpleBoxText_ = control<QLabel>(IdSimpleBoxName)->text();
    simpleFileNumberText_ = control<QLabel>(IdSimpleFileNumber)->text();
    simpleDateText_ = control<QLabel>(IdSimpleDateTime)->text();
    simplePagesText_ = control<QLabel>(IdSimplePages)->text();
    simpleColourText_ = control<QLabel>(IdSimpleColour)->text();
    simpleFormatText_ = control<QLabel>(IdSimpleFormat)->text();
    simpleFolderText_ = simpleFolder_->text();
}

void CMainDlg::writeFields() {
    // Written as a number, so page 0 shows as "0" rather than an empty edit.
    pageEdit_->setText(QString::number(static_cast<unsigned>(currentPage_)));
    // With pageRange_ at -1, no button matches and the range buttons are left as they are.
    if (QAbstractButton* button = rangeGroup_->button(pageRange_)) {
        setCheckedQuietly(button, true);
    }
    fromEdit_->setText(fromText_);
    toEdit_->setText(toText_);
    setCheckedQuietly(previewCheck_, previewOn_ != 0);
    setCheckedQuietly(deleteCheck_, deleteAfterSave_ != 0);
    pageCountLabel_->setText(pageCountText_);
    control<QLabel>(IdSimpleDeviceName)->setText(simpleDeviceText_);
    control<QLabel>(IdSimpleBoxName)->setText(simpleBoxText_);
    control<QLabel>(IdSimpleFileNumber)->setText(simpleFileNumberText_);
    control<QLabel>(IdSimpleDateTime)->setText(simpleDateText_);
    control<QLabel>(IdSimplePages)->setText(simplePagesText_);
    control<QLabel>(IdSimpleColour)->setText(simpleColourText_);
    control<QLabel>(IdSimpleFormat)->setText(simpleFormatText_);
    simpleFolder_->setText(simpleFolderText_);
}

void CMainDlg::onOK() {
    OnSave();
}

void CMainDlg::OnSave() {
    if (mode_ == ModeSimple) {
        // The save follows the layout shown: simple or advanced.
        StartSimpleSave();
    } else {
        StartSave();
    }
}

void CMainDlg::onCancel() {
    OnExit();
}

void CMainDlg::OnExit() {
    // The folders are created again before they are emptied, and the settings are saved before the
    // window ends.
    CreateWorkFolders();
    ClearFolder(SaveFolder());
    ClearFolder(PreviewFolder());
    SaveSettings(record_);
    // The searchable and archival PDF settings are written only when they differ from what was
    // loaded at opening.
    if (searchablePdf_ != searchablePdfAtOpen_) {
        ocr::SaveSearchablePdfSettings(ProfileFileName(), searchablePdf_);
    }
    if (archivalPdf_ != archivalPdfAtOpen_) {
        archive::SaveArchivalPdfSettings(ProfileFileName(), archivalPdf_);
    }
    // Ends the dialog with IDCANCEL.
    endDialog(IDCANCEL);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pageEdit_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter in the page edit goes to the edit alone: it shows the typed page and
                // never runs Save.
                OnPageEditDone();
                // Returning true stops the key here, before the edit could pass it on to the
                // dialog.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the edit also finishes the page, but the event still goes on to the edit.
            OnPageEditDone();
        }
    } else if (watched == boxTree_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release counts as a click on the box tree; the position is in
        // viewport coordinates.
        if (mouse->button() == Qt::LeftButton) {
            OnTreeClicked(mouse->position().toPoint());
        }
    }
    // Every other event, and the ones above that were handled without being consumed, goes on to
    // DialogFrame.
    return DialogFrame::eventFilter(watched, event);
}
