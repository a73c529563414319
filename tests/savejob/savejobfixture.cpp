/*
 * These helpers seed a simulator store with one box and one document, start the simulator process,
 * bind the transport and list the box so that documentIndex names the document. Save runs
 * RunSaveJob on the test's thread while a 2 ms timer plays the user; the timer's ticks arrive only
 * while that thread processes events. OnUiThread lets the worker's download hook act on the
 * dialog's thread and wait for it. StartDevice must come before Save, and TearDown releases the
 * transport before it stops the simulator.
 */
#include "tests/savejob/savejobfixture.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <iterator>

#include "app/folders/workfolders.h"
#include "app/settings/currentsettings.h"
#include "app/texts/texttables.h"
#include "device/deviceaccess.h"
#include "platform/textconv.h"
#include "tests/dialogframe/qtapp.h"
#include "tests/support/outputfiles.h"
#include "tools/mfpsim/simulatorstore.h"
#include "ui/progress/runsavejob.h"

// Runs once for the suite. The application object must exist before any widget, and the text
// tables supply the message and progress texts that the tests compare literally.
void SaveJobTest::SetUpTestSuite() {
    testApplication();
    FillTextTable(MessageTextTable);
    FillTextTable(ProgressTextTable);
    CreateWorkFolders();
}

void SaveJobTest::TearDown() {
    libraries.reset();
    // simulator is null in tests that never call StartDevice.
    if (simulator) {
        simulator->stop();
    }
}

void SaveJobTest::SeedDocument(int pages, bool mono) {
    ASSERT_FALSE(store_.path().empty());
    ASSERT_TRUE(out_.isValid());
    monochrome = mono;
    SimulatorStore store(store_.path());
    // Box id 5 is the one that the document's folderId below points to.
    ASSERT_TRUE(store.addBox({5, "Scans", 1, ""}));
    StoredDocument document;
    document.fileId = kSavedFileId;
    document.folderId = 5;
    document.fileName = "0001";
    document.timestamp = "2012/03/01 10:00:00";
    document.imageFormat = mono ? 0 : 1;
    document.pages = pages;
    document.xPixel = 64;
    document.yPixel = 48;
    document.xResolution = 200;
    document.yResolution = 200;
    std::vector<std::string> files;
    // Pages are numbered from 1, and each page file must be generated non-empty at 64 by 48 pixels
    // and 200 dpi.
    for (int page = 1; page <= pages; ++page) {
        files.push_back(testfiles::PageFileBytes(page, mono, 64, 48, 200));
        ASSERT_FALSE(files.back().empty());
    }
    ASSERT_TRUE(store.addDocument(document, files));
}

// If several entries carry kSavedFileId the last one wins, and if none does documentIndex stays -1
// and the ASSERT stops the test. The request log is cleared afterwards, so DownloadedPages sees
// only the save's requests.
void SaveJobTest::FindSavedDocument() {
    libraries = std::make_unique<DeviceTestLibraries>();
    ASSERT_TRUE(libraries->ready()) << libraries->error();
    SetMFPInfo(mfp);
    QStringList names;
    ASSERT_EQ(DeviceAccess::ListBoxes(mfp, names), 1);
    std::int32_t code = 0;
    ASSERT_EQ(DeviceAccess::ListDocuments(mfp, 0, 1, QString(), &code), 1) << code;
    const DocumentTable& table = DocumentTableFor(mfp);
    for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].fileId == kSavedFileId) {
            documentIndex = i;
        }
    }
    ASSERT_GE(documentIndex, 0);
    simulator->clearRequests();
}

void SaveJobTest::StartDevice(int pages, bool mono, const std::vector<std::string>& misbehave) {
    SeedDocument(pages, mono);
    // An ASSERT failure inside SeedDocument only returns from that helper, so StartDevice must
    // check for it before it starts a simulator.
    if (HasFatalFailure()) {
        return;
    }
    SimulatorOptions options;
    options.store = store_.path();
    options.misbehave = misbehave;
    simulator = std::make_unique<SimulatorProcess>(options);
    ASSERT_TRUE(simulator->running()) << simulator->error();
    mfp.IPv4Address = QString::fromStdString(simulator->host());
    mfp.httpPortNumber = simulator->port();
    mfp.isUSB = 0;
    FindSavedDocument();
}

bool SaveJobTest::Save(IConvertor& convertor) {
    barPositions.clear();
    statusTexts.clear();
    auto* bar = dialog().control<QProgressBar>(kProgressBarId);
    auto* status = dialog().control<QLabel>(kProgressStatusId);
    auto* ok = dialog().control<QPushButton>(kProgressOkId);
    // Every bar change is recorded in order until the connection is removed after the save.
    const QMetaObject::Connection barWatch = QObject::connect(
        bar, &QProgressBar::valueChanged, [this](int value) { barPositions.push_back(value); });
    // The user: reads the status line and presses OK as soon as it is offered.
    QTimer user;
    user.setInterval(2);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Ticks that come while the dialog has no window are skipped.
        if (!dialog().HasWindow()) {
            return;
        }
        if (statusTexts.isEmpty() || statusTexts.last() != status->text()) {
            statusTexts.append(status->text());
        }
        if (ok->isEnabled()) {
            ok->click();
        }
    });
    user.start();
    const bool saved = RunSaveJob(owner, documentIndex, &convertor);
    user.stop();
    QObject::disconnect(barWatch);
    // The final status text can be set after the timer's last tick, so it is read once more after
    // the job has returned.
    if (statusTexts.isEmpty() || statusTexts.last() != status->text()) {
        statusTexts.append(status->text());
    }
    return saved;
}

void SaveJobTest::OnUiThread(const std::function<void()>& action) {
    // BlockingQueuedConnection makes the calling worker thread wait until action has finished on
    // the dialog's thread; calling it from that thread itself would deadlock.
    QMetaObject::invokeMethod(&dialog(), action, Qt::BlockingQueuedConnection);
}

std::vector<int> SaveJobTest::DownloadedPages() const {
    std::vector<int> pages;
    for (const LoggedRequest& request : simulator->requests()) {
        const auto at = request.target.find("PageNumber=");
        // Only targets that start with /loadimg.cgi count. For a target containing
        // "PageNumber=2&…", the number begins 11 characters after the match, and std::stoi reads 2
        // and stops at the first non-digit.
        if (request.target.rfind("/loadimg.cgi", 0) == 0 && at != std::string::npos) {
            pages.push_back(std::stoi(request.target.substr(at + 11)));
        }
    }
    return pages;
}

// Returns an empty string when the document is not in the store. The file is read in binary mode
// so it can be compared byte for byte with the output.
std::string SaveJobTest::StoredPage(int page) const {
    SimulatorStore store(store_.path());
    const auto document = store.findDocument(kSavedFileId);
    if (!document) {
        return std::string();
    }
    std::ifstream in(store.pagePath(*document, page), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

QString SaveJobTest::SaveFolderPath() const {
    return platform::toQString(SaveFolder());
}
