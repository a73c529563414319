/*
 * Builds the transfer limits anew on each call: it starts from the struct's defaults and replaces
 * each one whose environment variable holds a valid value.
 */
#include "family/tarvin/transferlimits.h"

#include <cstdlib>
#include <cstring>

namespace {

long valueFromEnvironment(const char* name, long fallback, long low, long high) {
    const char* text = std::getenv(name);
    // A text of at most nine characters keeps strtol within the range of long, so no overflow
    // check is needed.
    if (text == nullptr || *text == '\0' || std::strlen(text) > 9) {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be digits: "12 " and "1e3" fall back to the default, and so does "0" for
    // a seconds limit, whose low bound is 1.
    return (*end == '\0' && value >= low && value <= high) ? value : fallback;
}

}  // namespace

TransferLimits currentTransferLimits() {
    TransferLimits limits;
    limits.connectSeconds =
        valueFromEnvironment("VELNOR_TRANSPORT_CONNECT_SECONDS", limits.connectSeconds, 1, 600);
    limits.stallSeconds =
        valueFromEnvironment("VELNOR_TRANSPORT_STALL_SECONDS", limits.stallSeconds, 1, 600);
    limits.jobSeconds = valueFromEnvironment("VELNOR_TRANSPORT_JOB_SECONDS", limits.jobSeconds, 1, 600);
    limits.rateFloorBytes =
        valueFromEnvironment("VELNOR_TRANSPORT_RATE_FLOOR", limits.rateFloorBytes, 0, 100000000);
    limits.rateWindowSeconds = valueFromEnvironment("VELNOR_TRANSPORT_RATE_WINDOW_SECONDS",
                                                    limits.rateWindowSeconds, 1, 600);
    return limits;
}
