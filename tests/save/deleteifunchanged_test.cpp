// The delete after a save against the device simulator: only an unchanged document whose saved
// output is durable is deleted, and the caller's DocumentTable survives the check's listing.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>

#include "app/settings/appsettings.h"
#include "device/deviceaccess.h"
#include "tests/support/devicetestlibraries.h"
#include "tests/support/simulatorprocess.h"
#include "tests/support/tempfolder.h"
#include "tools/mfpsim/simulatorstore.h"
#include "save/deleteifunchanged.h"

namespace {

// The fixture's numbers: kBox is the one box, and every stored document's folderId. kSaved is the
// document the caller claims to have saved. kOlder shares the box and must survive every case, so
// a delete that hits the wrong document shows up.
constexpr std::uint32_t kBox = 5;
constexpr std::uint32_t kOlder = 0x100;
constexpr std::uint32_t kSaved = 0x1A2F3;

// Every document gets the same image fields and a name made from its id. Stores of one fileId
// therefore differ only in the page count and timestamp that Store is given, and those are the
// fields the change cases vary.
StoredDocument Document(std::uint32_t fileId, const char* timestamp) {
    StoredDocument document;
    document.fileId = fileId;
    document.folderId = kBox;
    document.fileName = "DOC" + std::to_string(fileId);
    document.timestamp = timestamp;
    document.imageFormat = 1;
    document.xPixel = 64;
    document.yPixel = 48;
    document.xResolution = 200;
    document.yResolution = 200;
    return document;
}

// Each page is the same short placeholder, so only the page count reaches the listing.
bool Store(SimulatorStore& store, std::uint32_t fileId, int pages, const char* timestamp) {
    // The check looks at listings only; the page bytes never travel.
    return store.addDocument(Document(fileId, timestamp),
                             std::vector<std::string>(static_cast<std::size_t>(pages), "page"));
}

// change runs after the caller's listing is snapshotted and before DeleteIfUnchanged. The check's
// own listing therefore sees a device the caller's table does not. The lambda's bool lets a failed
// store or delete stop the case through ASSERT_TRUE. When outputOnDisk is false, no output file is
// written at all.
struct ChangeCase {
    const char* name;
    std::function<bool(SimulatorStore&)> change;  // what happens on the device after the listing
    bool outputOnDisk;
    DeleteOutcome expected;
};

// The baseline is kSaved with 3 pages. Grew stores it with 5 pages and Shrank with 2, both keeping
// its timestamp. Rescanned keeps 3 pages but gives a later timestamp. Gone removes it.
// OutputNotOnDisk leaves the device as listed but withholds the output file.
const ChangeCase kChangeCases[] = {
    {"Unchanged", [](SimulatorStore&) { return true; }, true, DeleteOutcome::Deleted},
    {"Grew", [](SimulatorStore& s) { return Store(s, kSaved, 5, "2026/12/01 10:00:00"); }, true,
     DeleteOutcome::Changed},
    {"Shrank", [](SimulatorStore& s) { return Store(s, kSaved, 2, "2026/12/01 10:00:00"); }, true,
     DeleteOutcome::Changed},
    {"Rescanned", [](SimulatorStore& s) { return Store(s, kSaved, 3, "2026/12/01 10:00:09"); },
     true, DeleteOutcome::Changed},
    {"Gone", [](SimulatorStore& s) { return s.deleteDocument(kSaved); }, true, DeleteOutcome::Gone},
    {"OutputNotOnDisk", [](SimulatorStore&) { return true; }, false, DeleteOutcome::NotDurable},
};

class DeleteIfUnchangedTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(DeleteIfUnchangedTest, DeletesOnlyTheSavedDocument) {
    const ChangeCase& c = GetParam();
    TempFolder storeFolder("verify-store");
    SimulatorStore store(storeFolder.path());
    ASSERT_TRUE(store.addBox({kBox, "Scans", 1, ""}));
    ASSERT_TRUE(Store(store, kSaved, 3, "2026/12/01 10:00:00"));
    ASSERT_TRUE(Store(store, kOlder, 1, "2026/11/01 09:00:00"));
    SimulatorOptions options;
    options.store = storeFolder.path();
    SimulatorProcess simulator(options);
    ASSERT_TRUE(simulator.running()) << simulator.error();
    DeviceTestLibraries libraries;
    ASSERT_TRUE(libraries.ready()) << libraries.error();
    MFPInfo mfp;
    mfp.IPv4Address = QStringLiteral("127.0.0.1");
    mfp.httpPortNumber = simulator.port();
    QStringList names;
    // Both listings must report 1 before the table is read. The table that DocumentTableFor(mfp)
    // returns then holds the caller's view.
    ASSERT_EQ(DeviceAccess::ListBoxes(mfp, names), 1);
    ASSERT_EQ(DeviceAccess::ListDocuments(mfp, 0, 1, QString(), nullptr), 1);

    // The caller's view: the listing, sorted newest last as the window does.
    DocumentTable& table = DocumentTableFor(mfp);
    ASSERT_EQ(table.count, 2);
    // Only the ids are swapped, so each entry pairs one document's id with the other's pages, name
    // and timestamp. No listing of the device matches these bytes, so if the check lists into this
    // table, the byte comparison after the call catches it.
    std::swap(table.entries[0].fileId, table.entries[1].fileId);
    // The snapshot is taken after the swap, so it is exactly what the caller holds.
    const auto before = std::make_unique<DocumentTable>(table);
    // After the swap, kSaved can sit at either index. Its entry is found by id rather than
    // assumed.
    const int index = table.entries[0].fileId == kSaved ? 0 : 1;
    DocumentEntry saved = table.entries[index];
    // saved is made to carry the 3 pages and the timestamp that were stored. This is the baseline
    // that each change case departs from, whatever fields the swapped entry held.
    saved.pages = 3;
    CopyTextToField("2026/12/01 10:00:00", saved.timestamp, kTimestampUnits);

    QTemporaryDir out;
    QStringList outputs{out.filePath(QStringLiteral("a.pdf"))};
    if (c.outputOnDisk) {
        QFile file(outputs.first());
        // Four bytes must land, so the output exists and is not empty.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("%PDF") == 4);
    }
    ASSERT_TRUE(c.change(store));
    // Clearing the log here means the DELETE count below only covers requests that
    // DeleteIfUnchanged sent.
    simulator.clearRequests();

    std::int32_t code = -1;
    const DeleteOutcome outcome =
        DeleteIfUnchanged(mfp, 0, 1, QString(), saved, outputs, &code);
    EXPECT_EQ(outcome, c.expected) << DeleteOutcomeName(outcome);
    // The code is expected to stay 0 in every case, refusals included.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::memcmp(before.get(), &table, sizeof table), 0) << "the caller's table changed";
    // kSaved remains unless this call deleted it or the Gone case removed it first.
    EXPECT_EQ(store.findDocument(kSaved).has_value(), c.expected != DeleteOutcome::Deleted &&
                                                          c.expected != DeleteOutcome::Gone);
    EXPECT_TRUE(store.findDocument(kOlder).has_value());
    int deletes = 0;
    for (const LoggedRequest& request : simulator.requests()) {
        deletes += request.command == "DELETE" ? 1 : 0;
    }
    // A single DELETE is sent, and only when the outcome is Deleted. A refusal never deletes, not
    // even kOlder.
    EXPECT_EQ(deletes, c.expected == DeleteOutcome::Deleted ? 1 : 0);
    if (c.expected == DeleteOutcome::NotDurable) {
        // Here the log must be empty: the output is checked before any listing goes to the device.
        EXPECT_TRUE(simulator.requests().empty()) << "nothing is sent before the output is safe";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, DeleteIfUnchangedTest, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
