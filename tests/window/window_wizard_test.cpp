// The tracking set-up wizard as a user meets it, and what the user finds at the next start: the
// program started as main() starts it, twice on one home. Tracker > Wizard (or the toolbar's
// Wizard button) asks and shows the wizard in place of the layout; its mode page leads with the
// next arrow to the option page (which carries no options), whose next arrow gives way to Done and
// whose back arrow returns to the mode page; Done ends the wizard with the layout the user had
// before it, and that layout is what the next start shows, also after a close with the wizard
// still open. The first start of the recording, 3D and behaviour editions names the configuration
// in the toolbar's Video Source combo and gives the Global Config pane room. Only the window's
// menus, buttons and controls are used.
#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "window_app.h"
#include "window_case.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kLedTracking = 32821;
constexpr UINT kWizard = 32823;
// The recording-system edition: its Tracker menu and toolbar offer the wizard.
constexpr const char* kEdition = "Flags=BCD\n";
constexpr const char* kClosedPane = "Event Statistics";

// The wizard's controls, by their ids.
constexpr int kLedMode = 1501;
constexpr int kModeNext = 1504;
constexpr int kBack = 1505;
constexpr int kOptionNext = 1506;
constexpr int kOptionHeading = 1508;
constexpr int kOptionBox = 1511;
constexpr int kDone = 1513;

class WindowWizardTest : public WindowCase {};

// The titles of the window's panes: docked (also tabbed behind another) or floating on view.
// A pane taken out of the window is no longer docked and hidden, before it is deleted.
std::set<std::string> PaneSet()
{
    std::set<std::string> titles;
    if (QMainWindow* main = WindowApp::Window())
        for (QDockWidget* d : main->findChildren<QDockWidget*>())
            if (main->dockWidgetArea(d) != Qt::NoDockWidgetArea || (d->isFloating() && d->isVisible()))
                titles.insert(Plain(d->windowTitle()));
    return titles;
}

// The panes of `before` that `now` lacks, and a pane of `now` no start or chosen mode gives:
// the wizard.
std::set<std::string> Lost(const std::set<std::string>& before, const std::set<std::string>& now)
{
    std::set<std::string> lost;
    for (const std::string& t : before)
        if (!now.count(t))
            lost.insert(t);
    if (now.count("Wizard"))
        lost.insert("(the wizard is still there)");
    return lost;
}

std::string Listed(const std::set<std::string>& titles)
{
    std::string out;
    for (const std::string& t : titles)
        out += " \"" + t + "\"";
    return out;
}

// The panes once the start has built them and nothing has changed for a while.
std::set<std::string> SettledPanes()
{
    std::set<std::string> last;
    int same = 0;
    WaitUntil([&] {
        const std::set<std::string> now = PaneSet();
        same = now == last && !now.empty() ? same + 1 : 0;
        last = now;
        return same >= 5;
    }, 30);
    return last;
}

// The wizard's control `id`, shown in the Wizard pane; null when it is not on view.
QWidget* WizardControl(int id)
{
    QDockWidget* pane = Pane("Wizard");
    return pane ? ByObjectName<QWidget>(QString("wizard-%1").arg(id), pane) : nullptr;
}

// Clicks the wizard's control `id`, which must be on view.
void ClickWizard(int id)
{
    QWidget* control = WizardControl(id);
    ASSERT_NE(control, nullptr) << "the wizard's control " << id << " is not on view";
    Click(control);
}

// The wizard opened from the Tracker menu or the Tracker toolbar's Wizard button, its question
// answered Yes: the Wizard pane stands alone.
void OpenWizard(WindowApp& app, bool fromMenu)
{
    std::string why;
    app.Prompts().AnswerMessageBox(IDYES);
    const std::size_t boxes = app.Prompts().messageBoxes.size();
    const bool chosen = fromMenu ? app.ChooseMenu({"Tracker", "Wizard"}, &why) : ClickCommand(kWizard, &why);
    ASSERT_TRUE(chosen) << why;
    ASSERT_TRUE(WaitUntil([&] { return WizardControl(kModeNext) != nullptr; }, 20)) << "no wizard:" << Listed(PaneSet());
    ASSERT_GT(app.Prompts().messageBoxes.size(), boxes) << "the wizard replaced the layout without asking";
    EXPECT_NE(app.Prompts().messageBoxes[boxes].text.find("default wizard layout"), std::string::npos);
    EXPECT_TRUE(WaitUntil([] { return PaneSet() == std::set<std::string>{"Wizard"}; }, 20)) << Listed(PaneSet());
}

// Where each pane of the window stands and the least room it asks for, for a failure's message.
std::string DescribeDocks()
{
    std::string out;
    QMainWindow* main = WindowApp::Window();
    if (!main)
        return out;
    for (QDockWidget* d : main->findChildren<QDockWidget*>()) {
        const QSize least = d->minimumSizeHint().expandedTo(d->minimumSize());
        const QWidget* client = d->widget();
        out += "\n  \"" + Plain(d->windowTitle()) + "\" " + std::to_string(d->x()) + "," + std::to_string(d->y()) + " " +
               std::to_string(d->width()) + "x" + std::to_string(d->height()) + (d->isVisible() ? "" : " hidden") +
               (d->isFloating() ? " floating" : "") + " least " + std::to_string(least.width()) + "x" +
               std::to_string(least.height()) + " max " + std::to_string(d->maximumHeight()) +
               (client ? " client " + std::to_string(client->width()) + "x" + std::to_string(client->height()) : "");
    }
    return out;
}

// Where each pane of `titles` shows in the window: its own rectangle, or that of the tab in front
// of its group while it is behind another, with the group's tab row.
std::map<std::string, QRect> GroupPlaces(const std::set<std::string>& titles)
{
    std::map<std::string, QRect> places;
    QMainWindow* main = WindowApp::Window();
    if (!main)
        return places;
    auto at = [&](QDockWidget* d) {
        QRect r(d->mapTo(main, QPoint(0, 0)), d->size());
        for (QTabBar* bar : main->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            for (int i = 0; bar->isVisible() && i < bar->count(); ++i)
                if (reinterpret_cast<QDockWidget*>(bar->tabData(i).value<quintptr>()) == d)
                    r = r.united(bar->geometry());
        return r;
    };
    for (QDockWidget* d : main->findChildren<QDockWidget*>()) {
        const std::string title = Plain(d->windowTitle());
        if (!titles.count(title) || d->isFloating() || main->dockWidgetArea(d) == Qt::NoDockWidgetArea)
            continue;
        if (IsShown(d)) {
            places[title] = at(d);
            continue;
        }
        for (QDockWidget* mate : main->tabifiedDockWidgets(d))
            if (IsShown(mate))
                places[title] = at(mate);
    }
    return places;
}

// The same panes at the same places, give or take a splitter's few pixels.
bool Alike(const std::map<std::string, QRect>& was, const std::map<std::string, QRect>& now)
{
    if (was.size() != now.size())
        return false;
    for (const auto& [title, r] : was) {
        const auto it = now.find(title);
        if (it == now.end())
            return false;
        const QRect& q = it->second;
        if (std::abs(q.left() - r.left()) > 8 || std::abs(q.top() - r.top()) > 8 || std::abs(q.right() - r.right()) > 8 ||
            std::abs(q.bottom() - r.bottom()) > 8)
            return false;
    }
    return true;
}

std::string Text(const std::map<std::string, QRect>& places)
{
    std::string t;
    for (const auto& [title, r] : places)
        t += "\n  " + title + " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
             std::to_string(r.x()) + "+" + std::to_string(r.y());
    return t;
}

// The places of the panes once two looks a second apart agree.
std::map<std::string, QRect> SettledPlaces(const std::set<std::string>& titles)
{
    std::map<std::string, QRect> last, seen;
    WaitUntil([&] {
        seen = GroupPlaces(titles);
        const bool same = !seen.empty() && seen == last;
        last = seen;
        if (!same)
            WaitUntil([] { return false; }, 1);
        return same;
    }, 30);
    return last;
}

// The wizard paged through with its own buttons to Done, Done clicked, the layout the user had
// (a pane closed) put back; the next start (same home) shows that layout again.
TEST_F(WindowWizardTest, the_wizard_pages_to_done_and_leaves_the_users_layout_also_at_the_next_start)
{
    std::set<std::string> before, after;
    {
        WindowApp app(dir_.path(), "none");
        app.InstallEdition(kEdition);
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        const std::set<std::string> first = SettledPanes();
        // The user's own layout: Event Statistics closed with its caption's close button.
        QDockWidget* statistics = Pane(kClosedPane);
        ASSERT_NE(statistics, nullptr) << Listed(first);
        auto* close = statistics->findChild<QAbstractButton*>("qt_dockwidget_closebutton", Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(close && close->isVisible()) << "no close button on the caption";
        Click(close);
        ASSERT_TRUE(WaitUntil([] { return Pane(kClosedPane) == nullptr; }, 10)) << "the close button left the pane";
        before = SettledPanes();
        const std::map<std::string, QRect> places = SettledPlaces(before);
        ASSERT_NO_FATAL_FAILURE(OpenWizard(app, true));

        // The mode page: LED tracking chosen, the next arrow to the option page.
        QWidget* led = WizardControl(kLedMode);
        ASSERT_NE(led, nullptr);
        Click(led);
        ASSERT_TRUE(WaitUntil([&] { return qobject_cast<QAbstractButton*>(led)->isChecked(); }, 30));
        ASSERT_NO_FATAL_FAILURE(ClickWizard(kModeNext));
        ASSERT_TRUE(WaitUntil([] { return WizardControl(kOptionBox) != nullptr; }, 10)) << "Next left the mode page";
        EXPECT_EQ(WizardControl(kLedMode), nullptr) << "the mode page stays on view";
        EXPECT_EQ(WizardControl(kDone), nullptr) << "Done before the option page's next arrow";
        // The option page carries no options: its heading over an empty box.
        auto* heading = qobject_cast<QLabel*>(WizardControl(kOptionHeading));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text().toStdString(), "Option Title");

        // Back returns to the mode page with the choice kept; Next leads on again.
        ASSERT_NO_FATAL_FAILURE(ClickWizard(kBack));
        ASSERT_TRUE(WaitUntil([] { return WizardControl(kLedMode) != nullptr; }, 10)) << "Back kept the option page";
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(WizardControl(kLedMode))->isChecked());
        EXPECT_EQ(WizardControl(kOptionBox), nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickWizard(kModeNext));
        ASSERT_TRUE(WaitUntil([] { return WizardControl(kOptionNext) != nullptr; }, 10));

        // The option page's next arrow moves on: Done takes its place.
        ASSERT_NO_FATAL_FAILURE(ClickWizard(kOptionNext));
        ASSERT_TRUE(WaitUntil([] { return WizardControl(kDone) != nullptr; }, 10)) << "Next on the option page did nothing";
        EXPECT_EQ(WizardControl(kOptionNext), nullptr);
        const std::size_t from = app.Log().Count();
        ASSERT_NO_FATAL_FAILURE(ClickWizard(kDone));
        EXPECT_TRUE(WaitUntil([&] { return Logged(app, "C164 Wizard finished", from); }, 20)) << app.Log().Tail();
        // Every pane is back; the mode chosen adds its Tracking panes.
        EXPECT_TRUE(WaitUntil([&] { return Lost(before, PaneSet()).empty(); }, 30))
            << "before the wizard:" << Listed(before) << "\nafter it:" << Listed(PaneSet());
        after = PaneSet();
        EXPECT_EQ(Pane(kClosedPane), nullptr) << "the pane the user had closed is back: the default layout came";
        // No pane comes back as a strip, neither the user's own nor the Tracking panes the mode
        // adds: each one in front is at least 64 x 64, its content too.
        std::string strips;
        EXPECT_TRUE(WaitUntil([&] {
            strips.clear();
            for (QDockWidget* d : WindowApp::Window()->findChildren<QDockWidget*>()) {
                const QWidget* content = d->widget();
                if (IsShown(d) && (d->width() < 64 || d->height() < 64 || !content || content->width() < 64 ||
                                   content->height() < 64))
                    strips += " " + Plain(d->windowTitle()) + " " + std::to_string(d->width()) + "x" +
                              std::to_string(d->height());
            }
            return strips.empty();
        }, 20)) << "panes shown as strips after the wizard:" << strips << DescribeDocks();
        // The user's panes keep their places: the Tracking panes join the groups there are.
        std::map<std::string, QRect> now;
        EXPECT_TRUE(WaitUntil([&] { return Alike(places, now = GroupPlaces(before)); }, 20))
            << "before the wizard:" << Text(places) << "\nafter it:" << Text(now) << DescribeDocks();
        // The mode chosen is tracked.
        if (auto* button = qobject_cast<QToolButton*>(CommandButton(kLedTracking))) {
            EXPECT_TRUE(WaitUntil([&] { return button->isChecked(); }, 20)) << "LED tracking is not on";
        }
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
    WindowApp again(dir_.path(), "none");
    again.InstallEdition(kEdition);
    std::string why;
    ASSERT_TRUE(again.Start(&why)) << why;
    const std::set<std::string> next = SettledPanes();
    EXPECT_EQ(next, after) << "left:" << Listed(after) << "\nat the next start:" << Listed(next);
    EXPECT_EQ(Pane(kClosedPane), nullptr) << "the pane the user had closed is back at the next start";
    EXPECT_TRUE(again.Exit(&why)) << why;
}

// File > Exit with the wizard on view: the next start shows the layout the wizard had replaced,
// not the wizard.
TEST_F(WindowWizardTest, a_close_with_the_wizard_open_leaves_the_users_layout_for_the_next_start)
{
    std::set<std::string> before;
    {
        WindowApp app(dir_.path(), "none");
        app.InstallEdition(kEdition);
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        before = SettledPanes();
        ASSERT_FALSE(before.empty());
        ASSERT_NO_FATAL_FAILURE(OpenWizard(app, false));
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
    WindowApp again(dir_.path(), "none");
    again.InstallEdition(kEdition);
    std::string why;
    ASSERT_TRUE(again.Start(&why)) << why;
    const std::set<std::string> next = SettledPanes();
    EXPECT_EQ(next.count("Wizard"), 0u) << "the wizard came back at the start";
    EXPECT_EQ(next, before) << "before the wizard:" << Listed(before) << "\nat the next start:" << Listed(next);
    EXPECT_TRUE(again.Exit(&why)) << why;
}

// The first start of the editions that detect no devices: they keep the configuration they start
// in, which the Video Source combo cannot change but names, and the Global Config pane has room to
// show its settings.
TEST_F(WindowWizardTest, the_editions_without_detection_name_their_configuration_and_give_global_config_room)
{
    for (const char* letters : {"BCD", "BCG", "BCF"}) {
        SCOPED_TRACE(letters);
        WindowApp app(dir_.path() / letters, "none");
        app.InstallEdition(std::string("Flags=") + letters + "\n");
        std::string why;
        ASSERT_TRUE(app.Start(&why)) << why;
        QComboBox* combo = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (combo = ByObjectName<QComboBox>("32992")) != nullptr; }, 20))
            << "no Video Source combo (32992)";
        EXPECT_TRUE(WaitUntil([&] { return combo->currentText() == "Files"; }, 20))
            << "the combo shows \"" << combo->currentText().toStdString() << "\" with " << combo->count() << " entries";
        (void)SettledPanes();
        QDockWidget* global = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (global = Pane("Global Config")) != nullptr; }, 20)) << DescribeDocks();
        EXPECT_TRUE(WaitUntil([&] { return global->widget() && global->widget()->height() >= 150; }, 20))
            << DescribeDocks();
        EXPECT_TRUE(app.Exit(&why)) << why;
    }
}

}  // namespace
