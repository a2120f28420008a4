#include "platform/ui/theme.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace ui {

namespace {

QString Css(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// The caption height the style gives a dock title: the text with its margins, or the caption
// buttons when they are higher.
int StyleCaptionHeight(const QDockWidget* dock)
{
    const QStyle* style = dock->style();
    const int margin = style->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, dock);
    const int text = dock->fontMetrics().height() + 2 * margin;
    const int button = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, dock) + 2 * margin;
    return std::max(text, button);
}

void PaintBar(QWidget* bar, const FrameThemeColours& c)
{
    // A stylesheet of the bar's own class only: the widgets in it (combos, buttons) keep the
    // application's style.
    const QString name = bar->metaObject()->className();
    bar->setStyleSheet(QStringLiteral("%1 { border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }")
                           .arg(name, Css(c.barTop), Css(c.barBottom)));
}

} // namespace

FrameThemeColours ThemeColours(FrameTheme theme)
{
    switch (theme) {
    case FrameTheme::NorvekBlue:
        return {QColor(227, 239, 255), QColor(163, 194, 245), QColor(89, 135, 214), QColor(255, 255, 255)};
    case FrameTheme::NorvekBlueVista:
        return {QColor(233, 241, 251), QColor(191, 211, 236), QColor(54, 95, 145), QColor(255, 255, 255)};
    case FrameTheme::IcyGray:
    default:
        return {QColor(245, 246, 247), QColor(214, 217, 222), QColor(196, 200, 206), QColor(32, 32, 32)};
    }
}

int BlueCaptionHeight(int styleCaptionHeight)
{
    return std::max(15, styleCaptionHeight - styleCaptionHeight / 4);
}

void ApplyCaptionTheme(QDockWidget* dock, FrameTheme theme)
{
    if (!dock)
        return;
    const FrameThemeColours c = ThemeColours(theme);
    const int base = StyleCaptionHeight(dock);
    const int height = theme == FrameTheme::IcyGray ? base : BlueCaptionHeight(base);
    const int textHeight = dock->fontMetrics().height();
    const int padding = std::max(0, (height - textHeight) / 2);
    // The caption's float and close buttons fit in its height. The rules name the caption only;
    // the pane inside keeps its own look.
    const int icon = std::max(8, height - 6);
    dock->setStyleSheet(QStringLiteral("QDockWidget::title { background: %1; color: %2; padding: %3px 4px; }"
                                       " QDockWidget::close-button, QDockWidget::float-button"
                                       " { icon-size: %4px; padding: 1px; }")
                            .arg(Css(c.caption), Css(c.captionText))
                            .arg(padding)
                            .arg(icon));
}

void ApplyFrameTheme(QMainWindow* frame, FrameTheme theme)
{
    if (!frame)
        return;
    const FrameThemeColours c = ThemeColours(theme);
    if (QMenuBar* bar = frame->menuBar())
        PaintBar(bar, c);
    for (QToolBar* bar : frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        PaintBar(bar, c);
    if (QStatusBar* bar = frame->statusBar())
        PaintBar(bar, c);
    for (QDockWidget* dock : frame->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        ApplyCaptionTheme(dock, theme);
}

} // namespace ui
