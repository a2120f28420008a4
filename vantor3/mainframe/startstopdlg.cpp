/*
 * Shows the modal dialog that edits the start and stop conditions of a recording, and checks them.
 * DoModal builds two alike groups of controls and ties them by pointer to a working copy of
 * m_conditions, which the signal handlers update with each edit. OK puts that copy into
 * m_conditions for CheckConditions to judge; a warning brings the earlier values back and keeps
 * the dialog open, otherwise the seconds are updated and the dialog closes. Cancel leaves
 * m_conditions as it was.
 */
#include "vantor3/mainframe/startstopdlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "norvui/modaldlg.h"
#include "platform/ui/winapp.h"

// 75 is held at 59 for minutes and seconds but stays 75 for hours, where 120 becomes 99.
int CStartStopDialog::ClampTimeField(int value, bool hours) { return std::clamp(value, 0, hours ? 99 : 59); }

// Judges m_conditions, not the dialog's working copy, so the OK handler must store the copy before
// calling. Only the values of the chosen mode count: a zero time matters in mode 1, a missing
// event in mode 2. The first problem found is returned, and an empty text means valid.
std::string CStartStopDialog::CheckConditions() const
{
    const StartStopConditions& c = m_conditions;
    if (c.startMode == 1 && c.startHours == 0 && c.startMinutes == 0 && c.startSeconds == 0)
        return "Start recording after 00:00:00 is selected. Please set a valid time.";
    if (c.stopMode == 1 && c.stopHours == 0 && c.stopMinutes == 0 && c.stopSeconds == 0)
        return "Stop recording after 00:00:00 is selected. Please set a valid time.";
    if (c.startMode == 2 && c.startInput < 0)
        return "Start recording at input event selected. Please set a valid input event.";
    if (c.stopMode == 2 && c.stopInput < 0)
        return "Stop recording at input event selected. Please set a valid input event.";
    return {};
}

namespace {

// One of the two halves: three mode buttons, the time edits and the event list.
struct ConditionGroup {
    // The index of a button is the mode number it stands for: 0 the button press, 1 the time, 2
    // the input event.
    QRadioButton* modes[3] = {};
    QLineEdit* time[3] = {};
    QComboBox* events = nullptr;

    void Enable(int mode)
    {
        if (mode < 0 || mode > 2)
            return;  // an unknown mode leaves the controls as they are
        // Mode 0 needs no further value, so it disables both the edits and the list.
        for (QLineEdit* e : time)
            e->setEnabled(mode == 1);
        events->setEnabled(mode == 2);
    }
};

ConditionGroup BuildGroup(QDialog& dialog, QVBoxLayout& into, const char* title, const char* (&modeTexts)[3],
                          const int (&modeIds)[3], const int (&timeIds)[3], int eventId, const char* timeSuffix)
{
    ConditionGroup g;
    auto* box = new QGroupBox(QString::fromLatin1(title), &dialog);
    auto* grid = new QGridLayout(box);
    auto* buttons = new QButtonGroup(box);
    for (int k = 0; k < 3; ++k) {
        g.modes[k] = new QRadioButton(QString::fromLatin1(modeTexts[k]), box);
        g.modes[k]->setObjectName(QString::number(modeIds[k]));
        buttons->addButton(g.modes[k], k);
        grid->addWidget(g.modes[k], k, 0);
    }
    auto* times = new QHBoxLayout;
    static const char* kUnits[3] = {"HH", "MM", "SS"};
    for (int k = 0; k < 3; ++k) {
        g.time[k] = new QLineEdit(box);
        g.time[k]->setObjectName(QString::number(timeIds[k]));
        g.time[k]->setMaxLength(2);
        // Admits up to 99 in all three edits; the limit of 59 for minutes and seconds comes from
        // the textChanged handler in DoModal.
        g.time[k]->setValidator(new QIntValidator(0, 99, g.time[k]));
        g.time[k]->setFixedWidth(40);
        times->addWidget(g.time[k]);
        times->addWidget(new QLabel(QString::fromLatin1(kUnits[k]), box));
    }
    if (timeSuffix)
        times->addWidget(new QLabel(QString::fromLatin1(timeSuffix), box));
    times->addStretch();
    grid->addLayout(times, 1, 1);
    g.events = new QComboBox(box);
    g.events->setObjectName(QString::number(eventId));
    grid->addWidget(g.events, 2, 1);
    into.addWidget(box);
    return g;
}

} // namespace

int CStartStopDialog::DoModal()
{
    QDialog dialog(m_parent);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("Start/Stop Conditions"));
    auto* layout = new QVBoxLayout(&dialog);
    const char* startTexts[3] = {"Immediately after REC button pressed", "After", "Input Event"};
    const char* stopTexts[3] = {"When STOP REC button pressed", "After", "Input Event"};
    ConditionGroup start = BuildGroup(dialog, *layout, "Start Recording", startTexts,
                                      {IDC_START_NOW, IDC_START_AFTER, IDC_START_INPUT},
                                      {IDC_START_HH, IDC_START_MM, IDC_START_SS}, IDC_START_EVENT, nullptr);
    ConditionGroup stop = BuildGroup(dialog, *layout, "Stop Recording", stopTexts,
                                     {IDC_STOP_BUTTON, IDC_STOP_AFTER, IDC_STOP_INPUT},
                                     {IDC_STOP_HH, IDC_STOP_MM, IDC_STOP_SS}, IDC_STOP_EVENT, "of Recording");
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The handlers keep pointers into work and to the groups start and stop, so these locals must
    // stay in place until RunModalDialog returns.
    StartStopConditions work = m_conditions;
    struct Binding {
        ConditionGroup* group;
        int* mode;
        int* fields[3];
        int* event;
    };
    Binding bindings[2] = {
        {&start, &work.startMode, {&work.startHours, &work.startMinutes, &work.startSeconds}, &work.startInput},
        {&stop, &work.stopMode, {&work.stopHours, &work.stopMinutes, &work.stopSeconds}, &work.stopInput},
    };
    for (Binding& b : bindings) {
        ConditionGroup& g = *b.group;
        if (*b.mode >= 0 && *b.mode <= 2)
            g.modes[*b.mode]->setChecked(true);
        // Called directly because the toggled handlers are connected further down, so checking the
        // button above does not reach them.
        g.Enable(*b.mode);
        for (int k = 0; k < 3; ++k) {
            g.time[k]->setText(QString::asprintf("%02d", ClampTimeField(*b.fields[k], k == 0)));
            int* field = b.fields[k];
            QLineEdit* edit = g.time[k];
            const bool hours = k == 0;
            QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, field, hours](const QString& text) {
                // An emptied edit converts to 0, so clearing a field counts as zero.
                const int typed = text.toInt();
                const int held = ClampTimeField(typed, hours);
                // setText runs this handler again, but the nested call finds a value within range
                // and stops there. Typing 75 as minutes puts 59 in the edit, and both calls store
                // 59.
                if (held != typed)
                    edit->setText(QString::number(held));
                *field = held;
            });
        }
        for (const std::string& name : m_inputEvents)
            g.events->addItem(QString::fromStdString(name));
        // Adding the first item to an empty combo box selects it, so -1 has to be set explicitly
        // to show no event. The handler is connected only afterwards; otherwise filling the list
        // would overwrite the stored index with 0.
        g.events->setCurrentIndex(*b.event >= 0 && *b.event < g.events->count() ? *b.event : -1);
        int* event = b.event;
        QObject::connect(g.events, QOverload<int>::of(&QComboBox::currentIndexChanged), g.events,
                         [event](int index) { *event = index; });
        int* mode = b.mode;
        ConditionGroup* group = b.group;
        for (int k = 0; k < 3; ++k)
            QObject::connect(g.modes[k], &QRadioButton::toggled, g.modes[k], [mode, group, k](bool on) {
                // A change of mode toggles two buttons, the old one off and the new one on; only
                // the latter may set the mode.
                if (!on)
                    return;
                *mode = k;
                group->Enable(k);
            });
    }
    // An event index the list does not hold counts as none.
    if (work.startInput >= static_cast<int>(m_inputEvents.size()))
        work.startInput = -1;
    // With three events a stored 5 becomes -1, the value CheckConditions rejects when mode 2 is
    // selected.
    if (work.stopInput >= static_cast<int>(m_inputEvents.size()))
        work.stopInput = -1;

    bool accepted = false;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // Kept so that a refused OK leaves no trace in m_conditions; the edits stay in work and
        // the user can correct them.
        const StartStopConditions saved = m_conditions;
        m_conditions = work;
        const std::string warning = CheckConditions();
        if (!warning.empty()) {
            m_conditions = saved;
            ui::CurrentPrompts().MessageBoxWithTitle(m_title, warning, MB_OK | MB_ICONWARNING);
            return;
        }
        m_conditions.UpdateSeconds();
        accepted = true;
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    const int answer = RunModalDialog(dialog);
    // accepted is set only after the check has passed, so closing the dialog in any other way
    // gives IDCANCEL.
    return answer == IDOK && accepted ? IDOK : IDCANCEL;
}
