// Entry of the headless tests: GoogleTest with a session of its own around every test.
#include <gtest/gtest.h>

#include "tests/support/TestSession.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    installTestSession();
    return RUN_ALL_TESTS();
}
