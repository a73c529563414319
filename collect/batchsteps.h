#pragma once
// Named points of a batch's work on one document, for the crash-safety tests: a test program sets
// a hook that may stop the process there. Without a hook nothing happens.

#include <cstdint>

// Called with the step's name ("proving", "recorded-saving", "converting", "converted",
// "recorded-saved", "deleting", "deleted", "recorded-deleted") and the document's file id.
using BatchStepHook = void (*)(const char* step, std::uint32_t fileId);

// Sets the process-wide hook (null removes it). Not synchronised: set it before a batch runs.
void SetBatchStepHook(BatchStepHook hook);

// Calls the hook, if one is set.
void BatchStep(const char* step, std::uint32_t fileId);
