#include "engine/SimEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
#ifndef _WIN32
    // Recovery copies of interrupted saves go to a folder of the test's own, never the user's.
    std::string state = (std::filesystem::temp_directory_path() / "koru-test-state-XXXXXX").string();
    if (::mkdtemp(state.data()))
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
#endif
    testing::InitGoogleTest(&argc, argv);
    RegisterSimEngine(); // as the programs do at start-up
    const int result = RUN_ALL_TESTS();
#ifndef _WIN32
    std::error_code ec;
    std::filesystem::remove_all(state, ec);
#endif
    return result;
}
