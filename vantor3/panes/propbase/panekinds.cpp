/*
 * Answers the questions the pane code asks about a pane kind: which ids it owns, which source slot
 * an id stands for, and its caption, default size and toolbar. Everything starts from the id rows:
 * an id's position in its row is its slot, and the slot then leads through the source table to a
 * view type, or through the edition to a wavelength text. Captions are worked out afresh at each
 * call, so a caller has to ask again after a source, the edition or the trigger box changes. The
 * toolbars are built once and then shared.
 */
#include "vantor3/panes/propbase/panekinds.h"

#include <array>
#include <cstdio>

#include "vantor3/core/edition.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

// The position in a row is the slot, so the order matters. The ids do not run on from one another
// (908 is slot 1, 934 is slot 2), so a slot has to be searched for and cannot be had by
// subtracting the first id. An id may stand in one row only, because the lookup by id stops at the
// first match.
constexpr std::array<int, 8> kSourceIds{907, 908, 934, 935, 936, 937, 938, 939};
constexpr std::array<int, 8> kTrackingIds{901, 902, 916, 917, 918, 919, 920, 921};
constexpr std::array<int, 8> kPhotoVisualIds{1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057};
constexpr std::array<int, 8> kSceneIds{905, 906, 928, 929, 930, 931, 932, 933};
constexpr std::array<int, 8> kZoneSeqIds{911, 912, 1003, 1004, 1005, 1006, 1007, 1008};
constexpr std::array<int, 8> kTrackEventsIds{909, 910, 940, 941, 942, 943, 944, 945};
constexpr std::array<int, 8> kEventCombLiteIds{1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027};
// The length of a row also tells the kinds apart: a row of one id marks a kind with a single pane.
constexpr std::array<int, 1> kGlobalId{914};
constexpr std::array<int, 1> kTavimaId{33242};
constexpr std::array<int, 1> kEventCombId{915};
constexpr std::array<int, 1> kInputEventId{1015};
constexpr std::array<int, 1> kAnalParamId{1016};
constexpr std::array<int, 1> kBehavOccId{33260};
constexpr std::array<int, 1> kBehavPropId{33249};
constexpr std::array<int, 1> kAnalysisGraphId{1014};

// The lookup by id walks this list, so a kind left out of it would have ids that no lookup finds.
constexpr PaneKind kAllKinds[] = {PaneKind::Source,      PaneKind::Tracking,      PaneKind::PhotoVisual,
                                  PaneKind::Global,      PaneKind::Tavima,        PaneKind::Scene,
                                  PaneKind::ZoneSeq,     PaneKind::TrackEvents,   PaneKind::EventCombLite,
                                  PaneKind::EventComb,   PaneKind::InputEvent,    PaneKind::AnalParam,
                                  PaneKind::BehavOcc,    PaneKind::BehavProp,     PaneKind::AnalysisGraph};

bool IsMultiWavelength(const CVantorEdition& e)
{
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// Slots count from 0 and captions from 1: "Source %d" with slot 0 gives "Source 1". The format
// must take exactly one int, and a text longer than 63 characters is cut.
std::string Numbered(const char* format, int slot)
{
    char text[64];
    std::snprintf(text, sizeof text, format, slot + 1);
    return text;
}

// Gives 0 when the slot has no source or the source has no processor, so callers need no null test
// of their own.
int ViewTypeOfSlot(int slot)
{
    QVX_SourceProcessor* p = GetSource(slot) ? GetSourceProcessor(slot) : nullptr;
    return p ? p->GetViewType() : 0;
}

// The wavelength views of the three- and two-wavelength editions: 465 nm is slot 1; with three
// wavelengths 560 nm is slot 2 and 410 nm slot 3; with two, 410 nm is slot 2 and there is no
// 560 nm slot.
std::string WavelengthTextOf(int slot, const CVantorEdition& e)
{
    // Slot 0 passes this test but matches none of the cases below, so it ends with the empty text
    // too.
    if (!IsMultiWavelength(e) || slot < 0)
        return {};
    const bool three = e.IsThreeWavelengthPhotometry();
    // The box is optional: with none open the nominal wavelength stands in, so a caption can be
    // formed without the device.
    const QVX_TrigBox* box = g_pTrigBox;
    if (slot == 1)
        return box ? box->GetBlueWavelengthText() : "465";
    if (three && slot == 2)
        return box ? box->GetLimeWavelengthText() : "560";
    // The same text serves two layouts. With two wavelengths slot 3 matches nothing and stays
    // empty.
    if ((three && slot == 3) || (!three && slot == 2))
        return box ? box->GetUvWavelengthText() : "410";
    return {};
}

// The caption rule of the Source, Scene, tracking-event and per-source combination panes.
std::string SourceRuleCaption(int slot, const CVantorEdition& e, const char* numbered, const char* behavioural,
                              const char* photometryPrefix)
{
    // An empty result means that the rule has no caption for this slot, not that something failed.
    const int viewType = ViewTypeOfSlot(slot);
    if (viewType == kViewTypeBehaviour) {
        if (!IsMultiWavelength(e))
            return Numbered(numbered, slot);
        // These editions name a behaviour source in slot 0 only; one in any other slot gets an
        // empty caption.
        return slot == 0 ? std::string(behavioural) : std::string();
    }
    if (IsMultiWavelength(e) && viewType == kViewTypePhotometry) {
        const std::string w = WavelengthTextOf(slot, e);
        // With three wavelengths, no trigger box and the prefix "Fibers ", slot 2 gives "Fibers
        // 560nm". The test for empty keeps a slot without a wavelength from reading "Fibers nm".
        return w.empty() ? std::string() : photometryPrefix + w + "nm";
    }
    return {};
}

// Derives the picture commands from the buttons by leaving out the zeros, which are separators.
// The five entries 32929, 32930, 0, 32931, 32932 give four picture commands in the same order.
PaneToolbarInfo Toolbar(UINT resource, std::vector<UINT> buttons, UINT bitmap, int h = 16)
{
    PaneToolbarInfo t;
    t.resourceId = resource;
    t.iconBitmap = bitmap;
    t.buttonHeight = h;
    for (UINT b : buttons)
        if (b != 0)
            t.pictureCommands.push_back(b);
    // The move comes after the loop, which still reads the list.
    t.buttons = std::move(buttons);
    return t;
}

} // namespace

const CVantorEdition& PaneEdition() { return CurrentEdition(); }

std::span<const int> PaneIdsOf(PaneKind kind)
{
    // The spans point at constants that last as long as the program, so callers may keep them.
    // There is no default case, which lets a compiler warn when a new kind has no row.
    switch (kind) {
    case PaneKind::Source: return kSourceIds;
    case PaneKind::Tracking: return kTrackingIds;
    case PaneKind::PhotoVisual: return kPhotoVisualIds;
    case PaneKind::Global: return kGlobalId;
    case PaneKind::Tavima: return kTavimaId;
    case PaneKind::Scene: return kSceneIds;
    case PaneKind::ZoneSeq: return kZoneSeqIds;
    case PaneKind::TrackEvents: return kTrackEventsIds;
    case PaneKind::EventCombLite: return kEventCombLiteIds;
    case PaneKind::EventComb: return kEventCombId;
    case PaneKind::InputEvent: return kInputEventId;
    case PaneKind::AnalParam: return kAnalParamId;
    case PaneKind::BehavOcc: return kBehavOccId;
    case PaneKind::BehavProp: return kBehavPropId;
    case PaneKind::AnalysisGraph: return kAnalysisGraphId;
    }
    // Reached only by a value that is no enumerator. The empty row makes the slot lookup answer
    // -1.
    return {};
}

bool IsPerSourcePaneKind(PaneKind kind) { return PaneIdsOf(kind).size() == kPaneSlotCount; }

int PaneSlotOf(PaneKind kind, int paneId)
{
    // For Tracking, id 916 is the third entry and gives slot 2; id 907 belongs to another row and
    // gives -1.
    std::span<const int> ids = PaneIdsOf(kind);
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == paneId)
            return static_cast<int>(i);
    return -1;
}

std::optional<PaneKind> PaneKindOfId(int paneId)
{
    // Id 1003 fails in the rows before ZoneSeq and is found there at slot 2, so the answer is
    // ZoneSeq.
    for (PaneKind k : kAllKinds)
        if (PaneSlotOf(k, paneId) >= 0)
            return k;
    return std::nullopt;
}

std::string PaneWavelengthText(int slot) { return WavelengthTextOf(slot, PaneEdition()); }

std::string PaneCaptionOf(PaneKind kind, int slot) { return PaneCaptionOf(kind, slot, PaneEdition()); }

std::string PaneCaptionOf(PaneKind kind, int slot, const CVantorEdition& e)
{
    switch (kind) {
    case PaneKind::Source: {
        // A slot with no source, or a view type of neither kind, keeps its number.
        const int viewType = ViewTypeOfSlot(slot);
        // Only the cases that the shared rule can name go to it. A photometry source in slot 3 of
        // an edition with neither wavelength layout falls through to "Source 4", where the Scene
        // pane's caption would be empty.
        if (viewType == kViewTypeBehaviour || (IsMultiWavelength(e) && viewType == kViewTypePhotometry))
            return SourceRuleCaption(slot, e, "Source %d", kBehaviorCameraCaption, "Source ");
        // A negative slot gets no caption, since numbering it would show "Source 0" or less.
        return slot >= 0 ? Numbered("Source %d", slot) : std::string();
    }
    case PaneKind::Tracking:
        // All slots share one caption here, so the caption cannot tell two of these panes apart.
        if (IsMultiWavelength(e))
            return "Tracking";
        return slot >= 0 ? Numbered("Tracking %d", slot) : std::string();
    case PaneKind::PhotoVisual: {
        // Depends on the slot and the edition alone; the view type of the source in the slot is
        // not asked.
        const std::string w = WavelengthTextOf(slot, e);
        return w.empty() ? std::string() : "Visualizations " + w + "nm";
    }
    case PaneKind::Global: return "Global Config";
    case PaneKind::Tavima: return "3D Properties";
    case PaneKind::Scene: return SourceRuleCaption(slot, e, "Scenes %d", "Scenes", "Fibers ");
    case PaneKind::ZoneSeq:
        if (IsMultiWavelength(e))
            return "Sequences";
        return slot >= 0 ? Numbered("Sequences %d", slot) : std::string();
    case PaneKind::TrackEvents: return SourceRuleCaption(slot, e, "Events %d", "Behav Events", "Events ");
    case PaneKind::EventCombLite: return SourceRuleCaption(slot, e, "Combo %d", "Behav Combo", "Combo ");
    case PaneKind::EventComb: return "Global Combo";
    case PaneKind::InputEvent: return "Input Events";
    case PaneKind::AnalParam: return "Analysis Parameters";
    case PaneKind::BehavOcc: return "Behavior Ocurrences";
    case PaneKind::BehavProp: return "Behavior Definitions";
    case PaneKind::AnalysisGraph: return "Chart";
    }
    return {};
}

QSize PaneDefaultSizeOf(PaneKind kind) { return PaneDefaultSizeOf(kind, PaneEdition()); }

QSize PaneDefaultSizeOf(PaneKind kind, const CVantorEdition& e)
{
    switch (kind) {
    case PaneKind::Source: return IsMultiWavelength(e) ? QSize(350, 250) : QSize(350, 300);
    case PaneKind::Tracking:
    case PaneKind::PhotoVisual:
    case PaneKind::Tavima:
    case PaneKind::Scene: return QSize(300, 500);
    case PaneKind::Global: return QSize(200, 500);
    case PaneKind::ZoneSeq:
    case PaneKind::TrackEvents:
    case PaneKind::EventCombLite:
    case PaneKind::EventComb:
    case PaneKind::InputEvent: return QSize(250, 500);
    case PaneKind::AnalParam: return IsMultiWavelength(e) ? QSize(300, 400) : QSize(300, 300);
    case PaneKind::BehavOcc: return QSize(250, 300);
    case PaneKind::BehavProp:
    case PaneKind::AnalysisGraph: return QSize(500, 400);
    }
    return QSize(400, 400);
}

const PaneToolbarInfo* PaneToolbarOf(PaneKind kind)
{
    // All the toolbars are built on the first call, whichever kind it asks for. Callers get
    // pointers to these shared constants and must not free them.
    static const PaneToolbarInfo kScene = Toolbar(
        197, {32996, 32920, 32921, 32927, 0, 32844, 32845, 32846, 32848, 0, 32922, 32923, 32924, 32933}, 273);
    static const PaneToolbarInfo kZoneSeq = Toolbar(32928, {32929, 32930, 0, 32931, 32932}, 249);
    static const PaneToolbarInfo kTrackEvents = Toolbar(238, {32916, 32917}, 245);
    static const PaneToolbarInfo kEventCombLite = Toolbar(389, {33350, 33351}, 245);
    static const PaneToolbarInfo kEventComb = Toolbar(239, {33001, 33002}, 245);
    static const PaneToolbarInfo kInputEvent = Toolbar(387, {33346, 33347}, 245);
    // The only toolbar here whose buttons are 15 high instead of 16.
    static const PaneToolbarInfo kAnalParam =
        Toolbar(381, {33342, 33304, 33312, 33340, 33305, 33313, 33357, 33344, 33358, 33375}, 385, 15);
    static const PaneToolbarInfo kBehavOcc = Toolbar(342, {33265, 33266}, 344);
    // Built in a lambda so that the derived picture list can be replaced before the object becomes
    // const. Commands 33269 and 33270 are the two without a picture.
    static const PaneToolbarInfo kBehavProp = [] {
        PaneToolbarInfo t = Toolbar(340, {33250, 33251, 33255, 33258, 33254, 0, 33269, 33270, 33256}, 341);
        // The bitmap has pictures for six of the eight commands.
        t.pictureCommands = {33250, 33251, 33255, 33258, 33254, 33256};
        return t;
    }();
    switch (kind) {
    case PaneKind::Scene: return &kScene;
    case PaneKind::ZoneSeq: return &kZoneSeq;
    case PaneKind::TrackEvents: return &kTrackEvents;
    case PaneKind::EventCombLite: return &kEventCombLite;
    case PaneKind::EventComb: return &kEventComb;
    case PaneKind::InputEvent: return &kInputEvent;
    case PaneKind::AnalParam: return &kAnalParam;
    case PaneKind::BehavOcc: return &kBehavOcc;
    case PaneKind::BehavProp: return &kBehavProp;
    // A new kind also lands here, without a compiler warning, until it gets a case.
    default: return nullptr;
    }
}

std::string PaneToolbarCaptionOf(PaneKind kind, const std::string& paneCaption)
{
    return kind == PaneKind::Scene ? std::string("Tools") : paneCaption;
}
