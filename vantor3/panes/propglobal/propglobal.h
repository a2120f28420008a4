// The "Global Config" pane (id 914, 200 x 500): settings that apply to every source: file and
// frame-rate settings, video compression, the display layers' transparency, experiment-wide
// tracking parameters, the event options, the tracking-coordinate option and the external
// equipment that receives data over UDP (the TDT link of the external data sender).
//
// Items have plain numeric ids (globalitems.h). The window's pointer is PropWndGlobalPtr.
// BuildGrid(mode) shows and hides items for the tracking mode, the edition and the video
// configuration; UpdateItems writes the current values and applies the lock rules; the busy
// functions lock and unlock the items that may not change while the system is busy. A refresh
// writes values silently: it never runs the change handlers.
//
// Changes: OnItemValueChanged applies a changed item to every source's processor (under each
// processor's lock, skipped while the source starts up), the display window, the trigger box
// and the external data sender, and writes the overlay records of the experiment editions.
// Every change is ignored while every active source records or live recording has started.
//
// UI thread only. Lock order: a processor's lock alone; the trigger box's and the sender's
// locks each alone; logging outside them.
#pragma once

#include <string>

#include "vantor3/panes/propbase/proppaneframe.h"

class CPropWndGlobal : public CPropGridWnd {
public:
    CPropWndGlobal();

    // The categories and items (creation).
    void CreateItems();
    // Shows and hides the items of a tracking mode (0 none, 1 contour, 2 LEDs, 3 markers,
    // 4 extended markers).
    void BuildGrid(int trackingMode);
    void BuildGrid() override;
    void UpdateItems();
    void UpdateFileItems();
    void SelectCameraFrameRateItem(int fps);
    void UpdateTrackingCoordinateItems();
    // The rows that wait while the sources' settings are locked (recording, armed, a file's own
    // settings shown): greyed with the reason of the lock that holds, or enabled again.
    void DisableBusyItems();
    void EnableBusyItems();
    void ApplyCameraFrameRate();
    void ApplyFrameResolution();
    // The sender's name changed to `name`: disconnect, rename, connect, report.
    void OnNetBiosNameChanged(const std::string& name);

    bool IsRefreshing() const { return m_refreshing; }
    void SetRefreshing(bool on) { m_refreshing = on; }

    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override;

private:
    void SetBusyItemsEnabled(bool enable);
    void Show(unsigned id, bool shown);
    void Enable(unsigned id, bool enable);
    void OnEquipmentChanged(int choice);
    void ChooseFolder();

    bool m_refreshing = false;
};

class CPropPaneGlobal : public CPropPaneFrame<CPropWndGlobal> {
public:
    CPropPaneGlobal();

protected:
    // The categories inside one update; with a source in slot 0 the values and the tracking
    // mode's items; the refreshing flag is set meanwhile.
    void FillClient() override;
};

bool IsGlobalPaneOpen();
CPropWndGlobal* GetGlobalWnd();

// Every source's frames become width x height: the main frame and the video views follow; in
// the experiment editions the zone geometry records are rewritten.
void SetFrameResolutionAll(int width, int height);
// The folder dialog; on OK the folder becomes the recording folder (with a trailing
// separator), the video files close, the experiment list is reloaded (photometry editions)
// and factory settings are loaded. False on cancel.
bool ChooseRecordingFolder();
// The TDT link: disconnect (log C213 when it was connected), reconnect after settings were
// loaded, and the log line of a connect result (C214, C985, C986, C987).
void DisconnectExternalSender();
void ReconnectExternalSender();
void ReportExternalSenderConnection(int result);
