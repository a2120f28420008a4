// CStartStopDialog ("Start/Stop Conditions"): edits the start and stop conditions of recording
// on a working copy: start at Record, after a delay or at an input event; stop at Stop Rec,
// after a duration of recording or at an input event. OK checks the copy and keeps the dialog
// open with a warning when a chosen time is zero or a chosen input event is missing; the caller
// takes m_conditions (seconds recomputed) after IDOK. The dialog runs through RunModalDialog
// (norvui/modaldlg.h) and warns through the application's prompts, so tests answer both.
// UI thread only.
#pragma once

#include <string>
#include <vector>

#include "vantor3/mainframe/mainfrm_recordowners.h"

class QWidget;

class CStartStopDialog {
public:
    static constexpr int IDD = 359;
    // Controls (object names of the widgets are these numbers).
    static constexpr int IDC_START_NOW = 1100, IDC_START_AFTER = 1101, IDC_START_INPUT = 1118;
    static constexpr int IDC_START_HH = 1090, IDC_START_MM = 1091, IDC_START_SS = 1092;
    static constexpr int IDC_START_EVENT = 1142;
    static constexpr int IDC_STOP_BUTTON = 1102, IDC_STOP_AFTER = 1109, IDC_STOP_INPUT = 1122;
    static constexpr int IDC_STOP_HH = 1093, IDC_STOP_MM = 1094, IDC_STOP_SS = 1095;
    static constexpr int IDC_STOP_EVENT = 1143;

    explicit CStartStopDialog(QWidget* parent = nullptr) : m_parent(parent) {}

    // IDOK (m_conditions is the accepted record) or IDCANCEL.
    int DoModal();
    // The warning OK shows for the working copy; empty when it may be accepted.
    std::string CheckConditions() const;
    // A typed time value held to its field's range: 0 to 99 hours, 0 to 59 minutes or seconds.
    static int ClampTimeField(int value, bool hours);

    StartStopConditions m_conditions;
    // The names of the input events in list order.
    std::vector<std::string> m_inputEvents;
    // The warnings' title.
    std::string m_title = "Start/Stop Conditions";

private:
    QWidget* m_parent;
};
