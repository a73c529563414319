/*
 * The batch dialog lists the setup's documents newest first, each with a check box, beside the
 * folder, name template, output formats and options. Every row keeps its index into
 * setup_.documents, so sorting the list does not lose the link. updatePreview reruns on each
 * change to show the first file name and to enable Start. tickedInSaveOrder walks the rows
 * bottom-up to give oldest-first order, and request() builds a BatchRequest from it. Separate
 * getters expose the text recognition and archival choices, which request() leaves out.
 */
#include "ui/batch/batchdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/texts/owntextids.h"
#include "collect/documentfields.h"
#include "collect/filenametemplate.h"
#include "ui/batch/batchtexts.h"
#include "ui/uitexts.h"

namespace {

// Item data role holding a row's index into setup_.documents.
constexpr int kIndexRole = Qt::UserRole;

}  // namespace

// setup_ is kept because rows and the preview refer to its documents by index.
CBatchDlg::CBatchDlg(const BatchDialogSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup) {
    setWindowTitle(MessageText(kTextBatchTitle).arg(setup.boxName));
    setObjectName(QStringLiteral("batchDialog"));

    documents_ = new QTreeWidget(this);
    documents_->setObjectName(QStringLiteral("documents"));
    documents_->setHeaderLabels({MessageText(kTextBatchFileNumber), MessageText(kTextBatchDate),
                                 MessageText(kTextBatchPages), MessageText(kTextBatchColour)});
    documents_->setRootIsDecorated(false);
    documents_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    folder_ = new QLineEdit(setup.folder, this);
    folder_->setObjectName(QStringLiteral("folder"));
    auto* browse = new QPushButton(MessageText(kTextBatchBrowse), this);
    browse->setObjectName(QStringLiteral("browse"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);

    // An empty kept template falls back to kDefaultNameTemplate.
    template_ = new QLineEdit(setup.nameTemplate.isEmpty() ? QString::fromUtf16(kDefaultNameTemplate)
                                                           : setup.nameTemplate,
                              this);
    template_->setObjectName(QStringLiteral("template"));
    template_->setToolTip(QStringLiteral(
        "{box} {file} {date} {date:yyyy-MM-dd} {time} {time:HHmmss} {pages} {colour} {mfp} {n} {n:000}"));
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setTextFormat(Qt::PlainText);

    colourFormat_ = new QComboBox(this);
    colourFormat_->setObjectName(QStringLiteral("colourFormat"));
    colourFormat_->addItems({QStringLiteral("PDF"), MessageText(kTextBatchJpegPages)});
    // An out-of-range stored format picks the nearer entry: 2 becomes 1 (JPEG) and -1 becomes 0
    // (PDF).
    colourFormat_->setCurrentIndex(std::clamp(setup.colourFormat, 0, 1));
    monoFormat_ = new QComboBox(this);
    monoFormat_->setObjectName(QStringLiteral("monoFormat"));
    monoFormat_->addItems({QStringLiteral("PDF"), MessageText(kTextBatchMultiPageTiff)});
    monoFormat_->setCurrentIndex(std::clamp(setup.monoFormat, 0, 1));

    auto* form = new QFormLayout;
    form->addRow(MessageText(kTextBatchFolder), folderRow);
    form->addRow(MessageText(kTextBatchNames), template_);
    form->addRow(MessageText(kTextBatchFirstName), preview_);
    form->addRow(MessageText(kTextBatchColourDocuments), colourFormat_);
    form->addRow(MessageText(kTextBatchMonoDocuments), monoFormat_);

    auto* options = new QGroupBox(MessageText(kTextBatchOptions), this);
    optionsLayout_ = new QVBoxLayout(options);
    deleteAfterSave_ = new QCheckBox(MessageText(kTextBatchDeleteAfterSave), options);
    deleteAfterSave_->setObjectName(QStringLiteral("deleteAfterSave"));
    deleteAfterSave_->setChecked(setup.deleteAfterSave);
    optionsLayout_->addWidget(deleteAfterSave_);
    // Text recognition of PDF outputs, in the languages typed beside it.
    searchablePdf_ = new QCheckBox(MessageText(kTextBatchSearchablePdf), options);
    searchablePdf_->setObjectName(QStringLiteral("searchablePdf"));
    searchablePdf_->setChecked(setup.searchablePdf);
    languages_ = new QLineEdit(setup.languages, options);
    languages_->setObjectName(QStringLiteral("ocrLanguages"));
    languages_->setToolTip(MessageText(kTextBatchLanguagesTip));
    // The languages edit follows the check box, here and through the toggled connection below.
    languages_->setEnabled(setup.searchablePdf);
    connect(searchablePdf_, &QCheckBox::toggled, languages_, &QLineEdit::setEnabled);
    auto* recognition = new QHBoxLayout;
    recognition->addWidget(searchablePdf_);
    recognition->addWidget(languages_, 1);
    optionsLayout_->addLayout(recognition);
    archivalPdf_ = new QCheckBox(MessageText(kTextArchivalPdf), options);
    archivalPdf_->setObjectName(QStringLiteral("archivalPdf"));
    archivalPdf_->setChecked(setup.archivalPdf);
    optionsLayout_->addWidget(archivalPdf_);

    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(MessageText(kTextBatchStart), QDialogButtonBox::AcceptRole);
    start_->setObjectName(QStringLiteral("start"));
    start_->setDefault(true);
    buttons->addButton(MessageText(kTextBatchCancel), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(documents_, 1);
    layout->addLayout(form);
    layout->addWidget(options);
    layout->addWidget(buttons);

    // Filling before connecting itemChanged keeps each row's setCheckState from calling
    // updatePreview; it is called once afterwards.
    fillDocuments();
    connect(browse, &QPushButton::clicked, this, &CBatchDlg::browse);
    connect(template_, &QLineEdit::textChanged, this, &CBatchDlg::updatePreview);
    connect(folder_, &QLineEdit::textChanged, this, &CBatchDlg::updatePreview);
    connect(colourFormat_, &QComboBox::currentIndexChanged, this, &CBatchDlg::updatePreview);
    connect(monoFormat_, &QComboBox::currentIndexChanged, this, &CBatchDlg::updatePreview);
    connect(documents_, &QTreeWidget::itemChanged, this, &CBatchDlg::updatePreview);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updatePreview();
    resize(560, 520);
}

// Sorts indexes rather than entries, newest date first; stable_sort keeps equal dates in table
// order. Dates [5, 9, 5] give rows [1, 0, 2].
void CBatchDlg::fillDocuments() {
    std::vector<std::size_t> order(setup_.documents.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return DocumentDate(setup_.documents[a]) > DocumentDate(setup_.documents[b]);
    });
    for (const std::size_t i : order) {
        const DocumentEntry& entry = setup_.documents[i];
        auto* item = new QTreeWidgetItem(documents_);
        item->setText(0, DocumentFileNumber(entry));
        item->setText(1, DocumentTimestamp(entry));
        item->setText(2, QString::number(entry.pages));
        item->setText(3, MessageText(entry.imageFormat != 0 ? kTextBatchColour
                                                            : kTextBatchBlackAndWhite));
        item->setData(0, kIndexRole, static_cast<qulonglong>(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every document starts ticked.
        item->setCheckState(0, Qt::Checked);
    }
}

// Opens at the folder typed so far; a cancel returns an empty string and leaves the text
// unchanged.
void CBatchDlg::browse() {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, MessageText(kTextBatchChooseFolder), folder_->text());
    if (!chosen.isEmpty()) {
        folder_->setText(chosen);
    }
}

// Returns setup_.documents indexes of the ticked rows only. Rows [1, 0, 2], all ticked, give [2,
// 0, 1].
std::vector<std::size_t> CBatchDlg::tickedInSaveOrder() const {
    std::vector<std::size_t> ticked;
    // The list shows the newest first; the batch saves the oldest first.
    for (int row = documents_->topLevelItemCount() - 1; row >= 0; --row) {
        const QTreeWidgetItem* item = documents_->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked) {
            ticked.push_back(static_cast<std::size_t>(item->data(0, kIndexRole).toULongLong()));
        }
    }
    return ticked;
}

// Start is enabled only with no template fault, at least one ticked row and a non-blank folder. A
// fault is shown in red and ends the update.
void CBatchDlg::updatePreview() {
    const QString fault = TemplateFaultText(FindTemplateFault(template_->text()));
    const std::vector<std::size_t> ticked = tickedInSaveOrder();
    start_->setEnabled(fault.isEmpty() && !ticked.empty() && !folder_->text().trimmed().isEmpty());
    if (!fault.isEmpty()) {
        preview_->setText(fault);
        preview_->setStyleSheet(QStringLiteral("color: #b00020"));
        return;
    }
    preview_->setStyleSheet(QString());
    if (ticked.empty()) {
        preview_->setText(MessageText(kTextBatchNoneTicked));
        return;
    }
    // The preview names the oldest ticked document, as counter 1, since it is saved first.
    const DocumentEntry& first = setup_.documents[ticked.front()];
    const TemplateFields fields = DocumentTemplateFields(first, setup_.boxName, setup_.mfpLabel, 1);
    const bool colour = first.imageFormat != 0;
    // A colour document as JPEG gets "-1.jpg" for its first page, mono as TIFF gets ".tif", and
    // either as PDF gets ".pdf".
    const QString extension = colour ? (colourFormat_->currentIndex() == 1 ? QStringLiteral("-1.jpg")
                                                                           : QStringLiteral(".pdf"))
                                     : (monoFormat_->currentIndex() == 1 ? QStringLiteral(".tif")
                                                                         : QStringLiteral(".pdf"));
    preview_->setText(ExpandTemplate(template_->text(), fields) + extension);
}

// Returns the label as shown, which may be a template fault or the none-ticked text rather than a
// file name.
QString CBatchDlg::previewText() const {
    return preview_->text();
}

bool CBatchDlg::searchablePdf() const {
    return searchablePdf_->isChecked();
}

bool CBatchDlg::archivalPdf() const {
    return archivalPdf_->isChecked();
}

QString CBatchDlg::languages() const {
    return languages_->text().trimmed();
}

// Fills only what the dialog holds: file ids in save order, the trimmed folder, the template as
// typed, both format indexes and the delete flag. RunBatchCommand adds the MFP, box, password and
// steps.
BatchRequest CBatchDlg::request() const {
    BatchRequest request;
    for (const std::size_t i : tickedInSaveOrder()) {
        request.fileIds.push_back(setup_.documents[i].fileId);
    }
    request.destination = folder_->text().trimmed();
    request.nameTemplate = template_->text();
    request.colourFormat = colourFormat_->currentIndex();
    request.monoFormat = monoFormat_->currentIndex();
    request.deleteAfterSave = deleteAfterSave_->isChecked();
    return request;
}
