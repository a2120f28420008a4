// The recording folder a new user finds: the program started as main() starts it with an empty
// home and profile, on the demo rig; the Experiments pane's "Recording Folder" shows the data
// folder made in the home folder. Read from the pane's widgets only.
#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gl_environment.h"
#include "road_program.h"
#include "support/temp_dir.h"

namespace {

using norv::road::Program;
using norv::test::WaitUntil;

// The value beside the label `label` in the grid widget named `grid`; empty when there is none.
std::string GridValueBeside(const char* grid, const char* label)
{
    for (QWidget* w : QApplication::allWidgets()) {
        auto* table = qobject_cast<QTableWidget*>(w);
        if (!table || table->objectName() != grid || !table->isVisible())
            continue;
        for (int row = 0; row < table->rowCount(); ++row)
            for (int col = 0; col + 1 < table->columnCount(); ++col) {
                const QTableWidgetItem* item = table->item(row, col);
                if (item && item->text() == label) {
                    const QTableWidgetItem* value = table->item(row, col + 1);
                    return value ? value->text().toStdString() : std::string();
                }
            }
    }
    return {};
}

TEST(WindowRecordingFolder, a_first_start_shows_the_data_folder_of_the_home_in_the_experiments_pane)
{
    NORV_REQUIRE_DISPLAY();
    norv::test::ScopedUserFolders users;
    const std::filesystem::path home = users.path() / "home";
    ASSERT_TRUE(std::filesystem::is_empty(home));
    Program program("three-wavelength");
    ASSERT_TRUE(program.Start());
    const std::string expected = (home / "NorvekData").string() + "/";
    std::string shown;
    EXPECT_TRUE(WaitUntil([&] { return (shown = GridValueBeside("1108", "Recording Folder")) == expected; }, 30))
        << "the Experiments pane shows \"" << shown << "\", expected \"" << expected << "\"";
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

}  // namespace
