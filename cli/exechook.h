#pragma once
// The --exec hook of collect: runs a command once for each file written.

#include <QString>
#include <QStringList>

class ExecHook {
  public:
    // `command` is split like a shell would split words (quotes kept together), but no shell
    // runs it. An empty command makes a hook that does nothing.
    explicit ExecHook(const QString& command);

    bool active() const { return !command_.isEmpty(); }

    // Runs the command with `path` appended as its last argument and waits for it. Its standard
    // output goes to standard error (standard output carries velnor-cli's own result), its
    // standard input is empty. Returns an empty text when it ran and exited with 0, otherwise
    // a one-line message saying how it failed.
    QString run(const QString& path) const;

  private:
    QStringList command_;
};
