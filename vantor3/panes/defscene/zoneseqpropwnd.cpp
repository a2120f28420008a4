/*
 * Shows the zone sequences of one video source as a property grid and applies the user's edits to
 * that source's processor. The processor holds the data; grid rows carry only packed IDs made of
 * sequence index, zone field and row code, and handlers decode the ID to learn what was touched.
 * Free functions change one source's model together with its open window, while the window's
 * command handlers check the request first and then, in overlay editions, repeat the change on the
 * other behaviour-tracking sources. Overlay records that follow such a repeated change are written
 * only if those sources then agree. Because rows are found by ID, deleting a row or a sequence
 * must renumber the ones behind it.
 */
#include "vantor3/panes/defscene/zoneseqpropwnd.h"

#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/packedid.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/scenehost.h"
#include "vantor3/panes/defscene/scenelogic.h"
#include "vantor3/panes/defscene/scenepanes.h"
#include "vantor3/panes/defscene/scenetexts.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"

#include <QSlider>

#include <vector>

using shell::CQVXCustomColorCheckBoxItem;
using shell::CQVXCustomEnumItem;
using shell::CQVXCustomGridItem;

// The zone field is 0 for rows that belong to the sequence itself and z + 1 for the row of zone z,
// so both kinds fit one ID scheme. For sequence 2, zone index 2 the field is 3, giving 2 * 16384 +
// 3 * 16 + code.
UINT ZoneSeqItemId(int sequence, int zoneField, int code)
{
    return MakePackedId8x10x10x4(0, static_cast<std::uint32_t>(sequence), static_cast<std::uint32_t>(zoneField),
                                 static_cast<std::uint32_t>(code));
}

namespace {

constexpr COLORREF kUndefinedZoneColor = RGB(255, 0, 0);

// These three undo ZoneSeqItemId. ZoneFieldOf returns the raw field, so callers subtract 1 to get
// a zone index and must treat 0 as "no zone".
int SequenceOf(UINT id) { return static_cast<int>(PackedIdBits14To23(id)); }
int ZoneFieldOf(UINT id) { return static_cast<int>(PackedIdBits4To13(id)); }
int CodeOf(UINT id) { return static_cast<int>(PackedIdLow4(id)); }

void Warn(const std::string& text) { ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING); }

// A true result also proves that the source has a processor. Loops below rely on this when they
// dereference the processor pointer right after the test.
bool IsTracking(int i) { return GetSourceProcessor(i) != nullptr && IsBehaviorTrackingSource(i); }

// Without a processor the count is 0, so loops over the sequences simply do not run.
int SequenceCount(int i)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p ? p->GetSequenceCount() : 0;
}

int SequenceZoneCount(int i, int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p ? p->GetSequenceZoneCount(s) : 0;
}

// A missing processor gives -1, the same answer as a zone that has not been chosen yet; callers
// treat any negative value as undefined.
int SequenceZone(int i, int s, int z)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p ? p->GetSequenceZone(s, z) : -1;
}

// True when every behaviour-tracking source from index 1 up gives `value` the same answer as
// source 0.
template <class F>
bool TrackingSourcesAgree(F value)
{
    // Source 0 supplies the reference without being tested itself, so the callable must cope with
    // a source that has no processor. The Sequence* helpers above do.
    const auto reference = value(0);
    for (int i = 1; i < kMaxVideoSources; ++i)
        if (IsTracking(i) && value(i) != reference)
            return false;
    return true;
}

// Only the log is told; the user sees no message. The model changes made before the comparison
// stay in place.
void LogDisagreement(const char* what)
{
    TheNorvLog().Log("Zone sequences: the behaviour views differ in their %s after a change; no overlay record was "
                     "written",
                     what);
}

// Outside photometry systems the row keeps the colours it has. In photometry systems this sets the
// value text to black, so a special text colour has to be applied after this call.
void ApplySequenceColors(ui::CPropertyGridItem& item)
{
    if (!PaneEdition().IsPhotometrySystem())
        return;
    item.SetValueTextColor(RGB(0, 0, 0));
    item.SetValueBackColor(RGB(255, 255, 240));
    item.SetCaptionTextColor(RGB(0, 0, 0));
    item.SetCaptionBackColor(RGB(255, 255, 195));
}

// The two custom row types have their own Enable; other rows can only be switched to read-only. A
// null item fails both casts and the last test, so it is ignored.
void EnableRow(ui::CPropertyGridItem* item, bool enable)
{
    if (auto* c = dynamic_cast<CQVXCustomGridItem*>(item))
        c->Enable(enable);
    else if (auto* e = dynamic_cast<CQVXCustomEnumItem*>(item))
        e->Enable(enable);
    else if (item)
        item->SetReadOnly(!enable);
}

// Replaces only the sequence part of each ID and keeps the zone field and code, descending into
// the children so that zone rows move together with their category.
void ReKeySubtree(ui::CPropertyGridItem* item, int sequence)
{
    if (!item)
        return;
    item->SetID(ZoneSeqItemId(sequence, ZoneFieldOf(item->GetID()), CodeOf(item->GetID())));
    for (int i = 0; i < item->GetChildCount(); ++i)
        ReKeySubtree(item->GetChild(i), sequence);
}

// The analysis event of a new sequence m (overlay editions).
void AddSequenceAnalysisEvent(QVX_SourceProcessor& p, int m)
{
    p.AddAnalysisEvent();
    // The event just added is taken to be the last one, so its index is the new count minus 1.
    const int e = p.GetAnalysisEventCount() - 1;
    p.SetAnalysisEventTarget(e, 1);
    p.SetAnalysisEventZone(e, m);
    p.SetAnalysisEventUseAvCG(e, true);
}

} // namespace

// ---- window table and open test --------------------------------------------------------------------

CZoneSeqPropWnd* OpenZoneSeqWnd(int source)
{
    // Null stands both for a source without a window and for a window that is not open, which lets
    // callers use one test before touching the rows.
    CZoneSeqPropWnd* w = PaneWndAt(ZoneSeqWndTable, source);
    return IsPaneWndOpen(w) ? w : nullptr;
}

bool IsZoneSeqPaneOpen(int source) { return OpenZoneSeqWnd(source) != nullptr; }

void RefreshZoneSeqZoneChoices(int source)
{
    if (CZoneSeqPropWnd* w = OpenZoneSeqWnd(source))
        w->FillZoneChoices();
}

// ---- the pane ------------------------------------------------------------------------------------

CZoneSeqPropPane::CZoneSeqPropPane(int paneId) : CPropPaneFrame<CZoneSeqPropWnd>(PaneKind::ZoneSeq, paneId, ZoneSeqWndTable)
{
}

// Only the four commands of this pane are named here; other IDs get their text from the base
// class.
std::string CZoneSeqPropPane::GetToolButtonText(UINT id) const
{
    switch (id) {
    case ID_ZONESEQ_ADD_SEQUENCE: return "Add Seq";
    case ID_ZONESEQ_DELETE_SEQUENCE: return "Delete Seq";
    case ID_ZONESEQ_ADD_ZONE: return "Add Zone";
    case ID_ZONESEQ_DELETE_ZONE: return "Delete Zone";
    default: return CPropPaneFrame<CZoneSeqPropWnd>::GetToolButtonText(id);
    }
}

// ---- the window ----------------------------------------------------------------------------------

CZoneSeqPropWnd::CZoneSeqPropWnd() = default;

CZoneSeqPropWnd::~CZoneSeqPropWnd()
{
    // The table holds plain pointers. Clearing the entry here keeps OpenZoneSeqWnd from handing
    // out a destroyed window.
    for (CZoneSeqPropWnd*& w : ZoneSeqWndTable)
        if (w == this)
            w = nullptr;
}

// Builds the rows from the model in one grid update, then disables them if the source's settings
// are locked or a recording holds the scene.
void CZoneSeqPropWnd::BuildGrid()
{
    const int src = GetSourceIndex();
    {
        ScenePaneRefreshGuard guard;
        m_selectedSequence = m_selectedZone = -1;
        BeginGridUpdate();
        const int n = SequenceCount(src);
        for (int s = 0; s < n; ++s)
            AddSequenceRows(s);
        EndGridUpdate();
        // AddSequenceRows marks the sequence it adds as selected. Without this second reset the
        // last sequence would count as selected after a build, and Add Zone would act on it
        // although the user picked nothing.
        m_selectedSequence = m_selectedZone = -1;
        if (SceneSourceSettingsLocked(src))
            EnableItems(false);
        else
            Redraw();
    }
    if (SceneHeldByRecording(src))
        EnableItems(false);
}

// The indices describe rows that are gone after the reset, so they are cleared with them.
void CZoneSeqPropWnd::ResetGrid()
{
    CPropGridWnd::ResetGrid();
    m_selectedSequence = m_selectedZone = -1;
}

// Adds the category and rows of sequence s, which must already exist in the model. It also makes s
// the selected sequence, so that zones added next go to it.
void CZoneSeqPropWnd::AddSequenceRows(int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(GetSourceIndex());
    if (!p)
        return;
    std::string label, name;
    bool outlined = false, filled = false;
    std::uint8_t outline[3] = {}, fill[3] = {};
    std::vector<int> zones;
    {
        // What the rows need is copied under the lock, and the grid is built after the lock is
        // released. The sequence pointer is not used beyond this block.
        QVX_ProcessorLock lock(*p);
        const QVX_ZoneSeq* seq = p->GetSequence(s);
        if (!seq)
            return;
        label = seq->label;
        name = seq->name;
        outlined = seq->outlined != 0;
        filled = seq->filled != 0;
        std::copy(std::begin(seq->outlineColor), std::end(seq->outlineColor), outline);
        std::copy(std::begin(seq->fillColor), std::end(seq->fillColor), fill);
        zones = seq->zones;
    }
    ui::CPropertyGridItemCategory* cat = GetGrid().AddCategory("Sequence " + label);
    cat->SetID(ZoneSeqItemId(s, 0, kSeqRowCategory));
    cat->SetDescription("Sequence " + label);
    m_selectedSequence = s;
    m_selectedZone = -1;

    auto nameRow = std::make_unique<CQVXCustomGridItem>("Name");
    nameRow->SetFlags(ui::PGF_HAS_EDIT);
    nameRow->SetValue(name);
    nameRow->SetID(ZoneSeqItemId(s, 0, kSeqRowName));
    nameRow->SetDescription("Name of Sequence " + label);
    ApplySequenceColors(*nameRow);
    cat->AddChildItem(std::move(nameRow));

    auto outlineRow = std::make_unique<CQVXCustomColorCheckBoxItem>("Outline");
    outlineRow->SetColor(outline[0], outline[1], outline[2]);
    outlineRow->SetCheck(outlined);  // not in the grid yet: no notification
    outlineRow->SetID(ZoneSeqItemId(s, 0, kSeqRowOutline));
    outlineRow->SetDescription("Outline color for Sequence " + label);
    ApplySequenceColors(*outlineRow);
    cat->AddChildItem(std::move(outlineRow));

    auto fillRow = std::make_unique<CQVXCustomColorCheckBoxItem>("Fill");
    fillRow->SetColor(fill[0], fill[1], fill[2]);
    fillRow->SetCheck(filled);
    fillRow->SetID(ZoneSeqItemId(s, 0, kSeqRowFill));
    fillRow->SetDescription("Fill color for Sequence " + label);
    ApplySequenceColors(*fillRow);
    cat->AddChildItem(std::move(fillRow));

    auto zonesRow = std::make_unique<CQVXCustomGridItem>("Zones");
    zonesRow->SetFlags(0);
    zonesRow->SetValue(FormatText("%d", static_cast<int>(zones.size())));
    zonesRow->SetID(ZoneSeqItemId(s, 0, kSeqRowZones));
    zonesRow->SetDescription("Zones included to Sequence " + label);
    ApplySequenceColors(*zonesRow);
    // The Zones row has to be in the grid before the loop below, because AppendZoneRow looks it up
    // by ID and does nothing when it is not found.
    cat->AddChildItem(std::move(zonesRow));

    for (int z = 0; z < static_cast<int>(zones.size()); ++z)
        AppendZoneRow(s, z);
    cat->Expand();
}

// Adds the row for a zone that the model already contains. The index z starts at 0 while caption
// and ID use z + 1, so z = 0 appears as "Zone 1".
void CZoneSeqPropWnd::AppendZoneRow(int s, int z)
{
    ui::CPropertyGridItem* zonesRow = FindItem(ZoneSeqItemId(s, 0, kSeqRowZones));
    QVX_SourceProcessor* p = GetSourceProcessor(GetSourceIndex());
    if (!zonesRow || !p)
        return;
    std::string label;
    {
        QVX_ProcessorLock lock(*p);
        if (const QVX_ZoneSeq* seq = p->GetSequence(s))
            label = seq->label;
    }
    // The count comes from the model, not from the rows, so the zone must be added to the
    // processor before this call.
    zonesRow->SetValue(FormatText("%d", p->GetSequenceZoneCount(s)));
    auto row = std::make_unique<CQVXCustomEnumItem>(FormatText("Zone %d", z + 1), 1);
    row->SetID(ZoneSeqItemId(s, z + 1, kSeqRowZone));
    row->SetDescription(FormatText("Zone %d for Sequence %s", z + 1, label.c_str()));
    ApplySequenceColors(*row);
    // The row is attached before its choices are filled, since FillZoneRowChoices ends in
    // MarkZoneItem, which finds the row through the grid.
    ui::CPropertyGridItem* added = zonesRow->AddChildItem(std::move(row));
    FillZoneRowChoices(added, s, z, true);
    zonesRow->Expand();
}

// Rebuilds the drop-down of one zone row and selects the stored zone. Choice data 1 means "Please
// Select" and zone index k has data k + 2, so a stored -1 maps to 1 and a stored 3 maps to 5.
// OnZoneChoiceChanged reverses this by subtracting 2; both must change together.
void CZoneSeqPropWnd::FillZoneRowChoices(ui::CPropertyGridItem* row, int s, int z, bool offerZones)
{
    auto* item = dynamic_cast<ui::CPropertyGridItemEnum*>(row);
    QVX_SourceProcessor* p = GetSourceProcessor(GetSourceIndex());
    if (!item || !p)
        return;
    ui::CPropertyGridConstraints* c = item->GetConstraints();
    c->RemoveAll();
    c->AddConstraint("Please Select", 1);
    int stored = -1;
    {
        // One lock covers the zone names and the stored index, so the list and the selection
        // describe the same state of the arena.
        QVX_ProcessorLock lock(*p);
        if (offerZones) {
            if (const QVX_Arena* arena = p->GetArena()) {
                for (int k = 0; k < arena->GetZoneCount(); ++k) {
                    const QVX_BasicZOI* zone = arena->GetZone(k);
                    c->AddConstraint(zone->code + " \"" + zone->name + "\"", k + 2);
                }
            }
        }
        stored = p->GetSequenceZone(s, z);
    }
    // If the stored zone is not among the choices, as when the zones are not offered, the row
    // shows "Please Select" but the model keeps its value.
    item->SetEnum(c->FindConstraintByData(stored + 2) >= 0 ? stored + 2 : 1);
    MarkZoneItem(s, z);
}

// Colours the row by what the model stores, not by the choice shown. It is called again after each
// change because an earlier red has to be removed as well as set.
void CZoneSeqPropWnd::MarkZoneItem(int s, int z)
{
    ui::CPropertyGridItem* row = FindItem(ZoneSeqItemId(s, z + 1, kSeqRowZone));
    if (!row)
        return;
    const bool undefined = SequenceZone(GetSourceIndex(), s, z) < 0;
    // The order matters: old colours are dropped, the edition's colours are applied, and red comes
    // last because ApplySequenceColors may set the text to black.
    row->ResetColors();
    ApplySequenceColors(*row);
    if (undefined)
        row->SetValueTextColor(kUndefinedZoneColor);
    row->Redraw();
}

void CZoneSeqPropWnd::FillZoneChoices()
{
    const int src = GetSourceIndex();
    // Zones are offered only while the source's video pane is open. When it is closed, the rows
    // are reduced to "Please Select" and the stored zones stay untouched.
    const bool offer = IsVideoPaneOpen(src);
    const int n = SequenceCount(src);
    for (int s = 0; s < n; ++s) {
        const int zc = SequenceZoneCount(src, s);
        for (int z = 0; z < zc; ++z)
            if (ui::CPropertyGridItem* row = FindItem(ZoneSeqItemId(s, z + 1, kSeqRowZone)))
                FillZoneRowChoices(row, s, z, offer);
    }
}

// The sequence index is read from each category's ID, which the removal functions keep up to date,
// so it does not depend on the position in the grid.
void CZoneSeqPropWnd::EnableItems(bool enable)
{
    ui::CPropertyGrid& grid = GetGrid();
    for (int c = 0; c < grid.GetCategoryCount(); ++c)
        EnableSequenceItems(SequenceOf(grid.GetCategory(c)->GetID()), enable);
}

// Covers the rows directly below the category and one level further down, which reaches the zone
// rows under Zones. The category row itself is left alone.
void CZoneSeqPropWnd::EnableSequenceItems(int s, bool enable)
{
    ui::CPropertyGridItem* cat = FindItem(ZoneSeqItemId(s, 0, kSeqRowCategory));
    if (!cat)
        return;
    for (int i = 0; i < cat->GetChildCount(); ++i) {
        ui::CPropertyGridItem* row = cat->GetChild(i);
        EnableRow(row, enable);
        for (int k = 0; k < row->GetChildCount(); ++k)
            EnableRow(row->GetChild(k), enable);
    }
}

// Track mode 0 disables the rows; other modes enable them.
void CZoneSeqPropWnd::EnableItemsForTrackMode(int mode) { EnableItems(mode != 0); }

void CZoneSeqPropWnd::SetZoneCountText(int s, int count)
{
    if (ui::CPropertyGridItem* row = FindItem(ZoneSeqItemId(s, 0, kSeqRowZones)))
        row->SetValue(FormatText("%d", count));
}

// Removes the row of zone z and closes the gap in the IDs of the rows after it. The count text is
// left to the caller.
void CZoneSeqPropWnd::RemoveZoneRow(int s, int z)
{
    if (ui::CPropertyGridItem* row = FindItem(ZoneSeqItemId(s, z + 1, kSeqRowZone)))
        row->Remove();
    // Each later row takes the ID one lower. Removing z = 1 of four zones turns fields 3 and 4
    // into 2 and 3, and the search for field 5 ends the loop. Going upwards is necessary: the
    // target ID has just been freed, so no two rows share one.
    for (int k = z + 1;; ++k) {
        ui::CPropertyGridItem* later = FindItem(ZoneSeqItemId(s, k + 1, kSeqRowZone));
        if (!later)
            break;
        later->SetID(ZoneSeqItemId(s, k, kSeqRowZone));
    }
    m_selectedZone = -1;
}

// Rows are removed from the last to the first until none is left, so no remaining row needs a new
// ID.
void CZoneSeqPropWnd::RemoveAllZoneRows(int s)
{
    if (ui::CPropertyGridItem* zones = FindItem(ZoneSeqItemId(s, 0, kSeqRowZones)))
        while (zones->GetChildCount() > 0)
            zones->GetChild(zones->GetChildCount() - 1)->Remove();
    SetZoneCountText(s, 0);
    m_selectedZone = -1;
}

// countBefore is the number of sequences before the deletion, as it sets the end of the
// renumbering. With s = 1 and countBefore = 4, sequences 2 and 3 become 1 and 2. A wrong count
// would leave later rows pointing at the wrong sequence.
void CZoneSeqPropWnd::RemoveSequenceRows(int s, int countBefore)
{
    if (ui::CPropertyGridItem* cat = FindItem(ZoneSeqItemId(s, 0, kSeqRowCategory)))
        cat->Remove();
    for (int k = s + 1; k < countBefore; ++k)
        ReKeySubtree(FindItem(ZoneSeqItemId(k, 0, kSeqRowCategory)), k - 1);
    m_selectedSequence = -1;
}

// ---- the model operations of one source ---------------------------------------------------------

void AppendZoneToSequence(int c, int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(c);
    if (!p)
        return;
    // The count before the addition is the index of the new zone, which the new row needs.
    const int n = p->GetSequenceZoneCount(s);
    // When the processor refuses the zone, the grid and the event statistics stay as they were.
    if (!p->AddSequenceZone(s))
        return;
    if (CZoneSeqPropWnd* w = OpenZoneSeqWnd(c))
        w->AppendZoneRow(s, n);
    scenehost::ResetSequenceEventStats(c, s);
}

// Handles one source and ignores indices out of range, including the -1 that stands for "no zone
// selected".
void RemoveZoneFromSequence(int c, int s, int z)
{
    QVX_SourceProcessor* p = GetSourceProcessor(c);
    if (!p || s < 0 || z < 0 || z >= p->GetSequenceZoneCount(s))
        return;
    if (CZoneSeqPropWnd* w = OpenZoneSeqWnd(c)) {
        w->RemoveZoneRow(s, z);
        // The model still contains the zone here, hence the minus 1. If the model were changed
        // first, the subtraction would have to go.
        w->SetZoneCountText(s, p->GetSequenceZoneCount(s) - 1);
    }
    p->RemoveSequenceZone(s, z);
    scenehost::ResetSequenceEventStats(c, s);
}

void RemoveAllZonesFromSequence(int c, int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(c);
    if (!p || s < 0 || s >= p->GetSequenceCount())
        return;
    CZoneSeqPropWnd* w = OpenZoneSeqWnd(c);
    if (w)
        w->RemoveAllZoneRows(s);
    {
        // The lock is held across the whole loop, so other users of the lock do not meet a
        // half-emptied sequence.
        QVX_ProcessorLock lock(*p);
        while (p->GetSequenceZoneCount(s) > 0)
            p->RemoveSequenceZone(s, p->GetSequenceZoneCount(s) - 1);
    }
    scenehost::ResetSequenceEventStats(c, s);
}

// Deletes sequence s from one source: rows first, then the model, then the events that refer to it
// or to a later sequence. Callers decide beforehand whether the deletion is allowed.
void RemoveZoneSequence(int c, int s)
{
    QVX_SourceProcessor* p = GetSourceProcessor(c);
    if (!p)
        return;
    // Taken before anything is deleted, because RemoveSequenceRows needs the old count to renumber
    // the later categories.
    const int before = p->GetSequenceCount();
    if (s < 0 || s >= before)
        return;
    if (CZoneSeqPropWnd* w = OpenZoneSeqWnd(c))
        w->RemoveSequenceRows(s, before);
    std::vector<int> affected;
    {
        QVX_ProcessorLock lock(*p);
        // The affected events are collected before the deletion, since afterwards their zone
        // fields no longer show which ones referred to s or beyond. With s = 1, events on
        // sequences 1, 2 and later are reset, while those on sequence 0 keep their state.
        for (int i = 0; i < p->GetEventCount(); ++i) {
            const QVX_TrackEvent* e = p->GetEvent(i);
            if (e->target == QVX_EventZoneSequence && e->zone >= s)
                affected.push_back(i);
        }
        // The processor moves the sequence references of the events: none for s, one down for
        // the later ones.
        p->DeleteZoneSequence(s);
        p->DeleteSequenceAnalysisEvent(s);
        for (int i : affected)
            p->ResetEventState(i);
    }
    // The statistics are reset through the scene host after the lock has been released; only the
    // processor's own state is reset inside it.
    for (int i : affected)
        scenehost::ResetEventStats(c, i);
    scenehost::FillTrackEventSequenceChoices(c);
}

// ---- commands --------------------------------------------------------------------------------------

void CZoneSeqPropWnd::OnAddSequence()
{
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = GetSourceProcessor(src);
    if (!p)
        return;
    // The old count serves both for the limit check and as the index of the sequence about to be
    // added.
    const int n = p->GetSequenceCount();
    if (n >= kMaxSequences) {
        Warn("C950 The number of sequences can not exceed 100.");
        return;
    }
    // Only the previous sequence is examined: it must have a zone, and its last zone must be
    // chosen. OnUpdateAddSequence tests the same conditions for the button.
    if (n > 0) {
        const int zc = p->GetSequenceZoneCount(n - 1);
        if (zc == 0) {
            Warn("C948 Can't add new sequence since the previously added sequence contains no zones.");
            return;
        }
        if (p->GetSequenceZone(n - 1, zc - 1) < 0) {
            Warn("C949 Can not add new sequence since the last zone in the previously added sequence is undefined.");
            return;
        }
    }
    ScenePaneRefreshGuard guard;
    // The model comes first, because AddSequenceRows reads the new sequence back from the
    // processor and returns without adding rows if it is not there.
    p->AddZoneSequence();
    AddSequenceRows(n);
    EnableSequenceItems(n, SceneTrackingMode() != 0);
    if (ui::CPropertyGridItem* cat = FindItem(ZoneSeqItemId(n, 0, kSeqRowCategory))) {
        cat->Select();
        cat->Expand();
    }
    scenehost::FillTrackEventSequenceChoices(src);
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(src))
        return;
    AddSequenceAnalysisEvent(*p, n);
    QVX_AnalElemList& list = GlobalAnalElemList();
    // The element list is shared by the sources, so sequence n may already have an element; the
    // test avoids a duplicate.
    if (!list.HasSequenceElement(n))
        list.InsertSequenceElement(n);
    scenehost::AnalysisElementsChanged(true);
    const int target = p->GetSequenceCount();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        // IsTracking must come before the count, as it is what guarantees that q is not null.
        // Sources that already have as many sequences as this one are skipped.
        if (i == src || !IsTracking(i) || q->GetSequenceCount() >= target)
            continue;
        // A source that lags behind gets one sequence per command. If this source now has 3 and
        // another had 1, the other ends at 2, the comparison below fails, and no overlay record is
        // written.
        q->AddZoneSequence();
        const int m = q->GetSequenceCount() - 1;
        AddSequenceAnalysisEvent(*q, m);
        if (CZoneSeqPropWnd* w = OpenZoneSeqWnd(i)) {
            w->AddSequenceRows(m);
            w->EnableSequenceItems(m, SceneTrackingMode() != 0);
            if (ui::CPropertyGridItem* cat = w->FindItem(ZoneSeqItemId(m, 0, kSeqRowCategory))) {
                cat->Select();
                cat->Expand();
            }
        }
        scenehost::FillTrackEventSequenceChoices(i);
    }
    if (!TrackingSourcesAgree([](int i) { return SequenceCount(i); })) {
        LogDisagreement("number of sequences");
        return;
    }
    guard.Lower();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!IsBehavioralSource(i))
            continue;
        scenehost::UpdateOverlaySettingsRecord(10030, i, n, -1);
        scenehost::UpdateOverlaySettingsRecord(10004, i, -1, -1);
    }
}

void CZoneSeqPropWnd::OnAddZone()
{
    const int src = GetSourceIndex();
    const int s = m_selectedSequence;
    QVX_SourceProcessor* p = GetSourceProcessor(src);
    if (s < 0 || !p || s >= p->GetSequenceCount())
        return;
    // This is the index of the zone to be added, and it is used again for the overlay records
    // after the addition.
    const int n = p->GetSequenceZoneCount(s);
    if (p->GetZoneCount() == 0) {
        Warn("C954 Can not add new zone to the current sequence since no zones are defined.");
        return;
    }
    if (n >= kMaxSequenceZones) {
        Warn("C953 Sequence can not contain more than 100 zones.");
        return;
    }
    // At most the last zone may be undefined when zones are added one by one, so a second empty
    // row is refused until the first is chosen.
    if (n > 0 && p->GetSequenceZone(s, n - 1) < 0) {
        Warn("C952 Can not add new zone to the current sequence since the last zone in the sequence is undefined.");
        return;
    }
    ScenePaneRefreshGuard guard;
    AppendZoneToSequence(src, s);
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(src))
        return;
    const int target = p->GetSequenceZoneCount(s);
    // Only sources with a shorter sequence receive a zone, and just one each, so a source that is
    // further behind makes the comparison below fail.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (i != src && IsTracking(i) && SequenceZoneCount(i, s) < target)
            AppendZoneToSequence(i, s);
    if (!TrackingSourcesAgree([s](int i) { return SequenceZoneCount(i, s); })) {
        LogDisagreement("zone counts of a sequence");
        return;
    }
    guard.Lower();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!IsBehavioralSource(i))
            continue;
        scenehost::UpdateOverlaySettingsRecord(10090, i, s, n);
        scenehost::UpdateOverlaySettingsRecord(10030, i, s, -1);
    }
}

void CZoneSeqPropWnd::OnDeleteSequence() { DeleteSelectedSequence(); }

// Shared by the toolbar command and the Delete key. A sequence that a tracking event of this
// source uses is refused with a warning.
void CZoneSeqPropWnd::DeleteSelectedSequence()
{
    const int src = GetSourceIndex();
    // Copied because RemoveSequenceRows resets the member to -1, while the index is still needed
    // for the other sources and the element list.
    const int s = m_selectedSequence;
    QVX_SourceProcessor* p = GetSourceProcessor(src);
    if (s < 0 || !p || s >= p->GetSequenceCount())
        return;
    if (p->IsSequenceUsedByEvent(s)) {
        Warn("C951 Can't delete selected sequence since it is used for generation of tracking event(s). Modify the "
             "event(s) first.");
        return;
    }
    {
        // The block ends the guard before the overlay settings are saved. This save comes before
        // the edition test and therefore runs in all editions.
        ScenePaneRefreshGuard guard;
        RemoveZoneSequence(src, s);
    }
    scenehost::SaveOverlaySettings();
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(src))
        return;
    const int remaining = p->GetSequenceCount();
    // Only sources that now have more sequences than this one lose sequence s. If 2 remain here, a
    // source with 3 is reduced and a source with 2 is left alone.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (i != src && IsTracking(i) && SequenceCount(i) > remaining)
            RemoveZoneSequence(i, s);
    GlobalAnalElemList().RemoveSequenceElement(s);
    scenehost::AnalysisElementsChanged(false);
    if (!TrackingSourcesAgree([](int i) { return SequenceCount(i); })) {
        LogDisagreement("number of sequences");
        return;
    }
    scenehost::SaveOverlaySettings();
}

void CZoneSeqPropWnd::OnDeleteZone() { DeleteZonesOfSelection(true); }

// What is deleted depends on the selected row: a zone row removes that zone, the Zones row empties
// the sequence, and other rows do nothing. withGuard is true for the toolbar command and false for
// the Delete key.
void CZoneSeqPropWnd::DeleteZonesOfSelection(bool withGuard)
{
    const int src = GetSourceIndex();
    ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    if (!item || !GetSourceProcessor(src))
        return;
    // Code and indices are copied before the removal, since the selected item may be one of the
    // rows removed and RemoveZoneRow resets m_selectedZone. The item must not be used after
    // remove(src).
    const int code = CodeOf(item->GetID());
    const int s = m_selectedSequence;
    const int z = m_selectedZone;
    if (code != kSeqRowZone && code != kSeqRowZones)
        return;
    ScenePaneRefreshGuard guard(withGuard);
    auto remove = [code, s, z](int c) {
        if (code == kSeqRowZone)
            RemoveZoneFromSequence(c, s, z);
        else
            RemoveAllZonesFromSequence(c, s);
    };
    remove(src);
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(src))
        return;
    // Read after the removal, so sources with more zones than this are the ones still to be
    // changed. After emptying a sequence it is 0, and each tracking source that still has zones in
    // s is emptied too.
    const int remaining = SequenceZoneCount(src, s);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (i != src && IsTracking(i) && SequenceZoneCount(i, s) > remaining)
            remove(i);
    if (!TrackingSourcesAgree([s](int i) { return SequenceZoneCount(i, s); })) {
        LogDisagreement("zone counts of a sequence");
        return;
    }
    // The Delete key path ends here; only the toolbar command goes on to save the overlay
    // settings.
    if (!withGuard)
        return;
    guard.Lower();
    scenehost::SaveOverlaySettings();
}

// ---- update handlers -------------------------------------------------------------------------------

void CZoneSeqPropWnd::OnUpdateAddSequence(ui::CCmdUI* cmdUI)
{
    QVX_SourceProcessor* p = GetSourceProcessor(GetSourceIndex());
    if (!p)
        return;
    const int n = p->GetSequenceCount();
    // Repeats the conditions of OnAddSequence without the messages, so a change to one belongs in
    // the other too. UpdateStandardCommand receives the result together with the source.
    bool own = n < kMaxSequences;
    if (own && n > 0) {
        const int zc = p->GetSequenceZoneCount(n - 1);
        own = zc > 0 && p->GetSequenceZone(n - 1, zc - 1) >= 0;
    }
    UpdateStandardCommand(cmdUI, GetSourceIndex(), own);
}

void CZoneSeqPropWnd::OnUpdateAddZone(ui::CCmdUI* cmdUI)
{
    QVX_SourceProcessor* p = GetSourceProcessor(GetSourceIndex());
    if (!p)
        return;
    const int s = m_selectedSequence;
    // Mirrors OnAddZone: a valid selected sequence, room for another zone, and a last zone that is
    // chosen. An empty sequence passes.
    bool own = s >= 0 && s < p->GetSequenceCount();
    if (own) {
        const int zc = p->GetSequenceZoneCount(s);
        own = zc < kMaxSequenceZones && (zc == 0 || p->GetSequenceZone(s, zc - 1) >= 0);
    }
    UpdateStandardCommand(cmdUI, GetSourceIndex(), own);
}

void CZoneSeqPropWnd::OnUpdateDeleteSequence(ui::CCmdUI* cmdUI)
{
    QVX_SourceProcessor* p = GetSourceProcessor(GetSourceIndex());
    if (!p)
        return;
    const ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    // Any row of the sequence itself qualifies, from the category to the Zones row, but not a
    // single zone row, whose zone field is above 0. The comparison relies on the order of the row
    // codes.
    const bool own = p->GetSequenceCount() > 0 && item && ZoneFieldOf(item->GetID()) == 0 &&
                     CodeOf(item->GetID()) <= kSeqRowZones;
    UpdateStandardCommand(cmdUI, GetSourceIndex(), own);
}

void CZoneSeqPropWnd::OnUpdateDeleteZone(ui::CCmdUI* cmdUI)
{
    QVX_SourceProcessor* p = GetSourceProcessor(GetSourceIndex());
    if (!p)
        return;
    const ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    const int s = m_selectedSequence;
    // The test s >= 0 comes first so that the count is not asked for index -1.
    const bool own = s >= 0 && p->GetSequenceZoneCount(s) > 0 && item &&
                     (CodeOf(item->GetID()) == kSeqRowZone || CodeOf(item->GetID()) == kSeqRowZones);
    UpdateStandardCommand(cmdUI, GetSourceIndex(), own);
}

bool CZoneSeqPropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    // The map is static and so built once, on the first call; the window it acts on is passed to
    // Route with each message.
    static const ui::CommandMap<CZoneSeqPropWnd> kCommands{
        ui::CommandEntry(ID_ZONESEQ_ADD_SEQUENCE, &CZoneSeqPropWnd::OnAddSequence),
        ui::UpdateEntry(ID_ZONESEQ_ADD_SEQUENCE, &CZoneSeqPropWnd::OnUpdateAddSequence),
        ui::CommandEntry(ID_ZONESEQ_DELETE_SEQUENCE, &CZoneSeqPropWnd::OnDeleteSequence),
        ui::UpdateEntry(ID_ZONESEQ_DELETE_SEQUENCE, &CZoneSeqPropWnd::OnUpdateDeleteSequence),
        ui::CommandEntry(ID_ZONESEQ_ADD_ZONE, &CZoneSeqPropWnd::OnAddZone),
        ui::UpdateEntry(ID_ZONESEQ_ADD_ZONE, &CZoneSeqPropWnd::OnUpdateAddZone),
        ui::CommandEntry(ID_ZONESEQ_DELETE_ZONE, &CZoneSeqPropWnd::OnDeleteZone),
        ui::UpdateEntry(ID_ZONESEQ_DELETE_ZONE, &CZoneSeqPropWnd::OnUpdateDeleteZone)};
    return kCommands.Route(*this, id, code, cmdUI);
}

// ---- notifications ---------------------------------------------------------------------------------

LRESULT CZoneSeqPropWnd::OnGridNotify(WPARAM code, LPARAM lParam)
{
    // Two notifications are stopped before the base class sees them: a value change when the
    // source is missing, and a selection change while SceneAllActiveRecording holds. The grid is
    // redrawn instead.
    const bool skip = (code == ui::PGN_VALUE_CHANGED && GetSource(GetSourceIndex()) == nullptr) ||
                      (code == ui::PGN_SELECTION_CHANGED && SceneAllActiveRecording());
    if (skip) {
        Redraw();
        return 0;
    }
    return CDefGridWnd::OnGridNotify(code, lParam);
}

// Keeps the indices used by the commands in step with the grid. A row with zone field 3 selects
// zone index 2, and a row with field 0 clears the zone. A null item leaves the previous selection
// in force.
void CZoneSeqPropWnd::OnSelectionChanged(ui::CPropertyGridItem* item)
{
    if (!item)
        return;
    m_selectedSequence = SequenceOf(item->GetID());
    const int zf = ZoneFieldOf(item->GetID());
    m_selectedZone = zf == 0 ? -1 : zf - 1;
}

void CZoneSeqPropWnd::OnEditChanged(ui::CPropertyGridInplaceEdit* edit)
{
    const ui::CPropertyGridItem* item = edit ? edit->GetItem() : nullptr;
    // The limit of 50 characters applies to the sequence name alone.
    if (item && CodeOf(item->GetID()) == kSeqRowName && ZoneFieldOf(item->GetID()) == 0)
        LimitInplaceEditText(edit, 50);
}

// Writes an edited row into the model. Zone rows go to their own handler; the name is checked and
// may be put back; colour rows distinguish a click on the colour from a change of the check mark.
void CZoneSeqPropWnd::OnItemValueChanged(ui::CPropertyGridItem* item)
{
    const int src = GetSourceIndex();
    QVX_SourceProcessor* p = GetSourceProcessor(src);
    if (!item)
        return;
    const UINT id = item->GetID();
    const int s = SequenceOf(id);
    const int code = CodeOf(id);
    if (code == kSeqRowZone) {
        OnZoneChoiceChanged(item);
        return;
    }
    // The range test accepts name, outline and fill, and relies on these codes lying next to each
    // other. Below it, a code other than the name is a colour row.
    if (!p || code < kSeqRowName || code > kSeqRowFill)
        return;
    if (code == kSeqRowName) {
        std::string old;
        {
            QVX_ProcessorLock lock(*p);
            const QVX_ZoneSeq* seq = p->GetSequence(s);
            if (!seq)
                return;
            // Kept so that the row can be put back when the new text is blank or already taken;
            // the model is not written in those cases.
            old = seq->name;
        }
        const std::string text = item->GetValue();
        if (text.empty()) {
            Warn("Sequence name can't be blank.");
            item->SetValue(old);
            return;
        }
        if (IsSequenceNameTaken(src, s, text)) {
            Warn("Sequence name must be unique.");
            item->SetValue(old);
            return;
        }
        {
            QVX_ProcessorLock lock(*p);
            if (QVX_ZoneSeq* seq = p->GetSequence(s))
                seq->name = text;
        }
        // The choices and event texts are refreshed after the new name is stored and the lock is
        // released.
        scenehost::FillTrackEventSequenceChoices(src);
        scenehost::UpdateSequenceEventTexts(src, s);
        if (IsOverlayEdition())
            scenehost::UpdateOverlaySettingsRecord(10030, src, s, -1);
        return;
    }
    auto* box = dynamic_cast<CQVXCustomColorCheckBoxItem*>(item);
    if (!box)
        return;
    const bool outline = code == kSeqRowOutline;
    if (box->IsColorClicked()) {
        // Green is offered only if the sequence is no longer found; otherwise the picker starts
        // with the stored colour.
        COLORREF initial = RGB(0, 255, 0);
        {
            QVX_ProcessorLock lock(*p);
            if (const QVX_ZoneSeq* seq = p->GetSequence(s)) {
                const std::uint8_t* c = outline ? seq->outlineColor : seq->fillColor;
                initial = RGB(c[0], c[1], c[2]);
            }
        }
        // The picker waits for the user, so it is opened between the two locked blocks. The
        // sequence is looked up again afterwards because the earlier pointer is not valid without
        // the lock. Cancelling leaves model and row unchanged.
        const std::optional<COLORREF> chosen = ui::CurrentPrompts().PickColor(ui::ColorRequest{initial});
        if (!chosen)
            return;
        const BYTE r = GetRValue(*chosen), g = GetGValue(*chosen), b = GetBValue(*chosen);
        {
            QVX_ProcessorLock lock(*p);
            if (QVX_ZoneSeq* seq = p->GetSequence(s)) {
                std::uint8_t* c = outline ? seq->outlineColor : seq->fillColor;
                c[0] = r;
                c[1] = g;
                c[2] = b;
            }
        }
        box->SetColor(r, g, b);
        GetGrid().Invalidate();
    } else {
        const bool on = box->GetCheck();
        QVX_ProcessorLock lock(*p);
        if (QVX_ZoneSeq* seq = p->GetSequence(s)) {
            (outline ? seq->outlined : seq->filled) = on ? 1 : 0;
            // Switching on also stores the colour shown in the row, so model and grid match.
            // Switching off clears the flag and leaves the stored colour as it is.
            if (on) {
                std::uint8_t* c = outline ? seq->outlineColor : seq->fillColor;
                c[0] = box->GetRed();
                c[1] = box->GetGreen();
                c[2] = box->GetBlue();
            }
        }
    }
    if (IsOverlayEdition())
        scenehost::UpdateOverlaySettingsRecord(10030, src, s, -1);
}

void CZoneSeqPropWnd::OnZoneChoiceChanged(ui::CPropertyGridItem* row)
{
    auto* item = dynamic_cast<ui::CPropertyGridItemEnum*>(row);
    // With fewer than two choices only "Please Select" is present, as when the zones are not
    // offered. Returning here keeps the stored zone from being overwritten with -1.
    if (!item || item->GetConstraints()->GetCount() < 2)
        return;
    const int src = GetSourceIndex();
    const int s = SequenceOf(row->GetID());
    const int z = ZoneFieldOf(row->GetID()) - 1;
    // Reverses the mapping of FillZoneRowChoices: 1 ("Please Select") becomes -1, and 5 becomes
    // zone index 3.
    const int v = item->GetEnum() - 2;
    QVX_SourceProcessor* p = GetSourceProcessor(src);
    if (!p || z < 0)
        return;
    // The model is written before MarkZoneItem, which takes the colour from the stored zone.
    p->SetSequenceZone(s, z, v);
    scenehost::ResetSequenceEventStats(src, s);
    MarkZoneItem(s, z);
    if (!IsOverlayEdition() || !IsBehaviorTrackingSource(src))
        return;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        // Sources whose sequence is too short for z are skipped, and so are those that already
        // hold v, which spares their event statistics a reset. IsTracking again precedes the use
        // of q.
        if (i == src || !IsTracking(i) || z >= q->GetSequenceZoneCount(s) || q->GetSequenceZone(s, z) == v)
            continue;
        q->SetSequenceZone(s, z, v);
        scenehost::ResetSequenceEventStats(i, s);
        if (CZoneSeqPropWnd* w = OpenZoneSeqWnd(i)) {
            if (auto* other = dynamic_cast<ui::CPropertyGridItemEnum*>(w->FindItem(ZoneSeqItemId(s, z + 1, kSeqRowZone)))) {
                // The other window may not offer this zone; its row then shows "Please Select"
                // although the model holds v.
                other->SetEnum(other->GetConstraints()->FindConstraintByData(v + 2) >= 0 ? v + 2 : 1);
                w->MarkZoneItem(s, z);
            }
        }
    }
    if (!TrackingSourcesAgree([s, z](int i) { return SequenceZone(i, s, z); })) {
        LogDisagreement("zones of a sequence");
        return;
    }
    scenehost::UpdateOverlaySettingsRecord(10090, src, s, z);
}

// Calls the delete functions directly instead of going through the command update handlers, so it
// tests for itself whether deleting is allowed at this moment.
void CZoneSeqPropWnd::OnDeleteKey()
{
    const int src = GetSourceIndex();
    ui::CPropertyGridItem* item = GetGrid().GetSelectedItem();
    if (!item || !GetSourceProcessor(src))
        return;
    QVX_SourceProcessor* first = GetSourceProcessor(0);
    // Source 0 may have no processor, hence the null test before its recording state is asked.
    if (SceneIsArmed() || (first && first->IsRecording()) || SceneAllActiveRecording() || IsPlaybackLocked())
        return;
    // Outside the overlay editions a file that is not retracked keeps its sequences, as the
    // pane's buttons do.
    if (!IsOverlayEdition() && IsFileLocked(src))
        return;
    // On the Zones row the key empties the sequence, while the Delete Seq command accepts that row
    // too and deletes the whole sequence. Name, Outline and Fill rows do not react to the key.
    const int code = CodeOf(item->GetID());
    if (code == kSeqRowCategory && ZoneFieldOf(item->GetID()) == 0)
        DeleteSelectedSequence();
    else if (code == kSeqRowZones || code == kSeqRowZone)
        DeleteZonesOfSelection(false);
}
