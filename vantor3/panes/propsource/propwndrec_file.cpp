// Opening the video file of a view from its Source pane ("File Name", button 1): the checks
// against the edition and the experiment, the file dialog, the open under the processor's lock,
// the checks against the experiment's frame format or the other views' files, and what is
// refreshed afterwards.
//
// The processor's lock is held from the open until the checks have decided, so the view's
// frame thread plays no frame of a file that may still be refused; the message box of a
// refusal is shown after the lock is released, so that no frame or render thread waits on a
// box.
#include "vantor3/panes/propsource/propwndrec.h"

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propsource/propwndrec_internal.h"
#include "vantor3/processing/sourceglobals.h"

#include <cmath>
#include <cstdio>

using namespace propsource;
using shell::CQVXCustom3ButtonBoxItem;

namespace {

// The folder of a path: everything before its last separator (either kind).
std::string FolderOf(const std::string& path)
{
    // Both separators count, so "C:\video\a.avi" gives "C:\video" and "D:/rec/b.avi" gives
    // "D:/rec". A bare file name has no folder and gives an empty string.
    const std::size_t i = path.find_last_of("\\/");
    return i == std::string::npos ? std::string() : path.substr(0, i);
}

// Takes a snapshot of what the checks compare. The values are copied into the struct, so they can
// still be used for messages after RejectFile has closed the file.
VideoFileFacts FactsOf(int view, QVX_SourceProcessor& p)
{
    VideoFileFacts f;
    f.view = view;
    f.path = p.GetVideoFilePath();
    // An empty path is the sign for "no file open".
    f.loaded = !f.path.empty();
    f.systemGenerated = p.IsOwnRecordingOpen();
    f.frameRate = p.GetFileFrameRate();
    f.width = p.GetFrameWidth();
    f.height = p.GetFrameHeight();
    return f;
}

} // namespace

// One folder for all Source panes, kept until the program ends and empty at first. The reference
// lets OpenVideoFile both read and replace it.
std::string& CPropWndRec::RememberedFolder()
{
    static std::string folder;
    return folder;
}

// Writes the same line to the application log and to the capture log. The logged location is that
// of this helper, whichever method called it; the code and text tell the cases apart.
void CPropWndRec::LogFileLine(const char* code, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation("propwndrec", __LINE__, 0);
    // The text goes in as an argument, since a path may hold a percent sign that would be read as
    // a format.
    log.LogCode(code, "%s", text.c_str());
    PaneHost().PrintCaptureLog(code, text.c_str());
}

// Brings processor and row back to "no file" together. In this file it is called with the
// processor's lock held, so it must show no message box; the callers pass the message out instead.
void CPropWndRec::RejectFile(bool disableButton)
{
    if (QVX_SourceProcessor* p = Processor())
        p->CloseVideoFile();
    if (auto* name = As<CQVXCustom3ButtonBoxItem>(Item(kFileName))) {
        name->SetValue("");
        if (disableButton)
            name->EnableButton(2, false);
    }
}

// Returns true when the file may stay open. On a refusal the file is already closed, the message
// is filled for the caller to show after unlocking, and logClosed is cleared so that the caller
// adds no general "closed" line. Needs a processor and the experiment format saved by
// OpenVideoFile before the open.
bool CPropWndRec::CheckFileAgainstExperiment(const std::string& path, std::string* message, bool* logClosed)
{
    QVX_SourceProcessor* p = Processor();
    const int slot = GetSlot();
    IPaneHost& host = PaneHost();
    QVX_ExperimentList& list = MainExperimentList();
    const VideoFileFacts file = FactsOf(slot, *p);
    ExperimentFrameFacts x;
    x.hasRecordedSessions = list.CurrentExperimentHasRecordedSessions();
    x.hasNoSessions = list.CurrentExperimentHasNoSessions();
    // An experiment that has sessions, but no recorded ones, meets neither branch below and so
    // accepts the file.
    ExperimentFileCheck check = ExperimentFileCheck::Accepted;
    if (x.hasRecordedSessions) {
        // The experiment's format as the processor held it before the file was opened, unless
        // the main frame knows it.
        x.width = m_experimentWidth;
        x.height = m_experimentHeight;
        x.frameRate = m_experimentRate;
        host.GetExperimentFrameFormat(slot, x.width, x.height, x.frameRate);
        check = CheckFileAgainstExperimentFrame(file, x);
    } else if (x.hasNoSessions) {
        // An experiment without sessions has no frame format to compare with; the tracker's
        // background size is the measure there, if the host reports one.
        x.checksBackground = host.GetTrackerBackgroundSize(slot, x.backgroundWidth, x.backgroundHeight);
        check = CheckFileAgainstExperimentFrame(file, x);
    }
    // Long paths are cut to fit by snprintf, which still ends the text properly.
    char text[512];
    switch (check) {
    case ExperimentFileCheck::FrameSizeDiffers:
        *message = FormatC802Message();
        RejectFile(true);
        std::snprintf(text, sizeof text,
                      "File %s closed for View %d. Cannot load this video file, since its frame parameters don't "
                      "match frame size for the selected experiment.",
                      path.c_str(), slot + 1);
        LogFileLine("C802", text);
        *logClosed = false;
        return false;
    case ExperimentFileCheck::FrameRateDiffers: {
        // The rate is shown in whole frames per second: 29.97 appears as 30 in both the message
        // and the log.
        const int rate = static_cast<int>(std::lround(file.frameRate));
        *message = FormatC803Message(rate, x.frameRate);
        RejectFile(true);
        std::snprintf(text, sizeof text,
                      "File %s closed for View %d. Cannot load this video file, since its frame rate (%d fps) doesn't "
                      "match frame rate for the selected experiment (%d fps).",
                      path.c_str(), slot + 1, rate, x.frameRate);
        LogFileLine("C803", text);
        *logClosed = false;
        return false;
    }
    case ExperimentFileCheck::BackgroundSizeDiffers:
        *message = kMsgBackgroundSize;
        RejectFile(true);
        *logClosed = false;
        return false;
    case ExperimentFileCheck::Accepted: break;
    }
    // Reached only by an accepted file; every refusal has returned above.
    host.PrepareLockStepPlayback();
    return true;
}

// The check for editions that don't go through the experiment: the new file is compared with those
// open in the other views. On a refusal it supplies a title as well as a message, which later
// selects the titled box.
bool CPropWndRec::CheckFileCompatibility(const std::string& path, std::string* message, std::string* title,
                                         bool* logClosed, bool* keepButton)
{
    QVX_SourceProcessor* p = Processor();
    const int slot = GetSlot();
    // Shown before the check; RejectFile blanks the row again if the file is refused.
    SetItemValue(kFileName, path);
    const VideoFileFacts file = FactsOf(slot, *p);
    std::vector<VideoFileFacts> others;
    const VideoConfigState& config = TheVideoConfig();
    for (int v = 0; v < kMaxVideoSources; ++v) {
        // The view's own slot is left out, or the new file would be compared with itself. Views
        // whose file use is switched off don't count either.
        QVX_SourceProcessor* q = v == slot ? nullptr : GetSourceProcessor(v);
        if (q && config.fileOn[static_cast<std::size_t>(v)])
            others.push_back(FactsOf(v, *q));
    }
    const FileCheck check = CheckFileAgainstOpenFiles(file, others);
    if (check == FileCheck::Accepted) {
        PaneHost().PrepareLockStepPlayback();
        return true;
    }
    *message = FileCheckMessage(check);
    *title = FileCheckTitle(check);
    if (check == FileCheck::WidthNotMultipleOf16) {
        // Closed without a log line; the Close button stays as it was.
        RejectFile(false);
        *logClosed = false;
        *keepButton = true;
    } else {
        RejectFile(true);
        *logClosed = true;
    }
    return false;
}

// Runs in three stages: conditions that need no file, the open and its checks under the lock, then
// messages, log lines and refreshes without it. The flags refused, readError and logClosed carry
// the outcome from the second stage to the third.
void CPropWndRec::OpenVideoFile()
{
    const CVantorEdition& e = Edition();
    const int slot = GetSlot();
    QVX_SourceProcessor* p = Processor();
    QVX_ExperimentList& list = MainExperimentList();
    ui::Prompts& prompts = PanePrompts();
    IPaneHost& host = PaneHost();
    if (!p)
        return;

    // These conditions are tested before the dialog, so the user isn't asked for a file that
    // couldn't be used.
    if (IsOverlayStoreEdition(e)) {
        QVX_Experiment* experiment = list.GetCurrentExperiment();
        if (!experiment) {
            prompts.MessageBox(kMsgSelectExperiment, MB_OK | MB_ICONWARNING);
            return;
        }
        if (IsWavelengthEdition(e) && IsPhotometrySource(slot) && !experiment->IsVersionAtLeast_4_1_4()) {
            prompts.MessageBox(kMsgOldFormatExperiment, MB_OK | MB_ICONWARNING);
            return;
        }
        if (list.IsViewingOrAnalyzing()) {
            prompts.MessageBox(kMsgSwitchToAddSessions, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    // This and the 3D reset come before the dialog, so they take effect even if the user then
    // cancels it.
    if (CTrackModeController* mode = GetTrackModeController(); mode && mode->AreAllActiveSourcesRecording())
        host.StopFileRecording();
    host.Reset3DFrameData();

    ui::FileRequest request;
    request.open = true;
    request.defaultExt = "avi";
    request.filter = kVideoFileFilter;
    request.initialFolder = RememberedFolder();
    request.flags = OFN_FILEMUSTEXIST;
    const std::optional<std::string> chosen = prompts.FileDialog(request);
    if (!chosen || chosen->empty())
        return;
    const std::string path = *chosen;

    // Done only after a file was chosen, so a cancelled dialog leaves the graphs as they were.
    if (IsWavelengthEdition(e)) {
        if (QVX_Source* s = Source())
            for (int g : s->graphViews)
                if (g >= 0 && IsPhotoGraphPaneOpen(g))
                    if (CPhotoGraphView* graph = GetPhotoGraphView(g)) {
                        if (graph->IsAutoYScale())
                            graph->ResetPlot();
                        graph->ResetYRange(true);
                        graph->Redraw();
                        graph->SetDffReady(false);
                    }
    }
    // Remembered before the open, so the next dialog starts in this folder even if the file is
    // refused.
    RememberedFolder() = FolderOf(path);
    host.StopFilePlaybackTimer();

    std::string message, title;
    bool refused = false, logClosed = true, readError = false;
    {
        QVX_ProcessorLock lock(*p);
        // Must be read before OpenVideoFile; CheckFileAgainstExperiment uses these values as the
        // experiment's format.
        m_experimentWidth = p->GetReferenceFrameWidth();
        m_experimentHeight = p->GetReferenceFrameHeight();
        m_experimentRate = p->GetRecordingFrameRate();
        if (!p->OpenVideoFile(path)) {
            readError = true;
            RejectFile(true);
        } else if (IsOverlayStoreEdition(e)) {
            refused = !CheckFileAgainstExperiment(path, &message, &logClosed);
            // In the wavelength editions, views other than the first take only 800 x 600 files:
            // 640 x 480 is refused in slot 1 but passes this test in slot 0.
            if (!refused && IsWavelengthEdition(e) && slot != 0 &&
                (p->GetFrameWidth() != 800 || p->GetFrameHeight() != 600)) {
                // Built before RejectFile, because it reads the size from the processor while the
                // file is still open.
                message = FormatC814Resolution(p->GetFrameWidth(), p->GetFrameHeight());
                RejectFile(true);
                refused = true;
                logClosed = true;
            }
        } else {
            bool keepButton = false;
            refused = !CheckFileCompatibility(path, &message, &title, &logClosed, &keepButton);
        }
        // Asks the processor rather than the flags: the rows and the Close button appear only if a
        // file is still open after the checks.
        if (!readError && !p->GetVideoFilePath().empty()) {
            SetItemValue(kFileName, path);
            SetHidden(kFileBrightness, false);
            SetHidden(kFileContrast, false);
            if (auto* name = As<CQVXCustom3ButtonBoxItem>(Item(kFileName)))
                name->EnableButton(2, true);
        }
    }

    char text[512];
    if (readError) {
        prompts.MessageBox(kMsgCannotReadFile, MB_OK | MB_ICONWARNING);
        // Slots count from 0 and the views named to the user from 1, so slot 0 is logged as "View
        // 1".
        std::snprintf(text, sizeof text, "File %s closed for View %d", path.c_str(), slot + 1);
        LogFileLine("C109", text);
        return;
    }
    if (refused) {
        // Only CheckFileCompatibility sets a title; the experiment checks leave it empty and get
        // the plain box.
        if (title.empty())
            prompts.MessageBox(message, MB_OK | MB_ICONWARNING);
        else
            prompts.MessageBoxWithTitle(title, message, MB_OK | MB_ICONWARNING);
        // False when the check has written its own line or wants none, which keeps one refusal
        // from being logged twice.
        if (logClosed) {
            std::snprintf(text, sizeof text, "File %s closed for View %d", path.c_str(), slot + 1);
            LogFileLine("C109", text);
        }
        host.ClearViewTile(slot);
    } else {
        std::snprintf(text, sizeof text, "File %s opened for View %d", path.c_str(), slot + 1);
        LogFileLine("C108", text);
        host.RewindFilePlayback(slot);
    }
    // The host is told after a refusal too; only a read error has returned before this point.
    host.OnVideoFileOpened(slot, IsOverlayStoreEdition(e));
    // The main frame's follow-up may still close the file (its stored settings refused): the
    // file rows show what the processor holds.
    if (!refused && GetSafeHwnd())
        UpdateFileItems();
}
