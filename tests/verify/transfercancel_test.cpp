// The optional cancel export of the transport: found beside the bound table when the transport
// has it, and its absence harmless.

#include <gtest/gtest.h>

#include <atomic>

#include "device/devicelibraries.h"
#include "device/transfercancel.h"
#include "tests/support/devicetestlibraries.h"

namespace {

int DownloadNothing(Connection*, std::uint16_t, const char*, JobDocument*, const char*, int) {
    return 0;
}

TEST(TransferCancel, FoundInTheRealTransport) {
    DeviceTestLibraries libraries;
    ASSERT_TRUE(libraries.ready()) << libraries.error();
    std::atomic<std::int32_t> flag{0};
    const TransferCancelScope scope(&flag);
    EXPECT_TRUE(scope.active());
    EXPECT_NE(TransportCancelEntry(), nullptr);
}

TEST(TransferCancel, TransportWithoutItStillWorks) {
    HttpXmlTable table{};
    table.downloadToFile = &DownloadNothing;  // a transport of this program, with no such export
    UseDeviceLibraries(&table, nullptr);
    std::atomic<std::int32_t> flag{1};
    {
        const TransferCancelScope scope(&flag);
        EXPECT_FALSE(scope.active());
    }
    EXPECT_EQ(TransportCancelEntry(), nullptr);
    UseDeviceLibraries(nullptr, nullptr);
    const TransferCancelScope none(nullptr);
    EXPECT_FALSE(none.active());
}

}  // namespace
