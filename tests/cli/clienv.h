#pragma once
// velnor-cli as a test runs it: copied into a program folder of its own (the program finds its
// profile and libraries beside its own file) with links to the build's libraries, started as a
// separate process with standard input empty, its output and exit code collected.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tempfolder.h"

// What a test does around one run besides the arguments.
struct CliHooks {
    // In the child between fork and exec (async-signal-safe calls only: setrlimit, ...).
    std::function<void()> inChild;
    // On a thread of its own while the program runs (watch its files, signal it); joined
    // before the run's result is returned, so it must end by itself.
    std::function<void(pid_t)> whileRunning;
};

struct CliResult {
    int exitCode = -1;  // -1: did not end normally
    std::string out;
    std::string err;
};

class CliProgramFolder {
  public:
    // Links every library of the build's program folder except those named in `leaveOut`.
    explicit CliProgramFolder(const std::vector<std::string>& leaveOut = {});

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path profilePath() const { return path() / "setting" / "Velnor.ini"; }
    // Writes the profile setting/Velnor.ini.
    void writeProfile(const std::string& text) const;

    // Runs velnor-cli with the arguments and extra environment variables; waits at most 60 s.
    CliResult run(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment = {},
                  const CliHooks& hooks = {}) const;

  private:
    TempFolder folder_{"cli-program"};
};

// A profile that picks the MFP at host:port, the way Velnor writes it.
std::string NetworkProfile(const std::string& host, int port);
