#include "ui/batch/batchsummarydialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

CBatchSummaryDlg::CBatchSummaryDlg(const BatchResult& result, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Save Documents"));
    setObjectName(QStringLiteral("batchSummary"));
    auto* message = new QLabel(result.message, this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    // A journal that could not serve: said on its own line, as the next run saves all again.
    QLabel* journal = nullptr;
    if (!result.journalProblem.isEmpty()) {
        journal = new QLabel(result.journalProblem, this);
        journal->setObjectName(QStringLiteral("journalProblem"));
        journal->setWordWrap(true);
        journal->setTextFormat(Qt::PlainText);
        QFont bold = journal->font();
        bold.setBold(true);
        journal->setFont(bold);
    }
    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("results"));
    list->setHeaderLabels({QStringLiteral("File number"), QStringLiteral("Result")});
    list->setRootIsDecorated(false);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (const DocumentResult& doc : result.documents) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, doc.fileNumber.isEmpty() ? QString::number(doc.fileId) : doc.fileNumber);
        item->setText(1, ResultText(doc));
        item->setToolTip(1, item->text(1));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    if (journal != nullptr) {
        layout->addWidget(journal);
    }
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    resize(560, 360);
}

QString CBatchSummaryDlg::ResultText(const DocumentResult& doc) {
    QString text;
    switch (doc.kind) {
        case DocumentResult::Saved: {
            QStringList names;
            for (const DocumentResult::File& file : doc.files) {
                names.append(QFileInfo(file.path).fileName());
            }
            text = QStringLiteral("Saved to %1").arg(names.join(QStringLiteral(", ")));
            break;
        }
        case DocumentResult::AlreadySaved:
            text = QStringLiteral("Already saved");
            break;
        case DocumentResult::Failed:
            return QStringLiteral("Failed: %1; kept in the box").arg(doc.reason);
    }
    if (doc.deleted) {
        text += QStringLiteral("; deleted from the box");
    } else if (doc.deleteFailed) {
        text += QStringLiteral("; not deleted: %1").arg(doc.reason);
    }
    return text;
}
