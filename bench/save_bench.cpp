// save_bench: one document saved to a colour PDF through the verified save (every page checked
// as it arrives, the PDF read back by libqpdf before it is moved into place), and the same save
// without any check (page downloads, then the convertor), for bench/run-save.sh to set against
// curl fetching the same pages.
//
//   save_bench <http port> <box index> <output folder>
//
// Saves every page of the first document of the box twice into the output folder and prints
// "verified_ms", "plain_ms" (wall-clock milliseconds), "verified_cpu_ms", "plain_cpu_ms" (CPU
// milliseconds of every thread of the process) and "pages". Everything talks to 127.0.0.1 only.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/binding/applicationlibraries.h"
#include "app/folders/workfolders.h"
#include "app/settings/currentsettings.h"
#include "convert/colorpdfconvertor.h"
#include "device/deviceaccess.h"
#include "ostrel/ostrel.h"
#include "platform/textconv.h"
#include "save/verifiedsave.h"

namespace {

bool Ready(CColorPdfConvertor& convertor, const QString& folder, const QString& name, int pages) {
    return convertor.Prepare(folder, name) >= 0 &&
           convertor.SetWorkFolder(platform::toQString(SaveFolder())) >= 0 &&
           convertor.SetPageRange(1, pages) >= 0;
}

// CPU time of the whole process so far (every thread, user and system), in milliseconds.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_bench <http port> <box index> <output folder>\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int boxIndex = std::atoi(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);

    ApplicationLibraries libraries;
    if (libraries.BindAll().status != 0) {
        std::fprintf(stderr, "save_bench: the run-time libraries cannot be bound\n");
        return 1;
    }
    CreateWorkFolders();
    MFPInfo mfp;
    mfp.IPv4Address = QStringLiteral("127.0.0.1");
    mfp.httpPortNumber = static_cast<std::uint16_t>(port);
    SetMFPInfo(mfp);
    QStringList names;
    if (DeviceAccess::ListBoxes(mfp, names) != 1 ||
        DeviceAccess::ListDocuments(mfp, 0, boxIndex, QString(), nullptr) != 1) {
        std::fprintf(stderr, "save_bench: the simulator on port %d does not list\n", port);
        return 1;
    }
    const int pages = NetworkDocumentTable().entries[0].pages;
    QElapsedTimer clock;

    ClearFolder(SaveFolder());
    CColorPdfConvertor verified;
    if (!Ready(verified, out, QStringLiteral("verified.pdf"), pages)) {
        return 1;
    }
    VerifiedSaveRequest request;
    request.mfp = mfp;
    request.documentIndex = 0;
    request.convertor = &verified;
    double cpu = CpuMs();
    clock.start();
    const VerifiedSaveResult result = RunVerifiedSave(request);
    const double verifiedMs = clock.nsecsElapsed() / 1e6;
    const double verifiedCpuMs = CpuMs() - cpu;
    if (result.outcome != VerifiedSaveOutcome::Saved) {
        std::fprintf(stderr, "save_bench: %s: %s\n", VerifiedSaveOutcomeName(result.outcome),
                     qPrintable(result.reason));
        return 1;
    }

    ClearFolder(SaveFolder());
    CColorPdfConvertor plain;
    if (!Ready(plain, out, QStringLiteral("plain.pdf"), pages)) {
        return 1;
    }
    std::vector<PageImageInfo> info(static_cast<std::size_t>(pages) + 1, PageImageInfo{});
    cpu = CpuMs();
    clock.start();
    for (int page = 1; page <= pages; ++page) {
        if (DeviceAccess::DownloadPageForSave(mfp, 0, page, &info[page]) == 0) {
            return 1;
        }
    }
    if (plain.Convert(info.data(), NetworkDocumentTable().entries[0].fileId) < 0) {
        return 1;
    }
    const double plainMs = clock.nsecsElapsed() / 1e6;
    const double plainCpuMs = CpuMs() - cpu;
    ClearFolder(SaveFolder());

    std::printf("verified_ms %.1f\nplain_ms %.1f\nverified_cpu_ms %.1f\nplain_cpu_ms %.1f\npages %d\n",
                verifiedMs, plainMs, verifiedCpuMs, plainCpuMs, pages);
    libraries.Free();
    return 0;
}
