// Crash safety of a batch with delete after save: the batch runs in a child process (this test
// program, running its disabled probe) that stops at a named step of one of its three documents;
// the test kills it there (SIGKILL) and checks what is left. Every document is either still in
// its box, or complete in the folder and recorded in the journal, never neither. A rerun then
// finishes the batch without duplicates and without downloading again what was recorded as saved
// (but for the first page that proves a record before a delete on its word).

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "app/folders/workfolders.h"
#include "save/savesteps.h"
#include "collect/journal.h"
#include "device/deviceaccess.h"
#include "tests/collect/batchfixture.h"
#include "tests/support/outputfiles.h"
#include "verify/filehash.h"

namespace {

constexpr const char* kPauseVariable = "VELNOR_BATCH_PAUSE_AT";
constexpr const char* kPortVariable = "VELNOR_BATCH_PORT";
constexpr const char* kOutVariable = "VELNOR_BATCH_OUT";
constexpr std::uint32_t kDocuments[] = {0x101, 0x102, 0x103};

// In the probe: announces the step, and stops there for good when it is the one asked for.
void Announce(const std::string& name) {
    const char* pauseAt = std::getenv(kPauseVariable);
    const bool pause = pauseAt != nullptr && name == pauseAt;
    std::printf("%s %s\n", pause ? "pause" : "step", name.c_str());
    std::fflush(stdout);
    while (pause) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

std::string StepName(const char* step, std::uint32_t fileId) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-%X", step, fileId);
    return text;
}

// The document the probe's batch works on.
std::uint32_t currentFileId = 0;

class AnnouncePages : public IBatchObserver {
  public:
    void documentStarted(int, int, const DocumentResult& doc) override { currentFileId = doc.fileId; }
    void pageDone(int page, int) override {
        Announce(StepName(("page-" + std::to_string(page)).c_str(), currentFileId));
    }
};

BatchRequest ProbeRequest(const MFPInfo& mfp, const QString& out) {
    BatchRequest request;
    request.mfp = mfp;
    request.boxIndex = 1;
    request.boxName = QStringLiteral("Scans");
    request.destination = out;
    request.deleteAfterSave = true;
    return request;
}

// The probe: the batch of three documents with delete after save, against the simulator the test
// started. Run only as the child of BatchCrashTest.
TEST(BatchCrashProbe, DISABLED_Run) {
    CreateWorkFolders();
    DeviceTestLibraries libraries;
    ASSERT_TRUE(libraries.ready()) << libraries.error();
    MFPInfo mfp;
    mfp.IPv4Address = QStringLiteral("127.0.0.1");
    mfp.httpPortNumber = static_cast<std::uint16_t>(std::atoi(std::getenv(kPortVariable)));
    QStringList names;
    ASSERT_EQ(DeviceAccess::ListBoxes(mfp, names), 1);
    SetSaveStepHook([](const char* step, std::uint32_t fileId) { Announce(StepName(step, fileId)); });
    AnnouncePages observer;
    BatchRequest request = ProbeRequest(mfp, QString::fromUtf8(std::getenv(kOutVariable)));
    const BatchResult result = RunBatch(request, &observer, nullptr);
    Announce(result.kind == BatchResult::Done ? "done" : "not-done");
}

// Every step of every document at which the probe is killed.
std::vector<std::string> KillPoints() {
    std::vector<std::string> points;
    for (const std::uint32_t fileId : kDocuments) {
        for (const char* step : {"recorded-saving", "page-1", "page-2", "converting", "staged",
                                 "converted", "recorded-saved", "deleting", "deleted",
                                 "recorded-deleted"}) {
            points.push_back(StepName(step, fileId));
        }
        // Where a run deletes what an earlier run saved: its first page is fetched again.
        points.push_back(StepName("proving", fileId));
    }
    return points;
}

class BatchCrashTest : public BatchTest, public testing::WithParamInterface<std::string> {
  protected:
    // Runs the probe until it pauses at the step, then kills it.
    void RunProbeAndKill(const std::string& step) {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromUtf8(kPauseVariable), QString::fromStdString(step));
        environment.insert(QString::fromUtf8(kPortVariable), QString::number(simulator->port()));
        environment.insert(QString::fromUtf8(kOutVariable), out_.path());
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=BatchCrashProbe.DISABLED_Run")});
        ASSERT_TRUE(probe.waitForStarted());
        const std::string awaited = "pause " + step;
        bool paused = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!paused && std::chrono::steady_clock::now() < deadline) {
            if (!probe.canReadLine() && !probe.waitForReadyRead(1000)) {
                if (probe.state() == QProcess::NotRunning) {
                    break;
                }
                continue;
            }
            while (probe.canReadLine()) {
                if (probe.readLine().trimmed().toStdString() == awaited) {
                    paused = true;
                }
            }
        }
        probe.kill();
        probe.waitForFinished(10000);
        ASSERT_TRUE(paused) << "the probe never paused at " << step;
    }

    // The journal's saved files of the document when they are whole and unchanged; else empty.
    std::vector<QString> RecordedFiles(BatchJournal& journal, std::uint32_t fileId,
                                       const QString& timestamp) const {
        const JournalEntry* entry = journal.find(
            {QStringLiteral("name:Velnor MFP"), QStringLiteral("Scans"), fileId, timestamp, 2});
        if (entry == nullptr || entry->state == JournalEntry::Saving) {
            return {};
        }
        std::vector<QString> paths;
        for (const JournalFile& file : entry->files) {
            const QString path = QDir(out_.path()).filePath(file.name);
            qint64 size = 0;
            QByteArray sha256;
            if (!HashWholeFile(path, &size, &sha256) || size != file.size || sha256 != file.sha256 ||
                testfiles::CheckedPdfPages(path) != 2) {
                return {};
            }
            paths.push_back(path);
        }
        return paths;
    }
};

TEST_P(BatchCrashTest, KilledAtAStepLosesNothingAndTheRerunFinishes) {
    SeedThreeDocuments(store_.path());
    std::map<std::uint32_t, std::vector<std::string>> pages;
    for (const std::uint32_t fileId : kDocuments) {
        pages[fileId] = {StoredPage(fileId, 1), StoredPage(fileId, 2)};
    }
    const std::map<std::uint32_t, QString> timestamps = {
        {0x101, QStringLiteral("2026/01/01 08:00:00")},
        {0x102, QStringLiteral("2026/01/02 08:00:00")},
        {0x103, QStringLiteral("2026/01/03 08:00:00")}};
    StartDevice(false, 1, QStringLiteral("Scans"));
    if (GetParam().rfind("proving-", 0) == 0) {
        // An earlier run saved everything without deleting; the probe deletes on its records.
        BatchRequest saveOnly = ProbeRequest(mfp, out_.path());
        saveOnly.deleteAfterSave = false;
        ASSERT_EQ(RunBatch(saveOnly, nullptr, nullptr).kind, BatchResult::Done);
    }
    RunProbeAndKill(GetParam());

    std::vector<std::uint32_t> recordedAtKill;
    {
        BatchJournal journal;
        ASSERT_EQ(journal.open(out_.path()), BatchJournal::Status::Ok) << journal.error().toStdString();
        for (const std::uint32_t fileId : kDocuments) {
            const bool recorded = !RecordedFiles(journal, fileId, timestamps.at(fileId)).empty();
            EXPECT_TRUE(Stored(fileId) || recorded)
                << std::hex << fileId << " is neither in its box nor saved and recorded";
            if (recorded) {
                recordedAtKill.push_back(fileId);
            }
        }
    }

    simulator->clearRequests();
    const BatchResult rerun = RunBatch(ProbeRequest(mfp, out_.path()), nullptr, nullptr);
    ASSERT_EQ(rerun.kind, BatchResult::Done) << rerun.message.toStdString();
    for (const DocumentResult& doc : rerun.documents) {
        EXPECT_NE(doc.kind, DocumentResult::Failed) << doc.reason.toStdString();
        EXPECT_TRUE(doc.deleted);
    }
    // What was recorded as saved is not downloaded again, but for its first page, fetched once
    // to prove the record before the delete.
    const std::vector<std::string> targets = DownloadTargets();
    for (const std::uint32_t fileId : recordedAtKill) {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", fileId);
        const std::string firstPage = "/loadimg.cgi?FileID=" + std::string(id) + "&PageNumber=1";
        int fetched = 0;
        for (const std::string& target : targets) {
            if (target.find(id) != std::string::npos) {
                EXPECT_EQ(target, firstPage) << "downloaded again: " << target;
                ++fetched;
            }
        }
        EXPECT_LE(fetched, 1) << firstPage;
    }
    // One PDF a document, each holding its document's pages. A run killed while writing leaves
    // its hidden temporary file (".velnor-" and six characters), never a part under an output's
    // name. Killed after its PDF was placed but before the record, a document is saved once more
    // under a free name: a file nobody recorded is no one's to replace, so a second whole copy
    // stays.
    QStringList names = OutputNames();
    names.removeIf([](const QString& name) { return name.startsWith(QStringLiteral(".velnor-")); });
    const bool placedUnrecorded = GetParam().rfind("converted-", 0) == 0;
    EXPECT_EQ(names.size(), placedUnrecorded ? 4 : 3) << names.join(u' ').toStdString();
    for (const QString& name : names) {
        const std::vector<std::string> images = PdfImages(QDir(out_.path()).filePath(name));
        EXPECT_TRUE(std::any_of(pages.begin(), pages.end(),
                                [&](const auto& document) { return document.second == images; }))
            << name.toStdString() << " is no document's whole output";
    }
    BatchJournal journal;
    ASSERT_EQ(journal.open(out_.path()), BatchJournal::Status::Ok);
    for (const std::uint32_t fileId : kDocuments) {
        EXPECT_FALSE(Stored(fileId));
        const std::vector<QString> files = RecordedFiles(journal, fileId, timestamps.at(fileId));
        ASSERT_EQ(files.size(), 1u) << std::hex << fileId;
        EXPECT_EQ(PdfImages(files[0]), pages[fileId]);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, BatchCrashTest, testing::ValuesIn(KillPoints()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
