/*
 * Sets up the fault-matrix fixture and its helpers. Suite setup shortens the transport and USB
 * limits through environment variables. StartFaultDevice then starts the simulator either over the
 * transport or over a USB socket. The helpers time a save, check the simulator's store and log,
 * and probe the device afterwards. Local faults come from tmpfs mounts and chmod, and TearDown
 * undoes both before the base teardown. The free functions map each Output to its convertor,
 * colour class and file name.
 */
#include "tests/faults/faultfixture.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/settings/currentsettings.h"
#include "convert/colorpdfconvertor.h"
#include "convert/jpgpassthruconvertor.h"
#include "convert/monopdfconvertor.h"
#include "convert/tiffconvertor.h"
#include "device/deviceaccess.h"
#include "tools/mfpsim/simulatorstore.h"

namespace {

// Set once by main before any test runs; while false, MountScratch refuses to mount.
bool privateMounts = false;

}  // namespace

void SetPrivateMounts(bool value) {
    privateMounts = value;
}

bool HasPrivateMounts() {
    return privateMounts;
}

void FaultMatrixTest::SetUpTestSuite() {
    SaveJobTest::SetUpTestSuite();
    // The overwrite flag 1 makes the shortened limits replace any inherited values; they are set
    // after the base suite setup and before any device starts.
    setenv("VELNOR_TRANSPORT_CONNECT_SECONDS", std::to_string(kConnectSeconds).c_str(), 1);
    setenv("VELNOR_TRANSPORT_STALL_SECONDS", std::to_string(kStallSeconds).c_str(), 1);
    setenv("VELNOR_TRANSPORT_JOB_SECONDS", std::to_string(kJobSeconds).c_str(), 1);
    setenv("VELNOR_STI_TIMEOUT_MS", std::to_string(kUsbTimeoutMs).c_str(), 1);
}

void FaultMatrixTest::TearDown() {
    // Unmounts newest first, so a mount made inside an earlier one goes before it; MNT_DETACH lets
    // the unmount succeed even while something still holds a file open there.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
        ::umount2(it->c_str(), MNT_DETACH);
    }
    // Gives back the write permission MakeReadOnly took away, before the base TearDown runs.
    for (const std::string& folder : lockedFolders_) {
        ::chmod(folder.c_str(), 0755);
    }
    SaveJobTest::TearDown();
    // The registry variable is only set on the USB path, so only that path clears it.
    if (usb_) {
        unsetenv("VELNOR_STI_REGISTRY");
    }
}

void FaultMatrixTest::StartFaultDevice(int pages, bool mono,
                                       const std::vector<std::string>& misbehave, bool usb) {
    if (!usb) {
        StartDevice(pages, mono, misbehave);
        return;
    }
    // As StartDevice, with the simulator's raw channel registered for the still-image service.
    usb_ = true;
    SeedDocument(pages, mono);
    // A fatal assertion inside SeedDocument only returns from that helper, so the failure is
    // checked here to stop before the simulator starts.
    if (HasFatalFailure()) {
        return;
    }

    // The same path goes to the simulator as --usb-registry and to the device layer through
    // VELNOR_STI_REGISTRY.
    const std::string registry = channel_.file("stidevices.ini");
    ASSERT_EQ(setenv("VELNOR_STI_REGISTRY", registry.c_str(), 1), 0);
    SimulatorOptions options;
    options.store = store_.path();
    options.misbehave = misbehave;
    options.extraArgs = {"--usb-socket", channel_.file("mfp.sock"), "--usb-registry", registry};
    simulator = std::make_unique<SimulatorProcess>(options);
    ASSERT_TRUE(simulator->running()) << simulator->error();
    // The simulator announces its USB device name; it becomes deviceInternalName, and isUSB sends
    // device access over the channel.
    const auto name = simulator->announcements().find("usb-name");
    ASSERT_NE(name, simulator->announcements().end());
    mfp = MFPInfo{};
    mfp.isUSB = 1;
    mfp.deviceInternalName = QString::fromStdString(name->second);
    FindSavedDocument();
}

bool FaultMatrixTest::TimedSave(IConvertor& convertor) {
    const auto start = std::chrono::steady_clock::now();
    const bool saved = Save(convertor);
    // Measured whether or not the save succeeds, so tests can compare a failure's duration with
    // kAnswerBound.
    elapsed = std::chrono::steady_clock::now() - start;
    return saved;
}

bool FaultMatrixTest::DocumentStillStored() const {
    SimulatorStore store(store_.path());
    if (!store.findDocument(kSavedFileId)) {
        return false;
    }
    // Any DELETE in the simulator's log counts as removal, even if the document is still found in
    // the store.
    for (const LoggedRequest& request : simulator->requests()) {
        if (request.command == "DELETE") {
            return false;
        }
    }
    return true;
}

bool FaultMatrixTest::DeviceAnswersAgain() {
    // Misbehaviour is cleared first so the probe measures the program, not the fault; success
    // needs result 1 and exactly two box names.
    if (!simulator->setMisbehaviour({})) {
        return false;
    }
    QStringList names;
    return DeviceAccess::ListBoxes(mfp, names) == 1 && names.size() == 2;
}

bool FaultMatrixTest::MountScratch(const QString& folder) {
    if (!HasPrivateMounts()) {
        return false;
    }
    const std::string path = folder.toStdString();
    std::error_code error;
    // A creation error is ignored here; a missing folder makes the mount below fail instead.
    std::filesystem::create_directories(path, error);
    // A 4 MB memory file system without setuid or device files, so a small write can fill it.
    if (::mount("velnor-faults", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0) {
        return false;
    }
    mounts_.push_back(path);
    return true;
}

bool FaultMatrixTest::MakeReadOnly(const QString& folder) {
    const std::string path = folder.toStdString();
    for (const std::string& mounted : mounts_) {
        if (mounted == path) {
            // Folders this fixture mounted are remounted read-only, which even root cannot write.
            return ::mount("velnor-faults", path.c_str(), "tmpfs",
                           MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=4m") == 0;
        }
    }
    // Without a mount of our own only the permission is left, which root passes by.
    if (::geteuid() == 0 || ::chmod(path.c_str(), 0555) != 0) {
        return false;
    }
    lockedFolders_.push_back(path);
    return true;
}

std::unique_ptr<IConvertor> MakeConvertor(Output output) {
    switch (output) {
        case Output::ColourPdf:
            return std::make_unique<CColorPdfConvertor>();
        case Output::MonoPdf:
            return std::make_unique<CMonoPdfConvertor>();
        case Output::Tiff:
            return std::make_unique<CTiffConvertor>();
        case Output::Jpeg:
            return std::make_unique<CJpgPassthruConvertor>();
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

bool IsMonochrome(Output output) {
    return output == Output::MonoPdf || output == Output::Tiff;
}

QString FileName(Output output) {
    switch (output) {
        case Output::ColourPdf:
        case Output::MonoPdf:
            return QStringLiteral("scan.pdf");
        case Output::Tiff:
            return QStringLiteral("scan.tif");
        case Output::Jpeg:
            return QStringLiteral("scan.jpg");
    }
    return {};
}

void Ready(IConvertor& convertor, const QString& folder, const QString& name, int first, int last,
           const QString& saveFolder) {
    // ASSERT in a void helper returns only from Ready, so a failed step marks the test failed but
    // does not stop the caller.
    ASSERT_EQ(convertor.Prepare(folder, name), convert::kOk);
    ASSERT_EQ(convertor.SetWorkFolder(saveFolder), convert::kOk);
    ASSERT_EQ(convertor.SetPageRange(first, last), convert::kOk);
}
