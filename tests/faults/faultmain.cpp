// The fault matrix's main: the process takes a mount namespace of its own before any thread
// starts, so that the file systems its tests mount are seen by nobody else and go away with it;
// a write beyond a file-size limit fails instead of killing the process.

#include <gtest/gtest.h>

#include "tests/support/privatemounts.h"

void SetPrivateMounts(bool value);

int main(int argc, char** argv) {
    SetPrivateMounts(TakePrivateMounts());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
