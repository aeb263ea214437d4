// Entry of the headless tests: GoogleTest with the program-wide state reset around every test.
#include <gtest/gtest.h>

#include "tests/support/ProgramState.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    installProgramStateReset();
    return RUN_ALL_TESTS();
}
