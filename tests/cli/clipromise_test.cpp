// The promise of velnor-cli against a device, a folder and a user that do not behave: one row a
// situation, each run as a user runs it (a separate process against the simulator). Every row
// checks the rule besides its own expectations:
// - a document that left its box has a complete output of every page in the folder;
// - no file that was there before lost its bytes, inside the folder or outside it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "tests/cli/clienv.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "tools/mfpsim/simulatorstore.h"
#include "tools/pagemaker/pagemaker.h"

namespace fs = std::filesystem;

namespace {

// Box 1 "Scans": 0001 colour, 3 small pages; 0002 colour, 2 pages; a 1-page colour document
// whose file number holds terminal commands. Box 2 "Letters": 0201, one black-and-white A4 page
// of text at 300 dpi, for text recognition.
constexpr std::uint32_t kThreePages = 0x0101;
// Document 0004 has ten colour pages and is used by the row whose tenth page path is too long.
constexpr std::uint32_t kTenPages = 0x0104;
constexpr char kControlNumber[] = "\x1b]0;owned\x07\x1b[2J7";

// Returns the whole file as bytes, or an empty string when the file cannot be opened; ProcessEnded
// reads that empty result as a process that is gone.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the command's standard output with its lines joined as read, or an empty string when
// popen fails. Callers quote paths in single quotes.
std::string Command(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            text += buffer;
        }
        ::pclose(pipe);
    }
    return text;
}

// Every regular file below `folder` and its bytes; links are not followed.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Full path strings are used as keys, so snapshots of two different folders merge without
    // clashing keys.
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_symlink() && it->is_regular_file()) {
            files[it->path().string()] = Read(it->path());
        }
    }
    return files;
}

// Output names in `folder`, leaving out hidden files (the journal, a staged file).
std::vector<std::string> Outputs(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Names that start with a dot are skipped, so only placed outputs count.
        if (name.front() != '.') {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The state field of /proc/<pid>/stat follows the last closing parenthesis and one space. In "4321
// (velnor-cli) Z ...", rfind finds the ')' and stat[paren+2] is 'Z'. A missing file, or state Z,
// both count as ended. Z matters because run() reaps the child only after the watcher returns, so
// an ended program stays a zombie until then.
bool ProcessEnded(pid_t pid) {
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

// Waits up to 60 s, while the program runs, until `ready` holds; false when it never did.
bool WaitFor(pid_t pid, const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 5 ms. The process is checked before `ready`, so a condition that becomes true
    // only after the program ended still yields false.
    while (std::chrono::steady_clock::now() < deadline && !ProcessEnded(pid)) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Builds a 320 by 240 textured JPEG marked 200 dpi. The seed makes each page's content differ.
pagemaker::Bytes SmallColourPage(std::uint32_t seed) {
    return pagemaker::makeColourJpeg(pagemaker::texturedPattern(320, 240, seed), 200, 200);
}

// Declared ahead because PromiseCase's callables take the fixture, and the fixture's parameter
// type is PromiseCase.
class CliPromiseTest;

// One row of the table. It holds the simulator faults, the command line, setup, hooks for the run,
// the expected exit code and message, and checks that run after the common ones.
struct PromiseCase {
    const char* name;
    // Passed unchanged to the simulator as its misbehave list; an empty list leaves the simulator
    // as it is.
    std::vector<std::string> misbehave;
    // OUT, FIFO and TMP stand for the destination, a FIFO beside it and a temporary folder.
    std::vector<std::string> arguments;
    // Runs before placeholders are resolved and files are snapshotted, so a destination it sets
    // and files it creates are covered by the byte check.
    std::function<void(CliPromiseTest&)> arrange;
    // Built per run from the fixture, so a hook can reach the destination, TMPDIR and the
    // simulator's request log.
    std::function<CliHooks(CliPromiseTest&)> hooks;
    int exitCode;
    const char* message;  // in standard error; empty: no expectation
    std::function<void(CliPromiseTest&, const CliResult&)> check;
};

// Lets googletest print a row by its name instead of its raw bytes.
void PrintTo(const PromiseCase& row, std::ostream* out) {
    *out << row.name;
}

// Fills a fresh store with two boxes and starts a simulator with the row's faults. It also creates
// the destination and a file outside it, which every row's byte check then covers.
class CliPromiseTest : public ::testing::TestWithParam<PromiseCase> {
  public:
    void SetUp() override {
        SimulatorStore store(store_.path());
        ASSERT_TRUE(store.addBox({1, "Scans", 0, ""}));
        ASSERT_TRUE(store.addBox({2, "Letters", 0, ""}));
        // The seed is fileId * 10 + page, so page 2 of 0x0101 gets 257 * 10 + 2 = 2572, and no two
        // pages share their content.
        const auto colour = [&](std::uint32_t fileId, const std::string& number, int pages) {
            std::vector<std::string> bytes;
            for (int page = 1; page <= pages; ++page) {
                const pagemaker::Bytes jpeg = SmallColourPage(fileId * 10 + page);
                bytes.emplace_back(jpeg.begin(), jpeg.end());
            }
            // The pixel size and resolution match what SmallColourPage produces.
            StoredDocument document{.fileId = fileId,
                                    .folderId = 1,
                                    .fileName = number,
                                    .timestamp = "2026/03/14 09:26:53",
                                    .imageFormat = 1,
                                    .pages = pages,
                                    .xPixel = 320,
                                    .yPixel = 240,
                                    .xResolution = 200,
                                    .yResolution = 200};
            ASSERT_TRUE(store.addDocument(document, bytes));
        };
        colour(kThreePages, "0001", 3);
        colour(0x0102, "0002", 2);
        colour(0x0103, kControlNumber, 1);
        // These four documents fill box 1: 0x0101, 0x0102, 0x0103 and 0x0104.
        colour(kTenPages, "0004", 10);
        const QImage page = pagemaker::renderTextPage(
            QStringLiteral("Harbour Office"),
            {QStringLiteral("The annual inspection of the harbour cranes is due in April.")}, 300);
        const pagemaker::Bytes tiff =
            pagemaker::makeBlackWhiteTiff(pagemaker::toBitonal(page), 300, 300);
        StoredDocument letter{.fileId = 0x0201,
                              .folderId = 2,
                              .fileName = "0201",
                              .timestamp = "2026/03/15 10:00:00",
                              .imageFormat = 0,
                              .pages = 1,
                              .xPixel = page.width(),
                              .yPixel = page.height(),
                              .xResolution = 300,
                              .yResolution = 300};
        // Box 2's letter holds a phrase that the LanguageListWithABlank row later finds in the PDF
        // text.
        ASSERT_TRUE(store.addDocument(letter, {std::string(tiff.begin(), tiff.end())}));
        // Eight smaller pages: more than the recognizers one machine here may run at once.
        const QImage small = pagemaker::renderTextPage(
            QStringLiteral("Memo"), {QStringLiteral("Eight pages to recognize.")}, 100);
        const pagemaker::Bytes smallTiff =
            pagemaker::makeBlackWhiteTiff(pagemaker::toBitonal(small), 100, 100);
        StoredDocument memo{.fileId = 0x0202,
                            .folderId = 2,
                            .fileName = "0202",
                            .timestamp = "2026/03/16 10:00:00",
                            .imageFormat = 0,
                            .pages = 8,
                            .xPixel = small.width(),
                            .yPixel = small.height(),
                            .xResolution = 100,
                            .yResolution = 100};
        // The same TIFF is stored eight times as the memo's eight pages.
        ASSERT_TRUE(store.addDocument(
            memo, std::vector<std::string>(8, std::string(smallTiff.begin(), smallTiff.end()))));

        simulator_ =
            std::make_unique<SimulatorProcess>(SimulatorOptions{.store = store_.path(),
                                                                .seedDemo = false,
                                                                .misbehave = GetParam().misbehave,
                                                                .extraArgs = {}});
        ASSERT_TRUE(simulator_->running()) << simulator_->error();
        folder_.writeProfile(NetworkProfile(simulator_->host(), simulator_->port()));
        fs::create_directories(out());
        // This file is outside every destination. It is snapshotted with the outputs, so any write
        // through a link into this folder fails the byte check.
        std::ofstream(outside_.path() / "precious.txt") << "kept outside";
    }

    // Defaults to base_/out until UseDestination is called. A row's arrange must call it before
    // the snapshot for the new folder to be covered.
    fs::path out() const { return destination_.empty() ? base_.path() / "out" : destination_; }
    // Saves into `folder` (created) instead.
    void UseDestination(const fs::path& folder) {
        fs::create_directories(folder);
        destination_ = folder;
    }
    fs::path fifo() const { return base_.path() / "password-fifo"; }
    const fs::path& outside() const { return outside_.path(); }
    const fs::path& tmp() const { return tmp_.path(); }
    // Rows use this to run further commands, such as list, with the same program folder and
    // profile.
    const CliProgramFolder& program() const { return folder_; }
    SimulatorProcess& simulator() { return *simulator_; }

    // Documents of both boxes by file id, with their page counts.
    std::map<std::uint32_t, int> InBoxes() const {
        SimulatorStore store(store_.path());
        std::map<std::uint32_t, int> documents;
        for (const std::uint32_t box : {1u, 2u}) {
            for (const StoredDocument& document : store.documents(box)) {
                documents[document.fileId] = document.pages;
            }
        }
        return documents;
    }

    // The largest page file of a document in the store, in bytes.
    std::uintmax_t LargestPage(std::uint32_t fileId) const {
        SimulatorStore store(store_.path());
        const std::optional<StoredDocument> document = store.findDocument(fileId);
        std::uintmax_t largest = 0;
        for (int page = 1; document && page <= document->pages; ++page) {
            largest = std::max(largest, fs::file_size(store.pagePath(*document, page)));
        }
        return largest;
    }

    // True once any logged request target contains "loadimg", that is, once a page download was
    // asked for.
    bool PageDownloadStarted() const {
        for (const LoggedRequest& request : simulator_->requests()) {
            if (request.target.find("loadimg") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Scans the simulator's request log for a request whose command is DELETE.
    bool DeleteSent() const {
        for (const LoggedRequest& request : simulator_->requests()) {
            if (request.command == "DELETE") {
                return true;
            }
        }
        return false;
    }

  private:
    TempFolder store_{"promise-store"};
    TempFolder base_{"promise-out"};
    TempFolder outside_{"promise-outside"};
    TempFolder tmp_{"promise-tmp"};
    fs::path destination_;
    CliProgramFolder folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
};

// For each row: arrange, resolve placeholders, record boxes and file bytes, run, then the common
// checks before the row's own check.
TEST_P(CliPromiseTest, KeepsThePromise) {
    const PromiseCase& row = GetParam();
    if (row.arrange) {
        row.arrange(*this);
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
        // Only OUT and FIFO are replaced here, and OUT is resolved after arrange so that a
        // destination set there is used.
        arguments.push_back(argument == "OUT"    ? out().string()
                            : argument == "FIFO" ? fifo().string()
                                                 : argument);
    }
    std::map<std::uint32_t, int> before = InBoxes();
    std::map<std::string, std::string> files = Snapshot(out());
    files.merge(Snapshot(outside()));

    const CliHooks hooks = row.hooks ? row.hooks(*this) : CliHooks{};
    // TMPDIR points at the fixture's own folder, so rows can watch the program's temporary files
    // there.
    const CliResult result = program().run(arguments, {{"TMPDIR", tmp().string()}}, hooks);

    EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
    // An empty message means no expectation; otherwise it may appear on either stream.
    if (*row.message != '\0') {
        // A document's reason is in its row on standard output, the run's on standard error.
        EXPECT_NE((result.err + result.out).find(row.message), std::string::npos)
            << result.err << result.out;
    }
    // No file that was there before lost its bytes.
    for (const auto& [path, bytes] : files) {
        EXPECT_EQ(Read(path), bytes) << path;
    }
    // Each document that left its box has a complete output in the folder.
    const std::map<std::uint32_t, int> after = InBoxes();
    QJsonArray records;
    // Records are read only when standard output is a JSON array, as with --json. Without it
    // records stay empty, and any document that left its box fails the assertion below.
    if (result.out.starts_with('[')) {
        records = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).array();
    }
    for (const auto& [fileId, pages] : before) {
        if (after.contains(fileId)) {
            continue;
        }
        QJsonArray outputs;
        for (const QJsonValue& record : records) {
            if (record["fileId"].toInteger() == fileId) {
                outputs = record["files"].toArray();
            }
        }
        // Stops the test at the first document that left its box without any recorded output.
        ASSERT_FALSE(outputs.isEmpty()) << std::hex << fileId << " left its box unsaved";
        // A single PDF output is checked by its page count from qpdf, which prints, for example,
        // "3\n" for document 0001.
        if (outputs.size() == 1 &&
            outputs.at(0)["path"].toString().endsWith(QStringLiteral(".pdf"))) {
            const std::string path = outputs.at(0)["path"].toString().toStdString();
            EXPECT_EQ(Command("qpdf --show-npages '" + path + "'"), std::to_string(pages) + "\n");
        } else {
            // Per-page outputs must number exactly the document's pages, and each file's size on
            // disk must equal the size its record gives.
            EXPECT_EQ(outputs.size(), pages) << std::hex << fileId;
            for (const QJsonValue& output : outputs) {
                EXPECT_EQ(fs::file_size(output["path"].toString().toStdString()),
                          static_cast<std::uintmax_t>(output["size"].toInteger()));
            }
        }
    }
    if (row.check) {
        row.check(*this, result);
    }
}

// Creates `name` in the destination once the first page download has begun: a file that
// appears at an output name while a slow save runs.
CliHooks AppearDuringDownload(CliPromiseTest& test, const std::string& name) {
    // The test is captured by reference because run() joins the watcher before returning, so the
    // fixture outlives the hook. The name is copied because the caller's string may be gone by
    // then.
    return {.inChild = {}, .whileRunning = [&test, name](pid_t pid) {
                EXPECT_TRUE(WaitFor(pid, [&] { return test.PageDownloadStarted(); }));
                // Created under the expected output name while pages still arrive, so the program
                // finds the name taken when it comes to place its output.
                std::ofstream(test.out() / name) << "someone else's file";
            }};
}

// Shared by rows whose save must fail. Expects nothing placed, document 0x0101 still in its box,
// and no DELETE request sent.
void ExpectNothingSavedAndKept(CliPromiseTest& test, const CliResult&) {
    EXPECT_TRUE(Outputs(test.out()).empty());
    EXPECT_TRUE(test.InBoxes().contains(kThreePages));
    EXPECT_FALSE(test.DeleteSent());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliPromiseTest,
    testing::Values(
        PromiseCase{
            "FileAppearsAtThePdfName",
            {"trickle:loadimg:40000"},
            {"save", "Scans", "0001", "--to", "OUT", "--template", "scan-{file}",
             "--delete-after-save", "--json"},
            {},
            [](CliPromiseTest& test) { return AppearDuringDownload(test, "scan-0001.pdf"); },
            0,
            "",
            [](CliPromiseTest& test, const CliResult& result) {
                // The PDF name was taken during the download, so the output goes to the next name
                // with -2 and the other file keeps its bytes. The document still leaves its box,
                // because its output is complete.
                EXPECT_EQ(Outputs(test.out()),
                          (std::vector<std::string>{"scan-0001-2.pdf", "scan-0001.pdf"}));
                EXPECT_NE(result.out.find("scan-0001-2.pdf"), std::string::npos);
                EXPECT_FALSE(test.InBoxes().contains(kThreePages));
            }},
        PromiseCase{
            "FileAppearsAtAJpegPageName",
            {"trickle:loadimg:40000"},
            {"save", "Scans", "0001", "--to", "OUT", "--template", "scan-{file}", "--format",
             "jpeg", "--delete-after-save", "--json"},
            {},
            [](CliPromiseTest& test) { return AppearDuringDownload(test, "scan-0001-2.jpg"); },
            0,
            "",
            [](CliPromiseTest& test, const CliResult&) {
                // Only page 2 collided, so only page 2 takes -2: scan-0001-2.jpg stays the other
                // file, and page 2 becomes scan-0001-2-2.jpg. The names are sorted bytewise.
                EXPECT_EQ(Outputs(test.out()),
                          (std::vector<std::string>{"scan-0001-1.jpg", "scan-0001-2-2.jpg",
                                                    "scan-0001-2.jpg", "scan-0001-3.jpg"}));
            }},
        // A destination so deep that JPEG page 10's path is one byte past the system's limit
        // while page 9's just fits: page 10 cannot be placed after pages 1 to 9 were.
        PromiseCase{"JpegPageThatCannotBePlaced",
                    {},
                    {"save", "Scans", "0004", "--to", "OUT", "--template", "{file}-pagesofthedoc",
                     "--format", "jpeg", "--delete-after-save", "--json"},
                    [](CliPromiseTest& test) {
                        // "0004-pagesofthedoc-9.jpg" is 24 bytes: a folder of 4070 leaves page
                        // 9's path at 4095 bytes, the most a path may have.
                        fs::path deep = test.out();
                        // Each step adds a separator and a name of at most 200 bytes. room
                        // subtracts one byte for that separator, so the last step lands exactly on
                        // 4070; at 3900 bytes, room is 169, and 3900 + 1 + 169 = 4070.
                        while (deep.string().size() < 4070) {
                            const std::size_t room = 4070 - deep.string().size() - 1;
                            deep /= std::string(std::min<std::size_t>(room, 200), 'd');
                        }
                        ASSERT_EQ(deep.string().size(), 4070u);
                        test.UseDestination(deep);
                    },
                    {},
                    1,
                    "(0x80070024)",
                    [](CliPromiseTest& test, const CliResult&) {
                        // None of the pages placed before the failure may remain. The ten-page
                        // document stays in its box, and no DELETE is sent.
                        EXPECT_TRUE(Outputs(test.out()).empty());
                        EXPECT_TRUE(test.InBoxes().contains(kTenPages));
                        EXPECT_FALSE(test.DeleteSent());
                    }},
        PromiseCase{"GreyscaleColourPage",
                    {"grey:loadimg@1"},
                    {"save", "Scans", "0001", "--to", "OUT", "--delete-after-save"},
                    {},
                    {},
                    1,
                    "page 2: the JPEG has 1 colour component (greyscale)",
                    ExpectNothingSavedAndKept},
        PromiseCase{"CmykColourPage",
                    {"cmyk:loadimg"},
                    {"save", "Scans", "0001", "--to", "OUT", "--delete-after-save"},
                    {},
                    {},
                    1,
                    "page 1: the JPEG has 4 colour components (CMYK)",
                    ExpectNothingSavedAndKept},
        PromiseCase{"WritePastTheFileSizeLimit",
                    {},
                    {"save", "Scans", "0001", "--to", "OUT", "--delete-after-save", "--json"},
                    {},
                    [](CliPromiseTest& test) {
                        // Room for each page file, not for the PDF of all three.
                        const rlim_t bytes = test.LargestPage(kThreePages) + 512;
                        // Each page file fits under the limit with 512 bytes to spare, but a PDF
                        // of all three pages does not. The limit is set in the child only, so the
                        // test process keeps writing freely.
                        return CliHooks{.inChild =
                                            [bytes] {
                                                const rlimit limit{bytes, bytes};
                                                ::setrlimit(RLIMIT_FSIZE, &limit);
                                            },
                                        .whileRunning = {}};
                    },
                    1,
                    "1 of 1 documents failed",
                    ExpectNothingSavedAndKept},
        PromiseCase{"SigtermDuringRecognition",
                    {},
                    {"save", "Letters", "0201", "--to", "OUT", "--ocr", "eng", "--jobs", "1",
                     "--delete-after-save", "--json"},
                    {},
                    [](CliPromiseTest& test) {
                        // The recognizer keeps its text in a folder of its own under TMPDIR.
                        return CliHooks{
                            .inChild = {}, .whileRunning = [&test](pid_t pid) {
                                // A non-empty TMPDIR is taken as a sign that recognition has
                                // begun, and only then is SIGTERM sent. The expected exit code 143
                                // is 128 plus SIGTERM's number, 15.
                                ASSERT_TRUE(WaitFor(pid, [&] { return !fs::is_empty(test.tmp()); }))
                                    << "recognition never began";
                                ::kill(pid, SIGTERM);
                            }};
                    },
                    143,
                    "stopped by SIGTERM",
                    [](CliPromiseTest& test, const CliResult& result) {
                        // After the stop, the letter is still in its box, no DELETE was sent,
                        // nothing was placed, and the JSON marks it failed.
                        EXPECT_TRUE(test.InBoxes().contains(0x0201));
                        EXPECT_FALSE(test.DeleteSent());
                        EXPECT_TRUE(Outputs(test.out()).empty());
                        EXPECT_NE(result.out.find("\"failed\""), std::string::npos) << result.out;
                    }},
        // Without delete after save too: a PDF whose layer the stop cut off is not placed.
        PromiseCase{
            "SigtermDuringRecognitionWithoutDelete",
            {},
            {"save", "Letters", "0201", "--to", "OUT", "--ocr", "eng", "--jobs", "1", "--json"},
            {},
            [](CliPromiseTest& test) {
                // The recognizer keeps its text in a folder of its own under TMPDIR.
                return CliHooks{
                    .inChild = {}, .whileRunning = [&test](pid_t pid) {
                        ASSERT_TRUE(WaitFor(pid, [&] { return !fs::is_empty(test.tmp()); }))
                            << "recognition never began";
                        ::kill(pid, SIGTERM);
                    }};
            },
            143,
            "stopped by SIGTERM",
            [](CliPromiseTest& test, const CliResult& result) {
                // The same expectations as with delete after save: the stop must not leave a
                // partly recognised PDF in the destination.
                EXPECT_TRUE(test.InBoxes().contains(0x0201));
                EXPECT_FALSE(test.DeleteSent());
                EXPECT_TRUE(Outputs(test.out()).empty());
                EXPECT_NE(result.out.find("\"failed\""), std::string::npos) << result.out;
            }},
        PromiseCase{"LanguageListWithABlank",
                    {},
                    {"save", "Letters", "0201", "--to", "OUT", "--ocr", " eng", "--json"},
                    {},
                    {},
                    0,
                    "",
                    [](CliPromiseTest& test, const CliResult& result) {
                        // Expects no "textLayer" anywhere in standard output, a single output, and
                        // the letter's phrase in its text. tr squeezes spaces and newlines so that
                        // the phrase matches across a line break.
                        EXPECT_EQ(result.out.find("textLayer"), std::string::npos) << result.out;
                        const std::vector<std::string> saved = Outputs(test.out());
                        ASSERT_EQ(saved.size(), 1u);
                        EXPECT_NE(Command("pdftotext '" + (test.out() / saved[0]).string() +
                                          "' - | tr -s ' \\n' ' '")
                                      .find("harbour cranes"),
                                  std::string::npos);
                    }},
        PromiseCase{
            "TwoHundredFiftySixJobs",
            {},
            {"save", "Letters", "0202", "--to", "OUT", "--ocr", "eng", "--jobs", "256", "--json"},
            {},
            [](CliPromiseTest&) {
                // The most threads the run had at once, sampled while it ran.
                return CliHooks{
                    .inChild = {}, .whileRunning = [](pid_t pid) {
                        // The predicate always returns false, so sampling continues every 5 ms
                        // until the program ends or 60 seconds pass.
                        int most = 0;
                        WaitFor(pid, [&] {
                            const std::string status =
                                Read("/proc/" + std::to_string(pid) + "/status");
                            const std::size_t at = status.find("Threads:");
                            if (at != std::string::npos) {
                                // "Threads:" is eight characters long, and atoi skips the tab that
                                // follows it.
                                most = std::max(most, std::atoi(status.c_str() + at + 8));
                            }
                            return false;
                        });
                        // The main thread, a recognizer a core at most, and a
                        // few of the run's own; not one recognizer a page.
                        const int cores =
                            static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
                        // For example, with 8 cores at most 12 threads may be seen at once, even
                        // though --jobs 256 was asked for.
                        EXPECT_LE(most, 1 + cores + 3);
                    }};
            },
            0,
            "",
            {}},
        PromiseCase{"PasswordFileIsAFifo",
                    {},
                    {"list", "Scans", "--password-file", "FIFO"},
                    [](CliPromiseTest& test) { ASSERT_EQ(::mkfifo(test.fifo().c_str(), 0600), 0); },
                    {},
                    2,
                    "is not a regular file",
                    [](CliPromiseTest& test, const CliResult&) {
                        // The FIFO must be refused before any request reaches the simulator, with
                        // exit code 2.
                        EXPECT_TRUE(test.simulator().requests().empty());
                    }},
        PromiseCase{
            "ControlCharactersInAFileNumber",
            {},
            {"collect", "Scans", "--to", "OUT", "--json"},
            {},
            {},
            0,
            "",
            [](CliPromiseTest& test, const CliResult& collected) {
                // The table shows the number with the commands made harmless.
                const CliResult list = test.program().run({"list", "Scans"});
                EXPECT_NE(list.out.find("\xEF\xBF\xBD]0;owned\xEF\xBF\xBD"), std::string::npos)
                    << list.out;
                // Neither collect's standard error nor list's table may contain a raw 0x1b or 0x07
                // byte.
                for (const std::string* text : {&collected.err, &list.out}) {
                    EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
                    EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
                }
                // The JSON escapes them; the file name has none.
                EXPECT_NE(collected.out.find("\\u001b]0;owned\\u0007"), std::string::npos);
                // Every placed file name must be free of the 0x1b byte.
                for (const std::string& name : Outputs(test.out())) {
                    EXPECT_EQ(name.find('\x1b'), std::string::npos) << name;
                }
            }},
        PromiseCase{
            "LinksInAbandonedWorkFolders",
            {},
            {"save", "Scans", "0002", "--to", "OUT", "--json"},
            [](CliPromiseTest& test) {
                // Left by runs killed outright (no process has these ids), one of them
                // a link to a folder of the user's, the other holding one.
                const fs::path work = test.program().path() / "work";
                // The first leftover is a real folder that holds a link to outside() and a stray
                // page file; the second leftover is itself a link to outside().
                fs::create_directories(work / "velnor-cli-2147483632-AbCdEf");
                fs::create_directory_symlink(test.outside(),
                                             work / "velnor-cli-2147483632-AbCdEf" / "link");
                std::ofstream(work / "velnor-cli-2147483632-AbCdEf" / "0001A001_1.jpg")
                    << "left behind";
                fs::create_directory_symlink(test.outside(), work / "velnor-cli-2147483633-GhIjKl");
            },
            {},
            0,
            "",
            [](CliPromiseTest& test, const CliResult&) {
                const fs::path work = test.program().path() / "work";
                // Expects the first folder gone and the second link left in place, while
                // precious.txt, which was reachable through both, keeps its bytes.
                EXPECT_FALSE(fs::exists(fs::symlink_status(work / "velnor-cli-2147483632-AbCdEf")));
                EXPECT_TRUE(fs::is_symlink(work / "velnor-cli-2147483633-GhIjKl"));
                EXPECT_EQ(Read(test.outside() / "precious.txt"), "kept outside");
            }}),
    [](const testing::TestParamInfo<PromiseCase>& info) { return std::string(info.param.name); });

}  // namespace
