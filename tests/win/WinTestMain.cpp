/*
 * Runs the GoogleTest tests inside a single-threaded COM apartment.
 */
#include "engine/SimEngine.h"

#include <gtest/gtest.h>

#include <objbase.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RegisterSimEngine(); // as the programs do at start-up
    // A failed call owes no CoUninitialize, so returning here is balanced.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
