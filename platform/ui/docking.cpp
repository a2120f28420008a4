#include "platform/ui/docking.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionDockWidget>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <pugixml.hpp>

namespace ui {

namespace {

Qt::DockWidgetArea AreaOf(DockSide side)
{
    switch (side) {
    case DockSide::Right:
        return Qt::RightDockWidgetArea;
    case DockSide::Top:
        return Qt::TopDockWidgetArea;
    case DockSide::Bottom:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::LeftDockWidgetArea;
    }
}

bool SideOfArea(Qt::DockWidgetArea area, DockSide* side)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        *side = DockSide::Left;
        return true;
    case Qt::RightDockWidgetArea:
        *side = DockSide::Right;
        return true;
    case Qt::TopDockWidgetArea:
        *side = DockSide::Top;
        return true;
    case Qt::BottomDockWidgetArea:
        *side = DockSide::Bottom;
        return true;
    default:
        return false;
    }
}

bool IsVerticalSide(DockSide side)
{
    return side == DockSide::Left || side == DockSide::Right;
}

// Groups of a side follow each other along it.
Qt::Orientation AlongSide(DockSide side)
{
    return IsVerticalSide(side) ? Qt::Vertical : Qt::Horizontal;
}

bool ParseSide(const char* text, DockSide* side)
{
    for (DockSide s : {DockSide::Left, DockSide::Right, DockSide::Top, DockSide::Bottom})
        if (std::strcmp(text, DockSideName(s)) == 0) {
            *side = s;
            return true;
        }
    return false;
}

// Reads an integer attribute in [lo, hi]. A missing attribute gives `fallback` when one is
// allowed (required == false).
bool ReadInt(const pugi::xml_node& node, const char* name, int lo, int hi, bool required, int fallback, int* out,
             std::string* error)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) {
        if (required) {
            *error = std::string("attribute ") + name + " is missing";
            return false;
        }
        *out = fallback;
        return true;
    }
    const char* s = a.value();
    const char* end = s + std::strlen(s);
    long long v = 0;
    auto [p, ec] = std::from_chars(s, end, v);
    if (ec != std::errc() || p != end || s == end) {
        *error = std::string("attribute ") + name + " is not a number: \"" + s + "\"";
        return false;
    }
    if (v < lo || v > hi) {
        *error = std::string("attribute ") + name + " is out of range: " + s;
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}


bool IsHorizontalShape(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth || shape == QTabBar::TriangularNorth ||
           shape == QTabBar::TriangularSouth;
}

// The look of a compact tab row: tighter padding beside each label, and a label of several
// words on two lines. The application's own style draws everything else.
class CompactTabStyle : public QProxyStyle {
public:
    explicit CompactTabStyle(QStyle* base) : QProxyStyle(base) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return DockingPaneManager::kCompactTabPadding;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (type != CT_TabBarTab || !tab || !IsHorizontalShape(tab->shape))
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        // The tab bar measured the label on one line; the contents take the widest line.
        const QFontMetrics& fm = tab->fontMetrics;
        const QStringList lines = DockingPaneManager::SplitTabLabel(tab->text, fm);
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.size(Qt::TextShowMnemonic, line).width());
        QSize contents = size;
        contents.rwidth() -= fm.size(Qt::TextShowMnemonic, tab->text).width() - widest;
        contents.rheight() += (static_cast<int>(lines.size()) - 1) * fm.height();
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (element != CE_TabBarTabLabel || !tab || !IsHorizontalShape(tab->shape)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionTab lines(*tab);
        lines.text = DockingPaneManager::SplitTabLabel(tab->text, tab->fontMetrics).join(QLatin1Char('\n'));
        QProxyStyle::drawControl(element, &lines, painter, widget);
    }
};

// One compact style for every frame's tab rows (widgets never own their style); it lives as
// long as the process. It is made on the application's own style so that compact rows look
// like the others.
QStyle* CompactTabs()
{
    static QStyle* style = [] {
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        return static_cast<QStyle*>(new CompactTabStyle(base));
    }();
    return style;
}

bool IsCompactRow(const QTabBar* bar)
{
    return bar->property("norvCompactTabs").toBool();
}

// The width of a tab row as its tab bar lays it out (the bar's minimum while it does not
// scroll), for the look it would have in compact form or not.
int RowWidth(QTabBar* bar, bool compact)
{
    QStyle* style = compact ? CompactTabs() : QApplication::style();
    int width = 0;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        QStyleOptionTab option;
        option.initFrom(bar);
        option.shape = bar->shape();
        option.text = bar->tabText(i);
        const QFontMetrics fm = bar->fontMetrics();
        const int hspace = style->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, bar);
        const int vspace = style->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, bar);
        const QSize contents(fm.size(Qt::TextShowMnemonic, option.text).width() + hspace, fm.height() + vspace);
        width += style->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, bar).width();
    }
    return width;
}

// Two frame sizes that differ by no more than a window manager's frame or a taskbar: at most a
// tenth of each extent.
bool NearSize(QSize now, QSize stored)
{
    if (stored.isEmpty())
        return false;
    return std::abs(now.width() - stored.width()) * 10 <= stored.width() &&
           std::abs(now.height() - stored.height()) * 10 <= stored.height();
}

} // namespace

const char* DockSideName(DockSide side)
{
    switch (side) {
    case DockSide::Right:
        return "Right";
    case DockSide::Top:
        return "Top";
    case DockSide::Bottom:
        return "Bottom";
    default:
        return "Left";
    }
}

// ---- DockingPane ----

std::string DockingPane::GetTitle() const
{
    return dock_->windowTitle().toStdString();
}

void DockingPane::SetTitle(const std::string& title)
{
    dock_->setWindowTitle(QString::fromStdString(title));
    ApplyMinimumSize();
    manager_->RefitTabRows();
}

void DockingPane::ApplyMinimumSize()
{
    // A docked pane is never narrower than its whole title with the caption's float and close
    // buttons beside it, unless its screen has no room for that (the title is cut then).
    int width = minTrack_.width();
    if (manager_->CaptionsShown() && !dock_->titleBarWidget() && !manager_->captionsCut_)
        width = std::max(width, CaptionRoom());
    int height = minTrack_.height();
    // The hosted window is never squeezed below kLeastContent in either direction: where its own
    // least size is smaller, the pane asks for that much room below its caption (a main window
    // made smaller takes its room from the panes that have more, and stops there).
    if (QWidget* content = dock_->widget()) {
        const QSize hosted = QWidgetItem(content).minimumSize();
        if (hosted.width() < kLeastContent)
            width = std::max(width, kLeastContent);
        if (hosted.height() < kLeastContent)
            height = std::max(height, kLeastContent + CaptionExtent());
    }
    // A pane given a greatest size keeps it.
    const QSize least(std::min(width, dock_->maximumWidth()), std::min(height, dock_->maximumHeight()));
    if (dock_->minimumSize() != least)
        dock_->setMinimumSize(least);
    PlaceMenuButton();
}

int DockingPane::CaptionAsDrawn()
{
    // Without a least height of its own and without its hosted window's, the dock asks for
    // the height of its own caption (as its style and font draw it). A pane drawn without
    // its caption keeps the last height found.
    if (dock_->titleBarWidget())
        return captionExtent_;
    const int own = dock_->minimumHeight();
    if (own != 0)
        dock_->setMinimumHeight(0);
    int extent = dock_->minimumSizeHint().height();
    if (QWidget* content = dock_->widget())
        extent -= QWidgetItem(content).minimumSize().height();
    if (own != 0)
        dock_->setMinimumHeight(own);
    return std::max(0, extent);
}

int DockingPane::CaptionExtent() const
{
    if (const QWidget* title = dock_->titleBarWidget())
        return std::max(0, title->sizeHint().height());
    return captionExtent_;
}

void DockingPane::MeasureCaption()
{
    // A docked pane with its own caption holds its hosted window right below it.
    const QWidget* content = dock_->widget();
    if (!content || dock_->titleBarWidget() || dock_->isFloating() || !content->isVisible())
        return;
    const int extent = dock_->height() - content->height();
    if (extent > 0 && extent != captionExtent_) {
        captionExtent_ = extent;
        ApplyMinimumSize();
    }
}

int DockingPane::CaptionRoom() const
{
    return dock_->fontMetrics().horizontalAdvance(dock_->windowTitle()) + kCaptionButtonsRoom +
           (menuButton_ ? kMenuButtonRoom : 0);
}

bool DockingPane::CaptionCutAt(QPoint at) const
{
    if (!manager_->CaptionsShown() || dock_->titleBarWidget() || dock_->isFloating())
        return false;
    // The caption is the band above the hosted window.
    const int bottom = dock_->widget() ? dock_->widget()->geometry().top() : dock_->height();
    return at.y() >= 0 && at.y() < bottom && CaptionRoom() > dock_->width();
}

void DockingPane::SetMenuButton(bool on)
{
    if (on == HasMenuButton())
        return;
    if (!on) {
        delete menuButton_.data();
        ApplyMinimumSize();
        return;
    }
    auto* button = new QToolButton(dock_);
    button->setObjectName("caption-menu-button");
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Toolbar"));
    menuButton_ = button;
    DockingPaneManager* manager = manager_;
    const int id = id_;
    QObject::connect(button, &QToolButton::clicked, button, [manager, id] {
        // The pane may be gone by the time the click is delivered.
        if (DockingPane* pane = manager->FindPane(id))
            manager->Notify({DockingNotify::MenuButton, pane});
    });
    QObject::connect(dock_, &QDockWidget::topLevelChanged, button, [manager, id] {
        if (DockingPane* pane = manager->FindPane(id))
            pane->PlaceMenuButton();
    });
    ApplyMinimumSize();
}

void DockingPane::PlaceMenuButton()
{
    QAbstractButton* button = menuButton_;
    if (!button)
        return;
    const bool captionDrawn = manager_->CaptionsShown() && !dock_->titleBarWidget() && !dock_->isFloating();
    if (!captionDrawn) {
        button->hide();
        return;
    }
    // The caption's own buttons stand at its right end; the menu button goes left of them.
    int right = dock_->width();
    int top = 0;
    int extent = 0;
    for (const char* name : {"qt_dockwidget_floatbutton", "qt_dockwidget_closebutton"})
        if (auto* b = dock_->findChild<QAbstractButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
            b && b->isVisibleTo(dock_)) {
            right = std::min(right, b->geometry().left());
            top = b->geometry().top();
            extent = std::max(extent, b->geometry().height());
        }
    if (extent <= 0) {
        QStyleOptionDockWidget option;
        option.initFrom(dock_);
        extent = dock_->style()->pixelMetric(QStyle::PM_TitleBarButtonIconSize, &option, dock_) + 4;
        top = 2;
        right = dock_->width() - 4;
    }
    button->setGeometry(right - extent - 2, top, extent, extent);
    button->show();
    button->raise();
}

void DockingPane::SetIcon(const QIcon& icon)
{
    dock_->setWindowIcon(icon);
}

void DockingPane::SetMinTrackSize(QSize size)
{
    minTrack_ = size;
    ApplyMinimumSize();
}

void DockingPane::SetMaxTrackSize(QSize size)
{
    dock_->setMaximumSize(size.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

void DockingPane::Attach(QWidget* child)
{
    dock_->setWidget(child);
    ApplyMinimumSize();
}

QWidget* DockingPane::GetChild() const
{
    return dock_->widget();
}

bool DockingPane::IsFloating() const
{
    return dock_->isFloating();
}

bool DockingPane::IsDocked() const
{
    QMainWindow* frame = manager_ ? manager_->frame_.data() : nullptr;
    return !closed_ && dock_ && !dock_->isFloating() && frame && frame->dockWidgetArea(dock_) != Qt::NoDockWidgetArea;
}

DockSide DockingPane::GetSide() const
{
    DockSide side = DockSide::Left;
    if (!SideOfArea(manager_->frame_->dockWidgetArea(dock_), &side))
        return lastSide_;
    return side;
}

// ---- layout section ----

bool DockingLayout::Load(const pugi::xml_node& section, std::string* error)
{
    std::string dummy;
    if (!error)
        error = &dummy;
    panes.clear();
    captionsHidden = false;
    auto fail = [&](const std::string& why) {
        *error = why;
        panes.clear();
        return false;
    };
    if (!section)
        return fail("the docking layout section is missing");
    int version = 0;
    if (!ReadInt(section, "Version", 0, 1 << 30, true, 0, &version, error))
        return fail("docking layout: " + *error);
    if (version != kVersion)
        return fail("docking layout version " + std::to_string(version) + " is not the supported version " +
                    std::to_string(kVersion));
    int count = 0;
    if (!ReadInt(section, "PaneCount", 0, kMaxLayoutPanes, true, 0, &count, error))
        return fail("docking layout: " + *error);
    int hidden = 0;
    if (!ReadInt(section, "CaptionsHidden", 0, 1, false, 0, &hidden, error))
        return fail("docking layout: " + *error);
    captionsHidden = hidden != 0;

    int present = 0;
    std::set<int> ids;
    for (pugi::xml_node n = section.child("Pane"); n; n = n.next_sibling("Pane")) {
        if (++present > count)
            break; // more panes than the count: refused below without reading them all
        DockingPaneState s;
        int floating = 0, visible = 1, selected = 0, w = 0, h = 0, fx = 0, fy = 0, fw = 0, fh = 0;
        std::string why;
        if (!ReadInt(n, "Id", 1, 1 << 30, true, 0, &s.id, &why) ||
            !ReadInt(n, "IconId", 0, 1 << 30, false, 0, &s.iconId, &why) ||
            !ReadInt(n, "Group", 0, kMaxLayoutPanes, true, 0, &s.group, &why) ||
            !ReadInt(n, "Tab", 0, kMaxLayoutPanes, true, 0, &s.tab, &why) ||
            !ReadInt(n, "Selected", 0, 1, false, 0, &selected, &why) ||
            !ReadInt(n, "Floating", 0, 1, true, 0, &floating, &why) ||
            !ReadInt(n, "Visible", 0, 1, true, 1, &visible, &why) ||
            !ReadInt(n, "Width", 0, kMaxExtent, false, 0, &w, &why) ||
            !ReadInt(n, "Height", 0, kMaxExtent, false, 0, &h, &why) ||
            !ReadInt(n, "FloatX", -kMaxExtent, kMaxExtent, false, 0, &fx, &why) ||
            !ReadInt(n, "FloatY", -kMaxExtent, kMaxExtent, false, 0, &fy, &why) ||
            !ReadInt(n, "FloatWidth", 0, kMaxExtent, false, 0, &fw, &why) ||
            !ReadInt(n, "FloatHeight", 0, kMaxExtent, false, 0, &fh, &why))
            return fail("docking layout, pane " + std::to_string(present) + ": " + why);
        if (!ParseSide(n.attribute("Side").value(), &s.side))
            return fail("docking layout, pane " + std::to_string(present) + ": unknown side \"" +
                        n.attribute("Side").value() + "\"");
        if (!ids.insert(s.id).second)
            return fail("docking layout: pane id " + std::to_string(s.id) + " appears twice");
        s.title = n.attribute("Title").value();
        s.selected = selected != 0;
        s.floating = floating != 0;
        s.visible = visible != 0;
        s.size = QSize(w, h);
        s.floatRect = QRect(fx, fy, fw, fh);
        panes.push_back(std::move(s));
    }
    if (present != count)
        return fail("docking layout: PaneCount is " + std::to_string(count) + " but " +
                    (present > count ? "more" : std::to_string(present)) + " panes are present");
    arrangement.clear();
    arrangementFrame = QSize();
    if (pugi::xml_node a = section.child("Arrangement")) {
        int arrangementVersion = 0;
        if (!ReadInt(a, "Version", 0, 1 << 30, true, 0, &arrangementVersion, error))
            return fail("docking layout arrangement: " + *error);
        if (arrangementVersion != kArrangementVersion)
            return fail("docking layout arrangement version " + std::to_string(arrangementVersion) +
                        " is not the supported version " + std::to_string(kArrangementVersion));
        const char* text = a.child_value();
        const std::size_t length = std::strlen(text);
        if (length > kMaxArrangementBytes * 4 / 3 + 4)
            return fail("docking layout arrangement: longer than " + std::to_string(kMaxArrangementBytes) + " bytes");
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text, static_cast<qsizetype>(length)),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail("docking layout arrangement: not base64 text");
        int fw = 0, fh = 0;
        if (!ReadInt(a, "FrameWidth", 0, kMaxExtent, false, 0, &fw, error) ||
            !ReadInt(a, "FrameHeight", 0, kMaxExtent, false, 0, &fh, error))
            return fail("docking layout arrangement: " + *error);
        arrangement = *decoded;
        arrangementFrame = QSize(fw, fh);
    }
    return true;
}

void DockingLayout::Save(pugi::xml_node& section) const
{
    section.append_attribute("Version") = kVersion;
    section.append_attribute("PaneCount") = static_cast<int>(panes.size());
    section.append_attribute("CaptionsHidden") = captionsHidden ? 1 : 0;
    for (const DockingPaneState& s : panes) {
        pugi::xml_node n = section.append_child("Pane");
        n.append_attribute("Id") = s.id;
        n.append_attribute("IconId") = s.iconId;
        n.append_attribute("Title") = s.title.c_str();
        n.append_attribute("Side") = DockSideName(s.side);
        n.append_attribute("Group") = s.group;
        n.append_attribute("Tab") = s.tab;
        n.append_attribute("Selected") = s.selected ? 1 : 0;
        n.append_attribute("Floating") = s.floating ? 1 : 0;
        n.append_attribute("Visible") = s.visible ? 1 : 0;
        n.append_attribute("Width") = std::max(0, s.size.width());
        n.append_attribute("Height") = std::max(0, s.size.height());
        n.append_attribute("FloatX") = s.floatRect.x();
        n.append_attribute("FloatY") = s.floatRect.y();
        n.append_attribute("FloatWidth") = std::max(0, s.floatRect.width());
        n.append_attribute("FloatHeight") = std::max(0, s.floatRect.height());
    }
    if (!arrangement.isEmpty()) {
        pugi::xml_node a = section.append_child("Arrangement");
        a.append_attribute("Version") = kArrangementVersion;
        a.append_attribute("FrameWidth") = std::max(0, arrangementFrame.width());
        a.append_attribute("FrameHeight") = std::max(0, arrangementFrame.height());
        a.text().set(arrangement.toBase64().constData());
    }
}

// ---- the manager ----

// Watches the dock widgets (close, right click) and the frame's tab bars (right click on a tab).
class DockingPaneManager::Filter : public QObject {
public:
    explicit Filter(DockingPaneManager* m) : m_(m) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A tab bar is fully made only when it is polished (ChildAdded comes from inside its
        // constructor); installing twice keeps one filter.
        // A pending choice of tab row forms is made before the frame's layout takes its
        // minimum size from the rows: at the first show and at every layout request.
        if ((e->type() == QEvent::Polish || e->type() == QEvent::LayoutRequest) && watched == m_->frame_) {
            if (m_->tabFit_->isActive()) {
                m_->tabFit_->stop();
                m_->FitTabRows();
            }
            return false;
        }
        if ((e->type() == QEvent::Show || e->type() == QEvent::Resize) && watched == m_->frame_) {
            m_->ApplyPendingArrangementAtItsSize();
            if (m_->SettlePending())
                m_->settle_->start();
            if (e->type() == QEvent::Show)
                m_->RefitTabRowsLater();
            return false;
        }
        if (e->type() == QEvent::ChildPolished && watched == m_->frame_) {
            auto* ce = static_cast<QChildEvent*>(e);
            if (auto* bar = qobject_cast<QTabBar*>(ce->child()); bar && !bar->property("norvTabRow").toBool()) {
                AdoptTabRow(bar);
                m_->RefitTabRowsLater();
            }
            return false;
        }
        if (auto* dock = qobject_cast<QDockWidget*>(watched)) {
            DockingPane* pane = m_->PaneOfDock(dock);
            if (!pane)
                return false;
            // The hosted window's least size may have changed (LayoutRequest): the pane's follows.
            if (e->type() == QEvent::LayoutRequest)
                pane->ApplyMinimumSize();
            else if (pane->menuButton_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
                pane->PlaceMenuButton();
            if (e->type() == QEvent::Resize)
                pane->MeasureCaption();
            // The caption's height follows the dock's style and font.
            if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
                pane->captionExtent_ = pane->CaptionAsDrawn();
                pane->ApplyMinimumSize();
            }
            if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && dock->isFloating() && dock->isVisible()) {
                pane->floatRect_ = dock->geometry(); // remembered when it is docked again
                return false;
            }
            if (e->type() == QEvent::ToolTip && pane->CaptionCutAt(static_cast<QHelpEvent*>(e)->pos())) {
                QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), dock->windowTitle(), dock);
                return true;
            }
            if (e->type() == QEvent::Close) {
                m_->OnUserClosed(pane);
                return false;
            }
            if (e->type() == QEvent::ContextMenu) {
                m_->OnContextMenu(pane, static_cast<QContextMenuEvent*>(e)->globalPos());
                return true;
            }
            return false;
        }
        if (auto* bar = qobject_cast<QTabBar*>(watched); bar && e->type() == QEvent::ContextMenu) {
            auto* ce = static_cast<QContextMenuEvent*>(e);
            int i = bar->tabAt(ce->pos());
            if (i < 0)
                return false;
            auto* dock = reinterpret_cast<QDockWidget*>(bar->tabData(i).value<quintptr>());
            if (DockingPane* pane = m_->PaneOfDock(dock)) {
                m_->OnContextMenu(pane, ce->globalPos());
                return true;
            }
        }
        return false;
    }

    // Tab labels stay whole and all in view: the row is the group's minimum width (until its
    // screen is too narrow for it, FitTabRows).
    void AdoptTabRow(QTabBar* bar)
    {
        if (bar->property("norvTabRow").toBool())
            return;
        bar->setProperty("norvTabRow", true);
        bar->installEventFilter(this);
        bar->setElideMode(Qt::ElideNone);
        bar->setUsesScrollButtons(false);
    }

private:
    DockingPaneManager* m_;
};

DockingPaneManager::DockingPaneManager(QMainWindow* frame) : frame_(frame), filter_(std::make_unique<Filter>(this))
{
    frame_->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    frame_->installEventFilter(filter_.get());
    settle_ = new QTimer(filter_.get());
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    QObject::connect(settle_, &QTimer::timeout, filter_.get(), [this] {
        if (!frame_ || !frame_->isVisible())
            return; // the frame's Show starts the wait again
        // A maximised frame that is not at the arrangement's size yet may still be waiting for
        // the window manager to carry out the maximise (a busy one takes longer than the
        // settling time): it waits a few more settling times for it before the arrangement is
        // given up.
        if (pendingArrangement_ && !pendingArrangement_->appliedAtItsSize && frame_->isMaximized() &&
            frame_->size() != pendingArrangement_->frame && pendingArrangement_->maximiseWaits < kMaximiseWaits) {
            ++pendingArrangement_->maximiseWaits;
            settle_->start();
            return;
        }
        // A frame that settled at a size other than the stored arrangement's, and never had that
        // size, gets the groups' places (the splitters' places of another size could leave panes
        // without room), unless
        // they need more room than the screen gives (groups of a side follow each other along
        // it, which a small screen may not hold; the frame was made larger for them than its
        // placement): then the stored splits are the better fit. A frame near that size (a
        // window maximised under a window manager whose frame takes a little of the screen,
        // or a taskbar that came or went) gets the arrangement at the size it has: the main
        // window gives or takes the few pixels at the panes that stretch.
        if (pendingArrangement_) {
            const Arrangement a = std::move(*pendingArrangement_);
            pendingArrangement_.reset();
            if (frame_->size() != a.frame && !a.appliedAtItsSize && NearSize(frame_->size(), a.frame)) {
                ApplyArrangement(a);
            } else if (frame_->size() != a.frame && !a.appliedAtItsSize) {
                (void)PlaceGroups(a.groups, true);
                if (QLayout* layout = frame_->layout())
                    layout->activate();
                if (!FitsItsScreen())
                    ApplyArrangement(a);
                else
                    RefitTabRows();
            }
        }
        if (QLayout* layout = frame_->layout())
            layout->activate();
        std::vector<std::function<void()>> tasks;
        tasks.swap(afterSettle_);
        for (auto& task : tasks)
            task();
        std::vector<int> room;
        room.swap(roomPending_);
        settlingRoom_ = true;
        for (int id : room)
            if (DockingPane* pane = FindPane(id))
                GiveRoom(pane);
        settlingRoom_ = false;
    });
    tabFit_ = new QTimer(filter_.get());
    tabFit_->setSingleShot(true);
    tabFit_->setInterval(0);
    QObject::connect(tabFit_, &QTimer::timeout, filter_.get(), [this] { FitTabRows(); });
    QObject::connect(qApp, &QApplication::focusChanged, filter_.get(), [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget())
            if (auto* dock = qobject_cast<QDockWidget*>(w)) {
                if (DockingPane* pane = PaneOfDock(dock); pane && pane != active_)
                    ActivatePane(pane);
                return;
            }
    });
}

DockingPaneManager::~DockingPaneManager()
{
    // The frame may be gone already (it owns the dock widgets); what still lives is left to it.
    if (frame_)
        frame_->removeEventFilter(filter_.get());
    for (auto& p : panes_) {
        if (p->dock_)
            p->dock_->removeEventFilter(filter_.get());
        // The caption buttons call back into the manager: they go with it.
        delete p->menuButton_.data();
    }
}

DockingPane* DockingPaneManager::PaneOfDock(const QDockWidget* dock) const
{
    if (!dock)
        return nullptr;
    for (const auto& p : panes_)
        if (p->dock_ == dock)
            return p.get();
    return nullptr;
}

DockingPane* DockingPaneManager::NewPane(int id, QSize size)
{
    if (id <= 0 || FindPane(id))
        return nullptr;
    auto* dock = new QDockWidget(frame_);
    dock->setObjectName(QString("pane-%1").arg(id));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    if (!captionsShown_)
        dock->setTitleBarWidget(new QWidget(dock));
    dock->installEventFilter(filter_.get());
    // The user moves panes between groups by dragging them.
    QObject::connect(dock, &QDockWidget::dockLocationChanged, filter_.get(), [this] { RefitTabRowsLater(); });
    QObject::connect(dock, &QDockWidget::topLevelChanged, filter_.get(), [this] { RefitTabRowsLater(); });
    std::unique_ptr<DockingPane> pane(new DockingPane(this, id, dock));
    pane->captionExtent_ = pane->CaptionAsDrawn();
    pane->defaultSize_ = size;
    pane->order_ = nextOrder_++;
    pane->closed_ = false;
    DockingPane* raw = pane.get();
    panes_.push_back(std::move(pane));
    return raw;
}

DockingPane* DockingPaneManager::CreatePane(int id, QSize size, DockSide side, DockingPane* neighbour)
{
    DockingPane* raw = NewPane(id, size);
    if (!raw)
        return nullptr;
    QDockWidget* dock = raw->dock_;
    dock->resize(size);
    PlaceDocked(raw, side, neighbour);
    if (size.isValid())
        frame_->resizeDocks({dock}, {IsVerticalSide(side) ? size.width() : size.height()},
                            IsVerticalSide(side) ? Qt::Horizontal : Qt::Vertical);
    dock->show();
    RefitTabRows();
    GiveRoom(raw);
    return raw;
}

DockingPane* DockingPaneManager::CreateTabbedPane(int id, QSize size, DockingPane* target, DockSide side)
{
    if (!target || !target->IsDocked())
        return CreatePane(id, size, side);
    DockingPane* raw = NewPane(id, size);
    if (!raw)
        return nullptr;
    QDockWidget* dock = raw->dock_;
    raw->lastSide_ = target->GetSide();
    frame_->tabifyDockWidget(target->dock_, dock);
    dock->show();
    dock->raise();
    RefitTabRows();
    return raw;
}

DockingPane* DockingPaneManager::FindPane(int id) const
{
    for (const auto& p : panes_)
        if (p->id_ == id)
            return p.get();
    return nullptr;
}

std::vector<DockingPane*> DockingPaneManager::GetPanes() const
{
    std::vector<DockingPane*> out;
    for (const auto& p : panes_)
        out.push_back(p.get());
    return out;
}

void DockingPaneManager::PlaceDocked(DockingPane* pane, DockSide side, DockingPane* neighbour)
{
    QDockWidget* dock = pane->dock_;
    pane->lastSide_ = side;
    if (dock->isFloating())
        dock->setFloating(false);
    if (neighbour && neighbour != pane && !neighbour->dock_->isFloating() &&
        frame_->dockWidgetArea(neighbour->dock_) != Qt::NoDockWidgetArea) {
        const Qt::Orientation o = IsVerticalSide(side) ? Qt::Horizontal : Qt::Vertical;
        // The main window splits only beside a pane that stands alone (a split beside a tab
        // would add a tab): the neighbour's tab mates step out of the group for the split and
        // come back in their order behind the group's first tab. A dock taken out of the main
        // window leaves a place holder where it stood, which keeps the group a group of tabs:
        // each mate is docked on its own for a moment (that takes its place holder out of the
        // group) before it is taken out.
        QDockWidget* selected = nullptr;
        const std::vector<QDockWidget*> group = TabGroupOf(neighbour->dock_, &selected);
        QDockWidget* anchor = group.empty() ? neighbour->dock_.data() : group.front();
        const Qt::DockWidgetArea area = frame_->dockWidgetArea(anchor);
        DockSide areaSide = side;
        (void)SideOfArea(area, &areaSide);
        std::vector<std::pair<QDockWidget*, bool>> mates;
        for (QDockWidget* d : group)
            if (d != anchor) {
                mates.push_back({d, d->isVisibleTo(frame_)});
                frame_->removeDockWidget(d);
                frame_->addDockWidget(area, d, AlongSide(areaSide));
                frame_->removeDockWidget(d);
            }
        // A split puts the new pane after its neighbour (right of or below it); on the left or
        // at the top the neighbour then moves after the new pane.
        frame_->splitDockWidget(anchor, dock, o);
        if (side == DockSide::Left || side == DockSide::Top)
            frame_->splitDockWidget(dock, anchor, o);
        for (auto& [d, visible] : mates) {
            frame_->tabifyDockWidget(anchor, d);
            d->setVisible(visible);
        }
        if (selected)
            selected->raise();
        return;
    }
    frame_->addDockWidget(AreaOf(side), dock, AlongSide(side));
}

std::vector<QDockWidget*> DockingPaneManager::TabGroupOf(QDockWidget* dock, QDockWidget** current) const
{
    const QList<QDockWidget*> others = frame_->tabifiedDockWidgets(dock);
    if (others.isEmpty())
        return {};
    // The tab bar tells the order once the frame was laid out.
    for (QTabBar* bar : frame_->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        std::vector<QDockWidget*> tabs;
        for (int i = 0; i < bar->count(); ++i)
            tabs.push_back(reinterpret_cast<QDockWidget*>(bar->tabData(i).value<quintptr>()));
        if (std::find(tabs.begin(), tabs.end(), dock) == tabs.end())
            continue;
        if (current && bar->currentIndex() >= 0)
            *current = tabs[static_cast<std::size_t>(bar->currentIndex())];
        // Closed members are in no tab bar: they follow the shown ones.
        for (QDockWidget* d : others)
            if (std::find(tabs.begin(), tabs.end(), d) == tabs.end())
                tabs.push_back(d);
        return tabs;
    }
    // Before that the main window lists the mates in tab order without the dock itself, which
    // leads the group here.
    std::vector<QDockWidget*> out{dock};
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

void DockingPaneManager::AttachPane(DockingPane* pane, DockingPane* target)
{
    if (!pane || !target || pane == target)
        return;
    if (pane->dock_->isFloating())
        pane->dock_->setFloating(false);
    pane->lastSide_ = target->GetSide();
    frame_->tabifyDockWidget(target->dock_, pane->dock_);
    RefitTabRows();
}

void DockingPaneManager::DockPane(DockingPane* pane, DockSide side, DockingPane* neighbour)
{
    if (!pane)
        return;
    PlaceDocked(pane, side, neighbour);
    if (!pane->closed_)
        pane->dock_->show();
    RefitTabRows();
}

void DockingPaneManager::FloatPane(DockingPane* pane, QRect rect)
{
    if (!pane)
        return;
    QDockWidget* dock = pane->dock_;
    if (!rect.isValid())
        rect = pane->floatRect_;
    if (frame_->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
        frame_->addDockWidget(AreaOf(pane->lastSide_), dock);
    dock->setFloating(true);
    if (rect.isValid()) {
        pane->floatRect_ = rect;
        dock->setGeometry(rect);
    }
    if (!pane->closed_) {
        dock->show();
        if (rect.isValid())
            dock->setGeometry(rect);
    }
}

void DockingPaneManager::ShowPane(DockingPane* pane, bool activate)
{
    if (!pane)
        return;
    Notify({DockingNotify::Showing, pane});
    pane->closed_ = false;
    pane->dock_->show();
    pane->dock_->raise();
    if (activate)
        ActivatePane(pane);
    RefitTabRows();
    GiveRoom(pane);
}

void DockingPaneManager::GiveRoom(DockingPane* pane)
{
    if (!pane || !frame_ || !pane->IsDocked())
        return;
    // Done once the current event is handled: a layout being built places and tabs its panes
    // first (the frame's layout must not run in between), and on a frame not shown yet once it
    // has settled.
    if (std::find(roomPending_.begin(), roomPending_.end(), pane->id_) == roomPending_.end())
        roomPending_.push_back(pane->id_);
    // A pane shown on a shown window (the user's View command) squeezes no other pane.
    if (frame_->isVisible() && !settlingRoom_ &&
        std::find(roomGuarded_.begin(), roomGuarded_.end(), pane->id_) == roomGuarded_.end())
        roomGuarded_.push_back(pane->id_);
    if (!frame_->isVisible() || roomPending_.size() > 1)
        return;
    QTimer::singleShot(0, filter_.get(), [this] { GiveRoomPending(); });
}

void DockingPaneManager::GiveRoomPending()
{
    if (!frame_ || !frame_->isVisible())
        return; // the frame's Show starts the wait for its settling
    std::vector<int> room;
    room.swap(roomPending_);
    std::vector<int> guardedRoom;
    guardedRoom.swap(roomGuarded_);
    for (int id : room) {
        DockingPane* pane = FindPane(id);
        if (!pane)
            continue;
        if (!pane->IsDocked())
            continue;
        QDockWidget* dock = pane->dock_;
        // A tab behind another has no place of its own (its group's place is its front
        // tab's); it gets room when it is shown in front. Until the group's tab row is
        // made the main window shows every member, so the front tab is asked of the row.
        if (!dock->isVisible())
            continue;
        if (!frame_->tabifiedDockWidgets(dock).isEmpty()) {
            QDockWidget* front = nullptr;
            (void)TabGroupOf(dock, &front);
            if (front != dock)
                continue;
        }
        // The dock areas place a pane that was just shown or added when the frame's layout runs.
        if (QLayout* layout = frame_->layout()) {
            layout->invalidate();
            layout->activate();
        }
        const QSize want = pane->defaultSize_;
        const bool guarded = std::find(guardedRoom.begin(), guardedRoom.end(), id) != guardedRoom.end();
        if (want.height() > 0 && dock->height() < want.height() / 2)
            GiveRoomAlong(pane, Qt::Vertical, want.height(), guarded);
        if (want.width() > 0 && dock->width() < want.width() / 2)
            GiveRoomAlong(pane, Qt::Horizontal, want.width(), guarded);
    }
}

namespace {

int Along(QSize s, Qt::Orientation o) { return o == Qt::Vertical ? s.height() : s.width(); }
int Along(const QRect& r, Qt::Orientation o) { return Along(r.size(), o); }

} // namespace

QRect DockingPaneManager::PlaceOf(QDockWidget* dock) const
{
    QRect place = dock->geometry();
    if (frame_->tabifiedDockWidgets(dock).isEmpty())
        return place;
    for (QTabBar* bar : frame_->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (reinterpret_cast<QDockWidget*>(bar->tabData(i).value<quintptr>()) == dock)
                return place.united(bar->geometry());
    }
    return place;
}

std::vector<DockingPane*> DockingPaneManager::FrontDockedPanes() const
{
    std::vector<DockingPane*> out;
    for (const auto& p : panes_) {
        if (!p->IsDocked() || !p->dock_->isVisible())
            continue;
        if (!frame_->tabifiedDockWidgets(p->dock_).isEmpty()) {
            QDockWidget* front = nullptr;
            (void)TabGroupOf(p->dock_, &front);
            if (front != p->dock_)
                continue;
        }
        out.push_back(p.get());
    }
    return out;
}

int DockingPaneManager::LeastExtent(const DockingPane* pane, Qt::Orientation o) const
{
    QDockWidget* dock = pane->dock_;
    int least = Along(dock->minimumSize().expandedTo(dock->minimumSizeHint()), o);
    // Its client keeps a usable piece of itself below the caption (or beside it).
    if (const QWidget* client = dock->widget())
        least = std::max(least, Along(dock->size(), o) - Along(client->size(), o) + kLeastClient);
    return least;
}

QDockWidget* DockingPaneManager::PlaceFront(QDockWidget* dock) const
{
    QDockWidget* front = dock;
    if (!frame_->tabifiedDockWidgets(dock).isEmpty())
        (void)TabGroupOf(dock, &front);
    return front;
}

int DockingPaneManager::PlaceExtent(DockingPane* pane, Qt::Orientation o) const
{
    if (!pane || !frame_ || !pane->IsDocked())
        return 0;
    QDockWidget* front = PlaceFront(pane->dock_);
    return front ? Along(PlaceOf(front), o) : 0;
}

void DockingPaneManager::ShareSplit(DockingPane* pane, DockingPane* neighbour, int placeBefore, Qt::Orientation o)
{
    if (!pane || !neighbour || placeBefore <= 0 || !pane->IsDocked() || !neighbour->IsDocked())
        return;
    QDockWidget* front = PlaceFront(neighbour->dock_);
    if (!front)
        return;
    const int separator = frame_->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, frame_);
    const int room = placeBefore - separator;
    const int wanted = Along(pane->defaultSize_, o) > 0 ? Along(pane->defaultSize_, o) : room / 2;
    const int share = std::min(wanted, room / 2);
    if (share <= 0)
        return;
    frame_->resizeDocks({front, pane->dock_}, {room - share, share}, o);
    if (QLayout* layout = frame_->layout())
        layout->activate();
}

void DockingPaneManager::GiveRoomAlong(DockingPane* pane, Qt::Orientation o, int want, bool guarded)
{
    QDockWidget* dock = pane->dock_;
    if (!guarded) {
        // A layout being put together: the panes' room is shared out again as it settles.
        frame_->resizeDocks({dock}, {want}, o);
        if (QLayout* layout = frame_->layout())
            layout->activate();
        return;
    }
    // The main window takes the room from the panes beside the pane in its split and, when they
    // have too little, from its dock area's neighbours. Where that squeezes another pane in
    // front under its least extent (a caption over less than kLeastClient pixels of its
    // client: the Messages pane under the views once a column beside them grew), the window goes
    // back to how it stood, and the pane asks for its own least extent only.
    for (const int extent : {want, LeastExtent(pane, o)}) {
        if (extent <= Along(dock->geometry(), o))
            return;
        std::vector<std::pair<DockingPane*, int>> before;
        for (DockingPane* p : FrontDockedPanes())
            if (p != pane)
                before.push_back({p, Along(p->dock_->geometry(), o)});
        const QByteArray state = frame_->saveState();
        frame_->resizeDocks({dock}, {extent}, o);
        QLayout* layout = frame_->layout();
        if (layout)
            layout->activate();
        bool squeezed = false;
        for (const auto& [p, had] : before) {
            const int now = Along(p->dock_->geometry(), o);
            squeezed = squeezed || (now < had - kRoundingSlack && now < LeastExtent(p, o));
        }
        if (!squeezed)
            return;
        frame_->restoreState(state);
        if (layout)
            layout->activate();
    }
}

void DockingPaneManager::KeepGivenSize(DockingPane* pane)
{
    if (!pane)
        return;
    roomPending_.erase(std::remove(roomPending_.begin(), roomPending_.end(), pane->id_), roomPending_.end());
    roomGuarded_.erase(std::remove(roomGuarded_.begin(), roomGuarded_.end(), pane->id_), roomGuarded_.end());
}

void DockingPaneManager::ClosePane(DockingPane* pane)
{
    if (!pane)
        return;
    pane->closed_ = true;
    pane->dock_->hide();
    if (active_ == pane)
        active_ = nullptr;
    RefitTabRows();
}

void DockingPaneManager::ActivatePane(DockingPane* pane)
{
    if (!pane || pane->closed_)
        return;
    pane->dock_->raise();
    // A widget of the pane that has just taken the focus (a click into its edit box activates
    // the pane) keeps it: the keys typed next are that widget's.
    QWidget* focus = QApplication::focusWidget();
    if (QWidget* child = pane->dock_->widget(); child && !(focus && pane->dock_->isAncestorOf(focus)))
        child->setFocus(Qt::OtherFocusReason);
    if (active_ != pane) {
        active_ = pane;
        Notify({DockingNotify::Action, pane, DockingAction::Activated});
    }
}

void DockingPaneManager::OnUserClosed(DockingPane* pane)
{
    pane->closed_ = true;
    if (active_ == pane)
        active_ = nullptr;
    // The owner may destroy the pane here; nothing of it is touched afterwards.
    Notify({DockingNotify::Action, pane, DockingAction::Closed});
}

void DockingPaneManager::OnContextMenu(DockingPane* pane, QPoint global)
{
    Notify({DockingNotify::ContextMenu, pane, DockingAction::None, &global});
}

void DockingPaneManager::DestroyPane(DockingPane* pane)
{
    auto it = std::find_if(panes_.begin(), panes_.end(), [&](const auto& p) { return p.get() == pane; });
    if (it == panes_.end())
        return;
    if (active_ == pane)
        active_ = nullptr;
    QDockWidget* dock = pane->dock_;
    dock->removeEventFilter(filter_.get());
    frame_->removeDockWidget(dock);
    dock->hide();
    // The dock lives on until the event loop deletes it: it gives up its name at once, so that
    // an arrangement restored before then (a layout loaded over the panes just destroyed) finds
    // the new pane of the same id and not this one.
    dock->setObjectName(QString());
    dock->deleteLater(); // may be inside one of its own events
    panes_.erase(it);
    RefitTabRows();
}

void DockingPaneManager::DestroyAll()
{
    while (!panes_.empty())
        DestroyPane(panes_.back().get());
}

void DockingPaneManager::AfterLayoutSettles(std::function<void()> task)
{
    if (!task)
        return;
    afterSettle_.push_back(std::move(task));
    if (frame_ && frame_->isVisible())
        settle_->start();
}

void DockingPaneManager::SettleNow()
{
    if (!frame_ || !frame_->isVisible() || pendingArrangement_)
        return;
    // The dock areas' and the panes' own layouts as they stand once the posted layout requests
    // are handled; nothing is painted meanwhile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (tabFit_->isActive()) {
        tabFit_->stop();
        FitTabRows();
    }
    // A task may leave work for the next settling (the rows are shared once the columns are):
    // that is done in the same call, a few rounds at most.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds && (!afterSettle_.empty() || !roomPending_.empty()); ++round) {
        if (QLayout* layout = frame_->layout())
            layout->activate();
        GiveRoomPending();
        std::vector<std::function<void()>> tasks;
        tasks.swap(afterSettle_);
        for (auto& task : tasks)
            task();
    }
    if (QLayout* layout = frame_->layout())
        layout->activate();
    if (!SettlePending())
        settle_->stop();
}


// ---- tab rows ----

QStringList DockingPaneManager::SplitTabLabel(const QString& label, const QFontMetrics& metrics)
{
    // The split that leaves the narrower of the two lines' widest: the space nearest the
    // middle of the label as drawn.
    int best = -1;
    int bestWidth = metrics.size(Qt::TextShowMnemonic, label).width();
    for (int i = label.indexOf(QLatin1Char(' ')); i >= 0; i = label.indexOf(QLatin1Char(' '), i + 1)) {
        const int width = std::max(metrics.size(Qt::TextShowMnemonic, label.left(i)).width(),
                                   metrics.size(Qt::TextShowMnemonic, label.mid(i + 1)).width());
        if (width < bestWidth) {
            bestWidth = width;
            best = i;
        }
    }
    if (best < 0)
        return {label};
    return {label.left(best), label.mid(best + 1)};
}

bool DockingPaneManager::IsCompactTabRow(const QTabBar* bar)
{
    return bar && IsCompactRow(bar);
}

QStringList DockingPaneManager::TabLabelLines(const QTabBar* bar, int index)
{
    if (!bar || index < 0 || index >= bar->count())
        return {};
    const QString text = bar->tabText(index);
    if (!IsCompactRow(bar) || !IsHorizontalShape(bar->shape()))
        return {text};
    return SplitTabLabel(text, bar->fontMetrics());
}

void DockingPaneManager::RefitTabRows()
{
    // At once: the frame's layout takes its minimum size from the rows as soon as it handles
    // the change (a frame being shown, or the layout request the change posted, which the
    // layout sees before any event filter).
    if (tabFit_)
        tabFit_->stop();
    FitTabRows();
}

void DockingPaneManager::SetTabRowRoom(int width)
{
    tabRowRoom_ = std::max(0, width);
    RefitTabRows();
}

void DockingPaneManager::RefitTabRowsLater()
{
    if (tabFit_)
        tabFit_->start();
}

void DockingPaneManager::FitTabRows()
{
    if (!frame_ || fittingTabs_)
        return;
    fittingTabs_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{fittingTabs_};
    QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int screenRoom = screen->availableGeometry().width();
    const int room = tabRowRoom_ > 0 ? std::min(tabRowRoom_, screenRoom) : screenRoom;
    auto setCompact = [](QTabBar* bar, bool on) {
        if (IsCompactRow(bar) == on)
            return;
        bar->setProperty("norvCompactTabs", on);
        bar->setStyle(on ? CompactTabs() : nullptr);
    };
    auto minimumWidth = [this] {
        if (QLayout* layout = frame_->layout())
            layout->invalidate();
        return frame_->minimumSizeHint().width();
    };
    // Every row in one-line form, whole, and every caption whole first; then the rows that
    // gain most go compact while the frame would be wider than its room. The forms change
    // within this call, before anything is drawn again.
    SetCaptionsCut(false);
    // The frame's layout makes the tab bars its groups need when it is measured.
    minimumWidth();
    std::vector<std::pair<int, QTabBar*>> rows;
    std::vector<QTabBar*> shown;
    for (QTabBar* bar : frame_->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        filter_->AdoptTabRow(bar);
        setCompact(bar, false);
        SetScrolling(bar, false);
        if (bar->count() > 1 && bar->isVisibleTo(frame_)) {
            rows.push_back({RowWidth(bar, false) - RowWidth(bar, true), bar});
            shown.push_back(bar);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [gain, bar] : rows) {
        if (gain <= 0 || minimumWidth() <= room)
            break;
        setCompact(bar, true);
    }
    // A screen too narrow for the rows even in compact form: the widest rows scroll, one
    // after another, in their compact form with arrow buttons at their end (each label stays
    // whole, its tab is scrolled into view, its tooltip names it), and last the captions'
    // titles may be cut (their tooltips name them). Only the screen counts here: a reduced
    // window that is narrower than its rows is as wide as they need.
    if (minimumWidth() > screenRoom) {
        std::stable_sort(shown.begin(), shown.end(),
                         [](QTabBar* a, QTabBar* b) { return a->minimumSizeHint().width() > b->minimumSizeHint().width(); });
        for (QTabBar* bar : shown) {
            if (minimumWidth() <= screenRoom)
                break;
            // A row narrower than its arrow buttons would need stays as it is.
            const int before = bar->minimumSizeHint().width();
            SetScrolling(bar, true);
            if (bar->minimumSizeHint().width() >= before)
                SetScrolling(bar, false);
        }
        if (minimumWidth() > screenRoom)
            SetCaptionsCut(true);
    }
    // A frame that grew past its screen while its rows were wider (a pane dragged into a
    // group) comes back within it.
    if (frame_->isVisible() && !frame_->isMaximized() && !frame_->isFullScreen() && frame_->width() > screenRoom) {
        const int width = std::max(minimumWidth(), screenRoom);
        if (width < frame_->width())
            frame_->resize(width, frame_->height());
        const QRect area = screen->availableGeometry();
        if (frame_->frameGeometry().right() > area.right())
            frame_->move(std::max(area.left(), frame_->x() - (frame_->frameGeometry().right() - area.right())), frame_->y());
    }
}

bool DockingPaneManager::IsScrollingTabRow(const QTabBar* bar)
{
    return bar && bar->property("norvScrollingTabs").toBool();
}

void DockingPaneManager::SetScrolling(QTabBar* bar, bool on)
{
    if (IsScrollingTabRow(bar) == on)
        return;
    bar->setProperty("norvScrollingTabs", on);
    bar->setUsesScrollButtons(on);
    // Each tab names its pane in full in its tooltip.
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabToolTip(i).isEmpty())
            bar->setTabToolTip(i, bar->tabText(i));
}

void DockingPaneManager::SetCaptionsCut(bool cut)
{
    if (captionsCut_ == cut)
        return;
    captionsCut_ = cut;
    for (const auto& p : panes_)
        p->ApplyMinimumSize();
}

bool DockingPaneManager::FitsItsScreen() const
{
    QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    const QRect area = screen->availableGeometry();
    const QSize least = frame_->minimumSizeHint().expandedTo(frame_->minimumSize());
    return area.contains(frame_->frameGeometry()) && least.width() <= area.width() && least.height() <= area.height();
}

void DockingPaneManager::KeepFrameOnScreen()
{
    if (!frame_ || !frame_->isVisible() || frame_->isFullScreen() || frame_->isMinimized())
        return;
    QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect outer = frame_->frameGeometry();
    if (area.contains(outer))
        return;
    if (QLayout* layout = frame_->layout())
        layout->activate();
    const QRect inner = frame_->geometry();
    const int borderW = std::max(0, outer.width() - inner.width());
    const int borderH = std::max(0, outer.height() - inner.height());
    const QSize least = frame_->minimumSizeHint().expandedTo(frame_->minimumSize());
    const int width = std::max(std::min(inner.width(), area.width() - borderW), least.width());
    const int height = std::max(std::min(inner.height(), area.height() - borderH), least.height());
    if (width != inner.width() || height != inner.height())
        frame_->resize(width, height);
    const int x = std::clamp(outer.x(), area.left(), std::max(area.left(), area.left() + area.width() - (width + borderW)));
    const int y = std::clamp(outer.y(), area.top(), std::max(area.top(), area.top() + area.height() - (height + borderH)));
    if (x != outer.x() || y != outer.y())
        frame_->move(x, y);
}

void DockingPaneManager::ShowCaptions(bool show)
{
    captionsShown_ = show;
    for (const auto& p : panes_) {
        QWidget* old = p->dock_->titleBarWidget();
        if (show) {
            if (old) {
                p->dock_->setTitleBarWidget(nullptr);
                delete old;
                p->captionExtent_ = p->CaptionAsDrawn();
            }
        } else if (!old) {
            p->dock_->setTitleBarWidget(new QWidget(p->dock_));
        }
        p->ApplyMinimumSize();
    }
    RefitTabRows();
}

DockingLayout DockingPaneManager::GetLayout() const
{
    DockingLayout layout;
    layout.captionsHidden = !captionsShown_;
    layout.arrangement = frame_->saveState(DockingLayout::kArrangementVersion);
    layout.arrangementFrame = frame_->size();

    // Tab order and the selected tab come from the frame's tab bars (each tab carries its
    // dock widget); panes in no tab bar are groups of one, or closed members of a group.
    std::map<const QDockWidget*, std::pair<const QTabBar*, int>> tabOf;
    for (QTabBar* bar : frame_->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        for (int i = 0; i < bar->count(); ++i)
            if (auto* d = reinterpret_cast<const QDockWidget*>(bar->tabData(i).value<quintptr>()); PaneOfDock(d))
                tabOf[d] = {bar, i};

    // Union of the tabbed sets.
    std::map<const DockingPane*, const DockingPane*> root;
    for (const auto& p : panes_)
        root[p.get()] = p.get();
    auto find = [&](const DockingPane* p) {
        while (root[p] != p)
            p = root[p];
        return p;
    };
    for (const auto& p : panes_) {
        if (p->dock_->isFloating())
            continue;
        for (QDockWidget* other : frame_->tabifiedDockWidgets(p->dock_))
            if (const DockingPane* o = PaneOfDock(other); o && !o->dock_->isFloating()) {
                const DockingPane* a = find(p.get());
                const DockingPane* b = find(o);
                if (a != b)
                    root[b] = a;
            }
    }

    struct Group {
        DockSide side;
        std::vector<const DockingPane*> members;
        long long key = 0;   // place along the side
        long long order = 0; // tie-break: creation order
    };
    std::map<const DockingPane*, Group> groups;
    std::vector<const DockingPane*> floating;
    for (const auto& p : panes_) {
        if (p->dock_->isFloating()) {
            floating.push_back(p.get());
            continue;
        }
        const DockingPane* r = find(p.get());
        Group& g = groups[r];
        if (g.members.empty()) {
            g.side = p->GetSide();
            g.order = p->order_;
            g.key = 1LL << 40;
        }
        g.members.push_back(p.get());
        g.order = std::min(g.order, p->order_);
        if (!p->closed_ && p->dock_->isVisible()) {
            QPoint at = p->dock_->geometry().topLeft();
            g.key = std::min<long long>(g.key, IsVerticalSide(g.side) ? at.y() : at.x());
        }
    }

    std::map<DockSide, std::vector<Group*>> bySide;
    for (auto& [r, g] : groups)
        bySide[g.side].push_back(&g);
    for (auto& [side, list] : bySide) {
        std::sort(list.begin(), list.end(), [](const Group* a, const Group* b) {
            return a->key != b->key ? a->key < b->key : a->order < b->order;
        });
        int groupNo = 0;
        for (Group* g : list) {
            std::vector<const DockingPane*> m = g->members;
            std::sort(m.begin(), m.end(), [&](const DockingPane* a, const DockingPane* b) {
                auto ta = tabOf.find(a->dock_), tb = tabOf.find(b->dock_);
                bool ha = ta != tabOf.end(), hb = tb != tabOf.end();
                if (ha != hb)
                    return ha; // panes in the tab bar first, closed ones after
                if (ha && ta->second.second != tb->second.second)
                    return ta->second.second < tb->second.second;
                return a->order_ < b->order_;
            });
            int selected = -1;
            for (std::size_t i = 0; i < m.size() && selected < 0; ++i) {
                auto t = tabOf.find(m[i]->dock_);
                if (t != tabOf.end() && t->second.first->currentIndex() == t->second.second)
                    selected = static_cast<int>(i);
            }
            if (selected < 0)
                for (std::size_t i = 0; i < m.size() && selected < 0; ++i)
                    if (!m[i]->closed_)
                        selected = static_cast<int>(i);
            // The tabs of a group share one place: its size is that of the tab on top (the
            // others keep stale sizes while hidden behind it).
            QSize groupSize = m.front()->defaultSize_;
            if (selected >= 0 && !m[static_cast<std::size_t>(selected)]->closed_)
                groupSize = m[static_cast<std::size_t>(selected)]->dock_->size();
            for (std::size_t i = 0; i < m.size(); ++i) {
                const DockingPane* p = m[i];
                DockingPaneState s;
                s.id = p->id_;
                s.iconId = p->iconId_;
                s.title = p->GetTitle();
                s.side = side;
                s.group = groupNo;
                s.tab = static_cast<int>(i);
                s.selected = static_cast<int>(i) == selected;
                s.floating = false;
                s.visible = !p->closed_;
                s.size = groupSize;
                s.floatRect = p->floatRect_;
                layout.panes.push_back(std::move(s));
            }
            ++groupNo;
        }
    }
    // A floating pane is a group of its own, after the docked groups of its side.
    std::map<DockSide, int> nextGroup;
    for (const DockingPaneState& s : layout.panes)
        nextGroup[s.side] = std::max(nextGroup[s.side], s.group + 1);
    for (const DockingPane* p : floating) {
        DockingPaneState s;
        s.id = p->id_;
        s.iconId = p->iconId_;
        s.title = p->GetTitle();
        s.side = p->lastSide_;
        s.group = nextGroup[s.side]++;
        s.tab = 0;
        s.selected = true;
        s.floating = true;
        s.visible = !p->closed_;
        s.size = p->defaultSize_;
        s.floatRect = p->closed_ ? p->floatRect_ : p->dock_->geometry();
        layout.panes.push_back(std::move(s));
    }
    return layout;
}

bool DockingPaneManager::SetLayout(const DockingLayout& layout, std::string* error)
{
    std::string dummy;
    if (!error)
        error = &dummy;
    std::set<int> ids;
    for (const DockingPaneState& s : layout.panes) {
        if (!FindPane(s.id)) {
            *error = "docking layout names pane " + std::to_string(s.id) + ", which does not exist";
            return false;
        }
        if (!ids.insert(s.id).second) {
            *error = "docking layout: pane id " + std::to_string(s.id) + " appears twice";
            return false;
        }
    }
    for (const auto& p : panes_)
        if (!ids.count(p->id_))
            ClosePane(p.get());

    // Take every named pane out, then build the sides group by group.
    for (const DockingPaneState& s : layout.panes) {
        DockingPane* p = FindPane(s.id);
        if (p->dock_->isFloating())
            p->dock_->setFloating(false);
        frame_->removeDockWidget(p->dock_);
        p->iconId_ = s.iconId;
        p->lastSide_ = s.side;
        if (s.floatRect.isValid())
            p->floatRect_ = s.floatRect;
        if (s.size.isValid() && !s.size.isEmpty())
            p->defaultSize_ = s.size;
    }
    const std::vector<DockingPane*> toRaise = PlaceGroups(layout.panes, false);
    std::vector<const DockingPaneState*> floating;
    for (const DockingPaneState& s : layout.panes)
        if (s.floating)
            floating.push_back(&s);
    for (const DockingPaneState* s : floating) {
        DockingPane* p = FindPane(s->id);
        frame_->addDockWidget(AreaOf(s->side), p->dock_);
        p->dock_->setFloating(true);
        p->closed_ = !s->visible;
        if (s->floatRect.isValid())
            p->dock_->setGeometry(s->floatRect);
        p->dock_->setVisible(s->visible);
        if (s->visible && s->floatRect.isValid())
            p->dock_->setGeometry(s->floatRect);
    }
    // The splits inside each side and the splitters' places, as the window had them, for a
    // window that has the size they were taken at; a hidden window opens with them and gets
    // them again when it shows and settles at that size (the size its placement gives it, which
    // a smaller screen may have cut down). A window of another size gets the groups' places
    // back. Panes it does not name keep the places given above; an arrangement that does not
    // read changes nothing.
    pendingArrangement_.reset();
    // The layout gives every pane its place and size.
    roomPending_.clear();
    if (!layout.arrangement.isEmpty()) {
        Arrangement a{layout.arrangement, layout.arrangementFrame, {}, {}, false};
        for (DockingPane* p : toRaise)
            a.raised.push_back(p->id_);
        if (!frame_->isVisible()) {
            // A hidden frame opens with the arrangement in place, so its least size is that of
            // the panes as the user left them: the groups alone may ask for more than the screen
            // gives (groups of a side follow each other along it), and a frame that grows for
            // them never opens at the size the arrangement was taken at.
            ApplyArrangement(a);
            a.groups = layout.panes;
            pendingArrangement_ = std::move(a);
        } else if (NearSize(frame_->size(), a.frame))
            ApplyArrangement(a);
    }
    ShowCaptions(!layout.captionsHidden);
    if (active_ && active_->closed_)
        active_ = nullptr;
    RefitTabRows();
    return true;
}

std::vector<DockingPane*> DockingPaneManager::PlaceGroups(const std::vector<DockingPaneState>& panes, bool keepShown)
{
    std::map<std::pair<DockSide, int>, std::vector<const DockingPaneState*>> docked;
    for (const DockingPaneState& s : panes) {
        const DockingPane* p = FindPane(s.id);
        // Panes gone since the layout was set, or floated since, are left where they are.
        if (s.floating || !p || (keepShown && p->dock_->isFloating()))
            continue;
        docked[{s.side, s.group}].push_back(&s);
    }
    if (keepShown)
        for (const auto& [key, members] : docked)
            for (const DockingPaneState* s : members)
                frame_->removeDockWidget(FindPane(s->id)->dock_);
    std::map<DockSide, std::pair<QList<QDockWidget*>, QList<int>>> sizes;
    std::vector<DockingPane*> toRaise;
    for (auto& [key, members] : docked) {
        std::stable_sort(members.begin(), members.end(),
                         [](const DockingPaneState* a, const DockingPaneState* b) { return a->tab < b->tab; });
        DockingPane* first = FindPane(members.front()->id);
        frame_->addDockWidget(AreaOf(key.first), first->dock_, AlongSide(key.first));
        for (std::size_t i = 1; i < members.size(); ++i)
            frame_->tabifyDockWidget(first->dock_, FindPane(members[i]->id)->dock_);
        for (const DockingPaneState* s : members) {
            DockingPane* p = FindPane(s->id);
            const bool shown = keepShown ? !p->closed_ : s->visible;
            p->closed_ = !shown;
            p->dock_->setVisible(shown);
            if (s->selected && shown)
                toRaise.push_back(p);
        }
        const DockingPaneState* lead = members.front();
        if (lead->size.isValid() && !lead->size.isEmpty()) {
            auto& [docks, extents] = sizes[key.first];
            docks << first->dock_;
            extents << (IsVerticalSide(key.first) ? lead->size.width() : lead->size.height());
        }
    }
    for (auto& [side, de] : sizes)
        frame_->resizeDocks(de.first, de.second, IsVerticalSide(side) ? Qt::Horizontal : Qt::Vertical);
    for (DockingPane* p : toRaise)
        p->dock_->raise();
    return toRaise;
}

bool DockingPaneManager::ApplyArrangement(const Arrangement& a)
{
    // The panes stay shown or closed as they are now (a hidden frame may have shown or closed
    // some since the layout was set); the arrangement only places them.
    std::vector<std::pair<DockingPane*, bool>> closed;
    for (const auto& p : panes_)
        closed.emplace_back(p.get(), p->closed_);
    const bool shown = frame_->isVisible();
    const QSize before = frame_->size();
    applyingArrangement_ = true;
    // The main window hands the arrangement's tab groups to tab rows it is not using (the rows
    // in use are freed only once the arrangement is in place), new ones in their one-line form
    // among them, and the half-restored areas ask for more than the frame has while the panes
    // are put back one by one. A shown frame that grew for them would leave the state its window
    // manager gave it (a maximised window is no longer maximised) and, squeezed back onto its
    // screen later, move every splitter along the side. A shown frame keeps its size while the
    // arrangement is put in place, and gets it a second time on the rows just freed, drawn
    // compact; the rows' forms are chosen anew below.
    auto compactRows = [this] {
        for (QTabBar* bar : frame_->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            filter_->AdoptTabRow(bar);
            if (!IsCompactRow(bar)) {
                bar->setProperty("norvCompactTabs", true);
                bar->setStyle(CompactTabs());
            }
        }
    };
    std::optional<FrameSizeHold> hold;
    if (shown)
        hold.emplace(frame_);
    compactRows();
    bool restored = frame_->restoreState(a.state, DockingLayout::kArrangementVersion);
    if (restored && shown) {
        compactRows();
        restored = frame_->restoreState(a.state, DockingLayout::kArrangementVersion);
    }
    if (!restored) {
        hold.reset();
        applyingArrangement_ = false;
        return false;
    }
    for (const auto& [p, wasClosed] : closed) {
        p->closed_ = wasClosed;
        p->dock_->setVisible(!wasClosed);
    }
    for (int id : a.raised)
        if (DockingPane* p = FindPane(id))
            p->dock_->raise();
    if (active_ && active_->closed_)
        active_ = nullptr;
    // The rows' forms are chosen for the screen while the frame is still held: the main window
    // may have made tab rows anew in their one-line form, and a frame that took its least size
    // from them grew past its screen (a window manager then keeps a maximised window at that
    // width once the rows are fitted).
    RefitTabRows();
    hold.reset();
    applyingArrangement_ = false;
    return frame_->size() == before;
}

bool DockingPaneManager::RestoreArrangement(const QByteArray& state, QSize frame)
{
    if (!frame_ || !frame_->isVisible() || state.isEmpty() || frame_->size() != frame || applyingArrangement_)
        return false;
    return ApplyArrangement(Arrangement{state, frame, {}, {}, false});
}

FrameSizeHold::FrameSizeHold(QMainWindow* frame)
    : layout_(frame && frame->isVisible() ? frame->layout() : nullptr)
{
    if (!layout_)
        return;
    constraint_ = layout_->sizeConstraint();
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
}

FrameSizeHold::~FrameSizeHold()
{
    if (!layout_)
        return;
    layout_->setSizeConstraint(constraint_);
    layout_->invalidate();
    layout_->activate();
}

void DockingPaneManager::ApplyPendingArrangementAtItsSize()
{
    if (!pendingArrangement_ || !frame_ || !frame_->isVisible() || frame_->size() != pendingArrangement_->frame)
        return;
    if (applyingArrangement_)
        return;
    // Kept until the frame settles, so that a frame that had its size once keeps the
    // splitters' places even if it settles at another size.
    pendingArrangement_->appliedAtItsSize = true;
    const Arrangement a = *pendingArrangement_;
    ApplyArrangement(a);
}

} // namespace ui
