// The main window's part in text recognition: the Settings › Searchable PDF item, the language
// check before a PDF save starts, and the report when a PDF was saved without its text layer.
#include <QAction>

#include "app/texts.h"
#include "app/texts/texttables.h"
#include "convert/convertor.h"
#include "ocr/languages.h"
#include "platform/messagebox.h"
#include "ui/maindialog.h"
#include "ui/searchablepdftexts.h"

namespace {

constexpr int kCaptionSave = 20002;  // "Save"

}  // namespace

void CMainDlg::OnSearchablePdf() {
    // The item is checkable: a click has already toggled its mark; the choice follows the flag
    // so that the mark and the choice never part.
    searchablePdf_.enabled = !searchablePdf_.enabled;
    control<QAction>(IdMenuSearchablePdf)->setChecked(searchablePdf_.enabled);
}

bool CMainDlg::PrepareTextLayer(const IConvertor* convertor) {
    saveJob_.steps.textLayerLanguages.clear();
    if (!searchablePdf_.enabled || convertor == nullptr ||
        convertor->GetOutputKind() != IConvertor::OutputKind::Pdf) {
        return true;
    }
    const QString missing = LanguageCheckText(searchablePdf_.languages);
    if (!missing.isEmpty()) {
        ShowMessageBox(this, missing, FindTableText(MessageTextTable, kCaptionSave),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    saveJob_.steps.textLayerLanguages = searchablePdf_.languages;
    return true;
}

bool CMainDlg::ReportTextLayer() {
    const QString notice = TextLayerNoticeText(saveJob_.result.textLayer);
    if (!notice.isEmpty()) {
        ShowMessageBox(this, notice, FindTableText(MessageTextTable, kCaptionSave),
                       MB_OK | MB_ICONWARNING);
    }
    return notice.isEmpty();
}
