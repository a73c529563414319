// The main window's part in archival PDFs: the Settings › Archival PDF (PDF/A-1b) item.
#include <QAction>

#include "ui/maindialog.h"

void CMainDlg::OnArchivalPdf() {
    // The item is checkable: a click has already toggled its mark; the choice follows the flag
    // so that the mark and the choice never part.
    archivalPdf_.enabled = !archivalPdf_.enabled;
    control<QAction>(IdMenuArchivalPdf)->setChecked(archivalPdf_.enabled);
}
