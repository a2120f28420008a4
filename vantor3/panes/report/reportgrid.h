// UGReportGrid: the table of the analysis report. Five columns "Parameter", "Group", "Mean",
// "Std Dev", "N Sessions" under one heading row; one row per switched-on parameter of every
// analysis element and every session group that has results, with the group's mean, standard
// deviation (three decimals) and number of analysed sessions. Without grouping every group is
// one session, and the headings of columns 1 and 2 read "Session" and "Value".
//
// UI thread only.
#pragma once

#include "platform/ui/gridctrl.h"

class QVX_ExperimentList;

constexpr int kReportGridId = 1234;
constexpr int kReportColumnCount = 5;

class UGReportGrid : public ui::CGridCtrl {
public:
    UGReportGrid();

    // Sets the row count to 0 (with a redraw).
    void ClearRows();
    // Rebuilds the rows from the analysis elements and the groups of `list` (its current
    // experiment decides the headings).
    void FillResults(const QVX_ExperimentList& list);

    void OnSetup() override;
    // The pop-up menu has no items: nothing is shown.
    void OnContextMenu(int /*col*/, int /*row*/, const QPoint& /*globalPos*/) override {}
};
