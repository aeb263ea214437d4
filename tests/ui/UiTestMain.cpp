// Entry of the ui tests: the program's own application object around every test, and the
// program-wide state reset around each.
#include <gtest/gtest.h>

#include "tests/support/ProgramState.h"
#include "ui/QuorinMetApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    installProgramStateReset();
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QuorinMetApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
