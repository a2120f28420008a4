// The layout a user leaves is the layout the next start shows, start after start: the program
// started as main() starts it, closed with File > Exit through the menu, and started again on the
// same home, three times. Every pane shown in front keeps its place and its size (within a few
// pixels) from the close to the next start, and so does the window. Each case runs on an X
// server of its screen's size, in a program of its own (the test program runs itself again
// there): the file-analysis edition on a 1366x768 screen, the recording edition on a 1920x1080
// screen, and the built-in photometry edition on the demo rig on a 1920x1080 screen.
#include <QDockWidget>
#include <QMainWindow>
#include <QRect>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "window_app.h"
#include "window_own_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

// The case the program run on the case's own screen carries out; set only for that program.
constexpr const char* kCaseVariable = "NORV_LAYOUT_DRIFT_CASE";
constexpr int kStarts = 3;
// How far a pane may stand from where it was left (a splitter's rounding, a row's re-fit).
constexpr int kTolerance = 4;

struct DriftCase {
    const char* name;      // the case's name, also its setting for the program run again
    const char* screen;    // the X server's screen
    const char* edition;   // the "edition.ini" text
    const char* rig;
};

const DriftCase kCases[] = {
    {"BCF", "1366x768", "Flags=BCF\n", "none"},
    {"BCD", "1920x1080", "Flags=BCD\n", "none"},
    // The built-in edition (an "edition.ini" without flags) on the demo rig's cameras.
    {"BuiltIn1920", "1920x1080", "", "three-wavelength"},
};

// ---- the program on the case's screen ---------------------------------------------------------

// Where a pane shown in front stands (window coordinates) and the size of its client area.
struct PanePlace {
    QRect frame;
    QSize client;
    bool operator==(const PanePlace& o) const { return frame == o.frame && client == o.client; }
};

struct WindowLook {
    QRect window;
    // By title and pane: titles repeat (a photometry source's video view and its Source pane
    // are both named for the source), the pane's name in the window is kept from start to start.
    std::map<std::string, PanePlace> panes;
    bool operator==(const WindowLook& o) const { return window == o.window && panes == o.panes; }
};

std::string Text(const QRect& r)
{
    std::ostringstream s;
    s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

std::string Text(const WindowLook& look)
{
    std::ostringstream s;
    s << "window " << Text(look.window);
    for (const auto& [title, place] : look.panes)
        s << "\n  \"" << title << "\" " << Text(place.frame) << " client " << place.client.width() << "x"
          << place.client.height();
    return s.str();
}

WindowLook Look()
{
    WindowLook look;
    QMainWindow* main = WindowApp::Window();
    if (!main)
        return look;
    look.window = main->geometry();
    for (QDockWidget* d : main->findChildren<QDockWidget*>())
        // A pane tabbed behind another stands off the window: only the panes in front count.
        if (d->isVisible() && !d->isFloating() && main->dockWidgetArea(d) != Qt::NoDockWidgetArea &&
            d->geometry().intersects(main->rect()))
            look.panes[Plain(d->windowTitle()) + " (" + d->objectName().toStdString() + ")"] = {
                d->geometry(), d->widget() ? d->widget()->size() : QSize()};
    return look;
}

// The window once its panes have stopped moving: the same look for a second and a half (the
// layout's steps wait for the window to settle, a few tenths of a second each).
WindowLook SettledLook()
{
    WindowLook last;
    auto since = std::chrono::steady_clock::now();
    WaitUntil([&] {
        const WindowLook now = Look();
        const auto at = std::chrono::steady_clock::now();
        if (!(now == last) || now.panes.empty()) {
            last = now;
            since = at;
            return false;
        }
        return at - since >= std::chrono::milliseconds(1500);
    }, 60);
    return last;
}

bool Near(const QRect& a, const QRect& b)
{
    return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance &&
           std::abs(a.width() - b.width()) <= kTolerance && std::abs(a.height() - b.height()) <= kTolerance;
}

bool Near(const QSize& a, const QSize& b)
{
    return std::abs(a.width() - b.width()) <= kTolerance && std::abs(a.height() - b.height()) <= kTolerance;
}

// What moved from the look left at a close to the look of the next start.
std::vector<std::string> Moved(const WindowLook& left, const WindowLook& next)
{
    std::vector<std::string> out;
    if (!Near(left.window, next.window))
        out.push_back("the window " + Text(left.window) + " -> " + Text(next.window));
    for (const auto& [title, place] : left.panes) {
        auto it = next.panes.find(title);
        if (it == next.panes.end()) {
            out.push_back("\"" + title + "\" is not shown");
            continue;
        }
        if (!Near(place.frame, it->second.frame) || !Near(place.client, it->second.client))
            out.push_back("\"" + title + "\" " + Text(place.frame) + " -> " + Text(it->second.frame));
    }
    for (const auto& [title, place] : next.panes)
        if (!left.panes.count(title))
            out.push_back("\"" + title + "\" is shown, it was not");
    return out;
}

const DriftCase* CaseNamed(const std::string& name)
{
    for (const DriftCase& c : kCases)
        if (name == c.name)
            return &c;
    return nullptr;
}

TEST(WindowLayoutDriftProgram, DISABLED_three_starts_on_one_home_show_the_layout_as_it_was_left)
{
    const char* name = std::getenv(kCaseVariable);
    if (!name)
        GTEST_SKIP() << "run by the layout drift cases on a screen of their own";
    NORV_REQUIRE_DISPLAY();
    const DriftCase* c = CaseNamed(name);
    ASSERT_NE(c, nullptr) << "no case " << name;
    norv::test::TempDir dir;
    WindowLook left;
    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        WindowApp app(dir.path(), c->rig);
        app.InstallEdition(c->edition);
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        const WindowLook shown = SettledLook();
        std::cout << c->name << " start " << start << ": " << Text(shown) << std::endl;
        if (start > 1) {
            const std::vector<std::string> moved = Moved(left, shown);
            std::string list;
            for (const std::string& m : moved)
                list += "\n  " + m;
            EXPECT_TRUE(moved.empty()) << "what the close left moved at the next start:" << list << "\nleft:\n"
                                       << Text(left) << "\nshown:\n" << Text(shown);
        }
        left = Look();
        ASSERT_TRUE(app.Exit(&why)) << why;
    }
}

// ---- the cases: an X server of the case's screen, the program run again on it ------------------

// An X server of the case's screen (window_own_screen.h).
class WindowLayoutDrift : public OwnScreenCase<::testing::TestWithParam<DriftCase>> {};

TEST_P(WindowLayoutDrift, three_starts_show_the_layout_as_it_was_left)
{
    const DriftCase& c = GetParam();
    std::string why;
    ASSERT_TRUE(StartServer(c.screen, &why)) << why;
    const fs::path output = dir_.path() / "program.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ChildProcess program;
    const bool started = program.Start(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
         "--gtest_filter=WindowLayoutDriftProgram.*"},
        EnvironmentWith({"DISPLAY=" + display_, "QT_SCALE_FACTOR=1", std::string(kCaseVariable) + "=" + c.name}),
        &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(started) << "the test program did not start again";
    const int status = program.Wait(280);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    const std::string said = text.str();
    EXPECT_EQ(status, 0) << "the program on a " << c.screen << " screen (status " << status << "):\n" << said;
    EXPECT_NE(said.find("[       OK ] WindowLayoutDriftProgram."), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Editions, WindowLayoutDrift, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

}  // namespace
