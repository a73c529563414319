/*
 * Starts the simulator as a child process on the loopback address, reads the lines it prints on
 * standard output until it reports ready, and takes the HTTP port from them. Stopping sends
 * SIGTERM, then SIGKILL after five seconds, and reaps the child. The request log is read from the
 * store folder, and the misbehaviour rules can be changed through the simulator's admin endpoint
 * while it runs.
 */
#include "tests/support/simulatorprocess.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tools/mfpsim/requestlog.h"

namespace {

// Seeding the demo store renders pages; give a sanitizer build time for it.
constexpr int kStartSeconds = 90;

}  // namespace

std::filesystem::path simulatorExecutable() {
    return std::filesystem::path(VELNOR_PROGRAM_DIR) / "mfpsim";
}

SimulatorProcess::SimulatorProcess(SimulatorOptions options) : options_(std::move(options)) {
    // Port 0 lets the simulator pick a free port, which it then announces.
    std::vector<std::string> args = {simulatorExecutable().string(),
                                     "--store",
                                     options_.store.string(),
                                     "--host",
                                     "127.0.0.1",
                                     "--port",
                                     "0"};
    if (options_.seedDemo) {
        args.push_back("--seed-demo");
    }
    for (const auto& rule : options_.misbehave) {
        args.push_back("--misbehave");
        args.push_back(rule);
    }
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    // argv points into args, which must stay alive until the exec below.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the executed simulator; dup2 gives the child a
    // standard output copy that stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error_ = "cannot create a pipe";
        return;
    }
    // The parent's pid is taken before fork so that the child can tell whether its parent died
    // before the death signal was armed.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = "cannot fork";
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    if (pid == 0) {
        // The simulator must not outlive a test that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent had already ended before prctl ran, the signal would never come, so the
        // child exits.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    pid_ = pid;
    // The parent's write end is closed first; otherwise the child's exit would never show as end
    // of file here.
    const bool ready = readAnnouncements(out[0]);
    ::close(out[0]);
    if (!ready) {
        // A child that did not report ready is stopped, so it does not linger.
        stop();
        return;
    }
    const auto port = announcements_.find("http-port");
    // A missing http-port announcement leaves the port at 0.
    port_ = port == announcements_.end()
                ? 0
                : static_cast<std::uint16_t>(std::strtoul(port->second.c_str(), nullptr, 10));
}

SimulatorProcess::~SimulatorProcess() {
    stop();
}

bool SimulatorProcess::readAnnouncements(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    std::string pending;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Each poll waits at most 200 ms so the deadline is checked regularly; a failed poll, such
        // as an interrupted one, is retried.
        if (::poll(&p, 1, 200) < 0) {
            continue;
        }
        if ((p.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of file or a read error before ready means the child exited or closed its output.
        if (n <= 0) {
            error_ = "the simulator ended before it was ready (see its standard error)";
            return false;
        }
        pending.append(buffer, static_cast<size_t>(n));
        size_t newline;
        // Only complete lines are parsed; a partial line waits in pending for the next read. The
        // key runs to the first space and the rest is its value, so "http-port 41234" stores 41234
        // under http-port.
        while ((newline = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            const auto blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            // Lines after ready are left unread.
            if (key == "ready") {
                return true;
            }
            announcements_[key] = blank == std::string::npos ? "" : line.substr(blank + 1);
        }
    }
    error_ = "the simulator did not report ready in time";
    return false;
}

void SimulatorProcess::stop() {
    // pid_ is set to -1 at the end, so a second stop does nothing.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // Checks every 20 ms for the child's exit; after five seconds it is killed and reaped with a
    // blocking wait.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

std::vector<LoggedRequest> SimulatorProcess::requests() const {
    std::vector<LoggedRequest> result;
    std::ifstream in(options_.store / "requests.log", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        while (true) {
            // The last field runs to the end of the line, since npos - start makes substr take the
            // rest; each field is unescaped.
            const auto tab = line.find('\t', start);
            fields.push_back(unescapeLogField(line.substr(start, tab - start)));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        // Lines without exactly six fields are skipped.
        if (fields.size() == 6) {
            result.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
        }
    }
    return result;
}

void SimulatorProcess::clearRequests() {
    std::error_code ec;
    // Truncates rather than deletes; a missing log only sets the ignored error code.
    std::filesystem::resize_file(options_.store / "requests.log", 0, ec);
}

bool SimulatorProcess::setMisbehaviour(const std::vector<std::string>& rules) {
    // Needs a running simulator. The rules go one per line to the admin endpoint with five-second
    // timeouts, and only status 200 counts as success.
    if (!running()) {
        return false;
    }
    std::string body;
    for (const auto& rule : rules) {
        body += rule + "\n";
    }
    httplib::Client client(host(), port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto result = client.Post("/admin/misbehave", body, "text/plain");
    return result && result->status == 200;
}
