/*
 * Keeps one process-wide function pointer and forwards each named save step to it when set.
 */
#include "save/savesteps.h"

namespace {

SaveStepHook stepHook = nullptr;

}  // namespace

void SetSaveStepHook(SaveStepHook hook) {
    stepHook = hook;
}

void SaveStep(const char* step, std::uint32_t fileId) {
    if (stepHook != nullptr) {
        stepHook(step, fileId);
    }
}
