// The main window's part in archival PDFs: the Settings › Archival PDF (PDF/A-1b) item, the
// choice handed to each save, and the report when a PDF could not be made archival.
#include <QAction>

#include "app/texts.h"
#include "app/texts/owntextids.h"
#include "app/texts/texttables.h"
#include "archive/archivestep.h"
#include "convert/convertor.h"
#include "platform/messagebox.h"
#include "ui/maindialog.h"
#include "ui/uitexts.h"

namespace {

constexpr int kCaptionSave = 20002;  // "Save"

}  // namespace

void CMainDlg::OnArchivalPdf() {
    // The item is checkable: a click has already toggled its mark; the choice follows the flag
    // so that the mark and the choice never part.
    archivalPdf_.enabled = !archivalPdf_.enabled;
    control<QAction>(IdMenuArchivalPdf)->setChecked(archivalPdf_.enabled);
}

void CMainDlg::PrepareArchivalPdf(const IConvertor* convertor) {
    saveJob_.steps.archival = archivalPdf_.enabled && convertor != nullptr &&
                              convertor->GetOutputKind() == IConvertor::OutputKind::Pdf;
}

void CMainDlg::ReportArchivalPdf() {
    const archive::ArchiveReport& report = saveJob_.result.archival;
    if (report.ran && !report.result.ok) {
        ShowMessageBox(this, MessageText(kTextArchivalPdfRefused).arg(report.result.reason),
                       FindTableText(MessageTextTable, kCaptionSave), MB_OK | MB_ICONERROR);
    }
}
