// The Tracking pane: one per video source (pane ids 901, 902, 916-921 for slots 0-7). Its
// property window CPropWndTracker shows and edits the settings of the source's trackers (object
// contour, LEDs, colour markers), the LED and marker connections and the drawing of tracks,
// centres of gravity and contours. Every category and row is made once, when the window is made;
// BuildGrid shows the rows of one tracking mode, UpdateItems writes the processor's values into
// them and applies the enabling rule, and the grid notifications write the user's changes back
// into the processor (under its lock), into the other behaviour sources where the change is
// shared, and into the current overlay's settings records.
//
// Other windows reach a Tracking window only through the table (GetTrackerWnd) and test the
// entry for null. Rows are found by their packed ids (trackerids.h).
//
// Threads: UI thread only. The processor lock of the edited source is held for each write; a
// write into another source's processor takes that processor's lock alone (only the UI thread
// holds two processor locks at once, while a connection is added or removed). Message boxes and
// the colour dialog are shown with no processor lock held.
#pragma once

#include <QSize>

#include <cstdint>
#include <functional>
#include <string>

#include "vantor3/panes/propbase/proppaneframe.h"
#include "vantor3/panes/propbase/propgridwnd.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/processing/trackersettings.h"

class QVX_SourceProcessor;
class CVantorEdition;
namespace ui {
class Prompts;
}

namespace shell {
class CQVXCustomGridItem;
class CQVXCustomColorCheckBoxItem;
class CQVXCustomColorCheckBoxButtonItem;
class CQVXCustomCheckBoxItem;
class CQVXCustom3ButtonBoxItem;
class CQVXCustomSliderItem;
class CQVXCustomEnumItem;
} // namespace shell

class CPropWndTracker;

// The Tracking window of source slot i, null while it does not exist (or i is out of range).
CPropWndTracker* GetTrackerWnd(int i);
// The Tracking window of source i exists and has a window handle.
bool IsTrackerPaneOpen(int i);

class CPropWndTracker : public CPropGridWnd {
public:
    CPropWndTracker();
    ~CPropWndTracker() override;

    bool AreItemsBuilt() const { return m_itemsBuilt; }
    int GetSelectedMarkerConnection() const { return m_selectedMarkerConnection; }
    int GetSelectedLedConnection() const { return m_selectedLedConnection; }
    void SetSelectedMarkerConnection(int i) { m_selectedMarkerConnection = i; }
    void SetSelectedLedConnection(int i) { m_selectedLedConnection = i; }

    // ---- creation (proptracker_create.cpp) ----
    // Resets the grid and makes every category and row.
    void CreateItems();
    void CreateTrackerCategories();
    void CreateObjectContourItems();
    void CreateLedItems();
    void CreateMarkerItems();
    void CreateMarkerItem(int marker, ui::CPropertyGridItem* category, int group);
    void CreateVisualizationItems(ui::CPropertyGridItem* category);
    void CreateLedConnectionCategory();
    void CreateMarkerConnectionCategory();
    void AddLedConnectionItems(int i);
    void AddMarkerConnectionItems(int i);
    // Remove every connection row, clear the selection and show the count "0"; the settings
    // loaders call them before they replace the lists. RebuildConnections then adds the rows of
    // the current lists (it removes nothing first).
    void ClearLedConnectionItems();
    void ClearMarkerConnectionItems();
    void RebuildConnections();

    // ---- views per tracking mode (proptracker_views.cpp) ----
    void BuildGrid(int trackingMode);
    // With the current tracking mode.
    void BuildGrid() override;
    void ShowNoTrackingModeView();
    void ShowObjectContourView();
    void ShowLedView();
    void ShowMarkerView();
    void ShowExtendedMarkerView();

    // ---- refresh and enabling (proptracker_update.cpp) ----
    void UpdateItems();
    void UpdateLedValues();
    void UpdateMarkerValues();
    void UpdateMarkerItemValues(int marker, int group);
    void UpdateObjectContourValues();
    void UpdateContourTreatmentItems();
    // The whole-body tracker has its background image: "Use Background" is enabled, the image's
    // Show and Delete buttons too, and the image row reads "Ready"; the grid is redrawn.
    void ShowBackgroundImageReady();
    void UpdateVisualizationValues();
    void UpdateLedConnectionValues();
    void UpdateMarkerConnectionValues();
    void RefreshLedSendButton(shell::CQVXCustomColorCheckBoxButtonItem* item, int led);
    void RefreshMarkerSendButton(shell::CQVXCustomColorCheckBoxButtonItem* item, int marker);
    void RefreshMarkerSendButtons();
    void RefreshExtendedMarkerSendButtons();
    void LockItems();
    void UnlockItems();
    void LockObjectSelection();
    void UnlockObjectSelection();
    void LockForRecordedSessions();
    void ApplyRecordedSessionLock();

    // ---- value changes (proptracker_changes.cpp) ----
    // Notifications are handled only while the source exists, and not while the window writes
    // its own rows.
    LRESULT OnGridNotify(WPARAM code, LPARAM lParam) override;
    void OnSelectionChanged(ui::CPropertyGridItem* item) override;
    void OnItemValueChanged(ui::CPropertyGridItem* item) override;
    void OnEditChanged(ui::CPropertyGridInplaceEdit* edit) override;
    void OnBodyTrackerItemChanged(ui::CPropertyGridItem* item);
    void OnVisualizationItemChanged(ui::CPropertyGridItem* item);

    // ---- LED and marker changes (proptracker_objects.cpp) ----
    void OnLedPropertyChanged(ui::CPropertyGridItem* item);
    void OnMarkerPropertyChanged(ui::CPropertyGridItem* item);
    void OnLedColorGroupChanged(ui::CPropertyGridItem* item);
    void OnMarkerGroupChanged(ui::CPropertyGridItem* item);
    void OnLedItemChanged(shell::CQVXCustomColorCheckBoxButtonItem* item, int led);
    void OnMarkerItemChanged(shell::CQVXCustomColorCheckBoxButtonItem* item, int marker);
    void ApplyDefaultMarkerColor(int marker, int group, shell::CQVXCustomColorCheckBoxButtonItem* item);
    // Lets the user pick the item's colour on the source's video; false when picking was not
    // possible (no video view) or was cancelled.
    bool PickColorFromVideo(shell::CQVXCustomColorCheckBoxItem* item);
    void OnLedTrackColorChanged(shell::CQVXCustomColorCheckBoxItem* item, int led);
    void OnMarkerTrackColorChanged(shell::CQVXCustomColorCheckBoxItem* item, int marker);
    // After a chosen track colour of object i: the 3D view's colour, and in the experiment
    // editions while nothing records, the group track view and the object record.
    void AfterTrackColorChosen(shell::CQVXCustomColorCheckBoxItem* item, int i, std::uint16_t record);
    void PropagateLedActive(int led, bool state);
    void PropagateMarkerActive(int marker, bool state);
    void UpdateHsvIntersectionItems();
    void UpdateMarkerHsvItems(int marker, int group);
    void EnableLedSendButtons();
    void UpdateMarkerSendButtons();

    // ---- connections (proptracker_connections.cpp) ----
    void OnLedConnectionItemChanged(ui::CPropertyGridItem* item);
    void OnMarkerConnectionItemChanged(ui::CPropertyGridItem* item);
    void AddLedConnection();
    void AddMarkerConnection();
    void RemoveLedConnection();
    void RemoveMarkerConnection();
    void RemoveLedConnectionItems();
    void RemoveMarkerConnectionItems();

    // ---- helpers ----
    // The row with that id, null when the grid holds none.
    ui::CPropertyGridItem* Item(int group, int index, int number) const;
    template <class T>
    T* ItemAs(int group, int index, int number) const
    {
        return dynamic_cast<T*>(Item(group, index, number));
    }
    // The source's processor, null when the source or its processor does not exist.
    QVX_SourceProcessor* Processor() const;
    bool SourceExists() const;

    // Photometry highlighting of a new row.
    void Highlight(ui::CPropertyGridItem* item) const;

private:
    // Writes of the pane's own rows run the rows' value-changed path; while this counts, the
    // notifications they send are not user changes and are ignored.
    class Quiet;
    int m_quiet = 0;

    bool m_itemsBuilt = false;
    // LockItems switched "Fill All Objects" off; UnlockItems switches it on again.
    bool m_restoreFillAll = false;
    int m_selectedMarkerConnection = -1;
    int m_selectedLedConnection = -1;

    // proptracker_objects.cpp / proptracker_changes.cpp helpers.
    void AddConnectionCommon(bool leds);
    void RemoveConnectionCommon(bool leds);
    void RemoveConnectionItemsCommon(bool leds);
    void OnConnectionItemChangedCommon(ui::CPropertyGridItem* item, bool leds);
    void AddConnectionItemsCommon(bool leds, int i);
    void ClearConnectionItemsCommon(bool leds);
    void UpdateConnectionValuesCommon(bool leds);
    // A colour choice on `item`: the colour dialog from `current`; on OK `apply` writes the
    // colour under the lock and the swatch shows it. False when cancelled.
    bool ChooseColor(shell::CQVXCustomColorCheckBoxItem* item, QVX_Rgb current,
                     const std::function<void(QVX_SourceProcessor&, QVX_Rgb)>& apply);
    // The message boxes and the colour dialog (the grid's prompts, else Qt's dialogs).
    ui::Prompts& Prompts() const;
    // Record R of the current overlay for this source (experiment editions only).
    void WriteRecord(std::uint16_t type, int key2 = -1) const;
    // The send-button rule at creation.
    void ApplySendButtonRule(shell::CQVXCustomColorCheckBoxButtonItem* item, const std::string& tooltip, bool keepWithoutRule);
    // Source 0 is a camera source whose coordinate-sending mode is not 2.
    bool SendButtonsVisible() const;
    bool IsVideoOpen() const;
    void SetCheckQuiet(shell::CQVXCustomCheckBoxItem* item, bool check);
    void InvalidateGrid() const;
    ui::CPropertyGrid& Grid() { return GetGrid(); }
    ui::CPropertyGridUpdateContext& Context() { return GetUpdateContext(); }
    // The tracking-events pane of the source rebuilds its connection choices.
    void RefreshEventConnectionChoices(bool leds) const;
    // The events and zones panes of source s refresh their tracked-object choices.
    void RefreshObjectChoices(int source) const;
};

class CPropPaneTracker : public CPropPaneFrame<CPropWndTracker> {
public:
    // paneId must be one of the Tracking ids (901, 902, 916-921).
    explicit CPropPaneTracker(int paneId);
    ~CPropPaneTracker() override;

protected:
    // Makes every row with the sources suspended and, when the source exists, writes the values
    // and shows the rows of the current tracking mode.
    void FillClient() override;
};
