// Shrink and Expand on the menu bar, as a user of the three-dimensional edition (BCD) clicks
// them on a machine without cameras: the window goes to its reduced box and back, and comes back
// with the arrangement it had, every pane in front at least 64 x 64 pixels (it came back with
// every pane a strip 30 px high, stacked in one column of a window grown past the screen).
#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"

namespace {

using namespace norv::window;

class WindowShrinkTest : public WindowCase {};

// The panes in front and their rectangles in the window.
std::map<std::string, QRect> PaneRects(QMainWindow* window)
{
    std::map<std::string, QRect> rects;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        if (IsShown(dock))
            rects[Plain(dock->windowTitle())] = QRect(dock->mapTo(window, QPoint(0, 0)), dock->size());
    return rects;
}

std::string Text(const std::map<std::string, QRect>& rects)
{
    std::string t;
    for (const auto& [title, r] : rects)
        t += "\n  " + title + " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
             std::to_string(r.x()) + "+" + std::to_string(r.y());
    return t;
}

TEST_F(WindowShrinkTest, shrink_then_expand_gives_back_the_arrangement_it_found)
{
    WindowApp app(dir_.path(), "none");
    app.InstallEdition("Flags=BCD\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QMainWindow* window = WindowApp::Window();
    ASSERT_NE(window, nullptr);
    FitToScreen(window);
    // The first start's arrangement, once it has settled (two looks alike, a second apart).
    std::map<std::string, QRect> before, seen;
    ASSERT_TRUE(WaitUntil([&] {
        seen = PaneRects(window);
        const bool same = !seen.empty() && seen == before;
        before = seen;
        if (!same)
            WaitUntil([] { return false; }, 1);
        return same;
    }, 30)) << Text(before);
    const QSize size = window->size();

    ASSERT_TRUE(ClickShrink(window));
    ASSERT_TRUE(WaitUntil([&] { return window->width() < size.width() / 2; }, 20))
        << "the window stays " << window->width() << "x" << window->height();
    ASSERT_TRUE(ClickShrink(window)) << "no Expand on the reduced window";
    // The same panes in front at the same places; a splitter may land a few pixels off (the
    // splits are restored in whole pixels of a window laid out again).
    std::map<std::string, QRect> after;
    auto alike = [&] {
        after = PaneRects(window);
        if (after.size() != before.size() || window->size() != size)
            return false;
        for (const auto& [title, r] : before) {
            const auto it = after.find(title);
            if (it == after.end())
                return false;
            const QRect& q = it->second;
            if (std::abs(q.left() - r.left()) > 8 || std::abs(q.top() - r.top()) > 8 ||
                std::abs(q.right() - r.right()) > 8 || std::abs(q.bottom() - r.bottom()) > 8)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitUntil(alike, 20)) << "window " << window->width() << "x" << window->height() << ", was "
                                      << size.width() << "x" << size.height() << "\nbefore:" << Text(before)
                                      << "\nafter:" << Text(after);
    for (const auto& [title, r] : after)
        EXPECT_TRUE(r.width() >= 64 && r.height() >= 64) << title << " " << r.width() << "x" << r.height();
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
