// The path helper: joins with one '/', a stored '\' read as '/', folder paths with one final '/'.
#include "vantor3/core/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Paths, JoinWithOneSlashAndReadBackslashesAsSlashes)
{
    struct Case {
        std::vector<std::string> parts;
        const char* joined;
        const char* folder;
    };
    const std::vector<Case> cases = {
        {{"/data", "Exp1"}, "/data/Exp1", "/data/Exp1/"},
        {{"/data/", "Exp1"}, "/data/Exp1", "/data/Exp1/"},     // root with its final separator
        {{"/data//", "/Exp1/"}, "/data/Exp1/", "/data/Exp1/"}, // separators at a seam merge into one
        {{"C:\\data\\", "Exp1", "Overlays\\0"}, "C:/data/Exp1/Overlays/0", "C:/data/Exp1/Overlays/0/"},
        {{"/data\\", "/RoadTest2"}, "/data/RoadTest2", "/data/RoadTest2/"},  // no folder named "data\"
        {{"/", "x"}, "/x", "/x/"},                            // the file-system root stays absolute
        {{"rel", "x.avi"}, "rel/x.avi", "rel/x.avi/"},
        {{"", "x.avi"}, "x.avi", "x.avi/"},                   // empty parts are left out
        {{"/data", ""}, "/data", "/data/"},
        {{"/data", "/"}, "/data/", "/data/"},
        {{"", ""}, "", ""},                                   // no folder: nothing to build on
        {{"/a/b", "..\\c"}, "/a/b/../c", "/a/b/../c/"},     // inside a part only '\' changes
    };
    for (const Case& c : cases) {
        const std::string a = c.parts[0], b = c.parts[1];
        const std::string joined = c.parts.size() == 3 ? JoinPath(a, b, c.parts[2]) : JoinPath(a, b);
        const std::string folder = c.parts.size() == 3 ? FolderPath(a, b, c.parts[2]) : FolderPath(a, b);
        EXPECT_EQ(joined, c.joined) << a << " + " << b;
        EXPECT_EQ(folder, c.folder) << a << " + " << b;
    }
    EXPECT_EQ(FolderPath("/"), "/");
    EXPECT_EQ(FolderPath("D:\\Rec"), "D:/Rec/");
    EXPECT_EQ(NormalizePath("Results\\S0.avi"), "Results/S0.avi");
    EXPECT_EQ(NormalizePath("/a/b"), "/a/b");
}

TEST(Paths, StoredNamesStayInsideTheirFolder)
{
    struct Case {
        const char* name;
        const char* path;  // "" when the name must not be used
    };
    const std::vector<Case> cases = {
        {"S0.avi", "/exp/S0.avi"},
        {"sub/dir/S0.kttk", "/exp/sub/dir/S0.kttk"},
        {"sub\\S0.kttk", "/exp/sub/S0.kttk"},      // written on Windows
        {"./S0.avi", "/exp/./S0.avi"},
        {"..S0.avi", "/exp/..S0.avi"},             // dots inside a name are a name
        {"..\\x", ""},
        {"../x", ""},
        {"a/../../x", ""},
        {"a\\..", ""},
        {"/abs", ""},
        {"\\abs", ""},
        {"C:\\x", ""},
        {"C:x", ""},
        {"trial 10:30.avi", "/exp/trial 10:30.avi"},  // a colon inside a name is a name here
        {"\\\\server\\x", ""},
        {"", ""},
        {".", ""},                                 // the folder itself is no file
        {"./", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredFilePath("/exp", c.name), c.path) << '"' << c.name << '"';
        EXPECT_EQ(IsContainedName(c.name), *c.path != '\0') << '"' << c.name << '"';
    }
    EXPECT_EQ(StoredFilePath("", "S0.avi"), "");  // no folder: never relative to the working folder
    EXPECT_EQ(StoredFilePath("C:\\data\\Exp1\\", "S0.avi"), "C:/data/Exp1/S0.avi");
}
