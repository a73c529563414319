#pragma once
// The transport as the program binds it, against the device simulator on a loopback port with a
// store of two boxes and one colour document of three pages of random bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "tests/transport/transporttable.h"
#include "tools/mfpsim/simulatorstore.h"

inline constexpr std::uint32_t kFileId = 0x0001A2F3;

inline std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// The bytes of page 1 to 3 of the document kFileId.
inline std::string pageBytes(int page) {
    static const size_t sizes[] = {1000, 2000, 300000};
    return randomBytes(sizes[page - 1], static_cast<unsigned>(page));
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A store with two boxes and one colour document of three pages.
inline void fillStore(const std::filesystem::path& root) {
    SimulatorStore store(root);
    ASSERT_TRUE(store.setDeviceName("Test MFP"));
    ASSERT_TRUE(store.addBox({1, "Scans", 0x01, ""}));
    ASSERT_TRUE(store.addBox({7, "Secret & <Co>", 0x11, "1234"}));
    StoredDocument document;
    document.fileId = kFileId;
    document.folderId = 1;
    document.fileName = "0001";
    document.timestamp = "2012/03/01 10:00:00";
    document.imageFormat = 1;
    ASSERT_TRUE(store.addDocument(document, {pageBytes(1), pageBytes(2), pageBytes(3)}));
}

class TransportSimulatorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Keep stalls short; the transport reads these at every transfer.
        ::setenv("VELNOR_TRANSPORT_STALL_SECONDS", "2", 1);
        ::setenv("VELNOR_TRANSPORT_JOB_SECONDS", "4", 1);
        ::setenv("VELNOR_TRANSPORT_CONNECT_SECONDS", "2", 1);
    }

    void SetUp() override {
        ASSERT_TRUE(transport.bound());
        fillStore(store.path());
    }

    void start(std::vector<std::string> misbehave = {}, std::vector<std::string> extraArgs = {}) {
        sim = std::make_unique<SimulatorProcess>(
            SimulatorOptions{store.path(), false, std::move(misbehave), std::move(extraArgs)});
        ASSERT_TRUE(sim->running()) << sim->error();
    }

    // The network job frame of the device access layer: JOB ( COMMAND, TYPE "STORAGE",
    // PARAM ( STORAGE ( FILEID and PAGE when given ) ) ), posted to the simulator.
    int postStorageJob(JobDocument* job, const char* command, std::uint32_t fileId = 0,
                       int page = 0) {
        transport->setJobAttribute(job, "version", "2");
        Connection* connection = transport->openConnection(sim->host().c_str());
        if (transport->openElement(job, kElemJob)) {
            transport->addTextElement(job, kElemCommand, command);
            transport->addTextElement(job, kElemType, kJobTypeStorage);
            if (transport->openElement(job, kElemParam)) {
                if (transport->openElement(job, kElemStorage)) {
                    if (fileId != 0) {
                        transport->addNumberElementEx(job, kElemFileId, fileId, 8);
                    }
                    if (page != 0) {
                        transport->addNumberElement(job, kElemPage, page);
                    }
                    transport->closeElement(job);
                }
                transport->closeElement(job);
            }
            transport->closeElement(job);
        }
        const int result = transport->postJob(connection, sim->port(), kJobPath, job);
        transport->closeConnection(connection);
        return result;
    }

    int postBoxList(JobDocument* job) { return postStorageJob(job, "LIST"); }

    // A job of its own document, for tests that only need its result.
    int post(const char* command, std::uint32_t fileId = 0, int page = 0) {
        ScopedJob job(transport);
        return postStorageJob(job.get(), command, fileId, page);
    }

    int download(std::uint32_t fileId, int page, const std::string& filePath) {
        ScopedJob job(transport);
        Connection* connection = transport->openConnection(sim->host().c_str());
        char id[16];
        std::snprintf(id, sizeof id, "%08X", fileId);
        transport->setJobAttribute(job.get(), "FileID", id);
        transport->setJobAttribute(job.get(), "PageNumber", std::to_string(page).c_str());
        const int result = transport->downloadToFile(connection, sim->port(), kPageDownloadPath,
                                                     job.get(), filePath.c_str(), 0);
        transport->closeConnection(connection);
        return result;
    }

    TransportTable transport;
    TempFolder store{"store"};
    TempFolder work{"work"};
    std::unique_ptr<SimulatorProcess> sim;
};
