// A profile value under one key: an earlier build's profile with only the older key keeps its
// value, which moves to the key once; the key holds over the older one.
#include "vantor3/settings/profilekeys.h"

#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"

#include <gtest/gtest.h>

namespace {

class ProfileKeysTest : public ::testing::Test {
protected:
    norv::test::ScopedUserFolders folders;
    CVantorApp app{*CVantorEdition::Parse("BCL")};
    void SetUp() override { app.SetRegistryKey("Norvek Inc"); }
    bool Stored(const char* entry)
    {
        return app.GetProfileInt("Settings", entry, -7) != static_cast<UINT>(-7) ||
               app.GetProfileInt("Settings", entry, -8) != static_cast<UINT>(-8);
    }
};

TEST_F(ProfileKeysTest, an_older_key_alone_is_read_once_and_moved_to_the_key)
{
    ASSERT_TRUE(app.WriteProfileInt("Settings", "DefaultSources", 3));
    EXPECT_EQ(ReadProfileIntUnderOneKey(app, "Settings", "DefaultSourceCount", "DefaultSources", 1), 3u);
    EXPECT_FALSE(Stored("DefaultSources"));
    EXPECT_EQ(app.GetProfileInt("Settings", "DefaultSourceCount", 1), 3u);
    // The next read finds the key.
    EXPECT_EQ(ReadProfileIntUnderOneKey(app, "Settings", "DefaultSourceCount", "DefaultSources", 1), 3u);
}

TEST_F(ProfileKeysTest, the_key_holds_over_the_older_one_and_nothing_gives_the_default)
{
    EXPECT_EQ(ReadProfileIntUnderOneKey(app, "Settings", "DefaultSourceCount", "DefaultSources", 1), 1u);
    EXPECT_FALSE(Stored("DefaultSourceCount"));  // a first start writes nothing

    ASSERT_TRUE(app.WriteProfileInt("Settings", "DefaultSourceCount", 0));
    ASSERT_TRUE(app.WriteProfileInt("Settings", "DefaultSources", 5));
    EXPECT_EQ(ReadProfileIntUnderOneKey(app, "Settings", "DefaultSourceCount", "DefaultSources", 1), 0u);
    EXPECT_FALSE(Stored("DefaultSources"));  // a leftover beside the key is removed
}

}  // namespace
