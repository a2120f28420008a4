/*
 * Checks that a temporary folder vanishes with its object.
 */
#include <gtest/gtest.h>
#include "support/temp_dir.h"
TEST(Smoke, TempDirIsCreatedAndRemoved)
{
    // Outlives d, for the final check.
    std::filesystem::path p;
    {
        norv::test::TempDir d;
        p = d.path();
        EXPECT_TRUE(std::filesystem::is_directory(p));
    }
    EXPECT_FALSE(std::filesystem::exists(p));
}
