// The program as main() starts it, for the road runs: the application object over an edition
// and a simulated rig (NORV_RIG), its prompts answered from a script, driven the way the window
// drives it; and the checks a user makes (live views, files on disk, the log's last lines).
// UI thread only.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "norvui/modaldlg.h"
#include "platform/frontpanel/frontpanel.h"
#include "platform/rig/rig.h"
#include "platform/ui/prompts.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/app_ui.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

namespace norv::road {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kRecord = 32813, kStop = 32815;
constexpr UINT kSaveSettingsAs = 32774, kLoadSettings = 32775, kRestoreFactorySettings = 32776;

// Presses OK on every modal dialog the program shows (the file-name dialogs of a recording).
struct PressOkOnDialogs {
    PressOkOnDialogs()
    {
        SetModalDialogRunner([this](QDialog& dialog) {
            ++shown;
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    b->click();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
    ~PressOkOnDialogs() { SetModalDialogRunner(nullptr); }
    int shown = 0;
};

// The program's start-up objects over a simulated rig, as main() makes them, and its close.
class Program {
public:
    explicit Program(const char* rig, const char* edition = nullptr)
    {
        // The experiment list is process-wide: a run that follows another in the same process
        // (scripts/road runs every road in one) starts without the experiments and sessions of
        // the one before, whose folders are gone, as a freshly started program does.
        MainExperimentList().Clear();
        setenv("NORV_RIG", rig, 1);
        rig::InstallRigFromSettings();
        BuildFrontPanelDeviceList();
        g_pTrigBox = new QVX_TrigBox();
        if (edition)
            core_ = std::make_unique<CVantorApp>(CVantorEdition::Parse(edition).value());
        else
            core_ = std::make_unique<CVantorApp>();
        SetVantorApp(core_.get());
        app_ = std::make_unique<CNorvPhotoApp>(*core_);
        app_->SetPrompts(&prompts);
    }

    ~Program()
    {
        if (app_) {
            if (CMainFrame* f = Frame(); f && f->GetSafeHwnd())
                Close();
            app_->ExitInstance();
            app_.reset();
        }
        SetVantorApp(nullptr);
        core_.reset();
        delete g_pTrigBox;
        g_pTrigBox = nullptr;
        ReleaseFrontPanelDeviceList();
        rig::UninstallRig();
        unsetenv("NORV_RIG");
    }

    bool Start()
    {
        if (!app_->InitInstance())
            return false;
        Pump();
        return Frame() != nullptr;
    }
    CMainFrame* Frame() const { return app_->GetMainFrame(); }

    bool Command(UINT id) { return Frame()->OnCmdMsg(id, ui::CmdCode::Execute, nullptr); }

    // The close box; a close that does not return ends the process (a hang fails loudly).
    void Close()
    {
        norv::test::RunWatched("the program's close", [&] {
            Frame()->SendMessage(WM_CLOSE);
            Pump();
        });
    }

    ui::ScriptedPrompts prompts{"NorvPhoto"};

private:
    std::unique_ptr<CVantorApp> core_;
    std::unique_ptr<CNorvPhotoApp> app_;
};

// The last lines of the program's log, for a failure's message.
inline std::string LastLogLines(int count = 15)
{
    NorvLog& log = TheNorvLog();
    std::string text;
    const int last = log.m_lastIndex.load();
    for (int i = std::max(0, last - count + 1); i <= last; ++i)
        text += "\n  " + log.GetEntryCode(i) + " " + log.GetEntryMessage(i);
    return text;
}

// Every view of the configuration that has a processor and a camera or file gets frames.
inline std::vector<int> LiveViews()
{
    std::vector<int> views;
    for (int v = 0; v < kMaxVideoSources; ++v)
        if (QVX_SourceProcessor* p = GetSourceProcessor(v); p && p->IsCameraSource() && p->IsAcquiring())
            views.push_back(v);
    return views;
}

inline bool EveryViewMovesOn(const std::vector<int>& views, int frames)
{
    std::vector<int> start;
    for (int v : views)
        start.push_back(GetSourceProcessor(v)->GetFramesProcessed());
    return WaitUntil([&] {
        for (std::size_t i = 0; i < views.size(); ++i)
            if (GetSourceProcessor(views[i])->GetFramesProcessed() < start[i] + frames)
                return false;
        return true;
    });
}

inline int IndexOf(const MainFrameVideoState& v, VideoConfiguration c)
{
    const auto it = std::find(v.allowed.begin(), v.allowed.end(), c);
    return it == v.allowed.end() ? -1 : static_cast<int>(it - v.allowed.begin());
}

inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder, const std::string& extension)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == extension)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The experiment editions record sessions of the current experiment into its folder below the
// recording folder: an experiment "Road" made current there when none is (the experiment
// browser's work, done through the model).
inline void UseRoadExperiment(CMainFrame& frame, const std::filesystem::path& recordings)
{
    std::filesystem::create_directories(recordings / "Road" / "Results");
    frame.SetRecordingFolder(recordings.string() + "/");
    QVX_ExperimentList& experiments = MainExperimentList();
    if (experiments.GetCurrentExperimentIndex() >= 0)
        return;
    experiments.m_rootFolder = recordings.string() + "/";
    if (experiments.m_experiments.empty()) {
        auto e = std::make_unique<QVX_Experiment>();
        e->m_name = "Road";
        experiments.m_experiments.push_back(std::move(e));
    }
    experiments.SetCurrentExperimentIndex(0);
}

// Records every live view for `frames` frames of each and waits until every recorder has
// finished its file; false (with the reason in `why`) when a recording did not start or end.
inline bool RecordEveryView(Program& program, const std::vector<int>& views, int frames, std::string* why)
{
    PressOkOnDialogs dialogs;
    if (!program.Command(kRecord))
        return false;
    const bool started = WaitUntil([&] {
        return std::all_of(views.begin(), views.end(), [](int v) { return GetSourceProcessor(v)->IsRecordStarted(); });
    });
    if (!started) {
        *why = (program.prompts.messageBoxes.empty() ? "" : program.prompts.messageBoxes.back().text) + LastLogLines();
        return false;
    }
    const bool moved = EveryViewMovesOn(views, frames);
    program.Command(kStop);
    const bool ended = WaitUntil([&] {
        return std::none_of(views.begin(), views.end(), [](int v) {
            CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
            return r && r->IsRecording();
        });
    });
    for (int v : views)
        if (CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder())
            if (!r->WaitForPendingStop())
                return false;
    Pump();
    if (!moved || !ended)
        *why = "the views did not move on or a recording did not end" + LastLogLines();
    return moved && ended;
}

} // namespace norv::road
