// The MFP's identity and its {mfp} label: the device's own name from the box listing, never its
// address; without one, no identity, and the label falls back to what the user chose.

#include <gtest/gtest.h>

#include "device/deviceaccess.h"
#include "save/mfpidentity.h"
#include "tests/collect/batchfixture.h"
#include "tools/mfpsim/simulatorstore.h"

namespace {

TEST_F(BatchTest, TheIdentityIsTheDevicesOwnNameAndTheLabelFollowsOneRule) {
    SeedThreeDocuments(store_.path());
    ASSERT_TRUE(SimulatorStore(store_.path()).setDeviceName("Front Office"));
    StartDevice(false, 1, QStringLiteral("Scans"));
    EXPECT_EQ(MfpIdentity(mfp), QStringLiteral("name:Front Office"));
    MFPInfo elsewhere = mfp;
    elsewhere.httpPortNumber = static_cast<std::uint16_t>(mfp.httpPortNumber + 1);
    elsewhere.IPv4Address = QStringLiteral("127.0.0.2");
    elsewhere.machineName = QStringLiteral("found by search");
    EXPECT_EQ(MfpIdentity(elsewhere), MfpIdentity(mfp));
    EXPECT_EQ(MfpLabel(elsewhere), QStringLiteral("Front Office"));

    // No name sent: no identity; the label is what the user chose, then the address.
    ASSERT_TRUE(SimulatorStore(store_.path()).setDeviceName("Front Office", false));
    QStringList names;
    ASSERT_EQ(DeviceAccess::ListBoxes(mfp, names), 1);
    EXPECT_TRUE(MfpIdentity(mfp).isEmpty());
    struct Row {
        const char* name;
        void (*change)(MFPInfo&);
        const char* label;
    };
    const Row rows[] = {
        {"address", [](MFPInfo&) {}, "127.0.0.1"},
        {"typed host", [](MFPInfo& m) {
             m.isSpecifiedIPAddress = 1;
             m.SpecifiedIPAddress = QStringLiteral("scanner.local");
         }, "scanner.local"},
        {"search name", [](MFPInfo& m) {
             m.isSpecifiedIPAddress = 1;
             m.SpecifiedIPAddress = QStringLiteral("scanner.local");
             m.machineName = QStringLiteral("MFP-3F");
         }, "MFP-3F"},
    };
    for (const Row& row : rows) {
        MFPInfo info = mfp;
        row.change(info);
        EXPECT_EQ(MfpLabel(info), QString::fromUtf8(row.label)) << row.name;
    }

    // A listing that fails forgets the name it had.
    ASSERT_TRUE(SimulatorStore(store_.path()).setDeviceName("Front Office"));
    ASSERT_EQ(DeviceAccess::ListBoxes(mfp, names), 1);
    ASSERT_FALSE(MfpIdentity(mfp).isEmpty());
    simulator->stop();  // refused at once: nothing listens on the port
    EXPECT_EQ(DeviceAccess::ListBoxes(mfp, names), 0);
    EXPECT_TRUE(MfpIdentity(mfp).isEmpty());
}

}  // namespace
