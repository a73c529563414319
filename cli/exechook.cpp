/*
 * Turns the command text into argument words once, at construction, so each `run` only adds the
 * path and starts the program with posix_spawnp, with no shell in between. `run` then waits for
 * the child and turns its exit status into a one-line message, or an empty text on success.
 */
#include "cli/exechook.h"

#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

extern char** environ;

ExecHook::ExecHook(const QString& command) : command_(QProcess::splitCommand(command)) {}

QString ExecHook::run(const QString& path) const {
    if (!active()) {
        return {};
    }
    // `words` owns the bytes and `argv` only points into them, so `words` must stay alive and
    // unchanged until the spawn has copied them. The arguments are converted with the local 8-bit
    // encoding.
    std::vector<QByteArray> words;
    for (const QString& word : command_) {
        words.push_back(word.toLocal8Bit());
    }
    words.push_back(path.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null so that it can never take the terminal's input, and its
    // descriptor 1 becomes a copy of descriptor 2.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawnp searches PATH for the first word and returns an error number instead of setting
    // errno, so that number is what strerror describes.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return u"cannot start "_s + command_.first() + u": "_s +
               QString::fromLocal8Bit(std::strerror(spawned));
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it (EINTR, as during a stop request); any other
    // error gives up on the child.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return u"lost track of "_s + command_.first();
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    // Exit status 3 gives "<command> exited with 3"; a kill by signal 9 gives "<command> was ended
    // by signal 9".
    if (WIFSIGNALED(status)) {
        return command_.first() + u" was ended by signal "_s + QString::number(WTERMSIG(status));
    }
    return command_.first() + u" exited with "_s + QString::number(WEXITSTATUS(status));
}
