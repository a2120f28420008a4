// The check that a frame's docked tab rows show every label whole: no row scrolls (no scroll
// arrows shown, every tab inside its bar), nothing is elided, and each line a label is drawn
// on fits its tab. Used by the window road tests and the screen test of the program.
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMainWindow>
#include <QTabBar>

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/docking.h"

namespace norv::test {

inline void ExpectWholeTabRow(QTabBar* bar)
{
    if (!bar->isVisible())
        return;
    EXPECT_EQ(bar->elideMode(), Qt::ElideNone);
    for (QAbstractButton* arrow : bar->findChildren<QAbstractButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "the tab row of \"" << bar->tabText(0).toStdString() << "\" scrolls";
    const QFontMetrics fm = bar->fontMetrics();
    for (int i = 0; i < bar->count(); ++i) {
        const std::string label = bar->tabText(i).toStdString();
        EXPECT_FALSE(label.empty()) << "a tab without a label";
        const QRect tab = bar->tabRect(i);
        EXPECT_TRUE(bar->rect().contains(tab)) << "tab out of its row: " << label;
        const QStringList lines = ui::DockingPaneManager::TabLabelLines(bar, i);
        EXPECT_LE(lines.size() * fm.height(), tab.height()) << "tab too low for its label: " << label;
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), tab.width()) << "tab label cut: " << label;
    }
}

// Every tab row of the frame's docked groups.
inline void ExpectWholeTabRows(QMainWindow* window)
{
    for (QTabBar* bar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        ExpectWholeTabRow(bar);
}

}  // namespace norv::test
