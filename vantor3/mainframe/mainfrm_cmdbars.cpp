// CMainFrame: the command bars. The menu bar and the toolbars "File", "Tracker" (editions with
// tracking features) and "DVR" with the three combos, the tear-off top-level menus, the customise
// sheet, and the arrangement that hides the menu entries the edition, the video configuration
// or the number of sources make useless. UI thread only.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"

#include "platform/ui/commandicons.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QKeySequenceEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "norvui/customizepages.h"
#include "norvui/modaldlg.h"
#include "norvui/toolsmenu.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/aboutdlg.h"

namespace {

using E = MenuEntry;

const CVantorEdition& BarsEdition() { return CurrentEdition(); }

// "Source &N" of the View menu: the per-source panes of source N (1 to 8), with the extra
// photometry entries of sources 3 and 4.
E ViewSourcePopup(int n, const std::string& caption, bool full)
{
    // Pane ids are built from the zero-based index i, captions and the "All Windows" id from the
    // one-based n: source 1 gives pane index 0 and command 33049, source 8 gives index 7 and
    // command 33056.
    const int i = n - 1;
    std::vector<E> items;
    items.push_back(E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Video, i)), "&Video"));
    items.push_back(E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Source, i)), "&Source"));
    // Without `full` the popup is exactly Video, Source and All Windows. MainMenuOf counts on that
    // when it inserts Tracking and Scene at position 2 for menu 201, so a new entry before this
    // point shifts them.
    if (full) {
        items.push_back(E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Tracking, i)), "&Tracking"));
        items.push_back(E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Scene, i)), "Sce&ne"));
        items.push_back(E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Sequences, i)), "&Zone Sequences"));
        items.push_back(E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Events, i)), "Tracking &Events"));
        items.push_back(E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Combo, i)), "&Combination Events"));
        // The two graph entries start with the same digits, so the ampersand sits before the 5 in
        // one and before the 6 in the other; with both on the same digit the access key would be
        // shared.
        if (n == 3) {
            items.push_back(E::Command(1052, "Photo&metry Visualizations"));
            items.push_back(E::Command(1044, "&560nm Raw and Baseline Graph"));
            items.push_back(E::Command(1045, "5&60nm Computed Graph"));
        } else if (n == 4) {
            items.push_back(E::Command(1053, "Photo&metry Visualizations"));
            items.push_back(E::Command(1042, "&410nm Raw and Baseline Graph"));
            items.push_back(E::Command(1043, "4&10nm Computed Graph"));
        }
    }
    items.push_back(E::Command(static_cast<UINT>(33048 + n), "All &Windows"));
    return E::Popup(caption, std::move(items));
}

// Builds the popup of one wavelength from a table of texts. The index into kTexts is also the
// WavelengthViewItem that WavelengthCommandId turns into the command, so the texts have to stay in
// the order of that enumeration. A text too many does not compile; one too few leaves a null
// pointer at the end.
E WavelengthPopup(const std::string& caption, Wavelength w)
{
    static constexpr const char* kTexts[kWavelengthItemCount] = {
        "Video", "&Source", "&Fibers", "&Events", "&Combination Events", "Photo&metry Visualizations",
        "&Raw and Baseline Graph", "Computed &Graph", "All &Windows"};
    std::vector<E> items;
    for (int k = 0; k < kWavelengthItemCount; ++k)
        items.push_back(E::Command(static_cast<UINT>(WavelengthCommandId(w, static_cast<WavelengthViewItem>(k))),
                                   kTexts[k]));
    return E::Popup(caption, std::move(items));
}

// The two id ranges adjoin: cameras 1 to 8 are 33223 to 33230 and files 1 to 8 are 33231 to 33238.
// A ninth camera would take the id of file 1.
E DuplicatePopup()
{
    std::vector<E> items;
    for (int n = 1; n <= 8; ++n)
        items.push_back(E::Command(static_cast<UINT>(33222 + n), "Camera &" + std::to_string(n)));
    for (int n = 1; n <= 8; ++n)
        items.push_back(E::Command(static_cast<UINT>(33230 + n), "File &" + std::to_string(n)));
    return E::Popup("Duplicate All Settings from", std::move(items));
}

// `all` is set for menu 128. Menus 200 and 201 pass false and place 914 themselves as the first
// View entry, which is why it is left out of the short list.
std::vector<E> SinglePaneViewEntries(bool all)
{
    std::vector<E> out;
    if (all) {
        out.push_back(E::Command(914, "&Global Configuration"));
        out.push_back(E::Command(915, "Global &Combo"));
        out.push_back(E::Command(1015, "&Input Events"));
        out.push_back(E::Command(913, "Event &Statistics"));
    }
    out.push_back(E::Command(33242, "&3D Properties"));
    out.push_back(E::Command(33244, "3&D View"));
    out.push_back(E::Command(33253, "Video &Edit"));
    if (all) {
        out.push_back(E::Command(33249, "Behavior Definitions"));
        out.push_back(E::Command(33260, "Behavior Ocurrences"));
    }
    // UpdateExperimentMenus and UpdateAnalysisParametersMenu find the Experiments, Sessions and
    // Analysis Parameters entries by their exact text, ampersand included. A caption changed here
    // has to be changed there too, or the entry silently stays visible.
    out.push_back(E::Command(1010, "E&xperiments"));
    out.push_back(E::Command(1011, "&Sessions"));
    out.push_back(E::Command(1016, "&Analysis Parameters"));
    out.push_back(E::Command(46063, "&Messages"));
    return out;
}

E DvrMenu()
{
    // One row for each source, in the column order Arm, Record, Pause, Stop. The ids are listed
    // because they follow no even step: source 2 skips 33153, and source 5 starts at 33171 after
    // source 4 ends at 33165.
    static constexpr UINT kIds[8][4] = {{33146, 33147, 33148, 33149}, {33151, 33152, 33154, 33155},
                                        {33157, 33158, 33159, 33160}, {33162, 33163, 33164, 33165},
                                        {33171, 33172, 33173, 33174}, {33176, 33177, 33178, 33179},
                                        {33181, 33182, 33183, 33184}, {33186, 33187, 33188, 33189}};
    std::vector<E> items;
    for (int n = 1; n <= 8; ++n) {
        const UINT* ids = kIds[n - 1];
        items.push_back(E::Popup("Source &" + std::to_string(n),
                                 {E::Command(ids[0], "&Arm"), E::Command(ids[1], "&Record"),
                                  E::Command(ids[2], n == 6 ? "Pause" : "&Pause"), E::Command(ids[3], "&Stop")}));
    }
    // These act on no single source, so they stay when the source popups above are hidden. Record,
    // Pause and Stop appear twice with the same captions (32813 to 32815, then 32938, 32940 and
    // 32941); only the id tells them apart, and DvrToolbarButtons uses the same ids.
    items.push_back(E::Command(32812, "&Arm"));
    items.push_back(E::Command(32813, "&Record"));
    items.push_back(E::Command(32814, "&Pause"));
    items.push_back(E::Command(32815, "&Stop"));
    items.push_back(E::Command(32938, "&Record"));
    items.push_back(E::Command(32939, "Play&back"));
    items.push_back(E::Command(32940, "&Pause"));
    items.push_back(E::Command(32941, "&Stop"));
    items.push_back(E::Separator());
    items.push_back(E::Command(33278, "Start/Stop &Conditions"));
    return E::Popup("&DVR", std::move(items));
}

// The order of the first four entries matters: ArrangeMenusAtFirstActivation hides positions 1 to
// 3 (LED, Color Markers, Extended Color Markers) by index and leaves the contour entry at position
// 0.
E TrackerMenu()
{
    return E::Popup("T&racker", {E::Command(32820, "&Object Contour"), E::Command(32821, "&LED"),
                                 E::Command(32822, "Color &Markers"), E::Command(33272, "&Extended Color Markers"),
                                 E::Separator(), E::Command(32823, "&Wizard")});
}

E PhtToolsMenu()
{
    return E::Popup("&PHT Tools", {E::Command(33493, "465 nm Test Mode"), E::Command(33494, "410 nm Test Mode"),
                                   E::Command(33495, "560 nm Test Mode"), E::Separator(),
                                   E::Command(33505, "Fiber Window Positioning")});
}

// The path to the last entry is written out a second time in kCustomizeInWindowMenu, which the
// tools menu is given; renaming the menu or the entry means changing both.
E WindowMenu()
{
    return E::Popup(
        "&Window",
        {E::Popup("&Theme", {E::Command(46010, "&Norvek Blue"), E::Command(46062, "Norvek &Blue Vista"),
                             E::Command(46009, "&Icy Gray"), E::Separator(),
                             E::Command(46005, "&Text Below Toolbar Icons"),
                             E::Command(46067, "&Hide Window Title Bars")}),
         E::Popup("&Layout", {E::Command(46011, "Reset to Default Layout"), E::Separator(),
                              E::Command(46014, "Apply Layout 1"), E::Command(46015, "Apply Layout 2"),
                              E::Command(46013, "Load Layout From File..."), E::Separator(),
                              E::Command(46065, "Save As Layout 1"), E::Command(46066, "Save As Layout 2"),
                              E::Command(46012, "Save Layout to File...")}),
         E::Separator(), E::Command(46004, "&Customize...")});
}

E HelpMenu()
{
    return E::Popup("&Help", {E::Command(32891, "User &Manual"), E::Separator(), E::Command(57664, "&About Kortana...")});
}

} // namespace

// Returns the menu as plain data and touches no widget. CreateCommandBars makes the menu bar from
// it and CustomizeCategories the lists of the customise sheet, so a command added here reaches
// both. File, View, DVR and Tracker have to stay the first four popups in this order, because
// TopMenu finds them by position.
std::vector<MenuEntry> MainMenuOf(int frameResourceId)
{
    std::vector<E> menu;
    // Menu 128 is the fallback: an id other than 200 and 201 gets the full menu too.
    const bool m128 = frameResourceId != 200 && frameResourceId != 201;
    if (m128) {
        menu.push_back(E::Popup(
            "&File", {E::Command(32773, "&Save Settings\tCtrl + S"), E::Command(33365, "&Save Settings\tCtrl + S"),
                      E::Command(32774, "Save Settings &As...\tCtrl + A"),
                      E::Command(32775, "&Load Settings ...\tCtrl + L"), E::Command(32776, "&Restore Factory Settings"),
                      DuplicatePopup(), E::Separator(), E::Command(33499, "Close All Video Files"), E::Separator(),
                      E::Command(32973, "&Extractor..."), E::Command(32830, "External E&quipment ..."),
                      E::Separator(), E::Command(57665, "&Exit")}));
        std::vector<E> view;
        // The eight source popups have to open the View menu of this layout: for the wavelength
        // photometry editions ArrangeViewMenu hides the first eight entries by position, not by
        // caption.
        for (int n = 1; n <= 8; ++n)
            view.push_back(ViewSourcePopup(n, "Source &" + std::to_string(n), true));
        view.push_back(WavelengthPopup("Source 465nm", Wavelength::nm465));
        view.push_back(WavelengthPopup("Source 410nm", Wavelength::nm410));
        view.push_back(WavelengthPopup("Source 560nm", Wavelength::nm560));
        // Built as source 1 with another caption, so its commands carry the same ids as those of
        // "Source 1" and lead to the same panes.
        E behavioural = ViewSourcePopup(1, "&Behavioral Source", true);
        view.push_back(std::move(behavioural));
        view.push_back(E::Separator());
        for (E& e : SinglePaneViewEntries(true))
            view.push_back(std::move(e));
        menu.push_back(E::Popup("&View", std::move(view)));
    } else {
        menu.push_back(E::Popup(
            "&File", {E::Command(32773, "&Save Settings\tCtrl + S"), E::Command(33365, "&Save Settings\tCtrl + S"),
                      E::Command(32774, "Save Settings &As..."), E::Command(32775, "&Load Settings ..."),
                      E::Command(32776, "&Restore Factory Settings"), E::Separator(), E::Command(32973, "&Extractor..."),
                      E::Command(32830, "External E&quipment ..."), E::Separator(), E::Command(57665, "&Exit")}));
        std::vector<E> view;
        view.push_back(E::Command(914, "&Global Configuration"));
        const bool withTracking = frameResourceId == 201;
        for (int n = 1; n <= 8; ++n) {
            E popup = ViewSourcePopup(n, "Source &" + std::to_string(n), false);
            if (withTracking) {
                const int i = n - 1;
                // Position 2 lies behind Video and Source, which makes the order Video, Source,
                // Tracking, Scene, All Windows. The iterator is taken anew from insert because
                // inserting can move the vector's storage; the old one must not be used for the
                // second insertion.
                auto at = popup.children.begin() + 2;
                at = popup.children.insert(
                    at, E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Tracking, i)), "&Tracking"));
                popup.children.insert(at + 1,
                                      E::Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Scene, i)), "Sce&ne"));
            }
            view.push_back(std::move(popup));
        }
        for (E& e : SinglePaneViewEntries(false))
            view.push_back(std::move(e));
        menu.push_back(E::Popup("&View", std::move(view)));
    }
    menu.push_back(DvrMenu());
    menu.push_back(TrackerMenu());
    menu.push_back(PhtToolsMenu());
    // Menu 128 has no Tools popup here and carries the duplicate-settings popup under File
    // instead. CreateCommandBars looks for the caption "Tools" to append the user's tools.
    if (!m128)
        menu.push_back(E::Popup("&Tools", {E::Command(33016, "Close Video &Files"), E::Separator(), DuplicatePopup()}));
    menu.push_back(WindowMenu());
    menu.push_back(HelpMenu());
    // A command at the top level, not a popup. Code that walks this list has to test the kind
    // first: CreateCommandBars turns it into a direct action of the menu bar, and
    // CustomizeCategories passes over it.
    menu.push_back(E::Command(ID_SHRINK, "&Shrink"));
    return menu;
}

// An id of 0 stands for a separator. The ids of the combos are no buttons either: the fill step in
// CreateCommandBars puts a combo box in their place and keeps its pointer in m_layout.
std::vector<ToolbarButton> FileToolbarButtons()
{
    std::vector<ToolbarButton> b;
    b.push_back({ID_VIDEO_SOURCE_COMBO, "Source"});
    static constexpr const char* kCams[8] = {"Cam 1", "Cam 2", "Cam 3", "Cam 4", "Cam 5", "Cam 6", "Cam 7", "Cam 8"};
    static constexpr const char* kFiles[8] = {"File 1", "File 2", "File 3", "File 4",
                                              "File 5", "File 6", "File 7", "File 8"};
    // Camera buttons run from 33033 to 33040 and the file buttons further down from 33041 to
    // 33048. The next id, 33049, is already "All Windows" of source 1 in ViewSourcePopup.
    for (int k = 0; k < 8; ++k)
        b.push_back({static_cast<UINT>(33033 + k), kCams[k]});
    b.push_back({0, ""});
    b.push_back({33403, "465nm"});
    b.push_back({33456, "410nm"});
    b.push_back({33406, "560nm"});
    b.push_back({33407, "Behav Cam"});
    b.push_back({0, ""});
    for (int k = 0; k < 8; ++k)
        b.push_back({static_cast<UINT>(33041 + k), kFiles[k]});
    b.push_back({0, ""});
    b.push_back({33457, "465nm"});
    b.push_back({33458, "410nm"});
    b.push_back({33459, ""});
    b.push_back({33460, "Behav File"});
    b.push_back({0, ""});
    b.push_back({32775, "Load Settings"});
    b.push_back({32773, "Save Settings"});
    b.push_back({33365, "Save settings to the currently selected overlay"});
    b.push_back({32776, "Factory Settings"});
    b.push_back({32973, "Extract"});
    b.push_back({ID_SESSION_MODE_COMBO, "Existing or New Data"});
    b.push_back({0, ""});
    b.push_back({ID_EXTERNAL_EQUIPMENT, "Equipment"});
    return b;
}

std::vector<ToolbarButton> TrackerToolbarButtons()
{
    return {{32820, "Contour"}, {32821, "LED"},    {32822, "Color markers"},
            {33272, "Extended Colors"}, {32823, "Wizard"}, {ID_FILE_DATA_COMBO, "File Data or Retrack"}};
}

std::vector<ToolbarButton> DvrToolbarButtons()
{
    return {{32812, "Arm"},       {32813, "Record"}, {32814, "Pause"}, {32815, "Stop"},     {32938, "Record"},
            {32939, "Play back"}, {32940, "Pause"},  {32941, "Stop"},  {33278, "Options"}};
}

// Gives the id under which a top-level menu can be torn off, or 0 for a menu that cannot. The
// caption is compared as plain text, so it has to go through PlainCaption first: "T&racker" would
// match nothing, while "Tracker" gives 156 with tracking features and 0 without. Window and Help
// fall through to 0.
UINT TearOffIdOf(const std::string& caption, bool trackingFeatures, bool photometry, bool iOnlyWithBehaviour,
                 bool threeWavelength)
{
    if (caption == "File")
        return 134;
    if (caption == "View")
        return 323;
    if (caption == "DVR")
        return 337;
    if (caption == "Tools")
        return 287;
    if (caption == "Tracker")
        return trackingFeatures ? 156 : 0;
    if (caption == "Analysis")
        return photometry || iOnlyWithBehaviour ? 381 : 0;
    if (caption == "PHT Tools")
        return threeWavelength ? 33492 : 0;
    return 0;
}

// Strips a menu text down to what the user reads: everything from the tab on is the key hint and
// is dropped, and so are the access-key marks. "&Save Settings\tCtrl + S" becomes "Save Settings".
std::string PlainCaption(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t')
            break;
        if (text[i] == '&') {
            // A doubled ampersand stands for one literal ampersand. The index moves past the
            // second one here, so that it is not taken as a mark of its own; a single one, also at
            // the very end, adds nothing.
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// ---- CMainFrame --------------------------------------------------------------------------------------

namespace {

// The top-level menu at index (0 File, 1 View, 2 DVR, 3 Tracker) of the frame's menu bar.
QMenu* TopMenu(QMenuBar* bar, int index)
{
    if (!bar)
        return nullptr;
    // Only actions with a menu are counted, so a plain action such as Shrink does not shift the
    // index. Hidden menus do count: Tracker remains number 3 after HideTrackerMenu. An index
    // beyond the last menu gives null, which ShowEntries accepts.
    int k = 0;
    for (QAction* a : bar->actions()) {
        if (!a->menu())
            continue;
        if (k++ == index)
            return a->menu();
    }
    return nullptr;
}

// The entries made from the frame's menu resource carry this mark; the user's tools and the
// entries other code adds to the menus do not.
constexpr const char* kMenuResourceEntry = "norvMenuResourceEntry";
// Where the menus hold the customise sheet, for the tools placeholder's reason.
constexpr const char* kCustomizeInWindowMenu = "Window > Customize...";

// The mark is a dynamic property of the action. On an action without it the property reads as
// false, so entries added by other code need no opposite mark.
void MarkMenuResourceEntry(QAction* a)
{
    if (a)
        a->setProperty(kMenuResourceEntry, true);
}

// Shows again every entry of `menu` (and of its submenus) that the menu resource made.
void ShowMenuResourceEntries(QMenu* menu, int depth = 0)
{
    // A null menu ends the recursion at an entry without a submenu, and the depth limit ends it
    // should menus be nested endlessly.
    if (!menu || depth > 8)
        return;
    for (QAction* a : menu->actions()) {
        // An unmarked entry keeps whatever visibility its owner gave it, and its submenu is not
        // entered.
        if (!a->property(kMenuResourceEntry).toBool())
            continue;
        a->setVisible(true);
        ShowMenuResourceEntries(a->menu(), depth + 1);
    }
}

// Sets the visibility of every direct entry of `menu` captioned exactly `caption`.
void ShowEntries(QMenu* menu, const std::string& caption, bool visible, bool firstOnly = false)
{
    if (!menu)
        return;
    // The comparison includes the ampersand, so callers pass "Source &1" and not "Source 1". A
    // text that matches nothing changes nothing and reports nothing.
    const QString text = QString::fromStdString(caption);
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->setVisible(visible);
            if (firstOnly)
                return;
        }
}

// How many sources the menus have to offer. Callers hide the entries from this number plus one up
// to 8, so a missing video state yields the maximum: a 0 would hide the popup of every source. A
// count outside the range is clamped.
int ConfiguredSources(const MainFrameVideoState* v)
{
    return v ? std::clamp(v->sourceCount, 0, kMaxVideoSources) : kMaxVideoSources;
}

} // namespace

// Builds the whole set in one pass: the menus from MainMenuOf, the accelerators, then the toolbars
// File, Tracker and DVR from left to right. Returns 0, or -1 as soon as the menu bar or a toolbar
// is not there; what was made up to then is left in place. Nothing is hidden by edition here, that
// is the work of ArrangeMenusAtFirstActivation.
int CMainFrame::CreateCommandBars()
{
    const CVantorEdition& e = BarsEdition();
    const int resource = GetResourceId();
    QMenuBar* bar = GetMenuBar();
    if (!bar)
        return -1;

    // The menu bar from the frame's menu resource.
    std::function<void(QMenu*, const MenuEntry&)> add = [&](QMenu* parent, const MenuEntry& entry) {
        // The lambda calls itself for nested popups, which is why it is held in a std::function it
        // can capture by reference. Separators get no resource mark; commands and popups do.
        switch (entry.kind) {
        case MenuEntry::Kind::Separator:
            AddSeparator(parent);
            break;
        case MenuEntry::Kind::Command:
            MarkMenuResourceEntry(AddCommand(parent, entry.id, entry.text));
            break;
        case MenuEntry::Kind::Popup: {
            QMenu* popup = AddMenu(entry.text, parent);
            if (popup)
                MarkMenuResourceEntry(popup->menuAction());
            for (const MenuEntry& child : entry.children)
                add(popup, child);
            break;
        }
        }
    };
    for (const MenuEntry& top : MainMenuOf(resource)) {
        if (top.kind == MenuEntry::Kind::Command) {
            // "&Shrink" acts as a button on the menu bar.
            QAction* a = bar->addAction(QString::fromStdString(top.text));
            // This action is added to the bar itself rather than through AddCommand, so its
            // command id has to be bound separately.
            BindCommand(a, top.id);
            MarkMenuResourceEntry(a);
            continue;
        }
        QMenu* menu = AddMenu(top.text);
        // The menu's own action is marked as well as its entries. Without that ReloadMenuBar could
        // not bring back a whole menu that was hidden, such as Tracker.
        if (menu)
            MarkMenuResourceEntry(menu->menuAction());
        for (const MenuEntry& child : top.children)
            add(menu, child);
        // The id depends on the edition as well as the caption. Where it is not 0 it is also
        // stored on the menu as a property, so it can be read back from the menu alone.
        const UINT tearOff = TearOffIdOf(PlainCaption(top.text), e.HasTrackingFeatures(), e.IsPhotometrySystem(),
                                         e.HasEditionFlagIOnly() && e.HasBehaviorFeatures(),
                                         e.IsThreeWavelengthPhotometry());
        if (tearOff != 0) {
            menu->setTearOffEnabled(true);
            menu->setProperty("norvTearOffId", static_cast<uint>(tearOff));
        }
        // The user's tools: menus 200 and 201 carry them at the end of their own Tools menu,
        // menu 128 (which has none) in the Tools menu after PHT Tools.
        const std::string caption = PlainCaption(top.text);
        // The Window menu holds the sheet (46004) whose Run Menu page adds them.
        if (caption == "Tools") {
            // The separator and the user's tools behind it are added without the resource mark, so
            // ShowMenuResourceEntries leaves them alone.
            AddSeparator(menu);
            AddToolsEntries(menu, kCustomizeInWindowMenu);
        } else if (caption == "PHT Tools" && resource != 200 && resource != 201) {
            // Done inside the loop, right after PHT Tools is made, so that the extra menu comes
            // before Window and Help, which later turns of the loop add.
            AddToolsMenu(nullptr, kCustomizeInWindowMenu);
        }
    }
    // The accelerators the menu texts name.
    AddAccelerator(32773, QKeySequence(Qt::CTRL | Qt::Key_S));
    // Ctrl+S above is bound to 32773 alone, although the text of 33365 names it too: in Qt a key
    // shared by two active actions is ambiguous and triggers neither. The accelerators are set for
    // menus 200 and 201 as well, whose texts for these two commands name no key.
    AddAccelerator(32774, QKeySequence(Qt::CTRL | Qt::Key_A));
    AddAccelerator(32775, QKeySequence(Qt::CTRL | Qt::Key_L));

    auto fill = [&](QToolBar* toolbar, const std::vector<ToolbarButton>& buttons) {
        for (const ToolbarButton& b : buttons) {
            if (b.id == 0) {
                toolbar->addSeparator();
                continue;
            }
            QComboBox* combo = nullptr;
            int width = 100;
            if (b.id == ID_VIDEO_SOURCE_COMBO) {
                combo = m_layout.videoSourceCombo = new QComboBox(toolbar);
            } else if (b.id == ID_FILE_DATA_COMBO) {
                combo = m_layout.fileDataCombo = new QComboBox(toolbar);
                // The entries go in before the width is fixed further down, because sizeHint
                // measures the entries present at that moment.
                combo->addItems({"Data from AVI", "Retrack AVI"});
            } else if (b.id == ID_SESSION_MODE_COMBO) {
                combo = m_layout.sessionModeCombo = new QComboBox(toolbar);
                combo->addItems({"View Sessions As Recorded", "Analyze Session Data", "Add New Sessions"});
                width = 160;
            }
            if (combo) {
                // The object name is the command id in decimal, so the combo can be found by its
                // id although it has no command action.
                combo->setObjectName(QString::number(b.id));
                combo->setToolTip(b.tooltip);
                // Never narrower than its longest entry: the chosen mode is read whole.
                combo->setFixedWidth(std::max(width, combo->sizeHint().width()));
                toolbar->addWidget(combo);
                continue;
            }
            QAction* a = AddToolButton(toolbar, b.id, b.tooltip);
            a->setToolTip(b.tooltip);
        }
    };
    // Makes one toolbar and fills it. A null result means the base could not make the bar, and
    // each caller then gives up with -1.
    auto makeBar = [&](const char* name, UINT id, const std::vector<ToolbarButton>& buttons) -> QToolBar* {
        QToolBar* toolbar = AddToolBar(name, id);
        if (!toolbar)
            return nullptr;
        toolbar->setIconSize(QSize(ui::kToolbarIconSize, ui::kToolbarIconSize));
        // Pictures only; their texts below them when "text below icons" is chosen.
        toolbar->setToolButtonStyle(GetTextBelowToolbarIcons() ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        fill(toolbar, buttons);
        toolbar->setVisible(true);
        return toolbar;
    };

    QToolBar* file = makeBar("File", IDR_FILE_TOOLBAR, FileToolbarButtons());
    if (!file)
        return -1;
    FillVideoSourceCombo();
    // The combo is filled before the connection is made, and `activated` fires only for a choice
    // by the user, not for setCurrentIndex. The handler can therefore reset the index without
    // calling itself.
    if (m_layout.videoSourceCombo)
        QObject::connect(m_layout.videoSourceCombo, QOverload<int>::of(&QComboBox::activated), m_layout.videoSourceCombo,
                         [this](int item) {
                             // The video state is read after this call, so the combo shows the
                             // configuration in force whether the switch was accepted or not. With
                             // nothing to choose from NameFixedVideoConfig has already put the one
                             // entry right and returns true, and selectedIndex is not used.
                             OnVideoSourceChanged(item);
                             // A refused switch leaves the combo on the configuration that runs.
                             if (m_layout.videoSourceCombo && m_video && !NameFixedVideoConfig())
                                 m_layout.videoSourceCombo->setCurrentIndex(m_video->selectedIndex);
                         });
    // Remembers the rightmost bar so far: DVR docks beside Tracker when there is one and otherwise
    // beside File.
    QToolBar* left = file;
    if (e.HasTrackingFeatures()) {
        QToolBar* tracker = makeBar("Tracker", IDR_TRACKER_TOOLBAR, TrackerToolbarButtons());
        if (!tracker)
            return -1;
        DockBarRightOf(tracker, file);
        left = tracker;
    }
    // The session-mode combo (File toolbar) and the AVI data combo (Tracker toolbar): their
    // selections and updates (mainfrm_expermodes.cpp), once both toolbars are made.
    ConnectExperimentCombos();
    QToolBar* dvr = makeBar("DVR", IDR_DVR_TOOLBAR, DvrToolbarButtons());
    if (!dvr)
        return -1;
    DockBarRightOf(dvr, left);

    // The base's "Standard" toolbar is not used.
    if (GetStandardToolbar()) {
        RemoveToolBar(GetStandardToolbar()->objectName().toStdString());
        ClearStandardToolbar();
    }
    SetTextBelowToolbarIcons(false);
    // The toolbars show the large (24 x 24) icons; the customise sheet's options start so.
    GetCommandBarOptions().largeIcons = 1;
    // Has to agree with the SetTextBelowToolbarIcons(false) above, or the options would start with
    // a state the toolbars do not have.
    GetCommandBarOptions().showTextBelowIcons = 0;
    return 0;
}

// Rebuilds the entries from the allowed configurations. Combo rows and positions in
// m_video->allowed have to correspond, because selectedIndex is used for both; that holds as long
// as the list contains nothing but Cameras and Files, since another value adds no row.
void CMainFrame::FillVideoSourceCombo()
{
    if (!m_layout.videoSourceCombo || !m_video)
        return;
    m_layout.videoSourceCombo->clear();
    for (VideoConfiguration c : m_video->allowed) {
        if (c == VideoConfiguration::Cameras)
            m_layout.videoSourceCombo->addItem("Cameras");
        else if (c == VideoConfiguration::Files)
            m_layout.videoSourceCombo->addItem("Files");
    }
    // An index outside the rows, such as -1 for no selection, leaves the combo's current row
    // alone.
    if (m_video->selectedIndex >= 0 && m_video->selectedIndex < m_layout.videoSourceCombo->count())
        m_layout.videoSourceCombo->setCurrentIndex(m_video->selectedIndex);
    NameFixedVideoConfig();
}

// Handles the case of an empty list of allowed configurations. Returns true when the combo now
// shows the name of the running configuration, and false when there is a real choice, or no combo
// or video state; the caller then has to set the row itself.
bool CMainFrame::NameFixedVideoConfig()
{
    if (!m_layout.videoSourceCombo || !m_video || !m_video->allowed.empty())
        return false;
    // No configuration to choose from (the editions without device detection keep the one they
    // start in): the combo's one entry names the configuration that runs.
    const QString name = QString::fromStdString(VideoConfigName(TheVideoConfig().configuration));
    // The entry is replaced only when it differs, so a repeated call with an unchanged
    // configuration does not rebuild the combo.
    if (m_layout.videoSourceCombo->count() != 1 || m_layout.videoSourceCombo->itemText(0) != name) {
        m_layout.videoSourceCombo->clear();
        m_layout.videoSourceCombo->addItem(name);
    }
    m_layout.videoSourceCombo->setCurrentIndex(0);
    return true;
}

void CMainFrame::ShowCustomizeDialog() { CustomizeCommandBars(); }

namespace {

// A page of the customise sheet that lists the categories and, for the selected one, its
// commands (the commands page and the keyboard page show the same categories).
QWidget* MakeCategoryPage(const std::vector<CustomizeCategory>& categories, const char* title, QWidget* parent)
{
    // The object names are part of the contract: MakeKeyboardPage finds the command list by the
    // name "commands". All widgets are children of the page and go with it.
    auto* page = new QWidget(parent);
    page->setObjectName(title);
    page->setWindowTitle(title);
    auto* layout = new QHBoxLayout(page);
    auto* names = new QListWidget(page);
    names->setObjectName("categories");
    auto* commands = new QListWidget(page);
    commands->setObjectName("commands");
    layout->addWidget(names);
    layout->addWidget(commands);
    for (const CustomizeCategory& c : categories)
        names->addItem(QString::fromStdString(c.name));
    // The categories are copied into the lambda because it runs long after this function has
    // returned. The list is cleared before the row is checked, so row -1 leaves it empty. Each
    // item carries its command id as user data, which the keyboard page reads back.
    QObject::connect(names, &QListWidget::currentRowChanged, commands, [categories, commands](int row) {
        commands->clear();
        if (row < 0 || row >= static_cast<int>(categories.size()))
            return;
        for (const auto& entry : categories[static_cast<std::size_t>(row)].entries) {
            auto* item = new QListWidgetItem(QString::fromStdString(entry.second), commands);
            item->setData(Qt::UserRole, static_cast<uint>(entry.first));
        }
    });
    // Selected only after the connection is made, so that this first selection already fills the
    // command list.
    if (!categories.empty())
        names->setCurrentRow(0);
    return page;
}

// The keyboard page: the categories and commands, and for the selected command its keys, which
// the user can assign or remove.
QWidget* MakeKeyboardPage(CMainFrame& frame, const std::vector<CustomizeCategory>& categories, QWidget* parent)
{
    // Extends the category page with a third column instead of building its own lists. The page
    // refers to the frame, which has to outlive it; in CustomizeCommandBars it belongs to a modal
    // dialog run by the frame itself.
    QWidget* page = MakeCategoryPage(categories, "Keyboard", parent);
    auto* commands = page->findChild<QListWidget*>("commands");
    auto* side = new QVBoxLayout;
    auto* current = new QLabel(page);
    current->setObjectName("current-keys");
    auto* keys = new QKeySequenceEdit(page);
    keys->setObjectName("new-keys");
    auto* assign = new QPushButton("&Assign", page);
    assign->setObjectName("assign");
    auto* remove = new QPushButton("&Remove", page);
    remove->setObjectName("remove");
    side->addWidget(new QLabel("Current keys:", page));
    side->addWidget(current);
    side->addWidget(new QLabel("Press new shortcut key:", page));
    side->addWidget(keys);
    side->addWidget(assign);
    side->addWidget(remove);
    side->addStretch(1);
    // The cast is valid because MakeCategoryPage gives its page a QHBoxLayout; changing the layout
    // there means changing this line.
    static_cast<QHBoxLayout*>(page->layout())->addLayout(side);
    auto selected = [commands]() -> UINT {
        QListWidgetItem* item = commands->currentItem();
        // 0 stands for no command. It results both when nothing is selected and for the entries of
        // "Built-in Menus", which carry id 0, so menu names can be selected but get no keys.
        return item ? item->data(Qt::UserRole).toUInt() : 0;
    };
    auto show = [&frame, current, selected] {
        const UINT id = selected();
        current->setText(id ? frame.GetCommandShortcut(id).toString(QKeySequence::NativeText) : QString());
    };
    QObject::connect(commands, &QListWidget::currentRowChanged, current, [show](int) { show(); });
    QObject::connect(assign, &QPushButton::clicked, page, [&frame, keys, selected, show] {
        // Nothing happens without a real command and a key sequence. After the assignment the
        // input is emptied for the next one and the label is read again from the frame, so it
        // shows what the frame really holds.
        if (const UINT id = selected(); id && !keys->keySequence().isEmpty()) {
            frame.SetCommandShortcut(id, keys->keySequence());
            keys->clear();
            show();
        }
    });
    QObject::connect(remove, &QPushButton::clicked, page, [&frame, selected, show] {
        if (const UINT id = selected()) {
            // An empty key sequence takes the shortcut away.
            frame.SetCommandShortcut(id, {});
            show();
        }
    });
    return page;
}

} // namespace

// Shows the customise sheet and returns once it is closed. The dialog lives on the stack and owns
// its pages, so each use of a page has to come before the end of this method. The category lists
// are computed once, before the sheet opens, and do not follow later changes.
void CMainFrame::CustomizeCommandBars()
{
    QMainWindow* window = GetMainWindow();
    if (!window)
        return;
    std::array<bool, 8> photometry{};
    for (int i = 0; i < 8; ++i)
        photometry[static_cast<std::size_t>(i)] = IsPhotometrySource(i);
    const std::vector<CustomizeCategory> categories = CustomizeCategories(GetResourceId(), BarsEdition(), photometry);
    ArrangeViewMenu();

    QDialog dialog(window);
    dialog.setObjectName("Customize");
    dialog.setWindowTitle("Customize");
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    layout->addWidget(tabs);
    tabs->addTab(MakeCategoryPage(categories, "Commands", tabs), "Commands");
    tabs->addTab(MakeKeyboardPage(*this, categories, tabs), "Keyboard");
    // The tools page: the Tools menu's tools are added here (the list is kept in the layout
    // file, which the page writes however the sheet closes).
    auto* toolsPage = new CCustomizeToolsPage(tabs);
    toolsPage->MarkStoreOnClose();
    toolsPage->OnInitPage();
    tabs->addTab(toolsPage, toolsPage->windowTitle());
    auto* optionsPage = new CCustomizeToolbarsOptionsPage(this, tabs);
    optionsPage->OnInitPage();
    tabs->addTab(optionsPage, optionsPage->windowTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // There may be no tools menu, hence the two tests. Customise mode is switched on just before
    // the dialog runs and off right after it, so it covers the time the sheet is open.
    CCustomToolsMenu* tools = GetToolsMenu();
    if (tools)
        tools->SetCustomizeMode(true);
    RunModalDialog(dialog);
    if (tools)
        tools->SetCustomizeMode(false);
    // Called explicitly after the dialog has returned, whichever way it was closed, and while the
    // page still exists.
    toolsPage->OnClosePage();
}

// Shows all direct entries of the View menu first and then hides what the edition or the number of
// sources rules out, so it can be repeated when the source count changes. The first step also
// shows entries that other methods hid: UpdateExperimentMenus and UpdateAnalysisParametersMenu
// have to run after it.
void CMainFrame::ArrangeViewMenu()
{
    QMenu* view = TopMenu(GetMenuBar(), 1);
    if (!view)
        return;
    const QList<QAction*> entries = view->actions();
    for (QAction* a : entries)
        a->setVisible(true);
    const CVantorEdition& e = BarsEdition();
    // The wavelength editions offer popups by wavelength instead of by number, so the eight
    // numbered ones go, and the two-wavelength edition loses 560nm as well. The early return keeps
    // the wavelength popups and "Behavioral Source", which the code below hides for the other
    // editions.
    if (e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()) {
        for (int k = 0; k < 8 && k < entries.size(); ++k)
            entries[k]->setVisible(false);
        if (e.IsTwoWavelengthPhotometry())
            ShowEntries(view, "Source 560nm", false);
        return;
    }
    // With three configured sources this hides "Source &4" to "Source &8"; with eight the loop
    // does not run.
    for (int n = ConfiguredSources(m_video.get()) + 1; n <= 8; ++n)
        ShowEntries(view, "Source &" + std::to_string(n), false);
    // Without wavelength views (the trigger-box photometry edition) the wavelength popups have
    // no source to show.
    for (const char* popup : {"Source 465nm", "Source 410nm", "Source 560nm"})
        ShowEntries(view, popup, false);
    // "Behavioral Source" holds the commands of source 1: where "Source 1" is shown it would
    // show them twice.
    ShowEntries(view, "&Behavioral Source", false);
}

// Removes the popups of the single sources only; the commands for all sources below them in the
// DVR menu stay.
void CMainFrame::HideDvrSourceMenus()
{
    QMenu* dvr = TopMenu(GetMenuBar(), 2);
    for (int n = 1; n <= 8; ++n)
        ShowEntries(dvr, "Source &" + std::to_string(n), false);
}

// Only hides: if the number of sources grows, the popups have to be shown again first, as
// ReloadMenuBar does. With two sources "Source &1" and "Source &2" remain.
void CMainFrame::HideUnusedDvrSourceMenus()
{
    QMenu* dvr = TopMenu(GetMenuBar(), 2);
    for (int n = ConfiguredSources(m_video.get()) + 1; n <= 8; ++n)
        ShowEntries(dvr, "Source &" + std::to_string(n), false);
}

void CMainFrame::HideDuplicateSettingsMenu()
{
    ShowEntries(TopMenu(GetMenuBar(), 0), "Duplicate All Settings from", false);
}

// Sets the entries in both directions, so it may be called again at any later time.
// CustomizeCategories takes Experiments and Sessions out of the sheet under the opposite of the
// same condition; the two should change together.
void CMainFrame::UpdateExperimentMenus()
{
    const CVantorEdition& e = BarsEdition();
    const bool experiments = e.IsPhotometrySystem() || e.HasEditionFlagIOnly();
    QMenu* view = TopMenu(GetMenuBar(), 1);
    ShowEntries(view, "E&xperiments", experiments);
    ShowEntries(view, "&Sessions", experiments);
}

void CMainFrame::UpdateAnalysisParametersMenu()
{
    const CVantorEdition& e = BarsEdition();
    const bool shown = e.IsPhotometrySystem() || (e.HasEditionFlagIOnly() && e.HasBehaviorFeatures());
    ShowEntries(TopMenu(GetMenuBar(), 1), "&Analysis Parameters", shown, true);
}

void CMainFrame::HideTrackerMenu()
{
    // The title on the menu bar belongs to the menu's action, so that is what has to be hidden,
    // not the QMenu. The toolbar is looked up separately because it is made only for editions with
    // tracking features.
    if (QMenu* tracker = TopMenu(GetMenuBar(), 3))
        tracker->menuAction()->setVisible(false);
    if (QToolBar* toolbar = FindToolBar("Tracker"))
        toolbar->setVisible(false);
}

// Fits the menus to the edition and the video configuration. The edition tests form a chain in
// which the first match decides, so their order counts where an edition meets more than one of
// them.
void CMainFrame::ArrangeMenusByEdition()
{
    ArrangeViewMenu();
    const CVantorEdition& e = BarsEdition();
    const VideoConfigState& config = TheVideoConfig();
    // With neither cameras nor files as the configuration there are no sources to record singly,
    // whatever the edition, so the rest is skipped.
    if (!config.IsCameras() && !config.IsFiles()) {
        HideDvrSourceMenus();
        return;
    }
    if (e.HasEditionFlagDOrJ() || e.IsOrbinLinked()) {
        HideDvrSourceMenus();
    } else if (e.HasEditionFlagFOrI() || e.IsTriggerBoxPhotometry()) {
        HideUnusedDvrSourceMenus();
    } else if (e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()) {
        HideDvrSourceMenus();
        HideDuplicateSettingsMenu();
        // Applies to cameras only; with files both stay. A widget placed in a QToolBar is shown
        // and hidden through the action addWidget made for it, so the combo is found by comparing
        // each action's widget instead of being hidden directly.
        if (config.IsCameras()) {
            // The File toolbar's session-mode combo and External Equipment button.
            if (QToolBar* file = FindToolBar("File"))
                for (QAction* a : file->actions())
                    if (file->widgetForAction(a) == m_layout.sessionModeCombo || CommandIdOf(a) == ID_EXTERNAL_EQUIPMENT)
                        a->setVisible(false);
        }
    }
}

// Makes the marked menu entries visible again at every level, including whole menus. It undoes the
// hiding but decides nothing, so an arrangement has to follow. Toolbars and the user's tools are
// not touched, and a null bar is accepted.
void ReloadMenuBar(QMenuBar* bar)
{
    // The entries the arrangement by edition hid with what was known when the window was made
    // are back, for the arrangement that follows.
    if (!bar)
        return;
    for (QAction* a : bar->actions())
        if (a->property(kMenuResourceEntry).toBool()) {
            a->setVisible(true);
            ShowMenuResourceEntries(a->menu());
        }
}

// The order is fixed by ArrangeViewMenu, which ArrangeMenusByEdition calls first: it shows the
// entire View menu, so the later updates of single entries would be lost if they ran before it.
void CMainFrame::ArrangeMenusAtFirstActivation()
{
    const CVantorEdition& e = BarsEdition();
    ArrangeMenusByEdition();
    if (!e.HasTrackingFeatures())
        HideTrackerMenu();
    UpdateExperimentMenus();
    UpdateAnalysisParametersMenu();
    if ((e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()) && TheVideoConfig().GetActiveSourceCount() > 0)
        HideTrackerMenu();
    if (e.IsPhotometrySystem()) {
        // A monochrome behaviour camera sees no colours: the LED and colour-marker trackers
        // are not offered with one.
        if (TheCameraList.GetMonochromeFireflyCount() >= 1)
            if (QMenu* tracker = TopMenu(GetMenuBar(), 3)) {
                // Positions 1 to 3 are LED, Color Markers and Extended Color Markers as
                // TrackerMenu lists them; the contour at 0 and the wizard stay. The size test
                // guards a shorter menu.
                const QList<QAction*> entries = tracker->actions();
                for (int k = 1; k <= 3 && k < entries.size(); ++k)
                    entries[k]->setVisible(false);
            }
        HideDuplicateSettingsMenu();
    }
}

void CMainFrame::OnFrameCreated() { ArrangeMenusAtFirstActivation(); }

// ---- the customise sheet ------------------------------------------------------------------------------

bool CustomizeCategory::Has(UINT id) const
{
    for (const auto& e : entries)
        if (e.first == id)
            return true;
    return false;
}

namespace {

// The result points into the vector and is valid only until an element is added to or removed from
// it.
CustomizeCategory* CategoryNamed(std::vector<CustomizeCategory>& list, const std::string& name)
{
    for (CustomizeCategory& c : list)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Turns a popup and the popups inside it into a flat list of categories, named by the plain
// caption. Popups with the same name share one category: "Source &1" of the View menu and "Source
// &1" of the DVR menu both end in "Source 1", which thus holds the pane commands followed by Arm,
// Record, Pause and Stop.
void CollectCategories(const MenuEntry& popup, std::vector<CustomizeCategory>& out)
{
    const std::string name = PlainCaption(popup.text);
    CustomizeCategory* category = CategoryNamed(out, name);
    if (!category) {
        out.push_back({name, {}});
        category = &out.back();
    }
    // Nested popups are set aside and handled after the loop. The recursive call can add to `out`
    // and move its elements, which would leave `category` dangling if commands were still to be
    // added through it.
    std::vector<const MenuEntry*> nested;
    for (const MenuEntry& child : popup.children) {
        // The id decides what counts as a repeat, not the text: both "Save Settings" commands
        // (32773 and 33365) are listed under File. An id already present keeps its first text.
        if (child.kind == MenuEntry::Kind::Command && !category->Has(child.id))
            category->entries.push_back({child.id, PlainCaption(child.text)});
        else if (child.kind == MenuEntry::Kind::Popup)
            nested.push_back(&child);
    }
    for (const MenuEntry* child : nested)
        CollectCategories(*child, out);
}

// Takes commands out of one named category. A missing category or an id that is not in it is
// passed over, so callers can give one list for menus with different contents.
void RemoveCommands(std::vector<CustomizeCategory>& list, const std::string& name, std::initializer_list<int> ids)
{
    CustomizeCategory* c = CategoryNamed(list, name);
    if (!c)
        return;
    for (int id : ids)
        for (auto it = c->entries.begin(); it != c->entries.end(); ++it)
            if (it->first == static_cast<UINT>(id)) {
                // Erasing invalidates the iterator, so the inner loop has to end here. One hit is
                // enough, as CollectCategories puts an id into a category only once.
                c->entries.erase(it);
                break;
            }
}

// Has to give exactly what PlainCaption makes of the popup's caption: index 0 gives "Source 1",
// the same as "Source &1" without its mark. Otherwise RemoveCommands finds no category and removes
// nothing.
std::string SourceCategory(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s %d", "Source", i + 1);
    return name;
}

} // namespace

// Works from the menu description, not from the live menu bar, so entries hidden there can still
// be listed here. The steps are: collect, remove by edition and menu, then add the three general
// categories at the end. photometrySource is indexed from 0, so element 0 belongs to "Source 1".
std::vector<CustomizeCategory> CustomizeCategories(int frameResourceId, const CVantorEdition& e,
                                                   const std::array<bool, 8>& photometrySource)
{
    const std::vector<MenuEntry> menu = MainMenuOf(frameResourceId);
    std::vector<CustomizeCategory> out;
    for (const MenuEntry& top : menu)
        if (top.kind == MenuEntry::Kind::Popup)
            CollectCategories(top, out);
    using K = SourcePaneKind;
    if (!e.IsPhotometrySystem() && !e.HasEditionFlagIOnly())
        RemoveCommands(out, "View", {1010, 1011, 1013, 1014, 1015, 1016, 1017});
    // With menu 200 the ids found in the View category are 33242 and 33244, 3D Properties and 3D
    // View. Menu 201 keeps both, as well as Tracking and Scene of each source, so these are
    // missing from its lists.
    if (frameResourceId == 200) {
        RemoveCommands(out, "View", {913, 915, 33242, 33244, 33249});
        for (int i = 0; i < 8; ++i)
            RemoveCommands(out, SourceCategory(i),
                           {SourcePaneId(K::Sequences, i), SourcePaneId(K::Tracking, i), SourcePaneId(K::Events, i),
                            SourcePaneId(K::Scene, i), SourcePaneId(K::Combo, i)});
    } else if (frameResourceId == 201) {
        RemoveCommands(out, "View", {913, 915, 33249});
        for (int i = 0; i < 8; ++i)
            RemoveCommands(out, SourceCategory(i),
                           {SourcePaneId(K::Sequences, i), SourcePaneId(K::Events, i), SourcePaneId(K::Combo, i)});
    }
    // The test on photometrySource is made for each source separately, so a behaviour camera in
    // the same system keeps its Zone Sequences and Tracking entries while the photometry sources
    // lose theirs.
    if (e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry()) {
        for (int i = 0; i < 8; ++i) {
            RemoveCommands(out, SourceCategory(i), {SourcePaneId(K::Combo, i)});
            if (photometrySource[static_cast<std::size_t>(i)])
                RemoveCommands(out, SourceCategory(i), {SourcePaneId(K::Sequences, i), SourcePaneId(K::Tracking, i)});
        }
    }
    // Gathered after the removals, so it does not pick up what a category has lost. An id found in
    // several categories is taken once, from the first: the commands under "Behavioral Source"
    // repeat those of "Source 1" and add nothing.
    CustomizeCategory all{"All Commands", {}};
    for (const CustomizeCategory& c : out)
        for (const auto& entry : c.entries)
            if (!all.Has(entry.first))
                all.entries.push_back(entry);
    // The entries are menu names, not commands, hence the id 0, which the keyboard page treats as
    // nothing selected. Shrink is left out because it is no popup.
    CustomizeCategory builtIn{"Built-in Menus", {}};
    for (const MenuEntry& top : menu)
        if (top.kind == MenuEntry::Kind::Popup)
            builtIn.entries.push_back({0, PlainCaption(top.text)});
    out.push_back(std::move(all));
    out.push_back(std::move(builtIn));
    out.push_back({"New Menu", {}});
    return out;
}
