// The fixture of the event pane tests: an edition, sources in chosen slots, a run-state object
// with a chosen tracking mode and a current experiment, scripted prompts, and a pane host that
// records the overlay records and saves. Everything is put back when a test ends.
#pragma once

#include <QSlider>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/packedid.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/shell/customgriditems.h"

namespace defevents_test {

// The lists and counters only grow, so a test that looks at one step clears them before it. The
// fixture installs the object with SetPaneHost and takes it out again in its destructor.
class RecordingHost : public IPaneHost {
public:
    void WaitForAnalysisWorker() override {}  // these tests start no analysis job
    using Record = std::tuple<int, int, int, int>;
    // As the main frame's store: nothing is written while the experiment list's pane-refresh
    // guard is raised.
    void UpdateOverlaySettingsRecord(uint16_t type, int32_t k1, int32_t k2, int32_t k3) override
    {
        // A record that arrives under the raised guard is dropped, not kept for later. A test that
        // finds a record therefore also shows that the pane had lowered the guard before it wrote.
        if (!MainExperimentList().IsRefreshingPanes())
            records.emplace_back(type, k1, k2, k3);
    }
    bool SaveOverlaySettings() override
    {
        // Saves are counted whether or not the guard is raised, unlike the records above.
        ++saves;
        return true;
    }
    // The two indexes are plain storage: the delete test sets them, and the pane moves them
    // through the setter below. The starting value -1 matches no event.
    int GetRecordingInputEventIndex(bool start) override { return start ? startIndex : stopIndex; }
    void SetRecordingInputEventIndex(bool start, int index) override { (start ? startIndex : stopIndex) = index; }
    bool IsEventStatPaneOpen() override { return true; }
    // The tuple holds the update kind, the source slot and the event position, so {reset, 0, 1}
    // means event 1 of slot 0.
    void UpdateEventStatView(int what, int source, int event) override { stat.emplace_back(what, source, event); }

    std::vector<Record> records;
    std::vector<std::tuple<int, int, int>> stat;
    int saves = 0;
    int startIndex = -1;
    int stopIndex = -1;
};

// An idle program with a current experiment: no cameras running, no files active, no recorded
// sessions and no special modes. This leaves the tracking mode set on the controller as the thing
// that varies.
class Environment : public ITrackModeEnvironment {
public:
    // Returned by value from the global at the time of the call, so the controller sees a
    // configuration that a test changed after UseEdition.
    VideoConfigState GetVideoConfig() const override { return TheVideoConfig(); }
    bool AreCamerasRunning() const override { return false; }
    bool AreFilesActive() const override { return false; }
    void RestartPhotometryGraphs() override {}
    bool HasCurrentExperiment() const override { return true; }
    bool CurrentExperimentHasRecordedSessions() const override { return false; }
    bool AreSessionsViewedAsRecorded() const override { return false; }
    bool IsLedTestModeOn() const override { return false; }
    bool IsFiberWindowPositioningOn() const override { return false; }
};

class EventPaneFixture : public ::testing::Test {
protected:
    EventPaneFixture()
    {
        app_.SetPrompts(&prompts_);
        SetPaneHost(&host_);
        MainExperimentList().SetCurrentExperimentIndex(0);
        TheVideoConfig().configuration = VideoConfiguration::Cameras;
    }
    // Derived fixtures are destroyed before this body runs, so their panes are gone while the
    // sources and the host still exist. The global pointers are cleared here because the objects
    // behind them are members, which die only after the body.
    ~EventPaneFixture() override
    {
        DeleteAllInputEvents();
        DeleteAllGlobalEventCombs();
        DestroyAllSources();
        SetTrackModeController(nullptr);
        SetPaneHost(nullptr);
        app_.SetPrompts(nullptr);
        SetVantorApp(nullptr);
        SetSourceEdition(CVantorEdition::BuiltIn());
        MainExperimentList().SetCurrentExperimentIndex(-1);
        // The guard is global. If a failed test left it raised, the hosts of later tests would
        // drop their records.
        MainExperimentList().SetRefreshingPanes(false);
        TheVideoConfig() = savedConfig_;
    }

    void UseEdition(const char* letters)
    {
        const CVantorEdition e = CVantorEdition::Parse(letters).value();
        // The assignment below destroys the app of an earlier call, so the global pointer is
        // cleared first and does not point at a dead object in between. One test switches editions
        // this way.
        SetVantorApp(nullptr);
        core_ = std::make_unique<CVantorApp>(e);
        SetVantorApp(core_.get());
        // The source code keeps its own edition, so it is set together with the app's; otherwise
        // the two would disagree about which features exist.
        SetSourceEdition(e);
        controller_ = std::make_unique<CTrackModeController>(e, &environment_);
        SetTrackModeController(controller_.get());
    }

    // A source in `slot` with view type 1 (behaviour) or 2 (photometry fiber view).
    QVX_SourceProcessor* MakeSource(int slot, int viewType = 1)
    {
        QVX_Source* s = CreateSource(slot);
        QVX_SourceProcessor* p = s ? s->CreateProcessor(nullptr, nullptr, 64, 48, slot) : nullptr;
        if (p)
            p->SetViewType(viewType);
        // The slot is used as an array index without a check, so it must be a valid video slot
        // even when no source could be created.
        TheVideoConfig().cameraOn[static_cast<std::size_t>(slot)] = true;
        return p;
    }

    // The run-state tracking mode and each processor's own.
    void SetMode(int mode)
    {
        // The controller exists only after UseEdition, so that call has to come first. Sources
        // made after SetMode do not receive the mode, which is why tests create them before it.
        controller_->SetMode(mode);
        for (int s = 0; s < kMaxVideoSources; ++s) {
            if (QVX_SourceProcessor* p = GetSourceProcessor(s))
                p->SetTrackingMode(mode);
        }
    }

    static UINT Id(int i, int code)
    {
        // The id joins the event's position and the row code. It follows the position, not the
        // event: once event 0 is deleted, Id(0, 0) finds the row of the former event 1.
        return MakePackedId16x16(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(code));
    }

    // A user's change of a row: the value-changed path with the new text.
    static void Change(ui::CPropertyGridItem* item, const std::string& text)
    {
        // A fatal assertion in a helper returns from the helper alone. The test is marked as
        // failed but goes on, and the null item is not used here.
        ASSERT_NE(nullptr, item);
        item->OnValueChanged(text);
    }
    // A row changed in place (sliders, values set by the test): the grid's notification.
    static void Notify(ui::CPropertyGridItem* item)
    {
        ASSERT_NE(nullptr, item);
        item->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(item));
    }
    static void Select(ui::CPropertyGridItem* item)
    {
        ASSERT_NE(nullptr, item);
        // This sends only the notification. Tests of the Delete key also call the item's own
        // Select, so that the grid has the row selected too.
        item->GetGrid()->Notify(ui::PGN_SELECTION_CHANGED, reinterpret_cast<LPARAM>(item));
    }
    static int Enum(ui::CPropertyGridItem* item)
    {
        auto* e = dynamic_cast<ui::CPropertyGridItemEnum*>(item);
        // The enum rows count from 1, "Please Select" being 1, so -100 for a null or non-enum row
        // cannot pass for a choice.
        return e ? e->GetEnum() : -100;
    }
    static std::vector<std::string> Choices(ui::CPropertyGridItem* item)
    {
        std::vector<std::string> out;
        // A null item gives an empty list, so the comparison in the test fails instead of
        // crashing.
        for (int k = 0; item && k < item->GetConstraints()->GetCount(); ++k)
            out.push_back(item->GetConstraints()->GetAt(k));
        return out;
    }
    static bool IsRed(const ui::CPropertyGridItem* item)
    {
        // False also for a null row or one without a custom colour. An EXPECT_FALSE on this does
        // not prove that the row exists.
        return item && item->GetCustomValueTextColor() && *item->GetCustomValueTextColor() == RGB(255, 0, 0);
    }

    int RecordsOf(int type) const
    {
        int n = 0;
        // Counts the type over all sources and events; tests that care about a particular key
        // search the records for the whole tuple.
        for (const auto& r : host_.records)
            n += std::get<0>(r) == type ? 1 : 0;
        return n;
    }

    norv::test::ScopedUserFolders users_;
    // Member initialisers run before the constructor body, so this copy is taken before the body
    // selects the cameras.
    VideoConfigState savedConfig_ = TheVideoConfig();
    ui::CWinApp app_{"NorvPhoto"};
    ui::ScriptedPrompts prompts_;
    RecordingHost host_;
    Environment environment_;
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CTrackModeController> controller_;
    // Declared last and so destroyed first of these members, while the app, host and controller
    // are still alive. The panes of the derived fixtures have left it by then.
    QWidget parent_;
};

} // namespace defevents_test
