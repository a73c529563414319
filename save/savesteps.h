#pragma once
// Named points of a save's work on one document, for the crash-safety tests: a test program sets
// a hook that may stop the process there. Without a hook nothing happens.

#include <cstdint>

// Called with the step's name and the document's file id. The pipeline names "converting" (every
// page arrived and passed) and "staged" (every output complete and verified, none placed yet);
// the batch adds its journal and delete steps ("proving", "recorded-saving", "converted",
// "recorded-saved",
// "deleting", "deleted", "recorded-deleted").
using SaveStepHook = void (*)(const char* step, std::uint32_t fileId);

// Sets the process-wide hook (null removes it). Not synchronised: set it before a save runs.
void SetSaveStepHook(SaveStepHook hook);

// Calls the hook, if one is set.
void SaveStep(const char* step, std::uint32_t fileId);
