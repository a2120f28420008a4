// The overlay file work on hand-built experiment folders: a copied overlay's folder, files and
// index (against golden index bytes), renames and comments with their refusals, deletes with the
// current overlay following, and failures that leave the files and the list as they were.
#include "experiment_fixture.h"

#include "support/temp_dir.h"
#include "vantor3/experiments/ui/overlayedits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using experui_test::MakeExperiment;

namespace {

void WriteText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QVX_Overlay Overlay(int id, const std::string& name, const std::string& comment = "")
{
    QVX_Overlay o;
    o.SetId(id);
    o.SetName(name);
    o.SetComment(comment);
    return o;
}

// The index bytes as the layout gives them: int32 count, then per overlay int32 number,
// char[40] name and char[200] comment, zero-padded.
std::vector<std::uint8_t> GoldenIndex(const std::vector<QVX_Overlay>& overlays)
{
    std::vector<std::uint8_t> b;
    auto i32 = [&](std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF));
    };
    auto text = [&](const std::string& t, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            b.push_back(k < t.size() ? static_cast<std::uint8_t>(t[k]) : 0);
    };
    i32(static_cast<std::int32_t>(overlays.size()));
    for (const QVX_Overlay& o : overlays) {
        i32(o.GetId());
        text(o.GetName(), 40);
        text(o.GetComment(), 200);
    }
    return b;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p)
{
    const std::string s = ReadText(p);
    return {s.begin(), s.end()};
}

class OverlayEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = (dir_.path() / "root").string() + "/";
        other_ = (dir_.path() / "other").string() + "/";
        // The current experiment E: the master overlay and overlay number 5.
        auto e = MakeExperiment("E", 5, 0, 0, 1, 2);
        e->m_overlays.push_back(Overlay(5, "Old", "older zones"));
        e->m_sessions[1]->m_sceneFile = "../outside.ktsc";  // a damaged name: never copied
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, nullptr));
        for (const char* n : {"0", "5"})
            WriteText(fs::path(root_) / "E" / "Overlays" / n / "E.ktst", std::string("settings of ") + n);
        list_.m_rootFolder = root_;
        list_.m_experiments.push_back(std::move(e));
        list_.SetCurrentExperimentIndex(0);
        list_.SetCurrentOverlayIndex(1);

        // The source experiment Src in another folder, overlay number 3 "Zones B".
        src_ = MakeExperiment("Src", 5, 0, 0, 1, 2);
        src_->m_overlays.push_back(Overlay(3, "Zones B"));
        const fs::path s = fs::path(other_) / "Src" / "Overlays" / "3";
        WriteText(s / "Src.ktst", "source settings");
        WriteText(s / "Src.ktap", "source analysis");
        WriteText(s / "Src2.ktbg", "image 2");
        WriteText(s / "S.ktsc", "session scene");
        WriteText(fs::path(other_) / "Src" / "Overlays" / "outside.ktsc", "not to be copied");
    }

    QVX_Experiment& E() { return *list_.GetCurrentExperiment(); }
    fs::path Folder() const { return fs::path(root_) / "E"; }

    norv::test::TempDir dir_;
    std::string root_, other_;
    QVX_ExperimentList list_;
    std::unique_ptr<QVX_Experiment> src_;
};

TEST_F(OverlayEditsTest, a_copied_overlay_gets_the_next_number_its_files_and_an_index_entry)
{
    std::string error;
    const int added = AddOverlayCopy(list_, other_, *src_, 1, &error);
    ASSERT_EQ(added, 2) << error;
    const QVX_Overlay& o = E().m_overlays.back();
    EXPECT_EQ(o.GetId(), 6);
    EXPECT_EQ(o.GetName(), "Overlay 6");
    EXPECT_EQ(o.GetComment(), "Created from overlay \"Zones B\" of Experiment \"Src\"");

    const fs::path f = Folder() / "Overlays" / "6";
    EXPECT_EQ(ReadText(f / "E.ktst"), "source settings");
    EXPECT_EQ(ReadText(f / "E.ktap"), "source analysis");
    EXPECT_EQ(ReadText(f / "E2.ktbg"), "image 2");
    EXPECT_FALSE(fs::exists(f / "E1.ktbg"));
    EXPECT_EQ(ReadText(f / "S.ktsc"), "session scene");
    EXPECT_FALSE(fs::exists(f / "S.ktcb"));  // missing in the source: skipped
    EXPECT_FALSE(fs::exists(Folder() / "Overlays" / "outside.ktsc"));
    std::vector<std::uint8_t> included;
    ASSERT_TRUE(ReadWholeFile((f / "E.ktes").string(), included, nullptr));
    std::vector<std::int32_t> numbers;
    ASSERT_TRUE(DecodeIncludedSessions(included, numbers, nullptr));
    EXPECT_EQ(numbers, std::vector<std::int32_t>({0}));  // the one recorded session

    EXPECT_EQ(ReadBytes(Folder() / "E.ktov"),
              GoldenIndex({Overlay(0, "Master"), Overlay(5, "Old", "older zones"),
                           Overlay(6, "Overlay 6", "Created from overlay \"Zones B\" of Experiment \"Src\"")}));
    EXPECT_FALSE(fs::exists(Folder() / "E.ktov.tmp"));
    // The experiment reads back with the new overlay.
    QVX_ExperimentList back;
    ASSERT_TRUE(experui_test::ReadBack(back, root_, "E"));
    EXPECT_EQ(back.GetExperiment(0)->m_overlays, E().m_overlays);
}

TEST_F(OverlayEditsTest, a_copy_that_cannot_be_made_leaves_no_folder_and_the_old_index)
{
    const std::vector<std::uint8_t> before = ReadBytes(Folder() / "E.ktov");
    fs::remove(fs::path(other_) / "Src" / "Overlays" / "3" / "Src.ktap");
    std::string error;
    EXPECT_EQ(AddOverlayCopy(list_, other_, *src_, 1, &error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(Folder() / "Overlays" / "6"));
    EXPECT_EQ(E().m_overlays.size(), 2u);
    EXPECT_EQ(ReadBytes(Folder() / "E.ktov"), before);

    // The index cannot be replaced (its temp name is taken by a folder): nothing is added either.
    WriteText(fs::path(other_) / "Src" / "Overlays" / "3" / "Src.ktap", "source analysis");
    fs::create_directories(Folder() / "E.ktov.tmp");
    EXPECT_EQ(AddOverlayCopy(list_, other_, *src_, 1, &error), -1);
    EXPECT_FALSE(fs::exists(Folder() / "Overlays" / "6"));
    EXPECT_EQ(E().m_overlays.size(), 2u);
    EXPECT_EQ(ReadBytes(Folder() / "E.ktov"), before);
    EXPECT_EQ(AddOverlayCopy(list_, other_, *src_, 7, &error), -1);  // no such source overlay
}

TEST_F(OverlayEditsTest, names_are_checked_and_renames_and_comments_reach_the_index)
{
    const struct {
        const char* name;
        int overlay;
        const char* problem;
    } cases[] = {
        {"", 1, "Overlay name cannot be blank"},
        {"MASTER", 1, "Overlay with such name already exists. Please select a different name."},
        {"old", 1, ""},  // its own name in other letters
        {"Zones", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlayNameProblem(E(), c.overlay, c.name), c.problem) << c.name;

    std::string error;
    ASSERT_TRUE(RenameOverlay(root_, E(), 1, std::string(45, 'n'), &error)) << error;
    ASSERT_TRUE(SetOverlayComment(root_, E(), 1, "new zones", &error)) << error;
    EXPECT_EQ(E().m_overlays[1].GetName(), std::string(40, 'n'));
    EXPECT_EQ(ReadBytes(Folder() / "E.ktov"),
              GoldenIndex({Overlay(0, "Master"), Overlay(5, std::string(40, 'n'), "new zones")}));

    // A failed write keeps the old name in memory as on disk.
    fs::create_directories(Folder() / "E.ktov.tmp");
    EXPECT_FALSE(RenameOverlay(root_, E(), 1, "Other", &error));
    EXPECT_EQ(E().m_overlays[1].GetName(), std::string(40, 'n'));
    EXPECT_FALSE(SetOverlayComment(root_, E(), 1, "other", &error));
    EXPECT_EQ(E().m_overlays[1].GetComment(), "new zones");
}

TEST_F(OverlayEditsTest, deleting_keeps_the_master_and_the_current_overlay_follows)
{
    std::string error;
    EXPECT_FALSE(DeleteOverlay(list_, 0, &error));
    ASSERT_EQ(AddOverlayCopy(list_, other_, *src_, 1, &error), 2) << error;
    // Current is overlay 2 (number 6); deleting overlay 1 (number 5) moves it to index 1.
    list_.SetCurrentOverlayIndex(2);
    ASSERT_TRUE(DeleteOverlay(list_, 1, &error)) << error;
    EXPECT_EQ(list_.GetCurrentOverlayIndex(), 1);
    EXPECT_EQ(E().m_overlays[1].GetId(), 6);
    EXPECT_FALSE(fs::exists(Folder() / "Overlays" / "5"));
    EXPECT_TRUE(fs::exists(Folder() / "Overlays" / "6" / "E.ktst"));
    // Deleting the current overlay makes the master current.
    ASSERT_TRUE(DeleteOverlay(list_, 1, &error)) << error;
    EXPECT_EQ(list_.GetCurrentOverlayIndex(), 0);
    EXPECT_FALSE(fs::exists(Folder() / "Overlays" / "6"));
    EXPECT_EQ(ReadBytes(Folder() / "E.ktov"), GoldenIndex({Overlay(0, "Master")}));

    // The index cannot be written: the overlay stays, in memory and on disk.
    E().m_overlays.push_back(Overlay(5, "Old"));
    ASSERT_TRUE(WriteOverlayIndex(root_, E(), &error));
    fs::create_directories(Folder() / "Overlays" / "5");
    fs::create_directories(Folder() / "E.ktov.tmp");
    EXPECT_FALSE(DeleteOverlay(list_, 1, &error));
    EXPECT_EQ(E().m_overlays.size(), 2u);
    EXPECT_TRUE(fs::exists(Folder() / "Overlays" / "5"));
}

}  // namespace
