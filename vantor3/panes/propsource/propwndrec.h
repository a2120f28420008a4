// The Source pane: CPropPaneRec, one docking pane per video source slot (pane ids 907, 908,
// 934-939), and its property window CPropWndRec, whose grid shows the slot's camera or
// photometry device, video file, sync outputs, recording outputs and scale calibration.
//
// The grid is built once per window (BuildGrid) from the edition and the source in the slot;
// refreshes (UpdateItems and the Show/Update operations) only show, hide and rewrite the rows
// that exist, and read every value from the live objects: the slot's QVX_Source, its processor,
// its camera and the trigger box. A change the user makes reaches OnGridNotify, which writes the
// value into the live object under its lock, copies it to the other sources where the edition
// asks for it and rewrites the overlay settings-store record through the pane host.
//
// Rows that the current grid does not hold are skipped by every operation (FindItem returns
// null). UI thread only; the processor lock and the trigger-box lock are taken around writes,
// never together.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/ui/propgrid.h"
#include "norvui/norvpane.h"
#include "vantor3/panes/propbase/proppaneframe.h"
#include "vantor3/panes/propbase/propgridwnd.h"
#include "vantor3/panes/propsource/sourcepanerules.h"
#include "vantor3/processing/trackersettings.h"

class QWidget;
namespace ui {
class Prompts;
}
class QVX_Camera;
class QVX_Source;
class QVX_SourceProcessor;
class QVX_TrigBox;

namespace shell {
class CQVXCustom3ButtonBoxItem;
class CQVXCustomColorCheckBoxItem;
}

// The pane ids of the Source panes, slot 0 to 7.
constexpr std::array<int, 8> kSourcePaneIds{907, 908, 934, 935, 936, 937, 938, 939};
// The slot of a Source pane id; -1 for another id.
int SourcePaneSlotOfId(int paneId);

class CPropWndRec : public CPropGridWnd {
public:
    CPropWndRec();
    ~CPropWndRec() override;

    // ---- frame -----------------------------------------------------------------------------
    void BuildGrid() override;
    // Acts on value changes (code 3) while the slot's source exists; every code ends with the
    // grid invalidated.
    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    void OnContextMenu(const QPoint& screenPos) override;
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;
    int GetSlot() const { return GetSourceIndex(); }

    // ---- items (propwndrec.cpp) -----------------------------------------------------------------
    void CreateCameraCategory();
    void CreatePhotometryDeviceCategory();
    void CreateFileCategory();
    void CreatePhotometryFileCategory();
    void CreateRecorderDvrCategory();
    void CreatePhotometryDvrCategory();
    void CreateCalibrationCategory();
    void CreateSyncOutputsCategory();

    // ---- refresh (propwndrec_update.cpp) --------------------------------------------------------
    void UpdateItems();
    void UpdateFileItems();
    void ResetSourceState();
    void ShowCameraItems(bool show);
    void ShowFileItems(bool show);
    void ShowDvrItems(bool show);
    void ShowCalibrationCategory(bool show);
    void ShowSyncOutputsCategory(bool show);
    void UpdateCameraValues();
    void UpdatePhotometryDeviceValues();
    void UpdatePhotometryFileValues();
    void UpdateDvrItems();
    void UpdateSyncItems();
    void UpdateCalibrationItems();
    void UpdateShutterRange();
    void ShowCalibrationInCentimetres();
    void ShowCalibrationInInches();
    void SendSyncPulseInterval(int interval);
    // `changed` false: the rows were brought in line with values the processors already hold
    // (a pane refresh), so the events' counts and times are kept.
    void RefreshAfterCalibrationChange(bool changed = true);

    // ---- enabling (propwndrec_enable.cpp) -------------------------------------------------------
    void LockItems();
    void UnlockItems();
    void DisableFileButton();
    void DisableCameraItems();
    void EnableCameraItems();

    // ---- value changes (propwndrec_notify.cpp) --------------------------------------------------
    void OnCameraItemChanged(ui::CPropertyGridItem* item);
    void OnPhotometryDeviceItemChanged(ui::CPropertyGridItem* item);
    void OnFileItemChanged(ui::CPropertyGridItem* item);
    void OnRecordingOutputChanged(ui::CPropertyGridItem* item);
    void OnTrackingCoordsChanged(ui::CPropertyGridItem* item);
    void OnCoordinateFileTypeChanged(ui::CPropertyGridItem* item);
    void OnFilenameInVideoChanged(ui::CPropertyGridItem* item);
    void OnTimecodeInVideoChanged(ui::CPropertyGridItem* item);
    void OnTimecodeFormatChanged(ui::CPropertyGridItem* item);
    void OnFrameNumberChanged(ui::CPropertyGridItem* item);
    void OnSyncPulseIntervalChanged(ui::CPropertyGridItem* item);
    void OnNthFrameInVideoChanged(ui::CPropertyGridItem* item);
    void OnCopySettingsToAllSources();
    void OnUpdateCopySettingsToAllSources(ui::CCmdUI* cmdUI);
    // Whether the context menu with "Copy Settings to All Sources" appears.
    static bool ShowsContextMenu();

    // ---- photometry LEDs (propwndrec_led.cpp) ---------------------------------------------------
    void OnLedStartStop(ui::CPropertyGridItem* item);
    void OnLedScheduleChanged(ui::CPropertyGridItem* item);
    void UpdateLedStartStopItem();
    void ColorLedStateItem(UINT id);
    void EnterLedTestMode();
    // The item 521 shows the LED as running ("Started", button "Stop") or not ("Off", "Start").
    // The pixels the grid lacks to show the LED's Start/Stop row whole without scrolling
    // (negative: the pixels it has to spare); none when the pane shows no such row. The layout
    // gives the pane that room where it can.
    std::optional<int> StartStopRowLack() const;
    void ShowLedState(bool running);

    // ---- calibration (propwndrec_calib.cpp, propwndrec_calibbar.cpp) ----------------------------
    void OnUseCalibrationChanged(ui::CPropertyGridItem* item);
    void OnCalibrationUnitsChanged(ui::CPropertyGridItem* item);
    void OnCalibrationTypeChanged(ui::CPropertyGridItem* item);
    void OnCalibrationColorChanged(ui::CPropertyGridItem* item);
    void OnCalibrationLengthChanged(ui::CPropertyGridItem* item);
    // 707, 711, 715: the modal adjustment of the bar on the view's video window (the swatch was
    // clicked; Cameras, or Files with an open file).
    void AdjustCalibrationBar(ui::CPropertyGridItem* item);
    // The window the adjustment runs on instead of the view's video window (tests); null: the
    // view's own.
    static void SetCalibrationVideoWindow(QWidget* window);
    // Factor texts: factor X into 705 and 709, factor Y into 713, in the current units.
    void ShowCalibrationFactors();
    // The calibration store update of the overlay editions: the record of this view, and in
    // the Files configuration the calibration file of the session the view plays.
    void CalibrationStoreUpdate(std::uint16_t record);

    // ---- video files (propwndrec_file.cpp) ------------------------------------------------------
    void OpenVideoFile();
    // The experiment and compatibility checks, run with the file open; false when it was refused
    // (closed, row 531 emptied). The message to show after the processor lock is released is
    // put into *message (and *title).
    bool CheckFileAgainstExperiment(const std::string& path, std::string* message, bool* logClosed);
    bool CheckFileCompatibility(const std::string& path, std::string* message, std::string* title, bool* logClosed,
                                bool* keepButton);
    // The folder the file dialog starts in (shared by every Source pane).
    static std::string& RememberedFolder();

    // ---- inspection -----------------------------------------------------------------------------
    QVX_Source* Source() const;
    QVX_SourceProcessor* Processor() const;
    QVX_Camera* Camera() const;
    // The camera that exposes the slot's frames: the slot's own, except for the split-channel
    // view, whose virtual camera has no sensor; its frames are those of the 465 nm camera.
    QVX_Camera* ExposingCamera() const;
    propsource::SourceSlotFacts SlotFacts() const;
    // The LED channel of the slot (0 465, 1 410, 2 560, -1 none).
    int LedChannel() const;
    std::string WavelengthText() const;
    // Number of value-change notifications this window acted on (tests).
    int GetHandledChanges() const { return m_handledChanges; }

    // While one lives, value notifications of the window come from code that writes values
    // into its rows (a refresh, a copy from another pane) and are not acted on.
    class OwnRefreshScope {
    public:
        explicit OwnRefreshScope(CPropWndRec& w) : m_w(w) { ++m_w.m_refreshing; }
        ~OwnRefreshScope() { --m_w.m_refreshing; }
        OwnRefreshScope(const OwnRefreshScope&) = delete;
        OwnRefreshScope& operator=(const OwnRefreshScope&) = delete;

    private:
        CPropWndRec& m_w;
    };

private:
    // Item helpers.
    ui::CPropertyGridItem* Item(UINT id) const { return FindItem(id); }
    void SetHidden(UINT id, bool hidden);
    void SetItemEnabled(UINT id, bool enabled);
    void SetItemReadOnly(UINT id, bool readOnly);
    void SetItemValue(UINT id, const std::string& text);
    void SetCheck(UINT id, bool check);
    void SetEnumValue(UINT id, int data);
    bool GetCheck(ui::CPropertyGridItem* item) const;
    int GetEnumData(ui::CPropertyGridItem* item) const;
    void Colour(ui::CPropertyGridItem* item) const;
    bool Photometry() const;
    // The other open Source pane window of view v (null when none or this one).
    static CPropWndRec* OtherPane(int v);
    void StoreUpdate(std::uint16_t record, int key1, int key2 = -1, int key3 = -1);
    // Runs a colour choice for a colour check box; true when a colour was chosen.
    bool ChooseColour(shell::CQVXCustomColorCheckBoxItem* item, const QVX_Rgb& current, QVX_Rgb* chosen);
    // Rejects the open file: closes it, empties 531, disables its Close button.
    void RejectFile(bool disableButton);
    void LogFileLine(const char* code, const std::string& text);
    // The dialogs of the pane: the grid's prompts when set, else the application's.
    ui::Prompts& PanePrompts();
    double LedMaximum(bool deviceCategory) const;

    // While raised, value notifications come from the pane's own refresh and are not acted on.
    int m_refreshing = 0;
    int m_handledChanges = 0;
    // The experiment's frame size and rate as the processor held them before a file was opened.
    int m_experimentWidth = 0, m_experimentHeight = 0, m_experimentRate = 0;
};

class CPropPaneRec : public CPropPaneFrame<CPropWndRec> {
public:
    explicit CPropPaneRec(int paneId);
    ~CPropPaneRec() override;

    CPropWndRec& GetWindow() { return GetWnd(); }

protected:
    // Reset and build, then, when the slot has a source, its values and its source state.
    void FillClient() override;
};

// The Source pane windows by slot, null while a window does not exist.
CPropWndRec* GetSourcePaneWindow(int slot);
// True when slot's Source pane window exists and has a handle.
bool IsSourcePaneOpen(int slot);
// Stops the LED of a photometry device view and shows it as off (Source pane and graphs).
void UpdatePhotoLedStartStop(int view);
