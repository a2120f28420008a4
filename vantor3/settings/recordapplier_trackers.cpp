// The record-set applier's tracker step: the whole-body, LED and colour-marker trackers of the
// target source, their connections, the data sent to the recording server, the tracking
// visualisation and the averaged centre of gravity.
#include "vantor3/settings/recordapplier.h"

#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/reconstruction.h"
#include "vantor3/settings/trackertables.h"
#include "vantor3/formats/records.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace settings;

namespace {

// These limits bound every count read from a record below, and with it the loops and row tables
// built from it.
constexpr int kLeds = QVX_LedTrackerSettings::kLeds;
constexpr int kMarkers = QVX_MarkerTrackerSettings::kMarkers;

// The record of a layout that the set holds exactly once, decoded; none otherwise.
template <class T> std::optional<T> One(const SettingsRecordSet& set)
{
    // A layout that occurs twice counts as absent, just like one that does not decode. In the
    // else-if chains of ApplyTrackerSettings the next layout is then tried.
    if (set.GetRecordCount(T::kId) != 1)
        return std::nullopt;
    return set.GetRecord(T::kId, 0)->template As<T>();
}

// An element number of a connection record (zero-based); one outside the objects is none.
int Element(int stored, int count) { return stored >= 0 && stored < count ? stored : -1; }

template <class R> void ApplyBody(QVX_SourceProcessor& p, const R& r, const CVantorEdition& edition)
{
    constexpr int id = R::kId;
    QVX_ProcessorLock hold(p);
    // Type 0 is accepted from every layout, type 1 only from 1072. Any other value leaves the
    // processor's setting alone.
    if (r.objectBackgroundType == 0 || (id == 1072 && r.objectBackgroundType == 1))
        p.SetObjectBackgroundType(r.objectBackgroundType);
    p.SetBodyThreshold(r.bodyThreshold);
    if constexpr (id != 1014) {
        // Layout 1014 has no such field, and 1045 is limited to 0 to 2. The test is a plain if
        // because both remaining layouts have the field.
        if (id == 1072 || (r.contTreatment >= 0 && r.contTreatment <= 2))
            p.SetContourTreatment(r.contTreatment);  // 1072: 0 to 3
    }
    p.SetBodyDetailFilter(r.detailFilter);
    p.SetBodyCloseContourLevel(r.closeContourLevel);
    p.SetBodyMinArea(r.bodyMinArea);
    if constexpr (id == 1072)
        p.SetBodyMaxArea(r.bodyMaxArea);
    // For layout 1014 these editions switch the motion measure on even if the record says off. The
    // later layouts follow the record alone.
    const bool forced = id == 1014 && (edition.IsPhotometrySystem() || edition.HasEditionFlagIOnly());
    p.SetMotionMeasureOn(forced || r.motionMeasure != 0);
    p.SetBackgroundUse(r.useBackground ? 1 : 0);
    p.SetBodyTrackColor(r.bodyTrackColor.r, r.bodyTrackColor.g, r.bodyTrackColor.b);
    p.RedrawTracks();  // the track drawn so far takes the new colour
    p.SetBodyCGColor(r.bodyCentGravColor.r, r.bodyCentGravColor.g, r.bodyCentGravColor.b);
    p.SetBodyContourColor(r.bodyContourColor.r, r.bodyContourColor.g, r.bodyContourColor.b);
    p.SetBodyFillContourColor(r.bodyFillContourColor.r, r.bodyFillContourColor.g, r.bodyFillContourColor.b);
}

// Hands the clamped count back through ledCount, which then limits the per-LED records that
// follow. A negative count becomes 0.
template <class R> void ApplyLedGeneral(QVX_SourceProcessor& p, const R& r, int& ledCount)
{
    QVX_ProcessorLock hold(p);
    ledCount = std::clamp(r.maxNumLED, 0, kLeds);
    p.SetAutoLedColors(r.useAutoColorsLED != 0);
    p.SetLedDetailFilterUsed(r.useDetailFilterLED != 0);
    p.SetLedMinArea(r.ledMinArea);
    if constexpr (R::kId == 1073)
        p.SetLedMaxArea(r.ledMaxArea);
    // The record holds one threshold for all LEDs, so it is written to every one, including those
    // beyond ledCount.
    for (int i = 0; i < kLeds; ++i)
        p.SetLedThreshold(i, r.ledThreshold);
}

template <class C> QVX_Rgb RgbOf(const C& c) { return QVX_Rgb{c.r, c.g, c.b}; }

// The rows of a 1016 or 1018 record, at most count long.
template <class R> std::vector<TrackedObjectRow> ObjectRows(const R& r, int count)
{
    // The count must already be clamped: a negative one would turn into a huge size here, and one
    // too large would read past the record's arrays.
    std::vector<TrackedObjectRow> rows(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        TrackedObjectRow& row = rows[k];
        row.active = r.active[k] != 0;
        row.colours = {RgbOf(r.targetColor[k]), RgbOf(r.trackColor[k]), RgbOf(r.centGravColor[k]),
                       RgbOf(r.contourColor[k]), RgbOf(r.contourFillColor[k])};
        // Tests at compile time whether the layout has thresholds. For one without them the row
        // keeps its default.
        if constexpr (requires { r.threshold; })
            row.threshold = r.threshold[k];
    }
    return rows;
}

// Replaces the count from the general record with its own. No lock is taken here, unlike in
// ApplyLedGeneral.
void ApplyLedSingle(QVX_SourceProcessor& p, const Rec1016& r, int& ledCount)
{
    ledCount = std::clamp(r.count, 0, kLeds);
    ApplyLedRows(p, ObjectRows(r, ledCount));
}

template <class R> void ApplyMarkerGeneral(QVX_SourceProcessor& p, const R& r, int& markerCount)
{
    constexpr int id = R::kId;
    QVX_ProcessorLock hold(p);
    markerCount = std::clamp(r.maxNumMarkers, 0, kMarkers);
    p.SetAutoMarkerColors(r.useAutoColorsMarkers != 0);
    // Layout 1017 knows the filter only as on or off, which becomes level 1 or 0; the later
    // layouts store the level itself.
    if constexpr (id == 1017)
        p.SetMarkerDetailFilter(r.useDetailFilterMarkers ? 1 : 0);
    else
        p.SetMarkerDetailFilter(r.detailFilterLevelMarkers);
    // Layout 1088 has no common minimum area. Sizes per marker come from record 1089, which is
    // applied later.
    if constexpr (id != 1088)
        p.SetAllMarkersMinArea(r.markersMinArea);
    if constexpr (id == 1074)
        p.SetAllMarkersMaxArea(r.markersMaxArea);
}

void ApplyMarkerSingle(QVX_SourceProcessor& p, const Rec1018& r, int& markerCount)
{
    markerCount = std::clamp(r.count, 0, kMarkers);
    ApplyMarkerRows(p, ObjectRows(r, markerCount));
}

// The fields every tracking visualisation layout has.
template <class R> void ApplyVisualizCommon(QVX_SourceProcessor& p, const R& r, int trackPoints)
{
    // Takes no lock itself, so the caller must hold the processor's. The number of track points is
    // a parameter because its field has another name in the newer layouts.
    p.SetTrackConnected(r.showTrack != 0);
    p.SetWholeTrackShown(r.showWholeTrack != 0);
    p.SetTrackPointCount(trackPoints);  // 1 or more
    p.SetCGShown(r.showCentGrav != 0);
    p.SetCGShape(r.centGravShape);  // 0 to 4
    p.SetCGSize(r.centGravSize);
    p.SetAvCGShown(r.showAverageCentGrav != 0);
    p.SetAvCGColor(r.colorOfAveragedCentGrav.r, r.colorOfAveragedCentGrav.g, r.colorOfAveragedCentGrav.b);
    p.SetTrackingWindowShown(r.showTrackingWnd != 0);
    p.SetTrackingWindowColor(r.colorOfTrackingWnd.r, r.colorOfTrackingWnd.g, r.colorOfTrackingWnd.b);
    p.SetContourShown(r.showContour != 0);
    p.SetContourFilled(r.fillContour != 0);
    p.SetAllContoursFilled(r.fillAllContours != 0);
    p.SetFillAllContoursColor(r.colorToFillAllFoundContours.r, r.colorToFillAllFoundContours.g,
                              r.colorToFillAllFoundContours.b);
    // These two are static and reach all views, so when several sources are applied, the last
    // record applied decides them for all.
    QVX_SourceProcessor::SetContourTransparencyOfAllViews(r.contourTranspar);
    QVX_SourceProcessor::SetTrackTransparencyOfAllViews(r.trackTranspar);
}

// Expects the caller to hold the lock, since it finds the new connection as the last in the list.
// A refused number is logged, but the connection stays and its markers and colour are still set.
template <class R> void ApplyConnectionRecord(CMrkConnect& list, const R& r, int count)
{
    list.AddConnection();
    const int c = list.GetCount() - 1;
    if constexpr (requires { r.index; })
        if (!list.SetConnectionId(c, r.index))
            SettingsRecordApplier::LogRefusedValue(R::kId, "the connection number " + std::to_string(r.index));
    if constexpr (requires { r.name; })
        list.SetConnectionName(c, r.name);
    // With a count of 8, a stored 7 is kept and a stored 8 becomes -1.
    list.SetConnectionMarker1(c, Element(r.first, count));
    list.SetConnectionMarker2(c, Element(r.second, count));
    list.SetConnectionColor(c, r.color.r, r.color.g, r.color.b);
}

// Every record of the first connection layout that has records, in index order, each under
// the lock for that record alone.
template <class V1, class V2, class V3>
void ApplyConnections(QVX_SourceProcessor& p, const SettingsRecordSet& set, bool leds)
{
    const int count = leds ? kLeds : kMarkers;
    // The tag object carries only the record type into the lambda; its contents are not used.
    auto all = [&](auto tag) {
        using R = decltype(tag);
        for (int i = 0; i < set.GetRecordCount(R::kId); ++i)
            if (std::optional<R> r = set.GetRecord(R::kId, i)->template As<R>()) {
                QVX_ProcessorLock hold(p);
                ApplyConnectionRecord(leds ? p.GetLedConnections() : p.GetMarkerConnections(), *r, count);
            }
    };
    if (set.GetRecordCount(V1::kId) > 0)
        all(V1{});
    else if (set.GetRecordCount(V2::kId) > 0)
        all(V2{});
    else if (set.GetRecordCount(V3::kId) > 0)
        all(V3{});
}

}  // namespace

// The order matters: ledCount and markerCount start at the full number, are replaced by each
// record that brings a count, and limit the records applied afterwards.
void SettingsRecordApplier::ApplyTrackerSettings(int view, const SettingsRecordSet& set)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (!p)
        return;
    const CVantorEdition& edition = m_options.edition;
    int ledCount = kLeds;
    int markerCount = kMarkers;

    if (auto r = One<Rec1014>(set))
        ApplyBody(*p, *r, edition);
    else if (auto r45 = One<Rec1045>(set))
        ApplyBody(*p, *r45, edition);
    else if (auto r72 = One<Rec1072>(set))
        ApplyBody(*p, *r72, edition);
    // The settings for sending data are taken for source 0 only; for any other view the record is
    // ignored.
    if (auto r = One<Rec1034>(set); r && view == 0) {
        QVX_ProcessorLock hold(*p);
        p->SetBodyCGSentToMmf(r->sendBodyCentGravToMMF != 0);
        p->SetMotionMeasureSentToMmf(r->sendMotionMeasureToMMF != 0);
    }

    if (auto r = One<Rec1015>(set))
        ApplyLedGeneral(*p, *r, ledCount);
    else if (auto r73 = One<Rec1073>(set))
        ApplyLedGeneral(*p, *r73, ledCount);
    // Comes after the general record, so its count wins: a general 6 followed by 4 here leaves
    // ledCount at 4.
    if (auto r = One<Rec1016>(set)) {
        ApplyLedSingle(*p, *r, ledCount);
        // Without a reconstruction object there is nothing to enable. No processor lock is held by
        // this function during the call.
        if (CMetr3D* m = g_pMetr3D)
            EnableInReconstruction(*m, *p, view, ledCount, true);
    }
    if (auto r = One<Rec1032>(set); r && view == 0) {
        QVX_ProcessorLock hold(*p);
        // The smaller count wins, so neither LEDs outside the tracked ones nor values beyond the
        // record's count are touched. A negative count runs no step.
        for (int i = 0; i < std::min(ledCount, r->count); ++i)
            p->SetLedCGSentToMmf(i, r->values[static_cast<std::size_t>(i)] != 0);
    }
    ApplyConnections<Rec1050, Rec1053, Rec1063>(*p, set, true);

    if (auto r = One<Rec1017>(set))
        ApplyMarkerGeneral(*p, *r, markerCount);
    else if (auto r66 = One<Rec1066>(set))
        ApplyMarkerGeneral(*p, *r66, markerCount);
    else if (auto r74 = One<Rec1074>(set))
        ApplyMarkerGeneral(*p, *r74, markerCount);
    else if (auto r88 = One<Rec1088>(set))
        ApplyMarkerGeneral(*p, *r88, markerCount);
    if (auto r = One<Rec1018>(set)) {
        ApplyMarkerSingle(*p, *r, markerCount);
        if (CMetr3D* m = g_pMetr3D)
            EnableInReconstruction(*m, *p, view, markerCount, false);
    }
    if (auto r = One<Rec1033>(set); r && view == 0) {
        QVX_ProcessorLock hold(*p);
        for (int i = 0; i < std::min(markerCount, r->count); ++i)
            p->SetMarkerCGSentToMmf(i, r->values[static_cast<std::size_t>(i)] != 0);
    }
    // The current frame is tracked again once, after all sensitivities are in, and under the same
    // lock, so the new track does not mix old and new values.
    if (auto r = One<Rec1043>(set)) {
        QVX_ProcessorLock hold(*p);
        markerCount = std::clamp(r->count, 0, kMarkers);
        for (int i = 0; i < markerCount; ++i)
            p->SetMarkerSensitivity(i, r->values[static_cast<std::size_t>(i)]);
        p->RetrackMarkersOnCurrentFrame();
    }
    // Sets markerCount again, as 1089 does below. If 1018 brings 5 and 1089 brings 3, the centre
    // of gravity flags at the end reach at most 3 markers.
    if (auto r = One<Rec1065>(set)) {
        markerCount = std::clamp(r->count, 0, kMarkers);
        std::vector<MarkerHsvRow> rows(static_cast<std::size_t>(markerCount));
        for (std::size_t k = 0; k < rows.size(); ++k)
            rows[k] = {r->hThreshold[k], r->dhThreshold[k], r->sThreshold[k],
                       r->dsThreshold[k], r->vThreshold[k], r->dvThreshold[k]};
        ApplyMarkerHsvRows(*p, rows);
    }
    if (auto r = One<Rec1089>(set)) {
        markerCount = std::clamp(r->count, 0, kMarkers);
        std::vector<MarkerSizeRow> rows(static_cast<std::size_t>(markerCount));
        for (std::size_t k = 0; k < rows.size(); ++k)
            rows[k] = {r->minSize[k], r->maxSize[k]};
        ApplyMarkerSizeRows(*p, rows);
    }
    ApplyConnections<Rec1049, Rec1052, Rec1062>(*p, set, false);

    {
        // One lock spans the visualisation and the centre of gravity flags, so a thread that takes
        // the same lock sees them change together.
        QVX_ProcessorLock hold(*p);
        if (auto r = One<Rec1019>(set)) {
            ApplyVisualizCommon(*p, *r, r->trackPointsToShow);
        } else if (auto r38 = One<Rec1038>(set)) {
            ApplyVisualizCommon(*p, *r38, r38->trackPointsToShow);
        } else if (auto r55 = One<Rec1055>(set)) {
            ApplyVisualizCommon(*p, *r55, r55->trackPointsToShow);
            p->SetConnectionsShown(r55->showLedAndMarkerConnections != 0);
        } else if (auto r95 = One<Rec1095>(set)) {
            ApplyVisualizCommon(*p, *r95, r95->numberOfTrackPointsToShow);
            p->SetTrackPointsShown(r95->showPointsOfTrack != 0);
            p->SetConnectionsShown(r95->showLedAndMarkerConnections != 0);
        } else if (auto r100 = One<Rec1100>(set)) {
            ApplyVisualizCommon(*p, *r100, r100->numberOfTrackPointsToShow);
            p->SetTrackPointsShown(r100->showPointsOfTrack != 0);
            p->SetConnectionsShown(r100->showLedAndMarkerConnections != 0);
            p->SetTrackColoredByZone(r100->colorTrackByZone != 0);
        }
        if (auto r = One<Rec1020>(set))
            for (int i = 0; i < std::min(ledCount, r->count); ++i)
                p->SetLedInAvCG(i, r->values[static_cast<std::size_t>(i)] != 0);
        // Uses the markerCount left by the last marker record that set it, so this has to stay
        // after all of them.
        if (auto r = One<Rec1021>(set))
            for (int i = 0; i < std::min(markerCount, r->count); ++i)
                p->SetMarkerInAvCG(i, r->values[static_cast<std::size_t>(i)] != 0);
    }
}
