/*
 * Builds the two behaviour panes, routes their commands through static maps and lays out the
 * definitions grid. The definitions pane creates its view through CreateView, and the view's
 * OnCreate makes the grid, opens the progress event and starts a worker that waits on it.
 * OnLearningFile stops file playback, asks the first source's processor for learning and then
 * signals that event. StopWorker must run before the view's members go, because the worker reads
 * the stop flag and waits on the event's handle.
 */
#include "vantor3/panes/defanalysis/behavpanes.h"
#include "vantor3/panes/propbase/viewwindow.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QWidget>

#include "platform/ui/winapp.h"
#include "platform/win/kernel.h"
#include "vantor3/core/corelog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <algorithm>
#include <system_error>

// ---- Behavior Ocurrences ----------------------------------------------------------------------

bool CBehavOccPropWnd::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    using W = CBehavOccPropWnd;
    // Built on the first call and shared by every instance, which works because the entries name
    // member functions and the object is passed to Route.
    static const ui::CommandMap<W> kMap{
        ui::CommandEntry<W>(ID_DELETE_BEHAV_OCCURRENCE, &W::OnDeleteOccurrence),
        ui::CommandEntry<W>(ID_DELETE_ALL_BEHAV_OCCURRENCES, &W::OnDeleteAllOccurrences),
    };
    return kMap.Route(*this, id, code, cmdUI);
}

// BehavOccWndPtr is the same pointer that IsBehavOccPaneOpen tests.
CBehavOccPropPane::CBehavOccPropPane() : CPropPaneFrame<CBehavOccPropWnd>(PaneKind::BehavOcc, BehavOccWndPtr) {}

std::string CBehavOccPropPane::GetToolButtonText(UINT id) const
{
    switch (id) {
    case ID_DELETE_BEHAV_OCCURRENCE: return "Delete Occurrence";
    case ID_DELETE_ALL_BEHAV_OCCURRENCES: return "Delete All Occurrence";
    default: return std::to_string(id);
    }
}

bool IsBehavOccPaneOpen()
{
    return IsPaneWndOpen(BehavOccWndPtr);
}

// ---- Behavior Definitions -----------------------------------------------------------------------

UGBehavGrid::UGBehavGrid() = default;

void UGBehavGrid::OnSetup()
{
    QFont heading("Tahoma");
    heading.setPixelSize(13);
    heading.setBold(true);
    SetHeadingFont(heading);
    // Column 0 gives the plain face; ColumnFont returns bold only for column 2, Code.
    SetDefaultFont(ColumnFont(0));
    SetHeadingColor(RGB(182, 207, 242));
    SetSideHeadingCount(1);
    SetHeadingRowCount(1);
    SetNumberCols(4);
    SetNumberRows(0);
    SetRowHeight(-1, 20);
    const char* headings[4] = {"Name", "Color", "Code", "Button"};
    // Row -1 is the heading row and column -1 the side heading, so (-1, -1) below is the corner
    // cell.
    for (int c = 0; c < 4; ++c)
        QuickSetText(c, -1, headings[c]);
    QuickSetText(-1, -1, "#");
    if (QTableWidget* t = GetWidget()) {
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setSelectionBehavior(QAbstractItemView::SelectItems);
    }
    // Stays -1 until set-up has run, so GetButtonCellType tells whether the type is known yet.
    m_buttonCellType = kButtonCellType;
}

QFont UGBehavGrid::ColumnFont(int col) const
{
    QFont f("Tahoma");
    f.setPixelSize(13);
    f.setBold(col == 2);
    return f;
}

void UGBehavGrid::OnDClicked(int col, int row)
{
    // Headings have negative indexes, so a double click on the Name heading starts no edit.
    if (col == 0 && row >= 0)
        StartEdit(col, row);
}

CBehavPropView::CBehavPropView() = default;

CBehavPropView::~CBehavPropView()
{
    // Covers a view that goes without OnDestroy: destroying a std::thread that is still joinable
    // ends the program. After OnDestroy this second call finds nothing left to do.
    StopWorker();
}

std::unique_ptr<ui::CWnd> CBehavPropView::CreateView(QWidget* parent)
{
    auto view = std::make_unique<CBehavPropView>();
    // The view's window: the view lays its grids out in it at every resize.
    if (!view->CreateWnd(new ViewWindow(parent, [v = view.get()](QWidget& w) {
            CoverWindow(v->m_grid.GetWidget(), w);
            v->SetColumnWidths(w.width());
        })))
        return nullptr;
    return view;
}

int CBehavPropView::OnCreate()
{
    // A grid that already has its widget is kept; only a failure to create one makes the view's
    // creation fail.
    if (m_grid.GetWidget() == nullptr) {
        if (!m_grid.Create(GetWidget()))
            return -1;
        m_grid.GetWidget()->setObjectName(QString::number(kBehavGridId));
        m_grid.GetWidget()->setGeometry(GetWidget()->rect());
    }
    // An auto-reset event, created unsignalled: one SetEvent releases one wait. If an event of
    // this name already exists, CreateEventA opens it in whatever state it has, so the reset below
    // clears an old signal.
    m_event = CreateEventA(nullptr, FALSE, FALSE, kLearningProgressEventName);
    if (m_event != nullptr)
        ResetEvent(m_event);
    // The worker only waits on the event; a failed start leaves the view without it.
    try {
        // The worker gets its own copy of the handle and so never reads m_event, which StopWorker
        // changes on the other thread.
        HANDLE event = m_event;
        m_worker = std::thread([this, event] {
            // The 5 ms limit bounds how long StopWorker waits in join. A signal merely ends the
            // current wait early; the loop then tests the flag again.
            while (!m_stop.load())
                WaitForSingleObject(event, 5);
        });
    } catch (const std::system_error& e) {
        ui::CurrentPrompts().MessageBox(std::string("Cannot start the behaviour learning thread: ") + e.what(),
                                        MB_OK | MB_ICONWARNING);
    }
    return 0;
}

void CBehavPropView::StopWorker()
{
    // The order matters: set the flag, join, and only then close the handle, as the worker may
    // still be waiting on it. Clearing m_event and testing joinable let this run twice.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
    if (m_event != nullptr) {
        CloseHandle(m_event);
        m_event = nullptr;
    }
}

void CBehavPropView::OnDestroy()
{
    StopWorker();
}

void CBehavPropView::SetColumnWidths(int width)
{
    // A resize can arrive before the grid has its widget.
    if (GetWidget() == nullptr || m_grid.GetWidget() == nullptr)
        return;
    const QFontMetrics fm(GetWidget()->font());
    const int heading = fm.horizontalAdvance("#") + 40;
    const int column = fm.horizontalAdvance("Color") + 40;
    // Name takes what the fixed columns leave. If "#" is 10 and "Color" 35 pixels wide, a width of
    // 500 gives 50 for the side heading, 75 for each of three columns and 225 for Name. At 260 the
    // rest is -15, so Name falls back to its own text width plus 40.
    int name = width - 3 * column - heading;
    if (name < fm.horizontalAdvance("Name"))
        name = fm.horizontalAdvance("Name") + 40;
    m_grid.SetColWidth(-1, heading);
    for (int c = 1; c <= 3; ++c)
        m_grid.SetColWidth(c, column);
    m_grid.SetColWidth(0, name);
}

void CBehavPropView::OnLearningFile()
{
    // Stops the 50 ms timer, and with it the pacing of file playback.
    PaneHost().StopFilePlaybackTimer();
    // The processor is looked up only when source 0 exists; without one the event below is still
    // signalled.
    if (QVX_SourceProcessor* p = GetSource(0) != nullptr ? GetSourceProcessor(0) : nullptr)
        p->RequestBodyLearning();
    if (m_event != nullptr)
        SetEvent(m_event);
}

void CBehavPropView::OnUpdateAdd(ui::CCmdUI* cmdUI)
{
    // Without a controller nothing counts as locked, and the edition flag alone decides.
    const CTrackModeController* t = GetTrackModeController();
    const bool locked = t != nullptr && (t->IsArmed() || t->AreAllActiveSourcesRecording());
    cmdUI->Enable(!locked && PaneEdition().HasEditionFlagH());
}

void CBehavPropView::OnUpdateLoad(ui::CCmdUI* cmdUI)
{
    cmdUI->Enable(TheVideoConfig().IsFiles() && PaneEdition().HasEditionFlagH());
}

void CBehavPropView::OnUpdateLoadLearning(ui::CCmdUI* cmdUI)
{
    // A missing source leaves p null, which disables the command before the tracking mode is read.
    const QVX_SourceProcessor* p = GetSource(0) != nullptr ? GetSourceProcessor(0) : nullptr;
    cmdUI->Enable(TheVideoConfig().IsFiles() && p != nullptr && p->GetTrackingMode() == 1 &&
                  PaneEdition().HasEditionFlagH());
}

bool CBehavPropView::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    using W = CBehavPropView;
    // Entries bound to OnNothing keep their commands routed here although they have no effect; an
    // UpdateEntry only decides whether its command is enabled.
    static const ui::CommandMap<W> kMap{
        ui::CommandEntry<W>(ID_ADD_BEHAV, &W::OnNothing),
        ui::UpdateEntry<W>(ID_ADD_BEHAV, &W::OnUpdateAdd),
        ui::CommandEntry<W>(ID_DELETE_BEHAV, &W::OnNothing),
        ui::CommandEntry<W>(ID_LOAD_BEHAV_DEFINITIONS, &W::OnNothing),
        ui::UpdateEntry<W>(ID_LOAD_BEHAV_DEFINITIONS, &W::OnUpdateLoad),
        ui::CommandEntry<W>(ID_LOAD_BEHAV_OCCURRENCES, &W::OnNothing),
        ui::UpdateEntry<W>(ID_LOAD_BEHAV_OCCURRENCES, &W::OnUpdateLoad),
        ui::CommandEntry<W>(ID_SAVE_BEHAV, &W::OnNothing),
        ui::CommandEntry<W>(ID_SAVE_LEARNING, &W::OnNothing),
        ui::CommandEntry<W>(ID_LOAD_LEARNING, &W::OnNothing),
        ui::UpdateEntry<W>(ID_LOAD_LEARNING, &W::OnUpdateLoadLearning),
        ui::CommandEntry<W>(ID_LEARNING_FILE, &W::OnLearningFile),
        ui::CommandEntry<W>(ID_SHOW_PREDICTION, &W::OnNothing),
        ui::CommandEntry<W>(ID_SHOW_PREDICTION_2, &W::OnNothing),
    };
    return kMap.Route(*this, id, code, cmdUI);
}

CBehavPropPane::CBehavPropPane()
    : CViewPaneFrame<CBehavPropView>(PaneKind::BehavProp, BehavPropViewPtr, &CBehavPropView::CreateView)
{
}

int CBehavPropPane::OnCreate()
{
    // The base class must create the pane first, since the read-outs below go into its toolbar.
    // Without a toolbar the pane still opens, and the QPointers stay null.
    if (CViewPaneFrame<CBehavPropView>::OnCreate() == -1)
        return -1;
    QToolBar* bar = GetToolbar();
    if (bar == nullptr)
        return 0;
    m_progress = new QProgressBar(bar);
    m_progress->setValue(0);
    // A toolbar shows and hides an added widget through the action addWidget returns, so the
    // action is hidden, not the widget.
    bar->addWidget(m_progress)->setVisible(false);
    bar->addWidget(new QLabel("Prediction Quality:", bar));
    m_quality = new QLineEdit(bar);
    m_quality->setReadOnly(true);
    m_quality->setFixedWidth(50);
    bar->addWidget(m_quality);
    bar->addWidget(new QLabel("Show Prediction:", bar));
    m_showPrediction = new QCheckBox(bar);
    m_showPrediction->setObjectName(QString::number(ID_SHOW_PREDICTION));
    m_showPrediction->setEnabled(false);
    bar->addWidget(m_showPrediction);
    m_showPrediction2 = new QCheckBox(bar);
    m_showPrediction2->setObjectName(QString::number(ID_SHOW_PREDICTION_2));
    m_showPrediction2->setEnabled(false);
    bar->addWidget(m_showPrediction2)->setVisible(false);
    return 0;
}

std::string CBehavPropPane::GetToolButtonText(UINT id) const
{
    switch (id) {
    case ID_ADD_BEHAV: return "Add Behav.";
    case ID_DELETE_BEHAV: return "Delete Behav.";
    case ID_LOAD_BEHAV_DEFINITIONS: return "Load Definitions";
    case ID_LOAD_BEHAV_OCCURRENCES: return "Load Ocurences";
    case ID_SAVE_BEHAV: return "Save Behav.";
    case ID_SAVE_LEARNING: return "Save Learning";
    case ID_LOAD_LEARNING: return "Load Learning";
    case ID_LEARNING_FILE: return "Learning File";
    // An id without a caption is shown as its number.
    default: return std::to_string(id);
    }
}

bool IsBehavPropPaneOpen()
{
    // The pointer alone is not enough: the view must also have its window.
    return BehavPropViewPtr != nullptr && BehavPropViewPtr->GetSafeHwnd() != nullptr;
}
