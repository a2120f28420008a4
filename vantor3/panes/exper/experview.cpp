/*
 * Fills the pane's three grids from MainExperimentList(), stores the edits made in them and runs
 * the toolbar's commands. The grids hold copies: a row number serves as index into the experiments
 * or into the current experiment's descriptors, so a change of the lists must be followed by a
 * refill. An edit counts once the experiment's files have taken it; when the write fails, the
 * model keeps or gets back its old value. Work that belongs to the main frame goes through the
 * installed IExperPaneHost, and selecting an experiment is posted to it rather than done here.
 * CExperPane creates the view, gives it a toolbar and publishes it as ExperViewWndPtr.
 */
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/viewwindow.h"

#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/prompts.h"
#include "platform/win/wintime.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/datafolders.h"
#include "vantor3/core/fileversioninfo.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/experiments/ui/experedits.h"
#include "vantor3/experiments/ui/experpaths.h"
#include "vantor3/experiments/ui/overlayedits.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experhost.h"
#include "vantor3/panes/exper/overlaydlg.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"

// Set by CExperPane::AttachView and cleared by the destructor of the pane or of the view.
// ExperViewPtr() is a separate pointer that follows OnCreate and OnDestroy.
CExperView* ExperViewWndPtr = nullptr;

namespace {

// Not owned. Whoever installs a host must set null before destroying it, since the pane's commands
// call through this pointer.
IExperPaneHost* g_host = nullptr;

bool IsExperimentEdition() { return CurrentEdition().IsPhotometrySystem() || CurrentEdition().HasEditionFlagIOnly(); }

int Warn(const std::string& text, UINT flags = MB_OK | MB_ICONWARNING)
{
    return ui::CurrentPrompts().MessageBox(text, flags);
}

void LogLine(int line, const std::string& text)
{
    TheNorvLog().SetLocation("experview", line, 0);
    // The text goes in as an argument, not as the format, so a percent sign in an experiment name
    // is printed as it is.
    TheNorvLog().Log("%s", text.c_str());
}

bool JobRunning()
{
    const QVX_ExperimentList& list = MainExperimentList();
    return list.IsExportJobRunning() || list.IsSessionUpdateJobRunning();
}

// Reduces the four 16-bit parts of the product version to one byte each. A high half of 0x0004 and
// a low half of 0x0001 give 4 and 1; a part above 255 keeps its low byte, so 300 becomes 44.
// Without version information all four bytes are 255.
std::array<std::uint8_t, 4> ProgramVersionBytes()
{
    FileVersionInfo info;
    if (!info.Load())
        return {255, 255, 255, 255};
    const FixedFileInfo& f = info.GetFixedInfo();
    return {static_cast<std::uint8_t>(f.productVersionMS >> 16), static_cast<std::uint8_t>(f.productVersionMS),
            static_cast<std::uint8_t>(f.productVersionLS >> 16), static_cast<std::uint8_t>(f.productVersionLS)};
}

}  // namespace

IExperPaneHost* ExperPaneHost() { return g_host; }

bool NoExperPaneHost()
{
    LogLine(__LINE__, "The experiment pane has no main frame to work with");
    return false;
}
void SetExperPaneHost(IExperPaneHost* host) { g_host = host; }

// A view object whose window is not created yet, or is already gone, does not count as open.
bool IsExperimentsPaneOpen() { return ExperViewWndPtr != nullptr && ExperViewWndPtr->GetSafeHwnd() != nullptr; }

std::string ExperimentsRoot() { return MainExperimentList().m_rootFolder; }

// ---- the window ------------------------------------------------------------------------------------

CExperView::CExperView()
{
    // The configuration grid gets no view, because it passes no edits on.
    m_exper.SetView(this);
    m_info.SetView(this);
}

CExperView::~CExperView()
{
    // Each pointer is cleared only while it still names this view. A newer view may have been
    // installed before the old one is destroyed, and its pointer must survive.
    if (ExperViewWndPtr == this)
        ExperViewWndPtr = nullptr;
    if (ExperViewPtr() == this)
        SetExperViewPtr(nullptr);
}

std::unique_ptr<ui::CWnd> CExperView::CreateView(QWidget* parent)
{
    auto view = std::make_unique<CExperView>();
    // The view's window: the view lays its grids out in it at every resize.
    if (!view->CreateWnd(new ViewWindow(parent, [v = view.get()](QWidget& w) { v->LayoutGrids(w.width(), w.height()); })))
        return nullptr;
    return view;
}

int CExperView::OnCreate()
{
    // The grids in the order configuration (1108), experiments (1090), descriptors (1106).
    struct {
        // Creation order is also the order of the grids from top to bottom.
        ui::CGridCtrl* grid;
        int id;
    } grids[] = {{&m_config, 1108}, {&m_exper, 1090}, {&m_info, 1106}};
    // A grid that already has its window is passed over, so a repeated call creates nothing twice.
    for (auto& g : grids)
        if (!g.grid->GetWidget()) {
            // A result of -1 reports to the creating code that the window could not be set up.
            if (!g.grid->Create(GetWidget()))
                return -1;
            g.grid->GetWidget()->setObjectName(QString::number(g.id));
            g.grid->GetWidget()->show();
        }
    // Published after the grids exist, so code that reaches the view through this pointer can
    // write to them.
    SetExperViewPtr(this);
    if (IsExperimentEdition()) {
        ShowRecordingFolder(ExperimentsRoot());
        // The two "N/A" texts come before the refill, which overwrites them when an experiment is
        // current. In the other order they would hide its name and overlay.
        SetConfigValue(1, "N/A", false);
        SetConfigValue(2, "N/A", false);
        RefillExperimentGrid();
        ShowSessionModeLabel();
    }
    // Lays the grids out once for the present size; later calls come from the window's resize
    // callback.
    LayoutGrids(GetWidget()->width(), GetWidget()->height());
    return 0;
}

void CExperView::OnDestroy()
{
    if (ExperViewPtr() == this)
        SetExperViewPtr(nullptr);
}

void CExperView::LayoutGrids(int width, int height)
{
    QTableWidget* info = m_info.GetWidget();
    QTableWidget* config = m_config.GetWidget();
    QTableWidget* exper = m_exper.GetWidget();
    // A resize can arrive before OnCreate has made the grids.
    if (!info || !config || !exper)
        return;
    const int rowHeight = std::max(1, m_config.GetRowHeight(0));
    const int scroll = config->horizontalScrollBar()->isVisible() ? config->horizontalScrollBar()->height() : 0;
    // Three rows plus one and a half scroll bar heights when the bar is visible: rows of 20 and a
    // bar of 17 give 25.5 + 60, cut to 85.
    const int h = static_cast<int>(1.5 * scroll + 3 * rowHeight);
    config->setGeometry(0, 0, width, h);
    // Three fifths of the remaining height go to the experiments, the rest to the descriptors.
    // With a height of 503 and h = 60 this is 443 / 5 = 88, times 3 = 264, which leaves 179 for
    // the descriptors. Dividing first means the remainder falls to the lower grid.
    const int e = ((height - h) / 5) * 3;
    exper->setGeometry(0, h, width, e);
    m_exper.FitNameColumn(width);
    info->setGeometry(0, h + e, width, std::max(0, height - h - e));
    m_info.FitValueColumn(width);
}

// ---- display -----------------------------------------------------------------------------------------

void CExperView::SetConfigValue(int row, const std::string& text, bool warning)
{
    m_config.QuickSetText(1, row, text);
    // The colour is set on every call, so a value shown normally after a red one does not stay
    // red.
    if (warning)
        m_config.SetValueWarning(row);
    else
        m_config.SetValueNormal(row);
    m_config.RedrawAll();
}

void CExperView::RefillExperimentGrid()
{
    // AddExperimentRow appends below the rows present, so the grid must be empty before the loop.
    m_exper.SetNumberRows(0);
    for (int i = 0; i < MainExperimentList().GetExperimentCount(); ++i)
        AddExperimentRow(i);
    ShowCurrentExperimentName();
    // The descriptors shown are the current experiment's: a pane made anew (a layout reset, Expand)
    // showed an empty list under a current experiment that has some.
    const int current = MainExperimentList().GetCurrentExperimentIndex();
    if (current >= 0) {
        // The selection itself is left alone: this marks the row and fills its descriptors,
        // without posting a change of experiment.
        m_exper.HighlightRow(current);
        FillDescriptorGrid();
    } else {
        m_info.SetNumberRows(0);
    }
}

void CExperView::AddExperimentRow(int i)
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetExperiment(i);
    // A missing entry gets no row. Row and list index agree as long as none is missing, and a
    // click on the grid passes its row on as the experiment index.
    if (!e)
        return;
    const int row = m_exper.GetNumberRows();
    m_exper.SetNumberRows(row + 1);
    m_exper.QuickSetText(0, row, e->m_name);
    // The experiment's stored count is shown here; UpdateSessionCount later writes the size of the
    // current experiment's session list into the same cell.
    m_exper.QuickSetText(1, row, std::to_string(e->m_sessionCount));
    m_exper.QuickSetText(2, row, CreationDateText(*e));
    m_exper.QuickSetText(3, row, ProgramVersionText(e->m_programVersion));
    const bool current = i == list.GetCurrentExperimentIndex();
    for (int c = 0; c < 4; ++c) {
        m_exper.SetCellBackColor(c, row, UGExperGrid::kBackColor);
        m_exper.SetCellTextColor(c, row, current ? RGB(255, 0, 0) : RGB(0, 0, 0));
    }
    // All name cells are marked editable; UGExperGrid::OnEditStart then restricts editing to the
    // current experiment.
    m_exper.SetCellEditable(0, row, true);
    m_exper.RedrawAll();
}

void CExperView::ShowCurrentExperimentName()
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e) {
        SetConfigValue(1, "N/A", false);
        SetConfigValue(2, "N/A", false);
        return;
    }
    // The current experiment is shown in red here, matching its red row in the experiment grid.
    SetConfigValue(1, e->m_name, true);
    ShowCurrentOverlayName();
}

void CExperView::ShowCurrentOverlayName()
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    const int overlay = list.GetCurrentOverlayIndex();
    // The overlay index can be -1 or lie past the end of this experiment's list, so it is checked
    // on both sides before it is used. Experiments before 4.1.2 show "N/A" in any case.
    if (e && e->IsVersionAtLeast_4_1_2() && overlay >= 0 && overlay < static_cast<int>(e->m_overlays.size()))
        SetConfigValue(2, e->m_overlays[static_cast<std::size_t>(overlay)].GetName(), true);
    else
        SetConfigValue(2, "N/A", false);
}

void CExperView::HighlightExperimentRow(int i)
{
    // HighlightRow drops the widget's current cell, so it must run before setCurrentCell; the
    // other way round the row would lose its selection again.
    m_exper.HighlightRow(i);
    // An index outside the grid is accepted: no cell becomes current, and the descriptors are
    // still refilled.
    if (QTableWidget* t = m_exper.GetWidget(); t && i >= 0 && i < m_exper.GetNumberRows())
        t->setCurrentCell(i, std::max(0, m_exper.GetSideHeadingCount()));
    FillDescriptorGrid();
}

void CExperView::FillDescriptorGrid()
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    // Without a current experiment the rows present are left as they are. Callers that want an
    // empty list set the row count to 0 themselves.
    if (!m_info.GetWidget() || !e)
        return;
    const int n = static_cast<int>(e->m_descriptors.size());
    m_info.SetNumberRows(n);
    m_info.ValueKinds().assign(static_cast<std::size_t>(n), expergrid::kText);
    for (int r = 0; r < n; ++r) {
        const QVX_BasicDescr& d = *e->m_descriptors[static_cast<std::size_t>(r)];
        m_info.QuickSetText(0, r, d.GetName());
        m_info.QuickSetText(1, r, DescriptorValueText(d));
        m_info.QuickSetText(2, r, DescriptorTypeText(d));
        // Descriptor types are numbered one below the expergrid kinds. The kind stored here
        // decides which characters the value editor of this row accepts.
        m_info.ValueKinds()[static_cast<std::size_t>(r)] = d.GetType() + 1;
        for (int c = 0; c < 3; ++c) {
            m_info.SetCellBackColor(c, r, UGExperInfoGrid::kBackColor);
            m_info.SetCellEditable(c, r, c < 2);
        }
    }
    m_info.RedrawAll();
}

// Changes the display alone. The list's current indexes stay as they are; ClearCurrentExperiment
// is the method that resets them.
void CExperView::ClearExperimentDisplay()
{
    m_info.SetNumberRows(0);
    m_exper.ClearHighlight();
    SetConfigValue(1, "N/A", false);
}

void CExperView::ShowNoExperiment() { ClearExperimentDisplay(); }

void CExperView::ShowSessionModeLabel()
{
    IExperPaneHost* host = ExperPaneHost();
    // Outside the Files configuration the label written by UGExperConfigGrid::OnSetup stays.
    if (!host || !host->IsFilesConfiguration())
        return;
    m_config.QuickSetText(0, 1,
                          MainExperimentList().IsViewingOrAnalyzing() ? "Showing Sessions in" : "Adding Sessions to");
    m_config.RedrawAll();
}

void CExperView::ShowRecordingFolder(const std::string& folder)
{
    m_config.QuickSetText(1, 0, NativePath(folder));
    m_config.RedrawAll();
}

void CExperView::UpdateSessionCount()
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e)
        return;
    // The current experiment's index is used as its row, which is why the experiment grid must
    // list the experiments in list order.
    m_exper.QuickSetText(1, list.GetCurrentExperimentIndex(), std::to_string(e->m_sessions.size()));
    m_exper.RedrawAll();
}

void CExperView::ClearCurrentExperiment()
{
    QVX_ExperimentList& list = MainExperimentList();
    // Session and overlay indexes count within the current experiment, so the three are reset
    // together. Left behind, they would point into whichever experiment is selected next.
    list.SetCurrentExperimentIndex(-1);
    list.SetCurrentSessionIndex(-1);
    list.SetCurrentOverlayIndex(-1);
    m_info.SetNumberRows(0);
    m_exper.ClearHighlight();
}

// ---- edits ---------------------------------------------------------------------------------------------

bool CExperView::RenameExperiment(int index, const std::string& name)
{
    // False keeps the name editor open for another text; true ends the edit, also where nothing
    // had to be changed.
    const std::string problem = ExperimentNameProblem(name);
    if (!problem.empty()) {
        Warn(problem, MB_OK);
        return false;
    }
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetExperiment(index);
    // Confirming the unchanged name ends here, before any file is touched.
    if (!e || name == e->m_name)
        return true;
    const bool hasLayout =
        e->IsVersionAtLeast_4_1_2() || e->IsVersion_4_0_0() || e->IsVersion_4_1_0() || e->IsVersion_4_1_1();
    // A version that none of these tests recognises is not renamed: the cell gets the old name
    // back and the edit ends without a message.
    if (!hasLayout) {
        m_exper.QuickSetText(0, index, e->m_name);
        return true;
    }
    IExperPaneHost* host = ExperPaneHost();
    std::string message;
    // The files are renamed first and the model follows, so after a failure m_name still matches
    // the disk. Without a host the count is 8, the highest number of sources a frame can have.
    if (!RenameExperimentFiles(ExperimentsRoot(), *e, name, host ? host->GetVideoSourceCount() : 8, &message)) {
        Warn(message, MB_OK);
        return false;
    }
    // Logged before the assignment, while m_name still holds the old name.
    LogLine(__LINE__, "Experiment \"" + e->m_name + "\" renamed to \"" + name + "\"");
    e->m_name = name;
    SetConfigValue(1, name, true);
    return true;
}

bool CExperView::RenameDescriptor(int index, const std::string& name)
{
    if (name.empty()) {
        Warn("Descriptor name cannot be blank", MB_OK);
        return false;
    }
    QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    // A row without a descriptor ends the edit as done, since keeping the editor open could not
    // help the user.
    if (!e || index < 0 || index >= static_cast<int>(e->m_descriptors.size()))
        return true;
    // The stored name is at most 40 characters: the duplicate test compares what is stored.
    const std::string stored = name.substr(0, QVX_BasicDescr::kMaxNameChars);
    QVX_BasicDescr& d = *e->m_descriptors[static_cast<std::size_t>(index)];
    // Compared after the cut: a 45-character text whose first 40 characters equal the present name
    // changes nothing and writes nothing.
    if (stored == d.GetName())
        return true;
    // The descriptor being renamed is left out. The others are compared with the cut name, so two
    // long names that differ only after the 40th character count as duplicates.
    for (std::size_t k = 0; k < e->m_descriptors.size(); ++k)
        if (static_cast<int>(k) != index && e->m_descriptors[k]->GetName() == stored) {
            Warn("Descriptor with such name already exists for this experiment. Please pick up a different descriptor "
                 "name",
                 MB_OK);
            return false;
        }
    // The writer takes the field from the descriptor: the name is set for the write and taken
    // back when the file refused it, so the experiment never holds what its file does not.
    const std::string before = d.GetName();
    d.SetName(stored);
    std::string error;
    if (!WriteDescriptorName(ExperimentsRoot(), *e, index, &error)) {
        // d refers to the descriptor inside the experiment, so this restores the model itself.
        d.SetName(before);
        LogLine(__LINE__, "The descriptor name was not changed: the experiment file could not be written: " + error);
        Warn("The descriptor name could not be written to the experiment file: " + error);
        return false;  // the editor stays open with the text that was not saved
    }
    return true;
}

bool CExperView::SetDescriptorValue(int index, const std::string& text)
{
    QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e || index < 0 || index >= static_cast<int>(e->m_descriptors.size()))
        return true;
    QVX_BasicDescr& d = *e->m_descriptors[static_cast<std::size_t>(index)];
    // A reference to the owning pointer itself, needed to put the clone back on a refusal. d
    // refers to the object this pointer owns now.
    auto& slot = e->m_descriptors[static_cast<std::size_t>(index)];
    // As for the name: the value is set for the write and the old one comes back on a refusal.
    std::unique_ptr<QVX_BasicDescr> before = d.Clone();
    switch (d.GetType()) {
    // atoi and strtof read up to the first character that does not fit: "12abc" gives 12, and an
    // empty text gives 0.
    case QVX_BasicDescr::kInt: static_cast<QVX_IntDescr&>(d).SetValue(std::atoi(text.c_str())); break;
    case QVX_BasicDescr::kFloat: static_cast<QVX_FloatDescr&>(d).SetValue(std::strtof(text.c_str(), nullptr)); break;
    // Types other than integer and float are taken to be QVX_StringDescr; a new descriptor class
    // needs its own case, or this cast would be wrong.
    default: static_cast<QVX_StringDescr&>(d).SetShortText(text); break;
    }
    std::string error;
    if (!WriteDescriptorValue(ExperimentsRoot(), *e, index, &error)) {
        // Moving the clone in destroys the changed descriptor, so d dangles from here on and must
        // not be used.
        slot = std::move(before);
        LogLine(__LINE__, "The descriptor value was not changed: the experiment file could not be written: " + error);
        Warn("The descriptor value could not be written to the experiment file: " + error);
        return false;  // the editor stays open with the text that was not saved
    }
    return true;
}

// ---- commands -------------------------------------------------------------------------------------------

bool CExperView::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    // Built once, on the first call. A command needs its entry here as well as its button in
    // CExperPane::LoadToolbar.
    static const ui::CommandMap<CExperView> kCommands{
        ui::CommandEntry(ID_EXPER_REC_FOLDER, &CExperView::OnRecordingFolder),
        ui::CommandEntry(ID_EXPER_ADD, &CExperView::OnAddExperiment),
        ui::CommandEntry(ID_EXPER_DELETE, &CExperView::OnDeleteExperiment),
        ui::CommandEntry(ID_EXPER_OPTIONS, &CExperView::OnExperimentOptions),
        ui::CommandEntry(ID_EXPER_COMMENT, &CExperView::OnEditComment),
        ui::CommandEntry(ID_EXPER_OVERLAYS, &CExperView::OnOverlays),
        ui::CommandEntry(ID_EXPER_ORIGINAL_OVERLAY, &CExperView::OnRestoreOriginalOverlay),
        ui::CommandEntry(ID_EXPER_CONVERT, &CExperView::OnConvertExperiment),
        ui::UpdateEntry(ID_EXPER_REC_FOLDER, &CExperView::OnUpdateRecordingFolder),
        ui::UpdateEntry(ID_EXPER_ADD, &CExperView::OnUpdateAddExperiment),
        ui::UpdateEntry(ID_EXPER_DELETE, &CExperView::OnUpdateDeleteExperiment),
        ui::UpdateEntry(ID_EXPER_OPTIONS, &CExperView::OnUpdateExperimentOptions),
        ui::UpdateEntry(ID_EXPER_COMMENT, &CExperView::OnUpdateEditComment),
        ui::UpdateEntry(ID_EXPER_OVERLAYS, &CExperView::OnUpdateOverlays),
        ui::UpdateEntry(ID_EXPER_ORIGINAL_OVERLAY, &CExperView::OnUpdateRestoreOriginalOverlay),
        ui::UpdateEntry(ID_EXPER_CONVERT, &CExperView::OnUpdateConvertExperiment)};
    const bool handled = kCommands.Route(*this, id, code, cmdUI);
    // A greyed button says why: the first of the states its update handler reads that holds;
    // an enabled one loses the reason it had.
    if (handled && code == ui::CmdCode::Update && cmdUI && !(cmdUI->enabled && !*cmdUI->enabled))
        cmdUI->SetDisabledReason({});
    // `enabled` is empty until an update handler calls Enable, so greyed means that it holds a
    // value and the value is false. A handler that returned without deciding gets no reason.
    if (handled && code == ui::CmdCode::Update && cmdUI && cmdUI->enabled && !*cmdUI->enabled) {
        const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
        IExperPaneHost* host = ExperPaneHost();
        // First in the chain, because the tests after it concern a present experiment. Adding and
        // choosing a folder work without one. With no experiment and a job running, Delete
        // therefore asks for an experiment.
        if (!e && id != ID_EXPER_ADD && id != ID_EXPER_REC_FOLDER)
            cmdUI->SetDisabledReason("add or select an experiment first");
        else if (id == ID_EXPER_COMMENT && e && e->m_comments.empty())
            cmdUI->SetDisabledReason("the experiment has no comment; its comment is given when the experiment is added");
        else if (id == ID_EXPER_OVERLAYS && e && !e->IsVersionAtLeast_4_1_3())
            cmdUI->SetDisabledReason("the experiment was made by an older version: convert it first");
        else if (JobRunning())
            cmdUI->SetDisabledReason("not while an export or a session update runs");
        else if (host && host->IsLedTestModeOn())
            cmdUI->SetDisabledReason("not while an LED test mode is on");
        else if (host && !host->AreSourcesReady())
            cmdUI->SetDisabledReason("the sources are not ready");
        else
            cmdUI->SetDisabledReason("not while recording");
    }
    return handled;
}

void CExperView::OnRecordingFolder()
{
    IExperPaneHost* host = ExperPaneHost();
    if (!host) {
        NoExperPaneHost();
        return;
    }
    // The host reloads the experiment list when a folder was chosen, so the grid is refilled from
    // it. On cancel the display stays.
    if (host->ChooseRecordingFolder()) {
        ShowRecordingFolder(ExperimentsRoot());
        RefillExperimentGrid();
    }
}

void CExperView::OnAddExperiment()
{
    IExperPaneHost* host = ExperPaneHost();
    if (!host) {
        NoExperPaneHost();
        return;
    }
    // An experiment is a folder inside the recording folder: without one that exists (as an
    // absolute path) the folder would land wherever the program was started from.
    const std::string root = ExperimentsRoot();
    if (!IsUsableDataFolder(root)) {
        LogLine(__LINE__, "No experiment added: the recording folder \"" + NativePath(root) +
                              "\" is not an existing absolute folder");
        Warn(root.empty() ? "No recording folder is chosen. Please choose one with \"Change Recording Folder\" "
                            "before adding an experiment."
                          : "Recording folder \"" + NativePath(root) +
                                "\" doesn't exist. Please choose another one with \"Change Recording Folder\".");
        return;
    }
    CAddNewExperDlg dlg;
    // Past this point the dialog's results are valid; they are read from its members while dlg is
    // still in scope.
    if (dlg.DoModal() != IDOK)
        return;
    QVX_ExperimentList& list = MainExperimentList();
    const CVantorEdition& ed = CurrentEdition();
    NewExperimentRequest request;
    request.name = dlg.m_name;
    // The request gets its own copies of the descriptors, so it shares none with the dialog's
    // lists.
    request.descriptors = CloneDescrList(dlg.m_descriptors);
    request.sessionVars = CloneDescrList(dlg.m_sessionVars);
    request.comment = dlg.m_comments.empty() ? std::string() : dlg.m_comments.front()->GetText();
    // A kind code, not a wavelength count: two wavelengths give 2, three give 1, anything else 0.
    // OnOverlays uses other numbers for the same editions.
    request.photometryKind = ed.IsTwoWavelengthPhotometry() ? 2 : ed.IsThreeWavelengthPhotometry() ? 1 : 0;
    request.programVersion = ProgramVersionBytes();
    request.basedOnOverlay = dlg.m_basedOn == 1;
    request.number = NextExperimentNumber(list);
    // The creation time is local time, taken after the dialog closed.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Filled by position: month, day, year, day of the week, hour, minute, second. GetLocalTime
    // counts the weekday from 0 for Sunday.
    request.created = {now.wMonth, now.wDay, now.wYear, now.wDayOfWeek, now.wHour, now.wMinute, now.wSecond};
    auto e = BuildNewExperiment(request);
    std::string error;
    // Written before anything else changes: on a failure the list, the grids and the open video
    // files are as they were.
    if (!WriteNewExperimentFiles(root, *e, &error)) {
        Warn("Cannot create the experiment: " + error);
        return;
    }
    const std::string n = e->m_name;
    const std::string d = FolderPath(root, n);
    host->CloseAllVideoFiles();
    // Folder "0" holds the master overlay, whose files bear the experiment's name: for an
    // experiment "Maze" this is Overlays/0/Maze.ktst inside its folder.
    const std::string master = JoinPath(d, "Overlays", "0", n + ".ktst");
    std::error_code ec;
    // The form with an error code does not throw; a path that is missing or cannot be read counts
    // as not found, and the experiment falls back to the factory settings.
    const bool fromOverlay = request.basedOnOverlay && std::filesystem::is_regular_file(NativePath(dlg.m_overlaySettingsPath), ec);
    if (request.basedOnOverlay && !fromOverlay)
        Warn("The settings of the selected overlay cannot be found: " + NativePath(dlg.m_overlaySettingsPath) +
             ". The new experiment starts from the factory settings.");
    if (fromOverlay) {
        // The chosen overlay's settings (already loaded into the sources by the picker), its
        // analysis parameters and its experiment's background images become the master overlay's.
        const std::string overlayFolder = JoinPath(d, "Overlays", "0", n);
        // The experiment's own files exist by now, so a failed copy brings a warning and the
        // creation goes on.
        if (!CopyOverlayFile(dlg.m_overlaySettingsPath, master, &error))
            Warn("Cannot write the settings of the new experiment: " + error);
        if (!CopyOverlayFile(dlg.m_overlayAnalysisPath, overlayFolder + ".ktap", &error))
            Warn("Cannot write the analysis parameters of the new experiment: " + error);
        // One image per possible source, numbered from 1. Numbers without a file are passed over,
        // and an empty base skips the loop, since no images were found to copy.
        for (int i = 1; i <= 8 && !dlg.m_overlayImageBase.empty(); ++i) {
            const std::string image = dlg.m_overlayImageBase + std::to_string(i) + ".ktbg";
            if (std::filesystem::is_regular_file(NativePath(image), ec))
                CopyOverlayFile(image, overlayFolder + std::to_string(i) + ".ktbg", nullptr);
        }
    } else {
        // The order matters: SaveSettingsToFile stores what the sources hold, so the factory
        // settings must be in them before the master overlay is written.
        host->RestoreFactorySettings();
        if (!host->SaveSettingsToFile(NativePath(master)))
            Warn("Cannot write the settings of the new experiment to " + NativePath(master));
        // The indexes passed are still those of the experiment that was current before, because
        // the new one is selected at the very end.
        if (!request.basedOnOverlay &&
            !list.WriteAnalysisParams(JoinPath(d, "Overlays", "0", n + ".ktap"), list.GetCurrentExperimentIndex(),
                                      list.GetCurrentOverlayIndex(), &error))
            Warn("Cannot write the analysis parameters of the new experiment: " + error);
    }
    if (IsExperimentEdition()) {
        // The file was written by this program with the six header bytes: read it with them.
        if (!ReadExperiment(list, d, n, JoinPath(d, n + ".ktxf"), JoinPath(d, n + ".ktif"), JoinPath(d, n + ".ktov"), 3,
                            &error)) {
            Warn("Cannot read the new experiment: " + error);
            return;
        }
    }
    LogLine(__LINE__, "Experiment \"" + n + "\" created");
    // The experiment just read is the last of the list, so its index is the count less one.
    AddExperimentRow(list.GetExperimentCount() - 1);
    ShowCurrentExperimentName();
    // The selection follows by message, after this command has returned; the new row turns red
    // then.
    host->PostSelectExperiment(m_exper.GetNumberRows() - 1);
}

void CExperView::OnDeleteExperiment()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    IExperPaneHost* host = ExperPaneHost();
    if (!e)
        return;
    if (!host) {
        NoExperPaneHost();
        return;
    }
    // A source that records writes into the experiment's folder: deleting it would lose the
    // recording under the running recorder.
    if (host->IsAnySourceRecording()) {
        LogLine(__LINE__, "Experiment \"" + e->m_name + "\" not deleted: a source is recording into it");
        Warn("The experiment cannot be deleted while a source is recording into it. Please stop the recording first.");
        return;
    }
    // Everything before this question leaves the experiment untouched, and any answer but Yes ends
    // the command.
    if (Warn("Selected experiment with all files and subfolders will be deleted. Proceed?", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // Windows can refuse to delete files that are open, so the played ones are closed before the
    // folder is removed.
    host->CloseAllVideoFiles();
    const std::string name = e->m_name;
    std::string error;
    if (!DeleteExperimentFolder(ExperimentsRoot(), name, &error)) {
        // The experiment stays listed: what is left of it is still on disk.
        Warn("The experiment could not be deleted completely: " + error);
        return;
    }
    LogLine(__LINE__, "Experiment \"" + name + "\" deleted");
    // The index must be read before ClearCurrentExperiment sets it to -1. After the erase e no
    // longer points to an experiment in the list and must not be used.
    list.m_experiments.erase(list.m_experiments.begin() + list.GetCurrentExperimentIndex());
    list.ClearExperimentMarks();
    ClearCurrentExperiment();
    ShowCurrentExperimentName();
    // The experiments behind the deleted one have moved up by one, so all rows are built anew.
    // With no current experiment this also empties the descriptor list.
    RefillExperimentGrid();
    // Last, so that the frame finds the list and this pane already without the experiment when it
    // clears its own views.
    host->AfterExperimentDeleted();
}

void CExperView::OnExperimentOptions()
{
    CExperOptionsDialog dlg;
    dlg.DoModal();
}

void CExperView::OnEditComment()
{
    CEditCommentDialog dlg;
    dlg.SetCommentKind(0);
    if (dlg.DoModal() != IDOK)
        return;
    // Looked up after the dialog, because a modal dialog runs its own event loop and the pointer
    // is needed only from here on.
    QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e || e->m_comments.empty())
        return;
    QVX_StringDescr& comment = static_cast<QVX_StringDescr&>(*e->m_comments.front());
    // An unchanged comment is not written to the file.
    if (comment.GetText() == dlg.m_comment)
        return;
    // Set for the write, taken back when the file refused it.
    const std::string before = comment.GetText();
    comment.SetText(dlg.m_comment);
    std::string error;
    if (!WriteExperimentComment(ExperimentsRoot(), *e, &error)) {
        comment.SetText(before);
        LogLine(__LINE__, "The experiment comment was not changed: the experiment file could not be written: " + error);
        Warn("The comment could not be written to the experiment file: " + error);
    }
}

void CExperView::OnOverlays()
{
    if (!MainExperimentList().IsAnalyzing()) {
        Warn("Selecting and editing overlays is available in \"Analyze Session Data\" mode only. Please switch from "
             "\"Add New Sessions\" mode to \"Analyze Session Data\" mode",
             MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!CurrentEdition().IsPhotometrySystem() || !MainExperimentList().GetCurrentExperiment())
        return;
    // The source grid lists the experiments of the root first.
    const CVantorEdition& ed = CurrentEdition();
    // The photometry code in this call differs from the one in OnAddExperiment: three wavelengths
    // give 2, two give 3, anything else 1.
    LoadExperimentList(PickerExperimentList(), ExperimentsRoot(),
                       ed.IsThreeWavelengthPhotometry() ? 2 : ed.IsTwoWavelengthPhotometry() ? 3 : 1);
    COverlayDlg dlg;
    dlg.DoModal();
    // The picker's list is filled for this dialog alone and emptied once it has closed.
    PickerExperimentList().ClearExperiments();
}

void CExperView::OnRestoreOriginalOverlay()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    IExperPaneHost* host = ExperPaneHost();
    if (!e || e->m_overlays.empty())
        return;
    if (!host) {
        NoExperPaneHost();
        return;
    }
    // Overlay 0 is the master overlay that OnAddExperiment creates. It is made current before its
    // settings are loaded, so index, label and loaded settings name the same overlay.
    list.SetCurrentOverlayIndex(0);
    const std::string path = OverlaySettingsPath(ExperimentsRoot(), *e, 0);
    SetConfigValue(2, e->m_overlays.front().GetName(), true);
    host->LoadExperimentSettings(NativePath(path));
}

void CExperView::OnConvertExperiment()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    IExperPaneHost* host = ExperPaneHost();
    if (!e)
        return;
    if (!host) {
        NoExperPaneHost();
        return;
    }
    // A version without conversion steps is refused before anything is closed: the played
    // files stay open and the user learns why nothing happened.
    const bool known = e->IsVersion_4_0_0() || e->IsVersion_4_1_0() || e->IsVersion_4_1_1() || e->IsVersionAtLeast_4_1_2();
    if (!known) {
        char text[160];
        std::snprintf(text, sizeof text, "The experiment has version %u.%u.%u, which cannot be converted. It is left unchanged.",
                      static_cast<unsigned>(e->m_versionMajor), static_cast<unsigned>(e->m_versionMinor),
                      static_cast<unsigned>(e->m_versionBuild));
        Warn(text);
        return;
    }
    if (host->IsFilesConfiguration())
        host->CloseAllVideoFiles();
    std::string error;
    bool ok = true;
    // The steps form a chain, each relying on the previous one having raised the version of e.
    // From 4.0.0 all four run; a 4.1.1 experiment enters at ConvertTo_4_1_2, and one at 4.1.3 or
    // later passes through unchanged. The first failure clears ok and skips the rest.
    if (ok && e->IsVersion_4_0_0())
        ok = list.ConvertTo_4_1_0(&error);
    if (ok && e->IsVersion_4_1_0())
        ok = list.ConvertTo_4_1_1(&error);
    if (ok && e->IsVersion_4_1_1())
        ok = list.ConvertTo_4_1_2(&error);
    if (ok && !e->IsVersionAtLeast_4_1_3())
        ok = list.ConvertTo_4_1_3(&error);
    if (!ok)
        Warn("The experiment could not be converted: " + error);
    // Needed after a conversion because the overlay name is shown from version 4.1.2 on; before
    // that the cell read "N/A".
    ShowCurrentOverlayName();
    if (host->IsFilesConfiguration()) {
        // Selected again: the mark is dropped so that the selection does not clear it.
        e->m_mark = 0;
        host->PostSelectExperiment(list.GetCurrentExperimentIndex());
    }
}

namespace {

// Add, recording folder and options: the frame's objects exist, idle, and no job.
void UpdateIdleCommand(ui::CCmdUI* cmdUI, bool needSources)
{
    IExperPaneHost* host = ExperPaneHost();
    // The button is left undecided, not greyed. That is why the commands check for a host
    // themselves.
    if (!host || (needSources && !host->AreSourcesReady()))
        return;
    cmdUI->Enable(host->IsIdle() && !JobRunning());
}

}  // namespace

void CExperView::OnUpdateRecordingFolder(ui::CCmdUI* cmdUI) { UpdateIdleCommand(cmdUI, true); }
void CExperView::OnUpdateAddExperiment(ui::CCmdUI* cmdUI) { UpdateIdleCommand(cmdUI, true); }
// The options do not depend on the sources, so this button is decided even while they are not
// ready.
void CExperView::OnUpdateExperimentOptions(ui::CCmdUI* cmdUI) { UpdateIdleCommand(cmdUI, false); }

void CExperView::OnUpdateDeleteExperiment(ui::CCmdUI* cmdUI)
{
    IExperPaneHost* host = ExperPaneHost();
    if (!MainExperimentList().GetCurrentExperiment() || !host) {
        cmdUI->Enable(FALSE);
        return;
    }
    // Recording into the experiment rules deletion out in both configurations. With cameras the
    // system must also be idle; otherwise a running job is the remaining obstacle.
    if (host->IsAnySourceRecording())
        cmdUI->Enable(FALSE);
    else if (host->IsCamerasConfiguration())
        UpdateIdleCommand(cmdUI, false);
    else
        cmdUI->Enable(!JobRunning());
}

void CExperView::OnUpdateEditComment(ui::CCmdUI* cmdUI)
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    IExperPaneHost* host = ExperPaneHost();
    // Works without a host too: the comment lives in the experiment and its file, so a missing
    // frame does not grey the button.
    cmdUI->Enable(e && !e->m_comments.empty() && !JobRunning() && !(host && host->IsLedTestModeOn()));
}

void CExperView::OnUpdateOverlays(ui::CCmdUI* cmdUI)
{
    if (!IsExperimentEdition())
        return;
    IExperPaneHost* host = ExperPaneHost();
    const bool files = host && host->IsFilesConfiguration();
    // Overlays are offered in the Files configuration alone. Elsewhere the button is hidden and
    // its enabled state is not set.
    cmdUI->Show(files);
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (files)
        cmdUI->Enable(e && e->IsVersionAtLeast_4_1_3() && !JobRunning());
}

void CExperView::OnUpdateRestoreOriginalOverlay(ui::CCmdUI* cmdUI) { cmdUI->Show(FALSE); }

void CExperView::OnUpdateConvertExperiment(ui::CCmdUI* cmdUI)
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    // Offered for any experiment below 4.1.3. Versions without conversion steps are turned away
    // later, in OnConvertExperiment.
    cmdUI->Show(IsExperimentEdition() && e && !e->IsVersionAtLeast_4_1_3());
}

// ---- the pane ------------------------------------------------------------------------------------------

CExperPane::CExperPane() : CNorvPane(kExperPaneId)
{
    // Other editions get the pane without a toolbar, which is why OnCreate asks GetToolbar before
    // using it.
    if (IsExperimentEdition()) {
        SetToolbar(IDR_EXPER_TOOLBAR, "Experiments");
        auto options = std::make_unique<Options>();
        options->m_bShowToolbar = 1;
        options->m_eToolbarPos = 2;  // left
        options->m_bShowLargeIcons = 1;
        SetOptions(std::move(options));
    }
    SetViewClass([](QWidget* parent) { return CExperView::CreateView(parent); });
}

CExperPane::~CExperPane()
{
    // A view attached by another pane in the meantime keeps the global pointer.
    if (m_view && ExperViewWndPtr == m_view)
        ExperViewWndPtr = nullptr;
}

void CExperPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // For null or a view of another class the cast gives null, so both pointers are cleared rather
    // than left on the view attached before.
    m_view = dynamic_cast<CExperView*>(view);
    ExperViewWndPtr = m_view;
}

int CExperPane::OnCreate()
{
    if (CNorvPane::OnCreate() == -1)
        return -1;
    if (GetToolbar()) {
        // 2 is the left side, the same value as m_eToolbarPos in the constructor's options; change
        // both together.
        SetToolbarPosition(2);
        StartToolbarUpdates();
    }
    return 0;
}

bool CExperPane::LoadToolbar(QToolBar* /*toolbar*/, UINT toolbarResourceId)
{
    // False tells the caller that this resource is not the pane's own and no buttons were added.
    if (toolbarResourceId != IDR_EXPER_TOOLBAR)
        return false;
    // The array order is the order of the buttons, and entries with id 0 stand between the groups.
    // Original Overlay is listed although its update handler keeps it hidden.
    static const ToolButton kButtons[] = {
        {ID_EXPER_REC_FOLDER, "Rec Folder", "Change Recording Folder"},
        {0, nullptr, nullptr},
        {ID_EXPER_ADD, "Add Exper", "Add new experiment"},
        {ID_EXPER_DELETE, "Delete Exper", "Delete selected experiment"},
        {0, nullptr, nullptr},
        {ID_EXPER_OVERLAYS, "Overlays", "Edit and select overlays"},
        {ID_EXPER_ORIGINAL_OVERLAY, "Original Overlay", "Restore original overlay for the experiment"},
        {ID_EXPER_OPTIONS, "Options", "Experiment Options"},
        {ID_EXPER_COMMENT, "Comment", "View or edit experiment comment"},
        {0, nullptr, nullptr},
        {ID_EXPER_CONVERT, "Convert", "Convert experiment to its new version with flexible scenes per session"},
    };
    AddToolButtons(kButtons);
    return true;
}
