// The sessions of an experiment through the real main frame of the default edition on the
// simulated three-wavelength rig: an experiment made in the experiment browser, two short sessions
// recorded from the cameras with a tracked animal, fibers and an input event; in Files the
// Sessions pane lists both with their lengths; a click opens one with its behaviour and fiber
// videos, photometry data and input-event file, and playing it fills the photometry graphs; a
// descriptor value and the comment edited in the pane are read back from the experiment's files;
// the coordinate and photometry exports of the pane's toolbar write CSV files that parse into the
// rows and columns of their layouts. Deleting a session removes it and its files.
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QSlider>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "session_frame_fixture.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/gridctrl.h"
#include "platform/ui/prompts.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_ids.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/propsource/sourcepanerules.h"
#include "vantor3/panes/proptracker/proptracker.h"
#include "vantor3/panes/proptracker/trackerids.h"
#include "vantor3/panes/sessions/trialsview.h"
#include "vantor3/panes/trackviews/trackviews.h"
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/videoview.h"
#include "vantor3/processing/sessioninputevents.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/avireader.h"
#include "vantor3/recording/aviwriter.h"
#include "vantor3/recording/videorecorder.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr UINT kWholeBody = 32820;

// A CSV file as rows of cells (CR LF or LF line ends; no quoted cells in these files).
std::vector<std::vector<std::string>> ReadCsv(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells(1);
        for (char c : line) {
            if (c == ',')
                cells.emplace_back();
            else
                cells.back() += c;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The recording at `path` written again by our own writer with its settings, rate and frame
// count but without the per-frame description and data: a session video that carries no recorded
// tracking data. Grey pictures stand for the recorded ones, of the recorded frame size or of
// width x height when given.
bool RewriteWithoutFrameData(const fs::path& path, std::string* why, int width = 0, int height = 0)
{
    CAviReader reader;
    reader.Open(path.string());
    if (!reader.IsOpenedOk() || !reader.IsOwnRecording() || reader.GetSettingsSize() <= 0) {
        *why = path.string() + " is not a readable own recording";
        return false;
    }
    AviEncoderSettings settings;
    settings.inputPixelFormat = 0;
    settings.frameRate = static_cast<float>(reader.GetFrameRate());
    settings.width = width > 0 ? width : reader.GetWidth();
    settings.height = height > 0 ? height : reader.GetHeight();
    const std::vector<std::uint8_t> recorded(reader.GetSettingsData(), reader.GetSettingsData() + reader.GetSettingsSize());
    const int frames = reader.GetFrameCount();
    const fs::path written = path.string() + ".plain";
    CAviWriter writer;
    if (writer.Open(written.string(), settings, static_cast<std::int64_t>(recorded.size()), recorded.data(), 0, nullptr,
                    0) != 0) {
        *why = "cannot write " + written.string();
        return false;
    }
    const std::vector<std::uint8_t> grey(static_cast<std::size_t>(settings.width) * settings.height * 3, 0x80);
    for (int i = 0; i < frames; ++i)
        if (writer.WriteFrame(grey.data(), nullptr) != 0) {
            *why = "frame " + std::to_string(i) + " of " + written.string() + " not written";
            return false;
        }
    if (writer.Close() != 0) {
        *why = "cannot finish " + written.string();
        return false;
    }
    std::error_code ec;
    fs::rename(written, path, ec);
    if (ec)
        *why = ec.message();
    return !ec;
}

class SessionsRoadTest : public norv::test::SessionFrameTest {
protected:
    void SetUp() override
    {
        // The new-experiment and comment dialogs are filled as a user would.
        ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame([this](QDialog&) {
            if (CAddNewExperDlg* d = g_pAddNewExperDlg) {
                d->SetName(experimentName_);
                d->OnAddTextDescriptor();
                d->SetDescriptorName("Strain", 0);
                d->SetDescriptorValue("C57", 0);
                d->OnAddNumericVariable();
                d->SetVariableName("Dose", 0);
                d->OnAddTextVariable();
                d->SetVariableName("Group", 1);
                return d->OnBnClickedOk() ? IDOK : IDCANCEL;
            }
            if (CEditCommentDialog* d = g_pEditCommentDlg) {
                shownComment_ = d->m_editText;
                d->OnOK(comment_);
                return IDOK;
            }
            return IDOK;
        }));
    }

    void TearDown() override
    {
        CloseFrame();
        SetModalDialogRunner({});
        GlobalEventLists().DeleteAllInputEvents();
        SessionFrameTest::TearDown();
    }

    // What the recording asks for each session: Dose and Group.
    void AnswerSessionValues(float dose, const std::string& group)
    {
        frame_->GetRecordingState().sessionPromptRunner = [dose, group](const std::string&, const QVX_Experiment& e,
                                                                        QVX_Trial& entered) {
            entered.m_values.clear();
            for (const auto& var : e.m_sessionVars) {
                auto v = CreateDescriptor(var->GetType());
                v->SetName(var->GetName());
                if (auto* f = dynamic_cast<QVX_FloatDescr*>(v.get()))
                    f->SetValue(dose);
                else if (auto* t = dynamic_cast<QVX_StringDescr*>(v.get()))
                    t->SetText(group);
                entered.m_values.push_back(std::move(v));
            }
            entered.m_comments.clear();
            entered.AddDefaultComment();
            return true;
        };
    }

    // The scene of the recording: the animal tracked as a whole body, a fiber on each photometry
    // view and an input event of the trigger box.
    void PrepareScene()
    {
        for (int i = 0; i < 4; ++i)
            GetSourceProcessor(i)->SetReasonableObjects(true);
        ASSERT_TRUE(Command(kWholeBody));
        ASSERT_EQ(GetTrackModeController()->GetMode(), 1) << Said();
        for (int view = 1; view <= 3; ++view) {
            QVX_SourceProcessor* p = GetSourceProcessor(view);
            ASSERT_TRUE(p && p->IsPhotometryView()) << view;
            QVX_ProcessorLock lock(*p);
            QVX_BasicZOI* fiber = p->AddStaticZone();
            fiber->code = "F1";
            fiber->label = "Fiber 1";
            p->AddZoneCircle(0, 400, 300, 30, 30, 0, QVX_OpUnion);
            p->InitPhotometryFunction();
        }
        {
            QVX_GlobalEventLists& lists = GlobalEventLists();
            std::lock_guard<std::recursive_mutex> g(lists.GetLock());
            if (lists.GetInputEventCount() == 0)
                lists.AddInputEvent();
        }
        std::array<int, 4> before{};
        for (int i = 0; i < 4; ++i)
            before[static_cast<std::size_t>(i)] = GetSourceProcessor(i)->GetFramesProcessed();
        ASSERT_TRUE(WaitUntil([&] {
            for (int i = 0; i < 4; ++i)
                if (GetSourceProcessor(i)->GetFramesProcessed() < before[static_cast<std::size_t>(i)] + 5)
                    return false;
            return true;
        }, 20)) << "the cameras deliver frames " << GetSourceProcessor(0)->GetFramesProcessed() << " "
                << GetSourceProcessor(1)->GetFramesProcessed() << Said();
    }

    // The experiment as its files hold it now.
    std::unique_ptr<QVX_ExperimentList> ReadBack()
    {
        auto back = std::make_unique<QVX_ExperimentList>();
        EXPECT_EQ(LoadExperimentList(*back, MainExperimentList().m_rootFolder, 2), 1);
        return back;
    }


    // The File toolbar's action that holds the session-mode combo is shown.
    bool SessionModeComboShown() const
    {
        QComboBox* combo = frame_->GetSessionModeCombo();
        auto* bar = combo ? qobject_cast<QToolBar*>(combo->parentWidget()) : nullptr;
        if (!bar)
            return false;
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == combo)
                return a->isVisible();
        return false;
    }

    // The Sessions pane's toolbar button of `id`, pressed once the pane's update enables it.
    void PressSessionsButton(UINT id)
    {
        auto* pane = dynamic_cast<CTrialsPane*>(frame_->FindPane(kSessionsPaneId));
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->GetToolbar(), nullptr);
        QAction* button = nullptr;
        for (QAction* a : pane->GetToolbar()->actions())
            if (a->property("norvCommandId").toUInt() == id)
                button = a;
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(WaitUntil([&] {
            Pump();
            return button->isVisible() && button->isEnabled();
        }, 10)) << "button " << id << " stays greyed or hidden" << Said();
        button->trigger();
        Pump();
    }

    static std::string LastLines()
    {
        NorvLog& log = TheNorvLog();
        std::string text;
        for (int i = std::max(0, log.m_lastIndex.load() - 15); i <= log.m_lastIndex.load(); ++i)
            text += "\n  " + log.GetEntryCode(i) + " " + log.GetEntryMessage(i);
        return text;
    }

    std::size_t BoxCount() const { return boxes_.Texts().size() + prompts_.shown.size(); }

    // The log's lines from entry `from` on that carry `code`.
    static std::vector<std::string> LogLinesWithCode(int from, const std::string& code)
    {
        NorvLog& log = TheNorvLog();
        std::vector<std::string> lines;
        for (int i = std::max(0, from); i <= log.m_lastIndex.load(); ++i)
            if (log.GetEntryCode(i) == code)
                lines.push_back(log.GetEntryMessage(i));
        return lines;
    }

    // A click on row `row` of the sessions grid.
    void ClickSessionRow(UGTrialsGrid& rows, int row)
    {
        rows.ClickCell(2, row);
        Pump();
    }

    std::string experimentName_ = "Mice";
    std::string comment_ = "second look";
    std::string shownComment_;
};

TEST_F(SessionsRoadTest, recorded_sessions_are_listed_opened_played_edited_and_exported)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(PrepareScene());
    QVX_ExperimentList& list = MainExperimentList();
    CTrialsView* view = PresentSessions();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetGrid().GetNumberRows(), 0);

    AnswerSessionValues(1.5f, "A");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.5));
    EXPECT_EQ(view->GetGrid().GetNumberRows(), 1) << "the row of the session just recorded";
    AnswerSessionValues(2.0f, "B");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    const QVX_Experiment* e = list.GetCurrentExperiment();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_sessions.size(), 2u);
    const fs::path folder = dir_.path() / "experiments" / "Mice";
    const QVX_Trial& first = *e->m_sessions[0];
    for (const std::string* name : {&first.m_videoFile, &first.m_video465File, &first.m_photo465File,
                                    &first.m_video560File, &first.m_trackFile, &first.m_digitalInputFile})
        EXPECT_TRUE(fs::exists(folder / *name)) << *name;

    // Files: the experiment is made current again and the grid lists both sessions.
    frame_->OnVideoSourceChanged(1);
    Pump();
    ASSERT_TRUE(TheVideoConfig().IsFiles());
    // The four file sources activated from the Video menu ("Video File 1" to "Video File 4").
    for (int i = 0; i < 4; ++i) {
        if (!TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) {
            ASSERT_TRUE(Command(kVideoFile1 + static_cast<UINT>(i)));
        }
    }
    Pump();
    if (CExperView* browser = ExperViewWndPtr) {
        browser->GetExperGrid().ClickCell(0, 0);
        ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 10));
    }
    view = PresentSessions();
    ASSERT_NE(view, nullptr);
    if (list.GetSessionMode() != 0)
        frame_->OnSessionModeChanged(0);
    ASSERT_EQ(list.GetSessionMode(), 0);
    view->RefillGrid();
    UGTrialsGrid& rows = view->GetGrid();
    ASSERT_EQ(rows.GetNumberRows(), 2);
    EXPECT_EQ(rows.QuickGetText(-1, 0), "1");
    EXPECT_EQ(rows.QuickGetText(-1, 1), "2");
    EXPECT_EQ(rows.QuickGetText(0, -1), "Dose");
    EXPECT_EQ(rows.QuickGetText(0, 0), "1.50");
    EXPECT_EQ(rows.QuickGetText(1, 1), "B");
    EXPECT_EQ(rows.QuickGetText(trialsgrid::kSourcesCol, 0), "3Ph/1Beh");
    for (int r = 0; r < 2; ++r) {
        const std::string d = rows.QuickGetText(trialsgrid::kDurationCol, r);
        EXPECT_EQ(d.size(), 8u) << d;
        EXPECT_NE(d, "N/A");
    }
    // The first session's Duration is its recording's length in whole seconds: at least the
    // second of the 1.5 s it recorded before Stop, and no more than the time from its Record
    // command to its closed files (not the age of the camera stream, nor the machine's speed).
    {
        const std::string d = rows.QuickGetText(trialsgrid::kDurationCol, 0);
        int h = -1, m = -1, sec = -1;
        ASSERT_EQ(std::sscanf(d.c_str(), "%2d:%2d:%2d", &h, &m, &sec), 3) << d;
        const int shown = h * 3600 + m * 60 + sec;
        ASSERT_FALSE(recordingWallSeconds_.empty());
        EXPECT_GE(shown, 1) << d;
        EXPECT_LE(shown, recordingWallSeconds_[0] + 1.0) << d << " for a session recorded within "
                                                         << recordingWallSeconds_[0] << " s";
    }

    // A click on the first row opens its videos and photometry data in the four file sources.
    rows.ClickCell(2, 0);
    Pump();
    EXPECT_EQ(list.GetCurrentSessionIndex(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(GetSourceProcessor(i)->IsVideoFileOpen()) << "view " << i + 1 << Said();
        // Each source knows the session it plays.
        EXPECT_EQ(GetSourceProcessor(i)->GetTrialIndex(), 0) << "view " << i + 1;
    }
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(GetSourceProcessor(i)->IsPhotometryDataFileOpen()) << i;
        EXPECT_GE(GetSourceProcessor(i)->GetStoredFrameCount(), 2) << i;
    }
    EXPECT_TRUE(IsInputEventDataFileOpen());
    EXPECT_GE(GetInputEventDataFrameCount(), 2u);

    // Played: the 465 nm graph shows the stored signal of its fiber and the input event.
    if (!GetPhotoGraphView(0)) {
        ASSERT_TRUE(Command(kPhotoGraphFirstPaneId));
        Pump();
    }
    CPhotoGraphView* graph = GetPhotoGraphView(0);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Command(ID_FILE_PLAYBACK));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->GetShownFrameIndex() >= 2; }, 20)) << Said();
    // The session mode stays while the files play.
    frame_->OnSessionModeChanged(1);
    EXPECT_EQ(list.GetSessionMode(), 0);
    ASSERT_TRUE(Command(ID_FILE_PAUSE));
    graph->LoadRecordedSeries();
    ASSERT_GE(graph->GetPlot().GetSignalCount(), 1)
        << "fibers " << GetSourceProcessor(1)->GetFiberCount() << ", source " << graph->GetSourceIndex() << ", zones "
        << GetSourceProcessor(1)->GetArena()->GetZoneCount();
    EXPECT_GT(graph->GetPlot().GetSignal(0)->DrawnCount(), 0);
    ASSERT_GE(graph->GetPlot().GetStateCount(), 1);
    EXPECT_GT(graph->GetPlot().GetState(0)->DrawnCount(), 0);
    ASSERT_TRUE(Command(ID_FILE_STOP));

    // A descriptor value typed into the grid and the comment dialog's text reach the files.
    rows.DoubleClickCell(0, 1);
    ASSERT_TRUE(rows.TypeIntoEditor("7.25"));
    Pump();
    EXPECT_EQ(list.GetCurrentSessionIndex(), 1);
    ASSERT_TRUE(view->OnCmdMsg(ID_SESSION_COMMENT, ui::CmdCode::Execute, nullptr));
    {
        auto back = ReadBack();
        const QVX_Trial& s = *back->GetExperiment(0)->m_sessions[1];
        EXPECT_FLOAT_EQ(s.m_values[0]->GetFloat(), 7.25f);
        EXPECT_EQ(s.m_values[1]->GetText(), "B");
        ASSERT_FALSE(s.m_comments.empty());
        EXPECT_EQ(s.m_comments[0]->GetText(), comment_);
        EXPECT_EQ(back->GetExperiment(0)->m_sessions[0]->m_values[0]->GetText(), "1.50");
    }

    // Exports of the first session from the pane's toolbar into the Results folder.
    rows.ClickCell(2, 0);
    Pump();
    ASSERT_EQ(list.GetCurrentSessionIndex(), 0);
    const fs::path results = folder / "Results";
    auto waitForJob = [&] {
        return WaitUntil([&] {
            Pump();
            return !list.IsExportJobRunning();
        });
    };
    boxes_.AnswerFile((results / "coords.csv").string());
    ASSERT_TRUE(view->OnCmdMsg(ID_SESSION_EXPORT_COORDS, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(waitForJob());
    ASSERT_FALSE(boxes_.fileDialogs.empty());
    EXPECT_EQ(boxes_.fileDialogs.back().fileName, (results / "Mice_Session1_Coords").string())
        << "the default name in the Results folder";
    // The session's frame counts, as its files hold them: the track's records (one per
    // behaviour frame) and each photometry data file's records (one per fiber frame).
    const QVX_Trial& exported = *list.GetCurrentExperiment()->m_sessions[0];
    auto recordsOf = [&](const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        unsigned char h[8] = {};
        in.read(reinterpret_cast<char*>(h), 8);
        return in ? static_cast<std::size_t>(h[4] | h[5] << 8 | h[6] << 16 | h[7] << 24) : std::size_t(0);
    };
    const std::size_t trackFrames = recordsOf(exported.m_trackFile);
    const std::size_t photoFrames =
        std::max({recordsOf(exported.m_photo465File), recordsOf(exported.m_photo410File), recordsOf(exported.m_photo560File)});
    ASSERT_GT(trackFrames, 0u) << exported.m_trackFile;
    ASSERT_GT(photoFrames, 0u) << exported.m_photo465File;
    const auto coords = ReadCsv(results / "coords.csv");
    ASSERT_GE(coords.size(), 3u) << Said();
    EXPECT_EQ(coords.size() - 1, trackFrames) << "one row per behaviour frame";
    EXPECT_EQ(coords[0], (std::vector<std::string>{"Frame", "Time", "X", "Y"}));
    for (std::size_t r = 1; r < coords.size(); ++r) {
        ASSERT_EQ(coords[r].size(), 4u) << r;
        EXPECT_EQ(coords[r][0], std::to_string(r));
    }

    boxes_.AnswerFile((results / "photo.csv").string());
    ASSERT_TRUE(view->OnCmdMsg(ID_SESSION_EXPORT_PHOTO, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(waitForJob());
    const auto photo = ReadCsv(results / "photo.csv");
    ASSERT_GE(photo.size(), 3u) << Said();
    ASSERT_GE(photo[0].size(), 5u);
    EXPECT_EQ(photo[0][0], "Frame");
    EXPECT_EQ(photo[0][1], "timestamp");
    EXPECT_EQ(photo[0][2].rfind("RawF_465nm_", 0), 0u) << photo[0][2];
    for (std::size_t r = 1; r < photo.size(); ++r)
        EXPECT_EQ(photo[r].size(), photo[0].size()) << r;
    EXPECT_EQ(photo.size() - 1, photoFrames) << "one row per fiber frame";
    // The end of the export says what it wrote: its status line names the file, the log its path.
    auto statusText = [&] {
        ui::CStatusBar* bar = frame_->GetStatusBar();
        return bar ? bar->GetPaneText(StatusPaneId::StatusText) : std::string("(no status bar)");
    };
    auto logged = [](const std::string& part) {
        NorvLog& log = TheNorvLog();
        for (int i = std::max(0, log.m_lastIndex.load() - 40); i <= log.m_lastIndex.load(); ++i)
            if (log.GetEntryMessage(i).find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_EQ(statusText(), "Exported 1 file: photo.csv");
    EXPECT_TRUE(logged("Export finished; written: " + (results / "photo.csv").string())) << Said();

    // One file per wavelength after the question: three files with their own headers.
    boxes_.AnswerMessageBox(IDYES);
    ASSERT_TRUE(view->OnCmdMsg(ID_SESSION_EXPORT_WAVELENGTHS, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(waitForJob());
    for (const char* nm : {"465nm", "410nm", "560nm"}) {
        const auto file = ReadCsv(results / ("Mice_Session1_" + std::string(nm) + ".csv"));
        ASSERT_GE(file.size(), 3u) << nm;
        EXPECT_EQ(file[0].front(), "Frame") << nm;
        EXPECT_EQ(file[0].back(), "LED") << nm;
    }
    EXPECT_EQ(statusText(),
              "Exported 3 files: Mice_Session1_465nm.csv, Mice_Session1_410nm.csv, Mice_Session1_560nm.csv");

    // Photometry with coordinates: a line per behaviour frame (two per fiber frame), each
    // labelled by its behaviour frame + 1.
    boxes_.AnswerFile((results / "photocoords.csv").string());
    ASSERT_TRUE(view->OnCmdMsg(ID_SESSION_EXPORT_PHOTO_COORDS, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(waitForJob());
    const auto withCoords = ReadCsv(results / "photocoords.csv");
    ASSERT_GE(withCoords.size(), 3u) << Said();
    EXPECT_EQ(withCoords[0].back(), "Y");
    EXPECT_EQ(withCoords.size() - 1, trackFrames)
        << trackFrames << " behaviour frames, " << photoFrames << " fiber frames";
    for (std::size_t r = 1; r < withCoords.size(); ++r)
        ASSERT_EQ(withCoords[r][0], std::to_string(r)) << "line " << r;

    // Deleting the second session removes it, its row and its files.
    rows.ClickCell(2, 1);
    Pump();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetSourceProcessor(i)->GetTrialIndex(), 1) << "view " << i + 1 << " plays the second session";
    const QVX_Trial& second = *list.GetCurrentExperiment()->m_sessions[1];
    const fs::path secondVideo = folder / second.m_videoFile;
    ASSERT_TRUE(fs::exists(secondVideo));
    boxes_.AnswerMessageBox(IDYES);
    ASSERT_TRUE(view->OnCmdMsg(ID_SESSION_DELETE, ui::CmdCode::Execute, nullptr));
    Pump();
    EXPECT_FALSE(fs::exists(secondVideo));
    EXPECT_EQ(rows.GetNumberRows(), 1);
    EXPECT_EQ(list.GetCurrentSessionIndex(), 0);
    EXPECT_EQ(ReadBack()->GetExperiment(0)->m_sessions.size(), 1u);

    // Analyzed: the session opens in its camera's source and its input events are made from
    // the recorded definitions.
    GlobalEventLists().DeleteAllInputEvents();
    frame_->OnSessionModeChanged(1);
    ASSERT_EQ(list.GetSessionMode(), 1) << Said();
    rows.ClickCell(2, 0);
    Pump();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(GetSourceProcessor(i)->IsVideoFileOpen()) << "view " << i + 1 << Said();
    EXPECT_TRUE(IsInputEventDataFileOpen());
    EXPECT_EQ(GlobalEventLists().GetInputEventCount(), 1);

    // With the whole-body tracker set up, the session opened for analysis gives it the
    // background image kept beside its scene in the master overlay; without that file the
    // tracker stops using a background.
    const QVX_Trial& analysed = *list.GetCurrentExperiment()->m_sessions[0];
    QVX_SourceProcessor* body = GetSourceProcessor(analysed.m_cameraIndex);
    ASSERT_GE(analysed.m_sceneFile.size(), 4u);
    const fs::path image =
        folder / "Overlays" / "0" / (analysed.m_sceneFile.substr(0, analysed.m_sceneFile.size() - 4) + "ktbg");
    const auto setUpBodyTracking = [&] {
        QVX_ProcessorLock hold(*body);
        body->SetTrackingMode(1);
        body->SetTrackerSetUp(true);
        body->SetBackgroundUse(1);
    };
    const auto openWithBodyTracking = [&] {
        setUpBodyTracking();
        rows.ClickCell(2, 0);
        Pump();
    };
    setUpBodyTracking();
    ASSERT_TRUE(body->SaveBackgroundImage(image.string()));
    openWithBodyTracking();
    EXPECT_TRUE(body->IsTrackerSetUp()) << "the image beside the scene loaded";
    fs::remove(image);
    openWithBodyTracking();
    EXPECT_FALSE(body->IsTrackerSetUp());
    EXPECT_EQ(body->GetBackgroundUse(), 0);
    EXPECT_EQ(body->GetTrialIndex(), 0) << "the source analysing the session knows it";
}

// The session modes from the command bar: each adapts the file sources to the experiment (the
// photometry views the sessions need are activated), opens the current session as the mode
// loads it, and keeps each source's play state with the playback commands; "Add New Sessions"
// closes the files and stops the trackers of the played files; the arrow keys move the grid's
// current row and open the session reached. The experiment is selected in the Cameras
// configuration without switching the outputs on again: the cameras keep delivering.
TEST_F(SessionsRoadTest, session_modes_adapt_the_sources_and_arrow_keys_open_the_next_session)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment(false));
    ASSERT_NO_FATAL_FAILURE(PrepareScene());
    QVX_ExperimentList& list = MainExperimentList();
    AnswerSessionValues(1.0f, "A");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    AnswerSessionValues(2.0f, "B");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    ASSERT_EQ(list.GetCurrentExperiment()->m_sessions.size(), 2u);

    // Files with only the behaviour source active: the experiment made current again enters
    // its start-up mode (viewing or analysing), which activates the photometry views the
    // sessions were recorded with. A view switched off again is activated by the other mode,
    // and the current session opens in all four.
    ASSERT_NO_FATAL_FAILURE(SwitchToFiles(false));
    const int startMode = list.GetSessionMode();
    ASSERT_TRUE(startMode == 0 || startMode == 1) << startMode;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) << "file source " << i + 1;
    CTrialsView* view = PresentSessions();
    ASSERT_NE(view, nullptr);
    UGTrialsGrid& rows = view->GetGrid();
    ASSERT_EQ(rows.GetNumberRows(), 2);
    if (TheVideoConfig().fileOn[3]) {
        ASSERT_TRUE(Command(kVideoFile1 + 3));
    }
    ASSERT_FALSE(TheVideoConfig().fileOn[3]);
    ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(1 - startMode));
    ASSERT_EQ(list.GetSessionMode(), 1 - startMode) << Said();
    ASSERT_GE(list.GetCurrentSessionIndex(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) << "file source " << i + 1;
        EXPECT_TRUE(GetSourceProcessor(i)->IsVideoFileOpen()) << "view " << i + 1 << Said();
    }

    // Viewed as recorded: the session is open again, every source stopped; the playback
    // commands carry each source's play state.
    if (list.GetSessionMode() != 0) {
        ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(0));
    }
    ASSERT_EQ(list.GetSessionMode(), 0) << Said();
    for (int i = 0; i < 4; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        ASSERT_TRUE(p->IsVideoFileOpen()) << "view " << i + 1 << Said();
        EXPECT_EQ(p->GetPlayState(), kFilePlaybackStopped) << i;
        EXPECT_TRUE(p->IsTrackingEnabled()) << i;
    }
    const struct {
        UINT command;
        int state;
    } steps[] = {{ID_FILE_PLAYBACK, kFilePlaybackPlaying}, {ID_FILE_PAUSE, kFilePlaybackPaused},
                 {ID_FILE_STOP, kFilePlaybackStopped}};
    for (const auto& step : steps) {
        ASSERT_TRUE(Command(step.command));
        Pump();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GetSourceProcessor(i)->GetPlayState(), step.state) << "command " << step.command << ", view " << i + 1;
    }

    // The arrow keys: down opens the second session, down again stays on it (last row), up
    // opens the first again. The behaviour source plays the session's own video each time.
    const QVX_Experiment& e = *list.GetCurrentExperiment();
    auto showsVideoOf = [&](int n) {
        const std::string path = GetSourceProcessor(0)->GetVideoFilePath();
        const std::string& name = e.m_sessions[static_cast<std::size_t>(n)]->m_videoFile;
        return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
    };
    rows.ClickCell(2, 0);
    Pump();
    ASSERT_EQ(list.GetCurrentSessionIndex(), 0);
    EXPECT_TRUE(showsVideoOf(0)) << GetSourceProcessor(0)->GetVideoFilePath();
    const struct {
        int key, session;
    } keys[] = {{ui::GK_DOWN, 1}, {ui::GK_DOWN, 1}, {ui::GK_UP, 0}};
    for (const auto& k : keys) {
        rows.PressKey(k.key);
        Pump();
        EXPECT_EQ(list.GetCurrentSessionIndex(), k.session) << "key " << k.key;
        EXPECT_EQ(rows.GetCurrentRow(), k.session);
        EXPECT_EQ(rows.QuickGetText(-2, k.session).empty(), false) << "the current-row arrow";
        EXPECT_TRUE(GetSourceProcessor(0)->IsVideoFileOpen()) << Said();
        EXPECT_TRUE(showsVideoOf(k.session)) << GetSourceProcessor(0)->GetVideoFilePath();
    }

    // Adding sessions: the files are closed, the played files' trackers stop, the views keep
    // no selected zone and the data come from tracking again (Retrack AVI).
    if (CVideoView* v = GetVideoView(0))
        v->SetCurrentZone(0);
    ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(2));
    ASSERT_EQ(list.GetSessionMode(), 2) << Said();
    for (int i = 0; i < 4; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        EXPECT_FALSE(p->IsVideoFileOpen()) << "view " << i + 1;
        EXPECT_FALSE(p->IsTrackingEnabled()) << i;
        EXPECT_TRUE(p->IsRetrackMode()) << i;
        EXPECT_TRUE(TheVideoConfig().fileOn[static_cast<std::size_t>(i)]) << "file source " << i + 1;
        if (CVideoView* v = GetVideoView(i)) {
            EXPECT_EQ(v->GetCurrentZoneIndex(), -1) << i;
        }
    }
}


// A user's road: the recording folder picked in the folder dialog (a path without a trailing
// separator), the experiment made in the browser, two fibers added with the 465 nm Fibers
// pane's button, a session recorded. In Files the toolbar shows the session-mode combo; the
// session opens from its row in "View Sessions As Recorded" and in "Analyze Session Data" with
// the videos of all four sources and no warning box however often its row is clicked, and it
// plays, pauses and seeks; in "Add New Sessions" a click raises no box either. The photometry
// exports of the pane's buttons write their CSV files into the experiment's Results folder.
TEST_F(SessionsRoadTest, a_session_recorded_from_the_window_opens_plays_and_exports_in_files)
{
    const fs::path data = dir_.path() / "data";
    ASSERT_NO_FATAL_FAILURE(MakeExperiment(true, data.string()));
    ASSERT_NO_FATAL_FAILURE(AddFibersWithPane(2));
    EXPECT_FALSE(SessionModeComboShown()) << "the Cameras configuration hides the session-mode combo";
    QVX_ExperimentList& list = MainExperimentList();
    AnswerSessionValues(1.0f, "A");
    ASSERT_NO_FATAL_FAILURE(RecordSession(3.0));
    ASSERT_EQ(list.GetCurrentExperiment()->m_sessions.size(), 1u) << Said();
    const std::size_t boxesAfterRecording = BoxCount();

    ASSERT_NO_FATAL_FAILURE(SwitchToFiles(true));
    EXPECT_TRUE(SessionModeComboShown()) << "Files shows the session-mode combo";
    // The File toolbar's other controls follow their update handlers: the behavioural file
    // source of the recorded sessions shows with the combos.
    EXPECT_TRUE(WaitUntil([&] {
        Pump();
        for (QToolBar* bar : frame_->GetMainWindow()->findChildren<QToolBar*>())
            if (bar->objectName() == "File")
                for (QAction* a : bar->actions())
                    if (a->property("norvCommandId").toUInt() == 33460)
                        return a->isVisible();
        return false;
    }, 10)) << "the \"Behav File\" button of the File toolbar";
    CTrialsView* view = PresentSessions();
    ASSERT_NE(view, nullptr);
    UGTrialsGrid& rows = view->GetGrid();
    ASSERT_EQ(rows.GetNumberRows(), 1);
    if (!GetVideoEditView()) {
        ASSERT_TRUE(Command(kVideoEditPaneId));
        Pump();
    }
    CVideoEditView* edit = GetVideoEditView();
    ASSERT_NE(edit, nullptr);

    for (const int mode : {1, 0}) {
        SCOPED_TRACE("session mode " + std::to_string(mode));
        if (list.GetSessionMode() != mode) {
            ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(mode));
        }
        ASSERT_EQ(list.GetSessionMode(), mode) << Said();
        for (int click = 0; click < 2; ++click)
            ClickSessionRow(rows, 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(GetSourceProcessor(i)->IsVideoFileOpen()) << "view " << i + 1 << Said();
        EXPECT_EQ(BoxCount(), boxesAfterRecording) << Said();
        EXPECT_TRUE(LogLinesWithCode(0, "C815").empty());

        ASSERT_TRUE(Command(ID_FILE_PLAYBACK));
        ASSERT_TRUE(WaitUntil([] {
            for (int i = 0; i < 4; ++i)
                if (GetSourceProcessor(i)->GetShownFrameIndex() < 8)
                    return false;
            return true;
        }, 20)) << Said();
        ASSERT_TRUE(Command(ID_FILE_PAUSE));
        Pump();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GetSourceProcessor(i)->GetPlayState(), kFilePlaybackPaused) << "view " << i + 1;
        // The slider of the video edit pane puts the files back on the frame it points at;
        // played again, every file goes on from there (played on alone, none would go back).
        QSlider* slider = edit->GetSlider();
        ASSERT_NE(slider, nullptr);
        ASSERT_TRUE(slider->isEnabled()) << Said();
        int before = GetSourceProcessor(0)->GetShownFrameIndex();
        for (int i = 1; i < 4; ++i)
            before = std::min(before, GetSourceProcessor(i)->GetShownFrameIndex());
        const int target = 1;
        slider->setValue(target + 1);
        Pump();
        EXPECT_EQ(frame_->GetFilePlayback().currentFrame.load(), target);
        ASSERT_TRUE(Command(ID_FILE_PLAYBACK));
        ASSERT_TRUE(WaitUntil([&] {
            for (int i = 0; i < 4; ++i)
                if (const int shown = GetSourceProcessor(i)->GetShownFrameIndex(); shown < target || shown >= before)
                    return false;
            return true;
        }, 20)) << "shown " << GetSourceProcessor(0)->GetShownFrameIndex() << " " << GetSourceProcessor(1)->GetShownFrameIndex()
                << " " << GetSourceProcessor(2)->GetShownFrameIndex() << " " << GetSourceProcessor(3)->GetShownFrameIndex()
                << ", sought " << target << " from " << before;
        ASSERT_TRUE(Command(ID_FILE_PAUSE));
        Pump();
        ASSERT_TRUE(Command(ID_FILE_STOP));
        Pump();
    }

    // The photometry exports of the pane's buttons, viewed as recorded, into the Results folder.
    const fs::path results = data / "Mice" / "Results";
    auto waitForJob = [&] {
        return WaitUntil([&] {
            Pump();
            return !list.IsExportJobRunning();
        });
    };
    boxes_.AnswerFile((results / "Mice_Session1_PhotoData.csv").string());
    ASSERT_NO_FATAL_FAILURE(PressSessionsButton(ID_SESSION_EXPORT_PHOTO));
    ASSERT_TRUE(waitForJob());
    ASSERT_FALSE(boxes_.fileDialogs.empty());
    EXPECT_EQ(fs::path(NativePath(boxes_.fileDialogs.back().fileName)).parent_path(), results)
        << "the save dialog starts in Results";
    boxes_.AnswerMessageBox(IDYES);
    ASSERT_NO_FATAL_FAILURE(PressSessionsButton(ID_SESSION_EXPORT_WAVELENGTHS));
    ASSERT_TRUE(waitForJob());
    // The log says where the files went.
    {
        NorvLog& log = TheNorvLog();
        bool said = false;
        for (int i = 0; i <= log.m_lastIndex.load(); ++i)
            said = said || log.GetEntryMessage(i).find("exported to " + (results / "Mice_Session1_465nm.csv").string()) !=
                               std::string::npos;
        EXPECT_TRUE(said) << LastLines();
    }
    for (const char* name : {"Mice_Session1_PhotoData.csv", "Mice_Session1_465nm.csv", "Mice_Session1_410nm.csv",
                             "Mice_Session1_560nm.csv"}) {
        const auto rows = ReadCsv(results / name);
        ASSERT_GE(rows.size(), 3u) << name << Said();
        EXPECT_EQ(rows[0].front(), "Frame") << name;
        for (std::size_t r = 1; r < rows.size(); ++r)
            EXPECT_EQ(rows[r].size(), rows[0].size()) << name << " row " << r;
    }

    // Adding sessions closes the files; a click on the row raises no box.
    ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(2));
    ASSERT_EQ(list.GetSessionMode(), 2) << Said();
    const std::size_t before = BoxCount();
    ClickSessionRow(rows, 0);
    EXPECT_EQ(BoxCount(), before) << Said();
}

// A recorded fiber video that was damaged afterwards: the session still opens its other
// videos, the damaged one gets the C815 box naming its source and file, once per click, and
// the log has the same line.
// "Delete Exper" while the sources record into the experiment is refused with its box: the
// experiment stays listed and its folder stays on disk; once the recording stopped the
// question comes.
TEST_F(SessionsRoadTest, delete_exper_while_a_source_records_is_refused_and_the_folder_stays)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(PrepareScene());
    AnswerSessionValues(1.0f, "A");
    const fs::path folder = dir_.path() / "experiments" / "Mice";
    ASSERT_TRUE(fs::exists(folder));
    CExperView* browser = ExperViewWndPtr;
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Command(kRecordCommand));
    ASSERT_TRUE(WaitUntil([] { return GetSourceProcessor(0)->IsRecordStarted(); }, 10)) << Said();
    boxes_.AnswerMessageBox(IDYES);
    browser->OnDeleteExperiment();
    Pump();
    bool refused = false;
    for (const auto& t : boxes_.Texts())
        refused = refused || t == "The experiment cannot be deleted while a source is recording into it. Please stop "
                                  "the recording first.";
    EXPECT_TRUE(refused) << Said();
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_EQ(MainExperimentList().GetExperimentCount(), 1);
    EXPECT_EQ(MainExperimentList().GetCurrentExperimentIndex(), 0);

    ASSERT_TRUE(Command(kStopCommand));
    ASSERT_TRUE(WaitUntil([] { return !GetTrackModeController()->IsAnyActiveSourceRecording(); }));
    for (int i = 0; i < 4; ++i)
        if (CVideoRecorder* r = GetSourceProcessor(i)->GetVideoRecorder()) {
            ASSERT_TRUE(r->WaitForPendingStop()) << i;
        }
    Pump();
    boxes_.AnswerMessageBox(IDNO);
    browser->OnDeleteExperiment();
    Pump();
    ASSERT_FALSE(boxes_.Texts().empty());
    EXPECT_EQ(boxes_.Texts().back(), "Selected experiment with all files and subfolders will be deleted. Proceed?");
    EXPECT_TRUE(fs::exists(folder)) << "No keeps it";
}

TEST_F(SessionsRoadTest, a_damaged_fiber_video_of_a_session_gets_c815_in_a_box_and_in_the_log)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(AddFibersWithPane(1));
    QVX_ExperimentList& list = MainExperimentList();
    AnswerSessionValues(1.0f, "A");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    const QVX_Trial& s = *list.GetCurrentExperiment()->m_sessions.at(0);
    const fs::path damaged = dir_.path() / "experiments" / "Mice" / s.m_video465File;
    ASSERT_TRUE(fs::is_regular_file(damaged)) << damaged;
    {
        // The headers overwritten, the rest cut off.
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        const std::string junk(512, '\xAB');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    fs::resize_file(damaged, 2048);

    ASSERT_NO_FATAL_FAILURE(SwitchToFiles(true));
    CTrialsView* view = PresentSessions();
    ASSERT_NE(view, nullptr);
    if (list.GetSessionMode() != 0) {
        ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(0));
    }
    const int logFrom = TheNorvLog().m_lastIndex.load() + 1;
    const std::size_t before = boxes_.Texts().size();
    ClickSessionRow(view->GetGrid(), 0);
    const std::string expected = "C815 Cannot load video file for " + GetSourceDisplayName(View465Index()) +
                                 ". File \"" + damaged.string() + "\" seems to be corrupted.";
    ASSERT_EQ(boxes_.Texts().size(), before + 1) << Said();
    EXPECT_EQ(boxes_.Texts().back(), expected);
    const auto logged = LogLinesWithCode(logFrom, "C815");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(damaged.string()), std::string::npos) << logged[0];
    EXPECT_FALSE(GetSourceProcessor(View465Index())->IsVideoFileOpen());
    for (int i = 0; i < 4; ++i) {
        if (i != View465Index()) {
            EXPECT_TRUE(GetSourceProcessor(i)->IsVideoFileOpen()) << "view " << i + 1 << Said();
        }
    }
    // A second click tells it once more, not more often.
    ClickSessionRow(view->GetGrid(), 0);
    EXPECT_EQ(boxes_.Texts().size(), before + 2) << Said();
}

// "Analyze Session Data": a session whose videos carry their recorded tracking data locks the
// open Tracking pane's set-up rows; a session whose videos carry none (own recordings without
// the per-frame data) leaves them editable; back on the first session they lock again.
TEST_F(SessionsRoadTest, the_tracking_pane_locks_for_a_session_with_recorded_data_and_not_for_one_without)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(PrepareScene());
    QVX_ExperimentList& list = MainExperimentList();
    AnswerSessionValues(1.0f, "A");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    AnswerSessionValues(2.0f, "B");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    ASSERT_EQ(list.GetCurrentExperiment()->m_sessions.size(), 2u);
    {
        const QVX_Trial& second = *list.GetCurrentExperiment()->m_sessions[1];
        const std::string folder = list.GetCurrentExperimentFolder();
        for (const std::string* name : {&second.m_videoFile, &second.m_video465File, &second.m_video410File, &second.m_video560File}) {
            ASSERT_FALSE(name->empty());
            std::string why;
            ASSERT_TRUE(RewriteWithoutFrameData(StoredFilePath(folder, *name), &why)) << why;
        }
    }

    ASSERT_NO_FATAL_FAILURE(SwitchToFiles(true));
    CTrialsView* view = PresentSessions();
    ASSERT_NE(view, nullptr);
    UGTrialsGrid& rows = view->GetGrid();
    ASSERT_EQ(rows.GetNumberRows(), 2);
    if (list.GetSessionMode() != QVX_ExperimentList::kAnalyze) {
        ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(QVX_ExperimentList::kAnalyze));
    }
    ASSERT_EQ(list.GetSessionMode(), QVX_ExperimentList::kAnalyze) << Said();
    ASSERT_TRUE(Command(static_cast<UINT>(SourcePaneId(SourcePaneKind::Tracking, 0))));
    Pump();
    CPropWndTracker* tracking = PaneWndAt(PropWndTrackerTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(tracking)) << Said();

    const struct {
        int row;
        bool recordedData;
    } steps[] = {{0, true}, {1, false}, {0, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE("session " + std::to_string(step.row + 1));
        ClickSessionRow(rows, step.row);
        ASSERT_EQ(list.GetCurrentSessionIndex(), step.row);
        for (int i = 0; i < 4; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            ASSERT_TRUE(p->IsVideoFileOpen()) << "view " << i + 1 << Said();
            EXPECT_EQ(p->HasFileData(), step.recordedData) << "view " << i + 1;
        }
        for (int number : {trk::kBodyThreshold, trk::kBodyMinSize, trk::kContourTreatment}) {
            ui::CPropertyGridItem* row = tracking->Item(trk::kGroupBody, 0, number);
            ASSERT_NE(row, nullptr) << number;
            EXPECT_EQ(row->GetReadOnly(), step.recordedData) << "row " << number;
        }
    }

    // "View Sessions As Recorded" locks the property panes; back in "Analyze Session Data" the
    // session without recorded data opens again and the Source and Global Config panes are
    // editable again.
    ClickSessionRow(rows, 1);
    for (UINT pane : {static_cast<UINT>(SourcePaneId(SourcePaneKind::Source, 0)), static_cast<UINT>(PaneId::GlobalConfig)})
        if (!frame_->FindPane(static_cast<int>(pane))) {
            ASSERT_TRUE(Command(pane)) << pane;
            Pump();
        }
    CPropWndRec* sourcePane = PaneWndAt(PropWndRecTable, 0);
    ASSERT_TRUE(IsPaneWndOpen(sourcePane)) << Said();
    ASSERT_TRUE(IsPaneWndOpen(PropWndGlobalPtr)) << Said();
    auto editable = [](const CPropGridWnd& w, UINT id) {
        const ui::CPropertyGridItem* item = w.FindItem(id);
        return item != nullptr && !item->GetReadOnly();
    };
    ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(QVX_ExperimentList::kViewAsRecorded));
    ASSERT_EQ(list.GetSessionMode(), QVX_ExperimentList::kViewAsRecorded) << Said();
    ASSERT_FALSE(editable(*sourcePane, propsource::kTimecodeInVideo));
    ASSERT_FALSE(editable(*PropWndGlobalPtr, globalitem::kSpeedInterval));
    ASSERT_NO_FATAL_FAILURE(ChooseSessionMode(QVX_ExperimentList::kAnalyze));
    ASSERT_EQ(list.GetSessionMode(), QVX_ExperimentList::kAnalyze) << Said();
    ASSERT_EQ(list.GetCurrentSessionIndex(), 1);
    ASSERT_FALSE(GetSourceProcessor(0)->HasFileData());
    EXPECT_TRUE(editable(*sourcePane, propsource::kTimecodeInVideo));
    EXPECT_TRUE(editable(*PropWndGlobalPtr, globalitem::kSpeedInterval));
}

// Two experiments whose behaviour videos have different frame sizes: each choice of an
// experiment in the browser (in Files, which opens its session) lays the open group track view
// out in cells of source 0's new frame.
TEST_F(SessionsRoadTest, choosing_an_experiment_of_another_frame_size_resizes_the_group_track_cells)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperiment());
    ASSERT_NO_FATAL_FAILURE(PrepareScene());
    QVX_ExperimentList& list = MainExperimentList();
    AnswerSessionValues(1.0f, "A");
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    const int cameraWidth = GetSourceProcessor(0)->GetFrameWidth(), cameraHeight = GetSourceProcessor(0)->GetFrameHeight();
    ASSERT_GT(cameraWidth, 320);

    experimentName_ = "Rats";
    auto* browserPane = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
    ASSERT_NE(browserPane, nullptr);
    browserPane->ExecuteCommand(ID_EXPER_ADD);
    ASSERT_TRUE(WaitUntil([&] {
        const QVX_Experiment* e = list.GetCurrentExperiment();
        return e && e->m_name == "Rats";
    }, 20)) << Said();
    g_pTrigBox->PostRequest(QVX_TrigBox::ReqPhotometryOutputsOn);
    g_pTrigBox->PostRequest(QVX_TrigBox::ReqStartAllPairs);
    ASSERT_TRUE(SourcesProcessed(4, GetSourceProcessor(0)->GetFramesProcessed() + 5)) << Said();
    ASSERT_NO_FATAL_FAILURE(RecordSession(1.0));
    {
        const QVX_Trial& s = *list.GetCurrentExperiment()->m_sessions.at(0);
        std::string why;
        ASSERT_TRUE(RewriteWithoutFrameData(StoredFilePath(list.GetCurrentExperimentFolder(), s.m_videoFile), &why, 320, 240))
            << why;
    }

    ASSERT_NO_FATAL_FAILURE(SwitchToFiles(true));
    ASSERT_NE(frame_->PresentPane(PaneId::GroupTrack), nullptr);
    ASSERT_TRUE(WaitUntil([] { return IsGroupTrackPaneOpen(); }));
    CGroupTrackView* groups = GetGroupTrackView();
    ASSERT_NE(groups, nullptr);
    CExperView* browser = ExperViewWndPtr;
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->GetExperGrid().GetNumberRows(), 2);
    auto rowOf = [&](const std::string& name) {
        for (int r = 0; r < 2; ++r)
            if (browser->GetExperGrid().QuickGetText(0, r) == name)
                return r;
        return -1;
    };
    const struct {
        const char* name;
        int width, height;
    } choices[] = {{"Rats", 320, 240}, {"Mice", cameraWidth, cameraHeight}, {"Rats", 320, 240}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(c.name);
        ASSERT_GE(row, 0);
        browser->GetExperGrid().ClickCell(0, row);
        ASSERT_TRUE(WaitUntil([&] {
            Pump();
            const QVX_Experiment* e = list.GetCurrentExperiment();
            return e && e->m_name == c.name && GetSourceProcessor(0)->IsVideoFileOpen();
        }, 20)) << Said();
        ASSERT_EQ(GetSourceProcessor(0)->GetFrameWidth(), c.width) << "the session's behaviour video is open";
        EXPECT_EQ(groups->GetCellWidth(), c.width);
        EXPECT_EQ(groups->GetCellHeight(), c.height);
        EXPECT_EQ(groups->GetCellBufferSize(), c.width * c.height * 4);
    }
}

}  // namespace
