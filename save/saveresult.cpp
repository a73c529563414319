/*
 * Turns a SaveResult into the list of its placed paths, and a SaveFailure into a short lowercase
 * name for logs and reports.
 */
#include "save/saveresult.h"

// Only each output's path is taken, in the order of files (page order); each output's size and
// hash stay in the result.
QStringList SaveResult::paths() const {
    QStringList paths;
    for (const VerifiedOutput& file : files) {
        paths.append(file.path);
    }
    return paths;
}

const char* SaveFailureName(SaveFailure failure) {
    switch (failure) {
        case SaveFailure::None:
            return "saved";
        case SaveFailure::Refused:
            return "refused";
        case SaveFailure::DownloadFailed:
            return "download failed";
        case SaveFailure::PageRejected:
            return "page rejected";
        case SaveFailure::ConversionFailed:
            return "conversion failed";
        case SaveFailure::OutputRejected:
            return "output rejected";
        case SaveFailure::Cancelled:
            return "cancelled";
    }
    // Reached only for a value outside the named enumerators, for example one cast from an
    // integer, since each named case returns.
    return "unknown";
}
