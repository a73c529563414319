/*
 * Builds page check results. The announced-size test runs first, then the TIFF or JPEG file check
 * chosen by `mono`. Any std::exception from those checks becomes an Unreadable result, and
 * PageStatusName maps each status to its log text.
 */
#include "verify/pagecheck.h"

#include <exception>

#include "ostrel/ostrel.h"
#include "verify/pagecheckparts.h"

// Only status and reason are set, so sizes and hashes keep their defaults.
PageCheck RejectedPage(PageStatus status, const QString& reason) {
    PageCheck check;
    check.status = status;
    check.reason = reason;
    return check;
}

PageCheck CheckAnnouncedSize(const PageImageInfo& info) {
    // Both bounds are inclusive: 1 and kMaxPagePixels pass, while 0 and kMaxPagePixels + 1 fail.
    if (info.xPixel < 1 || info.xPixel > kMaxPagePixels || info.yPixel < 1 ||
        info.yPixel > kMaxPagePixels) {
        return RejectedPage(PageStatus::BadImageInfo,
                            QStringLiteral("announced pixel size %1 x %2 is outside 1 .. %3")
                                .arg(info.xPixel)
                                .arg(info.yPixel)
                                .arg(kMaxPagePixels));
    }
    PageCheck check;
    check.status = PageStatus::Ok;
    check.width = info.xPixel;
    check.height = info.yPixel;
    return check;
}

PageCheck CheckPageFile(const QString& pageFile, bool mono, const PageImageInfo& info) {
    // A bad announced size returns before any file is opened.
    if (PageCheck announced = CheckAnnouncedSize(info); !announced.ok()) {
        return announced;
    }
    try {
        return mono ? CheckMonoPage(pageFile, info.xPixel, info.yPixel)
                    : CheckColourPage(pageFile, info.xPixel, info.yPixel);
    } catch (const std::exception&) {
        return RejectedPage(PageStatus::Unreadable, QStringLiteral("out of memory"));
    }
}

const char* PageStatusName(PageStatus status) {
    switch (status) {
        case PageStatus::Ok:
            return "ok";
        case PageStatus::Unreadable:
            return "unreadable";
        case PageStatus::Empty:
            return "empty";
        case PageStatus::NotAnImage:
            return "not an image";
        case PageStatus::Incomplete:
            return "incomplete";
        case PageStatus::SizeMismatch:
            return "size mismatch";
        case PageStatus::BadImageInfo:
            return "bad image information";
        case PageStatus::NotColourImage:
            return "not a colour image";
    }
    // Reached only for a value outside the listed enumerators, since every case returns.
    return "unknown";
}
