// Entry of the ui tests: the program's own application object around every test.
#include <gtest/gtest.h>

#include "ui/QuorinMetApplication.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QuorinMetApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
