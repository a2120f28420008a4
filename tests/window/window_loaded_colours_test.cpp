// The colours a settings load sets are the colours the Tracking pane shows: the edition that plays
// recorded files retracks the demo video with the file's LED tracking, the user saves the
// settings from the toolbar, edits LED 1's colours in the text file, and loads it from the
// toolbar; LED 1's swatch and its track and centre-of-gravity swatches are then painted in the
// file's colours. Only the window's widgets are used; the colours are read from the pane's
// picture.
#include <QDockWidget>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"
#include "window_widgets.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kSaveSettings = 32773;
constexpr UINT kLoadSettings = 32775;

class WindowLoadedColoursTest : public WindowCase {};

struct Colour {
    int r, g, b;
};

// The child of `parent` (a row of the tree when null) with this caption.
QTreeWidgetItem* ChildRow(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& caption)
{
    const int n = parent ? parent->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* c = parent ? parent->child(i) : tree.topLevelItem(i);
        if (c->text(0).trimmed() == caption)
            return c;
        if (QTreeWidgetItem* deeper = ChildRow(tree, c, caption); deeper && !parent)
            return deeper;
    }
    return nullptr;
}

// The pixels of the row's value cell painted in `c`, as the pane shows the row now.
int PixelsOf(QTreeWidget& tree, QTreeWidgetItem* row, Colour c)
{
    for (QTreeWidgetItem* p = row->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree.scrollToItem(row);
    Pump();
    const QRect line = tree.visualItemRect(row);
    const QRect cell(tree.header()->sectionViewportPosition(1), line.top(), tree.columnWidth(1), line.height());
    const QImage picture = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = std::max(0, cell.top()); y <= cell.bottom() && y < picture.height(); ++y)
        for (int x = std::max(0, cell.left()); x <= cell.right() && x < picture.width(); ++x)
            n += picture.pixel(x, y) == qRgb(c.r, c.g, c.b) ? 1 : 0;
    return n;
}

// The text settings file with the lines ending in each comment given new values.
void EditLines(const fs::path& from, const fs::path& to, const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::ifstream in(from, std::ios::binary);
    std::ostringstream out;
    std::string line;
    std::vector<bool> found(lines.size(), false);
    while (std::getline(in, line)) {
        const std::string bare = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (!found[k] && bare.size() >= lines[k].first.size() &&
                bare.compare(bare.size() - lines[k].first.size(), std::string::npos, lines[k].first) == 0) {
                line = lines[k].second + "\t" + lines[k].first + (bare.size() < line.size() ? "\r" : "");
                found[k] = true;
                break;
            }
        out << line << "\n";
    }
    for (std::size_t k = 0; k < lines.size(); ++k)
        ASSERT_TRUE(found[k]) << "no line " << lines[k].first << " in " << from;
    std::ofstream(to, std::ios::binary) << out.str();
}

TEST_F(WindowLoadedColoursTest, the_tracking_pane_shows_the_led_colours_of_a_loaded_settings_file)
{
    demovideo::Options demo;
    demo.folder = dir_.path();
    demo.frames = 60;
    const demovideo::Result written = demovideo::Write(demo);
    ASSERT_TRUE(written.ok) << written.problem;
    WindowApp app(dir_.path() / "home", "none");
    app.InstallEdition("Flags=BCF\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    WindowApp::Window()->resize(1900, 1040);
    Pump();
    ASSERT_NO_FATAL_FAILURE(RetrackTheDemoVideo(app, written.behaviourFile));
    ASSERT_EQ(GetSourceProcessor(0)->GetTrackingMode(), 2) << "the file's LED tracking";

    // The Tracking pane of view 1, from the View menu when the layout does not show it.
    auto trackingTree = [] {
        for (const char* title : {"Tracking 1", "Tracking"})
            if (QDockWidget* d = Pane(title))
                if (auto* t = d->findChild<QTreeWidget*>())
                    return t;
        return static_cast<QTreeWidget*>(nullptr);
    };
    if (!WaitUntil([&] { return trackingTree() != nullptr; }, 3)) {
        ASSERT_TRUE(ChooseMenu(*WindowApp::Window(), {QStringLiteral("View"), QStringLiteral("Source 1"), QStringLiteral("Tracking")}))
            << "View > Source 1 > Tracking";
    }
    QTreeWidget* tree = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (tree = trackingTree()) != nullptr; }, 20)) << "the Tracking pane" << PaneTitles() << app.Log().Tail();
    ClickTabOf(*WindowApp::Window(), tree);
    auto rows = [&] {
        QTreeWidgetItem* led = ChildRow(*tree, nullptr, "LED 1");
        QTreeWidgetItem* vis = led ? ChildRow(*tree, led, "LED 1 Visualizations") : nullptr;
        return std::vector<QTreeWidgetItem*>{led, vis ? ChildRow(*tree, vis, "Track") : nullptr,
                                             vis ? ChildRow(*tree, vis, "Cent.Grav.") : nullptr};
    };
    const Colour target{200, 40, 160}, track{10, 200, 250}, cg{250, 120, 5};
    const char* captions[] = {"LED 1", "Track", "Cent.Grav."};
    const Colour colours[] = {target, track, cg};
    {
        const std::vector<QTreeWidgetItem*> before = rows();
        for (int k = 0; k < 3; ++k) {
            ASSERT_NE(before[static_cast<std::size_t>(k)], nullptr) << captions[k];
            EXPECT_EQ(PixelsOf(*tree, before[static_cast<std::size_t>(k)], colours[k]), 0)
                << captions[k] << " shows the file's colour before the load";
        }
    }

    // Save Settings from the toolbar; LED 1 active, picked by hand, in the colours above.
    const fs::path saved = dir_.path() / "saved.txt", edited = dir_.path() / "edited.txt";
    app.Prompts().AnswerFile(saved.string());
    ASSERT_TRUE(ClickCommand(kSaveSettings, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved) && fs::file_size(saved) > 0; }, 20)) << app.Log().Tail();
    ASSERT_NO_FATAL_FAILURE(EditLines(saved, edited,
                                      {{"//Use auto colors LED", "0"},
                                       {"//LED 1 active", "1"},
                                       {"//LED 1 target color", "200\t40\t160"},
                                       {"//LED 1 track color", "10\t200\t250"},
                                       {"//LED 1 cent. grav. color", "250\t120\t5"}}));

    // Load Settings from the toolbar; the pane shows the loaded colours.
    const std::size_t from = app.Log().Count();
    app.Prompts().AnswerFile(edited.string());
    ASSERT_TRUE(ClickCommand(kLoadSettings, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return Logged(app, "Settings loaded from", from); }, 20))
        << app.Log().Tail() << BoxTexts(app.Prompts());
    ASSERT_TRUE(WaitUntil([&] { return (tree = trackingTree()) != nullptr; }, 20)) << PaneTitles();
    ClickTabOf(*WindowApp::Window(), tree);
    for (int k = 0; k < 3; ++k) {
        int shown = 0;
        EXPECT_TRUE(WaitUntil([&] {
            const std::vector<QTreeWidgetItem*> after = rows();
            return after[static_cast<std::size_t>(k)] &&
                   (shown = PixelsOf(*tree, after[static_cast<std::size_t>(k)], colours[k])) >= 20;
        }, 10)) << captions[k] << " shows " << shown << " pixels of the loaded colour";
    }
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
