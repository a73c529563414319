/*
 * Builds a private program folder for velnor-cli and runs the program in it as a child process for
 * tests. The constructor copies the executable, links the build's shared libraries except those
 * left out, and creates the setting folder that writeProfile fills. run forks, points standard
 * input at /dev/null and both output streams at pipes, applies the environment and the inChild
 * hook, then drains both pipes under a 60-second deadline while an optional watcher thread gets
 * the child's pid. The child is reaped only after its pipes close and the watcher is joined.
 */
#include "tests/cli/clienv.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

extern char** environ;

// Only files whose extension is .so are linked, and each entry of leaveOut is compared with the
// whole file name, so naming one library leaves out exactly that file.
CliProgramFolder::CliProgramFolder(const std::vector<std::string>& leaveOut) {
    const fs::path program = VELNOR_PROGRAM_DIR;
    fs::copy_file(program / "velnor-cli", path() / "velnor-cli");
    for (const fs::directory_entry& entry : fs::directory_iterator(program)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".so") {
            continue;
        }
        bool left = false;
        for (const std::string& each : leaveOut) {
            left = left || each == name;
        }
        if (!left) {
            fs::create_symlink(entry.path(), path() / name);
        }
    }
    fs::create_directories(path() / "setting");
}

void CliProgramFolder::writeProfile(const std::string& text) const {
    std::ofstream(profilePath(), std::ios::binary) << text;
}

namespace {

// Makes one read of at most 4096 bytes per call. End of file, or any error other than EINTR, marks
// the stream closed; EINTR leaves it open so the next poll retries it.
void ReadInto(int fd, std::string& text, bool& open) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        open = false;
    }
}

}  // namespace

CliResult CliProgramFolder::run(const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                const CliHooks& hooks) const {
    const std::string program = (path() / "velnor-cli").string();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    CliResult result;
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        // A password in the test's own environment must not reach every run.
        ::unsetenv("VELNOR_BOX_PASSWORD");
        // These are applied after the password is removed, so a row can still pass its own
        // VELNOR_BOX_PASSWORD.
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // The hook runs last before exec, after the redirections and the environment, so any limit
        // it sets applies to the program itself.
        if (hooks.inChild) {
            hooks.inChild();
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    std::thread watcher;
    if (hooks.whileRunning) {
        watcher = std::thread(hooks.whileRunning, pid);
    }
    bool outOpen = true;
    bool errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Both pipes are drained in one loop, so a child that fills one pipe while the other is being
    // read cannot stall. poll waits at most a second, so the deadline is checked at least once a
    // second.
    while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (::poll(fds, 2, 1000) <= 0) {
            continue;
        }
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) {
            ReadInto(out[0], result.out, outOpen);
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            ReadInto(err[0], result.err, errOpen);
        }
    }
    if (outOpen || errOpen) {
        ::kill(pid, SIGKILL);
    }
    ::close(out[0]);
    ::close(err[0]);
    // The watcher is joined before waitpid, so until it returns an ended child stays a zombie
    // rather than disappearing from /proc.
    if (watcher.joinable()) {
        watcher.join();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string NetworkProfile(const std::string& host, int port) {
    return "[MFPInfo]\nIPv4Address=" + host + "\nhttpPortNumber=" + std::to_string(port) +
           "\nisNotShowDlg=1\n[SettingInfo]\nboxIndex=1\nDeleteFile=0\n";
}
