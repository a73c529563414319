#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "archive/archivalpdf.h"
#include "platform/resultcode.h"

// The archival form as a step of a save: run on each complete PDF output while it still has its
// temporary name, after the PDF writer and after the text layer when there is one, and followed
// by the output check, which finds every page image byte-identical in the rewritten file.
namespace archive {

// What the step found, read by the save after it ran. One report serves one save.
struct ArchiveReport {
    bool ran = false;  // a PDF output was given to the rewrite
    ArchiveResult result;
};

// A step for the save's list (the same shape as the convertors' before-commit steps). Outputs
// that are not PDF files (JPEG copies, a multi-page TIFF) are left alone (kOk). A PDF that could
// not be made archival fails the step (kFail), so that the save places nothing rather than a
// file that is not what the user asked for; the report says why.
std::function<HRESULT(const QString& stagedPath, int outputIndex)> MakeArchiveStep(
    std::shared_ptr<ArchiveReport> report);

}  // namespace archive
