// The default data folder in the user's home and the test that keeps experiments and recordings
// out of relative and missing folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "vantor3/core/datafolders.h"

namespace fs = std::filesystem;
using norv::test::ScopedUserFolders;

namespace {

TEST(DefaultDataFolder, is_made_in_the_home_folder_once_and_then_found)
{
    ScopedUserFolders users;
    const fs::path home = users.path() / "home";
    const std::string expected = (home / "NorvekData").string() + "/";
    ASSERT_FALSE(fs::exists(home / "NorvekData"));
    EXPECT_EQ(DefaultDataFolder(), expected);
    EXPECT_TRUE(fs::is_directory(home / "NorvekData"));
    // What is already in it stays.
    std::ofstream(home / "NorvekData" / "kept.txt") << "x";
    EXPECT_EQ(DefaultDataFolder(), expected);
    EXPECT_TRUE(fs::exists(home / "NorvekData" / "kept.txt"));
}

TEST(DefaultDataFolder, is_empty_when_it_cannot_be_made)
{
    ScopedUserFolders users;
    // A file where the folder would be.
    std::ofstream(users.path() / "home" / "NorvekData") << "not a folder";
    EXPECT_EQ(DefaultDataFolder(), "");
    // A home folder that does not exist: nothing is made on the way to it.
    const fs::path gone = users.path() / "gone";
    setenv("HOME", gone.c_str(), 1);
    EXPECT_EQ(DefaultDataFolder(), "");
    EXPECT_FALSE(fs::exists(gone));
}

TEST(UsableDataFolder, only_existing_absolute_folders_are_used)
{
    norv::test::TempDir dir;
    fs::create_directories(dir / "data" / "sub");
    std::ofstream(dir / "file.txt") << "x";
    const std::string root = dir.path().string();
    struct Case {
        std::string folder;
        bool usable;
    } cases[] = {
        {root + "/data", true},
        {root + "/data/", true},
        {root + "\\data\\sub\\", true},  // a stored path with Windows separators
        {"", false},
        {".", false},                  // the working folder
        {"data", false},               // relative, whatever folder the program started in
        {root + "/missing/", false},
        {root + "/file.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUsableDataFolder(c.folder), c.usable) << "\"" << c.folder << "\"";
}

}  // namespace
