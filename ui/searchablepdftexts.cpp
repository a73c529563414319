/*
 * Builds the translated message lines the window shows about text recognition: LanguageCheckText
 * says why the requested languages cannot be recognized before a PDF save, and TextLayerNoticeText
 * says why a saved PDF lacks its text layer. Both return an empty string when there is nothing to
 * say, and callers test only for emptiness.
 */
#include "ui/searchablepdftexts.h"

#include "app/texts/owntextids.h"
#include "ocr/languages.h"
#include "ui/uitexts.h"

QString LanguageCheckText(const QString& languages) {
    const ocr::LanguageProblem problem = ocr::FindLanguageProblem(languages);
    switch (problem.kind) {
        case ocr::LanguageProblem::None:
            break;
        case ocr::LanguageProblem::NotAList:
            return MessageText(kTextOcrNotALanguageList).arg(problem.languages);
        case ocr::LanguageProblem::NoData:
            return MessageText(kTextOcrNoLanguageData)
                .arg(problem.missing.join(QStringLiteral(", ")), problem.folder,
                     problem.packages.join(QStringLiteral(", ")));
        case ocr::LanguageProblem::NoFont:
            return MessageText(kTextOcrNoFont).arg(problem.folder);
    }
    return QString();
}

QString TextLayerNoticeText(const ocr::TextLayerReport& report) {
    // A text-layer step that never ran has nothing to report, whatever its status field holds.
    if (!report.ran) {
        return QString();
    }
    switch (report.result.status) {
        case ocr::TextLayerStatus::Added:
            break;
        case ocr::TextLayerStatus::Cancelled:
            return MessageText(kTextOcrCancelled);
        case ocr::TextLayerStatus::Failed:
            return MessageText(kTextOcrFailed).arg(report.result.message);
    }
    return QString();
}
