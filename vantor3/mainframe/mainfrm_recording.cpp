// CMainFrame, recording block: the recording state and folder, the views of a source's recorder,
// the logging helpers, and the naming of recorded files outside experiment sessions (dated
// folder, file sequences, the recording server's final names) with the scheme choice.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win/wintime.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/filenamedlg.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/extsender.h"
#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

// ---- shared queries ---------------------------------------------------------------------------------------

namespace recside {

const CVantorEdition& Edition() { return CurrentEdition(); }

// PrepareRecordingFileNames tests the same flags as RemoteLinked, DatedEditions and Workflow, in
// that order, so a change to one of these groups has to be made there too.
bool RemoteLinked() { return Edition().HasEditionFlagDOrJ() || Edition().IsOrbinLinked(); }
bool Workflow() { return Edition().HasEditionFlagIOnly() || Edition().IsPhotometrySystem(); }
bool StandaloneLabelled() { return Edition().HasEditionFlagFOrI(); }
bool DatedEditions() { return Edition().HasEditionFlagF() || (Edition().HasEditionFlagI() && Edition().Has3DFeatures()); }
bool PlainTexts() { return StandaloneLabelled() || Edition().IsPhotometrySystem(); }

// The editions with a naming scheme for their recordings (PrepareRecordingFileNames): the
// remote-linked, dated-folder and session editions.
bool RecordsVideoFiles()
{
    const CVantorEdition& ed = Edition();
    return RemoteLinked() || ed.HasEditionFlagF() || ed.HasEditionFlagI() || ed.IsPhotometrySystem();
}

bool IsActive(int i) { return TheVideoConfig().IsSourceActive(i); }

// Meant for a caller that already knows the objects are unsuitable: the "too large" text is also
// what comes back when every source passes. A missing or empty arena on one failing active source
// takes precedence over it.
const char* ObjectsTooLargeReason()
{
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || !IsActive(i) || p->HasReasonableObjects())
            continue;
        // Held until the end of this pass of the loop, so the arena cannot be exchanged under the
        // lock between fetching the pointer and counting its shapes.
        QVX_ProcessorLock lock(*p);
        const QVX_Arena* arena = p->GetArena();
        if (!arena || arena->GetShapeCount() == 0)
            return kNoArenaReason;
    }
    return kObjectsTooLargeReason;
}

bool AreAllFiberViewsPhotometry()
{
    const CVantorEdition& ed = Edition();
    if (!ed.IsThreeWavelengthPhotometry() && !ed.IsTwoWavelengthPhotometry())
        return false;
    // A negative index means there is no such view to check, so it does not count against the
    // result.
    for (int view : {View465Index(), View410Index(), View560Index()})
        if (view >= 0 && !IsPhotometrySource(view))
            return false;
    return true;
}

// True when at least one file source is assigned and every assigned one has its file open: with
// no file there is nothing to play or record from. A source is assigned when its view is on in
// Files; a view without a source (beyond the installation's sources) has nothing to wait for.
bool AreAllFileSourcesOpen()
{
    const VideoConfigState& c = TheVideoConfig();
    bool any = false;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (c.fileOn[static_cast<std::size_t>(i)]) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            if (!p)
                continue;
            if (!p->IsVideoFileOpen())
                return false;
            any = true;
        }
    return any;
}

// The photometry names depend on the edition as well as the index: view 2 is "560nm" with three
// wavelengths but "410nm" with two. Views past the named ones fall back to a number counted from
// 1, so view 5 is "File 6".
std::string FileViewName(int i)
{
    const CVantorApp* app = GetVantorApp();
    if (app && (app->GetEdition().IsThreeWavelengthPhotometry() || app->GetEdition().IsTwoWavelengthPhotometry())) {
        const bool three = app->GetEdition().IsThreeWavelengthPhotometry();
        static constexpr const char* kThree[4] = {"Behav File", "465nm", "560nm", "410nm"};
        static constexpr const char* kTwo[3] = {"Behav File", "465nm", "410nm"};
        if (three && i < 4)
            return kThree[i];
        if (!three && i < 3)
            return kTwo[i];
    }
    return "File " + std::to_string(i + 1);
}

// Lists the switched-on views whose source has no open file. With views 0 and 2 missing theirs, a
// plain edition says "the views File 1, File 3 have no video file". An empty list is read as no
// view being on, so this is to be asked only after AreAllFileSourcesOpen has returned false.
std::string MissingVideoFilesReason()
{
    const VideoConfigState& c = TheVideoConfig();
    const QVX_ExperimentList& list = MainExperimentList();
    std::string views;
    int count = 0;
    // A single view without a toolbar button clears this for the whole text, because the advice to
    // switch a view off would not hold for every view listed.
    bool switchable = true;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!c.fileOn[static_cast<std::size_t>(i)] || !p || p->IsVideoFileOpen())
            continue;
        views += (views.empty() ? "" : ", ") + FileViewName(i);
        ++count;
        // The workflow editions show a view's File button only for the views the current
        // experiment recorded sessions for.
        if (Workflow() && !(i < list.GetSourceCount() && list.GetSourceSessionCount(i) > 0))
            switchable = false;
    }
    if (views.empty())
        return "no view is switched on: switch one on with its File button in the toolbar";
    return std::string(count == 1 ? "the view " : "the views ") + views + (count == 1 ? " has" : " have") +
           " no video file: open one with the File Name row of the view's Source pane" +
           (switchable ? ", or switch the view off with its button of the same name in the toolbar" : "");
}

// Play state 1 is the one that passes. Unlike AreAllFileSourcesOpen, this is true when no file
// source is on, since nothing is then left to stop.
bool AreAllFileSourcesStopped()
{
    const VideoConfigState& c = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (const QVX_SourceProcessor* p = GetSourceProcessor(i); p && c.fileOn[static_cast<std::size_t>(i)])
            if (p->GetPlayState() != 1)
                return false;
    return true;
}

int FirstOpenFileSource() { return GetFirstOpenFileSource(); }

int FirstCameraSource() { return GetFirstCameraSource(); }

bool IsTriggerBoxOpen() { return g_pTrigBox && g_pTrigBox->IsOpen(); }
// True only with a g_pMetr3D object, so the naming code uses that pointer without another check
// once this has returned true.
bool Records3D() { return g_pMetr3D && g_pMetr3D->reconstructLive; }
bool Writes3DFile() { return Records3D() && g_pMetr3D->writeLiveData; }
bool Cameras3DCalibrated() { return g_pTavima && g_pTavima->IsCalibrated(); }

} // namespace recside

using namespace recside;

// ---- a source's recorder ------------------------------------------------------------------------------------------

CVideoRecorder* RecorderOfSource(int i)
{
    // A source without a processor has no recorder. The queries below turn that null into false or
    // an empty name, so they can be called for any source index that GetSourceProcessor accepts.
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p ? p->GetVideoRecorder() : nullptr;
}

bool IsSourceAviOutputOn(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r && r->GetOutputAvi();
}

bool IsSourceDvtOutputOn(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r && r->GetOutputDvt();
}

std::string GetSourceAviFileName(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r ? r->GetAviPath() : std::string();
}

std::string GetSourceCoordinateFileName(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r ? r->GetTextPath() : std::string();
}

// The final names are kept in the recorder's extra paths, which SetSourceFinalRecordingFileNames
// fills from the recording server's name; the regular names are read by the two functions above.
std::string GetSourceFinalAviFileName(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r ? r->GetExtraPath1() : std::string();
}

std::string GetSourceFinalDvtFileName(int i)
{
    CVideoRecorder* r = RecorderOfSource(i);
    return r ? r->GetExtraPath2() : std::string();
}

// The names go to the recorder under the processor lock: the frame thread reads the recorder's
// display name under it for the file name shown over the video, which is drawn again at once.
void SetSourceRecordingFileNames(int i, const RecordingNameSet& n, const std::string& eventPath,
                                 const std::string& eventName, int eventSource)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    CVideoRecorder* r = RecorderOfSource(i);
    if (!p || !r)
        return;
    QVX_ProcessorLock lock(*p);
    r->SetFileNames(n.aviPath.c_str(), n.aviName.c_str(), n.dvtPath.c_str(), n.dvtName.c_str(), eventPath.c_str(),
                    eventName.c_str(), eventSource);
    p->RenderFilenameOverlay();
}

// For recordings whose data file is named apart from the AVI and DVT files. As with the shorter
// form, a source lacking a processor or recorder is skipped without a report.
void SetSourceRecordingFileNamesWithData(int i, const NamePair& avi, const NamePair& data, const NamePair& dvt,
                                         const NamePair& event, int eventSource)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    CVideoRecorder* r = RecorderOfSource(i);
    if (!p || !r)
        return;
    QVX_ProcessorLock lock(*p);
    r->SetFileNamesWithData(avi.path.c_str(), avi.name.c_str(), data.path.c_str(), data.name.c_str(), dvt.path.c_str(),
                            dvt.name.c_str(), event.path.c_str(), event.name.c_str(), eventSource);
    p->RenderFilenameOverlay();
}

void SetSourceFinalRecordingFileNames(int i, const RecordingNameSet& n)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    CVideoRecorder* r = RecorderOfSource(i);
    if (!p || !r)
        return;
    QVX_ProcessorLock lock(*p);
    r->SetExtraFileNames(n.aviPath.c_str(), n.aviName.c_str(), n.dvtPath.c_str(), n.dvtName.c_str());
    p->RenderFilenameOverlay();
}

// ---- state, folder, logging --------------------------------------------------------------------------------------

MainFrameRecordingState& CMainFrame::GetRecordingState()
{
    // Created on first use, so callers get a valid reference at any time and need no check of
    // their own.
    if (!m_recording)
        m_recording = std::make_shared<MainFrameRecordingState>();
    return *m_recording;
}

const std::string& CMainFrame::GetRecordingFolder() { return GetRecordingState().folder; }

void CMainFrame::SetRecordingFolder(const std::string& folder)
{
    // One form for every reader of the folder: '/' only, ending with a separator.
    const std::string f = FolderPath(folder);
    // The frame keeps its own copy, which the naming schemes read. The loop reaches only the
    // recorders that exist at this moment.
    GetRecordingState().folder = f;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (CVideoRecorder* r = RecorderOfSource(i))
            r->SetRecordingFolder(f);
}

void CMainFrame::LogRecording(int line, const char* code, const char* format, ...)
{
    // Longer messages are cut at 1199 characters plus the terminator. The finished text then goes
    // to both logs through "%s", so a percent sign in a file name is not taken for a conversion.
    char text[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    NorvLog& log = TheNorvLog();
    // The location has to be set before the entry is written, and it carries the caller's line,
    // which is why callers pass __LINE__.
    log.SetLocation("mainfrm_recording", line, 0);
    if (code && *code)
        log.LogCode(code, "%s", text);
    else
        log.Log("%s", text);
    // The capture log gets an empty string in place of a null code, and exists only once the video
    // part of the frame does.
    if (m_video)
        m_video->captureLog.Printf(code ? code : "", "%s", text);
}

void CMainFrame::RecordingWarning(const std::string& text) { ShowWarning(text); }

int CMainFrame::FirstCameraSource() const { return recside::FirstCameraSource(); }

namespace {

// The text of a format with one "%s" (and, for the stop texts, two "%d").
std::string FormatWith(const char* format, const std::string& name)
{
    // The format must hold exactly one "%s"; the overload below needs "%s", "%d", "%d" in that
    // order. The compiler cannot check formats passed in as pointers, so a mismatch would read
    // wrong arguments.
    char text[1200];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

std::string FormatWith(const char* format, const std::string& name, int a, int b)
{
    char text[1200];
    std::snprintf(text, sizeof text, format, name.c_str(), a, b);
    return text;
}

} // namespace

// A negative source means all of them. Sources of type none and sources without a recorder are
// passed over.
void CMainFrame::LogRecordingFileNames(int source, const char* code, const char* format)
{
    const int startKind = GetRecordingState().conditions.startKind;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (source >= 0 && i != source)
            continue;
        QVX_Source* s = GetSource(i);
        CVideoRecorder* r = RecorderOfSource(i);
        if (!s || !r || s->GetSourceType() == kSourceTypeNone)
            continue;
        std::vector<std::string> names;
        // Start kind 0 goes by what is actually open and logs one name at most, the AVI before the
        // data file. Kind 1 goes by the outputs switched on and can log two: with AVI and DVT both
        // on it writes two entries. Other kinds log nothing.
        if (startKind == 0) {
            if (r->IsAviWriterOpen())
                names.push_back(GetSourceAviFileName(i));
            else if (r->IsDataFileOpen())
                names.push_back(GetSourceCoordinateFileName(i));
        } else if (startKind == 1) {
            if (r->GetOutputAvi())
                names.push_back(GetSourceAviFileName(i));
            if (r->GetOutputDvt())
                names.push_back(GetSourceCoordinateFileName(i));
        }
        for (const std::string& name : names)
            LogRecording(__LINE__, code, "%s", FormatWith(format, name).c_str());
    }
}

void CMainFrame::LogRecordingStopped(int source, const char* code, const char* format)
{
    QVX_Source* s = GetSource(source);
    CVideoRecorder* r = RecorderOfSource(source);
    if (!s || !r || s->GetSourceType() == kSourceTypeNone)
        return;
    // One entry per source: the AVI name stands for the recording when that output is on,
    // otherwise the coordinate file. With neither output there was no file to report and nothing
    // is logged.
    std::string name;
    if (r->GetOutputAvi())
        name = GetSourceAviFileName(source);
    else if (r->GetOutputDvt())
        name = GetSourceCoordinateFileName(source);
    else
        return;
    // The two numbers are the sum of both drop counters and the highest fill of the ring. With 3
    // dropped frames and 2 dropped at the ring, the first is 5.
    LogRecording(__LINE__, code, "%s",
                 FormatWith(format, name, r->GetDroppedFrames() + r->GetRingDroppedFrames(), r->GetHighestRingFill()).c_str());
}

bool CMainFrame::IsSourceRecordingNamed(int source)
{
    // The range test must come first: a negative source, used elsewhere for "all sources", would
    // become a huge index after the cast.
    return source >= 0 && source < kMaxVideoSources && GetRecordingState().sourceNamesReady[static_cast<std::size_t>(source)];
}

int CMainFrame::CountOpenSourcePanes()
{
    static constexpr int kPanes[kMaxVideoSources] = {907, 908, 934, 935, 936, 937, 938, 939};
    int n = 0;
    // A pane counts only when it has a client widget; one that exists without content does not.
    for (int id : kPanes)
        if (CNorvPane* pane = FindPane(id); pane && pane->GetClientWidget())
            ++n;
    return n;
}

int CMainFrame::CountOpenVideoViews()
{
    static constexpr int kPanes[kMaxVideoSources] = {903, 904, 922, 923, 924, 925, 926, 927};
    int n = 0;
    // Pane and view are matched by position, so pane 922 counts only together with video view 2.
    // Reordering the table would pair panes with the wrong views.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (FindPane(kPanes[i]) && GetVideoView(i))
            ++n;
    return n;
}

// ---- the scheme ----------------------------------------------------------------------------------------------------

bool CMainFrame::PrepareRecordingFileNames(int source)
{
    // The edition selects the scheme, then cameras or files, then how many are on. The edition
    // groups can overlap and the first match wins. A negative source asks for names for the whole
    // set, and false means that no complete set of names was produced.
    const VideoConfigState& c = TheVideoConfig();
    const CVantorEdition& ed = Edition();
    const int cameras = c.CameraCount();
    const int files = c.FileCount();
    const bool udp = GetRecordingState().extSender && GetRecordingState().extSender->IsConnected();
    const bool d3 = Records3D();
    if (!c.IsCameras() && !c.IsFiles())
        return false;
    // With one file a negative source is replaced by the first open one. With several, the source
    // is not used: all files are named together so that they share one sequence number. With no
    // file on, the second call returns false.
    auto filesScheme = [&] {
        if (files == 1)
            return NameFileSequenceRecordingSingle(source >= 0 ? source : FirstOpenFileSource());
        return NameFileSequenceRecordingsAll();
    };
    if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked()) {
        if (c.IsCameras()) {
            if (cameras < 1)
                return false;
            if (cameras == 1)
                return NameDatedRecordingSingleCamera(source >= 0 ? source : FirstCameraSource(), false);
            // The remote-linked editions name all cameras together, whichever source was asked
            // for, and do not pass on a header name.
            return NameDatedRecordingsAllCameras(false, d3);
        }
        return filesScheme();
    }
    if (ed.HasEditionFlagF() || (ed.HasEditionFlagI() && ed.Has3DFeatures())) {
        if (c.IsCameras()) {
            if (cameras < 1)
                return false;
            if (cameras == 1)
                return NameDatedRecordingSingleCamera(source >= 0 ? source : FirstCameraSource(), udp);
            // Here one of several cameras can be named by itself. It still gets its camera number,
            // unlike the single-camera case above.
            if (source >= 0)
                return NameDatedRecordingOneCamera(source, udp);
            return NameDatedRecordingsAllCameras(udp, d3);
        }
        return filesScheme();
    }
    if (ed.HasEditionFlagIOnly() || ed.IsPhotometrySystem()) {
        auto allSources = [&] {
            // The wavelength schemes apply only when every fiber view is a photometry source. One
            // ordinary source among them sends the whole set to the general session scheme.
            if (!AreAllFiberViewsPhotometry())
                return NameSessionRecordingsAllSources();
            if (ed.IsThreeWavelengthPhotometry())
                return NameThreeWavelengthSession();
            if (ed.IsTwoWavelengthPhotometry())
                return NameTwoWavelengthSession();
            return false;
        };
        if (c.IsCameras()) {
            if (cameras < 1)
                return false;
            if (cameras == 1)
                return NameSessionRecordingSingleSource(source >= 0 ? source : FirstCameraSource());
            if (source >= 0)
                return NameSessionRecordingOneSource(source);
            return allSources();
        }
        if (files < 1)
            return false;
        // With one file the photometry test comes before naming, because a session needs more than
        // a photometry video. Several files skip this test and are named as a set.
        if (files == 1) {
            const int s = source >= 0 ? source : FirstOpenFileSource();
            if (IsPhotometrySource(s)) {
                RecordingWarning("Cannnot record session with only photometry video present. Please load behavioral video as well.");
                return false;
            }
            return NameSessionRecordingSingleSource(s);
        }
        return allSources();
    }
    // An edition without a naming scheme records nothing (the 3D edition without F or I).
    TheNorvLog().Log("%s", "Record starts nothing: this edition records no video files");
    return false;
}

// ---- dated folder ----------------------------------------------------------------------------------------------------

namespace {

// NamedWithoutDialog means that names were set but neither output is on, so the user confirmed
// none. Failed covers both a cancelled dialog and the lack of a free number.
enum class DatedResult { Named, NamedWithoutDialog, Failed };

// Asks the user to confirm the proposal of source i; false when cancelled or not accepted.
bool AskRecordingName(QWidget* parent, const std::string& folder, RecordingNameSet& names, bool avi)
{
    // Only the AVI or the DVT name is offered for editing. On acceptance the whole set is rebuilt
    // from the text entered, so the related names stay in step; on false, names is left as it was.
    CFileNameDialog dialog(parent);
    dialog.m_folder = folder;
    dialog.m_fileName = avi ? names.aviName : names.dvtName;
    dialog.SetAviMode(avi);
    // Both the dialog's result and its own accepted flag are required; closing with OK alone is
    // not enough.
    if (dialog.DoModal() != IDOK || !dialog.m_accepted)
        return false;
    names = NamesFromAcceptedName(folder, dialog.m_fileName, avi);
    return true;
}

} // namespace

namespace {

// One source of the dated scheme (steps 1 to 4 and 6); cameraNumber 0 for a single camera.
DatedResult NameDatedSource(CMainFrame& frame, int i, int cameraNumber, bool armed, RecordingNameSet& names)
{
    const std::string& folder = frame.GetRecordingFolder();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::string date = FormatRecordingDate(now);
    // The search includes the camera number, so the counter returned is free for that camera's
    // names. A negative value means that none is left.
    const int n = FindFreeDatedCounter(folder, date, cameraNumber, RecordingPathExists);
    if (n < 0) {
        // An armed start is not interrupted by a message: it just fails, and the caller sees
        // Failed.
        if (!armed) {
            static constexpr const char* kText = "Can not start recording. File number cannot exceed 999. Delete or rename "
                                                 "video (*.AVI and *.DVT) files in the recording folder and try again.";
            frame.LogRecording(__LINE__, "C968", "%s", kText);
            frame.RecordingWarning(std::string("C968 ") + kText);
        }
        return DatedResult::Failed;
    }
    names = DatedNames(folder, date, n, cameraNumber);
    DatedResult result = DatedResult::Named;
    // When armed, the proposal is taken as it stands and the result stays Named, even with both
    // outputs off. Otherwise one dialog is shown per source, and the AVI output decides its kind
    // when both are on.
    if (!armed) {
        if (IsSourceAviOutputOn(i)) {
            if (!AskRecordingName(frame.GetWidget(), folder, names, true))
                return DatedResult::Failed;
        } else if (IsSourceDvtOutputOn(i)) {
            if (!AskRecordingName(frame.GetWidget(), folder, names, false))
                return DatedResult::Failed;
        } else {
            result = DatedResult::NamedWithoutDialog;
        }
    }
    // Reached only after success, so a cancelled dialog leaves the recorder with the names it had
    // before.
    SetSourceRecordingFileNames(i, names, "", "", -1);
    return result;
}

void HandHeaderName(CMainFrame& frame, const std::string& header)
{
    // Without an external sender there is no one to tell and the header name is dropped. An empty
    // header is still passed on, so it takes the place of the name from an earlier recording.
    if (CExtSender* sender = frame.GetRecordingState().extSender)
        sender->GetTDTSender().SetHeaderFileName(header.c_str());
}

} // namespace

bool CMainFrame::NameDatedRecordingSingleCamera(int source, bool udpHeader)
{
    if (source < 0 || !GetSource(source))
        return false;
    const bool armed = GetRecordingState().armed;
    RecordingNameSet names;
    // Camera number 0 marks the only camera, whose files need no number to tell them apart.
    const DatedResult r = NameDatedSource(*this, source, 0, armed, names);
    if (r == DatedResult::Failed)
        return false;
    // A header is derived only from a name the user has confirmed. When armed, or when no dialog
    // was shown, an empty one is handed over.
    if (udpHeader)
        HandHeaderName(*this, armed || r == DatedResult::NamedWithoutDialog ? std::string() : UdpHeaderNameFor(names.aviPath));
    return true;
}

bool CMainFrame::NameDatedRecordingOneCamera(int source, bool udpHeader)
{
    // One camera out of several cannot be named on its own while armed, so the call below can pass
    // false for armed.
    if (GetRecordingState().armed || source < 0 || !GetSource(source))
        return false;
    RecordingNameSet names;
    const DatedResult r = NameDatedSource(*this, source, source + 1, false, names);
    if (r == DatedResult::Failed)
        return false;
    if (udpHeader)
        HandHeaderName(*this, r == DatedResult::NamedWithoutDialog ? std::string() : UdpHeaderNameFor(names.aviPath));
    return true;
}

bool CMainFrame::NameDatedRecordingsAllCameras(bool udpHeader, bool dv3)
{
    const VideoConfigState& c = TheVideoConfig();
    const bool armed = GetRecordingState().armed;
    bool all = true;
    bool derived = false;
    std::string header, dv3Name;
    // A failed camera does not end the loop, so the user is still asked about the others. Cameras
    // already named keep their new names even though the result is then false.
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!c.cameraOn[static_cast<std::size_t>(i)])
            continue;
        RecordingNameSet names;
        const DatedResult r = NameDatedSource(*this, i, i + 1, armed, names);
        if (r == DatedResult::Failed) {
            all = false;
            continue;
        }
        // The first camera with a Named result supplies the shared names. If camera 1 has no
        // output on, those of camera 2 are used. When armed, the DV3 name is still derived but the
        // header stays empty.
        if (r == DatedResult::Named && !derived) {
            derived = true;
            if (udpHeader && !armed)
                header = UdpHeaderNameFor(names.aviPath);
            if (dv3)
                dv3Name = Dv3NameFor(names.aviPath);
        }
    }
    // The shared names are handed over only when every camera succeeded, so the sender and the 3D
    // recorder get nothing from an incomplete set.
    if (!all)
        return false;
    if (udpHeader)
        HandHeaderName(*this, header);
    // dv3Name is empty when 3D was not asked for or no camera had a Named result; the 3D recorder
    // then keeps its earlier name.
    if (Records3D() && !dv3Name.empty())
        g_pMetr3D->SetDv3FileName(dv3Name.c_str());
    return true;
}

// ---- file sequences --------------------------------------------------------------------------------------------------

namespace {

// The dialog and derivation for one file source; its names are cleared when not accepted.
bool NameSequenceSource(CMainFrame& frame, int i, RecordingNameSet names)
{
    const std::string& folder = frame.GetRecordingFolder();
    bool ok = true;
    if (IsSourceAviOutputOn(i))
        ok = AskRecordingName(frame.GetWidget(), folder, names, true);
    else if (IsSourceDvtOutputOn(i))
        ok = AskRecordingName(frame.GetWidget(), folder, names, false);
    // A cancelled dialog clears the recorder's names, whereas the dated scheme keeps the old ones.
    // With neither output on there is no dialog, and the proposal is set as it is.
    SetSourceRecordingFileNames(i, ok ? names : RecordingNameSet{}, "", "", -1);
    return ok;
}

} // namespace

bool CMainFrame::NameFileSequenceRecordingSingle(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p || !p->IsVideoFileOpen())
        return false;
    const std::string title = FileSourceTitle(p->GetVideoFilePath());
    // The recording is named after the title of the file being played, with a number that is still
    // free for that title in the recording folder.
    const int m = FindFreeSequenceNumber(GetRecordingFolder(), {title}, RecordingPathExists);
    if (m < 0) {
        LogRecording(__LINE__, "", "No free sequence number for the recording of \"%s\"", title.c_str());
        return false;
    }
    return NameSequenceSource(*this, source, SequenceNames(GetRecordingFolder(), title, m));
}

bool CMainFrame::NameFileSequenceRecordingsAll()
{
    if (!AreAllFileSourcesOpen())
        return false;
    const VideoConfigState& c = TheVideoConfig();
    // The two lists run in parallel: titles[k] belongs to sources[k]. The second is needed because
    // a source index is not its position in the list when earlier views are off.
    std::vector<int> sources;
    std::vector<std::string> titles;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (c.fileOn[static_cast<std::size_t>(i)] && GetSourceProcessor(i)) {
            sources.push_back(i);
            titles.push_back(FileSourceTitle(GetSourceProcessor(i)->GetVideoFilePath()));
        }
    if (sources.empty())
        return false;
    // The number is searched for all titles at once, so the recordings of one run can be matched
    // by it. If 4 is the number found, each file gets its own title with 4.
    const int m = FindFreeSequenceNumber(GetRecordingFolder(), titles, RecordingPathExists);
    if (m < 0)
        return false;
    // One cancelled dialog makes the result false, but the remaining sources are still asked and
    // named.
    bool all = true;
    for (std::size_t k = 0; k < sources.size(); ++k)
        if (!NameSequenceSource(*this, sources[k], SequenceNames(GetRecordingFolder(), titles[k], m)))
            all = false;
    return all;
}

// ---- names from the recording server -----------------------------------------------------------------------------------

void CMainFrame::ApplyServerFileName(const std::string& name)
{
    const VideoConfigState& c = TheVideoConfig();
    if (!c.IsCameras())
        return;
    // The server's text is reduced to a base name first, and only that is used to build paths. If
    // nothing usable is left, the present names stay. The log entry shows the received text
    // escaped, as it comes from outside the program.
    const std::string base = ServerFileBaseName(name);
    if (base.empty()) {
        LogRecording(__LINE__, "", "The recording server's file name \"%s\" names no file; the recording keeps its names",
                     EscapeForLog(name).c_str());
        return;
    }
    // Server names are used for cameras only. A single camera uses the base name without a camera
    // number; from two on, each gets its own, as the names would otherwise collide.
    if (c.CameraCount() == 1) {
        ApplyServerFileNameSingle(FirstCameraSource(), base);
    } else if (c.CameraCount() >= 2) {
        ApplyServerFileNameAll(base);
    }
}

namespace {

void HandFinalNames(CMainFrame& frame, int i, const RecordingNameSet& names)
{
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    if (!p)
        return;
    {
        // SetSourceFinalRecordingFileNames takes the same lock again on this thread, so this
        // relies on the lock being re-entrant. The inner block releases it before the log entry is
        // written.
        QVX_ProcessorLock lock(*p);
        SetSourceFinalRecordingFileNames(i, names);
    }
    frame.LogRecordingFileNames(i, "C137", "Recording \"%s\" started by Norvek Orbin system");
}

} // namespace

void CMainFrame::ApplyServerFileNameSingle(int source, const std::string& base)
{
    if (source < 0)
        return;
    HandFinalNames(*this, source, ServerNames(GetRecordingFolder(), base, 0));
}

void CMainFrame::ApplyServerFileNameAll(const std::string& base)
{
    const VideoConfigState& c = TheVideoConfig();
    // The number follows the source index, not the count of cameras on: with only sources 0 and 2
    // on, the files get numbers 1 and 3.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (c.cameraOn[static_cast<std::size_t>(i)])
            HandFinalNames(*this, i, ServerNames(GetRecordingFolder(), base, i + 1));
    // The 3D data combine all cameras, so there is one file without a camera number: base "run7"
    // gives "run7.DV3" in the recording folder. In this function it is set even when no DV3 name
    // was derived earlier.
    if (Records3D())
        g_pMetr3D->SetFinalDv3FileName(JoinPath(GetRecordingFolder(), base + ".DV3").c_str());
}
