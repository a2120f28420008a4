// The rows of a photometry threshold event and of a tracking event, and the refresh of an
// event's target-dependent rows after a tracking-mode change.
#include "vantor3/panes/defevents/trackeventspropwnd.h"

#include <QSlider>  // propgriditems.h uses QSlider through a QPointer

#include "vantor3/core/packedid.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

using namespace defevents;

namespace {

// Row colours for the photometry systems. AddRow applies them together with black text; in the
// other systems AddRow sets no colours and a row keeps those it was created with.
constexpr COLORREF kValueBack = RGB(245, 254, 218);
constexpr COLORREF kCaptionBack = RGB(233, 254, 167);

// The null test comes first, so this can be asked when no trigger box object exists. An existing
// but closed box also gives false.
bool IsBoxOpen() { return g_pTrigBox != nullptr && g_pTrigBox->IsOpen(); }

// Adds a row to the category with its id, description and, in the photometry systems, the
// rows' colours.
template <class T>
T* AddRow(ui::CPropertyGridItem* cat, std::unique_ptr<T> row, int i, int code, const std::string& description)
{
    // The id carries both the event index and the row code, so the same kind of row in two events
    // gets two different ids. The code, not the caption, identifies a row: several captions, such
    // as "     Zone" and "     Left", occur twice within one event.
    row->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(code)));
    row->SetDescription(description);
    // Colours are set while the row is still owned here, before it is handed to the category.
    if (Edition().IsPhotometrySystem()) {
        row->SetValueTextColor(RGB(0, 0, 0));
        row->SetCaptionTextColor(RGB(0, 0, 0));
        row->SetValueBackColor(kValueBack);
        row->SetCaptionBackColor(kCaptionBack);
    }
    // Ownership moves to the category. The returned pointer does not own the row; callers use it
    // to add choices and set the selection afterwards.
    return cat->AddChildItem(std::move(row));
}

shell::CQVXCustomEnumItem* AddList(ui::CPropertyGridItem* cat, int i, int code, const std::string& caption,
                                   const std::string& description)
{
    // The list starts on kPleaseSelect and has no choices yet, not even the "Please Select" line.
    // The caller adds what the row needs.
    auto row = std::make_unique<shell::CQVXCustomEnumItem>(caption, kPleaseSelect);
    return AddRow(cat, std::move(row), i, code, description);
}

void AddChoices(shell::CQVXCustomEnumItem* row, std::initializer_list<const char*> texts)
{
    // The texts are numbered from 1 in the order given: {"Pulse", "Level"} becomes 1 and 2. The
    // SetEnum calls in this file rely on these numbers, so reordering or inserting a text means
    // changing the matching selections too.
    int data = 1;
    for (const char* t : texts)
        row->GetConstraints()->AddConstraint(t, data++);
}

shell::CQVXCustomSliderItem* AddSlider(ui::CPropertyGridItem* cat, int i, int code, const std::string& caption,
                                       float low, float high, int minPos, int maxPos, bool wholeNumbers,
                                       const std::string& description)
{
    // low and high go to the constructor as floats, while minPos and maxPos are whole slider
    // positions. The callers here pass the same bounds for both, for example -180.0 to 180.0 with
    // -180 to 180.
    auto row = std::make_unique<shell::CQVXCustomSliderItem>(caption, low, high, false);
    row->SetRange(minPos, maxPos);
    row->SetPageSize(10);
    row->SetOptionFlag(wholeNumbers);
    // A slider starts hidden because it applies to some targets and not to others. The rows are
    // built for every target, and ShowTargetItems is called later with the selected one.
    row->SetHidden(true);
    return AddRow(cat, std::move(row), i, code, description);
}

// The time threshold: three digits, the edit mask "000" with the prompt character '_'.
class CTimeThresholdItem : public shell::CQVXCustomGridItem {
public:
    using shell::CQVXCustomGridItem::CQVXCustomGridItem;
    // Turns the masked text into plain digits. "_12" becomes "12", "1_2" also becomes "12", and
    // leading zeros stay, so "007" is kept as it is. Any other character, including a minus sign,
    // makes the edit fail. The text is written just before the successful return, so a rejected
    // edit leaves the caller's string unchanged.
    bool OnAfterEdit(std::string& text) override
    {
        std::string digits;
        for (char c : text) {
            if (c == '_' || c == ' ')
                continue;
            if (c < '0' || c > '9')
                return false;
            digits += c;
        }
        // Three digits cap the threshold at 999 frames, even if the text did not come through the
        // mask.
        if (digits.size() > 3)
            return false;
        // An edit with nothing but prompt characters counts as 0 rather than as an error, so the
        // row does not end up empty.
        text = digits.empty() ? "0" : digits;
        return true;
    }
};

} // namespace

// The output rows (31, 32, 33) of event i, their trigger-box side effects and visibility.
void CTrackEventsPropWnd::ApplyOutputRows(int i)
{
    // The processor may be null while the event exists. The rows are then still updated, but with
    // neutral selections. Every row is looked up by its code and skipped if absent, so the method
    // can run again whenever the output settings change.
    QVX_SourceProcessor* p = Proc();
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    const bool hasSource = p != nullptr;
    if (shell::CQVXCustomEnumItem* out = ListRow(i, kOutput)) {
        // The list is rebuilt from empty on each call; without this a second call would add the
        // choices twice.
        out->GetConstraints()->RemoveAll();
        out->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
        int value = kPleaseSelect;
        // Output names are read from an open box. With a closed box the row shows "Please Select"
        // although the event keeps its stored line, and the signal rows further down still follow
        // that stored line.
        if (hasSource && IsBoxOpen()) {
            // The twelve outputs get the values 2 to 13. ChannelToIndex translates between a list
            // position and a box line, and is applied both to the names here and to the stored
            // line below.
            for (int k = 0; k < 12; ++k)
                out->GetConstraints()->AddConstraint(
                    g_pTrigBox->GetDigitalOutputName(QVX_TrigBox::ChannelToIndex(k)), k + 2);
            // A negative line means that the event has no output. It keeps "Please Select", as
            // does a line above 11.
            if (e->outputLine >= 0 && e->outputLine < 12)
                value = QVX_TrigBox::ChannelToIndex(e->outputLine) + 2;
        }
        out->SetEnum(value);
    }
    MarkOutputItem(i);
    const std::string& label = e->label;
    if (shell::CQVXCustomEnumItem* type = ListRow(i, kSignalType); type != nullptr && hasSource) {
        // The stored type counts from 0 and the list from 1, so pulse 0 selects 1 and level 1
        // selects 2.
        if (e->signalType == 0) {
            type->SetEnum(1);
            type->SetDescription(FormatText("Digital output signal for Event %s is a pulse", label.c_str()));
        } else if (e->signalType == 1) {
            type->SetEnum(2);
            if (e->outputLine < 0) {
                type->SetDescription(
                    FormatText("Digital output signal for Event %s is a continuous level.", label.c_str()));
            } else {
                // Without a box object the level is taken as 0, which gives the high-to-low text.
                // A level other than 0 or 1 leaves the description as it was.
                const int level = g_pTrigBox ? g_pTrigBox->GetDigitalOutputActiveLevel(e->outputLine) : 0;
                if (level == 0)
                    type->SetDescription(FormatText(
                        "Digital output signal for Event %s is a continuous level. It changes from high to low "
                        "when Event %s happens and stays low while the event is true",
                        label.c_str(), label.c_str()));
                else if (level == 1)
                    type->SetDescription(FormatText(
                        "Digital output signal for Event %s is a continuous level. It changes from low to high "
                        "when Event %s happens and stays high while the event is true",
                        label.c_str(), label.c_str()));
            }
        }
        // Refreshing the rows also sends the signal type to the box. The range test keeps "no
        // output" and lines above 11 away from the call. The lock covers this single call and is
        // released at the end of the block.
        if (g_pTrigBox != nullptr && e->outputLine >= 0 && e->outputLine < 12) {
            QVX_TrigBoxLock lock(*g_pTrigBox);
            g_pTrigBox->SetDigitalOutputMode(e->outputLine, e->signalType);
        }
    }
    // Without a source the fourth choice is selected, which is "1.0" second in the list the
    // callers add.
    if (shell::CQVXCustomEnumItem* pulse = ListRow(i, kPulseDuration))
        pulse->SetEnum(hasSource ? PulseChoiceOf(e->pulseDuration) : 4);
    if (g_pTrigBox != nullptr)
        g_pTrigBox->RequestPulseDuration(e->outputLine, static_cast<float>(e->pulseDuration));
    // Visibility follows the stored line and not the box: a line with type 0 shows both rows, a
    // line with type 1 shows the signal type and hides the duration, and no line hides both.
    const bool hasLine = e->outputLine >= 0;
    ShowRow(i, kSignalType, hasLine);
    ShowRow(i, kPulseDuration, hasLine && e->signalType == 0);
    // The selection above is made only when there is a source; this one also covers an event with
    // a line but no processor.
    if (hasLine)
        SetRowValue(i, kSignalType, e->signalType == 0 ? 1 : 2);
}

void CTrackEventsPropWnd::AddPhotometryEventRows(int i)
{
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    // A local copy, because l points into it and is used for the descriptions until the end of the
    // build.
    const std::string label = e->label;
    const char* l = label.c_str();
    const std::string title = FormatText("Event %s", l);
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory(title);
    cat->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), kCategory));
    cat->SetDescription(title);
    cat->Expand();

    auto name = std::make_unique<shell::CQVXCustomGridItem>("Name");
    name->SetValue(e->name);
    AddRow(cat, std::move(name), i, kName, FormatText("Name of Event %s", l));

    auto color = std::make_unique<shell::CQVXCustomColorCheckBoxItem>("Color");
    color->SetColor(static_cast<BYTE>(GetRValue(e->color)), static_cast<BYTE>(GetGValue(e->color)),
                    static_cast<BYTE>(GetBValue(e->color)));
    color->SetCheck(e->animated != 0);  // not in the grid yet: no notification
    AddRow(cat, std::move(color), i, kColor, FormatText("Animation color for Event %s", l));

    // For a photometry event the fiber is a zone: the row uses the code kZone, its choices are the
    // processor's zones, and the selection is the event's zone index.
    shell::CQVXCustomEnumItem* fiber = AddList(cat, i, kZone, "Fiber", FormatText("Fiber for Event %s", l));
    fiber->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
    QVX_SourceProcessor* p = Proc();
    const QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (arena != nullptr && p->GetZoneCount() > 0) {
        for (int k = 0; k < p->GetZoneCount(); ++k) {
            const QVX_BasicZOI* z = p->GetZone(k);
            fiber->GetConstraints()->AddConstraint(LabelledNameCaption(z->code, z->name), k + 2);
        }
        // Zone indices are shifted by 2 to match the choices: zone 0 selects 2 and zone 3 selects
        // 5. The index -1, no zone, gives 1, which lies below the first zone's value.
        fiber->SetEnum(e->zone + 2);
    } else {
        fiber->SetEnum(kPleaseSelect);
    }
    MarkZoneItem(i);

    auto raw = std::make_unique<shell::CQVXCustomEditFloatGridItem>("Raw Data Threshold", 0.0, 65504.0, 12, 4);
    // The text is rounded to four decimals, so 12.34567 is shown as 12.3457.
    raw->SetValue(FormatText("%.4f", e->rawThreshold));
    AddRow(cat, std::move(raw), i, kRawThreshold, "Threshold for raw photometry data");

    auto time = std::make_unique<CTimeThresholdItem>("Time Threshold (frames)");
    time->SetValue(FormatText("%d", e->timeThreshold));
    AddRow(cat, std::move(time), i, kTimeThreshold, FormatText("Time threshold (in frames) to determine Event %s", l));

    shell::CQVXCustomEnumItem* cond =
        AddList(cat, i, kValueCondition, "Condition", FormatText("Condition for Event %s to happen", l));
    AddChoices(cond, {"Higher than Raw Data threshold", "Lower than Raw Data threshold"});
    // The choices start at 1, so -1 matches none of them. A condition that belongs to zone events
    // therefore leaves this row without a selection instead of showing a wrong one.
    cond->SetEnum(e->condition == QVX_CondAtLeast ? 1 : e->condition == QVX_CondAtMost ? 2 : -1);

    // The output list gets no choices here, because they depend on the trigger box and are filled
    // in by ApplyOutputRows.
    AddList(cat, i, kOutput, "Output", FormatText("TTL Output for Event %s", l));
    shell::CQVXCustomEnumItem* type = AddList(cat, i, kSignalType, "Signal Type",
                                              FormatText("Type of digital output signal for Event %s", l));
    AddChoices(type, {"Pulse", "Level"});
    shell::CQVXCustomEnumItem* pulse =
        AddList(cat, i, kPulseDuration, "Pulse Duration (s)",
                FormatText("Duration of the digital pulse for Event %s (in seconds)", l));
    AddChoices(pulse, {"0.1", "0.2", "0.5", "1.0", "2.0", "5.0"});
    // Must follow the three rows above: ApplyOutputRows finds them by code, and would skip a row
    // that is not yet in the grid.
    ApplyOutputRows(i);
}

void CTrackEventsPropWnd::AddTrackingEventRows(int i)
{
    // The rows for all kinds of target are created at once, in the order they appear in the grid.
    // Changing the target or the tracking mode later shows, hides or refills rows and does not add
    // any.
    const QVX_TrackEvent* e = Ev(i);
    if (e == nullptr)
        return;
    QVX_SourceProcessor* p = Proc();
    const std::string label = e->label;
    const char* l = label.c_str();
    // An event labelled "A" is titled "Event A", but just "A" in a wavelength system.
    const std::string title = IsWavelengthSystem() ? label : FormatText("Event %s", l);
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory(title);
    cat->SetID(MakePackedId16x16(static_cast<std::uint32_t>(i), kCategory));
    cat->SetDescription(title);
    cat->Expand();

    auto name = std::make_unique<shell::CQVXCustomEditTextGridItem>("Name", 50);
    name->SetValue(e->name);
    AddRow(cat, std::move(name), i, kName, FormatText("Name of Event %s", l));

    auto color = std::make_unique<shell::CQVXCustomColorCheckBoxItem>("Color");
    color->SetColor(static_cast<BYTE>(GetRValue(e->color)), static_cast<BYTE>(GetGValue(e->color)),
                    static_cast<BYTE>(GetBValue(e->color)));
    // Set before AddRow, like the check mark of the photometry rows, so that it raises no
    // notification.
    color->SetCheck(e->animated != 0);
    AddRow(cat, std::move(color), i, kColor, FormatText("Animation color for Event %s", l));

    shell::CQVXCustomEnumItem* target = AddList(cat, i, kTarget, "Target", FormatText("Target for Event %s", l));
    AddChoices(target, {"Zone", "Sequence", "Connection Angle", "Speed"});
    const CVantorEdition& ed = Edition();
    const bool extraTargets = ed.HasEditionFlagDOrJ() || ed.HasEditionFlagFOrI() || ed.IsPhotometrySystem();
    // This list lasts only when there is no source. With a processor, RefreshEventTarget at the
    // end of the build clears it and fills it again for the running mode.
    if (extraTargets && (TrackingMode() == 2 || IsMarkerMode())) {
        target->GetConstraints()->AddConstraint("Head Direction To Object", 5);
        target->GetConstraints()->AddConstraint("Head Direction To Zone", 6);
    }

    // The count is 0 without a processor or an arena, so the loop in addZoneChoices does not touch
    // a null p.
    const int zoneCount = p && p->GetArena() ? p->GetZoneCount() : 0;
    auto addZoneChoices = [&](shell::CQVXCustomEnumItem* row) {
        row->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
        for (int k = 0; k < zoneCount; ++k) {
            const QVX_BasicZOI* z = p->GetZone(k);
            row->GetConstraints()->AddConstraint(LabelledNameCaption(z->code, z->name), k + 2);
        }
    };
    // The live rule, which differs from the session analysis' (that one takes the first frame).
    shell::CQVXCustomEnumItem* zone = AddList(
        cat, i, kZone, "     Zone",
        FormatText("Zone for Event %s. The event sees the object in or out of the zone once it has been there for "
                   "the zone's \"Time Threshold (frames)\"; the session analysis takes the first frame.",
                   l));
    addZoneChoices(zone);
    // With no zones the stored index has no matching choice, so "Please Select" is shown whatever
    // the event holds.
    zone->SetEnum(zoneCount > 0 ? e->zone + 2 : kPleaseSelect);
    MarkZoneItem(i);

    shell::CQVXCustomEnumItem* seq =
        AddList(cat, i, kSequence, "     Sequence", FormatText("Zone squence for Event %s", l));
    seq->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
    if (p != nullptr) {
        for (int k = 0; k < p->GetSequenceCount(); ++k) {
            const QVX_ZoneSeq* q = p->GetSequence(k);
            seq->GetConstraints()->AddConstraint(LabelledNameCaption(q->label, q->name), k + 2);
        }
        // A sequence index is kept in the same event field as a zone index. The value 1 selects 3
        // in this row and also in the zone row; the event's target decides which meaning applies.
        seq->SetEnum(e->zone + 2);
    } else {
        seq->SetEnum(kPleaseSelect);
    }
    MarkSequenceItem(i);

    AddSlider(cat, i, kSpeedValue, "     Value (pixel/s)", 0.0f, 1000.0f, 0, 1000, false,
              FormatText("The Event %s will be considered to happen if averaged speed of the object is lower or "
                        "higher than this value during at least period of time set by Time Threshold",
                        l));
    const std::string headText = FormatText("The Event %s will be considered to happen if head direction angle is "
                                           "within the Tolerance during at least period of time set by Time "
                                           "Threshold",
                                           l);
    // The head angle is signed, from -180 to 180, while the connection angle below runs from 0 to
    // 180. The tolerance starts at 1, so its slider cannot produce a window of zero width.
    AddSlider(cat, i, kHeadAngle, "     Value (degrees)", -180.0f, 180.0f, -180, 180, true, headText);
    AddSlider(cat, i, kTolerance, "     \xC2\xB1 Tolerance", 1.0f, 180.0f, 1, 180, true, headText);
    AddSlider(cat, i, kConnectionAngle, "     Value (degrees)", 0.0f, 180.0f, 0, 180, true,
              FormatText("The Event %s will be considered to happen if angle between two connections <= "
                        "Threshold value during at least period of time set by Time Threshold",
                        l));

    const std::string point1 =
        "Select one of the available objects to use its position as point 1 of of head direction vector";
    const std::string point2 =
        "Select one of the available objects to use its position as point 2 of of head direction vector";
    const std::string left = "Select one of the available objects to use its position as a left side of the head";
    const std::string right = "Select one of the available objects to use its position as left side of the head";
    // Makes a list holding just "Please Select". The lists of points and connections get their
    // real choices from the Fill methods, which depend on the tracking mode.
    auto addPlease = [&](int code, const char* caption, const std::string& description) {
        shell::CQVXCustomEnumItem* row = AddList(cat, i, code, caption, description);
        row->GetConstraints()->AddConstraint("Please Select", kPleaseSelect);
        return row;
    };
    addPlease(kStart, "     Start", point1);
    addPlease(kEnd, "     End", point2);
    MarkStartItem(i);
    MarkEndItem(i);
    shell::CQVXCustomEnumItem* mounting =
        AddList(cat, i, kHeadMounting, "     LED on Head",
                "Select if LEDs are mounted on the head from left to right side or from neck to nose");
    AddChoices(mounting, {"Left/Right", "Neck/Nose"});
    // Left, Right, Neck and Nose exist twice with equal captions, once for LEDs and once for
    // markers. Only the row codes tell the two sets apart. RefreshEventTarget calls the LED fills
    // in mode 2 and the marker fills in the other object tracking modes.
    addPlease(kLedLeft, "     Left", left);
    addPlease(kLedRight, "     Right", right);
    addPlease(kLedNeck, "     Neck", point1);
    addPlease(kLedNose, "     Nose", point2);
    addPlease(kMarkerLeft, "     Left", left);
    addPlease(kMarkerRight, "     Right", right);
    addPlease(kMarkerNeck, "     Neck", point1);
    addPlease(kMarkerNose, "     Nose", point2);
    MarkLeftItem(i);
    MarkRightItem(i);
    MarkNeckItem(i);
    MarkNoseItem(i);

    auto correction =
        std::make_unique<shell::CQVXCustomEditFloatGridItem>("     Correction, degrees", -180.0, 180.0, 12, 2);
    AddRow(cat, std::move(correction), i, kCorrection, "Correction angle for the head direction vector");

    shell::CQVXCustomEnumItem* headZone =
        AddList(cat, i, kHeadZone, "     Zone", FormatText("Zone for Head Direction (Event %s)", l));
    addZoneChoices(headZone);
    // The head direction zone is read through HeadZone and not from the zone field used by the
    // rows above. Modes 3 and 4 pass true, the others false. The shift by 2 is the same as for the
    // other zone lists.
    headZone->SetEnum(zoneCount > 0 ? e->HeadZone(TrackingMode() == 3 || TrackingMode() == 4) + 2 : kPleaseSelect);
    MarkHeadDirectionZoneItem(i);

    addPlease(kConnection1, "     1st Connection", "Select one of the available connections as Connection 1");
    addPlease(kConnection2, "     2nd Connection", "Select one of the available connections as Connection 2");
    MarkConnection1Item(i);
    MarkConnection2Item(i);
    // The two connection rows have to exist before this point, since they are filled by event
    // index and not through a pointer.
    if (TrackingMode() == 2)
        FillLedConnectionChoices(i);
    else if (IsMarkerMode())
        FillMarkerConnectionChoices(i);

    auto time = std::make_unique<CTimeThresholdItem>("     Time Threshold (frames)");
    time->SetValue(FormatText("%d", e->timeThreshold));
    AddRow(cat, std::move(time), i, kTimeThreshold, FormatText("Time threshold (in frames) to determine Event %s", l));
    shell::CQVXCustomEnumItem* zoneCond =
        AddList(cat, i, kZoneCondition, "     Condition", FormatText("Condition for Event %s to happen", l));
    AddChoices(zoneCond, {"Present in Zone", "Absent from Zone"});
    // Both condition rows have the same caption and read the same stored condition, so at most one
    // of them has a selection. QVX_CondPresentIn gives 1 here and -1 in the value row;
    // QVX_CondAtMost gives -1 here and 2 in the value row.
    zoneCond->SetEnum(e->condition == QVX_CondPresentIn ? 1 : e->condition == QVX_CondAbsentFrom ? 2 : -1);
    shell::CQVXCustomEnumItem* valueCond =
        AddList(cat, i, kValueCondition, "     Condition", FormatText("Condition for Event %s to happen", l));
    AddChoices(valueCond, {"Higher than value threshold", "Less than value threshold"});
    valueCond->SetEnum(e->condition == QVX_CondAtLeast ? 1 : e->condition == QVX_CondAtMost ? 2 : -1);

    shell::CQVXCustomEnumItem* mode = AddList(
        cat, i, kObjectMode, "Object",
        FormatText("Chose whether averaged center of gravity of all active objects or selected object are used for "
                  "the Event %s computations",
                  l));
    AddChoices(mode, {"Averaged Cent.Grav.", "Position of Object"});
    shell::CQVXCustomEnumItem* objects =
        addPlease(kObjectChoice, "Available Objects",
                  FormatText("Select one of the available objects to use its position for the Event %s computations", l));
    MarkObjectItem(i);
    if (p != nullptr) {
        // Averaging over all active objects needs no chosen object, so the object list is hidden
        // in that case and shown for a single object.
        if (e->useAveragedCG) {
            mode->SetEnum(1);
            mode->SetDescription(
                FormatText("The computations for Event %s are made using center of gravity of all active objects", l));
            objects->SetHidden(true);
        } else {
            mode->SetEnum(2);
            mode->SetDescription(
                FormatText("The computations for Event %s are made using center of gravity of a selected object", l));
            objects->SetHidden(false);
        }
    } else {
        mode->SetEnum(1);
    }

    // The stored target in the running mode's values; a target the mode does not offer selects
    // nothing here and is converted by RefreshEventTarget, so a build changes no stored field.
    target->SetEnum(TargetChoiceOf(e->target, TrackingMode()));
    // All rows that depend on the target exist by now. The output rows do not depend on it and are
    // left to ApplyOutputRows.
    ShowTargetItems(target, i);

    AddList(cat, i, kOutput, "OutputLine", FormatText("TTL Output for Event %s", l));
    shell::CQVXCustomEnumItem* type = AddList(cat, i, kSignalType, "Signal Type",
                                              FormatText("Type of digital output signal for Event %s", l));
    AddChoices(type, {"Pulse", "Level"});
    shell::CQVXCustomEnumItem* pulse =
        AddList(cat, i, kPulseDuration, "Pulse Duration (s)",
                FormatText("Duration of the digital pulse for Event %s (in seconds)", l));
    AddChoices(pulse, {"0.1", "0.2", "0.5", "1.0", "2.0", "5.0"});
    ApplyOutputRows(i);

    // Comes last because it works on the rows added above. In a mode without object tracking this
    // call can also store a new target for the event.
    RefreshEventTarget(i);
}

void CTrackEventsPropWnd::RefreshEventTarget(int i)
{
    QVX_SourceProcessor* p = Proc();
    QVX_TrackEvent* e = Ev(i);
    shell::CQVXCustomEnumItem* target = ListRow(i, kTarget);
    // Needs the source, the event and an existing target row. A photometry event gets no target
    // row from AddPhotometryEventRows, so for such an event this returns without doing anything.
    if (p == nullptr || e == nullptr || target == nullptr)
        return;
    const int mode = TrackingMode();
    const CVantorEdition& ed = Edition();
    const bool extraTargets = ed.HasEditionFlagDOrJ() || ed.HasEditionFlagFOrI() || ed.IsPhotometrySystem();
    if (IsObjectTrackingMode(mode)) {
        // Object tracking modes let the user choose between the averaged centre and a single
        // object; the object list is visible for the latter.
        SetRowValue(i, kObjectMode, e->useAveragedCG ? 1 : 2);
        ShowRow(i, kObjectMode, true);
        ShowRow(i, kObjectChoice, !e->useAveragedCG);
        MarkObjectItem(i);
        // The choices offered depend on the mode, so they are cleared and rebuilt before the
        // selection is set; otherwise the new value could refer to an entry of the old list.
        target->GetConstraints()->RemoveAll();
        AddChoices(target, {"Zone", "Sequence", "Connection Angle"});
        if (extraTargets) {
            // Speed has the value 4 here, after the three fixed targets, but 3 in the modes
            // without object tracking. A value from this list can therefore be read only together
            // with the mode, which is why TargetChoiceOf takes it as an argument.
            target->GetConstraints()->AddConstraint("Speed", 4);
            target->GetConstraints()->AddConstraint("Head Direction To Object", 5);
            target->GetConstraints()->AddConstraint("Head Direction To Zone", 6);
        }
        target->SetEnum(TargetChoiceOf(e->target, mode));
        ShowTargetItems(target, i);
        // Mode 2 offers LEDs as points and connections, the remaining object modes offer markers.
        // The three fills belong together, as each one serves different rows.
        if (mode == 2) {
            FillStartEndLedChoices(i);
            FillHeadPointLedChoices(i);
            FillLedConnectionChoices(i);
        } else {
            FillStartEndMarkerChoices(i);
            FillHeadPointMarkerChoices(i);
            FillMarkerConnectionChoices(i);
        }
    } else {
        ShowRow(i, kObjectMode, false);
        ShowRow(i, kObjectChoice, false);
        target->GetConstraints()->RemoveAll();
        AddChoices(target, {"Zone", "Sequence"});
        // Without Connection Angle in the list, Speed moves up to 3, the value that means
        // Connection Angle in the object modes.
        if (extraTargets)
            target->GetConstraints()->AddConstraint("Speed", 3);
        // These three targets are not in the list just built. The conversion changes the stored
        // event and not merely the display: the earlier target is not remembered here, so going
        // back to an LED or marker mode shows the event as a zone event.
        if (e->target == QVX_EventHeadDirObject || e->target == QVX_EventConnectionAngle ||
            e->target == QVX_EventHeadDirZone) {
            // Targets that need LEDs or markers become a zone target without a zone.
            QVX_ProcessorLock lock(*p);
            // The zone is cleared before the target changes, so the event does not become a zone
            // target that still holds an old index. The lock is held across both calls and ends
            // with the block.
            p->SetEventZone(i, -1);
            p->SetEventTarget(i, QVX_EventZone);
        }
        // Placed after the conversion so that the row selects the target as it is now stored.
        target->SetEnum(TargetChoiceOf(e->target, mode));
        ShowTargetItems(target, i);
    }
    // Both branches end here, so the event's object cell and the grid are refreshed whichever kind
    // of mode is running.
    UpdateEventStat(EventStatUpdate::RefreshObjectCell, GetSourceIndex(), i);
    InvalidateGrid();
}
