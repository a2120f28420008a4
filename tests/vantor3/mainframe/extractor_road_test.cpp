// The extractor through the real main frame (tracking edition, Files, the demo recording played
// by view 1 with LED tracking): "&Extractor..." opens the dialog over the played file; the
// columns moved into "Data to Extract" are written one row per frame into "<name>Dat.csv", the
// DVT 2.0 file holds one row per frame with the active LEDs scaled to 0..1023, the settings
// text is written beside them, and a stop keeps the rows written so far.
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/extractor/ui/extractdialog.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/extractor/ui/extracteventsdialog.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

// Menu command ids, handed straight to the frame's OnCmdMsg, so the tests take the route of a menu
// click without opening a menu.
constexpr UINT kExtractor = 32973, kLedTracking = 32821, kRecord = 32813, kStop = 32815;

// Splits a comma-separated file into rows and cells for exact comparison. Quotes are kept as part
// of the cell and a comma inside quotes would still split it, so this suits files whose labels
// hold no comma. `why` is written when a line ending is wrong and is not cleared here, so callers
// sharing one string must check it after each read. A file that cannot be opened gives no rows and
// leaves `why` untouched; the row count has to catch that.
std::vector<std::vector<std::string>> ReadRows(const std::filesystem::path& path, std::string* why)
{
    // Binary mode, because a text-mode read on Windows would turn CR LF into LF and the line-end
    // check below could not work.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // The last line needs its CR LF too. Without it the rows read so far are returned and the
        // unfinished line is left out.
        if (end == std::string::npos) {
            *why = "a line without CR LF at byte " + std::to_string(start);
            return rows;
        }
        const std::string line = text.substr(start, end - start);
        if (line.find('\n') != std::string::npos)
            *why = "a bare LF inside line " + std::to_string(rows.size() + 1);
        std::vector<std::string> cells;
        std::size_t a = 0;
        // Takes the text after the last comma as a cell as well: "1,2," gives "1", "2" and an
        // empty cell, and an empty line gives one empty cell. A column count therefore shows a
        // trailing comma.
        for (;;) {
            const std::size_t comma = line.find(',', a);
            cells.push_back(line.substr(a, comma == std::string::npos ? std::string::npos : comma - a));
            if (comma == std::string::npos)
                break;
            a = comma + 1;
        }
        rows.push_back(cells);
        start = end + 2;
    }
    return rows;
}

// Gives the last nine log entries, or fewer when the log is shorter, as text for a failure
// message. The index is read again on each pass, so an entry logged meanwhile is included.
std::string LastLog()
{
    NorvLog& log = TheNorvLog();
    std::string text;
    for (int i = std::max(0, log.m_lastIndex.load() - 8); i <= log.m_lastIndex.load(); ++i)
        text += "\n  " + log.GetEntryCode(i) + " " + log.GetEntryMessage(i);
    return text;
}

// Fixture for both tests. It owns the scripted prompts that answer message boxes and file dialogs,
// and it drives the dialogs through the modal dialog runner, so a dialog is worked by a callback
// while the command that opened it is still on the stack.
class ExtractorRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT can leave a test with its runner still installed, and that runner may
        // refer to locals of the test that are gone. It is dropped before the frame closes, while
        // ui_ stays installed until the close is over.
        SetModalDialogRunner(nullptr);
        CloseFrame();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // The behaviour-and-files edition without a rig, in Files with the first file view on.
    void MakeFilesFrame()
    {
        // Everything up to MakeFrame has to come first: the frame is to start with no rig, under
        // this edition and with the stored Files setup. The last assertion confirms that the setup
        // took effect.
        rig::UninstallRig();
        UseEdition("BCF");
        winApp_.SetPrompts(&ui_);
        core_->WriteProfileString("MainFrame", "VideoConfig", "Files");
        core_->WriteProfileString("MainFrame", "FileViews", "10000000");
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1000, 700));
        ASSERT_TRUE(TheVideoConfig().IsFiles());
    }

    bool Enabled(UINT id)
    {
        // Asks the way a menu does before it is shown. A command whose enabled state nobody sets
        // counts as disabled, while one whose visibility nobody sets counts as visible.
        ui::CCmdUI cmd(id);
        frame_->OnCmdMsg(id, ui::CmdCode::Update, &cmd);
        return cmd.enabled.value_or(false) && cmd.visible.value_or(true);
    }

    // Runs "&Extractor..." with `script` answering the dialog; false when no dialog ran.
    bool RunExtractor(const std::function<void(CExtractDialog&)>& script)
    {
        // Set for each dialog that comes up during the command, so if there were several, the last
        // would decide the result.
        bool ran = false;
        // The script runs only if the dialog being shown is the extractor's own; another dialog is
        // answered with IDOK and leaves `ran` false. Capturing by reference works because the
        // runner is removed before this method returns.
        SetModalDialogRunner([&](QDialog& dialog) {
            ran = g_pExtractDialog != nullptr && g_pExtractDialog->GetDialog() == &dialog;
            if (ran)
                script(*g_pExtractDialog);
            return IDOK;
        });
        frame_->OnCmdMsg(kExtractor, ui::CmdCode::Execute, nullptr);
        SetModalDialogRunner(nullptr);
        return ran;
    }

    // Moves the rows of "Available Data" with these labels into "Data to Extract", in order.
    static void Choose(CExtractDialog& d, const std::vector<std::string>& labels)
    {
        // The order of the labels becomes the order of the columns. A label that is not in the
        // list is passed over without an error, so a misspelt one shows up only in the later
        // checks.
        for (const std::string& label : labels)
            for (int i = 0; i < d.Available().GetItemCount(); ++i)
                if (d.Available().GetItemText(i, 0) == label) {
                    // Clearing the selection first makes the drop carry just this row, not those
                    // selected for earlier labels.
                    d.Available().DeselectAll();
                    d.Available().SetItemSelected(i, true);
                    d.DropRows(d.Available(), d.ToExtract(), -1);
                }
    }

    static bool Press(CExtractDialog& d, UINT id)
    {
        // The enabled state is tested here because Qt ignores click() on a disabled button, which
        // would otherwise look like a press. True means that the button was clicked, not that its
        // action succeeded.
        QPushButton* b = d.GetButton(id);
        if (!b || !b->isEnabled())
            return false;
        b->click();
        return true;
    }

    // The application holds a pointer to this object from MakeFilesFrame until TearDown clears it.
    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

// Three runs of the dialog over one played file: complete exports, a stopped export, then list
// editing ending in a failed export. Each run builds on files and message boxes left by the one
// before, so their order matters.
TEST_F(ExtractorRoadTest, extractor_writes_one_csv_row_per_frame_with_the_chosen_columns_and_a_dvt_that_reads_back)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame());
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 250;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    // The demo recording's settings bring LED tracking; the Tracker menu's "LED" otherwise.
    if (GetTrackModeController()->GetMode() != 2) {
        ASSERT_TRUE(frame_->OnCmdMsg(kLedTracking, ui::CmdCode::Execute, nullptr));
    }
    ASSERT_EQ(GetSourceProcessor(0)->GetTrackingMode(), 2) << "run mode " << GetTrackModeController()->GetMode() << LastLog() << " " << (prompts_.shown.empty() ? std::string() : prompts_.shown.back().text) << (ui_.messageBoxes.empty() ? std::string() : ui_.messageBoxes.back().text);
    ASSERT_TRUE(Enabled(kExtractor)) << "a played file opens the extractor";
    // Cleared here so that the check after the dialog sees only refusals from this run.
    ResetNotYetConnectedRefusals();

    const std::string video = demo.behaviourFile.string();
    // Cuts the dot and a three-letter extension: "a/b.avi" becomes "a/b", and the table is then
    // expected at "a/bDat.csv".
    const std::string base = video.substr(0, video.size() - 4);
    std::vector<std::string> offered;
    int progressSeen = 0;
    bool dataDisabledWhenEmpty = false, dataStarted = false, dvtStarted = false;
    ASSERT_TRUE(RunExtractor([&](CExtractDialog& d) {
        for (int i = 0; i < d.Available().GetItemCount(); ++i)
            offered.push_back(d.Available().GetItemText(i, 0));
        // Has to be read before Choose fills the list.
        dataDisabledWhenEmpty = !d.GetButton(CExtractDialog::kExtractData)->isEnabled();
        // The order differs from the one offered, so the header proves that the user's order
        // counts. The second "Timestamp" must add nothing.
        Choose(d, {"Frame Number", "Timestamp", "LED 1 Coords", "Timestamp"});
        dataStarted = Press(d, CExtractDialog::kExtractData);
        // An export goes on after the click returns, so it is waited out before the next one is
        // started.
        WaitUntil([&] {
            progressSeen = std::max(progressSeen, d.GetProgressPercent());
            return !d.IsRunning();
        });
        dvtStarted = Press(d, CExtractDialog::kMakeDvt);
        WaitUntil([&] { return !d.IsRunning(); });
        Press(d, CExtractDialog::kExtractSettings);
        Press(d, CExtractDialog::kClose);
    }));
    for (const std::string& refused : NotYetConnectedRefusals())
        EXPECT_NE(refused, "Extractor");
    // An ASSERT, since the three lines below index into the list.
    ASSERT_GE(offered.size(), 3u);
    EXPECT_EQ(offered[0], "Timestamp");
    EXPECT_EQ(offered[1], "Frame Number");
    EXPECT_EQ(offered[2], "LED 1 Coords");
    EXPECT_TRUE(dataDisabledWhenEmpty) << "an empty \"Data to Extract\" cannot be exported";
    ASSERT_TRUE(dataStarted);
    ASSERT_TRUE(dvtStarted);
    // Each finished export says where its rows went.
    std::vector<std::string> told;
    for (const auto& box : ui_.messageBoxes)
        told.push_back(box.text);
    // Comparing the whole list also shows that writing the settings and closing the dialog brought
    // up no message box.
    EXPECT_EQ(told, (std::vector<std::string>{"Data extraction finished: 250 frames written to \"" + base + "Dat.csv\".",
                                              "Data extraction finished: 250 frames written to \"" + base + "Dat.dvt\"."}));
    // The later counts of message boxes start from zero here.
    ui_.messageBoxes.clear();

    // Dat.csv: the header of the three chosen columns (Timestamp once), one row per frame.
    std::string why;
    const auto rows = ReadRows(base + "Dat.csv", &why);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_EQ(rows.size(), 251u) << "a header and 250 frames";
    // Three chosen items give five columns: the row number is put in front, and the LED item fills
    // an X and a Y column.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"#", "Frame_Number", "Timestamp", "X1.1_pix", "Y1.1_pix"}));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 5u) << "row " << r;
        EXPECT_EQ(rows[r][0], std::to_string(r));
    }
    // 250 frames span 249 steps, whatever number the first frame carries.
    EXPECT_EQ(std::stoi(rows[250][1]) - std::stoi(rows[1][1]), 249) << "the frame numbers run on";
    EXPECT_LT(std::stod(rows[1][2]), std::stod(rows[250][2])) << "the time runs on";

    // The DVT file: one row per frame with its number, time and the LEDs' scaled coordinates.
    const auto dvt = ReadRows(base + "Dat.dvt", &why);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_EQ(dvt.size(), 250u);
    for (std::size_t r = 0; r < dvt.size(); ++r) {
        // Frame number and time, then an X and Y pair for each LED, although only LED 1 was chosen
        // for the CSV.
        ASSERT_EQ(dvt[r].size(), 2u + 2u * demovideo::kLedObjects) << "every LED the file carries, row " << r;
        EXPECT_EQ(dvt[r][0], std::to_string(r + 1));
        // A negative value would fail too, since std::stoul wraps it to a very large number.
        for (std::size_t c = 2; c < dvt[r].size(); ++c)
            EXPECT_LE(std::stoul(dvt[r][c]), 1023u);
    }
    const double x = std::stod(rows[1][3]);
    // Compared only when the first frame has a position above zero. An x of 320 gives 320 * 1023 /
    // 639 = 512.3, cut to 512; the sum is done in float and truncated, not rounded.
    if (x > 0) {
        EXPECT_EQ(std::stoul(dvt[0][2]), static_cast<unsigned>(static_cast<float>(x) * (1023.0f / 639.0f)))
            << "the first LED scaled by 1023 / (width - 1)";
    }

    // The settings text of the recording.
    std::ifstream settings(base + "Set.txt", std::ios::binary);
    std::string first;
    // getline stops at the LF and keeps the CR, so the expected text ends in "\r".
    std::getline(settings, first);
    EXPECT_EQ(first, "//Kortana Application Settings\r");

    // A stop keeps the rows written so far; an existing file is replaced only after Yes.
    ui_.AnswerMessageBox(IDYES);
    bool stopped = false;
    // Dat.csv exists from the first run, so the export asks before replacing it. The answer has to
    // be queued beforehand because the question comes up while the dialog is being driven.
    ASSERT_TRUE(RunExtractor([&](CExtractDialog& d) {
        Choose(d, {"Timestamp"});
        Press(d, CExtractDialog::kExtractData);
        // Called straight after the click, so how many rows get written depends on timing. The
        // checks below therefore accept any count from the header alone up to all 250 frames.
        d.OnStop();
        stopped = WaitUntil([&] { return !d.IsRunning(); });
        Press(d, CExtractDialog::kClose);
    }));
    ASSERT_TRUE(stopped);
    const auto partial = ReadRows(base + "Dat.csv", &why);
    ASSERT_GE(partial.size(), 1u);
    // The shorter header tells the new file from the one written by the first run.
    EXPECT_EQ(partial[0], (std::vector<std::string>{"#", "Timestamp"}));
    EXPECT_LE(partial.size(), 251u);
    // One box in all means that a stopped export shows no "finished" message.
    EXPECT_EQ(ui_.messageBoxes.size(), 1u) << "the replace question";

    // A data file that cannot be written: C995, and the dialog stays idle.
    bool idle = false;
    std::vector<std::string> afterDoubleClick, afterTakenAgain, afterDelete, afterMove;
    bool greyWhileTaken = false, blackAgain = false, keptSelected = false;
    // The script records the lists after each step and they are compared once the dialog has
    // closed.
    ASSERT_TRUE(RunExtractor([&](CExtractDialog& d) {
        auto texts = [&] {
            std::vector<std::string> t;
            for (int i = 0; i < d.ToExtract().GetItemCount(); ++i)
                t.push_back(d.ToExtract().GetItemText(i, 0));
            return t;
        };
        Choose(d, {"Timestamp", "Frame Number", "LED 1 Coords"});
        // Row 0 of the available list is "Timestamp", which has just been taken. The row stays in
        // that list and only changes colour.
        greyWhileTaken = d.Available().GetRowTextColor(0) == shell::QVXListCtrlEx::kInUseColor;
        // A double click gives the row back (the other selected row stays selected); the Delete
        // key then removes nothing until the list is clicked again.
        d.ToExtract().SetItemSelected(2, true);
        // Taking "Timestamp" off the top moves "LED 1 Coords" from row 2 to row 1, still selected.
        // The Delete key pressed next must leave it there.
        d.OnListDoubleClicked(d.ToExtract(), 0);
        d.OnDeleteKey();
        afterDoubleClick = texts();
        keptSelected = d.ToExtract().IsItemSelected(1);
        blackAgain = d.Available().GetRowTextColor(0) != shell::QVXListCtrlEx::kInUseColor;
        // A double click on an available row takes it again, at the end.
        d.OnListDoubleClicked(d.Available(), 0);
        afterTakenAgain = texts();
        d.ToExtract().DeselectAll();
        d.ToExtract().SetItemSelected(2, true);
        // Stands for the click that directs the Delete key to this list again. Row 2, "Timestamp",
        // is then removed, where the same key did nothing before.
        d.OnListActivated(d.ToExtract());
        d.OnDeleteKey();
        afterDelete = texts();
        // A row dropped on the top of its own list moves there with its item.
        d.ToExtract().SetItemSelected(1, true);
        // Source and target are the same list, so the row moves from 1 to 0 and is not added a
        // second time.
        d.DropRows(d.ToExtract(), d.ToExtract(), 0);
        afterMove = texts();
        // Checks the item behind the row, since a move of the text alone would export the wrong
        // column under the right label.
        const extract::ExtractItem* moved = d.ItemOf(d.ToExtract(), 0);
        EXPECT_TRUE(moved && moved->kind == extract::kLedCoords);
        Choose(d, {"Timestamp"});
        // The folder does not exist, so the file cannot be created.
        d.SetDataFileName((dir_.path() / "no such folder" / "x.csv").string());
        Press(d, CExtractDialog::kExtractData);
        // Read without waiting: the failure has to be dealt with before the click returns, leaving
        // the dialog ready to be closed.
        idle = !d.IsRunning() && d.GetButton(CExtractDialog::kClose)->isEnabled();
        Press(d, CExtractDialog::kClose);
    }));
    EXPECT_TRUE(idle);
    EXPECT_TRUE(greyWhileTaken) << "a taken row is drawn grey";
    EXPECT_EQ(afterDoubleClick, (std::vector<std::string>{"Frame Number", "LED 1 Coords"}));
    EXPECT_TRUE(blackAgain) << "a row given back frees its available row";
    EXPECT_EQ(afterTakenAgain, (std::vector<std::string>{"Frame Number", "LED 1 Coords", "Timestamp"}));
    EXPECT_TRUE(keptSelected) << "the selected row the double click was not on";
    EXPECT_EQ(afterDelete, (std::vector<std::string>{"Frame Number", "LED 1 Coords"}));
    EXPECT_EQ(afterMove, (std::vector<std::string>{"LED 1 Coords", "Frame Number"}));
    // The replace question of the stopped run and the C995 message.
    ASSERT_EQ(ui_.messageBoxes.size(), 2u);
    EXPECT_EQ(ui_.messageBoxes.back().text,
              "C995 Cannot write to the file. The file might be opened by other application. Please close the file first.");
    (void)progressSeen;
}

// Records a played file with an event defined, plays that recording, places it in a session and
// exports the event twice. The per-frame table and the interval list are then checked against each
// other.
TEST_F(ExtractorRoadTest, recorded_events_of_a_session_export_per_frame_and_as_intervals)
{
    ASSERT_NO_FATAL_FAILURE(MakeFilesFrame());
    demovideo::Options options;
    options.folder = dir_.path();
    options.frames = 120;
    const demovideo::Result demo = demovideo::Write(options);
    ASSERT_TRUE(demo.ok) << demo.problem;
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, demo.behaviourFile.string()));
    // The file has to be playing for frames to reach the recorder later on.
    ASSERT_TRUE(frame_->OnCmdMsg(ID_FILE_PLAYBACK, ui::CmdCode::Execute, nullptr));  // the file plays
    if (GetTrackModeController()->GetMode() != 2) {
        ASSERT_TRUE(frame_->OnCmdMsg(kLedTracking, ui::CmdCode::Execute, nullptr));
    }
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        // A speed event that is on while the tracked LED moves.
        QVX_ProcessorLock lock(*p);
        // The event is set up completely while the processor is locked, so that no frame is
        // evaluated with half of it. Its name returns in the column titles of both exports.
        QVX_TrackEvent* fast = p->AddEvent();
        fast->SetTarget(QVX_EventSpeed);
        fast->name = "Fast";
        fast->condition = QVX_CondAtLeast;
        fast->threshold = 0.0;
    }

    // The played file recorded, with its per-frame values, by the Record command.
    const std::filesystem::path folder = dir_.path() / "rec";
    std::filesystem::create_directories(folder);
    frame_->SetRecordingFolder(folder.string() + "/");
    // Clicks OK and reports what the dialog made of it: if it has no such button, or does not
    // accept, the answer is IDCANCEL and the recording check below fails.
    SetModalDialogRunner([](QDialog& dialog) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    SetModalDialogRunner(nullptr);
    CVideoRecorder* recorder = p->GetVideoRecorder();
    ASSERT_TRUE(p->IsRecordStarted()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    // Enough frames are awaited for the later demand of at least 20 in the file.
    ASSERT_TRUE(WaitUntil([&] { return recorder->GetFramesQueued() >= 20; }));
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    // Two waits, because the recorder may leave its recording state before the stop is fully
    // carried out, and the file is opened again right after.
    ASSERT_TRUE(WaitUntil([&] { return !recorder->IsRecording(); }));
    ASSERT_TRUE(recorder->WaitForPendingStop());
    Pump();
    const std::string recorded = recorder->GetAviPath();
    ASSERT_TRUE(std::filesystem::exists(recorded)) << recorded;
    // View 1 now plays the recording in place of the demo file, so the frame count read next is
    // the number of rows the export must have.
    ASSERT_TRUE(frame_->OpenVideoFileForView(0, recorded));
    const int frames = p->GetFileFrameCount();
    ASSERT_GE(frames, 20);

    // The session the recording belongs to.
    QVX_ExperimentList& list = MainExperimentList();
    // The closing slash belongs to the value, since the expected file name further down is joined
    // to it directly.
    list.m_rootFolder = folder.string() + "/";
    auto e = std::make_unique<QVX_Experiment>();
    e->m_name = "Mouse A";
    auto session = std::make_unique<QVX_Trial>();
    // Counted from zero: number 2 appears as "Session3" in the proposed file name. The session
    // sits at index 0 of its list, so the 3 comes from this number and not from its position.
    session->m_sessionNumber = 2;
    e->m_sessions.push_back(std::move(session));
    list.m_experiments.push_back(std::move(e));
    list.SetCurrentExperimentIndex(0);
    list.SetCurrentSessionIndex(0);

    const std::filesystem::path data = folder / "events-data.csv";
    const std::filesystem::path intervals = folder / "events-intervals.csv";
    std::vector<std::string> offered;
    bool ran = false, dataStarted = false, intervalsStarted = false;
    // The runner returns a value, so ASSERT macros cannot be used inside it. What happens is kept
    // in flags and checked after the command returns.
    SetModalDialogRunner([&](QDialog& dialog) {
        CExtractEventsLiteDialog* d = g_pExtractEventsDialog;
        ran = d && d->GetDialog() == &dialog;
        if (!ran)
            return IDCANCEL;
        for (int i = 0; i < d->Available().GetItemCount(); ++i)
            offered.push_back(d->Available().GetItemText(i, 0));
        d->Available().SelectAll();
        d->DropRows(d->Available(), d->ToExport(), -1);
        d->Available().SelectAll();
        d->DropRows(d->Available(), d->ToExport(), -1);  // the same selection again adds nothing
        // The file name is queued before the click because the button asks for it at once.
        ui_.AnswerFile(data.string());
        d->GetButton(CExtractEventsLiteDialog::kExportData)->click();
        // Read before the wait; afterwards it would be false whether or not an export had run.
        dataStarted = d->IsRunning();
        WaitUntil([&] { return !d->IsRunning(); });
        ui_.AnswerFile(intervals.string());
        d->GetButton(CExtractEventsLiteDialog::kExportIntervals)->click();
        intervalsStarted = d->IsRunning();
        WaitUntil([&] { return !d->IsRunning(); });
        dialog.reject();
        return IDCANCEL;
    });
    frame_->ExportRecordedEventsOfCurrentSession();
    SetModalDialogRunner(nullptr);
    ASSERT_TRUE(ran);
    // The quotes are part of the label. One entry shows that the recording offers the one event
    // defined above.
    ASSERT_EQ(offered, (std::vector<std::string>{"\"Fast\""}));
    ASSERT_TRUE(dataStarted);
    ASSERT_TRUE(intervalsStarted);
    ASSERT_FALSE(ui_.fileDialogs.empty());
    // The first file dialog belongs to the per-frame export.
    EXPECT_EQ(ui_.fileDialogs.front().fileName, list.m_rootFolder + "Mouse A/Results/Mouse A_Session3_EventData")
        << "proposed in the session's Results folder";
    // The text after << is evaluated only on failure, so front() is not called on an empty list.
    // Unlike the extractor, these exports finish without a message.
    EXPECT_TRUE(ui_.messageBoxes.empty()) << ui_.messageBoxes.front().text;

    std::string why;
    const auto rows = ReadRows(data, &why);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(frames) + 1) << "a header and one row per frame";
    // One event gives three columns after the time: its state, the track length and the speed.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"#", "Timestamp", "\"Fast\"", "\"Track Length (pix) for Fast\"",
                                                 "\"Speed (pix/s) for Fast\""}));
    int on = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 5u) << "row " << r;
        EXPECT_TRUE(rows[r][2] == "0" || rows[r][2] == "1") << rows[r][2];
        on += rows[r][2] == "1";
    }
    const auto lines = ReadRows(intervals, &why);
    ASSERT_TRUE(why.empty()) << why;
    // An event that was never on leaves the header alone, so that much must be there in any case.
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Event", "\"Start Time (s)\"", "\"End Time (s)\""}));
    for (std::size_t r = 1; r < lines.size(); ++r) {
        ASSERT_EQ(lines[r].size(), 3u) << "line " << r;
        EXPECT_EQ(lines[r][0], "\"Fast\"");
        // Equal times are accepted, so an interval may have no length.
        EXPECT_LE(std::stod(lines[r][1]), std::stod(lines[r][2]));
    }
    // Ties the two files together by presence, not by number: nine frames on in two stretches give
    // two intervals, and both sides are true; no frame on gives only the header, and both are
    // false.
    EXPECT_EQ(lines.size() > 1, on > 0) << "an interval exactly when the event was on";
}

} // namespace
