// Kept-alive connections: page downloads share them, a job never does, and an exchange that
// failed or was cancelled leaves no connection behind.
// The simulator's log names the connection (the client's port) that carried each request.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "tests/transport/simulatorfixture.h"

namespace {

using ConnectionReuseTest = TransportSimulatorTest;

std::set<std::string> connectionsOf(const std::vector<LoggedRequest>& requests) {
    std::set<std::string> connections;
    for (const auto& request : requests) {
        connections.insert(request.connection);
    }
    return connections;
}

TEST_F(ConnectionReuseTest, PagesShareConnectionsTheirImageInfoNever) {
    start();
    constexpr int kPages = 30;
    for (int i = 0; i < kPages; ++i) {
        const int page = 1 + i % 3;
        const std::string target = work.file("page.jpg");
        ASSERT_EQ(download(kFileId, page, target), 1);
        ASSERT_EQ(readFile(target), pageBytes(page)) << "page " << page;
        ASSERT_EQ(post("GETIMAGEINFO", kFileId, page), 1);
    }
    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), 2u * kPages);
    std::vector<LoggedRequest> downloads;
    std::vector<LoggedRequest> jobs;
    for (const auto& request : requests) {
        (request.command.empty() ? downloads : jobs).push_back(request);
    }
    EXPECT_EQ(connectionsOf(requests).count(""), 0u);
    // The simulator closes a connection after 5 requests: 30 downloads need 6 or a few more.
    EXPECT_LE(connectionsOf(downloads).size(), downloads.size() / 4);
    // Each job on a connection of its own that nothing else used.
    EXPECT_EQ(connectionsOf(jobs).size(), jobs.size());
    EXPECT_EQ(connectionsOf(requests).size(),
              connectionsOf(downloads).size() + connectionsOf(jobs).size());
}

// The transport is used from several threads at once (page checks, the next document's pages):
// each transfer has a handle and a connection of its own while it runs.
TEST_F(ConnectionReuseTest, ThreadsAtOnceEachGetWholePages) {
    start();
    constexpr int kThreads = 4;
    constexpr int kRounds = 8;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string target = work.file("page" + std::to_string(t) + ".jpg");
            for (int i = 0; i < kRounds; ++i) {
                const int page = 1 + (t + i) % 3;
                if (post("GETIMAGEINFO", kFileId, page) != 1 ||
                    download(kFileId, page, target) != 1 || readFile(target) != pageBytes(page)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(sim->requests().size(), 2u * kThreads * kRounds);
}

class CommandConnectionTest : public ConnectionReuseTest,
                              public ::testing::WithParamInterface<const char*> {};

// After two page downloads, which share their kept connection, a job has one of its own; a job
// other than DELETE is followed by a download that finds the kept connection again.
TEST_P(CommandConnectionTest, AJobNeverSharesAConnection) {
    const std::string command = GetParam();
    start();
    ASSERT_EQ(download(kFileId, 1, work.file("page.jpg")), 1);
    ASSERT_EQ(download(kFileId, 2, work.file("page.jpg")), 1);
    ASSERT_EQ(post(command.c_str(), kFileId, 1), 1);
    if (command != "DELETE") {
        ASSERT_EQ(download(kFileId, 3, work.file("page.jpg")), 1);
    }
    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), command == "DELETE" ? 3u : 4u);
    EXPECT_EQ(requests[2].command, command);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_NE(requests[2].connection, requests[1].connection);
    if (command != "DELETE") {
        EXPECT_EQ(requests[3].connection, requests[1].connection);
    }
    EXPECT_EQ(connectionsOf(requests).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandConnectionTest,
                         ::testing::Values("LIST", "GETIMAGEINFO", "DELETE", "GETFILE"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ConnectionReuseTest, DeleteAfterManyKeptExchangesStillGoesAlone) {
    start();
    for (int page = 1; page <= 3; ++page) {
        ASSERT_EQ(download(kFileId, page, work.file("page.jpg")), 1);
    }
    ASSERT_EQ(post("DELETE", kFileId), 1);
    ASSERT_EQ(post("DELETE", kFileId), 1);  // answers 810: the document is gone
    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(connectionsOf(requests).size(), 3u);
    EXPECT_NE(requests[3].connection, requests[2].connection);
    EXPECT_NE(requests[4].connection, requests[3].connection);
}

struct Misbehaving {
    const char* name;
    const char* rule;
    bool download;  // a page download, else a box listing
    int result;     // what the transport reports for it
};

class MisbehavingExchangeTest : public ConnectionReuseTest,
                                public ::testing::WithParamInterface<Misbehaving> {};

// A good page download leaves a kept connection; a misbehaving download takes it (a job gets
// one of its own). After a failure the next good downloads come on a new connection and
// succeed; after an answer that was whole for HTTP (a cut or wrong page is for the page check to
// find) they simply succeed.
TEST_P(MisbehavingExchangeTest, GoodExchangesSucceedAfterIt) {
    const Misbehaving& row = GetParam();
    start();
    const std::string target = work.file("page.jpg");
    ASSERT_EQ(download(kFileId, 2, target), 1);
    ASSERT_TRUE(sim->setMisbehaviour({row.rule}));
    EXPECT_EQ(row.download ? download(kFileId, 3, target) : post("LIST"), row.result);
    ASSERT_TRUE(sim->setMisbehaviour({}));
    ASSERT_EQ(download(kFileId, 3, target), 1);
    EXPECT_EQ(readFile(target), pageBytes(3));
    ASSERT_EQ(download(kFileId, 1, target), 1);
    ASSERT_EQ(post("LIST"), 1);

    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[1].connection == requests[0].connection, row.download)
        << "a download reuses the kept connection, a job never";
    if (row.result == 0 && row.download) {
        EXPECT_NE(requests[2].connection, requests[1].connection);
    }
    EXPECT_EQ(requests[3].connection, requests[2].connection);
    EXPECT_NE(requests[4].connection, requests[3].connection);
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaviours, MisbehavingExchangeTest,
    ::testing::Values(Misbehaving{"PageCutHalfWay", "drop:loadimg", true, 0},
                      Misbehaving{"PageStalled", "stall:loadimg:30", true, 0},
                      Misbehaving{"PageServerError", "status:loadimg:500", true, 0},
                      Misbehaving{"PageMissing", "refuse:loadimg:404", true, 0},
                      Misbehaving{"PageLengthNotAnnounced", "unsized:loadimg", true, 0},
                      Misbehaving{"PageShortButWhole", "cut:loadimg", true, 1},
                      Misbehaving{"HtmlInPlaceOfPage", "html:loadimg", true, 1},
                      Misbehaving{"JobMalformed", "malformed:LIST", false, 0},
                      Misbehaving{"JobCutHalfWay", "drop:LIST", false, 0},
                      Misbehaving{"JobStalled", "stall:LIST:30", false, 0},
                      Misbehaving{"JobServerError", "status:LIST:503", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionReuseTest, CancelledDownloadLeavesNoConnectionBehind) {
    using SetFlag = void (*)(const std::atomic<std::int32_t>*);
    const auto setCancelFlag = reinterpret_cast<SetFlag>(transport.symbol("SetTransferCancelFlag"));
    ASSERT_NE(setCancelFlag, nullptr);
    start();
    ASSERT_EQ(download(kFileId, 2, work.file("page.jpg")), 1);
    ASSERT_TRUE(sim->setMisbehaviour({"trickle:loadimg:100"}));
    std::atomic<std::int32_t> cancel{1};
    setCancelFlag(&cancel);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(download(kFileId, 3, work.file("page.jpg")), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    setCancelFlag(nullptr);
    ASSERT_TRUE(sim->setMisbehaviour({}));
    ASSERT_EQ(download(kFileId, 3, work.file("page.jpg")), 1);
    EXPECT_EQ(readFile(work.file("page.jpg")), pageBytes(3));

    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_NE(requests[2].connection, requests[1].connection);
}

// A device that restarts closes the kept connection while it is idle; the next exchanges notice
// and connect again.
TEST_F(ConnectionReuseTest, ConnectionClosedByTheDeviceWhileIdleIsReplaced) {
    start();
    ASSERT_EQ(download(kFileId, 1, work.file("page.jpg")), 1);
    const std::string port = std::to_string(sim->port());
    sim->stop();
    start({}, {"--port", port});
    ASSERT_EQ(post("GETIMAGEINFO", kFileId, 1), 1);
    ASSERT_EQ(download(kFileId, 2, work.file("page.jpg")), 1);
    EXPECT_EQ(readFile(work.file("page.jpg")), pageBytes(2));
}

}  // namespace
