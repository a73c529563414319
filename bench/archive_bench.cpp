// archive_bench: the cost of the archival form (PDF/A-1b) on a save, for bench/run-archive.sh.
//
//   archive_bench save <http port> <box index> <output folder> plain-first|pdfa-first
//       Saves every page of the first document of the box to a colour PDF through the verified
//       save twice, once as it is ("plain") and once with the archival step and its second
//       output check ("pdfa"), in the order given. Prints "plain_ms", "pdfa_ms" (wall clock),
//       "plain_cpu_ms", "pdfa_cpu_ms" (CPU of every thread) and "pages".
//   archive_bench rewrite <pdf>
//       Rewrites one PDF in place as PDF/A-1b in a process of its own, so that the script can
//       take its peak memory from outside (/usr/bin/time). Prints "rewrite_ms".
//
// Everything talks to 127.0.0.1 only.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/binding/applicationlibraries.h"
#include "app/folders/workfolders.h"
#include "app/settings/currentsettings.h"
#include "archive/archivalpdf.h"
#include "archive/archivestep.h"
#include "convert/colorpdfconvertor.h"
#include "device/deviceaccess.h"
#include "platform/textconv.h"
#include "save/verifiedsave.h"

namespace {

// CPU time of the whole process so far (every thread, user and system), in milliseconds.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
    double wallMs = -1;
    double cpuMs = -1;
};

// One verified save of the whole document into `folder`/`name`; a negative time on failure.
Timing Save(const MFPInfo& mfp, const QString& folder, const QString& name, int pages, bool pdfa) {
    ClearFolder(SaveFolder());
    CColorPdfConvertor convertor;
    if (convertor.Prepare(folder, name) < 0 ||
        convertor.SetWorkFolder(platform::toQString(SaveFolder())) < 0 ||
        convertor.SetPageRange(1, pages) < 0) {
        return {};
    }
    VerifiedSaveRequest request;
    request.mfp = mfp;
    request.documentIndex = 0;
    request.convertor = &convertor;
    auto report = std::make_shared<archive::ArchiveReport>();
    if (pdfa) {
        request.extraSteps.push_back(archive::MakeArchiveStep(report));
    }
    const double cpu = CpuMs();
    QElapsedTimer clock;
    clock.start();
    const VerifiedSaveResult result = RunVerifiedSave(request);
    Timing timing{clock.nsecsElapsed() / 1e6, CpuMs() - cpu};
    if (result.outcome != VerifiedSaveOutcome::Saved || (pdfa && !report->result.ok)) {
        std::fprintf(stderr, "archive_bench: %s: %s %s\n", VerifiedSaveOutcomeName(result.outcome),
                     qPrintable(result.reason), qPrintable(report->result.reason));
        return {};
    }
    return timing;
}

int SaveBoth(int port, int boxIndex, const QString& out, bool plainFirst) {
    ApplicationLibraries libraries;
    if (libraries.BindAll().status != 0) {
        std::fprintf(stderr, "archive_bench: the run-time libraries cannot be bound\n");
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
        std::fprintf(stderr, "archive_bench: the simulator on port %d does not list\n", port);
        return 1;
    }
    const int pages = NetworkDocumentTable().entries[0].pages;
    Timing plain, pdfa;
    if (plainFirst) {
        plain = Save(mfp, out, QStringLiteral("plain.pdf"), pages, false);
        pdfa = Save(mfp, out, QStringLiteral("pdfa.pdf"), pages, true);
    } else {
        pdfa = Save(mfp, out, QStringLiteral("pdfa.pdf"), pages, true);
        plain = Save(mfp, out, QStringLiteral("plain.pdf"), pages, false);
    }
    ClearFolder(SaveFolder());
    libraries.Free();
    if (plain.wallMs < 0 || pdfa.wallMs < 0) {
        return 1;
    }
    std::printf("plain_ms %.1f\npdfa_ms %.1f\nplain_cpu_ms %.1f\npdfa_cpu_ms %.1f\npages %d\n",
                plain.wallMs, pdfa.wallMs, plain.cpuMs, pdfa.cpuMs, pages);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "save") == 0) {
        return SaveBoth(std::atoi(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]),
                        std::strcmp(argv[5], "plain-first") == 0);
    }
    if (argc == 3 && std::strcmp(argv[1], "rewrite") == 0) {
        QElapsedTimer clock;
        clock.start();
        const archive::ArchiveResult result = archive::MakeArchivalPdf(QString::fromLocal8Bit(argv[2]));
        if (!result.ok) {
            std::fprintf(stderr, "archive_bench: %s\n", qPrintable(result.reason));
            return 1;
        }
        std::printf("rewrite_ms %.1f\n", clock.nsecsElapsed() / 1e6);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: archive_bench save <http port> <box index> <output folder> "
                 "plain-first|pdfa-first\n"
                 "       archive_bench rewrite <pdf>\n");
    return 2;
}
