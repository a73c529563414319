// The entry point of velnor-cli: a core application (no display, no widgets) that runs one
// command and exits with its code.
#include <QCoreApplication>

#include <csignal>

#include "cli/program.h"

int main(int argc, char** argv) {
    // A write past the file-size limit fails with EFBIG and is reported as any failed write,
    // instead of ending the run without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return RunCli(arguments);
}
