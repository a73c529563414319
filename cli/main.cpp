// The entry point of velnor-cli: a core application (no display, no widgets) that runs one
// command and exits with its code.
#include <QCoreApplication>

#include "cli/program.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return RunCli(arguments);
}
