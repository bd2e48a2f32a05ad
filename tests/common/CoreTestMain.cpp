#include "engine/SimEngine.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RegisterSimEngine(); // as the programs do at start-up
    return RUN_ALL_TESTS();
}
