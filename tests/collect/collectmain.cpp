// The batch tests' main: the process takes a mount namespace of its own before any thread starts,
// so that a test may mount a small file system as a full destination.

#include <gtest/gtest.h>

#include "tests/support/privatemounts.h"

void SetPrivateMounts(bool value);

int main(int argc, char** argv) {
    SetPrivateMounts(TakePrivateMounts());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
