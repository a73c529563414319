#pragma once
// The end of a batch: one line for the whole run and one row a document (saved to which file,
// skipped as already saved, failed and why, deleted or kept in the box).

#include <QDialog>

#include "collect/batchrequest.h"

class CBatchSummaryDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CBatchSummaryDlg(const BatchResult& result, QWidget* parent = nullptr);

    // The text of a document's row.
    static QString ResultText(const DocumentResult& doc);
};
