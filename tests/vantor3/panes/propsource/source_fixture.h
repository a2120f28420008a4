// The Source pane's test fixture: sources of an edition, Source panes shown in widgets, a host
// that records what the pane asks of the main frame, scripted dialogs, simulated cameras and a
// simulated trigger box on request, and a logger subscriber that keeps the log lines.
#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/frontpanel/simboard.h"
#include "platform/rig/rig.h"
#include "platform/ui/prompts.h"
#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/camera.h"
#include "vantor3/devices/cameralist.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"
#include "vantor3/shell/customslideritems.h"

namespace source_test {

using namespace propsource;

// What the pane asked of the main frame.
class SpyHost : public IPaneHost {
public:
    void WaitForAnalysisWorker() override {}  // these tests start no analysis job
    // Keeps each notification as a (type, key1, key2, key3) tuple in call order, repeats included,
    // so Count can tell one update from two.
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t key1, int32_t key2, int32_t key3) override
    {
        records.emplace_back(type, key1, key2, key3);
    }
    bool SaveOverlaySettings() override
    {
        ++overlaySaves;
        return true;
    }
    void CloseFileForView(int view) override { closes.push_back(view); }
    void StopFileRecording() override { ++fileStops; }
    void Reset3DFrameData() override { ++resets3d; }
    void StopFilePlaybackTimer() override { ++timerStops; }
    void RewindFilePlayback(int view) override { rewinds.push_back(view); }
    void OnVideoFileOpened(int view, bool) override { opened.push_back(view); }
    void PrepareLockStepPlayback() override { ++lockSteps; }
    void ClearViewTile(int view) override { clearedTiles.push_back(view); }
    void StartSessionUpdateJob(int kind) override { jobs.push_back(kind); }
    void PrintCaptureLog(const char* code, const char*) override { captureCodes.emplace_back(code); }

    // Counts by type alone, whatever the keys were.
    int Count(uint16_t type) const
    {
        return static_cast<int>(std::count_if(records.begin(), records.end(),
                                              [&](const auto& r) { return std::get<0>(r) == type; }));
    }
    // The -1 defaults are compared literally and are no wildcard: Has(t, 2) finds (t, 2, -1, -1)
    // but not (t, 2, 0, -1).
    bool Has(uint16_t type, int k1, int k2 = -1, int k3 = -1) const
    {
        return std::find(records.begin(), records.end(), std::make_tuple(type, k1, k2, k3)) != records.end();
    }

    std::vector<std::tuple<uint16_t, int32_t, int32_t, int32_t>> records;
    std::vector<int> closes, rewinds, opened, clearedTiles, jobs;
    std::vector<std::string> captureCodes;
    int fileStops = 0, resets3d = 0, timerStops = 0, lockSteps = 0, overlaySaves = 0;
};

// The cameras of the views (the sources' camera host).
class CameraHost : public QVX_CameraHost {
public:
    // Borrowed pointers, filled by ConnectCamera; the fixture's cameras vector owns the objects.
    QVX_Camera* cameras[8] = {};
    QVX_Camera* GetCamera(int view) override { return view >= 0 && view < 8 ? cameras[view] : nullptr; }
    bool IsAnyViewSuspended() override { return false; }
    bool IsCamerasConfiguration() override { return true; }
    bool IsViewBusy(int) override { return false; }
    // Answers from the slot's processor, so the type MakeSource set there is what callers see; a
    // slot without a processor reads as 0.
    int GetViewType(int view) override
    {
        QVX_SourceProcessor* p = GetSourceProcessor(view);
        return p ? p->GetViewType() : 0;
    }
    int GetSplitChannelView() override { return -1; }
    // Looks the processor up again on each call, as UnlockProcessor does. The pair therefore
    // balances only while the slot keeps the same processor in between; an empty slot is skipped.
    void LockProcessor(int view) override
    {
        if (QVX_SourceProcessor* p = GetSourceProcessor(view))
            p->Lock();
    }
    void UnlockProcessor(int view) override
    {
        if (QVX_SourceProcessor* p = GetSourceProcessor(view))
            p->Unlock();
    }
};

// Subscribes by its own address for its whole lifetime, so it must stay where it was built. Both
// the append and the search take the mutex; code that reads the lines directly has to take it too.
class LogCatcher : public NorvLogSubscriber {
public:
    LogCatcher() { TheNorvLog().AddSubscriber(this); }
    ~LogCatcher() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(m);
        lines.emplace_back(message);
    }
    // Substring search within single entries: text spread over two log entries is not found, and
    // an empty text matches as soon as there is one entry.
    bool Saw(const std::string& text) const
    {
        std::scoped_lock lock(m);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Mutable so that the const Saw can lock it.
    mutable std::mutex m;
    std::vector<std::string> lines;
};

// The experiment side the settings lock asks about.
class TrackEnvironment : public ITrackModeEnvironment {
public:
    // Reads the process-wide configuration at each call, so sources made after the controller was
    // built still count.
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return TheVideoConfig().IsCameras(); }
    bool AreFilesActive() const override { return TheVideoConfig().IsFiles(); }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return MainExperimentList().GetCurrentExperiment() != nullptr; }
    bool CurrentExperimentHasRecordedSessions() const override
    {
        return MainExperimentList().CurrentExperimentHasRecordedSessions();
    }
    bool AreSessionsViewedAsRecorded() const override { return MainExperimentList().IsViewingAsRecorded(); }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
};

// Call UseEdition first, as it sets the edition, app and hosts the other helpers build on.
// Sources, cameras, the box and experiments come next, then UseController, which picks up the
// processors present at that moment, and Open last. Most of this state is process-wide, so
// anything a new helper sets globally has to be undone in TearDown.
class SourcePaneTest : public ::testing::Test {
protected:
    // Takes things down from the users to the used. The panes go first because they work with the
    // host, the prompts and the sources; each global pointer is cleared before the object behind
    // it is destroyed, so nothing can reach a dead controller, box or app through it.
    void TearDown() override
    {
        panes.clear();
        SetTrackModeController(nullptr);
        controller.reset();
        QVX_SetCameraHost(nullptr);
        // Cameras are released while their rig is still installed; the rig goes only afterwards.
        for (auto& c : cameras)
            c->Release();
        cameras.clear();
        rig::UninstallRig();
        DestroyAllSources();
        SetPaneHost(nullptr);
        g_pTrigBox = nullptr;
        box.reset();
        // boxRig is set only by OpenTrigBox, so tests without a box leave the front panel alone.
        // The device list built from the backend is dropped before the backend is detached.
        if (boxRig) {
            ReleaseFrontPanelDeviceList();
            frontpanel::SetBackend(nullptr);
        }
        // These globals outlive the fixture object. Without the reset, a slot switched on here,
        // such as cameraOn[0], would still be on in the next test.
        TheVideoConfig() = VideoConfigState{};
        TheCameraList = QVX_CameraList();
        QVX_ExperimentList& list = MainExperimentList();
        list.m_experiments.clear();
        list.SetCurrentExperimentIndex(-1);
        list.SetSessionMode(QVX_ExperimentList::kAnalyze);
        list.SetRefreshingPanes(false);
        SetVantorApp(nullptr);
        app.reset();
        SetSourceEdition(CVantorEdition::BuiltIn());
    }

    void UseEdition(const char* letters)
    {
        // value() throws on letters that do not parse, so a mistyped edition fails the test here
        // instead of running on with another one.
        edition = CVantorEdition::Parse(letters).value();
        app = std::make_unique<CVantorApp>(edition);
        SetVantorApp(app.get());
        SetSourceEdition(edition);
        TheCameraList.SetEdition(edition);
        SetPaneHost(&host);
        QVX_SetCameraHost(&cameraHost);
    }

    // A source in `slot` of a type (1 camera, 0 file) whose processor has the view type.
    QVX_SourceProcessor* MakeSource(int slot, int sourceType, int viewType = kViewTypeBehaviour, int width = 640,
                                    int height = 480)
    {
        QVX_Source* s = CreateSource(slot);
        QVX_SourceProcessor* p = s->CreateProcessor(nullptr, nullptr, width, height, slot);
        // The view type is stored on both the source and its processor; CameraHost::GetViewType
        // reads the processor's copy, so the two must agree.
        s->SetViewType(viewType);
        p->SetViewType(viewType);
        s->SetSourceType(sourceType);
        VideoConfigState& config = TheVideoConfig();
        // The last source made decides the configuration for all slots, while the flags of earlier
        // ones stay. A file in slot 0 followed by a camera in slot 1 leaves Cameras, with both
        // fileOn[0] and cameraOn[1] true. Any type other than file counts as a camera.
        config.configuration = sourceType == kSourceTypeFile ? VideoConfiguration::Files : VideoConfiguration::Cameras;
        (sourceType == kSourceTypeFile ? config.fileOn : config.cameraOn)[static_cast<std::size_t>(slot)] = true;
        return p;
    }

    // The slot's camera list entry names a model (no camera is connected).
    static void SetModel(int slot, const char* model) { TheCameraList.modelName[slot] = model; }

    // A rig with one camera of the model, enumerated and connected as view `view`.
    QVX_Camera* ConnectCamera(int view, const char* model, int systemType)
    {
        // The period of 33333 microseconds gives about 30 clock ticks a second. The model name
        // goes between quotes, so it may contain spaces but no quote of its own.
        std::string text = "clock period_us=33333\nleds 465 410\ncamera model=\"" + std::string(model) +
                           "\" serial=15230001 scene=none\n";
        std::string error;
        auto d = rig::ParseRigDescription(text, &error);
        EXPECT_TRUE(d) << error;
        rigInstance = rig::Rig::Create(*d);
        rig::InstallRig(rigInstance);
        // Enumeration has to follow InstallRig, since the list is to find the camera of the rig
        // just installed. Each call describes a rig with a single camera.
        TheCameraList.EnumerateCameras();
        cameras.push_back(std::make_unique<QVX_Camera>());
        QVX_Camera* c = cameras.back().get();
        c->SetCameraIndex(view);
        c->SetSystemType(systemType);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A failed connect marks the test as failed, yet the camera is still returned.
        EXPECT_TRUE(c->Connect());
        // The view must be 0 to 7, the size of the host's array.
        cameraHost.cameras[view] = c;
        return c;
    }

    // An open simulated trigger box of the system type as the process's box.
    QVX_TrigBox& OpenTrigBox(int systemType)
    {
        boxRig = std::make_shared<frontpanel::sim::SimulatedBackend>();
        frontpanel::SetBackend(boxRig);
        // Type 8 gets the two-wavelength board, 7 the three-wavelength one, any other type the
        // plain box.
        boxRig->AddBoard(systemType == 8   ? frontpanel::sim::TwoWavelengthBox("A1")
                         : systemType == 7 ? frontpanel::sim::ThreeWavelengthBox("A1")
                                           : frontpanel::sim::PlainTriggerBox("A1"));
        // Drops a list built earlier, so that the rebuild sees the board just added.
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        EXPECT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
        TrigBoxTiming t;
        // Ten minutes, far longer than a test runs, so the idle timeout does not come into play;
        // the empty sleep makes the box's waits take no real time.
        t.workerIdleTimeoutMs = 600000;
        t.sleep = [](DWORD) {};
        box = std::make_unique<QVX_TrigBox>(t);
        EXPECT_TRUE(box->IdentifyBox());
        // Assigned after IdentifyBox, so the type the test asked for is the one that stands.
        box->m_systemType = systemType;
        // Only the two photometry types have LEDs to set up: a table of 3 for type 7 and of 2 for
        // type 8. The table is created before the modules are read, and that read runs with the
        // box's lock held.
        if (systemType == 7 || systemType == 8) {
            box->CreateLedTable(systemType == 7 ? 3 : 2);
            box->ReadBoxInfo();
            EnterCriticalSection(&box->m_lock);
            box->ReadLedModules();
            LeaveCriticalSection(&box->m_lock);
        }
        g_pTrigBox = box.get();
        return *box;
    }

    // A current experiment of the running version without sessions, in "Add New Sessions".
    void AddExperiment()
    {
        QVX_ExperimentList& list = MainExperimentList();
        list.m_experiments.push_back(std::make_unique<QVX_Experiment>());
        // Selects entry 0, which is the new experiment only if the list was empty, as TearDown
        // leaves it. After a second call the first experiment would still be the current one.
        list.SetCurrentExperimentIndex(0);
        list.SetCurrentOverlayIndex(0);
        list.SetSessionMode(QVX_ExperimentList::kAddSessions);
    }

    void UseController()
    {
        // The controller gets the address of the fixture's environment and, below, the processors
        // that exist now. A source made after this call has to be handed over with SetSource.
        controller = std::make_unique<CTrackModeController>(edition, &environment);
        SetTrackModeController(controller.get());
        for (int i = 0; i < kMaxVideoSources; ++i)
            controller->SetSource(i, GetSourceProcessor(i));
    }

    // The Source pane of slot `slot`, made and shown.
    CPropWndRec& Open(int slot)
    {
        auto pane = std::make_unique<CPropPaneRec>(kSourcePaneIds[static_cast<std::size_t>(slot)]);
        auto widget = std::make_unique<QWidget>();
        widget->resize(400, 900);
        // Set before CreateClient so that a dialog raised while the rows are built already meets
        // the script, and set again afterwards for the finished grid.
        pane->GetWnd().GetGrid().SetPrompts(&prompts);
        pane->CreateClient(widget.get());
        pane->GetWnd().GetGrid().SetPrompts(&prompts);
        widget->show();
        pane->GetWnd().GetWidget()->resize(400, 900);
        // Runs the events queued by show and resize, so the caller gets a pane that has been laid
        // out.
        QApplication::processEvents();
        CPropWndRec& w = pane->GetWnd();
        // Moving the unique_ptr does not move the pane itself, so the returned reference stays
        // valid until TearDown clears the vector, even when more panes are opened.
        panes.push_back({std::move(widget), std::move(pane)});
        return w;
    }

    // The ids the grid holds, in tree order.
    static std::set<UINT> Ids(CPropWndRec& w)
    {
        // A set sorts by number and merges repeats, so comparing it shows which rows exist but not
        // their order or a duplicated id. Category ids are included.
        std::set<UINT> ids;
        ui::CPropertyGrid& g = w.GetGrid();
        std::function<void(ui::CPropertyGridItem*)> walk = [&](ui::CPropertyGridItem* item) {
            ids.insert(item->GetID());
            for (int i = 0; i < item->GetChildCount(); ++i)
                walk(item->GetChild(i));
        };
        for (int c = 0; c < g.GetCategoryCount(); ++c)
            walk(g.GetCategory(c));
        return ids;
    }
    static std::set<UINT> Range(UINT first, UINT last)
    {
        // Both ends belong to the range: Range(5, 7) gives 5, 6 and 7, and a first above last
        // gives an empty set.
        std::set<UINT> r;
        for (UINT i = first; i <= last; ++i)
            r.insert(i);
        return r;
    }

    // A change as the user makes it: the item's value-changed path.
    template <class T>
    static T* ItemAs(CPropWndRec& w, UINT id)
    {
        // Null both when the id is not in the grid and when its row is of another class.
        return dynamic_cast<T*>(w.FindItem(id));
    }
    static void UserCheck(CPropWndRec& w, UINT id, bool on)
    {
        auto* item = ItemAs<shell::CQVXCustomCheckBoxItem>(w, id);
        // ASSERT leaves only this helper; the calling test goes on after the failure is recorded.
        ASSERT_NE(item, nullptr) << id;
        item->SetCheck(on);
    }
    static void UserChoose(CPropWndRec& w, UINT id, const std::string& text)
    {
        ui::CPropertyGridItem* item = w.FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        item->OnValueChanged(text);
    }
    static void UserType(CPropWndRec& w, UINT id, const std::string& text)
    {
        ui::CPropertyGridItem* item = w.FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        item->OnValueChanged(text);
    }
    static bool IsEditable(CPropWndRec& w, UINT id)
    {
        ui::CPropertyGridItem* item = w.FindItem(id);
        // False also for a row that is not there, so a test of a read-only row should check
        // separately that the row exists.
        return item && !item->GetReadOnly();
    }

    // Declared first, so it is built before and destroyed after all the other members.
    norv::test::ScopedUserFolders folders;
    CVantorEdition edition;
    std::unique_ptr<CVantorApp> app;
    SpyHost host;
    CameraHost cameraHost;
    TrackEnvironment environment;
    std::unique_ptr<CTrackModeController> controller;
    ui::ScriptedPrompts prompts{"NorvPhoto"};
    // Listens from the fixture's construction on, so lines logged during setup are caught as well.
    LogCatcher log;
    std::shared_ptr<rig::Rig> rigInstance;
    std::vector<std::unique_ptr<QVX_Camera>> cameras;
    std::shared_ptr<frontpanel::sim::SimulatedBackend> boxRig;
    std::unique_ptr<QVX_TrigBox> box;
    // In each pair the pane is destroyed before the widget it was created in, since members go in
    // reverse order.
    std::vector<std::pair<std::unique_ptr<QWidget>, std::unique_ptr<CPropPaneRec>>> panes;
};

} // namespace source_test
