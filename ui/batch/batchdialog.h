#pragma once
// The batch dialog: which documents of the open box to save (a check list, newest first, all
// ticked), where (destination folder with Browse), under which names (template with a live preview
// of the first name), in which formats, and whether to delete them after saving. Start accepts it.

#include <QDialog>
#include <QString>

#include <vector>

#include "collect/batchrequest.h"
#include "device/devicetables.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

// What the dialog starts with.
struct BatchDialogSetup {
    QString boxName;
    QString mfpLabel;
    std::vector<DocumentEntry> documents;  // the box's listing
    QString folder;                        // destination shown first
    QString nameTemplate;                  // empty: the default template
    int colourFormat = 0;
    int monoFormat = 0;
    bool deleteAfterSave = false;
    bool searchablePdf = false;           // text recognition of PDF outputs
    QString languages = QStringLiteral("eng");
    bool archivalPdf = false;             // PDF outputs as PDF/A-1b
};

class CBatchDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CBatchDlg(const BatchDialogSetup& setup, QWidget* parent = nullptr);

    // The request as chosen: fileIds (ticked, oldest first), destination, nameTemplate, formats
    // and deleteAfterSave; the MFP and box fields are left to the caller.
    BatchRequest request() const;

    // Searchable PDF as chosen: whether it is ticked, and the languages ("eng+deu").
    bool searchablePdf() const;
    QString languages() const;
    // Archival PDF (PDF/A-1b) as chosen.
    bool archivalPdf() const;

    // The box holding the options (delete after save); further options are added to its layout.
    QVBoxLayout* optionsLayout() const { return optionsLayout_; }

    // The preview of the first file name, or the template's fault, as shown.
    QString previewText() const;

  private:
    void fillDocuments();
    void browse();
    void updatePreview();
    std::vector<std::size_t> tickedInSaveOrder() const;

    BatchDialogSetup setup_;
    QTreeWidget* documents_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLineEdit* template_ = nullptr;
    QLabel* preview_ = nullptr;
    QComboBox* colourFormat_ = nullptr;
    QComboBox* monoFormat_ = nullptr;
    QCheckBox* deleteAfterSave_ = nullptr;
    QCheckBox* searchablePdf_ = nullptr;
    QLineEdit* languages_ = nullptr;
    QCheckBox* archivalPdf_ = nullptr;
    QVBoxLayout* optionsLayout_ = nullptr;
    QPushButton* start_ = nullptr;
};
