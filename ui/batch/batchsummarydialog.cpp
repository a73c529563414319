/*
 * Builds the end-of-batch window: the run's summary line, a bold line when the journal had a
 * problem, and one row for each document. Each row holds the document's file number and the text
 * from ResultText. ResultText picks the row's words from the document's kind, then wraps them with
 * the delete outcome.
 */
#include "ui/batch/batchsummarydialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/texts/owntextids.h"
#include "ui/batch/batchtexts.h"
#include "ui/uitexts.h"

CBatchSummaryDlg::CBatchSummaryDlg(const BatchResult& result, QWidget* parent) : QDialog(parent) {
    setWindowTitle(MessageText(kTextBatchCaption));
    setObjectName(QStringLiteral("batchSummary"));
    auto* message = new QLabel(BatchSummaryText(result), this);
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
    list->setHeaderLabels({MessageText(kTextBatchFileNumber), MessageText(kTextBatchResult)});
    list->setRootIsDecorated(false);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (const DocumentResult& doc : result.documents) {
        auto* item = new QTreeWidgetItem(list);
        // A document without a file number is listed by its file id instead.
        item->setText(0, doc.fileNumber.isEmpty() ? QString::number(doc.fileId) : doc.fileNumber);
        item->setText(1, ResultText(doc));
        // The tooltip holds the whole text when the column is too narrow to show it.
        item->setToolTip(1, item->text(1));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    if (journal != nullptr) {
        layout->addWidget(journal);
    }
    // Stretch factor 1 gives the list all the height the labels and buttons leave.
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
            // Only the file names are listed, without their folders, joined by commas.
            for (const DocumentResult::File& file : doc.files) {
                names.append(QFileInfo(file.path).fileName());
            }
            text = MessageText(kTextBatchSavedTo).arg(names.join(QStringLiteral(", ")));
            break;
        }
        case DocumentResult::AlreadySaved:
            text = MessageText(kTextBatchAlreadySaved);
            break;
        case DocumentResult::Failed:
            // A failed document returns here, so no delete outcome is added to its row.
            return MessageText(kTextBatchFailed).arg(doc.reason);
    }
    // The delete outcome wraps the row's text. A deleted document's text goes into the deleted
    // message; a kept one's goes in together with the reason.
    if (doc.deleted) {
        text = MessageText(kTextBatchDeleted).arg(text);
    } else if (doc.deleteFailed) {
        text = MessageText(kTextBatchNotDeleted).arg(text, doc.reason);
    }
    return text;
}
