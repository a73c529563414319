#pragma once
// How many recognizers may run at once: each is a thread with its own Tesseract instance and
// language data, about kRecognizerBytes of memory, and more threads than cores only wait.

#include <QByteArray>

#include <cstdint>

namespace ocr {

// The memory one recognizer needs while it works on an A4 page (measured: about 70 MB).
inline constexpr std::int64_t kRecognizerBytes = 70LL * 1024 * 1024;

// The limit for `cores` processor cores and `availableBytes` of available memory (negative:
// unknown, then the cores alone count): at most one a core and one per kRecognizerBytes,
// at least one.
int RecognizerLimitFor(int cores, std::int64_t availableBytes);

// "MemAvailable" of a /proc/meminfo text in bytes; -1 when it has none.
std::int64_t MemAvailableBytes(const QByteArray& meminfo);

// The limit on this machine now: its cores and MemAvailable of /proc/meminfo.
int RecognizerLimit();

}  // namespace ocr
