#pragma once
// For test programs that mount small file systems (a full destination): gives the process a mount
// namespace of its own, so that what it mounts is seen by nobody else and goes away with it, and
// makes a write beyond a file-size limit fail instead of killing the process.

// Call from main before any thread starts. True when the process has its own mount namespace
// (it may mount then); false when the system does not allow it.
bool TakePrivateMounts();
