#pragma once
// Bounds on what a device may claim of a document before anything is downloaded for it.

#include <cstdint>

// The most pages a document may list: the window's page range ends at 9999. A listing that
// claims more fails that document before any download (a device that says two million pages
// would otherwise have the save reserve memory and journal room for them).
inline constexpr std::int32_t kMaxDocumentPages = 9999;
