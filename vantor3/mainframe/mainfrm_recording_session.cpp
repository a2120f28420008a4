// CMainFrame, recording block: the names of an experiment session's files. Every recording of
// the experiment editions is a new session of the current experiment: its files are named in the
// experiment's folder with the next session number, the user gives the session's descriptor
// values or comment, and each recording source's session record and recorder get the names.
#include "vantor3/mainframe/mainfrm_base.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "norvui/modaldlg.h"
#include "platform/win/wintime.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"

using namespace recside;

namespace {

// State shared by the naming steps of one session. BeginSession fills it, the naming functions
// read it while they build names and records, and EndSession uses it to advance the experiment's
// counter. It lives on the stack of one naming call, and the experiment pointer is borrowed from
// the experiment list.
struct SessionFrame {
    QVX_Experiment* experiment = nullptr;
    int n = 0;
    std::string experimentFolder, resultsFolder;
    SYSTEMTIME now{};
};

// Nothing in the experiment is changed here: the next number is only computed. A naming call that
// gives up later therefore leaves the counter as it was, and the next attempt starts from the same
// value. When this returns false the experiment is null, so EndSession must not be called.
bool BeginSession(CMainFrame& frame, SessionFrame& s)
{
    // Read once per session, so the records of several sources carry the same date and time even
    // when the user spends minutes in the prompts between them.
    GetLocalTime(&s.now);
    s.experiment = MainExperimentList().GetCurrentExperiment();
    if (!s.experiment) {
        frame.LogRecording(__LINE__, "", "%s", "No experiment is selected: the session cannot be named");
        return false;
    }
    s.n = NextSessionNumber(s.experiment->m_lastSessionNumber);
    s.experimentFolder = ExperimentFolder(frame.GetRecordingFolder(), s.experiment->m_name);
    s.resultsFolder = ResultsFolder(frame.GetRecordingFolder(), s.experiment->m_name);
    return true;
}

// Runs last, after the records and recorders have their names. It is called once per session, not
// once per source, because the sources of one session share its number.
void EndSession(CMainFrame& frame, SessionFrame& s)
{
    s.experiment->m_lastSessionNumber += 1;
    frame.GetRecordingState().sessionPrompt = false;
}

// A digital input file is named only when the trigger box is open and at least one input event
// exists; otherwise callers pass an empty NamePair.
bool InputEventsDefined() { return IsTriggerBoxOpen() && GlobalEventLists().GetInputEventCount() > 0; }

// None means that no question was put to the user, and naming goes on with a default comment.
// Cancelled makes the callers return false before they fill a record for that source.
enum class Prompt { None, Ok, Cancelled };

// The default prompt: the caption with OK and Cancel; the record holds the experiment's session
// variables and comments with empty values.
bool PlainSessionPrompt(const std::string& caption, const QVX_Experiment& experiment, QVX_Trial& entered)
{
    // The dialog is on the stack and owns its buttons and layouts through Qt parenting, so the
    // plain new calls below need no delete.
    QDialog dialog;
    dialog.setModal(true);
    dialog.setWindowTitle(QString::fromStdString(caption));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // On any other result the function leaves before it touches entered.
    if (RunModalDialog(dialog) != IDOK)
        return false;
    entered.m_values = CloneDescrList(experiment.m_sessionVars);
    entered.m_comments = CloneDescrList(experiment.m_sessionComments);
    return true;
}

// commentCaption: the single-source and photometry schemes ask for a comment when the
// experiment has no descriptors; the others show the variable-values caption then too.
Prompt AskSession(CMainFrame& frame, const SessionFrame& s, int source, bool commentCaption, QVX_Trial& entered)
{
    // The caption is chosen in two steps: session variables take precedence, and the comment
    // dialog setting matters only when there are none. With neither, format stays null and the
    // session is named without a prompt.
    MainFrameRecordingState& st = frame.GetRecordingState();
    const bool files = TheVideoConfig().IsFiles();
    const bool descriptors = !s.experiment->m_sessionVars.empty();
    const char* format = nullptr;
    if (descriptors) {
        format = files ? "Enter Variable Values for Session %d from File %d" : "Enter Variable Values for Session %d from Camera %d";
        st.sessionPrompt = true;
    } else if (st.sessionCommentDialog) {
        if (commentCaption)
            format = files ? "Enter Comment for Session %d from File %d" : "Enter Comment for Session %d from Camera %d";
        else
            format = files ? "Enter Variable Values for Session %d from File %d"
                           : "Enter Variable Values for Session %d from Camera %d";
    }
    if (!format)
        return Prompt::None;
    char caption[200];
    // Sources count from 0 but the user sees them from 1: source 0 in session 7 reads "Session 7
    // from Camera 1". The longest format with two full-length integers stays far below 200
    // characters.
    std::snprintf(caption, sizeof caption, format, s.n, source + 1);
    // An installed runner replaces the built-in dialog. It gets the same caption and experiment,
    // and its result is handled in the same way.
    const bool ok = st.sessionPromptRunner ? st.sessionPromptRunner(caption, *s.experiment, entered)
                                           : PlainSessionPrompt(caption, *s.experiment, entered);
    return ok ? Prompt::Ok : Prompt::Cancelled;
}

// The defaults describe a session without photometry: empty names and view index -1. The camera
// schemes pass {} for this argument, so their records get exactly these values.
struct WavelengthNames {
    NamePair video465, photo465, video410, photo410, video560, photo560;
    int view465 = -1, view410 = -1, view560 = -1;
};

void FillRecord(QVX_Trial& rec, const SessionFrame& s, int source, const SessionSourceNames& names,
                const NamePair& digitalInput, const WavelengthNames& w, Prompt prompt, const QVX_Trial& entered)
{
    // The record holds the number counted from zero: the session shown as 5 in the prompt is
    // stored as 4.
    rec.m_sessionNumber = s.n - 1;
    rec.m_videoFile = names.video.name;
    rec.m_trackFile = names.track.name;
    rec.m_video465File = w.video465.name;
    rec.m_photo465File = w.photo465.name;
    rec.m_video410File = w.video410.name;
    rec.m_photo410File = w.photo410.name;
    rec.m_video560File = w.video560.name;
    rec.m_photo560File = w.photo560.name;
    rec.m_sceneFile = names.scene.name;
    rec.m_digitalInputFile = digitalInput.name;
    rec.m_cameraIndex = static_cast<std::uint16_t>(source);
    rec.m_view465 = w.view465;
    rec.m_view410 = w.view410;
    rec.m_view560 = w.view560;
    rec.m_dateTime = {s.now.wYear, s.now.wMonth, s.now.wDay, s.now.wDayOfWeek, s.now.wHour, s.now.wMinute, s.now.wSecond};
    rec.m_valid = true;
    // The video files this recording writes: the sessions list shows only sessions with files.
    std::uint16_t files = 0;
    // Only the four video names count; track, photometry, scene and digital input names do not. A
    // behaviour video with 465 and 410 videos gives 3, and a photometry session with no active
    // video source gives 0.
    for (const std::string* name : {&rec.m_videoFile, &rec.m_video465File, &rec.m_video410File, &rec.m_video560File})
        files = static_cast<std::uint16_t>(files + (name->empty() ? 0 : 1));
    rec.m_recordedFileCount = files;
    // Entered values are used only after OK. Without a prompt, the values and comments still in
    // this record are cleared first, so nothing from its previous use carries over into the new
    // session.
    if (prompt == Prompt::Ok) {
        rec.SetDescriptorValues(entered);
    } else {
        rec.m_values.clear();
        rec.m_comments.clear();
        rec.AddDefaultComment();
    }
}

// The single-source (cameraNumber 0) and one-of-several schemes.
bool NameOneSessionSource(CMainFrame& frame, int source, int cameraNumber, bool commentCaption)
{
    // The range test must come first, since source later indexes sessionRecords.
    if (source < 0 || source >= kMaxVideoSources || !GetSource(source))
        return false;
    SessionFrame s;
    if (!BeginSession(frame, s))
        return false;
    const SessionSourceNames names = SessionNames(s.experimentFolder, s.resultsFolder, s.n, cameraNumber);
    const int firstCamera = FirstCameraSource();
    // Digital inputs belong to the session and not to a camera, so only the first camera source
    // gets their file. For another source the pair stays empty.
    const NamePair dio = InputEventsDefined() && source == firstCamera ? DigitalInputName(s.experimentFolder, s.n) : NamePair{};
    QVX_Trial entered;
    // The prompt comes before the record and the recorder are touched, so Cancel leaves both as
    // they were and the session number unused.
    const Prompt prompt = AskSession(frame, s, source, commentCaption, entered);
    if (prompt == Prompt::Cancelled)
        return false;
    FillRecord(frame.GetRecordingState().sessionRecords[static_cast<std::size_t>(source)], s, source, names, dio, {}, prompt,
               entered);
    SetSourceRecordingFileNamesWithData(source, names.video, names.track, names.coordinates, dio, firstCamera);
    EndSession(frame, s);
    return true;
}

bool NamePhotometrySession(CMainFrame& frame, bool three)
{
    SessionFrame s;
    if (!BeginSession(frame, s))
        return false;
    // The behaviour camera is source 0 here. Its record is the only one filled for the session and
    // also holds the file names of the wavelengths.
    const int behaviour = 0;
    const bool behaviourActive = IsActive(behaviour);
    SessionSourceNames names = PhotometryBehaviourNames(s.experimentFolder, s.n);
    // Without an active behaviour camera its video and track names are emptied, so the file count
    // leaves it out. The scene name is kept and still goes into the record.
    if (!behaviourActive)
        names.video = names.track = NamePair{};
    WavelengthNames w;
    w.view465 = View465Index();
    w.view410 = View410Index();
    // With two wavelengths the 560 view stays -1, and both its names and its recorder call below
    // are skipped.
    w.view560 = three ? View560Index() : -1;
    if (IsActive(w.view465)) {
        w.video465 = PhotometryVideoName(s.experimentFolder, s.n, 465);
        w.photo465 = PhotometryDataName(s.experimentFolder, s.n, 465);
    }
    if (IsActive(w.view410)) {
        w.video410 = PhotometryVideoName(s.experimentFolder, s.n, 410);
        w.photo410 = PhotometryDataName(s.experimentFolder, s.n, 410);
    }
    if (three && IsActive(w.view560)) {
        w.video560 = PhotometryVideoName(s.experimentFolder, s.n, 560);
        w.photo560 = PhotometryDataName(s.experimentFolder, s.n, 560);
    }
    const NamePair dio = InputEventsDefined() && (behaviourActive || behaviour == FirstCameraSource())
                             ? DigitalInputName(s.experimentFolder, s.n)
                             : NamePair{};
    QVX_Trial entered;
    const Prompt prompt = AskSession(frame, s, behaviour, true, entered);
    if (prompt == Prompt::Cancelled)
        return false;
    FillRecord(frame.GetRecordingState().sessionRecords[behaviour], s, behaviour, names, dio, w, prompt, entered);
    SetSourceRecordingFileNamesWithData(behaviour, names.video, names.track, {}, dio, behaviour);
    // The wavelength views take the photometry data name where the behaviour source has its track
    // name. An inactive view is passed empty pairs. The final -1 stands where the other calls give
    // the first camera source, and it equals no source index.
    SetSourceRecordingFileNamesWithData(w.view465, w.video465, w.photo465, {}, {}, -1);
    SetSourceRecordingFileNamesWithData(w.view410, w.video410, w.photo410, {}, {}, -1);
    if (three)
        SetSourceRecordingFileNamesWithData(w.view560, w.video560, w.photo560, {}, {}, -1);
    EndSession(frame, s);
    return true;
}

} // namespace

// Camera number 0 selects the single-source naming in SessionNames, while the one-of-several
// scheme passes the source counted from 1.
bool CMainFrame::NameSessionRecordingSingleSource(int source) { return NameOneSessionSource(*this, source, 0, true); }

bool CMainFrame::NameSessionRecordingOneSource(int source)
{
    return NameOneSessionSource(*this, source, source + 1, false);
}

// Names all active sources under one session number: with sources 0 and 2 active, the names are
// built for cameras 1 and 3 with the same s.n. The user is asked separately for each source, and a
// Cancel at any of them ends the whole call before the number is advanced.
bool CMainFrame::NameSessionRecordingsAllSources()
{
    SessionFrame s;
    if (!BeginSession(*this, s))
        return false;
    const int firstCamera = FirstCameraSource();
    bool any = false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (!IsActive(i) || !GetSource(i))
            continue;
        const SessionSourceNames names = SessionNames(s.experimentFolder, s.resultsFolder, s.n, i + 1);
        const NamePair dio = InputEventsDefined() && i == firstCamera ? DigitalInputName(s.experimentFolder, s.n) : NamePair{};
        // Declared inside the loop so that one camera's answers cannot reach the next camera's
        // record.
        QVX_Trial entered;
        const Prompt prompt = AskSession(*this, s, i, false, entered);
        if (prompt == Prompt::Cancelled)
            return false;
        FillRecord(GetRecordingState().sessionRecords[static_cast<std::size_t>(i)], s, i, names, dio, {}, prompt, entered);
        SetSourceRecordingFileNamesWithData(i, names.video, names.track, names.coordinates, dio, firstCamera);
        any = true;
    }
    // With no active source no session took place, so the number is not used up.
    if (!any)
        return false;
    EndSession(*this, s);
    return true;
}

bool CMainFrame::NameThreeWavelengthSession() { return NamePhotometrySession(*this, true); }
bool CMainFrame::NameTwoWavelengthSession() { return NamePhotometrySession(*this, false); }
