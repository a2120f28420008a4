// The main window's menus and toolbars as data: the menu of each frame resource (128, 200, 201)
// with every entry's command id and text, and the buttons of the toolbars "File" (134),
// "Tracker" (156) and "DVR" (337). The frame builds its command bars from these tables
// (mainfrm_cmdbars.cpp); tests read them to check captions and ids.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vantor3/core/edition.h"

#include "platform/win/windef.h"

class QMenuBar;

struct MenuEntry {
    enum class Kind { Command, Popup, Separator };
    Kind kind = Kind::Command;
    UINT id = 0;  // commands
    std::string text;
    std::vector<MenuEntry> children;  // popups

    static MenuEntry Command(UINT id, std::string text) { return {Kind::Command, id, std::move(text), {}}; }
    static MenuEntry Popup(std::string text, std::vector<MenuEntry> children)
    {
        return {Kind::Popup, 0, std::move(text), std::move(children)};
    }
    static MenuEntry Separator() { return {Kind::Separator, 0, {}, {}}; }
};

// The top-level entries of the menu of a frame resource (128, 200 or 201; any other gives 128's).
std::vector<MenuEntry> MainMenuOf(int frameResourceId);

// A toolbar button: its command id (0: a separator) and its tooltip text ("" when none).
struct ToolbarButton {
    UINT id = 0;
    const char* tooltip = "";
};
std::vector<ToolbarButton> FileToolbarButtons();     // resource 134
std::vector<ToolbarButton> TrackerToolbarButtons();  // resource 156
std::vector<ToolbarButton> DvrToolbarButtons();      // resource 337

// Toolbar, combo and command ids of the command bars.
constexpr UINT IDR_FILE_TOOLBAR = 134;
constexpr UINT IDR_TRACKER_TOOLBAR = 156;
constexpr UINT IDR_DVR_TOOLBAR = 337;
constexpr UINT ID_VIDEO_SOURCE_COMBO = 32992;
constexpr UINT ID_FILE_DATA_COMBO = 33014;
constexpr UINT ID_SESSION_MODE_COMBO = 33500;
constexpr UINT ID_EXTERNAL_EQUIPMENT = 32830;
constexpr UINT ID_SHRINK = 32897;

// The tear-off id of a top-level popup by its caption without "&" (0: not torn off in this
// edition).
UINT TearOffIdOf(const std::string& caption, bool trackingFeatures, bool photometry, bool iOnlyWithBehaviour,
                 bool threeWavelength);

// The caption without its "&" marks and without the accelerator text after a tab.
std::string PlainCaption(const std::string& text);

// A category of the customise sheet's commands and keyboard pages: its name and its entries
// (command id and caption; id 0 names a menu).
struct CustomizeCategory {
    std::string name;
    std::vector<std::pair<UINT, std::string>> entries;
    bool Has(UINT id) const;
};
// The categories of the frame resource's menu: one per popup, named by its caption without "&"
// (popups of the same caption, such as the View and DVR "Source &N", share one), less the
// commands the edition, the frame resource and the photometry sources make useless; then
// "All Commands", "Built-in Menus" and "New Menu".
std::vector<CustomizeCategory> CustomizeCategories(int frameResourceId, const CVantorEdition& edition,
                                                   const std::array<bool, 8>& photometrySource);

// The menu bar back to the entries of the frame's menu resource, all shown as they were built
// (the first activation arranges them anew). The actions stay: the user's shortcuts, the
// toolbars and their places and the user's tools are kept.
void ReloadMenuBar(QMenuBar* bar);
