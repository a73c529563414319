/*
 * Sets up and inspects batch runs against a device simulator. Free helpers build a store of small
 * generated documents. The BatchTest fixture starts a SimulatorProcess on its temporary store,
 * binds the transport libraries and checks the box listing before a test runs a batch. StartDevice
 * must run before Request, DownloadTargets or Deletes, since they read the mfp and simulator it
 * sets. After a run, the helpers read the simulator's request log, reopen the store to compare
 * pages, list the destination, and extract PDF images with the external qpdf and pdfimages tools.
 */
#include "tests/collect/batchfixture.h"

#include <QDir>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/folders/workfolders.h"
#include "device/deviceaccess.h"
#include "tools/mfpsim/simulatorstore.h"
#include "tools/pagemaker/pagemaker.h"

namespace {

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string,
// because the stream iterators then meet their end at once.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The third argument 1 makes each setenv replace any value already set, so these limits win over
// the process environment.
void ShortenTransportLimits() {
    setenv("VELNOR_TRANSPORT_CONNECT_SECONDS", "2", 1);
    setenv("VELNOR_TRANSPORT_STALL_SECONDS", "2", 1);
    setenv("VELNOR_TRANSPORT_JOB_SECONDS", "4", 1);
}

void AddSmallDocument(const std::filesystem::path& root, std::uint32_t fileId, int pages,
                      bool colour, const std::string& timestamp, int width, int height) {
    SimulatorStore store(root);
    // Box 5 is created only when it is missing, so several documents can share one store without a
    // duplicate box. A failed ASSERT in this void helper returns from the helper only, not from
    // the calling test.
    if (!store.findBox(5)) {
        ASSERT_TRUE(store.addBox({5, "Scans", 1, ""}));
    }
    StoredDocument document;
    document.fileId = fileId;
    document.folderId = 5;
    // The name is the id in decimal modulo 10000. For example, 0x101 is 257 and gives "257"; an id
    // of 10257 would also give "257".
    document.fileName = std::to_string(fileId % 10000);
    document.timestamp = timestamp;
    document.imageFormat = colour ? 1 : 0;
    document.xPixel = width;
    document.yPixel = height;
    document.xResolution = 200;
    document.yResolution = 200;
    std::vector<std::string> files;
    for (int page = 1; page <= pages; ++page) {
        // Each page gets its own pattern seed from the id and page number. For example, id 0x101
        // page 2 gives 257*16+2 = 4114.
        const auto seed = static_cast<std::uint32_t>(fileId * 16 + page);
        const pagemaker::Bytes bytes =
            colour ? pagemaker::makeColourJpeg(pagemaker::texturedPattern(width, height, seed),
                                               200, 200)
                   : pagemaker::makeBlackWhiteTiff(pagemaker::textLikePattern(width, height, seed),
                                                   200, 200);
        // An empty encoding stops the helper before addDocument, so the store never gets a
        // document with a missing page.
        ASSERT_FALSE(bytes.empty());
        files.emplace_back(bytes.begin(), bytes.end());
    }
    // The page files are passed in page order 1..pages, matching the loop above.
    ASSERT_TRUE(store.addDocument(document, files));
}

void SeedThreeDocuments(const std::filesystem::path& store) {
    AddSmallDocument(store, 0x101, 2, true, "2026/01/01 08:00:00");
    AddSmallDocument(store, 0x102, 2, true, "2026/01/02 08:00:00");
    AddSmallDocument(store, 0x103, 2, true, "2026/01/03 08:00:00");
}

// Runs once before the suite's first test, so the work folders exist before any batch saves.
void BatchTest::SetUpTestSuite() {
    CreateWorkFolders();
}

void BatchTest::TearDown() {
    // The libraries are released first. The simulator is then stopped only if StartDevice created
    // it; a test that never started the device leaves it null.
    libraries.reset();
    if (simulator) {
        simulator->stop();
    }
}

void BatchTest::StartDevice(bool seedDemo, int boxIndex, const QString& boxName,
                            const std::vector<std::string>& misbehave) {
    // The store path feeds the simulator and the destination feeds Request(), so both must exist
    // before anything starts.
    ASSERT_FALSE(store_.path().empty());
    ASSERT_TRUE(out_.isValid());
    SimulatorOptions options;
    options.store = store_.path();
    options.seedDemo = seedDemo;
    options.misbehave = misbehave;
    simulator = std::make_unique<SimulatorProcess>(options);
    ASSERT_TRUE(simulator->running()) << simulator->error();
    libraries = std::make_unique<DeviceTestLibraries>();
    ASSERT_TRUE(libraries->ready()) << libraries->error();
    // The MFP info is reset so that a second StartDevice in one test keeps nothing from the first.
    // Only the address and port are filled in, from the running simulator.
    mfp = MFPInfo{};
    mfp.IPv4Address = QString::fromStdString(simulator->host());
    mfp.httpPortNumber = simulator->port();
    QStringList names;
    // The listing must return 1 and hold at least boxIndex+1 names, with the chosen entry equal to
    // boxName. With boxIndex 1, at least two boxes must be listed.
    ASSERT_EQ(DeviceAccess::ListBoxes(mfp, names), 1);
    ASSERT_GT(names.size(), boxIndex);
    ASSERT_EQ(names.at(boxIndex), boxName);
    boxIndex_ = boxIndex;
    boxName_ = boxName;
    // The listing's own requests are cleared, so DownloadTargets and Deletes see only what the
    // batch under test sends.
    simulator->clearRequests();
}

BatchRequest BatchTest::Request() const {
    BatchRequest request;
    request.mfp = mfp;
    request.mfpLabel = QStringLiteral("Test MFP");
    request.boxIndex = boxIndex_;
    request.boxName = boxName_;
    request.destination = out_.path();
    return request;
}

std::vector<std::string> BatchTest::DownloadTargets() const {
    std::vector<std::string> targets;
    for (const LoggedRequest& request : simulator->requests()) {
        // rfind from position 0 is a prefix test. Matching targets are kept in the order the
        // simulator logged them.
        if (request.target.rfind("/loadimg.cgi", 0) == 0) {
            targets.push_back(request.target);
        }
    }
    return targets;
}

int BatchTest::Deletes() const {
    const std::vector<LoggedRequest> requests = simulator->requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [](const LoggedRequest& r) { return r.command == "DELETE"; }));
}

// A fresh store view is opened on each call, so it reflects deletions made by the simulator. An
// unknown id, or an unreadable page file, yields an empty string.
std::string BatchTest::StoredPage(std::uint32_t fileId, int page) const {
    SimulatorStore store(store_.path());
    const auto document = store.findDocument(fileId);
    return document ? ReadBytes(store.pagePath(*document, page).string()) : std::string();
}

bool BatchTest::Stored(std::uint32_t fileId) const {
    return SimulatorStore(store_.path()).findDocument(fileId).has_value();
}

QStringList BatchTest::OutputNames() const {
    // Hidden entries are included, so leftover temporary files show up in the names. The list is
    // sorted by name, and only the journal and its lock are removed.
    QStringList names = QDir(out_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QStringLiteral(".velnor-journal"));
    names.removeAll(QStringLiteral(".velnor-journal.lock"));
    return names;
}

std::vector<std::string> PdfImages(const QString& path) {
    // QProcess::execute returns non-zero when the tool fails, and a negative value when it cannot
    // start. Either way, this function returns an empty list.
    if (QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}) != 0) {
        return {};
    }
    // The temporary folder and its extracted images are removed when this function returns.
    // Sorting the names gives a stable order to compare against the stored pages.
    QTemporaryDir images;
    const QString prefix = images.path() + QStringLiteral("/image");
    if (QProcess::execute(QStringLiteral("pdfimages"), {QStringLiteral("-all"), path, prefix}) != 0) {
        return {};
    }
    std::vector<std::string> bytes;
    for (const QString& name : QDir(images.path()).entryList(QDir::Files, QDir::Name)) {
        bytes.push_back(ReadBytes((images.path() + u'/' + name).toStdString()));
    }
    return bytes;
}
