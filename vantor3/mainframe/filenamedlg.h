// CFileNameDialog ("File Name Options"): the user confirms or edits the name of the next
// recorded file. OK adds the file kind's extension when the name lacks it and asks before an
// existing file would be overwritten; the caller reads the accepted flag and the name (with its
// extension) afterwards. The dialog runs through RunModalDialog (norvui/modaldlg.h) and asks its
// question through the application's prompts, so tests answer both. UI thread only.
#pragma once

#include <string>

class QWidget;

class CFileNameDialog {
public:
    static constexpr int IDD = 278;
    static constexpr int IDC_FILE_NAME = 1469;

    explicit CFileNameDialog(QWidget* parent = nullptr) : m_parent(parent) {}

    // True for an AVI name (extension ".AVI"), false for a DVT name (".DVT").
    void SetAviMode(bool avi) { m_aviMode = avi; }
    bool IsAviMode() const { return m_aviMode; }

    // IDOK or IDCANCEL. A closed dialog without the accepted flag counts as cancelled.
    int DoModal();
    // What OK does with the edit's text (also called by the dialog's OK button).
    void OnOK(const std::string& editText);

    std::string m_folder;    // the recording folder; the name is appended to it as it is
    std::string m_fileName;  // the proposal on entry, the accepted name on return
    bool m_accepted = false;

private:
    QWidget* m_parent;
    bool m_aviMode = true;
};
