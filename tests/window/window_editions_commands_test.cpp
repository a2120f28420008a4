// What a new user of every edition of the edition table finds on the menus and toolbars of the
// first start on a 1920x1080 screen: every menu of the menu bar is opened with the mouse, and
// every submenu in it; every toolbar in front (the main window's and the panes') is looked at,
// and again with each pane behind a tab brought to the front with a click on its tab.
// A command shown greyed says why in its tooltip or status text ("own tooltip (reason)"), and a
// menu shown holds something: a menu that shows no item, or whose items are all greyed without
// one of them saying why (what the edition never enables), has no business in the edition; a
// menu greyed whole for a reason the user can change (no file open yet) says so on its items.
// A reason sends the user to something the window offers now (a menu item, a button, a combo
// entry, a toolbar or a pane that is there and enabled), no command is shown twice in the menus,
// and the boxes the menus open stand in front of the main window.
// Then the commands whose reasons change as the user works: Play back and Extract while the
// file views get their files, and the Source panes' buttons of the crowded first start.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/editiontable.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"

namespace {

using namespace norv::window;

QString MenuText(const QAction* a)
{
    return QString(a->text()).remove('&').section('\t', 0, 0).trimmed();
}

// True when the command's tooltip or status text carries a reason after its own text: "own
// text (reason)", the reason not empty.
bool NamesItsReason(const QAction* a)
{
    auto carries = [](const QString& tip) {
        const qsizetype open = tip.lastIndexOf(QStringLiteral(" ("));
        return open > 0 && tip.endsWith(')') && tip.size() - open > 4;
    };
    return carries(a->toolTip()) || carries(a->statusTip());
}

struct Findings {
    std::vector<std::string> silent;     // greyed commands without a reason
    std::vector<std::string> allGreyed;  // menus shown whose items are all greyed
    std::vector<std::string> menus;      // every menu shown, by its path
    std::vector<std::string> twice;      // commands shown twice (the same id, or the same text in one menu)
    // The greyed commands with a reason: where they are and their tooltip.
    std::vector<std::pair<std::string, std::string>> explained;
    std::vector<std::string> enabledPaths;  // "Window > Customize..."
    std::map<UINT, std::string> shownIds;   // every command id shown in the menus, by its first path

    bool Empty() const { return silent.empty() && allGreyed.empty(); }
};

// The reason of a tooltip "own text (reason)".
std::string ReasonOf(const QAction* a)
{
    for (const QString& tip : {a->toolTip(), a->statusTip()}) {
        const qsizetype open = tip.lastIndexOf(QStringLiteral(" ("));
        if (open > 0 && tip.endsWith(')'))
            return Plain(tip.mid(open + 2, tip.size() - open - 3));
    }
    return {};
}

// Every open menu closed as the user closes it, with Escape (a menu only hidden leaves the menu
// bar in its open state, and the next click on the bar then closes instead of opening).
void CloseMenus()
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open)
            break;
        QTest::keyClick(open, Qt::Key_Escape);
        Pump();
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<QMenu*>(top); open && open->isVisible())
            open->hide();
    Pump();
}

// Looks at the open `menu` and opens each of its submenus in turn with a click.
void WalkMenu(QMenu* menu, const std::string& path, Findings& found)
{
    if (!WaitUntil([&] { return menu->isVisible(); }, 10)) {
        found.allGreyed.push_back(path + " (did not open)");
        return;
    }
    Pump();
    found.menus.push_back(path);
    int shown = 0;
    int enabled = 0;
    int explained = 0;
    std::vector<std::string> texts;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        ++shown;
        const std::string name = path + " > " + Plain(MenuText(a));
        if (std::find(texts.begin(), texts.end(), Plain(MenuText(a))) != texts.end())
            found.twice.push_back(name + " (the same text twice in the menu)");
        texts.push_back(Plain(MenuText(a)));
        if (const UINT id = ui::CFrameWnd::CommandIdOf(a); id != 0 && !a->menu()) {
            if (const auto [it, fresh] = found.shownIds.emplace(id, name); !fresh)
                found.twice.push_back(name + " (command " + std::to_string(id) + " of " + it->second + ")");
        }
        if (a->isEnabled())
            found.enabledPaths.push_back(name);
        if (a->isEnabled())
            ++enabled;
        else if (a->menu() || NamesItsReason(a))
            ++explained, found.explained.emplace_back(name, ReasonOf(a));
        else
            found.silent.push_back(name);
        if (QMenu* sub = a->menu(); sub && a->isEnabled()) {
            // The pointer resting on the item opens the submenu too, and a click on an open
            // submenu's item may close it: clicked again while it stays shut.
            for (int attempt = 0; attempt < 3 && !sub->isVisible(); ++attempt) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                WaitUntil([&] { return sub->isVisible(); }, 3);
            }
            WalkMenu(sub, name, found);
            QTest::keyClick(sub, Qt::Key_Escape);  // back to the menu it opened from
            if (sub->isVisible())
                sub->hide();
            Pump();
        } else if (a->menu()) {
            found.allGreyed.push_back(name + " (a greyed submenu)");
        }
    }
    if (shown == 0)
        found.allGreyed.push_back(path + " (no item)");
    else if (enabled == 0 && explained == 0)
        found.allGreyed.push_back(path);
}

// The greyed buttons without a reason on the toolbars in front; with `explained`, those with a
// reason too (where they are and the reason).
void LookAtToolbars(QMainWindow* window, std::vector<std::string>& silent,
                    std::vector<std::pair<std::string, std::string>>* explained = nullptr)
{
    for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        if (!IsShown(toolbar))
            continue;
        const std::string barName =
            toolbar->windowTitle().isEmpty() ? Plain(toolbar->objectName()) : Plain(toolbar->windowTitle());
        for (QAction* a : toolbar->actions()) {
            if (a->isSeparator() || !a->isVisible() || a->isEnabled())
                continue;
            QWidget* button = toolbar->widgetForAction(a);
            if (!button || !IsShown(button))
                continue;
            const QDockWidget* dock = DockOf(toolbar);
            const std::string where = (dock ? Plain(dock->windowTitle()) + " pane" : "toolbar " + barName) +
                                      " button \"" + Plain(a->toolTip().isEmpty() ? MenuText(a) : a->toolTip()) + "\"";
            if (!NamesItsReason(a))
                silent.push_back(where);
            else if (explained)
                explained->emplace_back(where, ReasonOf(a));
        }
    }
}

Findings LookAtCommands(QMainWindow* window)
{
    Findings found;
    QMenuBar* bar = window->menuBar();
    for (QAction* top : bar->actions()) {
        if (!top->isVisible() || !top->menu())
            continue;
        CloseMenus();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        WalkMenu(top->menu(), Plain(MenuText(top)), found);
        CloseMenus();
    }
    LookAtToolbars(window, found.silent, &found.explained);
    return found;
}

// What the window offers the user now: the enabled menu items (by path and by their text), the
// enabled buttons and combo entries of the toolbars in front (by tooltip and text), the toolbars
// of the main window and the panes shown.
struct Offered {
    std::vector<std::string> paths, names, toolbars, panes;
    // Items greyed with a reason, by their text: the user who is sent to one follows its reason.
    std::map<std::string, std::string> greyed;
};

std::string OwnTip(const QString& tip)
{
    const qsizetype open = tip.lastIndexOf(QStringLiteral(" ("));
    return Plain(open > 0 && tip.endsWith(')') ? tip.left(open) : tip);
}

Offered WhatTheWindowOffers(QMainWindow* window, const Findings& found)
{
    Offered o;
    o.paths = found.enabledPaths;
    for (const std::string& p : found.enabledPaths)
        o.names.push_back(p.substr(p.rfind(" > ") + 3));
    for (const auto& [where, reason] : found.explained)
        if (where.rfind("toolbar ", 0) != 0 && where.find(" pane button ") == std::string::npos)
            o.greyed.emplace(where.substr(where.rfind(" > ") + 3), reason);
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!IsShown(bar))
            continue;
        if (!DockOf(bar))
            o.toolbars.push_back(Plain(bar->windowTitle()));
        for (QAction* a : bar->actions())
            if (QWidget* w = a->isVisible() ? bar->widgetForAction(a) : nullptr; w && IsShown(w)) {
                if (a->isEnabled()) {
                    o.names.push_back(OwnTip(a->toolTip()));
                    o.names.push_back(Plain(MenuText(a)));
                } else if (NamesItsReason(a)) {
                    o.greyed.emplace(OwnTip(a->toolTip()), ReasonOf(a));
                    o.greyed.emplace(OwnTip(MenuText(a)), ReasonOf(a));
                }
            }
    }
    for (QComboBox* c : window->findChildren<QComboBox*>())
        if (IsShown(c) && c->isEnabled()) {
            o.names.push_back(OwnTip(c->toolTip()));
            for (int i = 0; i < c->count(); ++i)
                o.names.push_back(Plain(c->itemText(i)));
        }
    for (QDockWidget* d : window->findChildren<QDockWidget*>())
        if (d->isVisible())
            o.panes.push_back(Plain(d->windowTitle()));
    return o;
}

// The things a reason names that the window does not offer: a menu path ("Window >
// Customize..."), a quoted entry ("\"Retrack AVI\""), a toolbar ("the DVR toolbar"), a button
// of a toolbar ("Record in the DVR toolbar") and a pane ("the Experiments pane").
// An item named that is greyed itself counts when its own reason points somewhere (a chain of
// at most three).
std::vector<std::string> NamedButNotOffered(const std::string& reason, const Offered& o, int depth = 0)
{
    std::vector<std::string> out;
    auto has = [&](const std::vector<std::string>& v, const std::string& x) {
        if (std::find(v.begin(), v.end(), x) != v.end())
            return true;
        const auto it = &v == &o.names ? o.greyed.find(x) : o.greyed.end();
        return it != o.greyed.end() && depth < 3 && NamedButNotOffered(it->second, o, depth + 1).empty();
    };
    auto each = [&](const char* pattern, const std::function<bool(const std::smatch&)>& offered) {
        const std::regex re(pattern);
        for (auto it = std::sregex_iterator(reason.begin(), reason.end(), re); it != std::sregex_iterator(); ++it)
            if (!offered(*it))
                out.push_back(it->str());
    };
    each(R"([A-Z][A-Za-z0-9]*(?: > [A-Z][A-Za-z0-9 ]*(?:\.\.\.)?)+)", [&](const std::smatch& m) {
        const std::string named = m.str();
        for (const std::string& p : o.paths)
            if (named.rfind(p, 0) == 0 && (named.size() == p.size() || named[p.size()] == ' '))
                return true;
        return false;
    });
    each(R"re("([^"]+)")re", [&](const std::smatch& m) { return has(o.names, m.str(1)); });
    each(R"(the ([A-Z][A-Za-z]*) toolbar)", [&](const std::smatch& m) { return has(o.toolbars, m.str(1)); });
    each(R"(([A-Z][A-Za-z0-9]*(?: [A-Z0-9][A-Za-z0-9]*)*) in the [A-Z][A-Za-z]* toolbar)",
         [&](const std::smatch& m) { return has(o.names, m.str(1)); });
    // A pane shown, or one an enabled menu item of its name shows.
    each(R"(the ([A-Z][A-Za-z]*(?: [A-Z][A-Za-z]*)*) pane)", [&](const std::smatch& m) {
        if (has(o.names, m.str(1)))
            return true;
        for (const std::string& p : o.panes)
            if (p.find(m.str(1)) != std::string::npos)
                return true;
        return false;
    });
    return out;
}

class WindowEditionCommandsTest : public WindowCase, public ::testing::WithParamInterface<std::string> {};

TEST_P(WindowEditionCommandsTest, greyed_commands_name_a_reason_that_points_somewhere_and_no_command_shows_twice)
{
    const EditionRow* row = nullptr;
    for (const EditionRow& r : EditionTable())
        if (GetParam() == r.letters)
            row = &r;
    ASSERT_NE(row, nullptr);
    WindowApp app(dir_.path(), FirstStartRig(*row));
    app.InstallEdition(std::string("Flags=") + row->letters + "\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), row->letters) << app.Log().Tail();
    QMainWindow* window = WindowApp::Window();
    ASSERT_NE(window, nullptr);
    FitToScreen(window);

    // The panes' toolbars are brought up to date a few times a second: the look is taken again
    // until it holds nothing or the time is up.
    Findings found;
    WaitUntil([&] {
        found = LookAtCommands(window);
        return found.Empty();
    }, 20);
    // The panes behind another pane's tab are brought to the front one by one, as the user
    // does, and their toolbars looked at.
    for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!IsShown(tabs))
                break;
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            std::vector<std::string> silent;
            WaitUntil([&] {
                silent.clear();
                LookAtToolbars(window, silent);
                return silent.empty();
            }, 5);
            for (const std::string& s : silent)
                if (std::find(found.silent.begin(), found.silent.end(), s) == found.silent.end())
                    found.silent.push_back(s);
        }
    }
    EXPECT_TRUE(found.silent.empty()) << "greyed without a reason:" << Joined(found.silent);
    EXPECT_TRUE(found.allGreyed.empty()) << "menus whose items are all greyed:" << Joined(found.allGreyed);
    EXPECT_TRUE(found.twice.empty()) << "shown twice:" << Joined(found.twice);
    // A reason sends the user to something the window offers now.
    const Offered offered = WhatTheWindowOffers(window, found);
    std::vector<std::string> nowhere;
    for (const auto& [where, reason] : found.explained)
        for (const std::string& named : NamedButNotOffered(reason, offered))
            nowhere.push_back(where + " names \"" + named + "\" (" + reason + ")");
    std::sort(nowhere.begin(), nowhere.end());
    nowhere.erase(std::unique(nowhere.begin(), nowhere.end()), nowhere.end());
    EXPECT_TRUE(nowhere.empty()) << "reasons that point nowhere:" << Joined(nowhere);
    // The wavelength popups name the photometry sources: only the photometry editions show them.
    if (row->purpose != EditionPurpose::Photometry) {
        for (const char* popup : {"View > Source 465nm", "View > Source 410nm", "View > Source 560nm"}) {
            EXPECT_EQ(std::count(found.menus.begin(), found.menus.end(), std::string(popup)), 0) << popup;
        }
    }
    CloseMenus();

    // The boxes the menus open stand in front of the main window: the About box, the customise
    // sheet and the message of a manual that is not installed.
    for (const auto& [path, title] : {std::pair<std::vector<std::string>, const char*>{{"Help", "About"}, "About"},
                                      {{"Window", "Customize"}, "Customize"}}) {
        app.Dialogs().Expect(title, [](QDialog& d) { d.reject(); });
        EXPECT_TRUE(app.ChooseMenu(path, &why)) << why;
        EXPECT_TRUE(WaitUntil([&] { return app.Dialogs().Pending().empty(); }, 10)) << title << " did not open";
        CloseMenus();
    }
    const std::size_t boxes = app.Prompts().messageBoxes.size();
    EXPECT_TRUE(app.ChooseMenu({"Help", "User Manual"}, &why)) << why;
    EXPECT_TRUE(WaitUntil([&] { return app.Prompts().messageBoxes.size() > boxes; }, 10)) << "no box for the manual";
    CloseMenus();
    EXPECT_TRUE(app.Dialogs().behind.empty()) << "dialogs not in front of the main window:" << Joined(app.Dialogs().behind);
    EXPECT_TRUE(app.Prompts().boxesBehind.empty()) << "boxes not in front of the main window:"
                                                    << Joined(app.Prompts().boxesBehind);
    EXPECT_TRUE(app.Dialogs().unexpected.empty()) << Joined(app.Dialogs().unexpected);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

std::vector<std::string> EveryEdition()
{
    std::vector<std::string> letters;
    for (const EditionRow& r : EditionTable())
        letters.emplace_back(r.letters);
    return letters;
}

INSTANTIATE_TEST_SUITE_P(Editions, WindowEditionCommandsTest, ::testing::ValuesIn(EveryEdition()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

namespace {

using namespace norv::window;

constexpr UINT kPlayBack = 32939;
constexpr UINT kFileView1 = 33041;
constexpr UINT kVideoSourceCombo = 32992;  // its object name is its command id

std::string ToolTipOf(UINT id)
{
    QWidget* w = CommandButton(id);
    return w ? Plain(w->toolTip()) : std::string("(no button)");
}

class WindowPlayReasonTest : public WindowCase {
protected:
    // The demo behaviour video written into the test's folder, and the edition `flags` started on
    // no cameras, in Files with its first file view made.
    void StartOnTheDemoVideo(WindowApp& app, const char* flags)
    {
        ASSERT_NO_FATAL_FAILURE(WriteShortDemoVideo(dir_.path(), &video_));
        ASSERT_NO_FATAL_FAILURE(StartInFiles(app, flags));
    }

    std::filesystem::path video_;
};

// The external-system edition starts with all eight file views on: Play back stays greyed until
// each has its file or is switched off, and its tooltip names the views still without a file and
// the buttons that switch them off; once the one view in use has its file, Play back plays.
TEST_F(WindowPlayReasonTest, play_back_names_the_views_without_a_file_until_each_has_one_or_is_switched_off)
{
    WindowApp app(dir_.path() / "program-root", "none");
    ASSERT_NO_FATAL_FAILURE(StartOnTheDemoVideo(app, "BCD"));
    std::string why;

    QWidget* play = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (play = CommandButton(kPlayBack)) != nullptr; }, 20)) << "no Play back button";
    ASSERT_TRUE(WaitUntil([&] { return ToolTipOf(kPlayBack).find("File 2") != std::string::npos; }, 20))
        << ToolTipOf(kPlayBack);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_NE(ToolTipOf(kPlayBack).find("switch the view off with its button of the same name in the toolbar"),
              std::string::npos)
        << ToolTipOf(kPlayBack);

    // View 2 switched off with its toolbar button: the reason no longer names it.
    ASSERT_TRUE(ClickCommand(kFileView1 + 1, &why)) << why;
    EXPECT_TRUE(WaitUntil([] { return ToolTipOf(kPlayBack).find("File 2") == std::string::npos &&
                                      ToolTipOf(kPlayBack).find("File 3") != std::string::npos; }, 20))
        << ToolTipOf(kPlayBack);

    // The file of view 1 opened: the views left without a file are still named.
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, video_));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0) && GetSourceProcessor(0)->IsVideoFileOpen(); }, 20))
        << app.Log().Tail() << BoxTexts(app.Prompts());
    EXPECT_TRUE(WaitUntil([] { return ToolTipOf(kPlayBack).find("File 1") == std::string::npos &&
                                      ToolTipOf(kPlayBack).find("File 8") != std::string::npos; }, 20))
        << ToolTipOf(kPlayBack);
    EXPECT_FALSE(play->isEnabled());

    // The other views switched off: Play back plays, and its tooltip is its own again.
    for (int k = 2; k < kMaxVideoSources; ++k)
        if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
            ASSERT_TRUE(ClickCommand(kFileView1 + static_cast<UINT>(k), &why)) << why;
            ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20))
                << "File " << k + 1 << " stays on" << app.Log().Tail();
        }
    ASSERT_TRUE(WaitUntil([&] { return (play = CommandButton(kPlayBack)) && play->isEnabled(); }, 20))
        << ToolTipOf(kPlayBack);
    EXPECT_EQ(ToolTipOf(kPlayBack).find("no video file"), std::string::npos) << ToolTipOf(kPlayBack);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace

namespace {

using namespace norv::window;

constexpr UINT kExtract = 32973;

// The toolbar's Cameras/Files combo is shown and offers the switch in a behaviour recording
// edition. Every edition the program ships has a rule that allows a switch now; the greyed combo
// of a flag set without one (no flag D, J, F or I, no link to the acquisition system, no
// photometry, no 3D) is checked on the frame (FrameShellTest), since no installation can start
// such an edition.
TEST_F(WindowPlayReasonTest, the_video_source_combo_offers_the_switch_in_a_behaviour_recording_edition)
{
    const struct {
        const char* flags;
        bool enabled;
    } cases[] = {{"BCF", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        WindowApp app(dir_.path() / (std::string("root-") + c.flags), "none");
        ASSERT_NO_FATAL_FAILURE(StartOnTheDemoVideo(app, c.flags));
        QComboBox* combo = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            combo = WindowApp::Window()->findChild<QComboBox*>(QString::number(kVideoSourceCombo));
            return combo && combo->isVisible() && combo->isEnabled() == c.enabled;
        }, 20)) << (combo ? (combo->isVisible() ? "shown, " : "hidden, ") + std::string(combo->isEnabled() ? "enabled" : "greyed")
                          : std::string("no combo"));
        std::string why;
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
}

// The 3D edition's Extract button (and File > Extractor) while it cannot run says what it waits
// for: first the views without a file; with the file open it extracts, and once the file is
// retracked it says how to go back to the file's own data.
TEST_F(WindowPlayReasonTest, extract_in_the_3d_edition_names_what_it_waits_for)
{
    WindowApp app(dir_.path() / "program-root", "none");
    ASSERT_NO_FATAL_FAILURE(StartOnTheDemoVideo(app, "BCG"));
    std::string why;
    ASSERT_TRUE(WaitUntil([] { return ToolTipOf(kExtract).find("no video file") != std::string::npos; }, 20))
        << ToolTipOf(kExtract);

    for (int k = 1; k < kMaxVideoSources; ++k)
        if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
            ASSERT_TRUE(ClickCommand(kFileView1 + static_cast<UINT>(k), &why)) << why;
            ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20))
                << "File " << k + 1 << " stays on" << app.Log().Tail();
        }
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, video_));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0) && GetSourceProcessor(0)->IsVideoFileOpen(); }, 20))
        << app.Log().Tail() << BoxTexts(app.Prompts());
    QWidget* extract = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (extract = CommandButton(kExtract)) && extract->isEnabled(); }, 20))
        << ToolTipOf(kExtract);

    QComboBox* dataMode = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QComboBox* c : WindowApp::Window()->findChildren<QComboBox*>())
            if (c->isVisible() && c->findText("Retrack AVI") >= 0)
                dataMode = c;
        return dataMode && dataMode->isEnabled();
    }, 20)) << app.Log().Tail();
    ASSERT_TRUE(ChooseInCombo(dataMode, "Retrack AVI", &why)) << why;
    EXPECT_TRUE(WaitUntil([&] { return !extract->isEnabled() &&
                                       ToolTipOf(kExtract).find("choose \"Data from AVI\"") != std::string::npos; }, 20))
        << ToolTipOf(kExtract);
    ASSERT_TRUE(ChooseInCombo(dataMode, "Data from AVI", &why)) << why;
    EXPECT_TRUE(WaitUntil([&] { return extract->isEnabled() && ToolTipOf(kExtract).find('(') == std::string::npos; }, 20))
        << ToolTipOf(kExtract);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace

namespace {

using namespace norv::window;

// The toolbars in front whose buttons do not all fit (Qt hides the last ones behind the bar's
// extension arrow, or a bar narrower than its buttons cuts them), and the buttons of property
// grid rows (a Source pane's open and close buttons of its File Name row) cut by their grid.
std::vector<std::string> CutButtons(QMainWindow* window)
{
    std::vector<std::string> out;
    for (QTreeWidget* tree : window->findChildren<QTreeWidget*>()) {
        if (!IsShown(tree))
            continue;
        const QDockWidget* dock = DockOf(tree);
        for (QToolButton* b : tree->viewport()->findChildren<QToolButton*>())
            if (b->isVisible() && b->visibleRegion().boundingRect().size() != b->size()) {
                out.push_back((dock ? Plain(dock->windowTitle()) : std::string("a grid")) + " button \"" +
                              Plain(b->toolTip().isEmpty() ? b->text() : b->toolTip()) + "\" cut");
                break;
            }
    }
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!IsShown(bar))
            continue;
        const QDockWidget* dock = DockOf(bar);
        const std::string name = dock ? Plain(dock->windowTitle()) + " pane" : "toolbar " + Plain(bar->windowTitle());
        for (QToolButton* ext : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            if (ext->isVisible())
                out.push_back(name + " (buttons behind its arrow)");
        for (QAction* a : bar->actions()) {
            QWidget* w = a->isVisible() && !a->isSeparator() ? bar->widgetForAction(a) : nullptr;
            if (!w || !w->isVisible())
                continue;
            const QRect r(w->mapTo(bar, QPoint(0, 0)), w->size());
            if (!bar->rect().contains(r) || w->visibleRegion().boundingRect().size() != w->size()) {
                out.push_back(name + " button \"" + Plain(a->toolTip().isEmpty() ? a->text() : a->toolTip()) + "\" cut");
                break;
            }
        }
    }
    return out;
}

class WindowFirstStartToolbarsTest : public WindowCase {};

// The experiment workflow edition's first start at 1920x1080 shows every pane's buttons whole.
TEST_F(WindowFirstStartToolbarsTest, the_experiment_workflow_edition_starts_with_every_panes_buttons_whole)
{
    WindowApp app(dir_.path(), "none");
    app.InstallEdition("Flags=BCI\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    QMainWindow* window = WindowApp::Window();
    FitToScreen(window);
    std::vector<std::string> cut;
    WaitUntil([&] {
        cut = CutButtons(window);
        return cut.empty();
    }, 10);
    if (const char* keep = std::getenv("NORV_KEEP_PICTURE"))
        window->grab().save(QString::fromUtf8(keep));
    EXPECT_TRUE(cut.empty()) << "buttons cut:" << Joined(cut);
    EXPECT_TRUE(app.Exit(&why)) << why;
}

}  // namespace
