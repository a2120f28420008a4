/*
 * Runs two modal dialogs over experiment overlays: one switches, adds, deletes, renames and
 * comments the overlays of the current experiment, the other picks an existing overlay whose
 * settings a new experiment can take over. Both work on two shared lists, the main list with the
 * current experiment and a picker list with the experiments of a chosen folder. The grids show
 * rows but pass overlay indexes on, because overlays without a folder on disk get no row. Handlers
 * change files and lists first, then refill the grids and repeat the change in the picker list
 * when it shows the same experiment. Loading and applying a store goes through a registered host.
 */
#include "vantor3/panes/exper/overlaydlg.h"
#include "vantor3/panes/exper/opendialog.h"

#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/experiments/ui/experpaths.h"
#include "vantor3/experiments/ui/overlayedits.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experhost.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/exper/overlayhost.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"

// OpenDialog points this at the running dialog for the length of DoModal and then puts the earlier
// value back. It does not own the dialog.
COverlayDlg* g_pOverlayDlg = nullptr;
COverlaysForSettingsDlg* g_pOverlaysForSettingsDlg = nullptr;

namespace {

// Borrowed pointer, not deleted here. It may be null, so handlers fetch it through OverlayHost()
// and test it before they load or apply anything.
IOverlayHost* g_overlayHost = nullptr;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr unsigned kBackspace = 8;
constexpr unsigned kDelete = 127;

void Warn(const std::string& text, UINT type = MB_OK | MB_ICONWARNING) { ui::CurrentPrompts().MessageBox(text, type); }

// The experiment list selector of the photometry editions (0: none listed).
int EditionSelector()
{
    // The two wavelength editions are asked before the general photometry system, so an edition
    // that answers yes to both still gets its own selector, 2 or 3.
    const CVantorEdition& ed = CurrentEdition();
    if (ed.IsThreeWavelengthPhotometry())
        return 2;
    if (ed.IsTwoWavelengthPhotometry())
        return 3;
    if (ed.IsPhotometrySystem())
        return 1;
    return 0;
}

// The folder the user picks for the experiments to copy or use an overlay from; empty on cancel.
std::string PickExperimentsFolder()
{
    // Cancel and an empty choice both come back as an empty string, so callers have a single test
    // for leaving everything as it was.
    ui::FolderRequest request;
    request.title = "Select folder with experiments:";
    request.initialFolder = NativePath(ExperimentsRoot());
    const std::optional<std::string> chosen = ui::CurrentPrompts().PickFolder(request);
    if (!chosen || chosen->empty())
        return {};
    return FolderPath(*chosen);
}

// Clears the list before it looks at the edition, so with selector 0 the picker ends up empty
// instead of keeping the experiments of the previous folder.
void LoadPickerList(const std::string& folder)
{
    QVX_ExperimentList& picker = PickerExperimentList();
    picker.Clear();
    if (const int selector = EditionSelector())
        LoadExperimentList(picker, folder, selector);
}

QFont TahomaBold()
{
    QFont f("Tahoma");
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

QFont Tahoma()
{
    QFont f("Tahoma");
    f.setPixelSize(13);
    return f;
}

// Shared layout of both overlay grids. Data cells count from 0, while headings use negative
// indexes: row -1 is the heading next to the data and column -1 the side heading. The grid starts
// with no data rows; the fill methods append them.
void SetUpTwoColumns(ui::CGridCtrl& g, int headingRows, int sideColumns, COLORREF heading, COLORREF back)
{
    g.SetHeadingFont(TahomaBold());
    g.SetDefaultFont(Tahoma());
    g.SetHeadingColor(heading);
    g.SetDefaultBackColor(back);
    g.SetSideHeadingCount(sideColumns);
    g.SetHeadingRowCount(headingRows);
    g.SetNumberCols(2);
    g.SetNumberRows(0);
    // Heading rows run from -headingRows up to -1, so two heading rows give the heights of rows -2
    // and -1.
    for (int r = -headingRows; r < 0; ++r)
        g.SetRowHeight(r, 20);
    if (sideColumns > 0)
        g.SetColWidth(-1, 10);
    g.QuickSetText(0, -1, "Overlay Name");
    g.QuickSetText(1, -1, "Overlay Comment");
    g.SetColWidth(0, 200);
    g.SetColWidth(1, 500);
    for (int c = 0; c < 2; ++c)
        g.SetCellAlignment(c, -1, ui::GA_CENTER | ui::GA_VCENTER);
    if (QTableWidget* t = g.GetWidget())
        t->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Does nothing while there is no experiment view, so the dialog also works without the browser.
void ShowCurrentOverlayInBrowser()
{
    if (ExperViewWndPtr)
        ExperViewWndPtr->ShowCurrentOverlayName();
}

// Keeps a grid's comment column as wide as its widget allows whenever the widget is resized.
template <class Grid>
class CommentColumnFitter : public QObject {
public:
    // The widget becomes the parent and deletes this filter along with itself, which is why
    // callers use a bare new. The grid is held by reference and must outlive the widget.
    CommentColumnFitter(Grid& grid, QWidget* widget) : QObject(widget), m_grid(grid) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            if (auto* w = qobject_cast<QWidget*>(watched))
                m_grid.FitCommentColumn(w->width());
        // The resize is only observed: the base class result is passed on, so the widget still
        // handles the event itself.
        return QObject::eventFilter(watched, e);
    }

private:
    Grid& m_grid;
};

// Both sides go through FolderPath, so the comparison is between two paths in the same form. An
// empty first folder matches nothing, not even another empty one.
bool SameFolder(const std::string& a, const std::string& b)
{
    return !a.empty() && FolderPath(a) == FolderPath(b);
}

// The picker list's copy of the current experiment (the same name) while the picker lists the
// experiments root; null otherwise.
QVX_Experiment* PickerCopyOfCurrent(const std::string& pickerFolder)
{
    // The main and picker lists hold separate objects for the same experiment, so a change to one
    // does not show in the other. Handlers use this lookup to repeat a change in the picker. The
    // folder is compared first because an experiment of the same name in another folder is a
    // different one.
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e || !SameFolder(pickerFolder, ExperimentsRoot()))
        return nullptr;
    QVX_ExperimentList& picker = PickerExperimentList();
    for (int i = 0; i < picker.GetExperimentCount(); ++i)
        if (QVX_Experiment* p = picker.GetExperiment(i); p && p->m_name == e->m_name)
            return p;
    return nullptr;
}

// Compares addresses, not names, so it finds the position of exactly this object in the picker
// list, or -1.
int PickerIndexOf(const QVX_Experiment* e)
{
    QVX_ExperimentList& picker = PickerExperimentList();
    for (int i = 0; i < picker.GetExperimentCount(); ++i)
        if (picker.GetExperiment(i) == e)
            return i;
    return -1;
}

}  // namespace

IOverlayHost* OverlayHost() { return g_overlayHost; }
void SetOverlayHost(IOverlayHost* host) { g_overlayHost = host; }

// An empty result means that this overlay cannot be used: the experiment does not exist in the
// picker list or fails the 4.1.3 version test. The overlay index itself is not checked here.
std::string PickerOverlaySettingsPath(const std::string& folder, int experiment, int overlay)
{
    const QVX_Experiment* e = PickerExperimentList().GetExperiment(experiment);
    if (!e || !e->IsVersionAtLeast_4_1_3())
        return {};
    return OverlaySettingsPath(folder, *e, overlay);
}

// ---- UGExperOverlaysGrid ---------------------------------------------------------------------------

std::string UGExperOverlaysGrid::HeadingText()
{
    const CVantorEdition& ed = CurrentEdition();
    if (ed.IsThreeWavelengthPhotometry())
        return "Experiments Created by 3-Wavelength VELTR 2.X.X";
    if (ed.IsTwoWavelengthPhotometry())
        return "Experiments Created by 2-Wavelength Commutator-Based VELTR 2.X.X";
    return "Experiments";
}

bool UGExperOverlaysGrid::IsListed(const QVX_Experiment& e)
{
    // Follows the same order of editions as EditionSelector. An edition that is none of the three
    // lists nothing, so the grid stays empty.
    const CVantorEdition& ed = CurrentEdition();
    if (ed.IsThreeWavelengthPhotometry())
        return e.IsPhotometryV2KindOne();
    if (ed.IsTwoWavelengthPhotometry())
        return e.IsPhotometryV2KindTwo();
    if (ed.IsPhotometrySystem())
        return e.IsProgramVersion_0_5_0to1() || e.IsProgramVersion_0_5_2();
    return false;
}

// Two heading rows and no side heading: row -2 is a title joined across both columns, row -1 holds
// the column names from SetUpTwoColumns.
void UGExperOverlaysGrid::OnSetup()
{
    SetUpTwoColumns(*this, 2, 0, kHeadingColor, kBackColor);
    QuickSetText(0, -2, HeadingText());
    JoinCells(0, -2, 1, -2);
    SetCellAlignment(0, -2, ui::GA_CENTER | ui::GA_VCENTER);
}

// Rows, ids and the current row are reset together. m_ids is indexed by row, so a leftover id or
// current row would point at a different entry after the next fill.
void UGExperOverlaysGrid::UnjoinAllRows()
{
    SetNumberRows(0);
    m_ids.clear();
    m_currentRow = -1;
}

// Rebuilds the rows from the picker list; the folder is used only to check which overlay folders
// exist. Skipped entries leave gaps in the indexes: if experiment 0 is not listed and experiment 1
// has overlays 0 and 2 on disk, row 0 is the title of experiment 1, row 1 its overlay 0 and row 2
// its overlay 2.
void UGExperOverlaysGrid::FillExperiments(const std::string& folder)
{
    UnjoinAllRows();
    QVX_ExperimentList& picker = PickerExperimentList();
    for (int i = 0; i < picker.GetExperimentCount(); ++i) {
        const QVX_Experiment* e = picker.GetExperiment(i);
        if (!e || !IsListed(*e))
            continue;
        AppendExperimentRow(i);
        for (int o = 0; o < static_cast<int>(e->m_overlays.size()); ++o)
            if (OverlayFolderExists(folder, *e, o))
                AppendOverlayRow(i, o);
    }
    RedrawAll();
}

void UGExperOverlaysGrid::AppendExperimentRow(int experiment)
{
    const QVX_Experiment* e = PickerExperimentList().GetExperiment(experiment);
    const int row = GetNumberRows();
    SetNumberRows(row + 1);
    // One id is pushed for each added row, which keeps m_ids in step with the grid. Kind 0 marks
    // an experiment title, and handlers that need an overlay turn it away.
    m_ids.push_back(MakePackedId4x16x12(0, static_cast<std::uint32_t>(experiment), 0));
    QuickSetText(0, row, "\"" + (e ? e->m_name : std::string()) + "\"");
    JoinCells(0, row, 1, row);
    SetCellAlignment(0, row, ui::GA_CENTER | ui::GA_VCENTER);
    SetCellBackColor(0, row, kHeadingColor);
    SetCellTextColor(0, row, kBlack);
    SetCellFont(0, row, Tahoma());
}

// The caller must pass indexes that exist, because the experiment and its overlay are used here
// without a test. FillExperiments checks both before it calls.
void UGExperOverlaysGrid::AppendOverlayRow(int experiment, int overlay)
{
    const QVX_Experiment* e = PickerExperimentList().GetExperiment(experiment);
    const int row = GetNumberRows();
    SetNumberRows(row + 1);
    // Kind 1 marks an overlay row. The experiment index sits in bits 12 to 27 and the overlay
    // index in the low 12 bits: experiment 3 with overlay 2 gives 3 * 4096 + 2 = 12290 below the
    // kind.
    m_ids.push_back(MakePackedId4x16x12(1, static_cast<std::uint32_t>(experiment), static_cast<std::uint32_t>(overlay)));
    const QVX_Overlay& o = e->m_overlays[static_cast<std::size_t>(overlay)];
    QuickSetText(0, row, o.GetName());
    QuickSetText(1, row, o.GetComment());
    for (int c = 0; c < 2; ++c) {
        SetCellAlignment(c, row, ui::GA_LEFT | ui::GA_VCENTER);
        SetCellTextColor(c, row, kOverlayTextColor);
        SetCellBackColor(c, row, kBackColor);
    }
    SetCellFont(0, row, TahomaBold());
    SetCellFont(1, row, Tahoma());
}

// A row out of range, such as -1 when nothing is selected, gives 0. That reads as kind 0, so
// callers that ask for kind 1 treat it like a title row.
PackedId UGExperOverlaysGrid::GetRowId(int row) const
{
    return row >= 0 && row < static_cast<int>(m_ids.size()) ? m_ids[static_cast<std::size_t>(row)] : 0;
}

// Compares the whole id including kind 1, so the title row of an experiment is not mistaken for
// its overlay 0. Returns -1 when the overlay has no row.
int UGExperOverlaysGrid::FindOverlayRow(int experiment, int overlay) const
{
    const PackedId wanted =
        MakePackedId4x16x12(1, static_cast<std::uint32_t>(experiment), static_cast<std::uint32_t>(overlay));
    for (std::size_t r = 0; r < m_ids.size(); ++r)
        if (m_ids[r] == wanted)
            return static_cast<int>(r);
    return -1;
}

// Rewrites the two texts in place, without a refill, so the current row and the row order survive
// an edit made in the other grid.
void UGExperOverlaysGrid::UpdateOverlayRow(int experiment, int overlay)
{
    const int row = FindOverlayRow(experiment, overlay);
    const QVX_Experiment* e = PickerExperimentList().GetExperiment(experiment);
    if (row < 0 || !e || overlay >= static_cast<int>(e->m_overlays.size()))
        return;
    QuickSetText(0, row, e->m_overlays[static_cast<std::size_t>(overlay)].GetName());
    QuickSetText(1, row, e->m_overlays[static_cast<std::size_t>(overlay)].GetComment());
    RedrawAll();
}

void UGExperOverlaysGrid::HighlightEntry(int experiment, int overlay, bool chosen)
{
    // An overlay that is not listed has no row, for instance after the folder was changed, and the
    // call then has no effect.
    const int row = FindOverlayRow(experiment, overlay);
    if (row < 0)
        return;
    for (int c = 0; c < 2; ++c)
        SetCellTextColor(c, row, chosen ? kRed : kBlack);
    RedrawAll();
}

// Gives the comment column what the name column and the scroll bar leave, but at least 50. With a
// name column of 200 and a bar of 17, a width of 700 gives 483, while 240 would give 23 and is
// raised to 50.
void UGExperOverlaysGrid::FitCommentColumn(int width)
{
    SetColWidth(1, std::max(50, width - GetColWidth(0) - GetVScrollBarWidth()));
}

// Heading rows have negative indexes and are ignored. The row is stored before its kind is tested,
// so clicking an experiment title also moves the current row, and the manager hears of overlay
// rows alone.
void UGExperOverlaysGrid::OnLClicked(int /*col*/, int row)
{
    if (row < 0 || row >= GetNumberRows())
        return;
    m_currentRow = row;
    if (PackedIdKind(GetRowId(row)) == 1 && m_manager)
        m_manager->OnSourceOverlaySelected(row);
}

// ---- UGOverlaysGrid --------------------------------------------------------------------------------

bool OverlayEditAccepts(int col, unsigned ch, const std::string& text)
{
    // These two keys pass before the length test; otherwise a text that has reached its limit
    // could not be shortened.
    if (ch == kBackspace || ch == kDelete)
        return true;
    // The text is measured before the key is added, so one character below the limit still accepts
    // a key and a text at the limit accepts no more. size() counts bytes.
    return text.size() < (col == 0 ? QVX_Overlay::kMaxNameChars : QVX_Overlay::kMaxCommentChars);
}

void UGOverlaysGrid::OnSetup()
{
    // One heading row, and one side column for the marker of the current overlay.
    SetUpTwoColumns(*this, 1, 1, kHeadingColor, kBackColor);
    QFont heading("Tahoma");
    heading.setPixelSize(13);
    heading.setBold(true);
    SetHeadingFont(heading);
    QuickSetText(-1, -1, "");
}

// Shows the current experiment's overlays that have a folder on disk and records the overlay index
// of each row. If overlay 1 has no folder, rows 0 and 1 stand for overlays 0 and 2. Rows are built
// anew, so callers that want a selected row call SelectOverlay afterwards.
void UGOverlaysGrid::Fill()
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    // The old rows and their mapping go before the test for an experiment, so without a current
    // experiment the grid is empty rather than out of date.
    SetNumberRows(0);
    m_overlayOfRow.clear();
    if (!e) {
        RedrawAll();
        return;
    }
    const std::string root = list.m_rootFolder;
    for (int o = 0; o < static_cast<int>(e->m_overlays.size()); ++o) {
        if (!OverlayFolderExists(root, *e, o))
            continue;
        const int row = GetNumberRows();
        SetNumberRows(row + 1);
        m_overlayOfRow.push_back(o);
        QuickSetText(0, row, e->m_overlays[static_cast<std::size_t>(o)].GetName());
        QuickSetText(1, row, e->m_overlays[static_cast<std::size_t>(o)].GetComment());
        const COLORREF text = o == list.GetCurrentOverlayIndex() ? kRed : kBlack;
        for (int c = 0; c < 2; ++c) {
            SetCellBackColor(c, row, kBackColor);
            SetCellTextColor(c, row, text);
            // Overlay 0 is read-only here. OnDClicked, OnEditStart and OnEditFinish apply the same
            // rule, so a change to it has to be made in all four places.
            SetCellEditable(c, row, o > 0);
        }
        // The current overlay's row carries the marker in the side heading.
        QuickSetText(-1, row, o == list.GetCurrentOverlayIndex() ? ">" : "");
    }
    RedrawAll();
}

// Returns -1 for heading rows and rows past the end. Since overlay 0 is a valid result, callers
// test for >= 0 to accept an overlay and > 0 to accept an editable one.
int UGOverlaysGrid::OverlayOfRow(int row) const
{
    return row >= 0 && row < static_cast<int>(m_overlayOfRow.size()) ? m_overlayOfRow[static_cast<std::size_t>(row)]
                                                                      : -1;
}

// The inverse of OverlayOfRow, found by search; -1 for an overlay that was left out because its
// folder does not exist.
int UGOverlaysGrid::RowOfOverlay(int overlay) const
{
    for (std::size_t r = 0; r < m_overlayOfRow.size(); ++r)
        if (m_overlayOfRow[r] == overlay)
            return static_cast<int>(r);
    return -1;
}

// The table widget counts headings as ordinary cells, so they are added to the position: with one
// heading row and one side column, data row 0 is table cell (1, 1).
void UGOverlaysGrid::SelectOverlay(int overlay)
{
    const int row = RowOfOverlay(overlay);
    if (QTableWidget* t = GetWidget(); t && row >= 0)
        t->setCurrentCell(row + GetHeadingRowCount(), GetSideHeadingCount());
}

// Like the source grid's version, but the side heading takes its share too: 700 less 10, 200 and a
// bar of 17 leaves 473.
void UGOverlaysGrid::FitCommentColumn(int width)
{
    SetColWidth(1, std::max(50, width - GetColWidth(-1) - GetColWidth(0) - GetVScrollBarWidth()));
}

void UGOverlaysGrid::OnLClicked(int /*col*/, int row)
{
    // The dialog receives the overlay index, not the row, because the two differ as soon as an
    // overlay is left out.
    if (m_dialog && OverlayOfRow(row) >= 0)
        m_dialog->OnOverlayRowSelected(OverlayOfRow(row));
}

void UGOverlaysGrid::OnDClicked(int col, int row)
{
    if (OverlayOfRow(row) > 0 && (col == 0 || col == 1))
        StartEdit(col, row);
}

// Repeats the test of OnDClicked, so an edit that starts in another way is held to the same
// columns and overlays.
bool UGOverlaysGrid::OnEditStart(int col, int row) { return (col == 0 || col == 1) && OverlayOfRow(row) > 0; }

bool UGOverlaysGrid::OnEditVerify(int col, int /*row*/, unsigned ch, const std::string& text)
{
    return OverlayEditAccepts(col, ch, text);
}

// Hands a finished text to the dialog, which writes it to the experiment. A refused or failed
// rename returns false, as does a cancelled edit.
bool UGOverlaysGrid::OnEditFinish(int col, int row, const std::string& text, bool cancelled)
{
    const int overlay = OverlayOfRow(row);
    if (cancelled || !m_dialog || overlay <= 0)
        return false;
    if (col == 0)
        return m_dialog->RenameOverlay(overlay, text);
    m_dialog->SetOverlayComment(overlay, text);
    return true;
}

// ---- COverlayDlg -----------------------------------------------------------------------------------------

COverlayDlg::COverlayDlg()
{
    m_overlays.SetDialog(this);
    m_sources.SetManager(this);
    // The selection starts on the current overlay, so "Set Overlay as Current" is disabled until
    // another row is chosen.
    m_selected = MainExperimentList().GetCurrentOverlayIndex();
}

COverlayDlg::~COverlayDlg() = default;

int COverlayDlg::DoModal()
{
    // The dialog lives on this stack frame and owns the widgets created below. The member pointers
    // to them are borrowed and are valid only until this function returns.
    QDialog dialog;
    m_dialog = &dialog;
    OpenDialog<COverlayDlg> open(g_pOverlayDlg, this);
    dialog.setModal(true);
    dialog.setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(&dialog);

    auto* existing = new QLabel(QStringLiteral("Existing Overlays for Current Experiment"), &dialog);
    existing->setObjectName(QStringLiteral("1155"));
    layout->addWidget(existing);
    m_overlays.Create(&dialog);
    m_overlays.GetWidget()->setObjectName(QStringLiteral("1148"));
    layout->addWidget(m_overlays.GetWidget(), 1);

    auto* buttons = new QHBoxLayout;
    // The order here is the index into m_buttons, and EnableButton and IsButtonEnabled use the
    // same order for m_enabled. Reordering the entries means changing those two and the
    // connections below.
    static const struct {
        int id;
        const char* text;
    } kButtons[3] = {{kSetCurrent, "Set Overlay as Current"}, {kDelete, "Delete Overlay"}, {kAdd, "Add Selected Overlay"}};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(QString::fromUtf8(kButtons[i].text), &dialog);
        m_buttons[i]->setObjectName(QString::number(kButtons[i].id));
    }
    QObject::connect(m_buttons[0], &QPushButton::clicked, &dialog, [this] { OnSetCurrent(); });
    QObject::connect(m_buttons[1], &QPushButton::clicked, &dialog, [this] { OnDeleteOverlay(); });
    QObject::connect(m_buttons[2], &QPushButton::clicked, &dialog, [this] { OnAddOverlay(); });
    buttons->addWidget(m_buttons[0]);
    buttons->addWidget(m_buttons[1]);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_notice = new QLabel(QStringLiteral("Creating new overlay. Please wait ..."), &dialog);
    m_notice->setObjectName(QStringLiteral("1156"));
    m_notice->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: transparent; font-weight: bold;"));
    layout->addWidget(m_notice);

    auto* addRow = new QHBoxLayout;
    auto* toAdd = new QLabel(QStringLiteral("Select Overlay to Add to Current Experiment"), &dialog);
    toAdd->setObjectName(QStringLiteral("1154"));
    addRow->addWidget(toAdd);
    addRow->addStretch();
    addRow->addWidget(m_buttons[2]);
    layout->addLayout(addRow);
    m_sources.Create(&dialog);
    m_sources.GetWidget()->setObjectName(QStringLiteral("1152"));
    layout->addWidget(m_sources.GetWidget(), 1);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Current Folder:"), &dialog));
    m_folderLabel = new QLabel(&dialog);
    m_folderLabel->setObjectName(QStringLiteral("1160"));
    folderRow->addWidget(m_folderLabel, 1);
    auto* change = new QPushButton(QStringLiteral("Change Folder ..."), &dialog);
    change->setObjectName(QStringLiteral("1157"));
    QObject::connect(change, &QPushButton::clicked, &dialog, [this] { OnChangeFolder(); });
    folderRow->addWidget(change);
    layout->addLayout(folderRow);
    auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    new CommentColumnFitter<UGOverlaysGrid>(m_overlays, m_overlays.GetWidget());
    new CommentColumnFitter<UGExperOverlaysGrid>(m_sources, m_sources.GetWidget());
    // Enter finishes an edit in the grids; it presses no button.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        b->setAutoDefault(false);
    // Comes after the widgets are built, since it fills the grids and sets the title, tooltips and
    // button states on them, and before the modal loop shows them.
    OnInitDialog();
    dialog.resize(760, 560);
    const int answer = RunModalDialog(dialog);
    // The widgets are destroyed with the local dialog, so the borrowed pointers are cleared. The
    // other methods test them for null and keep working on the lists without a window.
    m_dialog = nullptr;
    m_notice = nullptr;
    m_folderLabel = nullptr;
    for (QPushButton*& b : m_buttons)
        b = nullptr;
    return answer;
}

void COverlayDlg::OnInitDialog()
{
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    // The picker list is not loaded here; the source grid shows what it already holds. It must
    // therefore have been loaded from the experiments root, because the overlay folders are looked
    // up there.
    m_currentFolder = ExperimentsRoot();
    // A starting width until the first resize event, when CommentColumnFitter sets the real one.
    m_overlays.FitCommentColumn(700);
    m_overlays.Fill();
    m_sources.FitCommentColumn(700);
    m_sources.FillExperiments(m_currentFolder);
    const std::string name = e ? e->m_name : std::string();
    m_caption = "Overlays for Experiment \"" + name + "\"";
    if (m_dialog)
        m_dialog->setWindowTitle(QString::fromStdString(m_caption));
    m_overlays.SelectOverlay(list.GetCurrentOverlayIndex());
    // DoModal creates the three buttons together, so testing the first one covers them all.
    if (m_buttons[0]) {
        m_buttons[2]->setToolTip(QString::fromStdString("Add new overlay to the experiment \"" + name +
                                                        "\" based on the selected overlay below"));
        m_buttons[1]->setToolTip(QString::fromStdString("Delete overlay from the experiment \"" + name + "\""));
        m_buttons[0]->setToolTip(QString::fromStdString("Make selected overlay as current for the experiment \"" +
                                                        name + "\""));
    }
    if (m_folderLabel)
        m_folderLabel->setText(QString::fromStdString(NativePath(m_currentFolder)));
    if (m_notice)
        m_notice->hide();
    EnableButton(kAdd, false);
    EnableButton(kDelete, false);
    EnableButton(kSetCurrent, false);
    const int current = list.GetCurrentOverlayIndex();
    // With no current overlay all three buttons stay disabled. Otherwise, with overlay 2 both
    // current and selected, Delete is enabled and Set Current is not.
    if (current >= 0) {
        EnableButton(kDelete, m_selected > 0);
        EnableButton(kSetCurrent, m_selected >= 0 && m_selected != current);
    }
}

bool COverlayDlg::IsButtonEnabled(int id) const
{
    switch (id) {
    // Answers from m_enabled and not from the widgets, so the state can be asked for when no
    // window exists.
    case kSetCurrent: return m_enabled[0];
    case kDelete: return m_enabled[1];
    case kAdd: return m_enabled[2];
    default: return false;
    }
}

void COverlayDlg::EnableButton(int id, bool on)
{
    // Maps the id to its slot in m_buttons and m_enabled; an unknown id gives -1 and is ignored.
    const int i = id == kSetCurrent ? 0 : id == kDelete ? 1 : id == kAdd ? 2 : -1;
    if (i < 0)
        return;
    m_enabled[i] = on;
    if (m_buttons[i])
        m_buttons[i]->setEnabled(on);
}

// Hides the buttons and shows the notice. Each path that leaves a handler after this call must go
// through SetIdle, or the buttons stay hidden.
void COverlayDlg::SetBusy(const char* notice)
{
    for (QPushButton* b : m_buttons)
        if (b)
            b->hide();
    if (m_notice) {
        m_notice->setText(QString::fromUtf8(notice));
        m_notice->show();
        // Draws the notice at once. The work that follows runs on the UI thread, so a normal paint
        // request would wait until that work is over.
        m_notice->repaint();
    }
}

// Brings the buttons back into view without touching their enabled state; handlers call
// UpdateButtons afterwards when the selection or the current overlay may have changed.
void COverlayDlg::SetIdle()
{
    for (QPushButton* b : m_buttons)
        if (b)
            b->show();
    if (m_notice)
        m_notice->hide();
}

// Overlay 0 cannot be deleted, and the current overlay cannot be made current again. With overlay
// 0 current, selecting 0 disables both buttons and selecting 2 enables both. The Add button
// depends on the source grid and is left alone.
void COverlayDlg::UpdateButtons()
{
    const int current = MainExperimentList().GetCurrentOverlayIndex();
    EnableButton(kDelete, m_selected > 0);
    EnableButton(kSetCurrent, m_selected >= 0 && m_selected != current);
}

void COverlayDlg::OnOverlayRowSelected(int overlay)
{
    m_selected = overlay;
    if (overlay >= 0)
        UpdateButtons();
}

void COverlayDlg::OnSourceOverlaySelected(int row)
{
    const PackedId id = m_sources.GetRowId(row);
    if (PackedIdKind(id) != 1)
        return;
    QVX_ExperimentList& picker = PickerExperimentList();
    const int experiment = static_cast<int>(PackedIdBits12To27(id));
    const int overlay = static_cast<int>(PackedIdLow12(id));
    picker.SetCurrentExperimentIndex(experiment);
    const QVX_Experiment* e = picker.GetExperiment(experiment);
    // Sources that fail the version test can be clicked but not added. OnAddOverlay tests this
    // again before it copies.
    if (e && e->IsVersionAtLeast_4_1_3()) {
        picker.SetCurrentOverlayIndex(overlay);
        EnableButton(kAdd, true);
    } else {
        EnableButton(kAdd, false);
    }
}

void COverlayDlg::OnSetCurrent()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    const int old = list.GetCurrentOverlayIndex();
    // The conditions and the host are checked before SetBusy, so these early returns have no busy
    // state to undo.
    if (!e || m_selected < 0 || m_selected >= static_cast<int>(e->m_overlays.size()) || m_selected == old)
        return;
    IOverlayHost* host = OverlayHost();
    if (!host) {
        NoExperPaneHost();
        return;
    }
    SetBusy("Applying selected overlay as current. Please wait ...");
    const std::string path = OverlaySettingsPath(list.m_rootFolder, *e, m_selected);
    // Both flags cover the trial load and the applying that follows, and are cleared below whether
    // or not the store loads.
    list.SetLoadingOverlay(true);
    list.SetApplyingOverlay(true);
    if (host->LoadOverlayStore(NativePath(path))) {
        // The index moves only after the store has loaded, so a store that is turned down leaves
        // the previous overlay current. It has to be set before Fill, which reads it to place the
        // red text and the marker.
        list.SetCurrentOverlayIndex(m_selected);
        // The store passed the overlay check above; now it is applied to the sources.
        list.SetLoadingSettings(true);
        host->ApplyOverlaySettings(NativePath(path), true);
        list.SetLoadingSettings(false);
        m_overlays.Fill();
        m_overlays.SelectOverlay(m_selected);
        ShowCurrentOverlayInBrowser();
        host->ReadCurrentOverlayFiles();
    }
    list.SetLoadingOverlay(false);
    list.SetApplyingOverlay(false);
    // Runs after a failed load as well, once the flags are cleared.
    host->ReopenCurrentSession();
    SetIdle();
    UpdateButtons();
}

// Applies the stored settings of the current overlay again after OnAddOverlay has loaded another
// overlay's store. Does nothing without an experiment, a host or a settings path.
void COverlayDlg::ApplyCurrentOverlayAgain()
{
    QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    IOverlayHost* host = OverlayHost();
    if (!e || !host)
        return;
    const std::string path = OverlaySettingsPath(list.m_rootFolder, *e, list.GetCurrentOverlayIndex());
    if (path.empty())
        return;
    list.SetLoadingSettings(true);
    host->ApplyOverlaySettings(NativePath(path), false);
    list.SetLoadingSettings(false);
    host->ReopenCurrentSession();
}

void COverlayDlg::OnAddOverlay()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_ExperimentList& picker = PickerExperimentList();
    // The source is read from the grid's current row, not from the picker's current indexes. With
    // no row selected the id is 0, so the kind test below ends the call.
    const PackedId id = m_sources.GetRowId(m_sources.GetCurrentRow());
    const int sourceIndex = static_cast<int>(PackedIdBits12To27(id));
    const int sourceOverlay = static_cast<int>(PackedIdLow12(id));
    const QVX_Experiment* source = picker.GetExperiment(sourceIndex);
    if (PackedIdKind(id) != 1 || !source || !source->IsVersionAtLeast_4_1_3() ||
        sourceOverlay >= static_cast<int>(source->m_overlays.size()) || !list.GetCurrentExperiment())
        return;
    IOverlayHost* host = OverlayHost();
    if (!host) {
        NoExperPaneHost();
        return;
    }
    SetBusy("Creating new overlay. Please wait ...");
    // The source store must load here: an overlay this system cannot use is not copied.
    list.SetLoadingOverlay(true);
    const bool loaded = host->LoadOverlayStore(NativePath(OverlaySettingsPath(m_currentFolder, *source, sourceOverlay)));
    list.SetLoadingOverlay(false);
    if (!loaded) {
        SetIdle();
        return;
    }
    std::string error;
    const int added = AddOverlayCopy(list, m_currentFolder, *source, sourceOverlay, &error);
    // A negative result means that nothing was added and error holds the reason. Both outcomes
    // continue to the restore below, because the source store was loaded before the copy.
    if (added < 0) {
        Warn("The overlay could not be added: " + error);
    } else {
        m_overlays.Fill();
        m_overlays.SelectOverlay(list.GetCurrentOverlayIndex());
        if (QVX_Experiment* copy = PickerCopyOfCurrent(m_currentFolder)) {
            // The picker holds its own copy of this experiment, so the new overlay, the last one
            // in the main list, is appended there too. Without this the source grid would not list
            // it.
            copy->m_overlays.push_back(list.GetCurrentExperiment()->m_overlays.back());
            // Refilling resets the current row and can move the source. If the current experiment
            // takes rows 0 to 2 and the source is in row 4, the new overlay takes row 3 and the
            // source moves to row 5, so it is searched by id.
            m_sources.FillExperiments(m_currentFolder);
            // The selection of the source stays on the row it was.
            const int row = m_sources.FindOverlayRow(sourceIndex, sourceOverlay);
            if (row >= 0)
                m_sources.ClickCell(0, row);
        }
    }
    // The source store was loaded into the sources: the current overlay's settings come back.
    ApplyCurrentOverlayAgain();
    SetIdle();
    UpdateButtons();
}

void COverlayDlg::OnDeleteOverlay()
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    // Overlay 0 is refused here as well as through the disabled button; it is the one that takes
    // over when the current overlay is deleted.
    if (!e || m_selected <= 0 || m_selected >= static_cast<int>(e->m_overlays.size()))
        return;
    IOverlayHost* host = OverlayHost();
    if (!host) {
        NoExperPaneHost();
        return;
    }
    SetBusy("Deleting overlay. Please wait ...");
    // The index and the comparison with the current overlay are taken before the deletion, because
    // m_selected is reassigned below and the list may change its current index.
    const int deleted = m_selected;
    const bool wasCurrent = deleted == list.GetCurrentOverlayIndex();
    std::string error;
    if (!::DeleteOverlay(list, deleted, &error)) {
        Warn("The overlay could not be deleted: " + error);
        SetIdle();
        return;
    }
    // Deleting the current overlay means that its settings no longer apply, so those of overlay 0
    // are applied and its files read. Deleting another overlay leaves the applied settings alone
    // and just drops the selection.
    if (wasCurrent) {
        ShowCurrentOverlayInBrowser();
        m_selected = 0;
        const std::string master = OverlaySettingsPath(list.m_rootFolder, *e, 0);
        host->ApplyOverlaySettings(NativePath(master), false);
        host->ReadCurrentOverlayFiles();
    } else {
        m_selected = -1;
    }
    m_overlays.Fill();
    if (QVX_Experiment* copy = PickerCopyOfCurrent(m_currentFolder)) {
        // The picker copy was loaded separately and may hold fewer overlays, so the index is
        // checked against it. Erasing moves later overlays down by one: after deleting 1, the
        // former 2 is 1.
        if (deleted < static_cast<int>(copy->m_overlays.size()))
            copy->m_overlays.erase(copy->m_overlays.begin() + deleted);
        m_sources.FillExperiments(m_currentFolder);
        // The refill has cleared the current row of the source grid, so there is no source left to
        // add.
        EnableButton(kAdd, false);
    }
    SetIdle();
    UpdateButtons();
    EnableButton(kDelete, false);
}

void COverlayDlg::OnChangeFolder()
{
    const std::string folder = PickExperimentsFolder();
    if (folder.empty())
        return;
    // From now on paths of source overlays are built from this folder. If it is not the
    // experiments root, PickerCopyOfCurrent returns null and edits are no longer repeated in the
    // source grid.
    m_currentFolder = folder;
    // The row ids are indexes into the picker list, so the rows are removed before that list is
    // replaced.
    m_sources.UnjoinAllRows();
    LoadPickerList(folder);
    m_sources.FillExperiments(folder);
    EnableButton(kAdd, false);
    if (m_folderLabel)
        m_folderLabel->setText(QString::fromStdString(NativePath(folder)));
}

// Checks the name, renames through the experiment's files, and then updates the places that show
// it: the browser if the overlay is current, and the picker copy if there is one. Returns false,
// after a message, when the name is refused or the rename fails; the displays are then left alone.
bool COverlayDlg::RenameOverlay(int overlay, const std::string& text)
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || overlay < 0 || overlay >= static_cast<int>(e->m_overlays.size()))
        return false;
    const std::string problem = OverlayNameProblem(*e, overlay, text);
    if (!problem.empty()) {
        Warn(problem, MB_OK);
        return false;
    }
    std::string error;
    // The leading :: is needed: inside the class the plain name finds this member function, which
    // hides the free function that does the work.
    if (!::RenameOverlay(list.m_rootFolder, *e, overlay, text, &error)) {
        Warn("The overlay could not be renamed: " + error);
        return false;
    }
    if (overlay == list.GetCurrentOverlayIndex())
        ShowCurrentOverlayInBrowser();
    if (QVX_Experiment* copy = PickerCopyOfCurrent(m_currentFolder);
        copy && overlay < static_cast<int>(copy->m_overlays.size())) {
        copy->m_overlays[static_cast<std::size_t>(overlay)].SetName(text);
        m_sources.UpdateOverlayRow(PickerIndexOf(copy), overlay);
    }
    return true;
}

// Same course as RenameOverlay: the comment is written first, and the picker copy and its row
// follow only when that succeeded.
void COverlayDlg::SetOverlayComment(int overlay, const std::string& text)
{
    QVX_ExperimentList& list = MainExperimentList();
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || overlay < 0 || overlay >= static_cast<int>(e->m_overlays.size()))
        return;
    std::string error;
    if (!::SetOverlayComment(list.m_rootFolder, *e, overlay, text, &error)) {
        Warn("The overlay comment could not be written: " + error);
        return;
    }
    if (QVX_Experiment* copy = PickerCopyOfCurrent(m_currentFolder);
        copy && overlay < static_cast<int>(copy->m_overlays.size())) {
        copy->m_overlays[static_cast<std::size_t>(overlay)].SetComment(text);
        m_sources.UpdateOverlayRow(PickerIndexOf(copy), overlay);
    }
}

// ---- COverlaysForSettingsDlg ------------------------------------------------------------------------------

COverlaysForSettingsDlg::~COverlaysForSettingsDlg() { PickerExperimentList().ClearExperiments(); }

int COverlaysForSettingsDlg::DoModal()
{
    // As in COverlayDlg, the widgets belong to this local dialog, and the member pointers to them
    // are cleared before it goes away.
    QDialog dialog;
    m_dialog = &dialog;
    OpenDialog<COverlaysForSettingsDlg> open(g_pOverlaysForSettingsDlg, this);
    dialog.setModal(true);
    dialog.setSizeGripEnabled(true);
    dialog.setWindowTitle(QStringLiteral("Select Overlay"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* folderRow = new QHBoxLayout;
    m_folderLabel = new QLabel(QStringLiteral("Current Folder:"), &dialog);
    m_folderLabel->setObjectName(QStringLiteral("1158"));
    folderRow->addWidget(m_folderLabel, 1);
    auto* change = new QPushButton(QStringLiteral("Change Folder ..."), &dialog);
    change->setObjectName(QStringLiteral("1157"));
    QObject::connect(change, &QPushButton::clicked, &dialog, [this] { OnChangeFolder(); });
    folderRow->addWidget(change);
    layout->addLayout(folderRow);
    m_grid.Create(&dialog);
    m_grid.GetWidget()->setObjectName(QStringLiteral("1154"));
    layout->addWidget(m_grid.GetWidget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* use = new QPushButton(QStringLiteral("Use Selected Overlay"), &dialog);
    use->setObjectName(QStringLiteral("1144"));
    // Closes with accept only when the selected overlay could be used; otherwise the dialog stays
    // open for another choice. Capturing the local dialog by reference works because the button
    // belongs to it.
    QObject::connect(use, &QPushButton::clicked, &dialog, [this, &dialog] {
        if (OnUseSelectedOverlay())
            dialog.accept();
    });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(use);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    new CommentColumnFitter<UGExperOverlaysGrid>(m_grid, m_grid.GetWidget());
    OnInitDialog();
    dialog.resize(720, 480);
    const int answer = RunModalDialog(dialog);
    m_dialog = nullptr;
    m_folderLabel = nullptr;
    return answer;
}

void COverlaysForSettingsDlg::OnInitDialog()
{
    QVX_ExperimentList& picker = PickerExperimentList();
    m_currentFolder = ExperimentsRoot();
    m_grid.FitCommentColumn(680);
    m_grid.FillExperiments(m_currentFolder);
    // The picker list remembers its current experiment and overlay, so the dialog opens with that
    // entry in red if it has a row.
    const int experiment = picker.GetCurrentExperimentIndex();
    const int overlay = picker.GetCurrentOverlayIndex();
    m_grid.HighlightEntry(experiment, overlay, true);
    const std::string path = PickerOverlaySettingsPath(m_currentFolder, experiment, overlay);
    // The overload with an error code does not throw; a file that cannot be examined counts as
    // missing, and no path is preselected.
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(NativePath(path), ec))
        m_selectedSettingsPath = path;
}

bool COverlaysForSettingsDlg::OnUseSelectedOverlay()
{
    const PackedId id = m_grid.GetRowId(m_grid.GetCurrentRow());
    const int experiment = static_cast<int>(PackedIdBits12To27(id));
    const int overlay = static_cast<int>(PackedIdLow12(id));
    // A title row, no selection or an experiment that fails the version test all end in an empty
    // path, which leaves the earlier choice unchanged.
    const std::string path = PackedIdKind(id) == 1 ? PickerOverlaySettingsPath(m_currentFolder, experiment, overlay)
                                                   : std::string();
    if (path.empty())
        return false;
    IOverlayHost* host = OverlayHost();
    if (!host)
        return NoExperPaneHost();
    QVX_ExperimentList& list = MainExperimentList();
    // The picker only asks whether the store can be used here: the new experiment copies the
    // store itself, and the live scene stays as it is until the new experiment is selected.
    list.SetPickingOverlay(true);
    list.SetLoadingOverlay(true);
    // The flags are cleared directly after the load, before the result is tested, so a refused
    // store does not leave them set.
    const bool usable = host->LoadOverlayStore(NativePath(path));
    list.SetLoadingOverlay(false);
    list.SetPickingOverlay(false);
    if (!usable)
        return false;
    QVX_ExperimentList& picker = PickerExperimentList();
    // The old entry is found through the picker's current indexes, so its highlight is removed
    // before they are overwritten below.
    m_grid.HighlightEntry(picker.GetCurrentExperimentIndex(), picker.GetCurrentOverlayIndex(), false);
    m_selectedSettingsPath = path;
    picker.SetCurrentExperimentIndex(experiment);
    picker.SetCurrentOverlayIndex(overlay);
    m_grid.HighlightEntry(experiment, overlay, true);
    // The experiment can be dereferenced here: a non-empty settings path means that
    // PickerOverlaySettingsPath found it under the same index.
    m_selectedAnalysisPath = OverlayAnalysisParamsPath(m_currentFolder, *picker.GetExperiment(experiment), overlay);
    return true;
}

void COverlaysForSettingsDlg::OnChangeFolder()
{
    const std::string folder = PickExperimentsFolder();
    if (folder.empty())
        return;
    m_currentFolder = folder;
    // Loading comes before filling, because the grid takes its rows from the picker list.
    // FillExperiments itself removes the old rows.
    LoadPickerList(folder);
    m_grid.FillExperiments(folder);
    if (m_folderLabel)
        m_folderLabel->setText(QString::fromStdString("Current Folder: " + NativePath(folder)));
}
