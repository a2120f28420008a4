// CMainFrame: NorvPhoto's main window on the main-frame base. This is its first, bare part: the
// menus, the default layout (a start view pane, a layout pane with its own toolbar and the
// message pane showing the log), the panes that layouts may name, the further layout files
// "<B>_Shrinked_gui.xml" and "<B>_Restored_gui.xml" and the start-up report of the layout.
// UI thread only.
#pragma once

#include <string>

#include "norvui/norvmainframe.h"

// Panes of this frame.
constexpr int ID_VIEW_START_PANE = 46901;
constexpr int ID_VIEW_LAYOUT_PANE = 46902;
constexpr UINT ID_APP_EXIT = 57665;

class CMainFrame : public CNorvMainFrame {
public:
    explicit CMainFrame(int frameResourceId);
    ~CMainFrame() override;

    const std::string& GetShrinkedLayoutFile() const { return m_shrinkedLayoutFile; }
    const std::string& GetRestoredLayoutFile() const { return m_restoredLayoutFile; }

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    // ---- settings files (mainfrm_settings.cpp) ---------------------------------------------
    bool LoadTextSettings(const std::string& path, bool startup);
    bool CheckTextSettingsCompatibility(const std::string& path);
    void ClearScene(int sourceCount, bool resetCalibration);
    void ClearSourceScene(int source);
    void OnSaveSettingsAs();

    // ---- binary settings store and recorded record sets (mainfrm_loadbinary.cpp) ----------
    bool LoadBinarySettings(const std::string& path, bool startup);
    void ReloadBinarySettings(const std::string& path);
    // The per-source pass of a recorded file's settings chunk for view: 0 applied, 1 the chunk
    // belongs to another view, 2 it has no view information.
    int ApplySourceSettings(int view, const class SettingsRecordSet& set);
    // ---- end of the binary settings block ----------------------------------------------------

protected:
    int OnCreate() override;
    int CreateCommandBars() override;
    void CreateDefaultLayout() override;
    CNorvPane* CreatePane(int paneId, int dockingId) override;

private:
    std::string m_shrinkedLayoutFile;
    std::string m_restoredLayoutFile;
};
