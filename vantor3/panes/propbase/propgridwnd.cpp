/*
 * Hosts a property grid in a pane window and turns Qt events into the window messages the pane
 * code expects. The host frame packs sizes, menu positions and keys and sends them to its owner,
 * whose message handler passes them on to the virtual handlers; grid notifications take the same
 * way and are dropped while the window is silenced. A rebuild of the rows goes between
 * BeginGridUpdate and EndGridUpdate, which carry the expansion, selection and scroll position
 * across it. The definition windows add a repaint after each notification and the Delete key.
 */
#include "vantor3/panes/propbase/propgridwnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTreeWidget>

#include "norvui/norvmainframe.h"
#include "platform/ui/frame.h"
#include "vantor3/panes/propbase/panehost.h"

namespace {

// The low and high 16-bit halves of a message parameter, as the size and point messages pack
// them.
LPARAM PackWords(int low, int high)
{
    // Both halves are masked so that a negative low half does not spill into the high one: low -5
    // and high 10 pack to 0x000AFFFB.
    return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}
// The cast to a signed 16-bit value brings negatives back: 0xFFFB reads as -5. Screen positions
// need this, as a monitor left of or above the primary one has negative coordinates.
int LowWord(LPARAM l) { return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFF); }
int HighWord(LPARAM l) { return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFF); }

} // namespace

// The window's widget: a frame that reports its size, its context-menu requests and the keys
// its children leave unhandled to the window.
class CPropGridWnd::HostFrame : public QFrame {
public:
    HostFrame(CPropGridWnd* owner, QWidget* parent) : QFrame(parent), owner_(owner)
    {
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QFrame::resizeEvent(e);
        owner_->SendMessage(WM_SIZE, 0, PackWords(e->size().width(), e->size().height()));
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        owner_->SendMessage(WM_CONTEXTMENU, 0, PackWords(e->globalPos().x(), e->globalPos().y()));
        // Accepting keeps the request from going on to the parent widget.
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override { Key(WM_KEYDOWN, e); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(WM_KEYUP, e); }

private:
    void Key(UINT msg, QKeyEvent* e)
    {
        // An editing key released in an in-place edit field edited the field: it must not
        // reach the pane as a command key (Delete would delete the selected item).
        if (ui::IsTextEntry(QApplication::focusWidget()) && ui::IsEditingKey(*e)) {
            e->ignore();
            return;
        }
        // The event is accepted only when the owner reports it as handled; otherwise Qt offers it
        // to the parent. A key without a mapping arrives here as 0.
        if (owner_->PreTranslateMessage(msg, VirtualKeyOfQtKey(e->key()), 0))
            e->accept();
        else
            e->ignore();
    }

    CPropGridWnd* owner_;
};

void ApplyPropGridTheme(ui::CPropertyGrid& grid)
{
    // Without a main frame there is no application theme to follow, and the grid keeps the colours
    // it has.
    if (!CNorvMainFrame::GetMainFrame())
        return;
    grid.SetTheme(CNorvMainFrame::GetAppOption() == kThemeIcyGray ? kGridThemeForIcyGray : kGridThemeOffice2003);
    grid.SetReadOnlyTextColor(kGridReadOnlyTextColor);
}

bool SetGridItemText(ui::CPropertyGridItem* item, const std::string& text)
{
    // An unchanged caption costs no repaint, and the result tells the caller whether anything
    // changed.
    if (!item || item->GetCaption() == text)
        return false;
    item->SetCaption(text);
    item->Redraw();
    return true;
}

bool LimitInplaceEditText(ui::CPropertyGridInplaceEdit* edit, int maxChars)
{
    QLineEdit* line = edit ? edit->GetEdit() : nullptr;
    // A negative limit means no limit. After a cut the text fits, so a further call for the same
    // field stops here without a second beep.
    if (!line || maxChars < 0 || line->text().size() <= maxChars)
        return false;
    PaneHost().MessageBeep();
    const QString kept = line->text().left(maxChars);
    line->selectAll();
    line->insert(kept); // replaces the selection; the caret ends after the text, in view
    return true;
}

// Leaves one element open: with count 3 and selected 1, rows 0 and 2 collapse and row 1 expands
// and takes the selection. A selected index outside the range, such as -1, collapses them all.
void SelectElementCategory(ui::CPropertyGrid& grid, int count, int selected, UINT (*idOfElement)(int))
{
    if (count <= 0 || !idOfElement)
        return;
    for (int k = 0; k < count; ++k) {
        ui::CPropertyGridItem* row = grid.FindItem(idOfElement(k));
        // An element whose row is not in the grid is passed over.
        if (!row)
            continue;
        if (k == selected) {
            row->Expand();
            row->Select();
        } else {
            row->Collapse();
        }
    }
}

namespace {

int CountVisible(const ui::CPropertyGridItem* item)
{
    // A hidden item takes its whole subtree out of the count. A visible category with three
    // children, one of them hidden, counts as 3.
    if (!item->IsVisible())
        return 0;
    int n = 1;
    for (int i = 0; i < item->GetChildCount(); ++i)
        n += CountVisible(item->GetChild(i));
    return n;
}

} // namespace

int CountVisibleRows(const ui::CPropertyGrid& grid)
{
    int n = 0;
    for (int i = 0; i < grid.GetCategoryCount(); ++i)
        n += CountVisible(grid.GetCategory(i));
    return n;
}

UINT VirtualKeyOfQtKey(int key)
{
    // For letters and digits Qt's key value and the Windows virtual key are the same number (A is
    // 0x41 in both), so they pass unchanged.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<UINT>(key);
    switch (key) {
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    default: return 0;
    }
}

CPropGridWnd::CPropGridWnd() = default;

CPropGridWnd::~CPropGridWnd() = default;

BOOL CPropGridWnd::Create(QWidget* parent, UINT controlId)
{
    // A window that already exists refuses a second creation, which would put a second frame in
    // its place.
    if (GetSafeHwnd())
        return FALSE;
    m_controlId = controlId;
    m_style = WS_CHILD | WS_VISIBLE;
    auto* frame = new HostFrame(this, parent);
    frame->setObjectName(QString("prop-wnd-%1").arg(m_pane ? m_pane->GetPaneId() : 0));
    frame->setGeometry(0, 0, 0, 0);
    if (!CreateWnd(frame))
        return FALSE;
    frame->show();
    return TRUE;
}

void CPropGridWnd::ModifyStyleEx(DWORD remove, DWORD add)
{
    // Removal comes first, so a bit named in both arguments ends up set.
    m_exStyle = (m_exStyle & ~remove) | add;
    if (auto* frame = qobject_cast<QFrame*>(GetWidget())) {
        if (m_exStyle & WS_EX_STATICEDGE) {
            frame->setFrameShape(QFrame::StyledPanel);
            frame->setFrameShadow(QFrame::Sunken);
            frame->setLineWidth(1);
        } else {
            frame->setFrameShape(QFrame::NoFrame);
        }
    }
}

int CPropGridWnd::OnCreate()
{
    // The grid is created once; a later call only rebuilds the rows.
    if (!m_grid.IsCreated()) {
        m_grid.Create(GetWidget(), GetSafeHwnd());
        m_grid.SetOwner(GetSafeHwnd());
        m_grid.ShowHelp(true);
        m_grid.SetVariableItemsHeight(true);
        ApplyGridTheme();
        if (QWidget* w = m_grid.GetWidget()) {
            w->setGeometry(GetWidget()->contentsRect());
            // Focus given to the window lands in the grid, which is what FocusWindow relies on.
            GetWidget()->setFocusProxy(w);
        }
    }
    if (m_buildOnCreate) {
        // Emptied first so that a build does not add its rows to those already there.
        ResetGrid();
        BuildGrid();
    }
    return 0;
}

void CPropGridWnd::OnSize(int cx, int cy)
{
    QWidget* w = m_grid.GetWidget();
    if (!w)
        return;
    // Inside the edge when the window draws one.
    QRect r(0, 0, cx, cy);
    if (QWidget* host = GetWidget())
        r = host->contentsRect();
    w->setGeometry(r);
    // Drawn with the window's next paint: a paint here, while a layout is being built, would
    // put every half-built stage of the window on the screen.
    w->update();
    if (m_invalidateOnSize)
        Redraw();
}

LRESULT CPropGridWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case ui::WM_PROPERTYGRID_NOTIFY:
        return OnGridNotify(wParam, lParam);
    case WM_SIZE:
        OnSize(LowWord(lParam), HighWord(lParam));
        return 0;
    case WM_CONTEXTMENU:
        OnContextMenu(QPoint(LowWord(lParam), HighWord(lParam)));
        return 0;
    default:
        return CWnd::OnMessage(msg, wParam, lParam);
    }
}

LRESULT CPropGridWnd::OnGridNotify(WPARAM code, LPARAM lParam)
{
    if (IsSilenced())
        return 0;
    // The code decides what lParam points to: the in-place edit for PGN_EDIT_CHANGED, a grid item
    // for the other three. A new case must cast to the type its code carries.
    switch (code) {
    case ui::PGN_SELECTION_CHANGED:
        OnSelectionChanged(reinterpret_cast<ui::CPropertyGridItem*>(lParam));
        break;
    case ui::PGN_VALUE_CHANGED:
        OnItemValueChanged(reinterpret_cast<ui::CPropertyGridItem*>(lParam));
        break;
    case ui::PGN_EDIT_CHANGED:
        OnEditChanged(reinterpret_cast<ui::CPropertyGridInplaceEdit*>(lParam));
        break;
    case ui::PGN_INPLACE_BUTTON_DOWN:
        OnInplaceButtonDown(reinterpret_cast<ui::CPropertyGridItem*>(lParam));
        break;
    default:
        break;
    }
    return 0;
}

void CPropGridWnd::ResetGrid()
{
    m_grid.ResetContent();
    m_grid.ShowHelp(true);
}

namespace {

void CollectExpanded(const ui::CPropertyGridItem* item, std::vector<std::pair<UINT, bool>>& out)
{
    // Rows with id 0 are left out because the restore looks rows up by id.
    if (item->HasChilds() && item->GetID() != 0)
        out.emplace_back(item->GetID(), item->IsExpanded());
    for (int i = 0; i < item->GetChildCount(); ++i)
        CollectExpanded(item->GetChild(i), out);
}

} // namespace

void CPropGridWnd::BeginGridUpdate()
{
    // The saved state lives in members, one set per window, so these pairs must not be nested: an
    // inner call would overwrite what the outer one saved.
    m_expandedById.clear();
    for (int i = 0; i < m_grid.GetCategoryCount(); ++i)
        CollectExpanded(m_grid.GetCategory(i), m_expandedById);
    QTreeWidget* tree = m_grid.GetTree();
    m_scrollTop = tree && tree->verticalScrollBar() ? tree->verticalScrollBar()->value() : 0;
    m_grid.BeginUpdate(m_context, true);
}

void CPropGridWnd::EndGridUpdate()
{
    // Comes before the restores below, which then act on the finished rows and have the last word
    // over the kit's own restore.
    m_grid.EndUpdate(m_context);
    // The kit restores categories by caption; rows are restored by id, which is what names a
    // row for the life of the grid.
    for (const auto& [id, expanded] : m_expandedById)
        if (ui::CPropertyGridItem* item = m_grid.FindItem(id); item && item->HasChilds()) {
            if (expanded)
                item->Expand();
            else
                item->Collapse();
        }
    // The selection comes back only if its row still exists and is visible.
    if (m_context.hadSelection)
        if (ui::CPropertyGridItem* item = m_grid.FindItem(m_context.selectedId); item && item->IsVisible())
            item->Select();
    // Set last, because expanding and selecting rows can move the view. The scroll bar clamps the
    // value if the grid has become shorter.
    if (QTreeWidget* tree = m_grid.GetTree(); tree && tree->verticalScrollBar())
        tree->verticalScrollBar()->setValue(m_scrollTop);
}

ui::CPropertyGridItem* CPropGridWnd::FindItem(UINT id) const { return m_grid.FindItem(id); }

void CPropGridWnd::Redraw() const { m_grid.Invalidate(); }

void CPropGridWnd::ClearListSelection() { m_grid.ClearSelection(); }

void CPropGridWnd::ApplyGridTheme() { ApplyPropGridTheme(m_grid); }

void CPropGridWnd::FocusWindow()
{
    if (QWidget* w = GetWidget())
        w->setFocus(Qt::OtherFocusReason);
}

LRESULT CDefGridWnd::OnGridNotify(WPARAM code, LPARAM lParam)
{
    // The repaint follows even when the base has dropped the notification as silenced.
    CPropGridWnd::OnGridNotify(code, lParam);
    Redraw();
    return 0;
}

BOOL CDefGridWnd::PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/)
{
    // Acts on the key's release and only with a row selected. The host frame has already held back
    // keys typed in an edit field. The result stays FALSE, so the key also goes on to the parent
    // widget.
    if (msg == WM_KEYUP && wParam == VK_DELETE && GetGrid().GetSelectedItem())
        OnDeleteKey();
    return FALSE;
}
