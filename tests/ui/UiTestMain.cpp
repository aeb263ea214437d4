// Entry of the ui tests: the program's own application object around every test, and a session
// of its own around each.
#include <gtest/gtest.h>

#include "tests/support/TestSession.h"
#include "ui/QuorinMetApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    installTestSession();
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QuorinMetApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
