// PDFBox Preflight, the independent PDF/A validator from Debian (libpdfbox2-java's preflight.jar
// on default-jre-headless, with libactivation-java and libjaxb-api-java on its class path), run
// on a file and its verdict parsed. Shared by the archival tests of the engine, the window, the
// batch and velnor-cli.
#pragma once

#include <QString>
#include <QStringList>

namespace archivetest {

struct PreflightVerdict {
    bool ran = false;    // the validator ran and gave a verdict
    bool valid = false;  // "valid PDF/A-1b"
    QStringList errors;  // "code : message" lines of an invalid file
    QString output;      // everything it printed
};

// Runs Preflight's PDF/A-1b validation on `pdfPath` (waits at most four minutes).
PreflightVerdict RunPreflight(const QString& pdfPath);

}  // namespace archivetest
