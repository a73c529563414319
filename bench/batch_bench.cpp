// batch_bench: one batch of a whole box into a fresh folder, as the batch dialog and velnor-cli run
// it (colour to PDF), timed, with the process's peak memory. bench/run-batch.sh drives it against
// curl on the same simulator. Not part of the test run.
//
//   batch_bench <http port> <box index> <box name> <destination folder>
//
// Prints "documents <n>", "saved <n>", "batch_ms <ms>" and "peak_kib <KiB>" lines.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "app/binding/applicationlibraries.h"
#include "app/folders/workfolders.h"
#include "collect/batchengine.h"
#include "device/deviceaccess.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: batch_bench <http port> <box index> <box name> <destination>\n");
        return 2;
    }
    ApplicationLibraries libraries;
    if (const LibraryBindResult bound = libraries.BindAll(); bound.status != 0) {
        std::fprintf(stderr, "batch_bench: %s cannot be bound\n", qPrintable(bound.failedFile));
        return 1;
    }
    CreateWorkFolders();
    BatchRequest request;
    request.mfp.IPv4Address = QStringLiteral("127.0.0.1");
    request.mfp.httpPortNumber = static_cast<std::uint16_t>(std::atoi(argv[1]));
    request.boxIndex = std::atoi(argv[2]);
    request.boxName = QString::fromLocal8Bit(argv[3]);
    request.mfpLabel = QStringLiteral("Bench MFP");
    request.destination = QString::fromLocal8Bit(argv[4]);
    QStringList names;
    if (DeviceAccess::ListBoxes(request.mfp, names) != 1) {
        std::fprintf(stderr, "batch_bench: the simulator does not list its boxes\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    const BatchResult result = RunBatch(request, nullptr, nullptr);
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    int saved = 0;
    for (const DocumentResult& doc : result.documents) {
        saved += doc.kind == DocumentResult::Saved;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("documents %zu\nsaved %d\nbatch_ms %.1f\npeak_kib %ld\n", result.documents.size(),
                saved, elapsed, usage.ru_maxrss);
    if (result.kind != BatchResult::Done) {
        std::fprintf(stderr, "batch_bench: %s\n", qPrintable(result.message));
        return 1;
    }
    return 0;
}
