/*
 * Derives how many recognizer threads to run from the core count and the MemAvailable line of
 * /proc/meminfo, costing each recognizer at kRecognizerBytes.
 */
#include "ocr/workerlimit.h"

#include <QFile>

#include <algorithm>
#include <thread>

namespace ocr {

int RecognizerLimitFor(int cores, std::int64_t availableBytes) {
    int limit = std::max(1, cores);
    if (availableBytes >= 0) {
        // Example: 8 cores with 200 MB available gives 200/70 = 2; under 70 MB gives 0, raised to
        // 1 below.
        const std::int64_t byMemory = availableBytes / kRecognizerBytes;
        limit = static_cast<int>(std::min<std::int64_t>(limit, byMemory));
    }
    return std::max(1, limit);
}

std::int64_t MemAvailableBytes(const QByteArray& meminfo) {
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:")) {
            continue;
        }
        const QList<QByteArray> words = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        // Capped at 2^50 so the kB-to-bytes multiply stays far inside int64.
        if (!ok || value < 0 || value > (std::int64_t{1} << 50)) {
            return -1;
        }
        // A value without the kB unit is taken as bytes.
        return words.value(1) == "kB" ? value * 1024 : value;
    }
    return -1;
}

int RecognizerLimit() {
    QFile file(QStringLiteral("/proc/meminfo"));
    // /proc files report no size: read what is there, bounded.
    const QByteArray meminfo = file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return RecognizerLimitFor(cores, MemAvailableBytes(meminfo));
}

}  // namespace ocr
