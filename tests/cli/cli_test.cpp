// velnor-cli against the device simulator with its demo store (boxes 1 "Scans": 0001 colour 3
// pages, 0002 black-and-white 2 pages, 0003 colour 1 page; 3 "Finance", password 1234), run as
// a user runs it: a separate process in a program folder of its own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>

#include "app/settings/passwordscramble.h"
#include "platform/instancelock.h"
#include "tests/cli/clienv.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "tools/mfpsim/simulatorstore.h"

namespace fs = std::filesystem;

namespace {

// Parses the whole of a command's standard output as one JSON array. The checks are non-fatal, so
// bad or non-array text gives an empty array and the text appears in the failure message. Callers
// assert on the size, which stops the test there.
QJsonArray ParseArray(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(document.isArray()) << text;
    return document.array();
}

// Reads the file as raw bytes into one string. A file that cannot be opened gives an empty string,
// because the stream starts at end-of-input.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Output of a reader tool, for checking saved files with readers of their own.
std::string Command(const std::string& command) {
    // Collects the tool's standard output in 256-byte reads. Standard error is only captured where
    // the command redirects it itself, as with 2>&1 at the qpdf check. If popen fails, the result
    // is empty.
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        // fgets stops at a newline or a full buffer, so a long line arrives in several pieces that
        // the appends join back together.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            text += buffer;
        }
        ::pclose(pipe);
    }
    return text;
}

// Names in the folder, sorted, leaving out names that start with a dot. The hidden .velnor-journal
// and its lock therefore never count as saved files. A missing folder makes directory_iterator
// throw.
std::set<std::string> FileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() != '.') {
            names.insert(name);
        }
    }
    return names;
}

// Each test gets an empty store folder, an empty output folder and a program folder of its own. It
// also gets a simulator seeded with the demo store, with the profile pointing at it, so a plain
// run reaches the device without --mfp.
class CliTest : public ::testing::Test {
  protected:
    // Starts with no faults. Tests that need a misbehaving device call Start again.
    void SetUp() override { Start({}); }

    // Restarts the simulator on the same store. The old process is dropped first so that only one
    // serves the store at a time. The profile is rewritten because the new process listens on a
    // new port. The ASSERT returns from Start only, so callers go on after a failed start.
    void Start(std::vector<std::string> misbehave) {
        simulator_.reset();
        simulator_ = std::make_unique<SimulatorProcess>(SimulatorOptions{
            .store = store_.path(), .seedDemo = true, .misbehave = std::move(misbehave), .extraArgs = {}});
        ASSERT_TRUE(simulator_->running()) << simulator_->error();
        folder_.writeProfile(NetworkProfile(simulator_->host(), simulator_->port()));
    }

    // HOST:PORT of the running simulator, in the form --mfp takes.
    std::string mfp() const { return simulator_->host() + ":" + std::to_string(simulator_->port()); }

    // Runs the program in its folder as a separate process. The environment entries are passed to
    // that process only; none are passed by default.
    CliResult run(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment = {}) const {
        return folder_.run(arguments, environment);
    }

    // Counts the requests the simulator has logged under one command name. For example, a refused
    // password run leaves one LIST, the box listing.
    std::size_t requestsOf(const std::string& command) const {
        std::size_t count = 0;
        for (const LoggedRequest& request : simulator_->requests()) {
            count += request.command == command ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order, so simulator_ (declared last) stops before the
    // folders it uses are removed.
    TempFolder store_{"cli-store"};
    TempFolder out_{"cli-out"};
    // Holds the program and its profile. Tests edit or delete that profile through this member.
    CliProgramFolder folder_;
    // A pointer so that Start can replace the process and a test can reset it to stop the device.
    std::unique_ptr<SimulatorProcess> simulator_;
};

// Bad arguments end with 2 and one line naming what is wrong, and nothing reaches the device.
struct UsageCase {
    // Becomes the test's name through the instantiation lambda, so it must stay a valid test name
    // with no spaces or symbols.
    const char* name;
    // The token OUT stands for the output folder's path, which is only known at run time.
    std::vector<std::string> arguments;
    // Looked for as a substring of standard error, not as the whole line.
    const char* message;
};

// Takes the fixture with its running simulator, so every refused case can also show that the
// device got no request at all.
class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsageTest, RefusedBeforeAnythingIsSent) {
    const UsageCase& row = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
        // Rows are static, so the real output path is put in here.
        arguments.push_back(argument == "OUT" ? out_.path().string() : argument);
    }
    const CliResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    // A refused run prints nothing on standard output; the whole message goes to standard error.
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_TRUE(simulator_->requests().empty());
}

// Each row also sets the rules the parser keeps. Page ranges start at 1 and run forwards, so 0-2
// and 3-1 are refused. --jobs 0 is refused like text. Passwords are refused both as --password
// VALUE and as --password=VALUE.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {"fetch"}, "unknown command fetch"},
        UsageCase{"UnknownOption", {"boxes", "--colours"}, "unknown option --colours"},
        UsageCase{"OptionOfAnotherCommand", {"boxes", "--to", "OUT"}, "not an option of boxes"},
        UsageCase{"PasswordOnTheCommandLine", {"list", "3", "--password", "1234"},
                  "never taken from the command line"},
        UsageCase{"PasswordWithEquals", {"list", "3", "--password=1234"},
                  "never taken from the command line"},
        UsageCase{"MissingBox", {"list"}, "list takes BOX, got none"},
        UsageCase{"MissingFile", {"save", "Scans", "--to", "OUT"}, "save takes BOX FILE..."},
        UsageCase{"MissingDestination", {"save", "Scans", "0001"}, "--to DIR is required"},
        UsageCase{"PagesBackwards", {"save", "Scans", "0001", "--to", "OUT", "--pages", "3-1"},
                  "--pages takes FIRST-LAST"},
        UsageCase{"PagesFromZero", {"save", "Scans", "0001", "--to", "OUT", "--pages", "0-2"},
                  "--pages takes FIRST-LAST"},
        UsageCase{"PagesNotANumber", {"save", "Scans", "0001", "--to", "OUT", "--pages", "a-b"},
                  "--pages takes FIRST-LAST"},
        UsageCase{"PagesWithDeleteAfterSave",
                  {"save", "Scans", "0001", "--to", "OUT", "--pages", "1-1", "--delete-after-save"},
                  "leave out --delete-after-save"},
        UsageCase{"UnknownFormat", {"save", "Scans", "0001", "--to", "OUT", "--format", "png"},
                  "--format takes pdf|tiff|jpeg"},
        UsageCase{"ColourAsTiff", {"collect", "Scans", "--to", "OUT", "--colour", "tiff"},
                  "--colour takes pdf|jpeg"},
        UsageCase{"UnknownTemplateToken",
                  {"collect", "Scans", "--to", "OUT", "--template", "{box}-{nope}"},
                  "--template"},
        UsageCase{"ExecOfNoProgram",
                  {"collect", "Scans", "--to", "OUT", "--exec", "/nonexistent/hook"},
                  "--exec: no program"},
        UsageCase{"BadPort", {"boxes", "--mfp", "127.0.0.1:70000"}, "--mfp needs HOST"},
        UsageCase{"MfpAndUsb", {"boxes", "--mfp", "127.0.0.1", "--usb", "x"}, "not both"},
        UsageCase{"MissingPasswordFile", {"list", "3", "--password-file", "/nonexistent/pw"},
                  "cannot read the password file"},
        UsageCase{"DeleteWithoutTerminalOrYes", {"delete", "Scans", "0001"}, "give --yes"},
        UsageCase{"ValueForAFlag", {"boxes", "--json=yes"}, "takes no value"},
        UsageCase{"OcrLanguageMissing",
                  {"save", "Scans", "0001", "--to", "OUT", "--ocr", "eng+zzz"},
                  "install tesseract-ocr-zzz"},
        UsageCase{"OcrNotALanguageList", {"collect", "Scans", "--to", "OUT", "--ocr", "../eng"},
                  "is not a language list"},
        UsageCase{"JobsWithoutOcr", {"save", "Scans", "0001", "--to", "OUT", "--jobs", "2"},
                  "--jobs goes with --ocr"},
        UsageCase{"JobsNotANumber",
                  {"save", "Scans", "0001", "--to", "OUT", "--ocr", "eng", "--jobs", "0"},
                  "--jobs takes a number"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// The names given to the folder are the libraries it leaves out; the missing-library test gives
// one name and gets exactly that error. So help and version must work with all six absent and the
// simulator untouched.
TEST_F(CliTest, HelpAndVersionNeedNoDeviceAndNoLibraries) {
    const CliProgramFolder bare({"tarvin.so", "sedrin.so", "ostrel.so", "quilmar.so", "codec.so",
                                 "sti.so"});
    const CliResult help = bare.run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The general help must show each command's synopsis and the exit-code section.
    for (const char* command : {"search", "boxes", "list BOX", "save BOX FILE...", "collect BOX",
                                "delete BOX FILE...", "Exit codes"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    for (const char* command : {"search", "boxes", "list", "save", "collect", "delete"}) {
        const CliResult own = bare.run({command, "--help"});
        EXPECT_EQ(own.exitCode, 0) << command;
        // rfind with position 0 only matches at the start, so this checks that the output begins
        // with the command's own usage line.
        EXPECT_EQ(own.out.rfind(std::string("Usage: velnor-cli ") + command, 0), 0u) << own.out;
        // help COMMAND must print exactly what COMMAND --help prints.
        EXPECT_EQ(bare.run({"help", command}).out, own.out);
    }
    const CliResult version = bare.run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "velnor-cli 1.0.0.0\n");
    EXPECT_TRUE(simulator_->requests().empty());
}

TEST_F(CliTest, BoxesAsTableAndAsJson) {
    const CliResult table = run({"boxes"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // A prefix check on the header and the first box's row. The column spacing is part of the
    // expected output.
    EXPECT_EQ(table.out.rfind("INDEX  NAME      PASSWORD\n1      Scans     no\n", 0), 0u)
        << table.out;
    // A successful listing writes nothing to standard error.
    EXPECT_TRUE(table.err.empty()) << table.err;

    const CliResult json = run({"--json", "boxes"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonArray boxes = ParseArray(json.out);
    // The demo store has four boxes, in index order 1 to 4.
    ASSERT_EQ(boxes.size(), 4);
    const char* names[] = {"Scans", "Invoices", "Finance", "Empty"};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject box = boxes.at(i).toObject();
        // Exactly three keys, so any extra field breaks the JSON contract.
        EXPECT_EQ(box.size(), 3);
        EXPECT_TRUE(box.value("index").isDouble());
        EXPECT_EQ(box.value("index").toInt(), i + 1);
        EXPECT_EQ(box.value("name").toString(), names[i]);
        ASSERT_TRUE(box.value("needsPassword").isBool());
        // Only the third box, Finance, has a password, so needsPassword is true for i == 2 alone.
        EXPECT_EQ(box.value("needsPassword").toBool(), i == 2);
    }
}

TEST_F(CliTest, ListTakesTheBoxByIndexOrNameWithOptionsOnEitherSide) {
    const CliResult byName = run({"list", "Scans", "--json"});
    ASSERT_EQ(byName.exitCode, 0) << byName.err;
    // Index 1, the lowercase name and --json before or after the command all must give
    // byte-identical output. An explicit --mfp to the same simulator must give it too.
    EXPECT_EQ(run({"--json", "list", "1"}).out, byName.out);
    EXPECT_EQ(run({"--mfp", mfp(), "list", "--json", "scans"}).out, byName.out);

    const QJsonArray documents = ParseArray(byName.out);
    ASSERT_EQ(documents.size(), 3);
    std::set<std::string> numbers;
    for (const QJsonValue& value : documents) {
        const QJsonObject document = value.toObject();
        // Exactly five keys per document, with the types checked below.
        EXPECT_EQ(document.size(), 5);
        EXPECT_TRUE(document.value("fileNumber").isString());
        EXPECT_TRUE(document.value("fileId").isDouble());
        EXPECT_GT(document.value("fileId").toInteger(), 0);
        EXPECT_TRUE(document.value("timestamp").isString());
        EXPECT_TRUE(document.value("pages").isDouble());
        EXPECT_TRUE(document.value("colour").isBool());
        numbers.insert(document.value("fileNumber").toString().toStdString());
        // Per the demo store, 0002 is the black-and-white document of two pages.
        if (document.value("fileNumber") == "0002") {
            EXPECT_FALSE(document.value("colour").toBool());
            EXPECT_EQ(document.value("pages").toInt(), 2);
        }
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"0001", "0002", "0003"}));

    const CliResult table = run({"list", "Scans"});
    EXPECT_EQ(table.out.rfind("FILE  DATE/TIME            PAGES  COLOUR\n", 0), 0u) << table.out;
    // In the table, colour is written out in words rather than as yes/no.
    EXPECT_NE(table.out.find("black-and-white"), std::string::npos);

    const CliResult unknown = run({"list", "Receipts"});
    EXPECT_EQ(unknown.exitCode, 2);
    // An unknown box name is a usage error (2), not a device error.
    EXPECT_NE(unknown.err.find("unknown box \"Receipts\""), std::string::npos) << unknown.err;
}

TEST_F(CliTest, BoxPasswordFromFileEnvironmentOrProfileNeverMissingOrWrong) {
    // No password: refused without asking the device for the box.
    const CliResult missing = run({"list", "Finance"});
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.err.find("needs its password"), std::string::npos) << missing.err;
    // The refusal comes after the box listing and before the box's documents are asked for, so
    // only one LIST is logged.
    EXPECT_EQ(requestsOf("LIST"), 1u);  // the box listing only

    // Exit 4 comes both when no password is found and when the device turns a given one down.
    const CliResult wrong = run({"list", "Finance"}, {{"VELNOR_BOX_PASSWORD", "4321"}});
    EXPECT_EQ(wrong.exitCode, 4);
    EXPECT_NE(wrong.err.find("refused the password"), std::string::npos) << wrong.err;

    EXPECT_EQ(run({"list", "Finance"}, {{"VELNOR_BOX_PASSWORD", "1234"}}).exitCode, 0);

    const std::string file = out_.file("password");
    // The trailing newline is part of the file, so the reader must accept a password followed by a
    // newline.
    std::ofstream(file) << "1234\n";
    EXPECT_EQ(run({"list", "Finance", "--password-file", file}).exitCode, 0);
    // The file wins over the environment.
    EXPECT_EQ(run({"list", "Finance", "--password-file", file}, {{"VELNOR_BOX_PASSWORD", "9"}})
                  .exitCode,
              0);
    // Non-digit contents are refused as a usage error (2) before the device is asked, not as a
    // refused password (4).
    std::ofstream(file) << "12ab\n";
    EXPECT_EQ(run({"list", "Finance", "--password-file", file}).exitCode, 2);

    // The profile keeps the password in scrambled form. Running with neither file nor environment
    // must fall back to it when savePassword=1.
    const auto stored = ScramblePassword(u"1234");
    ASSERT_TRUE(stored.has_value());
    // Copies the scrambled value element by element into a byte string so it can be put into the
    // INI text.
    std::string stored8(stored->begin(), stored->end());
    folder_.writeProfile(NetworkProfile(simulator_->host(), simulator_->port()) +
                         "[PasswordInfo]\nsavePassword=1\npassword=" + stored8 + "\n");
    EXPECT_EQ(run({"list", "Finance"}).exitCode, 0);
}

TEST_F(CliTest, UnreachableMfpAndMissingProfile) {
    // Port 1 has no listener, so the connection fails and the run ends with 3.
    const CliResult closed = run({"boxes", "--mfp", "127.0.0.1:1"});
    EXPECT_EQ(closed.exitCode, 3);
    EXPECT_NE(closed.err.find("127.0.0.1:1 cannot be reached"), std::string::npos) << closed.err;

    // The .invalid top-level domain is reserved never to resolve, so the name lookup itself fails,
    // also with exit 3.
    const CliResult unresolved = run({"boxes", "--mfp", "no-such-host.invalid"});
    EXPECT_EQ(unresolved.exitCode, 3);
    EXPECT_NE(unresolved.err.find("no IPv4 address"), std::string::npos) << unresolved.err;

    // With the profile gone and no --mfp or --usb, there is no device to use, which is a usage
    // error.
    fs::remove(folder_.profilePath());
    const CliResult none = run({"boxes"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("no MFP chosen"), std::string::npos) << none.err;
    // None of the runs above reached the simulator: the first two went to other addresses and the
    // last never connected.
    EXPECT_TRUE(simulator_->requests().empty());
    // The profile is only read: a run leaves no profile behind.
    EXPECT_FALSE(fs::exists(folder_.profilePath()));
}

TEST_F(CliTest, MissingLibraryNamedInTheProgramsWords) {
    // One folder per library, each missing just that one file, so each error message is checked
    // alone.
    for (const char* library : {"tarvin.so", "quilmar.so", "codec.so", "sti.so"}) {
        CliProgramFolder incomplete({library});
        incomplete.writeProfile(NetworkProfile(simulator_->host(), simulator_->port()));
        const CliResult result = incomplete.run({"boxes"});
        // A missing library ends with exit 5 before any request.
        EXPECT_EQ(result.exitCode, 5) << library;
        const std::string expected =
            std::string(library) == "sti.so" ? "sti.so" : std::string("vzq") + library;
        EXPECT_NE(result.err.find("Unable to load the file " + expected +
                                  ". Please reinstall Velnor."),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(simulator_->requests().empty());
}

TEST_F(CliTest, SearchFindsTheNetworkAndUsbDevicesAndUsbWorksLikeTheNetwork) {
    // Stops the fixture's simulator, so the only device on the store is the one started below with
    // search and USB enabled.
    simulator_.reset();
    TempFolder channel("cli-usb");
    const std::string registry = channel.file("stidevices.ini");
    // Search port 0 lets the system choose a port, which the simulator then announces. The USB
    // socket and registry file go in a folder of their own.
    SimulatorProcess searchable(
        {.store = store_.path(),
         .seedDemo = true,
         .misbehave = {},
         .extraArgs = {"--search-port", "0", "--search-name", "Front Desk", "--usb-socket",
                       channel.file("mfp.sock"), "--usb-registry", registry}});
    ASSERT_TRUE(searchable.running()) << searchable.error();
    const std::string port = searchable.announcements().at("search-port");
    const std::string usbName = searchable.announcements().at("usb-name");
    // Limits search to the loopback address and points the CLI at the simulator's registry, so no
    // other device on the network can join the result.
    const std::map<std::string, std::string> environment = {
        {"VELNOR_SEARCH_TARGETS", "127.0.0.1"}, {"VELNOR_STI_REGISTRY", registry}};
    const CliResult result = run({"search", "--search-port", port, "--json"}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonArray found = ParseArray(result.out);
    // The same simulator is found twice, once on each channel.
    ASSERT_EQ(found.size(), 2) << result.out;
    // USB devices first, as the selection dialog lists them.
    EXPECT_TRUE(found.at(0)["usb"].toBool());
    EXPECT_EQ(found.at(0)["device"].toString().toStdString(), usbName);
    EXPECT_EQ(found.at(1)["name"].toString(), "Front Desk");
    EXPECT_EQ(found.at(1)["address"].toString(), "127.0.0.1");
    EXPECT_FALSE(found.at(1)["usb"].toBool());

    // The same box listed over USB and over the network must give identical JSON. The network run
    // needs no environment.
    const CliResult overUsb = run({"list", "Scans", "--json", "--usb", usbName}, environment);
    ASSERT_EQ(overUsb.exitCode, 0) << overUsb.err;
    const std::string network = "127.0.0.1:" + std::to_string(searchable.port());
    EXPECT_EQ(overUsb.out, run({"list", "Scans", "--json", "--mfp", network}).out);
    const CliResult saved =
        run({"save", "Scans", "0002", "--usb", usbName, "--to", out_.path().string()}, environment);
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    // At least one logged request must have come in on the USB channel, so the save really went
    // that way.
    bool usbUsed = false;
    for (const LoggedRequest& request : searchable.requests()) {
        usbUsed = usbUsed || request.channel == "usb";
    }
    EXPECT_TRUE(usbUsed);
}

TEST_F(CliTest, RunsWhileVelnorHoldsItsLockWithoutTouchingItsWorkFolder) {
    TempFolder runtime("cli-runtime");
    // Set in this process so the lock below is made in the temporary runtime folder. The same
    // value is passed to the CLI, so both look in the same place.
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1), 0);
    platform::InstanceLock velnorRunning;
    // Holding this lock is how the test presents the other program as running; the CLI must not
    // wait for it or refuse.
    ASSERT_EQ(velnorRunning.acquire("Velnor.exe"), platform::InstanceLockStatus::acquired);
    // A page in the shared work folder that belongs to the other program. The run must leave it as
    // it was.
    const fs::path velnorPage = folder_.path() / "work" / "save" / "0001A001_1.jpg";
    fs::create_directories(velnorPage.parent_path());
    std::ofstream(velnorPage) << "a page of Velnor's own save";
    // What a run killed outright left behind (no process has id 0x7FFFFFF0).
    const fs::path abandoned = folder_.path() / "work" / "velnor-cli-2147483632-AbCdEf";
    fs::create_directories(abandoned);
    std::ofstream(abandoned / "0001A001_1.jpg") << "left behind";

    const CliResult result = run({"save", "Scans", "0001", "--to", out_.path().string()},
                                 {{"XDG_RUNTIME_DIR", runtime.path().string()}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(velnorPage), "a page of Velnor's own save");
    // The run's own page folder is gone again.
    std::size_t workEntries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path() / "work")) {
        ++workEntries;
    }
    // Only the save folder is left: the abandoned folder and the run's own page folder are both
    // gone.
    EXPECT_EQ(workEntries, 1u);
    ::unsetenv("XDG_RUNTIME_DIR");
}

// On a terminal the progress line tells pages a second and the time left once a second has
// passed: standard error on a pseudo-terminal, the colour pages trickling from the device at
// about half a second each.
TEST_F(CliTest, OnATerminalProgressTellsPagesASecondAndTheTimeLeft) {
    // Restarts the simulator with the slow page downloads the comment above describes and rewrites
    // the profile for its new port.
    Start({"trickle:loadimg:200000"});
    int terminal = -1;
    int childSide = -1;
    // terminal is the side this test reads; childSide becomes the child's standard error.
    ASSERT_EQ(::openpty(&terminal, &childSide, nullptr, nullptr, nullptr), 0);
    const std::string program = (folder_.path() / "velnor-cli").string();
    const std::string to = out_.path().string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, only standard error is a terminal. Standard input and output go to /dev/null,
    // so progress must come from the terminal check on standard error.
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(childSide, 2);
        ::execl(program.c_str(), program.c_str(), "save", "Scans", "0001", "0002", "--to",
                to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(childSide);
    std::string shown;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            shown.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child's side is closed
        }
    }
    ::close(terminal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
    // Page 1 comes before a second has passed, so the rate and time left are looked for on page 2
    // or 3 of the first document. The bar is drawn with # and ., and the rate has at most one
    // decimal.
    EXPECT_TRUE(std::regex_search(
        shown, std::regex(R"(Document 1 of 2 \(file 0001\): page [23] of 3 \[[#.]+\] )"
                          R"(\d+(\.\d)? pages/s, \d+ s left)")))
        << shown;
}

TEST_F(CliTest, SaveWritesCheckedFilesInTheChosenFormats) {
    const CliResult result =
        run({"save", "Scans", "0001", "0002", "--to", out_.path().string(), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;  // no progress without a terminal
    // One record per requested file number, in JSON because of --json.
    const QJsonArray records = ParseArray(result.out);
    ASSERT_EQ(records.size(), 2);
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        EXPECT_EQ(record["result"].toString(), "saved");
        EXPECT_TRUE(record["deleted"].isBool());
        EXPECT_FALSE(record.contains("reason"));
        const QJsonArray files = record["files"].toArray();
        ASSERT_EQ(files.size(), 1);
        const QJsonObject file = files.at(0).toObject();
        const std::string path = file["path"].toString().toStdString();
        // The reported size must match the file on disk.
        EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(file["size"].toInteger()));
        QFile bytes(QString::fromStdString(path));
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        // The reported SHA-256 must match a hash of the bytes read back, written in lowercase hex
        // as QByteArray::toHex gives it.
        EXPECT_EQ(file["sha256"].toString(),
                  QCryptographicHash::hash(bytes.readAll(), QCryptographicHash::Sha256).toHex());
        // qpdf must find the PDF structurally sound. Its messages are read with 2>&1, which the
        // Command helper needs for standard error.
        EXPECT_NE(Command("qpdf --check '" + path + "' 2>&1").find("No syntax or stream"),
                  std::string::npos);
        // Page counts from the demo store: 0001 has three pages and 0002 has two.
        const int pages = record["fileNumber"] == "0001" ? 3 : 2;
        EXPECT_EQ(Command("qpdf --show-npages '" + path + "'"), std::to_string(pages) + "\n");
    }

    // A page range, TIFF for black-and-white, JPEG pages for colour, a template of one's own.
    const fs::path second = out_.path() / "second";
    // With --format tiff, the black-and-white 0002 becomes a .tif while the colour 0001 is still a
    // PDF. In the names, {pages} is the document's full count (2 and 3), though the PDF holds only
    // the two pages of the 2-3 range.
    const CliResult formats =
        run({"save", "Scans", "0002", "0001", "--to", second.string(), "--pages", "2-3",
             "--format", "tiff", "--template", "{file}-{pages}"});
    ASSERT_EQ(formats.exitCode, 0) << formats.err;
    EXPECT_NE(formats.out.find("0002  saved"), std::string::npos) << formats.out;
    EXPECT_NE(Command("tiffinfo '" + (second / "0002-2.tif").string() + "' 2>/dev/null | grep -c 'Image Width'"),
              "") ;
    EXPECT_EQ(Command("qpdf --show-npages '" + (second / "0001-3.pdf").string() + "'"), "2\n");
    // A one-page colour document as JPEG with --quiet: no table on standard output and one .jpg in
    // the folder.
    const CliResult jpeg =
        run({"save", "Scans", "0003", "--to", second.string(), "--format", "jpeg", "--quiet"});
    ASSERT_EQ(jpeg.exitCode, 0) << jpeg.err;
    EXPECT_TRUE(jpeg.out.empty()) << jpeg.out;
    std::size_t jpegs = 0;
    for (const std::string& name : FileNames(second)) {
        jpegs += name.ends_with(".jpg") ? 1 : 0;
    }
    EXPECT_EQ(jpegs, 1u);
    // Save without --delete-after-save never deletes anything on the device.
    EXPECT_EQ(requestsOf("DELETE"), 0u);

    const CliResult unknown = run({"save", "Scans", "0009", "--to", out_.path().string()});
    EXPECT_EQ(unknown.exitCode, 2);
    // A file number not in the box is a usage error, named in the message.
    EXPECT_NE(unknown.err.find("no document with the file number \"0009\""), std::string::npos);
}

TEST_F(CliTest, SaveWithDeleteAfterSaveEmptiesOnlyWhatWasSaved) {
    // Only 0003 is saved, so only 0003 may leave the box.
    const CliResult result = run({"save", "Scans", "0003", "--to", out_.path().string(),
                                  "--delete-after-save", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonArray records = ParseArray(result.out);
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records.at(0)["deleted"].toBool());
    const CliResult list = run({"list", "Scans"});
    // 0003 is gone from the listing while 0001, which was not saved, is still there.
    EXPECT_EQ(list.out.find("0003"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("0001"), std::string::npos) << list.out;
}

TEST_F(CliTest, CollectTwiceSavesOnlyTheNewDocuments) {
    const fs::path hookLog = out_.path() / "hook.log";
    const fs::path hook = out_.path() / "hook.sh";
    // Records each path it is given with the size the file has when the hook runs.
    std::ofstream(hook) << "#!/bin/sh\necho \"$1 $(stat -c %s \"$1\")\" >> '" << hookLog.string()
                        << "'\necho to-stdout\n";
    // Read, write and execute for the owner only, which is enough for the CLI to run it.
    fs::permissions(hook, fs::perms::owner_all);
    const fs::path scans = out_.path() / "Scans";

    const CliResult first = run({"collect", "Scans", "--to", scans.string(), "--exec",
                                 hook.string(), "--json"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const QJsonArray saved = ParseArray(first.out);  // the hook's output never reaches stdout
    ASSERT_EQ(saved.size(), 3);
    // One file per document, and no files from the hook or the journal among the visible names.
    EXPECT_EQ(FileNames(scans).size(), 3u);
    std::string expectedLog;
    for (const QJsonValue& value : saved) {
        EXPECT_EQ(value["result"].toString(), "saved");
        const QJsonObject file = value["files"].toArray().at(0).toObject();
        expectedLog += file["path"].toString().toStdString() + " " +
                       std::to_string(file["size"].toInteger()) + "\n";
    }
    // The hook ran once per saved file, in record order, each time with the final size. For
    // example, three files give three lines matching the JSON paths and sizes.
    EXPECT_EQ(ReadFile(hookLog), expectedLog);

    // A new scan arrives: the second run saves it alone.
    SimulatorStore store(store_.path());
    std::optional<StoredDocument> original = store.findDocument(saved.at(0)["fileId"].toInteger());
    ASSERT_TRUE(original.has_value());
    // A copy of the first saved document under a new id, file number and later time, with the same
    // page bytes.
    StoredDocument added = *original;
    added.fileId = 0x0001A999;
    added.fileName = "0099";
    added.timestamp = "2026/12/01 08:00:00";
    std::vector<std::string> pages;
    for (int page = 1; page <= original->pages; ++page) {
        pages.push_back(ReadFile(store.pagePath(*original, page)));
    }
    ASSERT_TRUE(store.addDocument(added, pages));

    // Index 1 and --json before the command, to show collect resolves the box the same way list
    // does.
    const CliResult second = run({"--json", "collect", "1", "--to", scans.string(), "--exec",
                                  hook.string()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    int newlySaved = 0;
    for (const QJsonValue& value : ParseArray(second.out)) {
        if (value["result"] == "saved") {
            ++newlySaved;
            EXPECT_EQ(value["fileNumber"].toString(), "0099");
        } else {
            EXPECT_EQ(value["result"].toString(), "already-saved");
        }
    }
    // Exactly one new save, 0099. Every other record is already-saved.
    EXPECT_EQ(newlySaved, 1);
    EXPECT_EQ(FileNames(scans).size(), 4u);
    // Three lines from the first run plus one: the hook does not run for already-saved documents.
    EXPECT_EQ(Command("wc -l < '" + hookLog.string() + "'"), "4\n");
}

// The MFP is known by its own name: reached at another port it finds its documents saved, and
// {mfp} names files by that name whichever way it is reached.
TEST_F(CliTest, TheSameMfpAtAnotherPortFindsItsDocumentsSaved) {
    const fs::path scans = out_.path() / "Scans";
    const CliResult first = run({"--json", "collect", "Scans", "--to", scans.string(), "--template",
                                 "{mfp}-{file}"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // {mfp} is filled with the name the device reports, the same for every file.
    EXPECT_EQ(FileNames(scans), (std::set<std::string>{"Velnor MFP-0001.pdf", "Velnor MFP-0002.pdf",
                                                       "Velnor MFP-0003.pdf"}));
    // A second simulator on the same store, not seeded, so it keeps the existing documents but
    // listens on another port.
    SimulatorProcess moved(SimulatorOptions{.store = store_.path(), .seedDemo = false,
                                            .misbehave = {}, .extraArgs = {}});
    ASSERT_TRUE(moved.running()) << moved.error();
    moved.clearRequests();  // the store's one log, shared by both
    const CliResult second =
        run({"--json", "collect", "Scans", "--to", scans.string(), "--template", "{mfp}-{file}",
             "--mfp", moved.host() + ":" + std::to_string(moved.port())});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    for (const QJsonValue& record : ParseArray(second.out)) {
        EXPECT_EQ(record["result"].toString(), "already-saved");
    }
    for (const LoggedRequest& request : moved.requests()) {
        // No page download request reached the second simulator, so already-saved was decided
        // without fetching any document.
        EXPECT_EQ(request.target.find("loadimg"), std::string::npos) << request.target;
    }
    // Nothing new was written when reached at the other port.
    EXPECT_EQ(FileNames(scans).size(), 3u);
}

// A journal that cannot be read is said on standard error, even with --quiet, and in the JSON;
// delete after save refuses to run while it lasts. A lock that is a folder is named.
TEST_F(CliTest, AnUnreadableJournalIsReportedOnStandardErrorAndInTheJson) {
    const fs::path scans = out_.path() / "Scans";
    // A journal file with contents the CLI cannot read, placed where collect keeps its journal.
    fs::create_directories(scans);
    std::ofstream(scans / ".velnor-journal") << "not a journal\n";
    const CliResult refused = run({"collect", "Scans", "--to", scans.string(), "--delete-after-save",
                                   "--quiet"});
    // The refusal comes before any download, so no file is written. FileNames hides the journal
    // itself.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(".velnor-journal"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    EXPECT_TRUE(FileNames(scans).empty());

    // Without --delete-after-save the run goes on, warns on standard error despite --quiet, and
    // saves every document again.
    const CliResult saved = run({"--json", "--quiet", "collect", "Scans", "--to", scans.string()});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.err.find("velnor-journal is not a journal"), std::string::npos) << saved.err;
    EXPECT_NE(saved.err.find("saved again"), std::string::npos) << saved.err;
    const QJsonArray records = ParseArray(saved.out);
    ASSERT_EQ(records.size(), 3);
    for (const QJsonValue& record : records) {
        EXPECT_EQ(record["result"].toString(), "saved");
        // Each record carries the path of the journal that could not be read.
        EXPECT_TRUE(record["journal"].toString().contains(".velnor-journal")) << saved.out;
    }
    // No delete request was sent by either run.
    EXPECT_EQ(requestsOf("DELETE"), 0u);

    fs::remove(scans / ".velnor-journal");
    // A folder where the lock file belongs cannot be taken as a lock.
    fs::create_directory(scans / ".velnor-journal.lock");
    const CliResult locked = run({"collect", "Scans", "--to", scans.string()});
    EXPECT_EQ(locked.exitCode, 2);
    EXPECT_NE(locked.err.find(".velnor-journal.lock"), std::string::npos) << locked.err;
    // The message names the lock path and is not the one about another batch holding the lock.
    EXPECT_EQ(locked.err.find("Another batch"), std::string::npos) << locked.err;
}

TEST_F(CliTest, FailedDocumentStaysInItsBoxAndReachesNoHook) {
    // Every page download of the second document tried breaks off half-way.
    Start({"drop:loadimg@3"});
    const fs::path hookLog = out_.path() / "hook.log";
    const fs::path hook = out_.path() / "hook.sh";
    // The hook fails with exit 3 every time. That failure must be reported and must stop nothing.
    std::ofstream(hook) << "#!/bin/sh\necho \"$1\" >> '" << hookLog.string() << "'\nexit 3\n";
    fs::permissions(hook, fs::perms::owner_all);

    const CliResult result = run({"collect", "Scans", "--to", out_.path().string(), "--json",
                                  "--delete-after-save", "--exec", hook.string()});
    // Exit 1 means some documents failed while others may have been saved.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    int failed = 0;
    std::size_t filesWritten = 0;
    for (const QJsonValue& value : ParseArray(result.out)) {
        if (value["result"] == "failed") {
            ++failed;
            EXPECT_FALSE(value["reason"].toString().isEmpty());
            EXPECT_FALSE(value["deleted"].toBool());
            // A failed document has a reason, no files and was not deleted.
            EXPECT_TRUE(value["files"].toArray().isEmpty());
        } else {
            filesWritten += std::size_t(value["files"].toArray().size());
        }
    }
    EXPECT_GE(failed, 1);
    // The hook ran once for each file written and its failure was reported, changing nothing.
    EXPECT_EQ(Command("wc -l < '" + hookLog.string() + "'"), std::to_string(filesWritten) + "\n");
    EXPECT_NE(result.err.find("--exec failed"), std::string::npos) << result.err;
    // Each saved document is deleted despite the hook's failure, and only those. For example, one
    // failure out of three leaves two DELETE requests.
    EXPECT_EQ(requestsOf("DELETE"), filesWritten > 0 ? std::size_t(3 - failed) : 0u);
}

TEST_F(CliTest, DeleteWithYesAndTheProfileLeftAsItWas) {
    // The contents and modification time are kept to show later that the profile was not
    // rewritten.
    const std::string profileBefore = ReadFile(folder_.profilePath());
    struct stat before {};
    ASSERT_EQ(::stat(folder_.profilePath().c_str(), &before), 0);

    // --yes replaces the confirmation that would need a terminal.
    const CliResult result = run({"delete", "Scans", "0002", "--yes", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonArray records = ParseArray(result.out);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0)["fileNumber"].toString(), "0002");
    EXPECT_TRUE(records.at(0)["deleted"].toBool());
    EXPECT_EQ(requestsOf("DELETE"), 1u);
    EXPECT_EQ(run({"list", "Scans"}).out.find("0002"), std::string::npos);

    // The same number again is unknown now, so the run ends with 2 before sending a second DELETE.
    const CliResult unknown = run({"delete", "Scans", "0002", "--yes"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(requestsOf("DELETE"), 1u);

    struct stat after {};
    ASSERT_EQ(::stat(folder_.profilePath().c_str(), &after), 0);
    EXPECT_EQ(ReadFile(folder_.profilePath()), profileBefore);
    // Equal seconds and nanoseconds show the file was not written again, even with the same
    // contents.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

}  // namespace
