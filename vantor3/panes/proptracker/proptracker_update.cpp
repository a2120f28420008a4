// CPropWndTracker: writing the processor's values into the rows, the send-coordinates buttons,
// and the enabling operations (locked, object selection locked, unlocked).
//
// Locking switches "Fill All Objects" off in the processor while the pane is locked (filling the
// contours of every object found is not wanted while recording); the window remembers that it
// did and switches it on again when the pane is unlocked, so the user's setting survives a
// recording.
#include "vantor3/panes/proptracker/proptracker_internal.h"

#include "platform/win/heldlock.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/panes/proptracker/trackerlogic.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace shell;
using namespace trk;

namespace {

// The enable operation of the program's rows (choices have their own), the kit's read-only flag
// for plain rows.
void EnableRow(ui::CPropertyGridItem* item, bool enable)
{
    // Null is accepted, so callers can pass the result of a row lookup straight in and rows that
    // do not exist are passed over.
    if (item == nullptr)
        return;
    if (auto* custom = dynamic_cast<CQVXCustomGridItem*>(item))
        custom->Enable(enable);
    else if (auto* choice = dynamic_cast<CQVXCustomEnumItem*>(item))
        choice->Enable(enable);
    else
        item->SetReadOnly(!enable);
}

// Sliders hold floating-point values. SliderInt reads them back by truncation, which returns the
// same whole number as long as a float holds it exactly, that is up to 16,777,216.
void SetSlider(ui::CPropertyGridItem* item, int value)
{
    if (auto* s = dynamic_cast<CQVXCustomSliderItem*>(item))
        s->SetValue(static_cast<float>(value));
}

// Takes the number of the choice, not the processor's value. The callers convert first: a contour
// treatment stored as 0 is passed as 1.
void SetChoice(ui::CPropertyGridItem* item, int value)
{
    if (auto* e = dynamic_cast<CQVXCustomEnumItem*>(item))
        e->SetEnum(value);
}

void Show(ui::CPropertyGridItem* item, bool shown)
{
    // The two being equal means that the row is in the opposite state to the one wanted, so
    // SetHidden is called only for a real change. A hidden row to be shown gives true == true and
    // is revealed; a visible row to be shown gives false == true and is left alone.
    if (item != nullptr && item->IsHidden() == shown)
        item->SetHidden(!shown);
}

// Every row of a marker: the "Marker %d" row, its rows and theirs, except the colours under
// "Mrk %d Visualizations".
template <class F>
void ForMarkerTree(const CPropWndTracker& w, F f)
{
    // The function gets the marker, its children and their children. The visualizations row itself
    // is passed too, but the continue skips what lies below it, so locking a marker leaves its
    // drawing colours as they were.
    for (int m = 0; m < kMarkerCount; ++m) {
        ui::CPropertyGridItem* marker = w.Item(MarkerGroup(m), m, kMarker);
        if (marker == nullptr)
            continue;
        f(marker);
        for (int i = 0; i < marker->GetChildCount(); ++i) {
            ui::CPropertyGridItem* child = marker->GetChild(i);
            f(child);
            if (trk::NumberOf(child->GetID()) == kMarkerVisualizations)
                continue;
            for (int j = 0; j < child->GetChildCount(); ++j)
                f(child->GetChild(j));
        }
    }
}

// Applies f to the direct children of a category row; deeper rows are not visited. The category
// itself is found with index 0 and its group number used as the row number, and a group that does
// not exist is skipped.
template <class F>
void ForCategoryRows(const CPropWndTracker& w, int group, F f)
{
    if (ui::CPropertyGridItem* cat = w.Item(group, 0, group))
        for (int i = 0; i < cat->GetChildCount(); ++i)
            f(cat->GetChild(i));
}

} // namespace

// ---- UpdateItems ---------------------------------------------------------------------------------

void CPropWndTracker::UpdateItems()
{
    // The quiet state is a counter, so the Quiet objects in the functions called below nest inside
    // this one. Notifications stay ignored until the outermost object is gone.
    Quiet quiet(*this);
    const bool experiment = IsExperimentEdition();
    QVX_ExperimentList& list = MainExperimentList();
    PaneRefreshGuard guard;  // experiment editions: raised here, back as it was at the end
    if (m_itemsBuilt) {
        if (QVX_SourceProcessor* p = Processor()) {
            // One hold of the processor for all the values read below: taken once per value, the
            // lock was won back by a tracking thread that holds it for each frame, and the window
            // stood still while the pane waited for every single value.
            win::Held hold(p->GetLock());
            // These calls do not only read: the LED and marker parts can switch on an object that
            // a dynamic zone uses. They therefore belong inside the hold, which ends before the
            // locking part below takes the processor lock for itself.
            UpdateLedValues();
            UpdateMarkerValues();
            UpdateObjectContourValues();
            UpdateVisualizationValues();
        }
        const int s = GetSourceIndex();
        // A recording that holds the source (its own; in the experiment editions any) keeps
        // its rows read-only, as the frame's run lock made them.
        if (!AreSourceRowsEditable(s)) {
            LockItems();
        } else if (experiment) {
            // With recorded sessions the lock depends on the video: cameras freeze the choice of
            // objects, files freeze the tracking settings while viewing or analysing and the
            // choice of objects while adding sessions. In any other state the rows keep their
            // enabling. Without recorded sessions everything is unlocked. Editions without
            // experiments do not get here, so an editable source's rows are not re-enabled by this
            // function.
            if (list.CurrentExperimentHasRecordedSessions()) {
                const VideoConfigState& config = TheVideoConfig();
                if (config.IsCameras())
                    LockObjectSelection();
                else if (config.IsFiles()) {
                    if (list.IsViewingOrAnalyzing())
                        LockForRecordedSessions();
                    else if (list.IsAddingSessions())
                        LockObjectSelection();
                }
                InvalidateGrid();
            } else {
                UnlockItems();
                InvalidateGrid();
            }
        }
    }
}

void CPropWndTracker::UpdateLedValues()
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    Quiet quiet(*this);
    auto prop = [this](int number) { return Item(kGroupLedProps, 0, number); };
    const bool pure = p->IsAutoLedColors();
    SetCheckQuiet(dynamic_cast<CQVXCustomCheckBoxItem*>(prop(kPureColors)), pure);
    SetCheckQuiet(dynamic_cast<CQVXCustomCheckBoxItem*>(prop(kLedFilterDetails)), p->IsLedDetailFilterOn());
    // LED 0 can stand for all of them because OnLedPropertyChanged stores the same threshold for
    // each LED.
    SetSlider(prop(kLedThreshold), p->GetLedThreshold(0));
    SetSlider(prop(kLedMinSize), p->GetLedMinArea());
    SetSlider(prop(kLedMaxSize), p->GetLedMaxArea());
    for (int i = 0; i < kLedCount; ++i) {
        auto* led = ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupLedColors, i, kLed);
        // With pure colours on, the preset is shown even if the stored target colour is a
        // different one, so the swatch agrees with the "pure colours" tick.
        SetSwatch(led, pure ? GetPureLedColor(i) : p->GetLedTargetColor(i));
        // RefreshLedSendButton does not test the source itself, so the test is made here; the
        // marker counterpart has it built in.
        if (GetSourceIndex() == 0)
            RefreshLedSendButton(led, i);
        bool active = p->IsLedActive(i);
        // A dynamic zone needs its LED, so an LED found off is switched on here, which means that
        // a refresh can change the processor and not just the rows. This goes with
        // OnLedItemChanged, which refuses to switch such an LED off.
        if (!active && HasDynamicZoneForLed(*p, i)) {
            p->SetLedActive(i, true);
            active = true;
        }
        SetCheckQuiet(led, active);
        SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(kGroupLedColors, i, kLedTrack), p->GetLedTrackColor(i));
        SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(kGroupLedColors, i, kLedCG), p->GetLedCGColor(i));
        SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(kGroupLedColors, i, kLedContour), p->GetLedContourColor(i));
        SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(kGroupLedColors, i, kLedFill), p->GetLedContourFillColor(i));
    }
    if (IsConnectionAwareEdition())
        UpdateLedConnectionValues();
}

void CPropWndTracker::UpdateMarkerValues()
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    Quiet quiet(*this);
    SetCheckQuiet(ItemAs<CQVXCustomCheckBoxItem>(kGroupMarkerProps, 0, kDefaultColors), p->IsAutoMarkerColors());
    SetSlider(Item(kGroupMarkerProps, 0, kMarkerFilterDetails), p->GetMarkerDetailFilter());
    const bool aware = IsConnectionAwareEdition();
    // Markers below kFirstMarkerOfGroup8 are refreshed in every edition, the later ones only in
    // the connection-aware editions.
    for (int m = 0; m < kMarkerCount; ++m)
        if (m < kFirstMarkerOfGroup8 || aware)
            UpdateMarkerItemValues(m, MarkerGroup(m));
    if (aware) {
        UpdateHsvIntersectionItems();
        UpdateMarkerConnectionValues();
    }
}

void CPropWndTracker::UpdateMarkerItemValues(int m, int g)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    Quiet quiet(*this);
    auto* marker = ItemAs<CQVXCustomColorCheckBoxButtonItem>(g, m, kMarker);
    QVX_Rgb color = p->GetMarkerTargetColor(m);
    QVX_Rgb preset;
    // The stored target colour is replaced only when automatic colours are on and the marker has a
    // preset. A marker without a preset shows its stored colour in both modes.
    if (p->IsAutoMarkerColors() && GetDefaultMarkerColor(m, &preset))
        color = preset;
    SetSwatch(marker, color);
    SetSlider(Item(g, m, kMarkerMinSize), p->GetMarkerMinArea(m));
    SetSlider(Item(g, m, kMarkerMaxSize), p->GetMarkerMaxArea(m));
    if (GetSourceIndex() == 0)
        RefreshMarkerSendButton(marker, m);
    SetSlider(Item(g, m, kMarkerThreshold), p->GetMarkerThreshold(m));
    bool active = p->IsMarkerActive(m);
    // The rule for LEDs applies here as well: a marker used by a dynamic zone is switched on in
    // the processor before its tick is written, so that the two agree.
    if (!active && HasDynamicZoneForMarker(*p, m)) {
        p->SetMarkerActive(m, true);
        active = true;
    }
    SetCheckQuiet(marker, active);
    UpdateMarkerHsvItems(m, g);
    SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(g, m, kMarkerTrack), p->GetMarkerTrackColor(m));
    SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(g, m, kMarkerCG), p->GetMarkerCGColor(m));
    SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(g, m, kMarkerContour), p->GetMarkerContourColor(m));
    SetSwatch(ItemAs<CQVXCustomColorCheckBoxItem>(g, m, kMarkerFill), p->GetMarkerContourFillColor(m));
}

void CPropWndTracker::UpdateObjectContourValues()
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    Quiet quiet(*this);
    auto body = [this](int number) { return Item(kGroupBody, 0, number); };
    const int type = p->GetObjectBackgroundType();
    // The stored types 0 and 1 are the choices 1 and 2. For any other type the row keeps the
    // choice it had.
    if (type == 0 || type == 1)
        SetChoice(body(kObjectVsBackground), type + 1);
    SetSlider(body(kBodyThreshold), p->GetBodyThreshold());
    // The description text contains the threshold and depends on the polarity, so it is built
    // again at each refresh together with the slider.
    if (ui::CPropertyGridItem* threshold = body(kBodyThreshold))
        threshold->SetDescription(BodyThresholdDescription(*p));
    UpdateContourTreatmentItems();
    SetSlider(body(kBodyMinSize), p->GetBodyMinArea());

    if (auto* motion = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(body(kMotionMeasure))) {
        if (GetSourceIndex() == 0 && motion->HasSendButton()) {
            motion->ShowSendButton(SendButtonsVisible());
            motion->SetSendActive(p->IsMotionMeasureSentToMmf());
        }
        SetCheckQuiet(motion, p->IsMotionMeasureOn());
    }
    const bool image = p->IsTrackerSetUp();
    // Without a background image the row for using it is disabled, buttons 2 and 3 of the image
    // box are off and the box reads "No image". Button 1 is not touched here.
    if (auto* use = dynamic_cast<CQVXCustomCheckBoxItem*>(body(kUseBackground))) {
        use->Enable(image);
        SetCheckQuiet(use, p->GetBackgroundUse() != 0);
    }
    // Whether the object is darker or brighter does not matter while the difference from the
    // background image decides, so the row is hidden for any non-zero use.
    Show(body(kObjectVsBackground), p->GetBackgroundUse() == 0);
    if (auto* box = dynamic_cast<CQVXCustom3ButtonBoxItem*>(body(kBackgroundImage))) {
        box->EnableButton(2, image);
        box->EnableButton(3, image);
        box->SetValue(image ? "Ready" : "No image");
    }
}

void CPropWndTracker::ShowBackgroundImageReady()
{
    // Brings just the rows that depend on the image into the state UpdateObjectContourValues gives
    // them when there is one, without reading the other values again. The repaint is requested
    // even if the rows were not built yet.
    if (m_itemsBuilt) {
        Quiet quiet(*this);
        if (auto* use = ItemAs<CQVXCustomCheckBoxItem>(kGroupBody, 0, kUseBackground))
            use->Enable(true);
        if (auto* box = ItemAs<CQVXCustom3ButtonBoxItem>(kGroupBody, 0, kBackgroundImage)) {
            box->EnableButton(2, true);
            box->EnableButton(3, true);
            box->SetValue("Ready");
        }
    }
    InvalidateGrid();
}

void CPropWndTracker::UpdateContourTreatmentItems()
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    Quiet quiet(*this);
    ui::CPropertyGridItem* detail = Item(kGroupBody, 0, kDetailFilter);
    ui::CPropertyGridItem* close = Item(kGroupBody, 0, kCloseContour);
    // Both sliders are written even if their rows are hidden, so that a row revealed below already
    // shows the current value.
    SetSlider(detail, p->GetBodyDetailFilter());
    SetSlider(close, p->GetBodyCloseContourLevel());
    ui::CPropertyGridItem* treatment = Item(kGroupBody, 0, kContourTreatment);
    // The choice is one above the stored treatment, and only the slider that belongs to it is
    // shown: none for 0, the detail filter for 2. Treatments 1 and 3 share the close-contour row,
    // so each has to set the caption; otherwise a change from 3 to 1 would leave "Advanced Filter"
    // above a contour-closing level. An unknown treatment leaves the choice and the visible rows
    // alone.
    switch (p->GetContourTreatment()) {
    case 0:
        SetChoice(treatment, 1);
        Show(detail, false);
        Show(close, false);
        break;
    case 1:
        SetChoice(treatment, 2);
        Show(detail, false);
        Show(close, true);
        if (close != nullptr)
            close->SetCaption("\t     Close Contour");
        break;
    case 2:
        SetChoice(treatment, 3);
        Show(detail, true);
        Show(close, false);
        break;
    case 3:
        SetChoice(treatment, 4);
        Show(detail, false);
        Show(close, true);
        if (close != nullptr)
            close->SetCaption("\t     Advanced Filter");
        break;
    default:
        break;
    }
}

void CPropWndTracker::UpdateVisualizationValues()
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    Quiet quiet(*this);
    auto vis = [this](int number, int index = 0) { return Item(kGroupVisualization, index, number); };
    auto check = [&](int number, bool on, int index = 0) {
        SetCheckQuiet(dynamic_cast<CQVXCustomCheckBoxItem*>(vis(number, index)), on);
    };
    auto swatch = [&](int number, QVX_Rgb c) { SetSwatch(dynamic_cast<CQVXCustomColorCheckBoxItem*>(vis(number)), c); };

    const int mode = CurrentTrackingMode();
    if (ui::CPropertyGridItem* cat = vis(kGroupVisualization)) {
        // Modes 3 and 4 share a caption. A mode not listed, such as the 0 returned without a
        // controller, gives null and keeps the present caption. The comparison below avoids
        // setting a caption that is already there.
        const char* caption = mode == 2 ? "LED Visualizations"
                              : (mode == 3 || mode == 4) ? "Marker Visualizations"
                              : mode == 1 ? "Whole Body Visualizations"
                                          : nullptr;
        if (caption != nullptr && cat->GetCaption() != caption)
            cat->SetCaption(caption);
    }
    // Several settings have two rows, one of them with a colour. Both get the same flag, so after
    // a refresh the pairs for track, CG, contour and fill cannot show different states.
    check(kVisConnectPointsColor, p->IsTrackShown());
    swatch(kVisConnectPointsColor, p->GetBodyTrackColor());
    check(kVisConnectPoints, p->IsTrackShown());
    check(kVisShowPoints, p->AreTrackPointsShown());
    const bool whole = p->IsWholeTrackShown();
    check(kVisStaticZoneColor, p->IsTrackColoredByZone());
    // Colouring by zone is offered only when there is a zone and the whole track is shown. With
    // two zones and a limited portion, 2 > 0 holds but whole is false, so this row is hidden and
    // the row for the number of points is shown instead.
    Show(vis(kVisStaticZoneColor), p->GetZoneCount() > 0 && whole);
    SetChoice(vis(kVisTrackPortion), whole ? 1 : 2);
    Show(vis(kVisPointsToShow), !whole);
    SetSlider(vis(kVisPointsToShow), p->GetTrackPointCount());
    check(kVisShowConnections, p->AreConnectionsShown());
    check(kVisTrackingWindow, p->IsTrackingWindowShown());
    swatch(kVisTrackingWindow, p->GetTrackingWindowColor());
    check(kVisCG, p->IsCGShown());
    check(kVisCGColor, p->IsCGShown());
    swatch(kVisCGColor, p->GetBodyCGColor());
    if (GetSourceIndex() == 0)
        if (auto* cg = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(vis(kVisCGColor)); cg != nullptr && cg->HasSendButton()) {
            cg->ShowSendButton(SendButtonsVisible());
            cg->SetSendActive(p->IsBodyCGSentToMmf());
        }
    check(kVisAvCG, p->IsAvCGShown());
    swatch(kVisAvCG, p->GetAvCGColor());
    for (int i = 0; i < kLedCount; ++i)
        check(kVisLedInAvCG, p->IsLedInAvCG(i), i);
    for (int m = 0; m < kMarkerCount; ++m)
        check(kVisMarkerInAvCG, p->IsMarkerInAvCG(m), m);
    const int shape = p->GetCGShape();
    // Shapes 0 to 4 become the choices 1 to 5; a value outside that range leaves the choice as it
    // is.
    if (shape >= 0 && shape <= 4)
        SetChoice(vis(kVisCGShape), shape + 1);
    // The processor keeps half the size the row shows, so the row shows twice the stored value
    // (showing the stored half would halve the size at every refresh and edit).
    SetSlider(vis(kVisCGSize), 2 * p->GetCGSize());
    check(kVisContour, p->IsContourShown());
    check(kVisContourColor, p->IsContourShown());
    swatch(kVisContourColor, p->GetBodyContourColor());
    check(kVisFillContour, p->IsContourFilled());
    check(kVisFillContourColor, p->IsContourFilled());
    swatch(kVisFillContourColor, p->GetBodyFillContourColor());
    check(kVisFillAll, p->AreAllContoursFilled());
    swatch(kVisFillAll, p->GetFillAllContoursColor());
}

void CPropWndTracker::UpdateLedConnectionValues() { UpdateConnectionValuesCommon(true); }
void CPropWndTracker::UpdateMarkerConnectionValues() { UpdateConnectionValuesCommon(false); }

// LED and marker connections are laid out alike, so one function serves both and the flag picks
// the list, the group and the row numbers.
void CPropWndTracker::UpdateConnectionValuesCommon(bool leds)
{
    QVX_SourceProcessor* p = Processor();
    if (p == nullptr || !m_itemsBuilt)
        return;
    const CMrkConnect& list = leds ? p->GetLedConnections() : p->GetMarkerConnections();
    const int group = leds ? kGroupLedConnections : kGroupMarkerConnections;
    Quiet quiet(*this);
    // Goes by the processor's list and neither adds nor removes rows. Rows beyond the count are
    // not touched, and a connection without rows is passed over because the casts give null.
    for (int i = 0; i < list.GetCount(); ++i) {
        std::uint8_t r = 0, g = 0, b = 0;
        list.GetConnectionColor(i, r, g, b);
        if (auto* color = ItemAs<CQVXCustomColorCheckBoxItem>(group, i, leds ? kLedConnectionColor : kMarkerConnectionColor))
            color->SetColor(r, g, b);
        SetChoice(Item(group, i, leds ? kLedConnectionEnd1 : kMarkerConnectionEnd1), EndpointChoice(list.GetConnectionMarker1(i)));
        SetChoice(Item(group, i, leds ? kLedConnectionEnd2 : kMarkerConnectionEnd2), EndpointChoice(list.GetConnectionMarker2(i)));
    }
}

// ---- send buttons ----------------------------------------------------------------------------------

bool CPropWndTracker::SendButtonsVisible() const
{
    QVX_Source* source = GetSource(GetSourceIndex());
    QVX_SourceProcessor* p = Processor();
    // A missing source or processor counts as not visible, so the buttons are then hidden. For a
    // camera source the send mode decides, and mode 2 hides them.
    return source != nullptr && p != nullptr && source->GetSourceType() == kSourceTypeCamera && p->GetSendCoordsMode() != 2;
}

void CPropWndTracker::RefreshLedSendButton(CQVXCustomColorCheckBoxButtonItem* item, int led)
{
    QVX_SourceProcessor* p = Processor();
    if (item == nullptr || p == nullptr || !m_itemsBuilt)
        return;
    // A row without a send button is left alone, but the enabling of the LED buttons below still
    // runs.
    if (item->HasSendButton()) {
        item->ShowSendButton(SendButtonsVisible());
        item->SetSendActive(p->IsLedCGSentToMmf(led));
    }
    EnableLedSendButtons();
}

void CPropWndTracker::RefreshMarkerSendButton(CQVXCustomColorCheckBoxButtonItem* item, int marker)
{
    QVX_SourceProcessor* p = Processor();
    if (item == nullptr || p == nullptr || !m_itemsBuilt)
        return;
    // The source is part of the condition, so on a source other than 0 the button is hidden, not
    // just left unrefreshed. The sent flag is written only to a button that is shown.
    const bool visible = GetSourceIndex() == 0 && SendButtonsVisible() && item->HasSendButton();
    item->ShowSendButton(visible);
    if (visible)
        item->SetSendActive(p->IsMarkerCGSentToMmf(marker));
    UpdateMarkerSendButtons();
}

void CPropWndTracker::RefreshMarkerSendButtons()
{
    const CVantorEdition& e = Edition();
    const bool dj = e.HasEditionFlagDOrJ();
    // Orbin-linked and photometry systems without the D or J flag stop before
    // kFirstMarkerOfGroup8; the flag adds the remaining markers.
    if (dj || e.IsOrbinLinked() || e.IsPhotometrySystem())
        for (int m = 0; m < kFirstMarkerOfGroup8; ++m)
            RefreshMarkerSendButton(ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupMarkerColors, m, kMarker), m);
    if (dj)
        for (int m = kFirstMarkerOfGroup8; m < kMarkerCount; ++m)
            RefreshMarkerSendButton(ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupMoreMarkerColors, m, kMarker), m);
}

void CPropWndTracker::RefreshExtendedMarkerSendButtons()
{
    if (GetSourceIndex() != 0)
        return;
    // Goes through all markers whatever the edition; for a row that does not exist the item is
    // null and RefreshMarkerSendButton returns at once.
    for (int m = 0; m < kMarkerCount; ++m)
        RefreshMarkerSendButton(ItemAs<CQVXCustomColorCheckBoxButtonItem>(MarkerGroup(m), m, kMarker), m);
}

// ---- enabling --------------------------------------------------------------------------------------

void CPropWndTracker::LockItems()
{
    // Changes which rows can be edited and, of the values, only the fill-all setting. It can run
    // again while the pane is already locked, as it does at each UpdateItems during a recording.
    if (!m_itemsBuilt)
        return;
    Quiet quiet(*this);
    auto body = [this](int number) { return Item(kGroupBody, 0, number); };
    for (int number : {kObjectVsBackground, kContourTreatment, kBackgroundImage, kUseBackground, kBodyThreshold,
                       kCloseContour, kDetailFilter, kBodyMinSize, kNoseAndTail, kMotionMeasure})
        EnableRow(body(number), false);
    for (int group : {kGroupLedProps, kGroupLedColors, kGroupMarkerProps})
        ForCategoryRows(*this, group, [](ui::CPropertyGridItem* row) { EnableRow(row, false); });
    ForMarkerTree(*this, [](ui::CPropertyGridItem* row) { row->SetReadOnly(true); });

    QVX_SourceProcessor* p = Processor();
    EnableRow(Item(kGroupLedConnections, 0, kLedAddRemove), false);
    EnableRow(Item(kGroupMarkerConnections, 0, kMarkerAddRemove), false);
    // Each connection has its own two end rows, so their number comes from the processor's lists.
    // Without a processor they are left as they are.
    if (p != nullptr) {
        for (int i = 0; i < p->GetLedConnections().GetCount(); ++i) {
            EnableRow(Item(kGroupLedConnections, i, kLedConnectionEnd1), false);
            EnableRow(Item(kGroupLedConnections, i, kLedConnectionEnd2), false);
        }
        for (int i = 0; i < p->GetMarkerConnections().GetCount(); ++i) {
            EnableRow(Item(kGroupMarkerConnections, i, kMarkerConnectionEnd1), false);
            EnableRow(Item(kGroupMarkerConnections, i, kMarkerConnectionEnd2), false);
        }
        QVX_ProcessorLock lock(*p);
        // The flag is raised here but never cleared. At a second lock the processor already
        // reports false, the block is skipped and the true from the first lock survives. Copying
        // the processor's state into the flag each time would overwrite it with false, and the
        // user's setting would not come back at unlocking.
        if (p->AreAllContoursFilled()) {
            m_restoreFillAll = true;
            p->SetAllContoursFilled(false);
        }
    }
    auto vis = [this](int number, int index = 0) { return Item(kGroupVisualization, index, number); };
    if (auto* fill = dynamic_cast<CQVXCustomCheckBoxItem*>(vis(kVisFillAll))) {
        fill->Enable(false);
        // The tick follows the processor, where the setting is now off. It is removed quietly, so
        // that this does not count as the user switching the setting off.
        if (fill->GetCheck())
            SetCheckQuiet(fill, false);
    }
    // These drawing rows are disabled only for video files outside retrack mode, and a missing
    // processor counts as outside it. With cameras they are not touched, so they can still be used
    // during a recording.
    if (TheVideoConfig().IsFiles() && !(p != nullptr && p->IsRetrackMode()))
        for (int number : {kVisContourColor, kVisFillContourColor, kVisContour, kVisFillContour, kVisConnectPointsColor,
                           kVisTrackingWindow})
            EnableRow(vis(number), false);
    // Only the send part is disabled; the colour part of the row is left as it was.
    if (auto* cg = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(vis(kVisCGColor)))
        cg->EnableSend(false);
    for (int i = 0; i < kLedCount; ++i)
        EnableRow(vis(kVisLedInAvCG, i), false);
    for (int m = 0; m < kMarkerCount; ++m)
        EnableRow(vis(kVisMarkerInAvCG, m), false);
    InvalidateGrid();
}

void CPropWndTracker::UnlockItems()
{
    if (!m_itemsBuilt)
        return;
    Quiet quiet(*this);
    QVX_SourceProcessor* p = Processor();
    const bool image = p != nullptr && p->IsTrackerSetUp();
    auto body = [this](int number) { return Item(kGroupBody, 0, number); };
    EnableRow(body(kObjectVsBackground), true);
    // The box is enabled as a whole first and its buttons after that, so that buttons 2 and 3 end
    // up following the presence of an image. The row for using the image depends on it in the same
    // way.
    if (auto* box = dynamic_cast<CQVXCustom3ButtonBoxItem*>(body(kBackgroundImage))) {
        box->Enable(true);
        box->EnableButton(2, image);
        box->EnableButton(3, image);
    }
    EnableRow(body(kUseBackground), image);
    for (int number : {kBodyThreshold, kContourTreatment, kCloseContour, kDetailFilter, kBodyMinSize, kNoseAndTail,
                       kMotionMeasure})
        EnableRow(body(number), true);
    for (int group : {kGroupLedProps, kGroupLedColors, kGroupMarkerProps})
        ForCategoryRows(*this, group, [](ui::CPropertyGridItem* row) { EnableRow(row, true); });
    ForMarkerTree(*this, [](ui::CPropertyGridItem* row) { row->SetReadOnly(false); });
    // The display row of the HSV intersections stays without editors.
    RefreshMarkerSendButtons();
    RefreshExtendedMarkerSendButtons();

    EnableRow(Item(kGroupLedConnections, 0, kLedAddRemove), true);
    EnableRow(Item(kGroupMarkerConnections, 0, kMarkerAddRemove), true);
    if (p != nullptr) {
        for (int i = 0; i < p->GetLedConnections().GetCount(); ++i) {
            EnableRow(Item(kGroupLedConnections, i, kLedConnectionEnd1), true);
            EnableRow(Item(kGroupLedConnections, i, kLedConnectionEnd2), true);
        }
        for (int i = 0; i < p->GetMarkerConnections().GetCount(); ++i) {
            EnableRow(Item(kGroupMarkerConnections, i, kMarkerConnectionEnd1), true);
            EnableRow(Item(kGroupMarkerConnections, i, kMarkerConnectionEnd2), true);
        }
        // The setting goes back into the processor before the check box is handled below, because
        // the box takes its tick from there. In the other order it would stay empty while the
        // contours are filled.
        if (m_restoreFillAll) {
            QVX_ProcessorLock lock(*p);
            p->SetAllContoursFilled(true);
        }
    }
    // Cleared even without a processor, so that one lock is answered by at most one restore. Left
    // standing, it would switch filling on again at a later unlock, although the user may have
    // turned it off since.
    m_restoreFillAll = false;
    auto vis = [this](int number, int index = 0) { return Item(kGroupVisualization, index, number); };
    if (auto* fill = dynamic_cast<CQVXCustomCheckBoxItem*>(vis(kVisFillAll))) {
        fill->Enable(true);
        if (p != nullptr && p->AreAllContoursFilled())
            SetCheckQuiet(fill, true);
    }
    for (int number : {kVisContourColor, kVisFillContourColor, kVisContour, kVisFillContour, kVisConnectPointsColor,
                       kVisTrackingWindow})
        EnableRow(vis(number), true);
    if (auto* cg = dynamic_cast<CQVXCustomColorCheckBoxButtonItem*>(vis(kVisCGColor))) {
        cg->EnableColor(true);
        cg->EnableSend(true);
    }
    for (int i = 0; i < kLedCount; ++i)
        EnableRow(vis(kVisLedInAvCG, i), true);
    for (int m = 0; m < kMarkerCount; ++m)
        EnableRow(vis(kVisMarkerInAvCG, m), true);
    InvalidateGrid();
}

namespace {

// Visits the main row of each LED and marker; rows that do not exist or are of another kind are
// skipped.
template <class F>
void ForObjectItems(const CPropWndTracker& w, F f)
{
    for (int i = 0; i < kLedCount; ++i)
        if (auto* led = w.ItemAs<CQVXCustomColorCheckBoxButtonItem>(kGroupLedColors, i, kLed))
            f(led);
    for (int m = 0; m < kMarkerCount; ++m)
        if (auto* marker = w.ItemAs<CQVXCustomColorCheckBoxButtonItem>(MarkerGroup(m), m, kMarker))
            f(marker);
}

} // namespace

void CPropWndTracker::LockObjectSelection()
{
    if (!m_itemsBuilt)
        return;
    Quiet quiet(*this);
    // Begins with a fully unlocked pane, so that nothing from an earlier LockItems or
    // LockForRecordedSessions lingers and a remembered fill-all setting is restored. The motion
    // row and the objects' check boxes are taken back afterwards; in the other order UnlockItems
    // would enable the motion row again.
    UnlockItems();
    EnableRow(Item(kGroupBody, 0, kMotionMeasure), false);
    ForObjectItems(*this, [](CQVXCustomColorCheckBoxButtonItem* item) {
        // The row as a whole is enabled first and the check box taken back after it. The colour
        // stays selectable, so a target colour can still be adjusted while the set of tracked
        // objects is fixed.
        item->Enable(true);
        item->SetCheckEnabled(false);
        item->EnableColor(true);
    });
    InvalidateGrid();
}

void CPropWndTracker::UnlockObjectSelection()
{
    if (!m_itemsBuilt)
        return;
    Quiet quiet(*this);
    // Gives back just what LockObjectSelection took away, the motion row and the check boxes. It
    // does not call UnlockItems, so rows locked for another reason keep their state.
    EnableRow(Item(kGroupBody, 0, kMotionMeasure), true);
    ForObjectItems(*this, [](CQVXCustomColorCheckBoxButtonItem* item) {
        item->Enable(true);
        item->SetCheckEnabled(true);
        item->EnableColor(true);
    });
    InvalidateGrid();
}

void CPropWndTracker::LockForRecordedSessions()
{
    if (!m_itemsBuilt)
        return;
    Quiet quiet(*this);
    QVX_SourceProcessor* p = Processor();
    const bool image = p != nullptr && p->IsTrackerSetUp();
    auto body = [this](int number) { return Item(kGroupBody, 0, number); };
    // Connections, visualization rows and the fill-all setting are not touched by this lock,
    // unlike in LockItems, so it has nothing to remember for unlocking.
    EnableRow(body(kObjectVsBackground), false);
    if (auto* box = dynamic_cast<CQVXCustom3ButtonBoxItem*>(body(kBackgroundImage))) {
        const QVX_ExperimentList& list = MainExperimentList();
        if (TheVideoConfig().IsFiles() && list.IsViewingOrAnalyzing()) {
            // While files are viewed or analysed, an existing image leaves only button 2 enabled,
            // and without an image the whole box is disabled. In the other case the box works as
            // in UnlockItems, with buttons 2 and 3 following the image.
            if (image) {
                box->Enable(true);
                box->EnableButton(1, false);
                box->EnableButton(2, true);
                box->EnableButton(3, false);
            } else {
                box->Enable(false);
            }
        } else {
            box->Enable(true);
            box->EnableButton(1, true);
            box->EnableButton(2, image);
            box->EnableButton(3, image);
        }
    }
    for (int number : {kUseBackground, kBodyThreshold, kContourTreatment, kCloseContour, kDetailFilter, kBodyMinSize,
                       kMotionMeasure})
        EnableRow(body(number), false);
    for (int group : {kGroupLedProps, kGroupLedColors, kGroupMarkerProps})
        ForCategoryRows(*this, group, [](ui::CPropertyGridItem* row) { EnableRow(row, false); });
    ForMarkerTree(*this, [](ui::CPropertyGridItem* row) { row->SetReadOnly(true); });
    InvalidateGrid();
}

void CPropWndTracker::ApplyRecordedSessionLock()
{
    if (!m_itemsBuilt)
        return;
    const QVX_ExperimentList& list = MainExperimentList();
    // This function sets locks without refreshing values and has no unlocking branch of its own.
    // Without recorded sessions, or in a state not named below, the rows keep the enabling they
    // have.
    if (!list.CurrentExperimentHasRecordedSessions())
        return;
    const VideoConfigState& config = TheVideoConfig();
    if (config.IsCameras()) {
        LockObjectSelection();
    } else if (config.IsFiles()) {
        // Viewing as recorded and analysing are tested before adding sessions, so if both applied,
        // the stricter lock would win.
        if (list.IsViewingAsRecorded() || list.IsAnalyzing())
            LockForRecordedSessions();
        else if (list.IsAddingSessions())
            LockObjectSelection();
    }
}
