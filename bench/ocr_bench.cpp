// Adds the text layer to one PDF in a process of its own, so that the benchmark script can take
// its wall time and peak memory from outside (/usr/bin/time -v).
//
//   ocr_bench PDF [LANGUAGES] [JOBS]      e.g. ocr_bench doc.pdf eng 2
//
// Prints the pages and the recognition time; exits 1 when the layer was not added.
#include "ocr/textlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ocr_bench PDF [LANGUAGES] [JOBS]\n");
        return 2;
    }
    ocr::TextLayerOptions options;
    if (argc > 2) {
        options.languages = QString::fromLocal8Bit(argv[2]);
    }
    if (argc > 3) {
        options.jobs = std::atoi(argv[3]);
    }
    QElapsedTimer clock;
    clock.start();
    const ocr::TextLayerResult result =
        ocr::AddTextLayer(QString::fromLocal8Bit(argv[1]), options, nullptr);
    const qint64 ms = clock.elapsed();
    if (!result.added()) {
        std::fprintf(stderr, "ocr_bench: %s\n", qPrintable(ocr::TextLayerNotice(result)));
        return 1;
    }
    std::printf("%d pages in %lld ms\n", result.pages, static_cast<long long>(ms));
    return 0;
}
