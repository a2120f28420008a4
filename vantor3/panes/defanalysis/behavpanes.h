// The two behaviour panes. "Behavior Ocurrences" (33260): a property-grid pane whose grid
// stays empty and whose two commands (33265, 33266) do nothing. "Behavior Definitions"
// (33249): a view holding the behaviour definitions grid (columns Name, Color, Code, Button),
// a toolbar with the definition and learning commands and the prediction read-outs; of its
// commands only the learning-file command (33256) acts: it stops the file-playback timer and
// signals "UpdateLProgressEvent", on which the view's worker thread waits.
//
// The worker waits on the event in 5 ms steps until the view goes, which stops and joins it.
//
// UI thread only, except the worker, which touches nothing but its event and its stop flag.
#pragma once

#include <QFont>

#include <QPointer>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/ui/gridctrl.h"
#include "platform/ui/wnd.h"
#include "vantor3/panes/propbase/proppaneframe.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;

// ---- Behavior Ocurrences ----------------------------------------------------------------------

constexpr UINT ID_DELETE_BEHAV_OCCURRENCE = 33265;
constexpr UINT ID_DELETE_ALL_BEHAV_OCCURRENCES = 33266;

class CBehavOccPropWnd : public CPropGridWnd {
public:
    LRESULT OnGridNotify(WPARAM, LPARAM) override { return 0; }
    void OnDeleteOccurrence() {}
    void OnDeleteAllOccurrences() {}
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;
};

class CBehavOccPropPane : public CPropPaneFrame<CBehavOccPropWnd> {
public:
    CBehavOccPropPane();

protected:
    std::string GetToolButtonText(UINT id) const override;
};

// ---- Behavior Definitions -----------------------------------------------------------------------

constexpr UINT ID_ADD_BEHAV = 33250;
constexpr UINT ID_DELETE_BEHAV = 33251;
constexpr UINT ID_LOAD_BEHAV_DEFINITIONS = 33255;
constexpr UINT ID_LOAD_BEHAV_OCCURRENCES = 33258;
constexpr UINT ID_SAVE_BEHAV = 33254;
constexpr UINT ID_SAVE_LEARNING = 33269;
constexpr UINT ID_LOAD_LEARNING = 33270;
constexpr UINT ID_LEARNING_FILE = 33256;
constexpr UINT ID_SHOW_PREDICTION = 133;
constexpr UINT ID_SHOW_PREDICTION_2 = 143;
constexpr UINT kBehavGridId = 1234;
constexpr const char* kLearningProgressEventName = "UpdateLProgressEvent";

// The behaviour definitions grid: a "#" row heading and the columns Name, Color, Code, Button
// under one heading row of 20 pixels, no rows at set-up, single selection; the Code column in
// the bold face. A double click on a Name cell starts its edit. The "Button" column's cells are
// of the button cell type whose index the grid keeps for the view.
class UGBehavGrid : public ui::CGridCtrl {
public:
    static constexpr int kButtonCellType = 1;

    UGBehavGrid();
    void OnSetup() override;
    void OnDClicked(int col, int row) override;
    int GetButtonCellType() const { return m_buttonCellType; }
    // The face of a data cell of column `col` (bold for the Code column).
    QFont ColumnFont(int col) const;

private:
    int m_buttonCellType = -1;
};

class CBehavPropView : public ui::CWnd, public CNorvCmdTarget {
public:
    CBehavPropView();
    ~CBehavPropView() override;
    static std::unique_ptr<ui::CWnd> CreateView(QWidget* parent);

    UGBehavGrid& GetGrid() { return m_grid; }
    HANDLE GetProgressEvent() const { return m_event; }
    bool IsWorkerRunning() const { return m_worker.joinable(); }
    // The column widths for a view `width` wide (in the view's font).
    void SetColumnWidths(int width);

    void OnLearningFile();
    void OnNothing() {}
    void OnUpdateAdd(ui::CCmdUI* cmdUI);
    void OnUpdateLoad(ui::CCmdUI* cmdUI);
    void OnUpdateLoadLearning(ui::CCmdUI* cmdUI);
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

protected:
    int OnCreate() override;
    void OnDestroy() override;

private:
    void StopWorker();
    UGBehavGrid m_grid;
    HANDLE m_event = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
};

class CBehavPropPane : public CViewPaneFrame<CBehavPropView> {
public:
    CBehavPropPane();

protected:
    int OnCreate() override;
    std::string GetToolButtonText(UINT id) const override;

private:
    QPointer<QProgressBar> m_progress;
    QPointer<QLineEdit> m_quality;
    QPointer<QCheckBox> m_showPrediction;
    QPointer<QCheckBox> m_showPrediction2;
};

bool IsBehavOccPaneOpen();
bool IsBehavPropPaneOpen();
