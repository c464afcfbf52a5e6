#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs the cases of a test program, but only inside the sandbox of tests/support/isolate:
// without it the program would use the user's own registry, database and shared objects.
// Listing the cases (test discovery) needs no sandbox.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
    if (!listing && !std::getenv("LUMORA_TEST_SANDBOX")) {
        std::fprintf(stderr, "%s: run tests through tests/support/isolate (or ctest)\n", argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
