// The system report: a small text report of this computer (computer and user names, operating
// system, processor, memory, displays, the program's version) that the user can look at or save
// to a text file for the maker's support, and the small dialog that offers both (opened from
// the About dialog's "System Report ..." button).
//
// UI thread only (the display list is read from the application's screens).
#pragma once

#include <QDialog>

#include <string>

#include "platform/ui/uidef.h"

class QRadioButton;

constexpr UINT IDD_SYSTEM_REPORT = 46019;
constexpr UINT IDC_SYSREPORT_DISPLAY = 46020;
constexpr UINT IDC_SYSREPORT_SAVE = 46021;
constexpr UINT IDC_SYSREPORT_MAIL = 46022;

// The report's lines joined by "\n".
std::string BuildSystemReport();
// Writes the report to `path` (CR LF line ends, through "<path>.tmp" and a rename). False
// when the file cannot be written.
bool WriteSystemReport(const std::string& path);

class CRunMSInfo : public QDialog {
public:
    explicit CRunMSInfo(QWidget* parent = nullptr);

    // Selects the first choice (what showing the dialog starts with).
    void OnInitDialog();
    // The chosen action, then the dialog closes as accepted.
    void OnOK();
    // The dialog run modally (RunModalDialog); IDOK or IDCANCEL.
    int DoModal();

    QRadioButton* GetChoice(UINT id) const;

private:
    QRadioButton* m_display = nullptr;
    QRadioButton* m_save = nullptr;
    QRadioButton* m_mail = nullptr;
};
