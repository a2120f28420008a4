/*
 * Shows a two-column tree of captions and values under categories, and lets the user edit the
 * selected row through controls laid over its value cell. Items own their children and hold a
 * pointer to their tree node, while the node stores the item's address, so tree signals and
 * painting find their way back to the item. A selection runs from the tree through
 * OnCurrentChanged to the item's OnSelect, which builds the controls; an edit comes back through
 * CommitInplaceEdit, OnAfterEdit and OnValueChanged, and ends as a message to the owner window.
 * That message is synchronous and its handler may rebuild the grid, so code that sends one must
 * not rely on the item afterwards. The selected item, the item being edited and the committing
 * flag live in the grid and are shared by both sides.
 */
#include "platform/ui/propgrid.h"
#include "platform/ui/frame.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>

namespace ui {

// Pins the message number at compile time: a change in the header stops the build here instead of
// silently breaking owner windows that listen for this value.
static_assert(WM_PROPERTYGRID_NOTIFY == 10975);

// Formats without regard to the locale, so the decimal separator is a point. A negative count of
// decimals is taken as 0; FormatFixed(1.25, 3) gives "1.250".
std::string FormatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point; with sign and point that is 311
    // characters, which leaves room for 89 decimals. A request that does not fit makes to_chars
    // report an error, and the result is then "0".
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (res.ec != std::errc())
        return "0";
    // to_chars writes no terminating zero, so the end of the text has to come from res.ptr.
    return std::string(buf, res.ptr);
}

// ---- constraints --------------------------------------------------------------------------

int CPropertyGridConstraints::AddConstraint(const std::string& text, int data)
{
    // The list is complete before the owner is told, so the owner's handler already sees the new
    // entry. Duplicate texts are accepted; a search then finds the first of them.
    entries_.push_back(Entry{text, data});
    Changed();
    return GetCount() - 1;
}

bool CPropertyGridConstraints::RemoveConstraint(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    entries_.erase(entries_.begin() + index);
    // A current index beyond the new end is dropped: with three entries and current 2, removing
    // one leaves two, so 2 no longer names an entry and becomes -1.
    if (current_ >= GetCount())
        current_ = -1;
    Changed();
    return true;
}

void CPropertyGridConstraints::RemoveAll()
{
    entries_.clear();
    current_ = -1;
    Changed();
}

std::string CPropertyGridConstraints::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].text : std::string();
}

int CPropertyGridConstraints::GetDataAt(int index) const
{
    // An index out of range gives 0, which an entry may also hold as its data, so a caller that
    // must tell them apart has to check the index first.
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].data : 0;
}

int CPropertyGridConstraints::FindConstraint(const std::string& text) const
{
    // The comparison is exact, case included, and the lowest matching index wins. The -1 for no
    // match can go straight to a combo box as "nothing selected".
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].text == text)
            return static_cast<int>(i);
    return -1;
}

int CPropertyGridConstraints::FindConstraintByData(int data) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].data == data)
            return static_cast<int>(i);
    return -1;
}

void CPropertyGridConstraints::Changed()
{
    // A constraint list may stand without an owner, in which case changes are simply not reported.
    if (owner_)
        owner_->OnConstraintsChanged();
}

// ---- in-place edit ------------------------------------------------------------------------

CPropertyGridInplaceEdit::CPropertyGridInplaceEdit(CPropertyGridItem* item, QLineEdit* edit) : item_(item), edit_(edit) {}
CPropertyGridInplaceEdit::~CPropertyGridInplaceEdit() = default;
QLineEdit* CPropertyGridInplaceEdit::GetEdit() const { return edit_.data(); }

std::string CPropertyGridInplaceEdit::GetWindowText() const
{
    return edit_ ? edit_->text().toStdString() : std::string();
}

void CPropertyGridInplaceEdit::SetWindowText(const std::string& text)
{
    if (edit_)
        edit_->setText(QString::fromStdString(text));
}

// Selects from start up to, but not including, end. A negative end, or one past the text, means
// the end of the text: with "12.50", SetSel(0, -1) selects the whole five characters, and
// SetSel(9, 3) gives an empty selection at 3.
void CPropertyGridInplaceEdit::SetSel(int start, int end)
{
    if (!edit_)
        return;
    int len = static_cast<int>(edit_->text().size());
    if (end < 0 || end > len)
        end = len;
    // end must be settled first because it is the upper bound for start; this keeps the length
    // passed to setSelection from going negative.
    start = std::clamp(start, 0, end);
    edit_->setSelection(start, end - start);
}

void CPropertyGridInplaceEdit::ReplaceSel(const std::string& text)
{
    // insert replaces the selected text, or puts the new text at the cursor when nothing is
    // selected.
    if (edit_)
        edit_->insert(QString::fromStdString(text));
}

// ---- the tree widget and its delegate -----------------------------------------------------

class CPropertyGrid::Tree : public QTreeWidget {
public:
    explicit Tree(CPropertyGrid* grid) : grid_(grid) {}
    // CPropertyGridItem::Attach raises this on entry and lowers it once its children are in; the
    // caption column is fitted when it returns to 0.
    int attaching = 0; // depth of the branch being attached
    QModelIndex IndexOf(QTreeWidgetItem* node, int column) const { return indexFromItem(node, column); }
    // The caption column is as wide as the longest caption of a row that is not hidden (its
    // indentation included), as long as the values keep a share of the grid's width and at
    // least room for a short value; a caption still cut shows whole in its tooltip.
    static constexpr int kCaptionPadding = 6; // the text's margins in the delegate, and one
    static constexpr int kMinCaptionWidth = 40;
    static constexpr int kValueShare = 30;     // per cent of the grid's width
    static constexpr int kMinValueWidth = 90;  // "SSSSS.SSSSSS", "Upper Left", "Off" and a button
    static constexpr int kCaptionCapFloor = 150;
    int CaptionWidthNeeded() const
    {
        const QFontMetrics fm(font());
        int widest = 0;
        // The iterator wants a non-const tree, hence the cast; nothing is changed through it. Rows
        // under a collapsed node are visited too, so collapsing a branch does not make the column
        // narrower.
        for (QTreeWidgetItemIterator it(const_cast<Tree*>(this)); *it; ++it) {
            QTreeWidgetItem* node = *it;
            if (node->isFirstColumnSpanned())
                continue; // a category's caption runs over both columns
            bool hidden = false;
            int depth = 0;
            // Hiding an ancestor hides the row as well, so the walk goes up to the top level. It
            // counts the row itself, giving depth 1 for a top-level row and 2 for its child.
            for (QTreeWidgetItem* n = node; n; n = n->parent(), ++depth)
                hidden = hidden || n->isHidden();
            if (hidden)
                continue;
            // The expander of the top level takes one more step of indentation. For a child of a
            // category, depth 2 gives two levels: at 12 pixels each, a caption 80 pixels wide
            // needs 24 + 80 + 6 = 110.
            const int levels = depth - 1 + (rootIsDecorated() ? 1 : 0);
            widest = std::max(widest, levels * indentation() + CaptionAdvance(fm, node->text(0)) + kCaptionPadding);
        }
        return widest;
    }
    // The width of a caption's text in the grid's font. The column is fitted each time a branch
    // is attached or a caption changes, over every row: measured once per text, a grid of
    // hundreds of rows is filled without shaping each caption again at every row added.
    int CaptionAdvance(const QFontMetrics& fm, const QString& text) const
    {
        // Widths are kept by text alone, not by font, so the cache holds good for one font and
        // changeEvent has to empty it when the font changes.
        if (const auto it = captionWidths_.constFind(text); it != captionWidths_.cend())
            return *it;
        const int width = fm.horizontalAdvance(text);
        captionWidths_.insert(text, width);
        return width;
    }
    void FitCaptionColumn()
    {
        const int w = viewport()->width();
        // The value side keeps 30 per cent of the width but at least 90 pixels, and the cap itself
        // does not fall below 150. A viewport of 500 leaves 150 for values and caps captions at
        // 350; at 200 the cap would be 110, so the floor of 150 applies.
        const int cap = std::max(kCaptionCapFloor, w - std::max(kMinValueWidth, w * kValueShare / 100));
        const int width = std::clamp(CaptionWidthNeeded(), kMinCaptionWidth, std::max(kMinCaptionWidth, cap));
        // A resize of section 0 raises sectionResized, and the handler connected in Create then
        // fits the value column. With an unchanged width no signal comes, yet the viewport may
        // have a new width, so the value column is fitted directly.
        if (header()->sectionSize(0) != width)
            header()->resizeSection(0, width);
        else
            FitValueColumn();
    }
    // The value column takes the width the caption column leaves.
    void FitValueColumn()
    {
        // The floor of 10 equals the header's minimum section size set in Create. Without it a
        // caption column wider than the viewport would give a negative width.
        int w = std::max(10, viewport()->width() - header()->sectionSize(0));
        if (header()->sectionSize(1) != w)
            header()->resizeSection(1, w);
    }

protected:
    // No row becomes current just because the grid got the focus: the owner hears of a
    // selection only when the user or the program selects a row.
    void focusInEvent(QFocusEvent* e) override
    {
        // The call goes past QAbstractItemView, whose own handler would make a row current when
        // none is. The viewport is repainted by hand because that handler is skipped.
        QAbstractScrollArea::focusInEvent(e);
        viewport()->update();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QTreeWidget::resizeEvent(e);
        // The header does not stretch its last section, so a new viewport width reaches the
        // columns through this call.
        FitCaptionColumn();
    }
    // Another font (set or from a style sheet) measures the captions again.
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange)
            captionWidths_.clear();
        QTreeWidget::changeEvent(e);
    }
    // The whole text of a caption or value that its cell cuts.
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip)
            return QTreeWidget::viewportEvent(e);
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex index = indexAt(help->pos());
        // A position below the last row gives an invalid index and so a null node; the text is
        // then empty, which also keeps the later test from dereferencing the node.
        QTreeWidgetItem* node = itemFromIndex(index);
        const QString text = node ? node->text(index.column()) : QString();
        // A greyed row says why, as a greyed command does.
        if (const CPropertyGridItem* item = node ? grid_->ItemOf(node) : nullptr;
            item && !item->GetDisabledReason().empty()) {
            // The disabled reason goes before the test for cut text, so a greyed row explains
            // itself even when its caption fits.
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(item->GetCaption() + " (" + item->GetDisabledReason() + ")"),
                               viewport(), visualRect(index));
            return true;
        }
        // The 5 pixels are the margins the delegate leaves around text, 3 on the left and 2 on the
        // right, so the tip appears just when the painted text would be shortened.
        if (!text.isEmpty() && !node->isFirstColumnSpanned() &&
            QFontMetrics(font()).horizontalAdvance(text) > visualRect(index).width() - 5) {
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A left press in the value column is offered to the item first, and if the item takes it
        // the tree does not process it. Presses on captions, on categories or with other buttons
        // keep the tree's own behaviour.
        QPoint p = e->position().toPoint();
        QTreeWidgetItem* node = itemAt(p);
        CPropertyGridItem* item = grid_->ItemOf(node);
        if (item && !item->IsCategory() && e->button() == Qt::LeftButton && columnAt(p.x()) == 1) {
            // Focus moves to the tree before the item's hook runs. An in-place edit that had the
            // focus thereby finishes and commits while its own row is still the selected one.
            setFocus(Qt::MouseFocusReason);
            if (item->OnLButtonDown(p)) {
                e->accept();
                return;
            }
        }
        QTreeWidget::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QPoint p = e->position().toPoint();
        CPropertyGridItem* item = grid_->ItemOf(itemAt(p));
        if (item && !item->IsCategory() && e->button() == Qt::LeftButton && columnAt(p.x()) == 1) {
            // The item gets the first say; the base implementation declines, and the tree then
            // handles the double click and may expand or collapse the row.
            if (item->OnLButtonDblClk(p)) {
                e->accept();
                return;
            }
        }
        QTreeWidget::mouseDoubleClickEvent(e);
    }
    // The selected row's open edit field takes the editing keys typed while the grid has the
    // focus (after a click on the row): Ctrl+A selects its text rather than running the
    // window's accelerator, Backspace and Delete edit it rather than reaching the pane.
    bool event(QEvent* e) override
    {
        // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary key press
        // instead of running a shortcut. The press then arrives in keyPressEvent below, which
        // hands it to the edit.
        if (e->type() == QEvent::ShortcutOverride && OpenEdit() && IsEditingKey(*static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return QTreeWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        CPropertyGridItem* item = grid_->GetSelectedItem();
        // Keys are offered in a fixed order: the item's own hook, then the open edit field, then
        // the tree's navigation. An item that returns true therefore hides the key from the other
        // two.
        if (item && item->OnKeyDown(e->key())) {
            e->accept();
            return;
        }
        if (QLineEdit* edit = OpenEdit(); edit && IsEditingKey(*e)) {
            // The focus stays with the edit, so later keys reach it directly. This focus reason
            // does not select the text: Backspace in a freshly opened edit holding "12.5" leaves
            // "12.", instead of clearing the field.
            edit->setFocus(Qt::OtherFocusReason);
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                           static_cast<quint16>(e->count()));
            QApplication::sendEvent(edit, &copy);
            e->accept();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // The release of a key that the edit would take is consumed too, so it does not travel on
        // to the parent widgets.
        if (OpenEdit() && IsEditingKey(*e)) {
            e->accept();
            return;
        }
        QTreeWidget::keyReleaseEvent(e);
    }

private:
    // Returns the edit only when it can take typing. Existence is not enough: the edit of a row
    // under a collapsed node is kept but hidden, and must not swallow keys.
    QLineEdit* OpenEdit() const
    {
        QLineEdit* edit = grid_->GetInplaceEdit();
        return edit && edit->isVisible() && !edit->isReadOnly() ? edit : nullptr;
    }

    CPropertyGrid* grid_;
    mutable QHash<QString, int> captionWidths_;
};

// Paints the cells from the item's state rather than from the node's texts; a node that leads to
// no item falls back to the standard painting.
class CPropertyGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CPropertyGrid* grid) : grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTreeWidgetItem* node = grid_->tree_->itemFromIndex(index);
        CPropertyGridItem* item = grid_->ItemOf(node);
        if (!item) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect r = option.rect;
        painter->save();
        // A category spans both columns, so its grey band and bold caption are painted once over
        // the whole row, and the column logic below does not apply.
        if (item->IsCategory()) {
            painter->fillRect(r, QColor(230, 230, 230));
            QFont f = option.font;
            f.setBold(true);
            painter->setFont(f);
            painter->setPen(Qt::black);
            painter->drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromStdString(item->GetCaption()));
            painter->restore();
            return;
        }
        if (index.column() == 0) {
            bool selected = option.state & QStyle::State_Selected;
            // The item's own caption colour goes before the grid's standard one, and the selection
            // highlight replaces both.
            QColor back = item->captionBack_ ? ToQColor(*item->captionBack_) : ToQColor(grid_->standardBack_);
            if (selected)
                back = option.palette.color(QPalette::Highlight);
            painter->fillRect(r, back);
            QColor text = selected ? option.palette.color(QPalette::HighlightedText)
                                   : (item->captionText_ ? ToQColor(*item->captionText_) : QColor(Qt::black));
            painter->setPen(text);
            painter->setFont(option.font);
            // The text is drawn 3 pixels in from the left and 2 from the right, so it is shortened
            // to the cell width less 5.
            QString cap = painter->fontMetrics().elidedText(QString::fromStdString(item->GetCaption()),
                                                            Qt::ElideRight, r.width() - 5);
            painter->drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, cap);
            painter->restore();
            return;
        }
        // The background is filled before the item's hook runs, so a custom drawing starts on a
        // clean cell. The save and restore around it undo whatever pen, font or clipping the hook
        // leaves behind.
        painter->fillRect(r, ToQColor(item->GetBackColor()));
        painter->setFont(option.font);
        bool drawn = item->OnDrawItemValue(*painter, r);
        painter->restore();
        if (!drawn) {
            painter->save();
            painter->setFont(option.font);
            // The read-only colour wins over the item's own text colour.
            QColor text = item->GetReadOnly() ? ToQColor(grid_->readOnlyText_)
                                              : (item->valueText_ ? ToQColor(*item->valueText_) : QColor(Qt::black));
            painter->setPen(text);
            // An item may narrow the text area, for instance to leave room for something it draws
            // itself; the intersection keeps the result inside the cell.
            const QRect room = item->ValueTextRect(r).intersected(r);
            QString value = painter->fontMetrics().elidedText(QString::fromStdString(item->GetValue()),
                                                              Qt::ElideRight, room.width() - 5);
            painter->drawText(room.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, value);
            painter->restore();
        }
        painter->save();
        painter->setPen(QColor(220, 220, 220));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
        // Scrolling moves rows without changing the selection, so the controls are put back over
        // their row as it is painted. This does not start an endless chain of repaints, because
        // PlaceInplaceControls sets a geometry only when it differs.
        if (item == grid_->inplaceItem_)
            grid_->PlaceInplaceControls();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 20 pixels high: a hint of 16 becomes 20, a hint of 24 stays.
        s.setHeight(std::max(s.height(), 20));
        return s;
    }

private:
    CPropertyGrid* grid_;
};

// ---- items --------------------------------------------------------------------------------

CPropertyGridItem::CPropertyGridItem(std::string caption, std::string value)
    : caption_(std::move(caption)), value_(std::move(value))
{
}

CPropertyGridItem::~CPropertyGridItem()
{
    // Children must go first: deleting a tree node also deletes the nodes below it, so a child
    // destroyed after this item's Detach would delete its node a second time.
    children_.clear();
    Detach();
}

CPropertyGridItem* CPropertyGridItem::GetChild(int index) const
{
    return index >= 0 && index < GetChildCount() ? children_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Takes ownership; a null item is ignored. When this item is not in a grid yet, the child is only
// stored, and Attach brings the whole branch in later.
void CPropertyGridItem::AdoptChild(std::unique_ptr<CPropertyGridItem> item)
{
    if (!item)
        return;
    item->parent_ = this;
    CPropertyGridItem* raw = item.get();
    children_.push_back(std::move(item));
    if (grid_ && node_)
        raw->Attach(grid_, node_, GetChildCount() - 1);
}

// Creates the node for this item, then for its children, depth first. OnAddedToGrid therefore runs
// for the children before it runs for their parent.
void CPropertyGridItem::Attach(CPropertyGrid* grid, QTreeWidgetItem* parentNode, int index)
{
    grid_ = grid;
    ++grid->tree_->attaching;
    node_ = new QTreeWidgetItem;
    // ItemOf reads this address back. It stays valid because Detach deletes the node before the
    // item is gone.
    node_->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    if (parentNode)
        parentNode->insertChild(index, node_);
    else
        grid->tree_->insertTopLevelItem(index, node_);
    // The spanned, hidden and expanded states are kept by the view and not by the node, so they
    // can be set only after the node has been inserted.
    if (IsCategory())
        node_->setFirstColumnSpanned(true);
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->Attach(grid, node_, static_cast<int>(i));
    ApplyNodeState();
    // For a category with three children the counter goes 1, 2, 1, 2, 1, 2, 1, 0, so the column is
    // measured once rather than four times.
    if (--grid->tree_->attaching == 0)
        grid->tree_->FitCaptionColumn(); // once the whole branch is in
    OnAddedToGrid();
}

void CPropertyGridItem::ApplyNodeState()
{
    if (!node_)
        return;
    // Copies the stored state into the node. Expanding here may raise itemExpanded, but
    // OnNodeExpanded finds the item already in that state and returns.
    node_->setText(0, QString::fromStdString(caption_));
    node_->setText(1, QString::fromStdString(value_));
    node_->setHidden(hidden_);
    node_->setExpanded(expanded_);
}

// Takes the item out of the grid; a second call does nothing. The tree is touched only while the
// item has a node, which matters after OnTreeDestroyed has cleared the nodes and the tree pointer.
void CPropertyGridItem::Detach()
{
    if (!grid_)
        return;
    CPropertyGrid* grid = grid_;
    // The controls hold raw pointers to this item in their click and edit handlers, so they must
    // be gone before it is.
    if (grid->inplaceItem_ == this)
        grid->RemoveInplaceControls();
    if (node_) {
        // With signals on, deleting the current node would send OnCurrentChanged into an item that
        // is being destroyed. As it does not run, selected_ has to be cleared by hand.
        grid->tree_->blockSignals(true);
        if (grid->selected_ == this) {
            grid->tree_->setCurrentItem(nullptr);
            grid->selected_ = nullptr;
        }
        delete node_;
        // Qt may have made another row current while the signals were blocked.
        if (!grid->selected_ && grid->tree_->currentItem())
            grid->tree_->setCurrentItem(nullptr);
        grid->tree_->blockSignals(false);
        node_ = nullptr;
    }
    if (grid->selected_ == this)
        grid->selected_ = nullptr;
    grid_ = nullptr;
}

// Deletes the item, because erasing the owning pointer runs its destructor. Both branches return
// at once: neither the iterator nor a member may be used after the erase, and callers must drop
// their pointer. A parentless item outside a grid is left alone.
void CPropertyGridItem::Remove()
{
    if (parent_) {
        auto& list = parent_->children_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                list.erase(it); // deletes this
                return;
            }
        return;
    }
    if (grid_ && IsCategory()) {
        auto& list = grid_->categories_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                list.erase(it);
                return;
            }
    }
}

void CPropertyGridItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (node_)
        node_->setText(0, QString::fromStdString(caption_));
    if (grid_ && grid_->tree_)
        grid_->tree_->FitCaptionColumn();
    Redraw();
}

// Stores and shows the text without telling the owner; OnValueChanged is the variant that also
// notifies. Program code can thus set values without receiving its own changes back.
void CPropertyGridItem::SetValue(const std::string& text)
{
    value_ = text;
    if (node_)
        node_->setText(1, QString::fromStdString(value_));
    if (grid_ && grid_->inplaceItem_ == this) {
        // During a commit the edit's text is written by CommitInplaceEdit, so a SetValue made from
        // OnAfterEdit must not overwrite what the user typed.
        if (grid_->edit_ && !grid_->committing_)
            grid_->edit_->setText(QString::fromStdString(value_));
        if (grid_->list_) {
            grid_->list_->blockSignals(true);
            // The combo box was filled in the order of the constraints, so their index can be used
            // directly. A value that is not among them gives -1 and leaves the box without a
            // selection.
            grid_->list_->setCurrentIndex(constraints_.FindConstraint(value_));
            grid_->list_->blockSignals(false);
        }
    }
    Redraw();
}

void CPropertyGridItem::OnValueChanged(const std::string& text)
{
    SetValue(text);
    // The value is stored before the message goes out, so the owner reads the new one. The owner
    // may delete this item while handling it, so nothing may follow.
    if (grid_)
        grid_->Notify(PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(this));
}

void CPropertyGridItem::SetFlags(UINT flags)
{
    flags_ = flags;
    // The flags decide which controls exist, so those of the selected row are rebuilt; other rows
    // pick up the new flags when they are selected.
    if (IsSelected() && grid_)
        grid_->RefreshInplaceControls();
}

void CPropertyGridItem::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    if (IsSelected() && grid_)
        grid_->RefreshInplaceControls();
    Redraw();
}

void CPropertyGridItem::SetHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    if (node_) {
        // The selected row is deselected first, so its controls leave through the usual OnDeselect
        // path before the node disappears.
        if (hidden && grid_ && grid_->selected_ == this)
            grid_->ClearSelection();
        node_->setHidden(hidden);
        grid_->RefreshRows();
    }
}

// Tells whether the row has a place in the tree, not whether it is scrolled into view. The
// ancestors must be expanded and not hidden; the item's own expanded state has no bearing.
bool CPropertyGridItem::IsVisible() const
{
    if (!grid_ || hidden_)
        return false;
    for (const CPropertyGridItem* p = parent_; p; p = p->parent_)
        if (p->hidden_ || !p->expanded_)
            return false;
    return true;
}

void CPropertyGridItem::Expand()
{
    // The flag is set before the node changes, so the tree's itemExpanded signal finds both equal
    // and OnNodeExpanded does not refresh the rows a second time. Without a node the flag waits
    // for ApplyNodeState.
    expanded_ = true;
    if (node_) {
        node_->setExpanded(true);
        grid_->RefreshRows();
    }
}

void CPropertyGridItem::Collapse()
{
    expanded_ = false;
    if (node_) {
        node_->setExpanded(false);
        grid_->RefreshRows();
    }
}

void CPropertyGridItem::Select()
{
    if (!grid_ || !node_ || IsSelected())
        return;
    // The selection goes through the tree, whose signal runs OnCurrentChanged before this call
    // returns. Callers such as TypeText rely on that and use the controls right away.
    grid_->tree_->setCurrentItem(node_, 1);
}

bool CPropertyGridItem::IsSelected() const
{
    return grid_ && grid_->selected_ == this;
}

void CPropertyGridItem::SetValueTextColor(COLORREF c)
{
    valueText_ = c;
    Redraw();
}

void CPropertyGridItem::SetValueBackColor(COLORREF c)
{
    valueBack_ = c;
    Redraw();
}

void CPropertyGridItem::SetCaptionTextColor(COLORREF c)
{
    captionText_ = c;
    Redraw();
}

void CPropertyGridItem::SetCaptionBackColor(COLORREF c)
{
    captionBack_ = c;
    Redraw();
}

void CPropertyGridItem::ResetColors()
{
    valueText_.reset();
    valueBack_.reset();
    captionText_.reset();
    captionBack_.reset();
    Redraw();
}

COLORREF CPropertyGridItem::GetBackColor() const
{
    if (valueBack_)
        return *valueBack_;
    return grid_ ? grid_->GetStandardBackColor() : RGB(255, 255, 255);
}

int CPropertyGridItem::AddInplaceButton(UINT id, const std::string& caption)
{
    buttons_.push_back(Button{id, caption});
    if (IsSelected() && grid_)
        grid_->RefreshInplaceControls();
    return GetInplaceButtonCount() - 1;
}

UINT CPropertyGridItem::GetInplaceButtonId(int index) const
{
    return index >= 0 && index < GetInplaceButtonCount() ? buttons_[static_cast<std::size_t>(index)].id : 0;
}

// Empty when the row has no place in the tree. Redraw passes the result to update, where an empty
// rectangle repaints nothing.
QRect CPropertyGridItem::GetItemRect() const
{
    if (!IsVisible() || !node_)
        return {};
    return grid_->tree_->visualItemRect(node_);
}

// The rectangle of the value cell in viewport coordinates. PlaceInplaceControls takes an empty one
// as the sign to hide the controls.
QRect CPropertyGridItem::GetValueRect() const
{
    if (!IsVisible() || !node_)
        return {};
    return grid_->tree_->visualRect(grid_->tree_->IndexOf(node_, 1));
}

void CPropertyGridItem::Redraw() const
{
    if (grid_ && node_ && grid_->tree_)
        grid_->tree_->viewport()->update(GetItemRect());
}

bool CPropertyGridItem::OnDrawItemValue(QPainter&, const QRect&)
{
    // Returning false makes the delegate draw the value as text; an override that paints the cell
    // itself returns true.
    return false;
}

bool CPropertyGridItem::OnLButtonDown(const QPoint&)
{
    if (!grid_)
        return false;
    // Selecting here replaces the tree's own handling of the press, which is skipped once this
    // returns true.
    Select();
    return true;
}

bool CPropertyGridItem::OnLButtonDblClk(const QPoint&)
{
    return false;
}

bool CPropertyGridItem::OnKeyDown(int)
{
    return false;
}

// Called with the typed text before it becomes the value. An override may rewrite the text in
// place, and returning false rejects it and restores the old value in the edit.
bool CPropertyGridItem::OnAfterEdit(std::string&)
{
    return true;
}

void CPropertyGridItem::OnSelect()
{
    if (grid_)
        grid_->BuildInplaceControls(this);
}

void CPropertyGridItem::OnDeselect()
{
    // The controls may already belong to another item, so only this item's own are removed.
    if (grid_ && grid_->inplaceItem_ == this)
        grid_->RemoveInplaceControls();
}

void CPropertyGridItem::OnConstraintChosen(int index)
{
    std::string text = constraints_.GetAt(index);
    // Choosing the value that is already set is not a change and sends no message.
    if (index < 0 || text == value_)
        return;
    // The current index is set first, because the message sent by OnValueChanged may end the life
    // of this item.
    constraints_.SetCurrent(index);
    OnValueChanged(text);
}

void CPropertyGridItem::OnExpandButtonClick()
{
    if (grid_)
        grid_->Notify(PGN_INPLACE_BUTTON_DOWN, reinterpret_cast<LPARAM>(this));
}

void CPropertyGridItem::OnInplaceButtonDown(int index)
{
    // The message carries only the item, so the id of the pressed button is recorded before it is
    // sent.
    clickedButton_ = GetInplaceButtonId(index);
    if (grid_)
        grid_->Notify(PGN_INPLACE_BUTTON_DOWN, reinterpret_cast<LPARAM>(this));
}

CPropertyGridItemCategory::CPropertyGridItemCategory(std::string caption) : CPropertyGridItem(std::move(caption))
{
    SetFlags(0);
    InitExpanded(true);
}

// ---- the grid -----------------------------------------------------------------------------

CPropertyGrid::CPropertyGrid() = default;

// The order matters. The categories go while the tree still exists, so their nodes are taken out
// properly; deleting the widget then fires OnTreeDestroyed, which finds no items left and members
// that are still alive.
CPropertyGrid::~CPropertyGrid()
{
    RemoveInplaceControls();
    categories_.clear();
    delete widget_.data();
}

bool CPropertyGrid::Create(QWidget* parent, HWND owner)
{
    // A grid has one tree at a time; a second call fails and leaves the first in place.
    if (tree_)
        return false;
    owner_ = owner;
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tree_ = new Tree(this);
    tree_->setColumnCount(2);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setIndentation(12);
    tree_->setUniformRowHeights(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setExpandsOnDoubleClick(true);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setMinimumSectionSize(10);
    tree_->header()->resizeSection(0, 150); // until the first rows are known
    QObject::connect(tree_->header(), &QHeaderView::sectionResized, [this](int section, int, int) {
        // Resizing section 1 raises the same signal, so the test for section 0 keeps
        // FitValueColumn from calling itself through this handler.
        if (section == 0)
            tree_->FitValueColumn();
    });
    delegate_ = new Delegate(this);
    // The view does not own its delegate: the tree does, so the delegate goes with it.
    delegate_->setParent(tree_);
    tree_->setItemDelegate(delegate_);
    layout->addWidget(tree_, 1);
    auto* help = new QLabel(box);
    help->setObjectName("property-grid-help");
    help->setTextFormat(Qt::RichText);
    help->setWordWrap(true);
    help->setMinimumHeight(40);
    // The flag may have been set by ShowHelp before there was a label to show or hide.
    help->setVisible(helpVisible_);
    layout->addWidget(help);
    widget_ = box;

    // The widget may go with its Qt parent before this object: the rows then lose their nodes.
    QObject::connect(tree_, &QObject::destroyed, [this]() { OnTreeDestroyed(); });
    QObject::connect(tree_, &QTreeWidget::currentItemChanged,
                     [this](QTreeWidgetItem* cur, QTreeWidgetItem* prev) { OnCurrentChanged(cur, prev); });
    QObject::connect(tree_, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* n) { OnNodeExpanded(n, true); });
    QObject::connect(tree_, &QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* n) { OnNodeExpanded(n, false); });
    return true;
}

QWidget* CPropertyGrid::GetWidget() const { return widget_.data(); }
QWidget* CPropertyGrid::GetGridWindow() const { return tree_ ? tree_->viewport() : nullptr; }
QTreeWidget* CPropertyGrid::GetTree() const { return tree_; }

// Runs when the nodes are already gone with the tree, so pointers are forgotten and nothing is
// deleted through them. The items stay alive without nodes, and a later Detach sees node_ null and
// leaves the tree alone.
void CPropertyGrid::OnTreeDestroyed()
{
    tree_ = nullptr;
    delegate_ = nullptr;
    inplaceItem_ = nullptr;
    inplaceEdit_.reset();
    buttons_.clear();
    selected_ = nullptr;
    std::vector<CPropertyGridItem*> stack;
    for (const auto& c : categories_)
        stack.push_back(c.get());
    while (!stack.empty()) {
        CPropertyGridItem* item = stack.back();
        stack.pop_back();
        item->node_ = nullptr;
        for (const auto& c : item->children_)
            stack.push_back(c.get());
    }
}

void CPropertyGrid::OnNodeExpanded(QTreeWidgetItem* node, bool expanded)
{
    CPropertyGridItem* item = ItemOf(node);
    // Equal states mean that the change came from Expand, Collapse or ApplyNodeState; only a
    // change made in the tree itself goes on.
    if (!item || item->expanded_ == expanded)
        return;
    item->expanded_ = expanded;
    RefreshRows();
    // The rows below moved, or the open editor's row went under the collapsed node: the editor
    // follows its row, or hides with it, and draws on no other row.
    PlaceInplaceControls();
}

CPropertyGridItem* CPropertyGrid::ItemOf(QTreeWidgetItem* node) const
{
    if (!node)
        return nullptr;
    // A node without the stored address yields 0 and so a null item.
    return reinterpret_cast<CPropertyGridItem*>(node->data(0, Qt::UserRole).value<quintptr>());
}

CPropertyGridItemCategory* CPropertyGrid::AddCategory(const std::string& caption)
{
    if (!tree_)
        return nullptr;
    auto cat = std::make_unique<CPropertyGridItemCategory>(caption);
    CPropertyGridItemCategory* raw = cat.get();
    // The category is owned by the list before it is attached, and it takes the last top-level
    // position, so tree order and list order agree.
    categories_.push_back(std::move(cat));
    raw->Attach(this, nullptr, GetCategoryCount() - 1);
    return raw;
}

CPropertyGridItem* CPropertyGrid::GetCategory(int index) const
{
    return index >= 0 && index < GetCategoryCount() ? categories_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Searches a branch depth first, parents before children. Once found is set the remaining calls
// return at once, so among equal ids the first in display order wins.
void CPropertyGrid::CollectFind(CPropertyGridItem* item, UINT id, CPropertyGridItem** found) const
{
    if (*found)
        return;
    if (item->GetID() == id) {
        *found = item;
        return;
    }
    for (const auto& c : item->children_)
        CollectFind(c.get(), id, found);
}

CPropertyGridItem* CPropertyGrid::FindItem(UINT id) const
{
    CPropertyGridItem* found = nullptr;
    for (const auto& c : categories_)
        CollectFind(c.get(), id, &found);
    return found;
}

CPropertyGridItem* CPropertyGrid::FindItem(const std::string& caption) const
{
    std::vector<CPropertyGridItem*> stack;
    // Pushing in reverse makes the stack yield display order: with categories A and B, B goes in
    // first, A comes out first, and A's children are visited before B.
    for (auto it = categories_.rbegin(); it != categories_.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        CPropertyGridItem* item = stack.back();
        stack.pop_back();
        if (item->GetCaption() == caption)
            return item;
        for (auto it = item->children_.rbegin(); it != item->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

void CPropertyGrid::ResetContent()
{
    // The selection is cleared while the items still exist, so the selected one receives
    // OnDeselect before the categories are destroyed.
    ClearSelection();
    categories_.clear();
}

// Opens an update that EndUpdate must close, since painting stays off in between. Expanded states
// and selection are recorded before the optional reset, by caption and by id, because pointers
// would not survive it.
void CPropertyGrid::BeginUpdate(CPropertyGridUpdateContext& context, bool reset)
{
    context = {};
    for (const auto& c : categories_)
        context.categories.emplace_back(c->GetCaption(), c->IsExpanded());
    if (selected_) {
        context.hadSelection = true;
        context.selectedId = selected_->GetID();
    }
    if (tree_)
        tree_->setUpdatesEnabled(false);
    if (reset)
        ResetContent();
}

// Restores the expanded states by caption; a category with no recorded caption keeps the state it
// has, and for equal captions the first record counts.
void CPropertyGrid::EndUpdate(const CPropertyGridUpdateContext& context)
{
    for (const auto& c : categories_)
        for (const auto& [caption, expanded] : context.categories)
            if (caption == c->GetCaption()) {
                if (expanded)
                    c->Expand();
                else
                    c->Collapse();
                break;
            }
    if (tree_)
        tree_->setUpdatesEnabled(true);
    // The selection comes after the expansion because IsVisible depends on it: an item in a
    // category that was collapsed again is not selected.
    if (context.hadSelection)
        if (CPropertyGridItem* item = FindItem(context.selectedId))
            if (item->IsVisible())
                item->Select();
}

QString CPropertyGrid::HelpText(const CPropertyGridItem* item)
{
    // The row's caption in bold, and under it its description where it says more: a row whose
    // description repeats its caption (the fibers' rows) shows the caption once.
    if (!item)
        return {};
    // Escaping has to come before the line breaks are put in; the other way round the break tags
    // would be escaped as well and shown as text.
    auto html = [](const std::string& text) {
        return QString::fromStdString(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    QString text = QStringLiteral("<b>") + html(item->GetCaption()) + QStringLiteral("</b>");
    const std::string& description = item->GetDescription();
    if (!description.empty() && description != item->GetCaption())
        text += QStringLiteral("<br>") + html(description);
    return text;
}

CPropertyGridItem* CPropertyGrid::GetSelectedItem() const { return selected_; }

void CPropertyGrid::ClearSelection()
{
    if (!tree_)
        return;
    // This drives OnCurrentChanged with a null node, which deselects the item; clearSelection then
    // removes a highlight that may remain without a current row.
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();
}

// Moves the grid from one selected item to the next: the old item drops its controls, the help
// text changes, the new item builds its controls, and the owner is told last. Losing the selection
// without a new item sends no message.
void CPropertyGrid::OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    CPropertyGridItem* prev = selected_;
    CPropertyGridItem* item = ItemOf(current);
    if (prev == item)
        return;
    selected_ = item;
    if (prev)
        prev->OnDeselect();
    if (auto* help = widget_ ? widget_->findChild<QLabel*>("property-grid-help") : nullptr)
        help->setText(HelpText(item));
    // A hook may change the selection again, which runs this method inside itself. The repeated
    // comparison makes the outer call stop instead of finishing a selection that is out of date.
    if (item && selected_ == item)
        item->OnSelect();
    if (item && selected_ == item)
        Notify(PGN_SELECTION_CHANGED, reinterpret_cast<LPARAM>(item));
}

void CPropertyGrid::RefreshInplaceControls()
{
    CPropertyGridItem* item = selected_;
    if (!item)
        return;
    // Going through the item's own hooks, rather than calling BuildInplaceControls, lets items
    // that override them take part in the rebuild.
    item->OnDeselect();
    if (selected_ == item)
        item->OnSelect();
}

void CPropertyGrid::RefreshRows()
{
    std::vector<CPropertyGridItem*> stack;
    for (const auto& c : categories_)
        stack.push_back(c.get());
    while (!stack.empty()) {
        CPropertyGridItem* item = stack.back();
        stack.pop_back();
        // Hidden and collapsed rows are told as well; an item that needs to know its state has to
        // ask IsVisible.
        item->OnVisibilityChanged();
        for (const auto& c : item->children_)
            stack.push_back(c.get());
    }
    if (tree_)
        tree_->FitCaptionColumn();
    Invalidate();
}

// Creates the controls for one row, after removing those of the previous one even if the new row
// gets none. Categories, read-only rows and rows without a place in the tree have none.
void CPropertyGrid::BuildInplaceControls(CPropertyGridItem* item)
{
    RemoveInplaceControls();
    if (!tree_ || !item || item->IsCategory() || item->GetReadOnly() || !item->IsVisible())
        return;
    // The controls are children of the viewport, so the rectangles from GetValueRect apply to them
    // without conversion.
    QWidget* parent = tree_->viewport();
    inplaceItem_ = item;
    for (int i = 0; i < item->GetInplaceButtonCount(); ++i) {
        auto* b = new QToolButton(parent);
        b->setText(QString::fromStdString(item->buttons_[static_cast<std::size_t>(i)].caption));
        // The handlers here keep a raw item pointer, which Detach protects by removing the
        // controls before the item goes.
        QObject::connect(b, &QToolButton::clicked, [item, i]() { item->OnInplaceButtonDown(i); });
        buttons_.emplace_back(b);
    }
    if (item->GetFlags() & PGF_HAS_EXPAND_BUTTON) {
        auto* b = new QToolButton(parent);
        b->setText("...");
        QObject::connect(b, &QToolButton::clicked, [item]() { item->OnExpandButtonClick(); });
        expandButton_ = b;
    }
    // The combo box takes the place of the edit when both flags are set. A combo flag without
    // constraints falls through to the plain edit, if the item has that flag.
    if ((item->GetFlags() & PGF_HAS_COMBO_BUTTON) && !item->GetConstraints()->IsEmpty()) {
        auto* list = new QComboBox(parent);
        for (int i = 0; i < item->GetConstraints()->GetCount(); ++i)
            list->addItem(QString::fromStdString(item->GetConstraints()->GetAt(i)));
        list->setCurrentIndex(item->GetConstraints()->FindConstraint(item->GetValue()));
        // activated reports a choice by the user and not setCurrentIndex, so showing the present
        // value does not count as a change.
        QObject::connect(list, &QComboBox::activated, [item](int index) { item->OnConstraintChosen(index); });
        list_ = list;
    } else if (item->GetFlags() & PGF_HAS_EDIT) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setText(QString::fromStdString(item->GetValue()));
        inplaceEdit_ = std::make_unique<CPropertyGridInplaceEdit>(item, edit);
        // Raised by Return and by the loss of focus, so both commit the text.
        QObject::connect(edit, &QLineEdit::editingFinished, [this]() { CommitInplaceEdit(); });
        QObject::connect(edit, &QLineEdit::textEdited, [this](const QString&) {
            if (inplaceEdit_)
                Notify(PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(inplaceEdit_.get()));
        });
        edit_ = edit;
    }
    // Placed over the row, and shown with it.
    PlaceInplaceControls();
}

void CPropertyGrid::SetInplaceControlsShown(bool shown)
{
    for (auto& b : buttons_)
        if (b)
            b->setVisible(shown);
    for (QWidget* w : {static_cast<QWidget*>(expandButton_.data()), static_cast<QWidget*>(list_.data()),
                       static_cast<QWidget*>(edit_.data())})
        if (w)
            w->setVisible(shown);
}

// Lays the controls out from the right edge inwards and gives the edit or combo box what is left.
// It runs on each paint of the row's value, so geometries are compared first and set only when
// they changed.
void CPropertyGrid::PlaceInplaceControls()
{
    if (!inplaceItem_)
        return;
    QRect r = inplaceItem_->GetValueRect();
    // A row the tree does not show (under a collapsed node) has no place for its controls.
    SetInplaceControlsShown(!r.isEmpty());
    if (r.isEmpty())
        return;
    // QRect::right is the last pixel inside, so 1 is added. For a cell at 150 with width 100 the
    // edge is 250: a button with 12 pixels of text takes 228 to 250, the expand button 208 to 228,
    // and 58 pixels remain, of which the edit leaves one free on the left.
    int right = r.right() + 1;
    // Going backwards puts the last button at the right edge and keeps the buttons in index order
    // from left to right.
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        if (QToolButton* b = it->data()) {
            int w = std::max(20, b->fontMetrics().horizontalAdvance(b->text()) + 10);
            QRect g(right - w, r.top(), w, r.height());
            if (b->geometry() != g)
                b->setGeometry(g);
            right -= w;
        }
    if (expandButton_) {
        QRect g(right - 20, r.top(), 20, r.height());
        if (expandButton_->geometry() != g)
            expandButton_->setGeometry(g);
        right -= 20;
    }
    QRect rest(r.left(), r.top(), std::max(0, right - r.left()), r.height());
    if (list_ && list_->geometry() != rest)
        list_->setGeometry(rest);
    if (edit_ && edit_->geometry() != rest.adjusted(1, 0, 0, 0))
        edit_->setGeometry(rest.adjusted(1, 0, 0, 0));
}

// Removes the controls and forgets their item; harmless when there are none.
void CPropertyGrid::RemoveInplaceControls()
{
    auto drop = [](QWidget* w) {
        if (!w)
            return;
        // Signals are cut before hiding, because a focused edit that is hidden loses the focus,
        // reports editingFinished and would commit in the middle of the removal.
        QObject::disconnect(w, nullptr, nullptr, nullptr);
        w->hide();
        // Deletion is put off because this may run inside a signal of the very control, such as a
        // button click whose handler rebuilds the grid.
        w->deleteLater();
    };
    drop(edit_.data());
    drop(list_.data());
    drop(expandButton_.data());
    for (auto& b : buttons_)
        drop(b.data());
    edit_ = nullptr;
    list_ = nullptr;
    expandButton_ = nullptr;
    buttons_.clear();
    inplaceEdit_.reset();
    inplaceItem_ = nullptr;
}

// Takes the edit's text over as the value. With value "5", typing "7 " and an OnAfterEdit that
// trims it, the edit shows "7" and the owner hears of "7"; if the text comes back as "5", nothing
// is reported.
void CPropertyGrid::CommitInplaceEdit()
{
    if (committing_ || !edit_ || !inplaceItem_)
        return;
    CPropertyGridItem* item = inplaceItem_;
    std::string text = edit_->text().toStdString();
    if (text == item->GetValue())
        return;
    // OnAfterEdit may take the focus away, for example with a message box, which raises
    // editingFinished again; the flag makes that inner call return.
    committing_ = true;
    if (item->OnAfterEdit(text)) {
        edit_->setText(QString::fromStdString(text));
        // Cleared before the value is reported, as the grid may have been rebuilt by the time that
        // call returns.
        committing_ = false;
        if (text != item->GetValue())
            item->OnValueChanged(text); // the owner may rebuild the grid: nothing after this
        return;
    }
    edit_->setText(QString::fromStdString(item->GetValue()));
    committing_ = false;
}

void CPropertyGrid::ShowHelp(bool show)
{
    helpVisible_ = show;
    if (auto* help = widget_ ? widget_->findChild<QLabel*>("property-grid-help") : nullptr)
        help->setVisible(show);
}

void CPropertyGrid::SetTheme(int theme)
{
    theme_ = theme;
    Invalidate();
}

void CPropertyGrid::SetReadOnlyTextColor(COLORREF c)
{
    readOnlyText_ = c;
    Invalidate();
}

void CPropertyGrid::SetStandardBackColor(COLORREF c)
{
    standardBack_ = c;
    Invalidate();
}

QFont CPropertyGrid::GetFont() const
{
    return tree_ ? tree_->font() : QApplication::font();
}

void CPropertyGrid::Invalidate() const
{
    if (tree_)
        tree_->viewport()->update();
}

void CPropertyGrid::RedrawNow() const
{
    // Paints before returning, whereas Invalidate leaves the painting to the event loop.
    if (tree_)
        tree_->viewport()->repaint();
}

// Sends synchronously, so the owner's handler has finished when this returns. Pointers in lParam
// are meant for use during the call. Without a living owner window the result is 0.
LRESULT CPropertyGrid::Notify(WPARAM code, LPARAM lParam) const
{
    if (!owner_ || !::IsWindow(owner_))
        return 0;
    return ::SendMessageA(owner_, WM_PROPERTYGRID_NOTIFY, code, lParam);
}

QLineEdit* CPropertyGrid::GetInplaceEdit() const { return edit_.data(); }
QComboBox* CPropertyGrid::GetInplaceList() const { return list_.data(); }
QToolButton* CPropertyGrid::GetExpandButton() const { return expandButton_.data(); }

QToolButton* CPropertyGrid::GetInplaceButton(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)].data()
                                                                     : nullptr;
}

// Types into a row as a user would, with real key events, so that edit notifications, OnAfterEdit
// and the commit run as usual. Fails for an item of another grid and for a row that gets no edit,
// such as a read-only one.
bool CPropertyGrid::TypeText(CPropertyGridItem* item, const std::string& text)
{
    if (!item || item->GetGrid() != this)
        return false;
    item->Select();
    if (!edit_ || inplaceItem_ != item)
        return false;
    QLineEdit* edit = edit_.data();
    edit->setFocus();
    // Selecting the text and deleting it clears the old value first; an empty text therefore
    // commits an empty value.
    edit->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &del);
    for (QChar ch : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        // The owner hears of each change and may remove the controls in reply. The typing then
        // stops, and no Return is sent to an edit that is on its way out.
        if (!edit_)
            return true;
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    return true;
}

bool CPropertyGrid::ChooseConstraint(CPropertyGridItem* item, const std::string& text)
{
    if (!item || item->GetGrid() != this)
        return false;
    item->Select();
    if (!list_ || inplaceItem_ != item)
        return false;
    int index = list_->findText(QString::fromStdString(text));
    if (index < 0)
        return false;
    list_->setCurrentIndex(index);
    // setCurrentIndex does not raise activated, so the signal that a user's choice would give is
    // sent by hand; it leads to OnConstraintChosen.
    Q_EMIT list_->activated(index);
    return true;
}

bool CPropertyGrid::ClickExpandButton(CPropertyGridItem* item)
{
    if (!item || item->GetGrid() != this)
        return false;
    item->Select();
    if (!expandButton_ || inplaceItem_ != item)
        return false;
    // The click runs the owner's handler before it returns, so the item is not used after it.
    expandButton_->click();
    return true;
}

bool CPropertyGrid::ClickInplaceButton(CPropertyGridItem* item, int index)
{
    if (!item || item->GetGrid() != this)
        return false;
    item->Select();
    // The controls must belong to this item, otherwise an index could press a button of another
    // row; a bad index gives null and the call fails.
    QToolButton* b = inplaceItem_ == item ? GetInplaceButton(index) : nullptr;
    if (!b)
        return false;
    b->click();
    return true;
}

// Simulates a left click by sending events to the viewport, where a Qt item view receives its
// mouse input. The release names the left button but reports none as still held, as a real one
// does.
void CPropertyGrid::LButtonDown(const QPoint& point)
{
    if (!tree_)
        return;
    QWidget* vp = tree_->viewport();
    QPointF global = vp->mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
}

// Sends the double click and its release with no separate first click before them, so the item's
// OnLButtonDblClk gets the first say.
void CPropertyGrid::DoubleClick(const QPoint& point)
{
    if (!tree_)
        return;
    QWidget* vp = tree_->viewport();
    QPointF global = vp->mapToGlobal(QPointF(point));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(point), global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(vp, &dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
}

// Sends the key to the tree and not to the edit, so it takes the full route through keyPressEvent.
// Space is the one key given a text; a letter passed here carries none and would insert nothing.
void CPropertyGrid::PressKey(int key)
{
    if (!tree_)
        return;
    QString text = key == Qt::Key_Space ? QString(" ") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(tree_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(tree_, &release);
}

} // namespace ui
