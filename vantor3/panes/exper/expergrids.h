// The grids of the experiment browser and of the new-experiment dialog, on the grid kit:
// UGExperGrid (the experiments, the current one in red, its name editable), UGExperInfoGrid (the
// current experiment's descriptors), UGExperConfigGrid (recording folder, session mode, overlay),
// UGExperDescriptGrid and UGTrialDescriptGrid (a new experiment's descriptors and session
// variables). The character filters of their editors are free functions so they can be checked
// on their own.
//
// UI thread only.
#pragma once

#include "platform/ui/gridctrl.h"

#include <string>
#include <vector>

class CExperView;
class CAddNewExperDlg;

// The edit kinds a cell carries: 0 name, 1 integer, 2 float, 3 text, 4 comment.
namespace expergrid {
constexpr int kName = 0;
constexpr int kInteger = 1;
constexpr int kFloat = 2;
constexpr int kText = 3;
constexpr int kComment = 4;
}  // namespace expergrid

// Whether the editor of an experiment name takes character ch with `length` characters typed.
bool ExperNameEditAccepts(unsigned ch, std::size_t length);
// Whether an editor of edit kind `kind` takes ch with `text` typed so far (the descriptor grid's
// rules: names 40, integers 10 digits, floats 6 characters with one point, texts 30, comments 200).
bool DescriptorEditAccepts(int kind, unsigned ch, const std::string& text);

// A change of the current experiment is allowed: not armed (with its warning), and none of the
// silent refusals of the host. No host: refused.
bool CanChangeExperiment();

class UGExperGrid : public ui::CGridCtrl {
public:
    static constexpr COLORREF kBackColor = RGB(255, 255, 240);
    void SetView(CExperView* view) { m_view = view; }
    bool IsNameEditing() const { return m_nameEditing; }
    void FitNameColumn(int width);
    void ClearHighlight();
    void HighlightRow(int row);

    void OnSetup() override;
    void OnLClicked(int col, int row) override;
    void OnDClicked(int col, int row) override;
    bool OnEditStart(int col, int row) override;
    bool OnEditVerify(int col, int row, unsigned ch, const std::string& text) override;
    bool OnEditFinish(int col, int row, const std::string& text, bool cancelled) override;

private:
    CExperView* m_view = nullptr;
    bool m_nameEditing = false;
};

class UGExperInfoGrid : public ui::CGridCtrl {
public:
    static constexpr COLORREF kBackColor = RGB(255, 255, 240);
    void SetView(CExperView* view) { m_view = view; }
    void FitValueColumn(int width);
    // The edit kind of the value cell of each row (expergrid::k...).
    std::vector<int>& ValueKinds() { return m_valueKinds; }

    void OnSetup() override;
    void OnDClicked(int col, int row) override;
    bool OnEditStart(int col, int row) override;
    bool OnEditVerify(int col, int row, unsigned ch, const std::string& text) override;
    bool OnEditFinish(int col, int row, const std::string& text, bool cancelled) override;

private:
    CExperView* m_view = nullptr;
    std::vector<int> m_valueKinds;
};

class UGExperConfigGrid : public ui::CGridCtrl {
public:
    static constexpr COLORREF kLabelColor = RGB(182, 207, 242);
    static constexpr COLORREF kValueColor = RGB(228, 238, 250);
    void SetValueNormal(int row) { SetCellTextColor(1, row, RGB(0, 0, 0)); }
    void SetValueWarning(int row) { SetCellTextColor(1, row, RGB(255, 0, 0)); }
    void OnSetup() override;
};

// The new experiment's descriptors ("Descriptor", "Value", "Type") and session variables
// ("Variable", "Type"); their edits go to the dialog.
class UGExperDescriptGrid : public ui::CGridCtrl {
public:
    void SetDialog(CAddNewExperDlg* dialog) { m_dialog = dialog; }
    void AddDescriptorRow(const class QVX_BasicDescr& d);
    void OnSetup() override;
    void OnLClicked(int col, int row) override;
    void OnDClicked(int col, int row) override;
    bool OnEditStart(int col, int /*row*/) override { return col == 0 || col == 1; }
    bool OnEditVerify(int col, int row, unsigned ch, const std::string& text) override;
    bool OnEditFinish(int col, int row, const std::string& text, bool cancelled) override;

private:
    CAddNewExperDlg* m_dialog = nullptr;
    std::vector<int> m_valueKinds;
};

class UGTrialDescriptGrid : public ui::CGridCtrl {
public:
    void SetDialog(CAddNewExperDlg* dialog) { m_dialog = dialog; }
    void AddVariableRow(const class QVX_BasicDescr& d);
    void OnSetup() override;
    void OnLClicked(int col, int row) override;
    void OnDClicked(int col, int row) override;
    bool OnEditStart(int col, int /*row*/) override { return col != 1; }
    bool OnEditVerify(int col, int row, unsigned ch, const std::string& text) override;
    bool OnEditFinish(int col, int row, const std::string& text, bool cancelled) override;

private:
    CAddNewExperDlg* m_dialog = nullptr;
};
