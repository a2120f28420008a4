// The small customise dialog of a pane's own toolbar (command 35001 of the pane): a sheet with
// a commands page, whose one category (named by the toolbar caption) lists the commands of the
// pane's toolbar, and the options page CNorvPaneCustomizeToolbarOptionsPage with the two
// check boxes "Show Text Under Icons" (46068) and "Show Large Icons" (46069). A click on a box
// changes the pane's toolbar at once, and the sheet's own options follow so that its previews
// agree with the pane.
//
// UI thread only.
#pragma once

#include <QWidget>

#include "platform/ui/uidef.h"

class CNorvPane;
class QCheckBox;
class QListWidget;

constexpr UINT IDD_PANE_CUSTOMIZE_OPTIONS = 14301;
constexpr UINT IDC_PANE_TEXT_UNDER_ICONS = 46068;
constexpr UINT IDC_PANE_LARGE_ICONS = 46069;

// The command-bar options of the pane customise sheet ("ShowTextBelowIcons", "LargeIcons").
struct CPaneCustomizeSheetOptions {
    int showTextBelowIcons = 0;
    int largeIcons = 0;
};

class CNorvPaneCustomizeToolbarOptionsPage : public QWidget {
public:
    // Reads both flags from the pane and writes them into the sheet's options.
    CNorvPaneCustomizeToolbarOptionsPage(CPaneCustomizeSheetOptions& sheet, CNorvPane& pane, QWidget* parent = nullptr);

    // Shows the flags in the boxes.
    void OnInitPage();
    // The boxes' click handlers: read the boxes, set the sheet's option and the pane's toolbar.
    void OnTextUnderIcons();
    void OnLargeIcons();

    QCheckBox* GetBox(UINT id) const;
    int GetTextBelowIconsFlag() const { return m_textBelowIcons; }
    int GetLargeIconsFlag() const { return m_largeIcons; }

private:
    void ReadBoxes();

    CPaneCustomizeSheetOptions& m_sheet;
    CNorvPane& m_pane;
    int m_textBelowIcons;
    int m_largeIcons;
    QCheckBox* m_textBox = nullptr;
    QCheckBox* m_largeBox = nullptr;
};

// The commands page: the category named by the pane's toolbar caption with the commands of the
// pane's toolbar (each item's Qt::UserRole holds the command id).
QWidget* MakePaneCommandsPage(CNorvPane& pane, QWidget* parent);

// Runs the pane's customise dialog modally (through RunModalDialog). Nothing happens for a pane
// without a toolbar.
void RunPaneCustomizeDialog(CNorvPane& pane);
