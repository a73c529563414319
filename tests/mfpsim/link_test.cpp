// The simulator's link options: --rate paces every answer's body, --latency holds each answer
// back. Only lower bounds are checked: a busy machine can make an answer slower, never faster.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "tools/mfpsim/simulatorstore.h"

namespace {

// The id as a number; the download URLs write it as the eight hex digits 00010001.
constexpr std::uint32_t kFileId = 0x00010001;

// Uses the monotonic clock, so a change of the wall clock during a test cannot shorten a measured
// wait.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A store with one document whose one page is `pageBytes` of varied bytes.
std::string seedStore(const TempFolder& folder, std::size_t pageBytes) {
    // Page bytes mix the index with i / 997 and keep the low byte, so the content does not repeat
    // every 256 bytes and a shifted chunk would not match.
    SimulatorStore store(folder.path());
    std::string page(pageBytes, '\0');
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<char>((i * 131 + i / 997) & 0xFF);
    }
    store.addBox({1, "Box", 1, ""});
    StoredDocument document;
    document.fileId = kFileId;
    document.folderId = 1;
    document.fileName = "0001";
    document.timestamp = "2026/12/01 10:00:00";
    document.pages = 1;
    document.xPixel = 1654;
    document.yPixel = 2339;
    document.xResolution = 200;
    document.yResolution = 200;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(store.addDocument(document, {page}));
    return page;
}

TEST(SimulatorLinkTest, RateAndLatencyHoldBackWholeAnswers) {
    TempFolder folder("link");
    const std::string page = seedStore(folder, 200000);
    // 200000 bytes at 500000 bytes a second: 0.4 s; 300 ms before each answer.
    SimulatorProcess sim({folder.path(), false, {}, {"--rate", "500000", "--latency", "300"}});
    ASSERT_TRUE(sim.running()) << sim.error();
    httplib::Client client(sim.host(), sim.port());
    client.set_read_timeout(30);

    auto start = std::chrono::steady_clock::now();
    const auto download = client.Get("/loadimg.cgi?FileID=00010001&PageNumber=1");
    const double downloadSeconds = secondsSince(start);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_TRUE(download->body == page) << "the paced body arrives whole and unchanged";
    // The lower bound is latency plus sending time, 0.3 + 0.4 s, less 20 ms of slack.
    EXPECT_GE(downloadSeconds, 0.3 + 0.4 - 0.02);

    start = std::chrono::steady_clock::now();
    const auto list = client.Post(
        "/ScanBox.cgi",
        "<JOB "
        "version=\"2\"><COMMAND>LIST</COMMAND><TYPE>STORAGE</TYPE><PARAM><STORAGE/></PARAM></JOB>",
        "text/xml; charset=utf-8");
    const double listSeconds = secondsSince(start);
    ASSERT_TRUE(list);
    EXPECT_NE(list->body.find("<CODE>600</CODE>"), std::string::npos) << list->body;
    // The LIST answer is small, so only the 300 ms latency is sure to show in the timing.
    EXPECT_GE(listSeconds, 0.3 - 0.02);
}

// A paced body that breaks off still announces its whole length and sends only its first half.
TEST(SimulatorLinkTest, DroppedAnswerIsPacedAndCut) {
    TempFolder folder("linkdrop");
    const std::string page = seedStore(folder, 100000);
    // drop:loadimg cuts the download short; at 250000 bytes a second, the half that is sent, 50000
    // bytes, takes 0.2 s, which is the bound checked below.
    SimulatorProcess sim({folder.path(), false, {"drop:loadimg"}, {"--rate", "250000"}});
    ASSERT_TRUE(sim.running()) << sim.error();
    httplib::Client client(sim.host(), sim.port());
    client.set_read_timeout(30);
    std::string received;
    const auto start = std::chrono::steady_clock::now();
    const auto download = client.Get("/loadimg.cgi?FileID=00010001&PageNumber=1",
                                     [&received](const char* data, size_t size) {
                                         received.append(data, size);
                                         return true;
                                     });
    EXPECT_FALSE(download) << "the connection ends before the announced length";
    EXPECT_GE(secondsSince(start), 0.2 - 0.02);
    // Exactly the first half must arrive, not just some prefix of the page.
    EXPECT_EQ(received, page.substr(0, page.size() / 2));
}

// curl fetching ten pages in one process counts its new connections: the simulator closes a
// connection after --keep-alive requests (5 unless told).
TEST(SimulatorLinkTest, KeepAliveSetsTheRequestsAConnectionCarries) {
    TempFolder folder("linkkeep");
    seedStore(folder, 20000);
    // Ten downloads in one curl process: the default of 5 requests per connection gives 2
    // connections, a huge limit keeps a single one, and a limit of 1 needs 10.
    for (const auto& [args, connections] :
         std::vector<std::pair<std::vector<std::string>, int>>{{{}, 2},
                                                               {{"--keep-alive", "1000000"}, 1},
                                                               {{"--keep-alive", "1"}, 10}}) {
        SimulatorProcess sim({folder.path(), false, {}, args});
        ASSERT_TRUE(sim.running()) << sim.error();
        // -w prints the count of new connections after each transfer, and the loop below sums
        // them; -f makes curl fail on an HTTP error, so pclose would be nonzero.
        std::string command = "curl -s -f -o /dev/null -w '%{num_connects}\\n'";
        for (int i = 0; i < 10; ++i) {
            command += " -o /dev/null http://" + sim.host() + ":" + std::to_string(sim.port()) +
                       "/loadimg.cgi?FileID=00010001\\&PageNumber=1";
        }
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        int total = 0;
        int count = 0;
        while (std::fscanf(pipe, "%d", &count) == 1) {
            total += count;
        }
        EXPECT_EQ(::pclose(pipe), 0);
        EXPECT_EQ(total, connections) << (args.empty() ? "default" : args[1]);
    }
}

TEST(SimulatorLinkTest, UnusableValuesStopTheSimulator) {
    // Rate and keep-alive must be positive whole numbers, and latency a whole number of
    // milliseconds that is neither negative nor above 60000; each bad value must keep the
    // simulator from running.
    const std::vector<std::vector<std::string>> cases = {
        {"--rate", "0"},     {"--rate", "-5"},       {"--rate", "fast"},   {"--rate", "12k"},
        {"--latency", "-1"}, {"--latency", "60001"}, {"--latency", "1.5"},
        {"--keep-alive", "0"}, {"--keep-alive", "many"},
    };
    for (const auto& args : cases) {
        TempFolder folder("linkbad");
        SimulatorProcess sim({folder.path(), false, {}, args});
        EXPECT_FALSE(sim.running()) << args[0] << ' ' << args[1];
    }
}

}  // namespace
