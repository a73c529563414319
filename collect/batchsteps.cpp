/*
 * Holds one process-wide hook; BatchStep forwards each named step to it when set.
 */
#include "collect/batchsteps.h"

namespace {

BatchStepHook stepHook = nullptr;

}  // namespace

void SetBatchStepHook(BatchStepHook hook) {
    stepHook = hook;
}

void BatchStep(const char* step, std::uint32_t fileId) {
    if (stepHook != nullptr) {
        stepHook(step, fileId);
    }
}
