/*
 * Runs the PDFBox Preflight PDF/A-1b validator as a Java child process on one file and turns what
 * it prints into a PreflightVerdict. The class path is built from fixed jar names under
 * /usr/share/java. The verdict comes from the printed sentences as well as from the exit status.
 * ran marks that either verdict sentence appeared, valid marks the positive one, and errors
 * collects the numbered error lines.
 */
#include "tests/archive/preflight.h"

#include <QProcess>
#include <QRegularExpression>

namespace archivetest {

PreflightVerdict RunPreflight(const QString& pdfPath) {
    static const QStringList jars{QStringLiteral("preflight"), QStringLiteral("pdfbox2"),
                                  QStringLiteral("fontbox2"), QStringLiteral("xmpbox"),
                                  QStringLiteral("commons-logging"), QStringLiteral("javax.activation"),
                                  QStringLiteral("jaxb-api")};
    QStringList classPath;
    for (const QString& jar : jars) {
        classPath << QStringLiteral("/usr/share/java/%1.jar").arg(jar);
    }
    PreflightVerdict verdict;
    QProcess java;
    java.start(QStringLiteral("java"),
               {QStringLiteral("-cp"), classPath.join(u':'),
                QStringLiteral("org.apache.pdfbox.preflight.Validator_A1b"), pdfPath});
    // If the process fails to start or runs past four minutes, it is killed and waited for, so no
    // Java process outlives the call. In that case ran stays false and output holds only a note.
    if (!java.waitForStarted() || !java.waitForFinished(240000)) {
        java.kill();
        java.waitForFinished();
        verdict.output = QStringLiteral("preflight did not run to its end");
        return verdict;
    }
    // Standard output comes first and standard error after it, so the test's failure text keeps
    // Java's own messages.
    verdict.output = QString::fromUtf8(java.readAllStandardOutput() + java.readAllStandardError());
    const bool exited = java.exitStatus() == QProcess::NormalExit;
    // "The file F is a valid PDF/A-1b file", or "... is not a valid PDF/A-1b file, error(s) :"
    // followed by one "code : message" line per error.
    if (exited && java.exitCode() == 0 && verdict.output.contains(QStringLiteral(" is a valid PDF/A-1b file"))) {
        verdict.ran = verdict.valid = true;
    } else if (exited && verdict.output.contains(QStringLiteral(" is not a valid PDF/A-1b file"))) {
        verdict.ran = true;
        // Matches a whole line such as "1.2.3 : Invalid font": a dotted numeric code, then " : ".
        // MultilineOption lets ^ and $ bind to each line.
        static const QRegularExpression line(QStringLiteral("^\\d+(\\.\\d+)* : .*$"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(verdict.output); it.hasNext();) {
            verdict.errors << it.next().captured(0);
        }
    }
    // If neither sentence appears, for example because the process crashed, ran and valid both
    // stay false.
    return verdict;
}

}  // namespace archivetest
