// A status bar with panes by id: each pane is a label (or a widget of the owner's, for panes
// that draw themselves) with its text, width, text and background colours and bold font, in
// the order given by index. UI thread only.
#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"

class QLabel;
class QStatusBar;

namespace ui {

// A pane widget that draws its own text: the bar's text and colour setters reach it through
// these, so a caller sets a drawn pane's text as it sets a label's.
class CStatusTextWidget : public QWidget {
public:
    using QWidget::QWidget;
    virtual void SetPaneText(const std::string& text) = 0;
    virtual std::string GetPaneText() const = 0;
    virtual void SetPaneTextColor(COLORREF color) = 0;
    virtual void SetPaneBackgroundColor(COLORREF color) = 0;
};

class CStatusBar {
public:
    explicit CStatusBar(QStatusBar* bar);
    ~CStatusBar();
    CStatusBar(const CStatusBar&) = delete;
    CStatusBar& operator=(const CStatusBar&) = delete;

    // Adds a text pane at `index` (0 first; -1 or past the end: last). False when the id is
    // taken.
    bool AddPane(UINT id, int index = -1);
    // Adds a pane drawn by `widget` (the status bar owns it from then on). A CStatusTextWidget
    // takes the pane's text and colours.
    bool AddPaneWidget(UINT id, QWidget* widget, int index = -1);
    bool RemovePane(UINT id);
    bool HasPane(UINT id) const { return Find(id) != nullptr; }
    // The pane's position, -1 when there is none with that id.
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return static_cast<int>(panes_.size()); }

    // Each does nothing (false / empty) for an unknown id.
    bool SetPaneText(UINT id, const std::string& text);
    std::string GetPaneText(UINT id) const;
    bool SetPaneWidth(UINT id, int width);
    int GetPaneWidth(UINT id) const;
    bool SetPaneTextColor(UINT id, COLORREF color);
    bool SetPaneBackgroundColor(UINT id, COLORREF color);
    std::optional<COLORREF> GetPaneTextColor(UINT id) const;
    std::optional<COLORREF> GetPaneBackgroundColor(UINT id) const;
    bool SetPaneBold(UINT id, bool bold);
    bool IsPaneBold(UINT id) const;
    // The pane's caption (its tool tip).
    bool SetPaneCaption(UINT id, const std::string& caption);
    bool ShowPane(UINT id, bool show);

    // The label of a text pane (null for widget panes), the widget of any pane.
    QLabel* GetPaneLabel(UINT id) const;
    QWidget* GetPaneWidget(UINT id) const;
    QStatusBar* GetBar() const { return bar_; }

private:
    struct Pane {
        UINT id;
        QWidget* widget;
        QLabel* label;
        std::optional<COLORREF> textColor;
        std::optional<COLORREF> backColor;
        bool bold = false;
        int width = -1;
        CStatusTextWidget* text = nullptr;  // a widget pane that takes the pane's text
    };
    const Pane* Find(UINT id) const;
    Pane* Find(UINT id);
    bool Insert(Pane pane, int index);
    void ApplyLook(Pane& pane);

    QStatusBar* bar_;
    std::vector<Pane> panes_;
};

} // namespace ui
