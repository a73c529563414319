// The transport against the device simulator on a loopback port: job round trips, page
// downloads, and every way a device can fail a transfer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/transport/simulatorfixture.h"

namespace {

namespace fs = std::filesystem;

// Posts one LIST job and walks the whole reply with kAnyElement, which matches every element. The
// expected pairs show that elements come out in document order, with each folder's children right
// after it. They also show that a folder name holding & and < comes back as plain text after XML
// escaping.
TEST_F(TransportSimulatorTest, BoxListRoundTripWalksEveryNode) {
    start();
    ScopedJob job(transport);
    ASSERT_EQ(postBoxList(job.get()), 1);

    std::vector<std::pair<int, std::string>> seen;
    // firstNode starts the walk and nextNode continues it from a position kept with the job, so
    // the loop body must not start another walk on the same job; nullptr ends the loop.
    for (JobNode* node = transport->firstNode(job.get(), kAnyElement); node != nullptr;
         node = transport->nextNode(job.get(), kAnyElement)) {
        seen.emplace_back(transport->nodeElementId(node), transport->nodeText(node));
    }
    const std::vector<std::pair<int, std::string>> expected = {{kElemJob, ""},
                                                               {kElemCode, "600"},
                                                               {kElemRootName, "Test MFP"},
                                                               {kElemFolder, ""},
                                                               {kElemFolderId, "1"},
                                                               {kElemFolderName, "Scans"},
                                                               {kElemAttribute, "1"},
                                                               {kElemFolder, ""},
                                                               {kElemFolderId, "7"},
                                                               {kElemFolderName, "Secret & <Co>"},
                                                               {kElemAttribute, "17"}};
    EXPECT_EQ(seen, expected);

    // The walk reads the stored reply, so the single POST is the only request that reaches the
    // simulator.
    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/ScanBox.cgi");
    EXPECT_EQ(requests[0].command, "LIST");
    // The body is compared byte for byte: the declaration comes first, JOB carries version 2, and
    // there is no whitespace between elements.
    EXPECT_EQ(requests[0].body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><JOB version=\"2\"><COMMAND>LIST</COMMAND>"
              "<TYPE>STORAGE</TYPE><PARAM><STORAGE/></PARAM></JOB>");
}

TEST_F(TransportSimulatorTest, PageDownloadLandsByteIdentical) {
    start();
    const std::string target = work.file("0001A2F3_3.jpg");
    ASSERT_EQ(download(kFileId, 3, target), 1);
    // The page must equal the bytes expected for page 3, all 300000 of them, so any dropped,
    // repeated or altered byte fails the comparison.
    EXPECT_EQ(readFile(target), randomBytes(300000, 3));
    // Nothing but the page is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);

    const auto requests = sim->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The file id goes into the query as eight hex digits, the same form as in the target file
    // name, and the page number goes in as decimal.
    EXPECT_EQ(requests[0].target, "/loadimg.cgi?FileID=0001A2F3&PageNumber=3");

    // A second download of the same page replaces the file.
    ASSERT_EQ(download(kFileId, 3, target), 1);
    // A size of 300000 rather than 600000 shows that the second download replaced the file instead
    // of appending to it.
    EXPECT_EQ(fs::file_size(target), 300000u);
}

// One failure case. name becomes the suffix of the test name, misbehave is handed to start() for
// the simulator, and fileId with page make up the download request.
struct DownloadFailure {
    const char* name;
    std::vector<std::string> misbehave;
    std::uint32_t fileId;
    int page;
};

class DownloadFailureTest : public TransportSimulatorTest,
                            public ::testing::WithParamInterface<DownloadFailure> {};

// A file already at the target must be gone after a failed download, and even the stall case must
// end within 10 s, so the transport has to give up by itself. A request count of one means there
// is no retry.
TEST_P(DownloadFailureTest, FailsInTimeAndLeavesNoFile) {
    start(GetParam().misbehave);
    const std::string target = work.file("page.jpg");
    {
        std::ofstream old(target);
        old << "an older page";
    }
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(download(GetParam().fileId, GetParam().page, target), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_TRUE(fs::is_empty(work.path())) << "no page, no temporary file";
    EXPECT_EQ(sim->requests().size(), 1u);
}

// The last two cases run an unmodified simulator and ask for a page or a document it does not
// hold, so the failure comes from the device's answer rather than from the connection.
INSTANTIATE_TEST_SUITE_P(
    Misbehaviours, DownloadFailureTest,
    ::testing::Values(DownloadFailure{"BodyCutHalfWay", {"drop:loadimg"}, kFileId, 3},
                      DownloadFailure{"Stalled", {"stall:loadimg:30"}, kFileId, 3},
                      DownloadFailure{"ServerError", {"status:loadimg:500"}, kFileId, 1},
                      DownloadFailure{"LengthNotAnnounced", {"unsized:loadimg"}, kFileId, 2},
                      DownloadFailure{"MissingPage", {}, kFileId, 4},
                      DownloadFailure{"MissingDocument", {}, 0x0BADF00D, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct JobFailure {
    const char* name;
    std::vector<std::string> misbehave;
};

class JobFailureTest : public TransportSimulatorTest,
                       public ::testing::WithParamInterface<JobFailure> {};

// A failed post returns 0 and leaves the job with nothing to walk, so firstNode gives nullptr even
// though the document itself exists.
TEST_P(JobFailureTest, FailsInTimeWithNothingToWalk) {
    start(GetParam().misbehave);
    ScopedJob job(transport);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(postBoxList(job.get()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(transport->firstNode(job.get(), kAnyElement), nullptr);
}

// Misbehaviours are keyed by the LIST command, by the scanbox path, or by all; stall:all:30 stalls
// every request, not only the LIST post.
INSTANTIATE_TEST_SUITE_P(Misbehaviours, JobFailureTest,
                         ::testing::Values(JobFailure{"Malformed", {"malformed:LIST"}},
                                           JobFailure{"BodyCutHalfWay", {"drop:scanbox"}},
                                           JobFailure{"Stalled", {"stall:all:30"}},
                                           JobFailure{"ServerError", {"status:LIST:503"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Code 807 arrives in a well-formed reply, so postBoxList still returns 1 and the caller reads the
// device's code from the kElemCode node. This keeps a device refusal apart from a transport
// failure.
TEST_F(TransportSimulatorTest, RefusalCodeIsAnAnswerNotATransportFailure) {
    start({"refuse:LIST:807"});
    ScopedJob job(transport);
    ASSERT_EQ(postBoxList(job.get()), 1);
    JobNode* code = transport->firstNode(job.get(), kElemCode);
    ASSERT_NE(code, nullptr);
    std::int32_t value = 0;
    // nodeNumber reports through its return value whether the node's text parsed as a number, and
    // it writes the number to value.
    ASSERT_TRUE(transport->nodeNumber(code, &value));
    EXPECT_EQ(value, 807);
}

// A job holding only a root element is enough to send, so the zeros here come from the null
// connection and the empty file path alone. None of these calls may reach the simulator.
TEST_F(TransportSimulatorTest, NothingIsSentWithoutAConnectionOrFilePath) {
    start();
    ScopedJob job(transport);
    transport->addTextElement(job.get(), kElemJob, "");
    EXPECT_EQ(transport->postJob(nullptr, sim->port(), kJobPath, job.get()), 0);
    EXPECT_EQ(transport->downloadToFile(nullptr, sim->port(), kPageDownloadPath, job.get(),
                                        work.file("x.jpg").c_str(), 0),
              0);
    Connection* connection = transport->openConnection(sim->host().c_str());
    EXPECT_EQ(
        transport->downloadToFile(connection, sim->port(), kPageDownloadPath, job.get(), "", 0), 0);
    transport->closeConnection(connection);
    EXPECT_TRUE(sim->requests().empty());
}

// The port is saved before stop(), so the post aims at a port nothing listens on. A refused
// connection must fail within 3 s, well under the 10 s allowed for stalls.
TEST_F(TransportSimulatorTest, ClosedPortFailsAtOnce) {
    start();
    const std::uint16_t port = sim->port();
    sim->stop();
    ScopedJob job(transport);
    Connection* connection = transport->openConnection("127.0.0.1");
    transport->addTextElement(job.get(), kElemJob, "");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(transport->postJob(connection, port, kJobPath, job.get()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    transport->closeConnection(connection);
}

}  // namespace
