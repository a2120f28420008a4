// A new user's first session, through the window only: an experiment made in the Experiments
// pane with two descriptors, the LEDs switched on, four fibers added, a recording made with the
// toolbar's Record and Stop, the session opened in Files, played, paused and sought, the
// session mode set to "View Sessions As Recorded" and every export of the Sessions pane pressed.
// Then what the user finds: the AVI files with their true rates, the CSV files read back, no
// dialog left open and no error in the log.
//
// Each step says what it did and what it saw when it fails; a failed step does not end the
// road when later steps can still be tried, so one run tells every step's state.
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "window_app.h"
#include "window_widgets.h"

namespace {

namespace fs = std::filesystem;
using namespace norv::window;

constexpr UINT kRecordCommand = 32813;
constexpr UINT kStopCommand = 32815;
constexpr UINT kAddExperimentCommand = 33289;
constexpr UINT kRecordingFolderCommand = 33364;
constexpr UINT kDeleteExperimentCommand = 33290;
constexpr UINT kAddFiberCommand = 32920;
constexpr UINT kSessionTrackCommand = 33300;
constexpr const char* kVideoSourceCombo = "32992";
constexpr const char* kSessionModeCombo = "33500";
struct ExportButton {
    UINT id;
    const char* name;
};
constexpr std::array<ExportButton, 5> kExports{{{33376, "Export Coordinates"},
                                                {33377, "Export Photometry"},
                                                {33501, "Export Photometry and Coordinates"},
                                                {33461, "Export Wavelength Files"},
                                                {33404, "Export Events"}}};

// ---- the AVI header, read as a player reads it ----------------------------------------------------

struct AviStream {
    std::string type;  // "vids", "auds", ...
    std::uint32_t scale = 0, rate = 0, length = 0;
    double Fps() const { return scale ? static_cast<double>(rate) / scale : 0.0; }
};
struct AviHeader {
    std::uint32_t microSecPerFrame = 0, totalFrames = 0;
    std::vector<AviStream> streams;
    int videoChunks = 0;  // "##dc" / "##db" chunks in the movie list
    const AviStream* Video() const
    {
        for (const AviStream& s : streams)
            if (s.type == "vids")
                return &s;
        return nullptr;
    }
};

std::uint32_t U32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Walks the RIFF chunks of [begin, end): avih, each strl's strh, and the movie list's frames.
void WalkRiff(const std::string& b, std::size_t begin, std::size_t end, AviHeader* h, bool inMovie)
{
    std::size_t at = begin;
    while (at + 8 <= end) {
        const std::string id = b.substr(at, 4);
        const std::uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        if (body + size > end)
            break;
        if ((id == "LIST" || id == "RIFF") && size >= 4) {
            WalkRiff(b, body + 4, body + size, h, b.substr(body, 4) == "movi");
        } else if (id == "avih" && size >= 40) {
            h->microSecPerFrame = U32(b, body);
            h->totalFrames = U32(b, body + 16);
        } else if (id == "strh" && size >= 36) {
            AviStream s;
            s.type = b.substr(body, 4);
            s.scale = U32(b, body + 20);
            s.rate = U32(b, body + 24);
            s.length = U32(b, body + 32);
            h->streams.push_back(s);
        } else if (inMovie && (id.substr(2) == "dc" || id.substr(2) == "db")) {
            ++h->videoChunks;
        }
        at = body + size + (size & 1);
    }
}

std::optional<AviHeader> ReadAviHeader(const fs::path& path, std::string* why)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string b = s.str();
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "AVI ") {
        *why = path.filename().string() + " is not an AVI file (" + std::to_string(b.size()) + " bytes)";
        return std::nullopt;
    }
    AviHeader h;
    WalkRiff(b, 0, b.size(), &h, false);
    if (!h.Video()) {
        *why = path.filename().string() + " has no video stream header";
        return std::nullopt;
    }
    return h;
}

// ---- CSV files, read as a data-frame loader reads them ----------------------------------------------

using CsvRow = std::vector<std::string>;

std::vector<CsvRow> ReadCsv(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<CsvRow> rows;
    std::string line;
    while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        CsvRow row;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                row.push_back(field);
                field.clear();
            } else
                field += c;
        }
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

std::optional<double> Number(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.front() == ' ')
        t.erase(t.begin());
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (t.empty())
        return std::nullopt;
    std::size_t used = 0;
    try {
        const double v = std::stod(t, &used);
        return used == t.size() ? std::optional<double>(v) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What a user checks in an exported table: a header, one row per recorded frame (`frames`,
// within the frames a recording's start and end and a loaded machine may cut), a time column that increases and,
// for photometry, fiber columns whose values change. Empty when it holds.
std::string CheckCsv(const fs::path& path, const std::vector<int>& frames, bool photometry)
{
    const std::vector<CsvRow> rows = ReadCsv(path);
    const std::string name = path.filename().string();
    if (rows.size() < 2)
        return name + ": " + std::to_string(rows.size()) + " line(s), no data rows";
    const CsvRow& header = rows[0];
    std::string problems;
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r].size() != header.size()) {
            problems += "; row " + std::to_string(r) + " has " + std::to_string(rows[r].size()) + " fields, the header " +
                        std::to_string(header.size());
            break;
        }
    const int dataRows = static_cast<int>(rows.size()) - 1;
    // The photometry data file may hold a few records more than its AVI when the machine is
    // loaded (frames measured but not queued to the video).
    if (!frames.empty() && std::none_of(frames.begin(), frames.end(), [&](int f) {
            return f > 0 && std::abs(dataRows - f) <= std::max(3, f / 20);
        })) {
        problems += "; " + std::to_string(dataRows) + " data rows for recordings of";
        for (int f : frames)
            problems += " " + std::to_string(f);
        problems += " frames (rows labelled " + rows[1][0] + " to " + rows.back()[0] + ")";
    }
    int timeCol = -1;
    for (std::size_t c = 0; c < header.size(); ++c)
        if (Lower(header[c]).find("time") != std::string::npos) {
            timeCol = static_cast<int>(c);
            break;
        }
    if (timeCol < 0) {
        problems += "; no time column in the header";
    } else {
        std::optional<double> last;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::optional<double> t =
                static_cast<std::size_t>(timeCol) < rows[r].size() ? Number(rows[r][static_cast<std::size_t>(timeCol)]) : std::nullopt;
            if (!t) {
                problems += "; time \"" + (static_cast<std::size_t>(timeCol) < rows[r].size() ? rows[r][static_cast<std::size_t>(timeCol)] : "") +
                            "\" in row " + std::to_string(r) + " is not a number";
                break;
            }
            if (last && *t <= *last) {
                problems += "; time does not increase at row " + std::to_string(r);
                break;
            }
            last = t;
        }
    }
    if (photometry) {
        int fiberColumns = 0;
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (static_cast<int>(c) == timeCol)
                continue;
            const std::string h = Lower(header[c]);
            if (h.find("fiber") == std::string::npos && h.rfind("rawf", 0) != 0)
                continue;
            ++fiberColumns;
            std::set<std::string> values;
            for (std::size_t r = 1; r < rows.size(); ++r)
                if (c < rows[r].size())
                    values.insert(rows[r][c]);
            if (values.size() < 2)
                problems += "; column \"" + header[c] + "\" is constant";
        }
        if (fiberColumns == 0)
            problems += "; no fiber column in the header";
    }
    if (problems.empty())
        return {};
    std::string head;
    for (const std::string& h : header)
        head += h + ",";
    return name + problems.substr(1) + " (header: " + head + ")";
}

std::vector<fs::path> FilesBelow(const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && Lower(it->path().extension().string()) == extension)
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// What ffmpeg's decoder says about every frame of a video file: empty when it decodes them all
// without an error.
std::string DecodeErrors(const fs::path& path)
{
    const std::string command = "ffmpeg -nostdin -v error -i \"" + path.string() + "\" -f null - 2>&1";
    std::string errors;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "ffmpeg could not be started";
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        errors += line;
    const int status = pclose(pipe);
    if (status != 0 && errors.empty())
        errors = "ffmpeg ended with status " + std::to_string(status);
    return errors;
}

// The paths of CSV files that a message box names ("... saved to /folder/name.csv").
std::vector<fs::path> CsvFilesNamed(const std::string& text)
{
    std::vector<fs::path> files;
    for (std::size_t end = text.find(".csv"); end != std::string::npos; end = text.find(".csv", end + 4)) {
        std::size_t begin = text.rfind('/', end);
        if (begin == std::string::npos)
            continue;
        // Back to the start of the path: the first '/' after a blank, a quote or a line's start.
        while (begin > 0 && text[begin - 1] != ' ' && text[begin - 1] != '"' && text[begin - 1] != '\n' &&
               text[begin - 1] != '\'')
            --begin;
        files.emplace_back(text.substr(begin, end + 4 - begin));
    }
    return files;
}

// "hh:mm:ss" (or "mm:ss", or seconds) as seconds.
std::optional<double> Seconds(const std::string& text)
{
    double total = 0;
    std::stringstream s(text);
    std::string part;
    int parts = 0;
    while (std::getline(s, part, ':')) {
        const std::optional<double> v = Number(part);
        if (!v)
            return std::nullopt;
        total = total * 60 + *v;
        ++parts;
    }
    return parts ? std::optional<double>(total) : std::nullopt;
}

// ---- the grids as the user reads them ---------------------------------------------------------------

// The table cell whose text is `text`; false when none.
bool FindCell(QTableWidget* t, const std::string& text, int* row, int* col)
{
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            if (QTableWidgetItem* i = t->item(r, c); i && Plain(i->text()) == text) {
                *row = r;
                *col = c;
                return true;
            }
    return false;
}

std::string CellText(QTableWidget* t, int row, int col)
{
    QTableWidgetItem* i = t ? t->item(row, col) : nullptr;
    return i ? i->text().toStdString() : std::string();
}

// The pane's table with a heading cell `heading`.
QTableWidget* TableWithHeading(QWidget* pane, const std::string& heading)
{
    if (!pane)
        return nullptr;
    for (QTableWidget* t : pane->findChildren<QTableWidget*>()) {
        int r = 0, c = 0;
        if (t->isVisible() && FindCell(t, heading, &r, &c))
            return t;
    }
    return nullptr;
}

// The list of the events dialog with control id `id` (the table itself or the table inside it).
QTableWidget* DialogList(QDialog& dialog, const char* id)
{
    for (QWidget* w : dialog.findChildren<QWidget*>(id)) {
        if (auto* t = qobject_cast<QTableWidget*>(w))
            return t;
        if (auto* t = w->findChild<QTableWidget*>())
            return t;
    }
    return nullptr;
}

// Drags row `row` of `from` with the left button and drops it on `to`, as the mouse does.
void DragRow(QTableWidget* from, int row, QTableWidget* to)
{
    QWidget* source = from->viewport();
    const QRect cell = from->visualRect(from->model()->index(row, 0));
    const QPoint start = cell.center();
    RaiseUntilListsShown(from, source->mapToGlobal(start), to, to->viewport()->mapToGlobal(to->viewport()->rect().center()));
    QTest::mouseClick(source, Qt::LeftButton, {}, start);
    QTest::mousePress(source, Qt::LeftButton, {}, start);
    const QPoint target = to->viewport()->mapToGlobal(to->viewport()->rect().center());
    for (int i = 1; i <= 8; ++i) {
        const QPoint global = source->mapToGlobal(start) + (target - source->mapToGlobal(start)) * i / 8;
        QMouseEvent move(QEvent::MouseMove, QPointF(source->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(source, &move);
        Pump();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(source->mapFromGlobal(target)), QPointF(target), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(source, &release);
    Pump();
}

// The points the photometry graph of `mode` draws, all its traces together.
int GraphPoints(int mode)
{
    CPhotoGraphView* g = GetPhotoGraphView(mode);
    int n = 0;
    for (int f = 0; g && f < g->GetPlot().GetSignalCount(); ++f)
        n += g->GetPlot().GetSignal(f)->DrawnCount();
    return n;
}

// ---- the road ---------------------------------------------------------------------------------------

// Each photometry edition on the built-in rig that fits it: its flags, the rig, the live views
// it shows, the raw graphs (GetPhotoGraphView numbers) that its wavelengths fill, whether its
// Source panes switch LEDs and its Fibers panes add fibers (and its Sessions pane exports
// photometry), the frames of the slowest view that its recording lasts and the sessions one
// recording lists (the trigger-box edition lists one per camera).
struct RoadEdition {
    const char* flags;
    const char* rig;
    std::size_t views;
    std::vector<int> rawGraphs;
    bool fibers;
    int recordFrames;
    int sessionRows;
};

std::string RoadEditionName(const ::testing::TestParamInfo<RoadEdition>& info) { return info.param.flags; }
void PrintTo(const RoadEdition& edition, std::ostream* out) { *out << edition.flags << " on " << edition.rig; }

class WindowSessionRoadTest : public ::testing::TestWithParam<RoadEdition> {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }

    // Runs one step of the road: on failure the test fails with the step's number, name and
    // what was seen, and the road goes on.
    bool Step(const std::string& name, const std::function<bool(std::string*)>& body)
    {
        ++step_;
        const std::size_t boxes = app_ ? app_->Prompts().messageBoxes.size() : 0;
        std::string why;
        const bool ok = body(&why);
        std::string seen;
        if (app_) {
            seen = BoxTexts(app_->Prompts(), boxes);
            if (!ok)
                seen += app_->Log().Tail(8);
        }
        results_.push_back(std::to_string(step_) + " " + name + ": " + (ok ? "pass" : "FAIL"));
        if (!ok)
            ADD_FAILURE() << "step " << step_ << " (" << name << ") failed: " << why << seen;
        return ok;
    }

    // The live views of the rig that get frames.
    static std::vector<int> LiveViews()
    {
        std::vector<int> views;
        for (int v = 0; v < kMaxVideoSources; ++v)
            if (QVX_SourceProcessor* p = GetSourceProcessor(v); p && p->IsCameraSource() && p->IsAcquiring())
                views.push_back(v);
        return views;
    }

    norv::test::TempDir dir_;
    std::unique_ptr<WindowApp> app_;
    int step_ = 0;
    std::vector<std::string> results_;
};

TEST_P(WindowSessionRoadTest, a_session_recorded_from_the_window_opens_plays_and_exports_its_csv_files)
{
    const RoadEdition& edition = GetParam();
    app_ = std::make_unique<WindowApp>(dir_.path(), edition.rig);
    WindowApp& app = *app_;
    app.InstallEdition(std::string("Flags=") + edition.flags + "\n");
    const std::string experiment = "RoadTest";

    if (!Step("start the program", [&](std::string* why) {
            if (!app.Start(why))
                return false;
            if (!WaitUntil([&] { return LiveViews().size() >= edition.views; }, 60)) {
                *why = "live views: " + std::to_string(LiveViews().size()) + " of " + std::to_string(edition.views);
                return false;
            }
            return true;
        }))
        return;

    // The Experiments pane shows where sessions are recorded. Without one the user picks a
    // folder with "Rec Folder" so that the road can go on.
    Step("a recording folder is shown at first start", [&](std::string* why) {
        QTableWidget* config = TableWithHeading(Pane("Experiments"), "Recording Folder");
        int row = 0, col = 0;
        if (!config || !FindCell(config, "Recording Folder", &row, &col)) {
            *why = "no \"Recording Folder\" row in the Experiments pane";
            return false;
        }
        const std::string shown = CellText(config, row, col + 1);
        if (!shown.empty() && fs::path(shown).is_absolute() && fs::is_directory(shown))
            return true;
        *why = "the recording folder reads \"" + shown + "\"";
        const fs::path chosen = app.Environment().Home() / "NorvData";
        fs::create_directories(chosen);
        app.Prompts().AnswerFolder(chosen.string());
        std::string clickWhy;
        if (!ClickCommand(kRecordingFolderCommand, &clickWhy, Pane("Experiments")))
            *why += "; Rec Folder: " + clickWhy;
        else if (CellText(config, row, col + 1).rfind(chosen.string(), 0) != 0)
            *why += "; the chosen folder is shown as \"" + CellText(config, row, col + 1) + "\"";
        return false;
    });

    // The Experiments pane: "+", the dialog's name and two descriptors, OK; the new row clicked.
    std::string experimentFolder;
    Step("add an experiment with two descriptors", [&](std::string* why) {
        QDockWidget* pane = Pane("Experiments");
        if (!pane) {
            *why = "no Experiments pane; panes:" + PaneTitles();
            return false;
        }
        bool filled = false;
        std::string inDialog;
        app.Dialogs().Expect("Add New Experiment", [&](QDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("1106");
            QTableWidget* descriptors = dialog.findChildren<QTableWidget*>().value(0);
            auto* addText = ByToolTip<QPushButton>("Add text descriptor to the experiment", &dialog);
            auto* addNumber = ByToolTip<QPushButton>("Add numeric descriptor for the experiment", &dialog);
            QPushButton* ok = ByText<QPushButton>("OK", &dialog);
            if (!name || !descriptors || !addText || !addNumber || !ok) {
                inDialog = "the dialog lacks the name field, the descriptor grid, its Add buttons or OK";
                return;
            }
            Click(name);
            QTest::keyClicks(name, QString::fromStdString(experiment));
            int head = 0, nameCol = 0;
            if (!FindCell(descriptors, "Descriptor", &head, &nameCol)) {
                inDialog = "the descriptor grid has no \"Descriptor\" heading";
                return;
            }
            const std::array<std::pair<QPushButton*, std::pair<const char*, const char*>>, 2> rows{
                {{addText, {"Animal", "M12"}}, {addNumber, {"Dose", "2.5"}}}};
            for (std::size_t i = 0; i < rows.size(); ++i) {
                Click(rows[i].first);
                const int row = head + 1 + static_cast<int>(i);
                if (descriptors->rowCount() <= row) {
                    inDialog = "\"" + Plain(rows[i].first->text()) + "\" added no descriptor row";
                    return;
                }
                if (!TypeIntoCell(descriptors, row, nameCol, rows[i].second.first, &inDialog) ||
                    !TypeIntoCell(descriptors, row, nameCol + 1, rows[i].second.second, &inDialog))
                    return;
                if (CellText(descriptors, row, nameCol) != rows[i].second.first ||
                    CellText(descriptors, row, nameCol + 1).rfind(rows[i].second.second, 0) != 0) {
                    inDialog = "descriptor row " + std::to_string(i + 1) + " shows \"" + CellText(descriptors, row, nameCol) +
                               "\" = \"" + CellText(descriptors, row, nameCol + 1) + "\"";
                    return;
                }
            }
            filled = true;
            Click(ok);
        });
        std::string clickWhy;
        if (!ClickCommand(kAddExperimentCommand, &clickWhy, pane)) {
            *why = "\"+\" of the Experiments pane: " + clickWhy;
            return false;
        }
        if (!filled) {
            *why = inDialog.empty() ? "the \"Add New Experiment\" dialog did not come (dialogs shown: " +
                                          std::to_string(app.Dialogs().shown.size()) + ")"
                                    : inDialog;
            return false;
        }
        if (!app.Dialogs().leftOpen.empty()) {
            *why = "OK left the dialog open (a field refused)";
            return false;
        }
        // The experiment's row in the grid, clicked to make it current.
        QTableWidget* grid = nullptr;
        int row = 0, col = 0;
        WaitUntil([&] {
            for (QTableWidget* t : pane->findChildren<QTableWidget*>())
                if (t->isVisible() && FindCell(t, experiment, &row, &col)) {
                    grid = t;
                    return true;
                }
            return false;
        }, 10);
        if (!grid) {
            *why = "no row \"" + experiment + "\" in the Experiments pane";
            return false;
        }
        ClickCell(grid, row, col);
        if (!WaitUntil([&] { return MainExperimentList().GetCurrentExperiment() &&
                                    MainExperimentList().GetCurrentExperiment()->m_name == experiment; }, 10)) {
            *why = "the clicked experiment did not become current";
            return false;
        }
        const std::string folder = MainExperimentList().GetCurrentExperimentFolder();
        experimentFolder = folder;
        if (folder.empty() || fs::path(folder).is_relative() ||
            fs::exists(app.Environment().WorkingDirectory() / experiment)) {
            *why = "the experiment's folder \"" + folder + "\" is relative to the working directory";
            return false;
        }
        if (!fs::is_directory(folder)) {
            *why = "the experiment's folder \"" + folder + "\" was not made";
            return false;
        }
        return true;
    });

    // The fiber views' Source panes: each LED's Start.
    // The trigger-box edition's box has no LEDs and its cameras see no fibers.
    if (edition.fibers)
        Step("switch the LEDs on", [&](std::string* why) {
            const std::vector<QPointer<QToolButton>> starts = SourcePaneStartButtons();
            if (starts.empty()) {
                *why = "no \"Start\" button is shown in the panes:" + PaneTitles();
                return false;
            }
            for (QToolButton* b : starts) {
                if (!b)
                    continue;
                if (!WaitEnabled(b, 10)) {
                    *why = "a \"Start\" button stays disabled";
                    return false;
                }
                Click(b);
            }
            if (!WaitUntil([&] { return std::none_of(starts.begin(), starts.end(), [](const QPointer<QToolButton>& b) {
                    return b && b->isVisible() && Plain(b->text()) == "Start"; }); }, 10)) {
                *why = "a \"Start\" button did not turn into \"Stop\"";
                return false;
            }
            return true;
        });

    // The Scene pane of a fiber view: its "add fiber" button, four times.
    if (edition.fibers)
        Step("add four fibers", [&](std::string* why) {
            QDockWidget* fibers = nullptr;
            for (QDockWidget* d : WindowApp::Window()->findChildren<QDockWidget*>())
                if (d->isVisible() && Plain(d->windowTitle()).rfind("Fibers", 0) == 0 &&
                    (!fibers || Plain(d->windowTitle()).find("465") != std::string::npos))
                    fibers = d;
            if (!fibers) {
                *why = "no Fibers pane is shown; panes:" + PaneTitles();
                return false;
            }
            for (int i = 0; i < 4; ++i) {
                const std::size_t boxes = app.Prompts().messageBoxes.size();
                std::string clickWhy;
                if (!ClickCommand(kAddFiberCommand, &clickWhy, fibers)) {
                    *why = "fiber " + std::to_string(i + 1) + ": " + clickWhy + "; panes:" + PaneTitles();
                    return false;
                }
                if (app.Prompts().messageBoxes.size() != boxes) {
                    *why = "fiber " + std::to_string(i + 1) + " was refused";
                    return false;
                }
            }
            return true;
        });

    // With the LEDs on and fibers added, each wavelength's raw graph takes points live.
    if (!edition.rawGraphs.empty())
        Step("the raw graphs take points live", [&](std::string* why) {
            for (int graph : edition.rawGraphs) {
                auto drawn = [graph] { return GraphPoints(graph); };
                const int from = drawn();
                if (!WaitUntil([&] { return drawn() > from + 10; }, 30)) {
                    *why = "raw graph " + std::to_string(graph) + " stays at " + std::to_string(drawn()) + " point(s)";
                    return false;
                }
            }
            return true;
        });

    // Record and Stop on the toolbar, with the recording's dialogs answered with OK.
    // From the recording seen started on every view to Stop; and from the Record click to Stop,
    // the longest the recording can have lasted.
    std::chrono::steady_clock::duration recorded{}, recordedAtMost{};
    const bool recordedOk = Step("record and stop", [&](std::string* why) {
        const std::vector<int> views = LiveViews();
        for (int i = 0; i < 4; ++i)
            app.Dialogs().Expect("", [](QDialog& dialog) {
                if (QPushButton* ok = ByText<QPushButton>("OK", &dialog))
                    Click(ok);
            });
        std::string clickWhy;
        const auto clicked = std::chrono::steady_clock::now();
        if (!ClickCommand(kRecordCommand, &clickWhy)) {
            *why = "Record: " + clickWhy;
            return false;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!WaitUntil([&] {
                return std::all_of(views.begin(), views.end(),
                                   [](int v) { return GetSourceProcessor(v) && GetSourceProcessor(v)->IsRecordStarted(); });
            }, 30)) {
            *why = "the recording did not start on every view";
            return false;
        }
        // While the sources record into the experiment its folder cannot be deleted.
        if (!WaitUntil([&] {
                QWidget* remove = CommandButton(kDeleteExperimentCommand, Pane("Experiments"));
                return remove && !remove->isEnabled();
            }, 10)) {
            *why = "\"Delete Exper\" stays enabled while the sources record into the experiment";
            return false;
        }
        // The edition's recording length in frames of the slowest view.
        std::vector<int> first;
        for (int v : views)
            first.push_back(GetSourceProcessor(v)->GetFramesProcessed());
        WaitUntil([&] {
            for (std::size_t i = 0; i < views.size(); ++i)
                if (GetSourceProcessor(views[i])->GetFramesProcessed() < first[i] + edition.recordFrames)
                    return false;
            return true;
        }, 60);
        if (!ClickCommand(kStopCommand, &clickWhy)) {
            *why = "Stop: " + clickWhy;
            return false;
        }
        recorded = std::chrono::steady_clock::now() - start;
        recordedAtMost = std::chrono::steady_clock::now() - clicked;
        if (!WaitUntil([&] {
                return std::none_of(views.begin(), views.end(), [](int v) {
                    CVideoRecorder* r = GetSourceProcessor(v)->GetVideoRecorder();
                    return r && r->IsRecording();
                });
            }, 60)) {
            *why = "a recording did not end after Stop";
            return false;
        }
        app.Dialogs().ClearPending();
        // The status of each file as the log reports it. A loaded machine really loses frames (a
        // camera busy beside twice as many busy threads as cores missed about one in eight);
        // counting every written frame as dropped (a file timed at another camera's rate) gives
        // one per frame, at least the 120 of the slowest view here. So more than half of those is
        // the fault, whatever the machine's load.
        for (const std::string& line : app.Log().Lines())
            if (const std::size_t at = line.find(" stopped ("); line.rfind("C142", 0) == 0 && at != std::string::npos &&
                                                                 std::atoi(line.c_str() + at + 10) > 60)
                *why += "\n  " + line;
        if (!why->empty()) {
            *why = "more frames counted as dropped than a loaded machine loses:" + *why;
            return false;
        }
        for (std::size_t i = 0; i < views.size(); ++i)
            if (GetSourceProcessor(views[i])->GetFramesProcessed() <= first[i]) {
                *why = "view " + std::to_string(views[i] + 1) + " got no frames while recording";
                return false;
            }
        return true;
    });

    // The new session in the Sessions pane, with its Duration.
    QTableWidget* sessions = nullptr;
    Step("the session is listed with its duration", [&](std::string* why) {
        QDockWidget* pane = Pane("Sessions");
        if (!pane) {
            *why = "no Sessions pane; panes:" + PaneTitles();
            return false;
        }
        WaitUntil([&] { return (sessions = TableWithHeading(pane, "Duration")) != nullptr && sessions->rowCount() >= 1 + edition.sessionRows; }, 20);
        if (!sessions || sessions->rowCount() < 1 + edition.sessionRows) {
            *why = "no session row in the Sessions pane";
            return false;
        }
        if (sessions->rowCount() != 1 + edition.sessionRows) {
            *why = std::to_string(sessions->rowCount() - 1) + " session rows for one recording";
            return false;
        }
        int head = 0, col = 0;
        FindCell(sessions, "Duration", &head, &col);
        const std::string text = CellText(sessions, head + 1, col);
        const std::optional<double> seconds = Seconds(text);
        const double wall = std::chrono::duration<double>(recorded).count();
        const double atMost = std::chrono::duration<double>(recordedAtMost).count();
        // The grid shows whole seconds.
        if (!recordedOk || !seconds || *seconds < wall - std::max(2.0, 0.25 * wall) || *seconds > atMost + 1.0) {
            *why = "Duration \"" + text + "\" for a recording of " + std::to_string(wall) + " s (at most " +
                   std::to_string(atMost) + " s from the Record click)";
            return false;
        }
        return true;
    });

    // The session's track, with the Sessions pane's button: the Track View comes up in front,
    // among the analysis panes, and the window keeps its arrangement (it had docked along the
    // bottom and taken the views' room: at 1366 x 768 they kept 14 % of the height).
    Step("show the session's track", [&](std::string* why) {
        if (!ClickCommand(kSessionTrackCommand, why, Pane("Sessions")))
            return false;
        QDockWidget* track = nullptr;
        if (!WaitUntil([&] { return (track = Pane("Track View")) != nullptr && IsShown(track); }, 10)) {
            *why = "no Track View in front; panes:" + PaneTitles();
            return false;
        }
        QMainWindow* window = WindowApp::Window();
        std::string strips, views;
        const bool usable = WaitUntil([&] {
            views.clear();
            strips = PaneStrips(*window);
            return strips.empty() && VideoRowsHeight(window, &views) * 4 >= window->height();
        }, 10);
        if (!usable) {
            *why = "with the Track View shown: panes under 64 x 64:" + strips + "; the views" + views +
                   " in a window " + std::to_string(window->height()) + " px high";
            return false;
        }
        return true;
    });

    // Files, through the configuration combo.
    Step("switch to Files", [&](std::string* why) {
        auto* combo = ByObjectName<QComboBox>(kVideoSourceCombo);
        if (!combo) {
            *why = "no configuration combo (" + std::string(kVideoSourceCombo) + ") is shown";
            return false;
        }
        if (!ChooseInCombo(combo, "Files", why))
            return false;
        if (!WaitUntil([] { return TheVideoConfig().IsFiles(); }, 30)) {
            *why = "the window did not switch to Files";
            return false;
        }
        return true;
    });

    // Files without a file source on shows its fallback layout (Experiments and Global Config);
    // the user opens the Sessions pane and the playback controls from the View menu.
    Step("open the Sessions and Video Edit panes from the View menu", [&](std::string* why) {
        bool ok = true;
        for (const char* title : {"Sessions", "Video Edit"}) {
            if (Pane(title))
                continue;
            std::string menuWhy;
            if (!app.ChooseMenu({"View", title}, &menuWhy)) {
                ok = false;
                *why += std::string(why->empty() ? "" : "; ") + "View > " + title + ": " + menuWhy;
            } else if (!WaitUntil([&] { return Pane(title) != nullptr; }, 10)) {
                ok = false;
                *why += std::string(why->empty() ? "" : "; ") + "View > " + title + " did not show it (panes:" +
                        PaneTitles() + ")";
            }
        }
        return ok;
    });

    // A change of configuration leaves no experiment current; the user clicks its row in the
    // Experiments pane again and the Sessions pane lists its session.
    Step("select the experiment again in Files", [&](std::string* why) {
        QDockWidget* pane = Pane("Experiments");
        if (!pane) {
            *why = "no Experiments pane in Files; panes:" + PaneTitles();
            return false;
        }
        QTableWidget* grid = nullptr;
        int row = 0, col = 0;
        WaitUntil([&] {
            for (QTableWidget* t : pane->findChildren<QTableWidget*>())
                if (t->isVisible() && FindCell(t, experiment, &row, &col)) {
                    grid = t;
                    return true;
                }
            return false;
        }, 10);
        if (!grid) {
            *why = "no row \"" + experiment + "\" in the Experiments pane in Files";
            return false;
        }
        // Without a current session the exports have nothing to act on: their buttons are
        // shown but cannot be pressed.
        for (const ExportButton& e : kExports) {
            QWidget* button = CommandButton(e.id, Pane("Sessions"));
            if (button && !WaitUntil([&] { return !button->isEnabled(); }, 30)) {
                *why = std::string(e.name) + " can be pressed with no current session";
                return false;
            }
        }
        ClickCell(grid, row, col);
        if (!WaitUntil([&] { return MainExperimentList().GetCurrentExperiment() &&
                                    MainExperimentList().GetCurrentExperiment()->m_name == experiment; }, 10)) {
            *why = "the clicked experiment did not become current";
            return false;
        }
        QTableWidget* listed = nullptr;
        if (!WaitUntil([&] { return (listed = TableWithHeading(Pane("Sessions"), "Duration")) && listed->rowCount() == 1 + edition.sessionRows; }, 10)) {
            *why = "the Sessions pane does not list the recording's sessions (" +
                   (listed ? std::to_string(listed->rowCount() - 1) + " row(s))" : std::string("no grid with a Duration heading)"));
            return false;
        }
        return true;
    });

    // The session row double-clicked: its videos load.
    QLineEdit* frameCount = nullptr;
    QLineEdit* currentFrame = nullptr;
    const bool opened = Step("open the session", [&](std::string* why) {
        const std::size_t boxes = app.Prompts().messageBoxes.size();
        QDockWidget* pane = Pane("Sessions");
        sessions = TableWithHeading(pane, "Duration");
        if (!sessions || sessions->rowCount() < 2) {
            *why = "no session row in the Sessions pane in Files (" +
                   (pane ? std::to_string(pane->findChildren<QTableWidget*>().size()) + " table(s) of " +
                               [&] {
                                   std::string shape;
                                   for (QTableWidget* t : pane->findChildren<QTableWidget*>())
                                       shape += std::to_string(t->rowCount()) + "x" + std::to_string(t->columnCount()) +
                                                " \"" + CellText(t, 0, 2) + "\" ";
                                   return shape;
                               }() +
                               (sessions ? std::to_string(sessions->rowCount()) + " row(s) with headings)" : "none with a Duration heading)")
                         : "no Sessions pane; panes:" + PaneTitles() + ")");
            return false;
        }
        DoubleClickCell(sessions, 1, 1);
        WaitUntil([&] {
            frameCount = ByObjectName<QLineEdit>("videoedit-1093");
            currentFrame = ByObjectName<QLineEdit>("videoedit-1090");
            return frameCount && Number(frameCount->text().toStdString()).value_or(0) > 0;
        }, 30);
        if (app.Prompts().messageBoxes.size() != boxes) {
            *why = "the session's videos were refused";
            return false;
        }
        if (!frameCount || !currentFrame) {
            *why = "no Video Edit pane with its frame fields; panes:" + PaneTitles();
            return false;
        }
        if (!Number(frameCount->text().toStdString())) {
            *why = "the frame count reads \"" + frameCount->text().toStdString() + "\"";
            return false;
        }
        return true;
    });

    // Before Play, every view that loaded one of the session's videos shows its first frame on
    // the screen (a loaded session is seen at once; the layout change that comes with it leaves
    // the pictures in place).
    Step("the session's first frames are shown", [&](std::string* why) {
        if (!opened) {
            *why = "no session is open";
            return false;
        }
        for (int v = 0; v < kMaxVideoSources; ++v) {
            QVX_SourceProcessor* p = GetSourceProcessor(v);
            QWidget* target = VideoTarget(v);
            if (!p || !p->IsVideoFileOpen() || !target || !target->isVisible())
                continue;
            double lit = 0;
            if (!WaitUntil([&] { return (lit = LitShare(ScreenPicture(target))) > 0.01; }, 10)) {
                *why = "view " + std::to_string(v + 1) + " is black before Play (lit share " + std::to_string(lit) + ")";
                return false;
            }
        }
        return true;
    });

    // Play, Stop (the same button), and a seek with the position slider.
    auto shownFrame = [&] { return currentFrame ? Number(currentFrame->text().toStdString()).value_or(-1) : -1; };
    Step("play, stop and seek", [&](std::string* why) {
        if (!opened) {
            *why = "no session is open";
            return false;
        }
        auto* play = ByObjectName<QToolButton>("videoedit-1088");
        auto* slider = ByObjectName<QSlider>("videoedit-1092");
        if (!play || !slider) {
            *why = "the Video Edit pane has no play button or slider";
            return false;
        }
        if (!WaitEnabled(play, 10)) {
            *why = "Play stays disabled";
            return false;
        }
        const double before = shownFrame();
        Click(play);
        if (!WaitUntil([&] { return shownFrame() >= before + 5; }, 20)) {
            *why = "Play: the shown frame stays at " + std::to_string(shownFrame());
            return false;
        }
        // While the files play, every wavelength's raw graph shows the session's points, inside
        // its Y range, and its cursor follows the frames played.
        const auto cursor = [](int mode) {
            const QVX_Series* c = GetPhotoGraphView(mode)->GetPlot().GetCursor();
            return c && c->DrawnCount() > 0 ? c->Drawn(c->DrawnCount() - 1).time : -1.0;
        };
        for (int mode : edition.rawGraphs) {
            const std::string name = mode == 0 ? "465" : mode == 2 ? "410" : "560";
            const double from = cursor(mode);
            if (!WaitUntil([&] { return GraphPoints(mode) > 0 && cursor(mode) > from && play->toolTip() != "Play"; }, 20)) {
                *why = "while playing, the " + name + " nm raw graph holds " + std::to_string(GraphPoints(mode)) +
                       " point(s) and its cursor stays at " + std::to_string(from) + " ms";
                return false;
            }
            const QVX_PhotoPlot& plot = GetPhotoGraphView(mode)->GetPlot();
            const QVX_Series& trace = *plot.GetSignal(0);
            const double newest = trace.Drawn(trace.DrawnCount() - 1).value;
            if (plot.GetYAxis().tickCount < 2 || newest < plot.GetYAxis().min || newest > plot.GetYAxis().max) {
                *why = "while playing, the " + name + " nm raw graph's newest point " + std::to_string(newest) +
                       " lies outside its axis from " + std::to_string(plot.GetYAxis().min) + " to " +
                       std::to_string(plot.GetYAxis().max);
                return false;
            }
        }
        // The session mode cannot change while the files play, and its combo shows it.
        std::string modeWhy;
        if (auto* mode = ByObjectName<QComboBox>(kSessionModeCombo); mode && mode->isEnabled())
            modeWhy = "while the files play the session-mode combo stays enabled, though it refuses a change";
        // The photometry editions stop the files where others pause them.
        if (play->toolTip() != "Stop" && play->toolTip() != "Pause") {
            *why = "while playing the button reads \"" + play->toolTip().toStdString() + "\", not \"Stop\" or \"Pause\"";
            return false;
        }
        Click(play);
        const double paused = shownFrame();
        if (!WaitUntil([&] { return play->toolTip() == "Play"; }, 10)) {
            *why = "Stop: the button still reads \"" + play->toolTip().toStdString() + "\"";
            return false;
        }
        if (shownFrame() > paused + 1) {
            *why = "Stop: the frames go on from " + std::to_string(paused) + " to " + std::to_string(shownFrame());
            return false;
        }
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Home);
        if (!WaitUntil([&] { return shownFrame() == 1; }, 10)) {
            *why = "seek to the first frame: the shown frame reads " + std::to_string(shownFrame());
            return false;
        }
        QTest::keyClick(slider, Qt::Key_PageUp);
        if (!WaitUntil([&] { return shownFrame() > 1; }, 10)) {
            *why = "seek a page on: the shown frame reads " + std::to_string(shownFrame());
            return false;
        }
        *why = modeWhy;
        return modeWhy.empty();
    });

    Step("choose \"View Sessions As Recorded\"", [&](std::string* why) {
        auto* combo = ByObjectName<QComboBox>(kSessionModeCombo);
        if (!combo) {
            *why = "no session-mode combo (" + std::string(kSessionModeCombo) + ") is shown in Files";
            return false;
        }
        // The combo changes the mode of the wavelength editions' experiments; the others show
        // their sessions as recorded from the start.
        if (!combo->isEnabled() && MainExperimentList().GetSessionMode() == 0 &&
            combo->currentText() == "View Sessions As Recorded")
            return true;
        if (!ChooseInCombo(combo, "View Sessions As Recorded", why))
            return false;
        return WaitUntil([&] { return MainExperimentList().GetSessionMode() == 0; }, 10) ||
               (*why = "the session mode did not change", false);
    });

    // The session opened again as recorded and played: its first playback in this mode draws
    // every wavelength's raw graph (the session's stored values), not only some of them.
    Step("play the session as recorded", [&](std::string* why) {
        auto* play = ByObjectName<QToolButton>("videoedit-1088");
        if (!play || !WaitEnabled(play, 10)) {
            *why = "the Video Edit pane's play button is missing or stays disabled";
            return false;
        }
        const double before = shownFrame();
        Click(play);
        std::string empty;
        const bool drawnAll = WaitUntil([&] {
            empty.clear();
            for (int mode : edition.rawGraphs)
                if (GraphPoints(mode) == 0)
                    empty += std::string(empty.empty() ? "" : ", ") + (mode == 0 ? "465" : mode == 2 ? "410" : "560") + " nm";
            return empty.empty() && shownFrame() > before;
        }, 20);
        if (play->toolTip() != "Play")
            Click(play);
        if (!WaitUntil([&] { return play->toolTip() == "Play"; }, 10))
            *why = "Stop: the button still reads \"" + play->toolTip().toStdString() + "\"; ";
        if (!drawnAll)
            *why += "the first playback as recorded left the raw graph(s) of " + (empty.empty() ? std::string("none") : empty) +
                    " empty; the shown frame went from " + std::to_string(before) + " to " + std::to_string(shownFrame());
        return why->empty();
    });

    // Every export button of the Sessions pane; each names its files in the Results folder.
    const fs::path results = fs::path(experimentFolder) / "Results";
    std::map<std::string, std::vector<fs::path>> exported;
    for (const ExportButton& e : kExports) {
        const bool photometryExport = std::string(e.name).find("Photometry") != std::string::npos ||
                                      std::string(e.name).find("Wavelength") != std::string::npos;
        // Without photometry views there is no photometry to export: those buttons say so.
        if (photometryExport && !edition.fibers) {
            Step(std::string(e.name) + " cannot be pressed", [&](std::string* why) {
                QWidget* button = CommandButton(e.id, Pane("Sessions"));
                if (button && button->isVisible() && button->isEnabled())
                    *why = "the button is enabled without photometry to export";
                return why->empty();
            });
            continue;
        }
        Step(std::string("press ") + e.name, [&](std::string* why) {
            QDockWidget* pane = Pane("Sessions");
            const std::vector<fs::path> before = FilesBelow(results, ".csv");
            const std::size_t boxes = app.Prompts().messageBoxes.size();
            const std::size_t dialogs = app.Prompts().fileDialogs.size();
            // The events dialog: the first listed event dragged into "Events to Export", then
            // "Export Event Data per Frame"; Escape closes the dialog when the export has ended.
            std::string inDialog;
            bool noEvents = false;
            if (e.id == 33404)
                app.Dialogs().Expect("Export Recorded Events", [&](QDialog& dialog) {
                    QTableWidget* available = DialogList(dialog, "1476");
                    QTableWidget* chosen = DialogList(dialog, "1478");
                    QPushButton* exportData = ByText<QPushButton>("Export Event Data per Frame", &dialog);
                    if (!available || !chosen || !exportData)
                        inDialog = "the events dialog lacks its two lists or its export button";
                    else if (available->rowCount() == 0) {
                        // A recording without events has nothing to export: the dialog says so
                        // with an empty list and export buttons that cannot be pressed.
                        noEvents = true;
                        if (exportData->isEnabled())
                            inDialog = "with no event listed \"Export Event Data per Frame\" can be pressed";
                    } else {
                        DragRow(available, 0, chosen);
                        if (!WaitUntil([&] { return chosen->rowCount() > 0; }, 30))
                            inDialog = "dragging \"" + CellText(available, 0, 0) + "\" added nothing to the events to export";
                        else if (!WaitEnabled(exportData, 30))
                            inDialog = "\"Export Event Data per Frame\" stays disabled with an event to export";
                        else {
                            Click(exportData);
                            if (!WaitUntil([&] { return exportData->isEnabled(); }, 60))
                                inDialog = "the event export did not end";
                        }
                    }
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                });
            QWidget* button = CommandButton(e.id, pane);
            if (!button) {
                *why = "no button " + std::to_string(e.id) + " in the Sessions pane";
                return false;
            }
            if (!ClickCommand(e.id, why, pane, 5))
                return false;
            // The export runs as a job: its button is enabled again when it has ended.
            WaitUntil([&] { return button->isEnabled(); }, 60);
            std::vector<fs::path> added;
            WaitUntil([&] {
                added.clear();
                for (const fs::path& f : FilesBelow(results, ".csv"))
                    if (std::find(before.begin(), before.end(), f) == before.end())
                        added.push_back(f);
                return !added.empty() && button->isEnabled();
            }, 10);
            for (std::size_t i = dialogs; i < app.Prompts().chosenFiles.size(); ++i)
                if (const std::string& f = app.Prompts().chosenFiles[i];
                    !f.empty() && fs::path(f).parent_path().lexically_normal() != results.lexically_normal()) {
                    *why = "the save dialog proposed " + f + ", not the Results folder " + results.string();
                    return false;
                }
            // Without a tracker the coordinates have nothing to export, and say so.
            const bool noTracks = e.id == 33376 && app.Prompts().messageBoxes.size() == boxes + 1 &&
                                  app.Prompts().messageBoxes.back().text.find("doesn't have any tracking data") != std::string::npos;
            if (noTracks)
                return true;
            for (std::size_t i = boxes; i < app.Prompts().messageBoxes.size(); ++i) {
                const std::string& text = app.Prompts().messageBoxes[i].text;
                const bool saysWhere = text.find(results.string()) != std::string::npos || text.find("Results") != std::string::npos;
                if (!saysWhere) {
                    *why = "refused";
                    return false;
                }
            }
            if (!inDialog.empty()) {
                *why = inDialog;
                return false;
            }
            if (noEvents && added.empty())
                return true;
            if (added.empty()) {
                *why = "no CSV file appeared in " + results.string();
                return false;
            }
            exported[e.name] = added;
            return true;
        });
    }

    // The recorded files as a player reads them.
    std::vector<fs::path> avis;
    int fiberFrames = 0, behaviourFrames = 0;  // the longest fiber file's frames, the behaviour file's
    std::map<std::string, int> wavelengthFrames;  // "465nm" -> frames of that file
    Step("the AVIs carry their true rates and frames", [&](std::string* why) {
        avis = FilesBelow(app.Environment().Home(), ".avi");
        for (const fs::path& f : FilesBelow(app.Environment().WorkingDirectory(), ".avi"))
            avis.push_back(f);
        if (avis.size() < edition.views) {
            *why = std::to_string(avis.size()) + " AVI file(s) below the home and working folders for " +
                   std::to_string(edition.views) + " sources";
            for (const fs::path& f : FilesBelow(dir_.path(), ".avi"))
                *why += "\n  " + f.string();
            return false;
        }
        std::string problems;
        for (const fs::path& f : avis) {
            std::string readWhy;
            const std::optional<AviHeader> h = ReadAviHeader(f, &readWhy);
            if (!h) {
                problems += "\n  " + readWhy;
                continue;
            }
            const AviStream& v = *h->Video();
            const std::string name = f.filename().string();
            const bool fiber = name.find("nm") != std::string::npos;
            const double expected = fiber ? 15.0 : 30.0;
            const double seconds = v.Fps() > 0 ? v.length / v.Fps() : 0;
            const double wall = std::chrono::duration<double>(recorded).count();
            if (std::abs(v.Fps() - expected) > 0.5)
                problems += "\n  " + name + ": " + std::to_string(v.Fps()) + " fps in the header for " +
                            std::to_string(expected) + " fps capture";
            if (static_cast<int>(v.length) != h->videoChunks)
                problems += "\n  " + name + ": the header says " + std::to_string(v.length) + " frames, the file holds " +
                            std::to_string(h->videoChunks);
            if (std::abs(seconds - wall) > std::max(2.0, 0.25 * wall))
                problems += "\n  " + name + ": plays " + std::to_string(seconds) + " s for a recording of " +
                            std::to_string(wall) + " s";
            if (fiber) {
                fiberFrames = std::max(fiberFrames, static_cast<int>(v.length));
                const std::size_t nm = name.find("nm");
                if (nm >= 3)
                    wavelengthFrames[name.substr(nm - 3, 5)] = static_cast<int>(v.length);
            } else {
                behaviourFrames = static_cast<int>(v.length);
            }
        }
        *why = problems;
        return problems.empty();
    });

    Step("ffmpeg decodes every recorded frame without an error", [&](std::string* why) {
        for (const fs::path& f : avis)
            if (const std::string errors = DecodeErrors(f); !errors.empty())
                *why += "\n  " + f.filename().string() + ": " + errors;
        return why->empty() && !avis.empty();
    });

    // Every file that an export's message names is on the disk.
    Step("every announced export is written", [&](std::string* why) {
        for (const ui::MessageBoxRequest& box : app.Prompts().messageBoxes)
            for (const fs::path& f : CsvFilesNamed(box.text)) {
                if (!fs::is_regular_file(f))
                    *why += "\n  " + f.string() + " is announced and missing";
            }
        return why->empty();
    });

    Step("the CSV files read back", [&](std::string* why) {
        // Without tracking and photometry the trigger-box edition's session has nothing to export.
        if (exported.empty() && !edition.fibers)
            return true;
        if (exported.empty()) {
            *why = "no export wrote a file";
            return false;
        }
        std::string problems;
        for (const auto& [name, files] : exported)
            for (const fs::path& f : files) {
                const bool photometry = name.find("Photometry") != std::string::npos || name.find("Wavelength") != std::string::npos;
                // A photometry table has a row per frame of its longest fiber file, a wavelength
                // file one per frame of its own file, and the table with coordinates two rows per
                // fiber frame (the behaviour camera's rate). Events have no fixed count.
                std::vector<int> frames;
                const std::string file = f.filename().string();
                const std::size_t nm = file.rfind("nm.");
                if (name.find("Events") != std::string::npos)
                    frames = {};
                else if (!photometry)
                    frames = {behaviourFrames};
                else if (name.find("Coordinates") != std::string::npos)
                    frames = {2 * fiberFrames};
                else if (name.find("Wavelength") != std::string::npos && nm != std::string::npos && nm >= 3 &&
                         wavelengthFrames.count(file.substr(nm - 3, 5)))
                    frames = {wavelengthFrames[file.substr(nm - 3, 5)]};
                else
                    frames = {fiberFrames};
                if (const std::string p = CheckCsv(f, frames, photometry); !p.empty())
                    problems += "\n  " + name + ": " + p;
            }
        *why = problems;
        return problems.empty();
    });

    Step("File > Exit", [&](std::string* why) { return app.Exit(why); });

    Step("no dialog left open", [&](std::string* why) {
        std::vector<std::string> open = OpenDialogs();
        for (const std::string& t : app.Dialogs().unexpected)
            open.push_back("unexpected: " + t);
        for (const std::string& t : app.Dialogs().leftOpen)
            open.push_back("left open: " + t);
        for (const std::string& t : open)
            *why += "\n  " + t;
        return open.empty();
    });

    Step("no message box reported a fault", [&](std::string* why) {
        // The coordinates export's answer for a session without a tracker is no fault.
        for (const ui::MessageBoxRequest& box : app.Prompts().messageBoxes)
            if (LogLines::IsError(box.text) && box.text.find("doesn't have any tracking data") == std::string::npos)
                *why += "\n  " + box.text;
        return why->empty();
    });

    Step("no error in the log", [&](std::string* why) {
        const std::vector<std::string> errors = app.Log().Errors();
        for (const std::string& e : errors)
            *why += "\n  " + e;
        return errors.empty();
    });

    std::string summary;
    for (const std::string& r : results_)
        summary += "\n  " + r;
    std::printf("the road's steps:%s\n", summary.c_str());
}

// The default edition records about eight seconds (120 frames of its 15 fps fiber views); the
// other two twenty seconds.
INSTANTIATE_TEST_SUITE_P(Editions, WindowSessionRoadTest,
                         ::testing::Values(RoadEdition{"BCL", "three-wavelength", 4, {0, 2, 4}, true, 120, 1},
                                           RoadEdition{"BCM", "two-wavelength", 3, {0, 2}, true, 300, 1},
                                           RoadEdition{"BCK", "trigger-box", 3, {}, false, 600, 3}),
                         RoadEditionName);

} // namespace
