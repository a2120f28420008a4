// The experiment dialogs: CAddNewExperDlg ("Add New Experiment"), CEditCommentDialog,
// CExperOptionsDialog, CEnterTrialDescrValuesDialog, CRenameExperDialog and
// CSelectDescrForGroupDlg. Each builds its Qt dialog in DoModal and runs it through
// RunModalDialog (norvui/modaldlg.h); its state and its buttons' handlers are members, and the
// open dialog is named by a process-wide pointer while it runs, so a test's modal runner can
// fill it and press its buttons. Message boxes go through the application's prompts.
//
// UI thread only.
#pragma once

#include "vantor3/model/experiment.h"
#include "vantor3/panes/exper/expergrids.h"

#include <string>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QComboBox;
class QPushButton;
class QLabel;

class CAddNewExperDlg {
public:
    CAddNewExperDlg();
    ~CAddNewExperDlg();
    int DoModal();

    // ---- what the grids and the buttons call ----
    void SetName(const std::string& name) { m_nameText = name; }
    void SetComment(const std::string& text) { m_commentText = text; }
    void OnAddTextDescriptor() { AddDescriptor(QVX_BasicDescr::kString); }
    void OnAddNumericDescriptor() { AddDescriptor(QVX_BasicDescr::kFloat); }
    void OnAddTextVariable() { AddVariable(QVX_BasicDescr::kString); }
    void OnAddNumericVariable() { AddVariable(QVX_BasicDescr::kFloat); }
    void OnDeleteDescriptor();
    void OnDeleteVariable();
    void SelectDescriptorRow(int row) { m_selectedDescriptor = row; }
    void SelectVariableRow(int row) { m_selectedVariable = row; }
    void SetDescriptorName(const std::string& text, int row);
    void SetDescriptorValue(const std::string& text, int row);
    void SetVariableName(const std::string& text, int row);
    bool IsDescriptorNameTaken(const std::string& name, int row) const;
    bool IsVariableNameTaken(const std::string& name, int row) const;
    // 0 factory defaults, 1 overlay.
    void OnBasedOnChanged(int mode);
    void OnBrowseBasis();
    // The source-count combo's index (the default number of sources is index + 1).
    void SetSourceCountIndex(int index) { m_sourceIndex = index; }
    // The checks of OK; true (and the comment descriptors added) when they pass.
    bool OnBnClickedOk();

    // ---- results, read after OK ----
    std::string m_name;  // trimmed
    DescrList m_descriptors, m_comments, m_sessionVars, m_sessionComments;
    int m_basedOn = 0;
    std::string m_overlaySettingsPath;
    // The chosen overlay's analysis parameters, and its experiment's background images without
    // their number and ".ktbg" (the source's master overlay folder and name).
    std::string m_overlayAnalysisPath;
    std::string m_overlayImageBase;
    int m_selectedDescriptor = 0;
    int m_selectedVariable = 0;
    int m_sourceIndex = 0;
    std::string m_nameText, m_commentText;

private:
    void AddDescriptor(int type);
    void AddVariable(int type);
    void RefillGrids();
    UGExperDescriptGrid m_descriptorGrid;
    UGTrialDescriptGrid m_variableGrid;
    QDialog* m_dialog = nullptr;
    QLabel* m_basisLabel = nullptr;
};
extern CAddNewExperDlg* g_pAddNewExperDlg;

class CEditCommentDialog {
public:
    // 0 the current experiment's comment, 1 the current session's.
    void SetCommentKind(int kind) { m_kind = kind; }
    int DoModal();
    // The current comment, as the dialog shows it when it opens.
    std::string CurrentComment() const;
    // What OK stores (cut to 200 characters).
    void OnOK(const std::string& editText);
    std::string m_comment;
    std::string m_editText;  // the edit's text while the dialog runs
    bool m_accepted = false;

private:
    int m_kind = 0;
};
extern CEditCommentDialog* g_pEditCommentDlg;

class CExperOptionsDialog {
public:
    int DoModal();
    // "Experiment Database Version: ..." as the dialog shows it.
    static std::string VersionLabel();
    void OnOK();
    bool m_showPromptAlways = false;
    int m_startupMode = 0;
};
extern CExperOptionsDialog* g_pExperOptionsDlg;

class CEnterTrialDescrValuesDialog {
public:
    CEnterTrialDescrValuesDialog();
    int DoModal();
    void FillValues(const QVX_Experiment& experiment);
    void SetValue(const std::string& text, int row);
    // The empty-value check; true when OK may close the dialog (the comment is stored either way).
    bool OnOK();
    std::string m_title = "Enter Variable Values for Session";
    std::string m_commentText;
    QVX_Trial m_values;  // the value holder
    std::vector<bool> m_valueSet; // a text value was entered (numbers always have one)
};
extern CEnterTrialDescrValuesDialog* g_pEnterTrialDescrValuesDlg;

class CRenameExperDialog {
public:
    int DoModal();
    // Radio 0, 1 or 2 as the dialog's buttons set it; 1 falls back to 0 when the stored name is taken.
    void OnInitDialog();
    void SetChoice(int choice);
    std::string m_folderName, m_storedName;
    bool m_storedNameFree = true;
    int m_choice = 0;
    bool m_doNotOfferAgain = false;
    // Texts as initialised.
    std::string m_introText, m_folderOptionText, m_storedOptionText;
    bool m_storedOptionEnabled = true;
};
extern CRenameExperDialog* g_pRenameExperDlg;

class CSelectDescrForGroupDlg {
public:
    int DoModal();
    // "No Grouping" then the current experiment's session variables.
    static std::vector<std::string> Entries();
    void OnOK(int selectedEntry);
    int m_groupingIndex = -1;
    int m_selectedEntry = 0;  // the combo's selection while the dialog runs
};
extern CSelectDescrForGroupDlg* g_pSelectDescrForGroupDlg;

// The analysis pane's grouping choice: the dialog preset with `index` (-1 no grouping); true on
// OK with the chosen index (-1 "No Grouping") in `index`.
bool ChooseGroupingDescriptor(int& index);
// The session-values prompt of the recording code: the caption, the experiment and the record
// the values go into. False when the dialog did not end with OK.
bool RunSessionValuesPrompt(const std::string& caption, const QVX_Experiment& experiment, QVX_Trial& entered);
