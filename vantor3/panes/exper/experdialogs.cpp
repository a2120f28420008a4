/*
 * Builds and runs the modal dialogs for creating an experiment, editing its comments, setting
 * options, entering session values, renaming and choosing a grouping variable. Each DoModal makes
 * a QDialog on the stack, fills it from the dialog object's members or the current experiment, and
 * connects widget signals that copy input back into members. The OK handlers therefore work on
 * members, not on widgets, and results are read from the dialog object once DoModal has returned
 * IDOK. Where input must be checked, the dialog closes only after the check passes; elsewhere OK
 * closes it at once. Much of the data comes from shared state: the main and picker experiment
 * lists, the current edition, and a pane host that may be null.
 */
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/opendialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/notyetconnected.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/experiments/ui/experedits.h"
#include "vantor3/panes/exper/experhost.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/exper/overlaydlg.h"
#include "vantor3/experiments/ui/experpaths.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/sourceglobals.h"

// One pointer per dialog class, null until used. DoModal hands its pointer, together with this, to
// a local OpenDialog object that lives until DoModal returns.
CAddNewExperDlg* g_pAddNewExperDlg = nullptr;
CEditCommentDialog* g_pEditCommentDlg = nullptr;
CExperOptionsDialog* g_pExperOptionsDlg = nullptr;
CEnterTrialDescrValuesDialog* g_pEnterTrialDescrValuesDlg = nullptr;
CRenameExperDialog* g_pRenameExperDlg = nullptr;
CSelectDescrForGroupDlg* g_pSelectDescrForGroupDlg = nullptr;

namespace {

void Warn(const std::string& text) { ui::CurrentPrompts().MessageBox(text, MB_OK | MB_ICONWARNING); }

// Cancel is connected here, but OK is handed back unconnected through the ok parameter: each
// caller decides whether a click closes the dialog at once or only after a check. The returned row
// has no parent yet, so the caller must add it to a layout, which then takes ownership.
QHBoxLayout* OkCancelRow(QDialog& dialog, QPushButton** ok)
{
    *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    (*ok)->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(cancel);
    return row;
}

// Turns the COLORREF into a style sheet, so RGB(255, 255, 240) becomes "background-color: rgb(255,
// 255, 240);". This replaces any style sheet the widget had before.
void Colour(QWidget* w, COLORREF c)
{
    w->setStyleSheet(QString("background-color: rgb(%1, %2, %3);").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
}

// Only a text descriptor can lack a value, namely when its text is empty. A number always counts
// as having one, even if nobody has typed it.
bool HasValue(const QVX_BasicDescr& d) { return d.GetType() != QVX_BasicDescr::kString || !d.GetText().empty(); }

}  // namespace

// ---- CAddNewExperDlg ---------------------------------------------------------------------------------

CAddNewExperDlg::CAddNewExperDlg()
{
    m_descriptorGrid.SetDialog(this);
    m_variableGrid.SetDialog(this);
}

CAddNewExperDlg::~CAddNewExperDlg() = default;

// Builds the window, runs it and reports IDOK only if OnBnClickedOk has accepted the input. The
// name, source index and comment reach the members through signal handlers while the user types,
// so OnBnClickedOk never touches the widgets.
int CAddNewExperDlg::DoModal()
{
    QDialog dialog;
    m_dialog = &dialog;
    OpenDialog<CAddNewExperDlg> open(g_pAddNewExperDlg, this);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("Add New Experiment"));
    auto* layout = new QVBoxLayout(&dialog);

    layout->addWidget(new QLabel(QStringLiteral("Experiment Name:"), &dialog));
    auto* name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("1106"));
    name->setMaxLength(40);
    // textEdited fires for typing but not for setText, so putting back the filtered text does not
    // call this handler again. Each byte is tested together with the number of bytes kept so far,
    // which lets the rule depend on the position in the name. The loop variable is unsigned so
    // that bytes above 127 do not arrive as negative values.
    QObject::connect(name, &QLineEdit::textEdited, &dialog, [this, name](const QString& text) {
        // The name edit drops the characters an experiment name cannot hold.
        std::string kept;
        for (unsigned char c : text.toStdString())
            if (ExperNameEditAccepts(c, kept.size()))
                kept += static_cast<char>(c);
        // The edit is rewritten only when something was dropped, because setText moves the cursor
        // to the end and would disturb typing in the middle of a name.
        if (QString::fromStdString(kept) != text)
            name->setText(QString::fromStdString(kept));
        m_nameText = kept;
    });
    layout->addWidget(name);

    // Default number of sources in File mode.
    IExperPaneHost* host = ExperPaneHost();
    const CVantorEdition& ed = CurrentEdition();
    auto* sourcesLabel = new QLabel(QStringLiteral("Default Number of Sources for New Experiment in File Mode:"), &dialog);
    auto* sources = new QComboBox(&dialog);
    sources->setObjectName(QStringLiteral("1112"));
    // The wavelength editions have a fixed count, shown as the single entry of a disabled box.
    // With one entry the clamp below always gives index 0.
    if (ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry()) {
        sources->addItem(ed.IsThreeWavelengthPhotometry() ? QStringLiteral("3") : QStringLiteral("2"));
        sources->setEnabled(false);
    } else {
        // Without a host the list still offers one source, so the box is not empty.
        const int n = host ? host->GetVideoSourceCount() : 1;
        for (int i = 1; i <= n; ++i)
            sources->addItem(QString::number(i));
    }
    if (host && host->IsCamerasConfiguration()) {
        sourcesLabel->setEnabled(false);
        sources->setEnabled(false);
    }
    // m_sourceIndex is the source count minus one. A default of 3 gives index 2 when there are
    // four entries, but index 1 when there are only two. The inner max keeps the upper bound at 0
    // for an empty box, since std::clamp needs a lower bound that does not exceed the upper one.
    if (host)
        m_sourceIndex = std::clamp(host->GetDefaultSourceCount() - 1, 0, std::max(0, sources->count() - 1));
    sources->setCurrentIndex(m_sourceIndex);
    // Connected after the initial index is set, so only later changes come through here. An index
    // of -1, meaning no selection, is stored as 0.
    QObject::connect(sources, &QComboBox::currentIndexChanged, &dialog, [this](int i) { m_sourceIndex = std::max(0, i); });
    layout->addWidget(sourcesLabel);
    layout->addWidget(sources);

    auto* basedOn = new QComboBox(&dialog);
    basedOn->addItem(QStringLiteral("Factory Defaults"));
    basedOn->addItem(QStringLiteral("Overlay"));
    auto* browse = new QPushButton(QStringLiteral("Browse ..."), &dialog);
    browse->setEnabled(false);
    auto* basis = new QLabel(QStringLiteral("New Experiment based on: Factory Defaults"), &dialog);
    // OnBasedOnChanged forgets any overlay picked earlier, which is why the label goes back to
    // "(N/A)" each time Overlay is chosen, until OnBrowseBasis writes the new choice into it.
    QObject::connect(basedOn, &QComboBox::currentIndexChanged, &dialog, [this, browse, basis](int i) {
        OnBasedOnChanged(i);
        browse->setEnabled(i == 1);
        basis->setText(i == 1 ? QStringLiteral("New Experiment based on: Overlay (N/A)")
                              : QStringLiteral("New Experiment based on: Factory Defaults"));
    });
    QObject::connect(browse, &QPushButton::clicked, &dialog, [this] { OnBrowseBasis(); });
    // Kept in a member so that OnBrowseBasis can update the label. It points into the dialog on
    // this stack frame and is therefore reset once the dialog has run.
    m_basisLabel = basis;
    auto* basedRow = new QHBoxLayout;
    basedRow->addWidget(new QLabel(QStringLiteral("Base New Experiment on"), &dialog));
    basedRow->addWidget(basedOn);
    basedRow->addWidget(browse);
    layout->addLayout(basedRow);
    layout->addWidget(basis);

    // Builds the same block for descriptors and for session variables: title, grid and three
    // buttons. The handlers are passed in, so the two blocks differ only in their texts, their
    // grid and the methods they call. The grid must be created before its widget is sized and put
    // into the layout.
    auto gridBlock = [&](const char* title, ui::CGridCtrl& grid, const char* addText, const char* addNumeric,
                         const char* del, auto onText, auto onNumeric, auto onDelete) {
        layout->addWidget(new QLabel(QString::fromUtf8(title), &dialog));
        grid.Create(&dialog);
        grid.GetWidget()->setMinimumHeight(120);
        layout->addWidget(grid.GetWidget());
        auto* row = new QHBoxLayout;
        auto* t = new QPushButton(QStringLiteral("Add Text"), &dialog);
        auto* n = new QPushButton(QStringLiteral("Add Numeric"), &dialog);
        auto* d = new QPushButton(QStringLiteral("Delete"), &dialog);
        t->setToolTip(QString::fromUtf8(addText));
        n->setToolTip(QString::fromUtf8(addNumeric));
        d->setToolTip(QString::fromUtf8(del));
        QObject::connect(t, &QPushButton::clicked, &dialog, onText);
        QObject::connect(n, &QPushButton::clicked, &dialog, onNumeric);
        QObject::connect(d, &QPushButton::clicked, &dialog, onDelete);
        row->addWidget(t);
        row->addWidget(n);
        row->addWidget(d);
        row->addStretch();
        layout->addLayout(row);
    };
    gridBlock("Experiment Descriptors", m_descriptorGrid, "Add text descriptor to the experiment",
              "Add numeric descriptor for the experiment", "Delete selected experiment descriptor",
              [this] { OnAddTextDescriptor(); }, [this] { OnAddNumericDescriptor(); }, [this] { OnDeleteDescriptor(); });
    layout->addWidget(new QLabel(QStringLiteral("Experiment Comment (Optional)"), &dialog));
    auto* comment = new QPlainTextEdit(&dialog);
    comment->setObjectName(QStringLiteral("1092"));
    Colour(comment, RGB(255, 255, 240));
    // Only the first 200 bytes of the UTF-8 text are kept. The limit applies to the stored copy;
    // the edit itself accepts longer text.
    QObject::connect(comment, &QPlainTextEdit::textChanged, &dialog,
                     [this, comment] { m_commentText = comment->toPlainText().toStdString().substr(0, 200); });
    layout->addWidget(comment);
    gridBlock("Sessions Variables", m_variableGrid, "Add text variable for the session",
              "Add numeric variable for the session", "Delete selected session variable",
              [this] { OnAddTextVariable(); }, [this] { OnAddNumericVariable(); }, [this] { OnDeleteVariable(); });
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(dialog, &ok));
    // A failed check leaves the dialog open with everything the user has entered, so the input can
    // be corrected and OK pressed again.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this, &dialog] {
        if (OnBnClickedOk())
            dialog.accept();
    });
    name->setFocus();
    // Cleared before the run so that a name left from an earlier run cannot make the test after it
    // succeed.
    m_name.clear();
    const int answer = RunModalDialog(dialog);
    // Both pointers refer to objects that end with this call, so they must not outlive it.
    m_dialog = nullptr;
    m_basisLabel = nullptr;
    // m_name is the last thing OnBnClickedOk sets, so a name that is not empty shows that all
    // checks passed.
    return answer == IDOK && !m_name.empty() ? IDOK : IDCANCEL;
}

// Adds an empty descriptor of the given type, up to 20. The previous one must have a name and a
// value first, so the user finishes one row before starting the next. Only the last entry is
// looked at here; OnBnClickedOk checks the whole list. A numeric descriptor needs just a name,
// since HasValue accepts any number.
void CAddNewExperDlg::AddDescriptor(int type)
{
    const std::size_t n = m_descriptors.size();
    if (n == 20) {
        Warn("Experiment cannot have more than 20 descriptors.");
        return;
    }
    if (n >= 1) {
        const QVX_BasicDescr& last = *m_descriptors.back();
        if (last.GetName().empty()) {
            Warn("Cannot add new experiment descriptor since the last added one doesn't have name.");
            return;
        }
        if (!HasValue(last)) {
            Warn("Cannot add new experiment descriptor since the last added one doesn't have value.");
            return;
        }
    }
    m_descriptors.push_back(CreateDescriptor(type));
    // The list is the real data and the grid only shows it, so a descriptor can also be added
    // while the grid has no widget.
    if (m_descriptorGrid.GetWidget())
        m_descriptorGrid.AddDescriptorRow(*m_descriptors.back());
    // The new row becomes the selected one, so Delete pressed right away removes it.
    m_selectedDescriptor = static_cast<int>(m_descriptors.size()) - 1;
}

// Works like AddDescriptor but asks only for a name: a session variable gets its values later, for
// each session, in CEnterTrialDescrValuesDialog.
void CAddNewExperDlg::AddVariable(int type)
{
    const std::size_t n = m_sessionVars.size();
    if (n == 20) {
        Warn("Sessions cannot have more than 20 variables.");
        return;
    }
    if (n >= 1 && m_sessionVars.back()->GetName().empty()) {
        Warn("Cannot add new session variable since the last added one doesn't have name.");
        return;
    }
    m_sessionVars.push_back(CreateDescriptor(type));
    if (m_variableGrid.GetWidget())
        m_variableGrid.AddVariableRow(*m_sessionVars.back());
    m_selectedVariable = static_cast<int>(m_sessionVars.size()) - 1;
}

// Rebuilds the rows from the lists. After an entry is erased the later ones move up, and the
// setters use the grid row directly as list index, so both must have the same order and count
// again.
void CAddNewExperDlg::RefillGrids()
{
    if (m_descriptorGrid.GetWidget()) {
        m_descriptorGrid.SetNumberRows(0);
        for (const auto& d : m_descriptors)
            m_descriptorGrid.AddDescriptorRow(*d);
    }
    if (m_variableGrid.GetWidget()) {
        m_variableGrid.SetNumberRows(0);
        for (const auto& d : m_sessionVars)
            m_variableGrid.AddVariableRow(*d);
    }
}

// With no valid selection nothing is erased, though the grids are still refilled. Afterwards
// nothing is selected, so another Delete has no effect until m_selectedDescriptor is set again, as
// AddDescriptor does.
void CAddNewExperDlg::OnDeleteDescriptor()
{
    if (m_selectedDescriptor >= 0 && m_selectedDescriptor < static_cast<int>(m_descriptors.size()))
        m_descriptors.erase(m_descriptors.begin() + m_selectedDescriptor);
    m_selectedDescriptor = -1;
    RefillGrids();
    // Reset once more after the refill, so that no row counts as selected whatever happened to the
    // selection while the rows were rebuilt.
    m_selectedDescriptor = -1;
}

// The same steps as OnDeleteDescriptor, for the session variables; the selection is reset before
// and after the refill here too.
void CAddNewExperDlg::OnDeleteVariable()
{
    if (m_selectedVariable >= 0 && m_selectedVariable < static_cast<int>(m_sessionVars.size()))
        m_sessionVars.erase(m_sessionVars.begin() + m_selectedVariable);
    m_selectedVariable = -1;
    RefillGrids();
    m_selectedVariable = -1;
}

void CAddNewExperDlg::SetDescriptorName(const std::string& text, int row)
{
    if (row >= 0 && row < static_cast<int>(m_descriptors.size()))
        m_descriptors[static_cast<std::size_t>(row)]->SetName(text);
}

// The descriptor's own type decides how the text is read and which class the cast may use. A row
// outside the list is ignored.
void CAddNewExperDlg::SetDescriptorValue(const std::string& text, int row)
{
    if (row < 0 || row >= static_cast<int>(m_descriptors.size()))
        return;
    QVX_BasicDescr& d = *m_descriptors[static_cast<std::size_t>(row)];
    switch (d.GetType()) {
    // atoi reads as far as the digits go: "12abc" gives 12 and "abc" gives 0. strtof in the next
    // case treats text the same way, so unreadable input becomes 0 and not an error.
    case QVX_BasicDescr::kInt: static_cast<QVX_IntDescr&>(d).SetValue(std::atoi(text.c_str())); break;
    case QVX_BasicDescr::kFloat: static_cast<QVX_FloatDescr&>(d).SetValue(std::strtof(text.c_str(), nullptr)); break;
    default: static_cast<QVX_StringDescr&>(d).SetShortText(text); break;
    }
}

void CAddNewExperDlg::SetVariableName(const std::string& text, int row)
{
    if (row >= 0 && row < static_cast<int>(m_sessionVars.size()))
        m_sessionVars[static_cast<std::size_t>(row)]->SetName(text);
}

// The name is cut to kMaxNameChars before comparing, so two names that differ only beyond that
// length count as equal. The given row is skipped, or a descriptor would clash with its own name;
// row -1 compares against the whole list. Upper and lower case are different.
bool CAddNewExperDlg::IsDescriptorNameTaken(const std::string& name, int row) const
{
    const std::string stored = name.substr(0, QVX_BasicDescr::kMaxNameChars);
    for (std::size_t i = 0; i < m_descriptors.size(); ++i)
        if (static_cast<int>(i) != row && m_descriptors[i]->GetName() == stored)
            return true;
    return false;
}

// Same rule as for descriptors, but only among session variables: a variable may carry the name of
// an experiment descriptor as far as this test is concerned.
bool CAddNewExperDlg::IsVariableNameTaken(const std::string& name, int row) const
{
    const std::string stored = name.substr(0, QVX_BasicDescr::kMaxNameChars);
    for (std::size_t i = 0; i < m_sessionVars.size(); ++i)
        if (static_cast<int>(i) != row && m_sessionVars[i]->GetName() == stored)
            return true;
    return false;
}

// Any change of basis drops the earlier overlay choice. With mode 1 the empty settings path then
// makes OnBnClickedOk refuse until an overlay has been picked. Values other than 1, including -1
// for no selection, count as 0, the factory defaults.
void CAddNewExperDlg::OnBasedOnChanged(int mode)
{
    m_overlaySettingsPath.clear();
    m_overlayAnalysisPath.clear();
    m_overlayImageBase.clear();
    m_basedOn = mode == 1 ? 1 : 0;
    PickerExperimentList().SetCurrentOverlayIndex(-1);
    PickerExperimentList().SetCurrentExperimentIndex(-1);
    MainExperimentList().ClearExperimentMarks();
}

void CAddNewExperDlg::OnBrowseBasis()
{
    const CVantorEdition& ed = CurrentEdition();
    if (!ed.IsPhotometrySystem())
        return;
    // The picker list must be loaded before the overlay dialog runs, because the selection is read
    // back from that same list afterwards. The last argument depends on the edition: 2 for three
    // wavelengths, 3 for two, otherwise 1.
    LoadExperimentList(PickerExperimentList(), ExperimentsRoot(),
                       ed.IsThreeWavelengthPhotometry() ? 2 : ed.IsTwoWavelengthPhotometry() ? 3 : 1);
    COverlaysForSettingsDlg dlg;
    // On Cancel the paths chosen earlier stay as they were, and so does the label.
    if (dlg.DoModal() != IDOK)
        return;
    const QVX_ExperimentList& picker = PickerExperimentList();
    const QVX_Experiment* source = picker.GetCurrentExperiment();
    m_overlaySettingsPath = dlg.m_selectedSettingsPath;
    m_overlayAnalysisPath = dlg.m_selectedAnalysisPath;
    // The background images always come from the source experiment's master overlay.
    const std::string master = source ? OverlayFolderPath(dlg.GetCurrentFolder(), *source, 0) : std::string();
    // This is a path prefix, not a folder: the experiment name is appended straight to the master
    // overlay's folder path. It stays empty when there is no source experiment or no folder path.
    m_overlayImageBase = master.empty() ? std::string() : master + source->m_name;
    if (m_basisLabel && source) {
        // The overlay index can be negative or past the end; the label then shows an empty overlay
        // name.
        const int o = picker.GetCurrentOverlayIndex();
        const std::string overlay =
            o >= 0 && o < static_cast<int>(source->m_overlays.size()) ? source->m_overlays[static_cast<std::size_t>(o)].GetName() : "";
        m_basisLabel->setText(QString::fromStdString("New Experiment based on: Overlay \"" + overlay +
                                                     "\" of Experiment \"" + source->m_name + "\""));
    }
}

// Checks everything first and fills the result members only when nothing failed. m_name is cleared
// at the start and set at the very end, which is how DoModal recognises success.
bool CAddNewExperDlg::OnBnClickedOk()
{
    m_name.clear();
    std::string name = m_nameText;
    std::string message;
    if (!CheckNewExperimentName(ExperimentsRoot(), MainExperimentList(), name, &message)) {
        Warn(message);
        return false;
    }
    if (m_basedOn == 1 && m_overlaySettingsPath.empty()) {
        Warn("The new experiment was defined to be based on an existing overlay, but the overlay has not been selected. "
             "Please select an overlay.");
        return false;
    }
    // Each loop stops at its first problem, but a failure in the descriptors does not skip the
    // session variables. One click can thus give two warnings, one for each list.
    bool failed = false;
    for (const auto& d : m_descriptors) {
        if (d->GetName().empty()) {
            Warn("Cannot add new experiment, since one of its descriptors has blank name");
            failed = true;
            break;
        }
        if (!HasValue(*d)) {
            Warn("Cannot add new experiment, since one of its descriptors has undefined value");
            failed = true;
            break;
        }
    }
    for (const auto& d : m_sessionVars)
        if (d->GetName().empty()) {
            Warn("Cannot add new experiment, since one of the session descriptors has blank name");
            failed = true;
            break;
        }
    if (failed)
        return false;
    // Both lists are emptied before they are filled, so they hold exactly one comment each however
    // often this runs.
    m_comments.clear();
    m_sessionComments.clear();
    auto comment = std::make_unique<QVX_CommentDescr>();
    comment->SetName("Experiment Comment 1");
    comment->SetText(m_commentText.substr(0, 200));
    m_comments.push_back(std::move(comment));
    // Only the name is set here; the text of a session comment belongs to a single session and is
    // entered when that session is made.
    auto sessionComment = std::make_unique<QVX_CommentDescr>();
    sessionComment->SetName("Session Comment 1");
    m_sessionComments.push_back(std::move(sessionComment));
    // The box index counts from 0, so index 2 stands for 3 sources. Without a host the choice is
    // not passed on.
    if (IExperPaneHost* host = ExperPaneHost()) {
        const CVantorEdition& ed = CurrentEdition();
        // The wavelength editions use one source per experiment in File mode.
        host->SetDefaultSourceCount(ed.IsThreeWavelengthPhotometry() || ed.IsTwoWavelengthPhotometry() ? 1
                                                                                                       : m_sourceIndex + 1);
    }
    m_name = name;
    return true;
}

// ---- CEditCommentDialog ---------------------------------------------------------------------------------

std::string CEditCommentDialog::CurrentComment() const
{
    // Only the first entry of a comment list is used, and only if its type is kComment. An m_kind
    // of 0 means the experiment's comment, any other value that of the current session. A missing
    // experiment, session or comment gives an empty text, so the dialog simply opens blank.
    const QVX_ExperimentList& list = MainExperimentList();
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e)
        return {};
    if (m_kind == 0)
        return !e->m_comments.empty() && e->m_comments.front()->GetType() == QVX_BasicDescr::kComment
                   ? e->m_comments.front()->GetText()
                   : std::string();
    const int s = list.GetCurrentSessionIndex();
    if (s < 0 || s >= static_cast<int>(e->m_sessions.size()))
        return {};
    const QVX_Trial& t = *e->m_sessions[static_cast<std::size_t>(s)];
    return !t.m_comments.empty() && t.m_comments.front()->GetType() == QVX_BasicDescr::kComment
               ? t.m_comments.front()->GetText()
               : std::string();
}

// Keeps the result in this object and leaves the experiment itself unchanged. The cut to 200 is
// needed here too: a longer stored comment that is accepted without editing has not passed through
// the textChanged handler.
void CEditCommentDialog::OnOK(const std::string& editText)
{
    m_comment = editText.substr(0, 200);
    m_accepted = true;
}

int CEditCommentDialog::DoModal()
{
    QDialog dialog;
    OpenDialog<CEditCommentDialog> open(g_pEditCommentDlg, this);
    dialog.setModal(true);
    dialog.setWindowTitle(m_kind == 0 ? QStringLiteral("Experiment Comment") : QStringLiteral("Session Comment"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(m_kind == 0 ? QStringLiteral("Experiment Comment (optional)")
                                             : QStringLiteral("Session Comment (optional)"),
                                 &dialog));
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("1145"));
    Colour(edit, m_kind == 0 ? RGB(255, 255, 240) : RGB(238, 255, 238));
    // m_editText is filled before the handler is connected, so pressing OK without typing returns
    // the existing comment and not an empty one.
    m_editText = CurrentComment();
    edit->setPlainText(QString::fromStdString(m_editText));
    QObject::connect(edit, &QPlainTextEdit::textChanged, &dialog, [this, edit] {
        m_editText = edit->toPlainText().toStdString().substr(0, 200);
    });
    layout->addWidget(edit);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(dialog, &ok));
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this, &dialog] {
        OnOK(m_editText);
        dialog.accept();
    });
    // Cleared before the run, so that an OK from an earlier run of the same object does not count.
    m_accepted = false;
    const int answer = RunModalDialog(dialog);
    return answer == IDOK && m_accepted ? IDOK : IDCANCEL;
}

// ---- CExperOptionsDialog --------------------------------------------------------------------------------

std::string CExperOptionsDialog::VersionLabel()
{
    const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment();
    if (!e)
        return "Experiment Database Version: N/A, since experiment is not selected";
    // The buffer is large enough: 29 fixed characters, two dots and three 32-bit integers of at
    // most 11 characters each make 64, plus the closing zero. Numbers 1, 2 and 3 end the label
    // with "1.2.3".
    char text[96];
    std::snprintf(text, sizeof text, "Experiment Database Version: %d.%d.%d", e->m_versionMajor, e->m_versionMinor,
                  e->m_versionBuild);
    return text;
}

// Called by DoModal only after IDOK, so Cancel leaves the stored settings alone. A startup mode
// outside 0 to 2 is not written back; that happens when the stored mode matched no radio button
// and the user picked none.
void CExperOptionsDialog::OnOK()
{
    if (IExperPaneHost* host = ExperPaneHost())
        host->SetSessionPromptAlways(m_showPromptAlways);
    if (m_startupMode >= 0 && m_startupMode <= 2)
        MainExperimentList().SetStartupSessionMode(m_startupMode);
}

int CExperOptionsDialog::DoModal()
{
    QDialog dialog;
    OpenDialog<CExperOptionsDialog> open(g_pExperOptionsDlg, this);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("Experiment Options"));
    IExperPaneHost* host = ExperPaneHost();
    // Without a host the box starts unchecked.
    m_showPromptAlways = host && host->GetSessionPromptAlways();
    m_startupMode = MainExperimentList().GetStartupSessionMode();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromStdString(VersionLabel()), &dialog));
    auto* check = new QCheckBox(
        QStringLiteral("Show dialog to enter session comment before start recording even if sessions don't have variables"),
        &dialog);
    check->setChecked(m_showPromptAlways);
    QObject::connect(check, &QCheckBox::toggled, &dialog, [this](bool on) { m_showPromptAlways = on; });
    layout->addWidget(check);
    layout->addWidget(new QLabel(
        QStringLiteral("When in File mode, always start an experiment with non-zero number of sessions in:"), &dialog));
    static const char* const kModes[] = {"View Sessions As Recorded", "Analyze Session Data", "Add New Sessions"};
    // The position in kModes is the mode number itself, so reordering the texts would change what
    // a stored mode means.
    for (int m = 0; m < 3; ++m) {
        auto* radio = new QRadioButton(QString::fromUtf8(kModes[m]), &dialog);
        radio->setChecked(m == m_startupMode);
        // toggled also fires for the button being switched off, so only the one switched on may
        // set the mode.
        QObject::connect(radio, &QRadioButton::toggled, &dialog, [this, m](bool on) {
            if (on)
                m_startupMode = m;
        });
        layout->addWidget(radio);
    }
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(dialog, &ok));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    const int answer = RunModalDialog(dialog);
    if (answer == IDOK)
        OnOK();
    return answer;
}

// ---- CEnterTrialDescrValuesDialog -----------------------------------------------------------------------

namespace {

// The values grid: one row per session variable; the value cell is edited.
class UGEnterTrialDescrValuesGrid : public ui::CGridCtrl {
public:
    // Row r of the grid shows entry r of the dialog's m_values.m_values; the callbacks below rely
    // on this. Column 0 is the name, 1 the value, 2 the type, and -1 the side heading. The dialog
    // is held by reference, so it must outlive the grid.
    explicit UGEnterTrialDescrValuesGrid(CEnterTrialDescrValuesDialog& dialog) : m_dialog(dialog) {}
    void OnSetup() override
    {
        SetSideHeadingCount(1);
        SetHeadingRowCount(1);
        SetNumberCols(3);
        SetDefaultBackColor(RGB(238, 255, 238));
        static const char* const kHeadings[] = {"Variable", "Value", "Type"};
        static const int kWidths[] = {150, 150, 50};
        for (int c = 0; c < 3; ++c) {
            // Row -1 is the heading row, just as column -1 below is the narrow side heading that
            // holds the arrow.
            QuickSetText(c, -1, kHeadings[c]);
            SetColWidth(c, kWidths[c]);
        }
        SetColWidth(-1, 10);
    }
    // A row with the value's name, its value ("%d", "%.2f" or the text) and its type.
    void AddValueRow(const QVX_BasicDescr& value)
    {
        // Indexed by the descriptor's type number, so the order must stay 0 Integer, 1 Numeric, 2
        // Text. A type outside this range gets an empty cell.
        static const char* const kTypes[] = {"Integer", "Numeric", "Text"};
        const int type = value.GetType();
        // The old row count is the index of the new row: with two rows present the new one is row
        // 2.
        const int row = GetNumberRows();
        SetNumberRows(row + 1);
        QuickSetText(0, row, value.GetName());
        QuickSetText(1, row, value.GetText());  // "%d", "%.2f" or the text
        QuickSetText(2, row, type >= 0 && type <= 2 ? kTypes[type] : "");
        SetCellEditable(1, row, true);
        ShowRowArrow(GetCurrentRow());
    }
    // The value cell of the row becomes current and is edited.
    void EditValue(int row)
    {
        if (row < 0 || row >= GetNumberRows())
            return;
        StartEdit(1, row);
        RedrawAll();
    }
    // Only the value column opens an edit; a double click on the heading row has row -1 and is
    // ignored.
    void OnDClicked(int col, int row) override
    {
        if (col == 1 && row >= 0)
            StartEdit(1, row);
    }
    // A click on a row's side heading makes it current and selects the row.
    void OnLClicked(int col, int row) override
    {
        // Clicks on ordinary cells and on the heading row need nothing extra here.
        if (col >= 0 || row < 0)
            return;
        SetCurrentCell(-1, row);
        SelectRow(row);
    }
    // Tab goes to the next variable's value and edits it; on the last one the cell stays.
    bool TakesTabKey() const override { return true; }
    bool OnKeyDown(int key) override
    {
        if (key != ui::GK_TAB)
            return false;
        // With three rows, Tab on row 1 edits row 2, while on row 2 next is 3 and nothing is
        // opened. If the current row is -1, next is 0 and no edit starts either. Tab is reported
        // as handled in all these cases.
        const int next = GetCurrentRow() + 1;
        if (next > 0 && next < GetNumberRows())
            EditValue(next);
        return true;
    }
    void OnCurrentCellChanged(int /*col*/, int row) override { ShowRowArrow(row); }
    bool OnEditStart(int col, int /*row*/) override { return col == 1; }
    bool OnEditVerify(int /*col*/, int row, unsigned ch, const std::string& text) override
    {
        const auto& values = m_dialog.m_values.m_values;
        if (row < 0 || row >= static_cast<int>(values.size()))
            return true;
        // DescriptorEditAccepts numbers the types from 1, so the descriptor's own type is raised
        // by one: Integer, type 0, is passed as 1. The type decides which characters may be typed.
        return DescriptorEditAccepts(values[static_cast<std::size_t>(row)]->GetType() + 1, ch, text);
    }
    // A cancelled edit leaves the descriptor as it was. A finished one goes through SetValue,
    // which also keeps track of whether a text value is defined.
    bool OnEditFinish(int col, int row, const std::string& text, bool cancelled) override
    {
        if (!cancelled && col == 1)
            m_dialog.SetValue(text, row);
        return true;
    }

private:
    // The side heading of the current row shows an arrow, the others nothing.
    void ShowRowArrow(int current)
    {
        // All rows are rewritten, so the old arrow disappears without having to remember where it
        // was.
        for (int r = 0; r < GetNumberRows(); ++r)
            QuickSetText(-1, r, r == current ? "\u25B8" : "");
    }

    CEnterTrialDescrValuesDialog& m_dialog;
};

}  // namespace

CEnterTrialDescrValuesDialog::CEnterTrialDescrValuesDialog() = default;

// Prepares one empty descriptor per session variable and must run before DoModal, which takes its
// rows from them. Variables that are not integer, float or text are skipped, so a row number need
// not equal the index in the experiment's m_sessionVars.
void CEnterTrialDescrValuesDialog::FillValues(const QVX_Experiment& experiment)
{
    m_values.m_values.clear();
    m_values.m_comments.clear();
    m_valueSet.clear();
    for (const auto& var : experiment.m_sessionVars) {
        if (var->GetType() < QVX_BasicDescr::kInt || var->GetType() > QVX_BasicDescr::kString)
            continue;
        auto d = CreateDescriptor(var->GetType());
        d->SetName(var->GetName());
        m_values.m_values.push_back(std::move(d));
        // m_valueSet runs parallel to m_values.m_values. Numbers count as set from the start,
        // texts only once something is entered: an integer followed by a text variable gives true,
        // false.
        m_valueSet.push_back(var->GetType() != QVX_BasicDescr::kString);
    }
    for (const auto& c : experiment.m_sessionComments) {
        auto d = CreateDescriptor(QVX_BasicDescr::kComment);
        d->SetName(c->GetName());
        m_values.m_comments.push_back(std::move(d));
    }
}

// Stores an edited cell in its descriptor. m_valueSet changes only for text, since numbers are
// marked as set from the beginning and stay so.
void CEnterTrialDescrValuesDialog::SetValue(const std::string& text, int row)
{
    if (row < 0 || row >= static_cast<int>(m_values.m_values.size()))
        return;
    QVX_BasicDescr& d = *m_values.m_values[static_cast<std::size_t>(row)];
    switch (d.GetType()) {
    case QVX_BasicDescr::kInt: static_cast<QVX_IntDescr&>(d).SetValue(std::atoi(text.c_str())); break;
    case QVX_BasicDescr::kFloat: static_cast<QVX_FloatDescr&>(d).SetValue(std::strtof(text.c_str(), nullptr)); break;
    default: {
        std::string t = text;
        // Trailing blanks go before the text is measured: "abc  " is stored as "abc", and a cell
        // holding only spaces becomes empty and counts as undefined again. Leading blanks are
        // kept.
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
            t.pop_back();
        static_cast<QVX_StringDescr&>(d).SetShortText(t.substr(0, 30));
        m_valueSet[static_cast<std::size_t>(row)] = !t.empty();
        break;
    }
    }
}

// Warns once, at the first undefined value, and keeps the dialog open by returning false. The
// comment is copied in either case; after a failure the next OK simply writes it again. Only the
// first session comment receives the typed text, further ones keep just their names.
bool CEnterTrialDescrValuesDialog::OnOK()
{
    bool failed = false;
    for (std::size_t i = 0; i < m_values.m_values.size(); ++i)
        if (!m_valueSet[i]) {
            Warn("There are descriptors with undefined value. Please enter the vaule(s).");
            failed = true;
            break;
        }
    if (!m_values.m_comments.empty())
        static_cast<QVX_StringDescr&>(*m_values.m_comments.front()).SetText(m_commentText.substr(0, 200));
    return !failed;
}

int CEnterTrialDescrValuesDialog::DoModal()
{
    QDialog dialog;
    OpenDialog<CEnterTrialDescrValuesDialog> open(g_pEnterTrialDescrValuesDlg, this);
    dialog.setModal(true);
    dialog.setWindowTitle(QString::fromStdString(m_title));
    auto* layout = new QVBoxLayout(&dialog);
    UGEnterTrialDescrValuesGrid grid(*this);
    grid.Create(&dialog);
    layout->addWidget(grid.GetWidget());
    for (const auto& d : m_values.m_values)
        grid.AddValueRow(*d);
    // An experiment without session variables leaves only the comment to be entered.
    grid.GetWidget()->setEnabled(!m_values.m_values.empty());
    // Once the dialog shows, the first variable's value is being edited.
    if (!m_values.m_values.empty())
        QTimer::singleShot(0, &dialog, [&grid] { grid.EditValue(0); });
    layout->addWidget(new QLabel(QStringLiteral("Session Comment (Optional)"), &dialog));
    auto* comment = new QPlainTextEdit(&dialog);
    comment->setObjectName(QStringLiteral("1146"));
    Colour(comment, RGB(238, 255, 238));
    QObject::connect(comment, &QPlainTextEdit::textChanged, &dialog,
                     [this, comment] { m_commentText = comment->toPlainText().toStdString().substr(0, 200); });
    layout->addWidget(comment);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(dialog, &ok));
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this, &dialog] {
        if (OnOK())
            dialog.accept();
    });
    return RunModalDialog(dialog);
}

// Fills entered only when the user accepts; after Cancel it is untouched. The lists are cloned
// because the descriptors belong to the local dialog and end with it.
bool RunSessionValuesPrompt(const std::string& caption, const QVX_Experiment& experiment, QVX_Trial& entered)
{
    CEnterTrialDescrValuesDialog dlg;
    dlg.m_title = caption;
    dlg.FillValues(experiment);
    if (dlg.DoModal() != IDOK)
        return false;
    entered.m_values = CloneDescrList(dlg.m_values.m_values);
    entered.m_comments = CloneDescrList(dlg.m_values.m_comments);
    return true;
}

// ---- CRenameExperDialog ---------------------------------------------------------------------------------

void CRenameExperDialog::OnInitDialog()
{
    // The choices are 0 for the folder name, 1 for the stored name and 2 for no renaming. 2 is
    // always kept, 1 only while the stored name is free, and anything else falls back to 0.
    if (m_choice != 2 && !(m_choice == 1 && m_storedNameFree))
        m_choice = 0;
    // One buffer serves three texts in turn, so each is copied to its member before the next is
    // written. snprintf cuts a text that would exceed 511 characters.
    char text[512];
    std::snprintf(text, sizeof text,
                  "It looks like experiment \"%s\" has been renamed outside of the software. Because of that, it will be "
                  "unusable.",
                  m_folderName.c_str());
    m_introText = text;
    std::snprintf(text, sizeof text, "Rename properly using current folder name (\"%s\")", m_folderName.c_str());
    m_folderOptionText = text;
    if (m_storedNameFree)
        std::snprintf(text, sizeof text, "Rename using original name (\"%s\")", m_storedName.c_str());
    else
        std::snprintf(text, sizeof text,
                      "Rename using original name (\"%s\") - not posible, since Experiment with such name already exists.",
                      m_storedName.c_str());
    m_storedOptionText = text;
    m_storedOptionEnabled = m_storedNameFree;
}

// A choice that is out of range, or the stored name while it is taken, is ignored and the previous
// choice remains.
void CRenameExperDialog::SetChoice(int choice)
{
    if (choice == 1 && !m_storedNameFree)
        return;
    if (choice >= 0 && choice <= 2)
        m_choice = choice;
}

int CRenameExperDialog::DoModal()
{
    QDialog dialog;
    OpenDialog<CRenameExperDialog> open(g_pRenameExperDlg, this);
    dialog.setModal(true);
    dialog.setWindowTitle(QString::fromStdString(ui::CurrentPrompts().GetDisplayName()));
    // Must run before the radio buttons are made, as it supplies their texts, the valid initial
    // choice and whether the stored name can be picked.
    OnInitDialog();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromStdString(m_introText), &dialog));
    layout->addWidget(new QLabel(QStringLiteral("Please choose one of the following options:"), &dialog));
    const std::string texts[] = {m_folderOptionText, m_storedOptionText, "No renaming (leave unusable)"};
    // The position in texts is the choice number that SetChoice expects. Only choice 1 can be
    // disabled.
    for (int c = 0; c < 3; ++c) {
        auto* radio = new QRadioButton(QString::fromStdString(texts[c]), &dialog);
        radio->setChecked(c == m_choice);
        radio->setEnabled(c != 1 || m_storedOptionEnabled);
        QObject::connect(radio, &QRadioButton::toggled, &dialog, [this, c](bool on) {
            if (on)
                SetChoice(c);
        });
        layout->addWidget(radio);
    }
    auto* check = new QCheckBox(QStringLiteral("Don't offer experiments renaming for unusable experiments anymore"), &dialog);
    check->setChecked(m_doNotOfferAgain);
    QObject::connect(check, &QCheckBox::toggled, &dialog, [this](bool on) { m_doNotOfferAgain = on; });
    layout->addWidget(check);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(dialog, &ok));
    // The answer is only the way the dialog was closed. m_choice and m_doNotOfferAgain follow each
    // click directly, so they keep the last clicks even after Cancel.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    return RunModalDialog(dialog);
}

// ---- CSelectDescrForGroupDlg -----------------------------------------------------------------------------

std::vector<std::string> CSelectDescrForGroupDlg::Entries()
{
    // "No Grouping" takes entry 0, so session variable i is found at entry i + 1. Without a
    // current experiment it is the only entry.
    std::vector<std::string> entries{"No Grouping"};
    if (const QVX_Experiment* e = MainExperimentList().GetCurrentExperiment())
        for (const auto& v : e->m_sessionVars)
            entries.push_back(v->GetName());
    return entries;
}

// Turns a list entry back into a variable index: entry 3 is variable 2, entry 0 becomes -1 for no
// grouping, and so does a missing selection.
void CSelectDescrForGroupDlg::OnOK(int selectedEntry) { m_groupingIndex = selectedEntry < 0 ? -1 : selectedEntry - 1; }

int CSelectDescrForGroupDlg::DoModal()
{
    QDialog dialog;
    OpenDialog<CSelectDescrForGroupDlg> open(g_pSelectDescrForGroupDlg, this);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("Select Variable to Group Sessions"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("1111"));
    const std::vector<std::string> entries = Entries();
    for (const std::string& e : entries)
        combo->addItem(QString::fromStdString(e));
    // An index of -1 selects entry 0, "No Grouping". An index that no longer fits selects nothing:
    // with two variables there are three entries, so index 2 would need entry 3 and gives -1.
    // Pressing OK then means no grouping.
    m_selectedEntry = m_groupingIndex + 1 < static_cast<int>(entries.size()) ? m_groupingIndex + 1 : -1;
    combo->setCurrentIndex(m_selectedEntry);
    QObject::connect(combo, &QComboBox::currentIndexChanged, &dialog, [this](int i) { m_selectedEntry = i; });
    layout->addWidget(combo);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(dialog, &ok));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    const int answer = RunModalDialog(dialog);
    // m_groupingIndex changes only here, so Cancel keeps the grouping that was passed in.
    if (answer == IDOK)
        OnOK(m_selectedEntry);
    return answer;
}

// index is both input and output: the current variable goes in, or -1 for none, and the new choice
// comes out. After Cancel the function returns false and index is unchanged.
bool ChooseGroupingDescriptor(int& index)
{
    CSelectDescrForGroupDlg dlg;
    dlg.m_groupingIndex = index;
    if (dlg.DoModal() != IDOK)
        return false;
    index = dlg.m_groupingIndex;
    return true;
}
