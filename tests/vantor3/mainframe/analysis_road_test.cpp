// The session analysis through the real main frame of the default edition on the simulated
// three-wavelength rig: the animal tracked as a whole body inside an arena over the floor, three
// static zones of different shapes added with the Scene pane and a zone sequence with the
// sequence pane, one session recorded; then in Files, "Analyze Session Data" and the analysis
// pane's run: each zone's time, entries, latency, track length and speed and the sequence's
// entries and latency equal a reference computed here from the recorded track and the zones'
// geometry.
#include <QDialog>
#include <QPushButton>


#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "platform/rig/rig.h"
#include "session_frame_fixture.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/defscene/zoneseqpropwnd.h"
#include "vantor3/extractor/ui/extracteventsdialog.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

// A CSV file as rows of cells: quoted cells lose their quotes (no commas inside them here).
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells(1);
        for (char c : line) {
            if (c == ',')
                cells.emplace_back();
            else if (c != '"')
                cells.back() += c;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

constexpr UINT kWholeBody = 32820, kVideoFile1 = 33041;
constexpr int kScenePane0 = 905, kSequencePane0 = 911;

// One zone as the test draws it: a circle, a rectangle or an ellipse (centre, half axes).
struct ZoneGeometry {
    enum Kind { Circle, Rectangle, Ellipse } kind;
    double x, y, a, b;
    bool Contains(double px, double py) const
    {
        const double dx = (px - x) / a, dy = (py - y) / b;
        return kind == Rectangle ? std::abs(dx) <= 1.0 && std::abs(dy) <= 1.0 : dx * dx + dy * dy <= 1.0;
    }
};

struct Reference {
    double time = 0.0, length = 0.0, latency = 0.0;
    int entries = 0;
    bool entered = false;
};

// A zone's figures over the track: an entry where a found point comes in (the first sets the
// latency from the first record), time and length between two records that both find it inside.
Reference ZoneReference(const std::vector<QVX_TrackRecord>& rows, const ZoneGeometry& z)
{
    Reference r;
    bool inside = false, hasLast = false;
    double lastX = 0.0, lastY = 0.0, lastT = rows.empty() ? 0.0 : rows.front().time;
    for (const QVX_TrackRecord& row : rows) {
        const double dt = row.time - lastT;
        lastT = row.time;
        if (row.xy.size() < 2 || row.xy[0] < 0.0f || row.xy[1] < 0.0f)
            continue;
        const double x = row.xy[0], y = row.xy[1];
        const double moved = hasLast ? std::hypot(x - lastX, y - lastY) : 0.0;
        lastX = x;
        lastY = y;
        hasLast = true;
        const bool now = z.Contains(x, y);
        if (now && !inside) {
            ++r.entries;
            if (!r.entered) {
                r.entered = true;
                r.latency = row.time - rows.front().time;
            }
        } else if (now) {
            r.time += dt;
            r.length += moved;
        }
        inside = now;
    }
    return r;
}

// The completions of a sequence of zones in order: a run opens in the first zone, steps on to
// the next one, starts again in the first zone out of order, ends on any other zone.
Reference SequenceReference(const std::vector<QVX_TrackRecord>& rows, const std::vector<ZoneGeometry>& zones)
{
    Reference r;
    int position = 0, last = -1;
    for (const QVX_TrackRecord& row : rows) {
        if (row.xy.size() < 2 || row.xy[0] < 0.0f || row.xy[1] < 0.0f)
            continue;
        int zone = -1;
        if (zones[static_cast<std::size_t>(position)].Contains(row.xy[0], row.xy[1]))
            zone = position;
        for (int k = 0; zone < 0 && k < static_cast<int>(zones.size()); ++k)
            if (zones[static_cast<std::size_t>(k)].Contains(row.xy[0], row.xy[1]))
                zone = k;
        if (zone == last)
            continue;
        last = zone;
        if (zone < 0)
            continue;
        if (zone == position)
            ++position;
        else
            position = zone == 0 ? 1 : 0;
        if (position >= static_cast<int>(zones.size())) {
            ++r.entries;
            if (!r.entered) {
                r.entered = true;
                r.latency = row.time - rows.front().time;
            }
            position = 0;
        }
    }
    return r;
}

class AnalysisRoadTest : public norv::test::SessionFrameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame(NameNewExperiment("Zones"))); }

    // The animal tracked as a whole body inside an arena drawn over the scene's floor.
    void TrackTheAnimal()
    {
        std::shared_ptr<rig::SimCamera> camera = rig_->CameraBySerial(15230001);
        ASSERT_TRUE(camera && camera->Arena());
        const flycap::DeviceControls controls = camera->GetControls();
        const rig::ArenaScene& scene = *camera->Arena();
        cx_ = scene.ArenaCenterX() - 0.5 - controls.format7.offsetX;
        cy_ = scene.ArenaCenterY() - 0.5 - controls.format7.offsetY;
        radius_ = scene.ArenaRadius() - 4.0;
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        {
            QVX_ProcessorLock lock(*p);
            p->SetObjectBackgroundType(0);
            p->SetBodyThreshold(170);
            p->SetBodyMinArea(200);
            p->SetBodyMaxArea(200000);
            p->ResetArena();
            p->AddArenaCircle(static_cast<float>(cx_), static_cast<float>(cy_), static_cast<float>(radius_),
                              static_cast<float>(radius_), 0.0f, 3);
            p->RebuildScene();
        }
        ASSERT_TRUE(Command(kWholeBody));
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << Said();
    }

    // Zone k added with the Scene pane's "Add static zone", its one shape as given.
    void AddZone(int k, const ZoneGeometry& g)
    {
        CArenaZonesPropWnd* scene = PaneWndAt(SceneWndTable, 0);
        ASSERT_TRUE(IsPaneWndOpen(scene));
        ASSERT_TRUE(scene->OnCmdMsg(ID_SCENE_ADD_ZONE, ui::CmdCode::Execute, nullptr));
        Pump();
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        QVX_ProcessorLock lock(*p);
        ASSERT_EQ(p->GetArena()->GetZoneCount(), k + 1);
        const auto x = static_cast<float>(g.x), y = static_cast<float>(g.y);
        const auto a = static_cast<float>(g.a), b = static_cast<float>(g.b);
        if (g.kind == ZoneGeometry::Circle)
            p->AddZoneCircle(k, x, y, a, a, 0.0f, QVX_OpUnion);
        else if (g.kind == ZoneGeometry::Rectangle)
            p->AddZoneRectangle(k, x, y, a, b, 0.0f, QVX_OpUnion);
        else
            p->AddZoneEllipse(k, x, y, a, b, 0.0f, QVX_OpUnion);
        p->RebuildScene();
    }

    // Files with the four file views on, the experiment made current again in the browser and
    // session mode `mode` chosen.
    void SwitchToFiles(int mode)
    {
        QVX_ExperimentList& list = MainExperimentList();
        frame_->OnVideoSourceChanged(1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
        for (int i = 0; i < 4; ++i)
            if (!TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) {
                ASSERT_TRUE(Command(kVideoFile1 + static_cast<UINT>(i)));
            }
        Pump();
        if (CExperView* browser = ExperViewWndPtr) {
            browser->GetExperGrid().ClickCell(0, 0);
            ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 10));
        }
        if (list.GetSessionMode() != mode) {
            ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(mode));
        }
        ASSERT_EQ(list.GetSessionMode(), mode) << Said();
    }

    double cx_ = 0.0, cy_ = 0.0, radius_ = 0.0;
};

TEST_F(AnalysisRoadTest, zone_and_sequence_results_equal_a_replay_of_the_recorded_track)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    for (int i = 0; i < 4; ++i)
        GetSourceProcessor(i)->SetReasonableObjects(true);
    ASSERT_NO_FATAL_FAILURE(TrackTheAnimal());
    ASSERT_NE(frame_->PresentPane(kScenePane0), nullptr);
    Pump();
    // Three zones over the floor: a circle left of the centre, a rectangle right of it and an
    // ellipse below.
    const std::vector<ZoneGeometry> zones = {
        {ZoneGeometry::Circle, cx_ - radius_ * 0.45, cy_, radius_ * 0.4, radius_ * 0.4},
        {ZoneGeometry::Rectangle, cx_ + radius_ * 0.45, cy_, radius_ * 0.35, radius_ * 0.5},
        {ZoneGeometry::Ellipse, cx_, cy_ + radius_ * 0.5, radius_ * 0.5, radius_ * 0.3},
    };
    for (int k = 0; k < 3; ++k)
        ASSERT_NO_FATAL_FAILURE(AddZone(k, zones[static_cast<std::size_t>(k)]));
    // A sequence: the circle, then the rectangle.
    ASSERT_NE(frame_->PresentPane(kSequencePane0), nullptr);
    Pump();
    CZoneSeqPropWnd* sequences = PaneWndAt(ZoneSeqWndTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(sequences));
    ASSERT_TRUE(sequences->OnCmdMsg(ID_ZONESEQ_ADD_SEQUENCE, ui::CmdCode::Execute, nullptr));
    Pump();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        QVX_ProcessorLock lock(*p);
        ASSERT_EQ(p->GetSequenceCount(), 1);
        while (p->GetSequenceZoneCount(0) < 2)
            ASSERT_TRUE(p->AddSequenceZone(0));
        p->SetSequenceZone(0, 0, 0);
        p->SetSequenceZone(0, 1, 1);
    }
    ASSERT_NO_FATAL_FAILURE(RecordSession(20.0));

    // Files, the experiment current again, "Analyze Session Data".
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_NO_FATAL_FAILURE(SwitchToFiles(QVX_ExperimentList::kAnalyze));

    // The reference from the recorded track.
    const QVX_Experiment* e = list.GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_sessions.size(), 1u);
    QVX_TrackFile track;
    ASSERT_TRUE(track.Open(list.GetCurrentExperimentFolder() + e->m_sessions[0]->m_trackFile));
    std::vector<QVX_TrackRecord> rows;
    ASSERT_TRUE(track.ReadRecords(0, static_cast<std::uint32_t>(track.Header().records), rows));
    track.Close();
    ASSERT_GT(rows.size(), 100u);
    std::vector<Reference> want;
    for (const ZoneGeometry& z : zones)
        want.push_back(ZoneReference(rows, z));
    want.push_back(SequenceReference(rows, {zones[0], zones[1]}));
    int visited = 0;
    for (int k = 0; k < 3; ++k)
        visited += want[static_cast<std::size_t>(k)].entries > 0;
    ASSERT_GE(visited, 2) << "the animal should visit the zones";

    ASSERT_NE(frame_->PresentPane(PaneId::AnalysisParameters), nullptr);
    Pump();
    ASSERT_TRUE(IsAnalParamPaneOpen());
    ASSERT_TRUE(AnalParamWndPtr->OnCmdMsg(ID_RUN_ANALYSIS, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return list.AreAnalysisResultsReady() && !list.IsAnalysisRunning();
    }, 60));
    ASSERT_EQ(list.m_groups.size(), 1u);
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    ASSERT_EQ(elements.GetCount(), 5u) << "global, three zones, one sequence";
    const double frame = 1.0 / 30.0 * 1.5;
    for (std::size_t i = 1; i < elements.GetCount(); ++i) {
        const QVX_AnalElemBasic& el = *elements.GetElement(i);
        const std::size_t k = el.GetKind() == QVX_AnalElemBasic::kZone ? static_cast<std::size_t>(el.m_index) : 3u;
        ASSERT_LT(k, want.size());
        const Reference& w = want[k];
        const QVX_GroupSessionResult& got = list.m_groups[0]->m_results[i].sessions.at(0);
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(got.entries, w.entries);
        EXPECT_NEAR(got.latency, w.latency, frame);
        if (k < 3) {
            EXPECT_NEAR(got.time, w.time, frame * std::max(1, w.entries));
            EXPECT_NEAR(got.trackLength, w.length, 1.0 + 0.02 * w.length);
            if (w.time > 0.0) {
                EXPECT_NEAR(got.speed, got.trackLength / got.time, 1e-6);
            }
        }
    }

    // Export Results: the file carries the same figures under the parameters' labels.
    const std::filesystem::path results = dir_.path() / "results.csv";
    boxes_.AnswerFile(results.string());
    ASSERT_TRUE(AnalParamWndPtr->OnCmdMsg(ID_EXPORT_RESULTS, ui::CmdCode::Execute, nullptr));
    const std::vector<std::vector<std::string>> csv = ReadCsv(results);
    ASSERT_EQ(csv.size(), 2u) << "a header and the session's row" << Said();
    ASSERT_EQ(csv[1].size(), csv[0].size());
    int compared = 0;
    for (std::size_t i = 1; i < elements.GetCount(); ++i) {
        const QVX_GroupResult& r = list.m_groups[0]->m_results[i];
        const QVX_GroupSessionResult& got = r.sessions.at(0);
        const double values[5] = {got.time, got.trackLength, got.speed, static_cast<double>(got.entries), got.latency};
        for (int b = 0; b < 5; ++b) {
            const auto column = std::find(csv[0].begin(), csv[0].end(), r.stats[static_cast<std::size_t>(b)].longLabel);
            if (column == csv[0].end())
                continue;
            const std::string& cell = csv[1][static_cast<std::size_t>(column - csv[0].begin())];
            EXPECT_NEAR(std::stod(cell), values[b], 0.01 + 1e-4 * std::abs(values[b])) << *column;
            ++compared;
        }
    }
    EXPECT_GE(compared, 4 * 4) << "each zone's and the sequence's parameters are in the file";
}

// The recorded-events export of a four-source session (the 410 nm camera at half the rate):
// every behaviour event is offered and moves to the export list, and the per-frame file has one
// row per behaviour frame.
TEST_F(AnalysisRoadTest, the_events_export_of_a_four_source_session_covers_every_behaviour_frame)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    for (int i = 0; i < 4; ++i)
        GetSourceProcessor(i)->SetReasonableObjects(true);
    ASSERT_NO_FATAL_FAILURE(TrackTheAnimal());
    ASSERT_NE(frame_->PresentPane(kScenePane0), nullptr);
    Pump();
    ASSERT_NO_FATAL_FAILURE(AddZone(0, {ZoneGeometry::Circle, cx_ - radius_ * 0.45, cy_, radius_ * 0.4, radius_ * 0.4}));
    ASSERT_NO_FATAL_FAILURE(AddZone(1, {ZoneGeometry::Rectangle, cx_ + radius_ * 0.45, cy_, radius_ * 0.35, radius_ * 0.5}));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        // "present in" each zone and a speed event ("Behav Event 1" to "3").
        QVX_ProcessorLock lock(*p);
        for (int k = 0; k < 3; ++k) {
            ASSERT_NE(p->AddEvent(), nullptr);
            ASSERT_TRUE(p->SetEventTarget(k, k < 2 ? QVX_EventZone : QVX_EventSpeed));
            if (k < 2) {
                ASSERT_TRUE(p->SetEventZone(k, k));
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(RecordSession(6.0));
    ASSERT_NO_FATAL_FAILURE(SwitchToFiles(0));
    ASSERT_TRUE(Command(kSessionsPaneId));
    Pump();
    auto* pane = dynamic_cast<CTrialsPane*>(frame_->FindPane(kSessionsPaneId));
    ASSERT_TRUE(pane && pane->GetView());
    pane->GetView()->RefillGrid();
    pane->GetView()->GetGrid().ClickCell(2, 0);
    Pump();
    ASSERT_EQ(MainExperimentList().GetCurrentSessionIndex(), 0) << Said();
    ASSERT_TRUE(p->IsVideoFileOpen());
    const int behaviourFrames = p->GetFileFrameCount();
    ASSERT_GT(behaviourFrames, 20);

    const std::filesystem::path data = dir_.path() / "events.csv";
    std::vector<std::string> offered, chosen;
    bool ran = false;
    SetModalDialogRunner([&](QDialog& dialog) {
        CExtractEventsLiteDialog* d = g_pExtractEventsDialog;
        ran = d && d->GetDialog() == &dialog;
        if (!ran)
            return IDCANCEL;
        for (int i = 0; i < d->Available().GetItemCount(); ++i)
            offered.push_back(d->Available().GetItemText(i, 0));
        d->Available().SelectAll();
        d->DropRows(d->Available(), d->ToExport(), -1);
        for (int i = 0; i < d->ToExport().GetItemCount(); ++i)
            chosen.push_back(d->ToExport().GetItemText(i, 0));
        boxes_.AnswerFile(data.string());
        d->GetButton(CExtractEventsLiteDialog::kExportData)->click();
        WaitUntil([&] { return !d->IsRunning(); }, 60);
        dialog.reject();
        return IDCANCEL;
    });
    frame_->ExportRecordedEventsOfCurrentSession();
    SetModalDialogRunner({});
    ASSERT_TRUE(ran);
    for (const char* name : {"\"Behav Event 1\"", "\"Behav Event 2\"", "\"Behav Event 3\""}) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), name), offered.end()) << name << " offered";
        EXPECT_NE(std::find(chosen.begin(), chosen.end(), name), chosen.end()) << name << " moves to the export list";
    }
    std::ifstream in(data, std::ios::binary);
    ASSERT_TRUE(in) << Said();
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += !line.empty() && line != "\r";
    EXPECT_EQ(lines, behaviourFrames + 1) << "a header and one row per behaviour frame";
}

}  // namespace
