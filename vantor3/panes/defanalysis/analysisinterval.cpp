/*
 * Lets the user choose the whole session or a part of it and stores the choice in the main
 * experiment list. The controls write to the working copy m_interval, and OnInitDialog paints that
 * copy back into them. Each time value has an edit and a spin box that OnEditChanged keeps in
 * step, while m_updating stops the spin boxes from answering changes made by the code. DoModal
 * fills the controls before the dialog runs, and the list is written only once OnOK accepts the
 * interval.
 */
#include "vantor3/panes/defanalysis/analysisinterval.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/ui/winapp.h"
#include "vantor3/model/experiment.h"

namespace {

// Multiples of 3 are the hours fields: field 3 (end hours) allows up to 99, field 4 (end minutes)
// up to 59.
int Maximum(int field)
{
    return field % 3 == 0 ? 99 : 59;
}

} // namespace

std::function<int(CAnalysisIntervalDialog&)>& CAnalysisIntervalDialog::Runner()
{
    static std::function<int(CAnalysisIntervalDialog&)> runner;
    return runner;
}

CAnalysisIntervalDialog::CAnalysisIntervalDialog(QWidget* parent) : m_dialog(new QDialog(parent))
{
    m_dialog->setWindowTitle("Analysis Interval");
    auto* layout = new QVBoxLayout(m_dialog);
    m_whole = new QRadioButton("Analyze Whole Session", m_dialog);
    m_whole->setObjectName(QString::number(kWholeSessionId));
    m_part = new QRadioButton("Interval", m_dialog);
    m_part->setObjectName(QString::number(kIntervalId));
    layout->addWidget(m_whole);
    layout->addWidget(m_part);
    const char* groups[2] = {"Begin", "End"};
    const char* units[3] = {"HH", "MM", "SS"};
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(groups[g], m_dialog);
        auto* grid = new QGridLayout(box);
        for (int k = 0; k < 3; ++k) {
            // For example End (g = 1) with SS (k = 2) gives field 5, the index shared by the id
            // arrays, m_edits, m_spins and Field.
            const int field = g * 3 + k;
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QString::number(kEditIds[static_cast<std::size_t>(field)]));
            edit->setMaxLength(2);
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), edit));
            auto* spin = new QSpinBox(box);
            spin->setObjectName(QString::number(kSpinIds[static_cast<std::size_t>(field)]));
            spin->setRange(0, Maximum(field));
            spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
            spin->setFixedWidth(18);
            grid->addWidget(new QLabel(units[k], box), 0, k * 2);
            grid->addWidget(edit, 1, k * 2);
            grid->addWidget(spin, 1, k * 2 + 1);
            m_edits[static_cast<std::size_t>(field)] = edit;
            m_spins[static_cast<std::size_t>(field)] = spin;
            // textEdited fires for typing but not for setText, so OnEditChanged can rewrite the
            // edit without being called again.
            QObject::connect(edit, &QLineEdit::textEdited, m_dialog,
                             [this, field](const QString& t) { OnEditChanged(field, t.toStdString()); });
            QObject::connect(spin, &QSpinBox::valueChanged, m_dialog, [this, field](int v) {
                // Values set by OnInitDialog and OnEditChanged stop here; other changes go on to
                // the edit and the interval.
                if (m_updating)
                    return;
                m_edits[static_cast<std::size_t>(field)]->setText(QString::number(v));
                OnEditChanged(field, std::to_string(v));
            });
        }
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_dialog);
    layout->addWidget(buttons);
    QObject::connect(m_whole, &QRadioButton::clicked, m_dialog, [this] { OnWholeSession(); });
    QObject::connect(m_part, &QRadioButton::clicked, m_dialog, [this] { OnInterval(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, m_dialog, [this] {
        if (OnOK())
            m_dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, m_dialog, &QDialog::reject);
}

CAnalysisIntervalDialog::~CAnalysisIntervalDialog()
{
    // Deleting the dialog also deletes its child widgets and drops the connections whose lambdas
    // hold this.
    delete m_dialog;
}

int& CAnalysisIntervalDialog::Field(int field)
{
    defanal::AnalysisInterval& i = m_interval;
    int* fields[6] = {&i.beginHours, &i.beginMinutes, &i.beginSeconds, &i.endHours, &i.endMinutes, &i.endSeconds};
    return *fields[field];
}

bool CAnalysisIntervalDialog::AreTimeControlsEnabled() const
{
    // Edit 0 speaks for all the time controls, since OnInitDialog enables or disables them
    // together.
    return m_edits[0]->isEnabled();
}

void CAnalysisIntervalDialog::OnInitDialog()
{
    const bool whole = m_interval.wholeSession != 0;
    m_whole->setChecked(whole);
    m_part->setChecked(!whole);
    // setValue emits valueChanged when the value differs; without the flag that would run
    // OnEditChanged in the middle of the fill.
    m_updating = true;
    for (int f = 0; f < 6; ++f) {
        m_edits[static_cast<std::size_t>(f)]->setEnabled(!whole);
        m_spins[static_cast<std::size_t>(f)]->setEnabled(!whole);
        m_spins[static_cast<std::size_t>(f)]->setValue(Field(f));
        m_edits[static_cast<std::size_t>(f)]->setText(QString::number(Field(f)));
    }
    m_updating = false;
}

void CAnalysisIntervalDialog::OnWholeSession()
{
    // The begin and end values stay in m_interval, so switching back to the interval shows them
    // again.
    m_interval.wholeSession = 1;
    OnInitDialog();
}

void CAnalysisIntervalDialog::OnInterval()
{
    m_interval.wholeSession = 0;
    OnInitDialog();
}

void CAnalysisIntervalDialog::OnEditChanged(int field, const std::string& text)
{
    if (field < 0 || field >= 6)
        return;
    std::optional<std::string> shown;
    const int value = defanal::ClampIntervalText(text, Maximum(field), &shown);
    if (shown)
        m_edits[static_cast<std::size_t>(field)]->setText(QString::fromStdString(*shown));
    Field(field) = value;
    m_updating = true;
    m_spins[static_cast<std::size_t>(field)]->setValue(value);
    m_updating = false;
}

bool CAnalysisIntervalDialog::OnOK()
{
    // Runs first so that the totals copied below belong to the fields as they now stand.
    m_interval.ComputeTimes();
    if (!m_interval.IsAcceptable()) {
        ui::CurrentPrompts().MessageBox(
            "Interval start time exxceeds its end time. Please set valid values for the interval begin and end",
            MB_OK | MB_ICONWARNING);
        return false;
    }
    // Reached only with an acceptable interval, so a refusal leaves the list untouched. The times
    // are stored even when the whole session is chosen.
    QVX_ExperimentList& list = MainExperimentList();
    list.m_wholeSession = m_interval.wholeSession;
    list.m_startHours = m_interval.beginHours;
    list.m_startMinutes = m_interval.beginMinutes;
    list.m_startSeconds = m_interval.beginSeconds;
    list.m_startTotal = m_interval.beginTime;
    list.m_endHours = m_interval.endHours;
    list.m_endMinutes = m_interval.endMinutes;
    list.m_endSeconds = m_interval.endSeconds;
    list.m_endTotal = m_interval.endTime;
    return true;
}

int CAnalysisIntervalDialog::DoModal()
{
    OnInitDialog();
    ui::StandOverOwner(*m_dialog);
    // Asked only after the controls are filled; the runner's result is returned unchanged as the
    // dialog's.
    if (Runner())
        return Runner()(*this);
    return m_dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
