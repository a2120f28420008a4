/*
 * Drives a QTableWidget through an addressing scheme in which data cells start at 0 and heading
 * cells have negative column and row numbers. Public calls take such addresses and turn them into
 * table positions by adding the heading counts; table signals are turned back the same way before
 * they reach the virtual hooks. Counts, colours and fonts are members, so they can be set before
 * Create, which builds the table, fills it with items and then runs OnSetup. Reshape keeps an item
 * in every table slot, and several loops rely on that. Editing runs from StartEdit through the
 * delegate, which makes the line edit and records its cell, to a key filter and OnEditFinish,
 * which decides whether the text is stored.
 */
#include "platform/ui/gridctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QHelpEvent>

#include <algorithm>

#include "platform/ui/propgrid.h"

namespace ui {

namespace {

// Decimals of a number cell, or -1 for a plain cell. The check box code keeps its enabled flag
// under Qt::UserRole + 7, so a new role must avoid that number as well as these.
constexpr int kDecimalsRole = Qt::UserRole + 1;
// The room the cell delegate leaves beside a cell's text.
constexpr int kCellTextPadding = 8;
// The unrounded value behind the shown text; unset until SetCellNumber stores one.
constexpr int kNumberRole = Qt::UserRole + 2;
// Whether the cell was a heading at the last StyleHeadings pass, which lets that pass tell a
// change from a repeat.
constexpr int kHeadingRole = Qt::UserRole + 3;

// Center wins over right and top over bottom when both flags are given; with none, the result is
// left and vertically centred.
Qt::Alignment ToQt(int a)
{
    Qt::Alignment q;
    q |= (a & GA_CENTER) ? Qt::AlignHCenter : (a & GA_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    q |= (a & GA_TOP) ? Qt::AlignTop : (a & GA_BOTTOM) ? Qt::AlignBottom : Qt::AlignVCenter;
    return q;
}

// Yields one horizontal and one vertical flag in every case, so a round trip fills in defaults: 0
// goes through ToQt as left and vertically centred and comes back as GA_LEFT | GA_VCENTER, 0x11.
int FromQt(Qt::Alignment q)
{
    int a = (q & Qt::AlignHCenter) ? GA_CENTER : (q & Qt::AlignRight) ? GA_RIGHT : GA_LEFT;
    a |= (q & Qt::AlignTop) ? GA_TOP : (q & Qt::AlignBottom) ? GA_BOTTOM : GA_VCENTER;
    return a;
}

} // namespace

// Passes each typed character of the cell editor through OnEditVerify.
class CGridCtrl::EditorFilter : public QObject {
public:
    // The line edit is the QObject parent, so the filter is destroyed together with the editor it
    // watches.
    EditorFilter(CGridCtrl* grid, QLineEdit* edit) : QObject(edit), grid_(grid), edit_(edit) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape) {
                grid_->OnEditFinish(grid_->editCol_, grid_->editRow_, edit_->text().toStdString(), true);
                return false;
            }
            // 0 means there is nothing to verify, as for an arrow key, which carries no text.
            // Backspace and Delete get fixed codes, 8 and 127, and Enter is left out because it
            // ends the edit rather than changing the text.
            unsigned ch = 0;
            if (k->key() == Qt::Key_Backspace)
                ch = 8;
            else if (k->key() == Qt::Key_Delete)
                ch = 127;
            else if (!k->text().isEmpty() && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
                ch = k->text().at(0).unicode();
            // The hook sees the text as it was before the key: typing 5 after "12" passes 53 and
            // "12". Returning true swallows the key, so a refused character never reaches the line
            // edit.
            if (ch && !grid_->OnEditVerify(grid_->editCol_, grid_->editRow_, ch, edit_->text().toStdString()))
                return true;
        }
        return QObject::eventFilter(obj, e);
    }

private:
    CGridCtrl* grid_;
    QLineEdit* edit_;
};

namespace {

// 0 stands for a key the hook is not told of; KeyFilter then leaves the event to the table.
int GridKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return GK_LEFT;
    case Qt::Key_Up: return GK_UP;
    case Qt::Key_Right: return GK_RIGHT;
    case Qt::Key_Down: return GK_DOWN;
    case Qt::Key_Tab: return GK_TAB;
    default: return 0;
    }
}

int QtKeyOf(int gridKey)
{
    switch (gridKey) {
    case GK_LEFT: return Qt::Key_Left;
    case GK_UP: return Qt::Key_Up;
    case GK_RIGHT: return Qt::Key_Right;
    case GK_DOWN: return Qt::Key_Down;
    case GK_TAB: return Qt::Key_Tab;
    default: return 0;
    }
}

} // namespace

// Tells the key hook of the arrow keys pressed on the table itself.
class CGridCtrl::KeyFilter : public QObject {
public:
    KeyFilter(CGridCtrl* grid, QObject* parent) : QObject(parent), grid_(grid) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        // The hook comes last in the chain, so it runs just for a known key, and for Tab only if
        // the grid takes it. When it returns true the event stops here and the table does not move
        // its current cell.
        if (e->type() == QEvent::KeyPress)
            if (const int key = GridKeyOf(static_cast<QKeyEvent*>(e)->key());
                key != 0 && (key != GK_TAB || grid_->TakesTabKey()) && grid_->OnKeyDown(key))
                return true;
        return QObject::eventFilter(obj, e);
    }

private:
    CGridCtrl* grid_;
};

// The whole text of a cell that its column cuts, as the cell's tooltip.
class CGridCtrl::TipFilter : public QObject {
public:
    TipFilter(QTableWidget* table, QObject* parent) : QObject(parent), table_(table) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip)
            return QObject::eventFilter(obj, e);
        // The filter sits on the viewport, so the event position is already in the coordinates
        // that itemAt expects.
        auto* help = static_cast<QHelpEvent*>(e);
        QTableWidgetItem* cell = table_->itemAt(help->pos());
        // A cell with a tooltip of its own falls through to Qt's usual handling.
        if (cell && cell->toolTip().isEmpty() && !cell->text().isEmpty()) {
            const QRect rect = table_->visualItemRect(cell);
            // Measures the text in the cell's own font. A text 60 wide needs 68 with the padding,
            // so a column of 64 shows the tip and one of 68 does not.
            if (QFontMetrics(cell->font()).size(0, cell->text()).width() + kCellTextPadding > rect.width()) {
                QToolTip::showText(help->globalPos(), cell->text(), table_->viewport(), rect);
                return true;
            }
        }
        return QObject::eventFilter(obj, e);
    }

private:
    QTableWidget* table_;
};

// Makes the cell editor and carries its text back into the table. The hooks are asked with the
// cell address that createEditor saved in the grid, not with the model index.
class CGridCtrl::Delegate : public QStyledItemDelegate {
public:
    Delegate(CGridCtrl* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        // Saved in grid addressing for the hook calls made while this editor is open; EditorFilter
        // and setModelData both read it.
        grid_->FromTable(index.column(), index.row(), &grid_->editCol_, &grid_->editRow_);
        edit->installEventFilter(new EditorFilter(grid_, edit));
        // StartEdit judges success by this pointer. It is a QPointer, so it turns null by itself
        // once Qt has destroyed the editor.
        grid_->editor_ = edit;
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QString text = static_cast<QLineEdit*>(editor)->text();
        // The hook is asked before the model is touched, so a refusal simply leaves the old text
        // in the cell.
        if (grid_->OnEditFinish(grid_->editCol_, grid_->editRow_, text.toStdString(), false))
            model->setData(index, text, Qt::DisplayRole);
    }

protected:
    // Tab in the editor of a grid that takes it: the text is finished, the editor closed, and
    // the key hook decides where the grid goes next.
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        auto* editor = qobject_cast<QWidget*>(obj);
        if (editor && e->type() == QEvent::KeyPress && grid_->TakesTabKey()) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
                // The order matters: commitData makes the view call setModelData, and with it
                // OnEditFinish, while the editor still exists. Only then is the editor closed and
                // the key hook told, so the hook finds the accepted text in the cell and may open
                // another editor.
                Q_EMIT const_cast<Delegate*>(this)->commitData(editor);
                Q_EMIT const_cast<Delegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
                grid_->OnKeyDown(GK_TAB);
                // Keeps the event from the base class, which would commit again and move on to the
                // next cell.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(obj, e);
    }

private:
    CGridCtrl* grid_;
};

CGridCtrl::CGridCtrl() = default;

CGridCtrl::~CGridCtrl()
{
    // The table may already be gone with its parent widget; the QPointer is then null and the
    // delete does nothing. Otherwise this also destroys the delegate and the filters, which are
    // children of the table.
    delete table_.data();
}

// Ends by calling the virtual OnSetup, so it must run on a fully constructed object; called from a
// base class constructor it would not reach the derived hook.
bool CGridCtrl::Create(QWidget* parent)
{
    if (table_)
        return false;
    auto* t = new QTableWidget(parent);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->horizontalHeader()->setMinimumSectionSize(0);
    t->verticalHeader()->setMinimumSectionSize(0);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The table never opens an editor by itself: a double-click just calls OnDClicked, and
    // StartEdit is the way in.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    // setItemDelegate does not take ownership, hence the table as parent.
    delegate_ = new Delegate(this, t);
    t->setItemDelegate(delegate_);
    // Key presses arrive at the table but tooltip events at its viewport, so the two filters are
    // installed on different objects.
    t->installEventFilter(new KeyFilter(this, t));
    t->viewport()->installEventFilter(new TipFilter(t, t));
    headingFont_ = t->font();
    headingFont_.setBold(true);
    defaultFont_ = t->font();
    // The table's signals give row before column, while the grid's hooks take column before row.
    QObject::connect(t, &QTableWidget::cellClicked, [this](int tr, int tc) {
        int c = 0, r = 0;
        FromTable(tc, tr, &c, &r);
        OnLClicked(c, r);
    });
    QObject::connect(t, &QTableWidget::currentCellChanged, [this](int tr, int tc, int, int) {
        // Qt reports -1 when there is no current cell. Tested before the conversion, which with
        // one heading row would turn -1 into -2 and make it look like a heading address.
        if (tr < 0 || tc < 0)
            return;
        int c = 0, r = 0;
        FromTable(tc, tr, &c, &r);
        OnCurrentCellChanged(c, r);
    });
    QObject::connect(t, &QTableWidget::cellDoubleClicked, [this](int tr, int tc) {
        int c = 0, r = 0;
        FromTable(tc, tr, &c, &r);
        OnDClicked(c, r);
    });
    QObject::connect(t, &QWidget::customContextMenuRequested, [this](const QPoint& p) {
        if (!table_)
            return;
        QModelIndex i = table_->indexAt(p);
        // A point outside all cells is reported as column -1 and row -1.
        int c = -1, r = -1;
        if (i.isValid())
            FromTable(i.column(), i.row(), &c, &r);
        OnContextMenu(c, r, table_->viewport()->mapToGlobal(p));
    });
    // Must be set before the next two calls: Reshape returns at once without a table, and OnSetup
    // can fill cells only once Reshape has made them.
    table_ = t;
    Reshape();
    OnSetup();
    return true;
}

QTableWidget* CGridCtrl::GetWidget() const { return table_.data(); }

// Checks and shifts an address. With one heading row and one side column, cell (0, 0) is table
// position (1, 1), column -1 is table column 0, and column -2 is refused. The outputs are left
// untouched on failure.
bool CGridCtrl::ToTable(int col, int row, int* tc, int* tr) const
{
    if (col < -sideCols_ || col >= cols_ || row < -headRows_ || row >= rows_)
        return false;
    *tc = col + sideCols_;
    *tr = row + headRows_;
    return true;
}

// Makes no range check; callers rule out Qt's -1 for "no cell" first.
void CGridCtrl::FromTable(int tc, int tr, int* col, int* row) const
{
    *col = tc - sideCols_;
    *row = tr - headRows_;
}

// Null before Create and for an address outside the grid. The cell setters turn that into false,
// the getters into an empty result.
QTableWidgetItem* CGridCtrl::Cell(int col, int row) const
{
    int tc = 0, tr = 0;
    if (!table_ || !ToTable(col, row, &tc, &tr))
        return nullptr;
    return table_->item(tr, tc);
}

// Brings the table to the current counts. Existing items keep their content and just the empty
// slots are filled; items cut off by a smaller count are destroyed by the table. Before Create it
// does nothing, and the counts wait in the members.
void CGridCtrl::Reshape()
{
    if (!table_)
        return;
    table_->setRowCount(headRows_ + rows_);
    table_->setColumnCount(sideCols_ + cols_);
    for (int tr = 0; tr < table_->rowCount(); ++tr)
        for (int tc = 0; tc < table_->columnCount(); ++tc)
            if (!table_->item(tr, tc)) {
                auto* cell = new QTableWidgetItem;
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // An unset role would read as 0, and IsNumberCell would take every new cell for a
                // number cell without decimals.
                cell->setData(kDecimalsRole, -1);
                table_->setItem(tr, tc, cell);
            }
    // Runs after the fill because it uses the item of every slot without a null test.
    StyleHeadings();
}

// The heading colour is painted on each pass, so a heading's own back colour lasts until the next
// reshape. Font and centring are applied just when a cell becomes a heading, so later changes to
// them survive.
void CGridCtrl::StyleHeadings()
{
    if (!table_)
        return;
    for (int tr = 0; tr < table_->rowCount(); ++tr)
        for (int tc = 0; tc < table_->columnCount(); ++tc) {
            QTableWidgetItem* cell = table_->item(tr, tc);
            bool heading = tr < headRows_ || tc < sideCols_;
            bool was = cell->data(kHeadingRole).toBool();
            if (heading) {
                // Without the selectable flag, a heading cell cannot join a selection.
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(ToQColor(headingColor_));
                if (!was) {
                    cell->setFont(headingFont_);
                    cell->setTextAlignment(Qt::AlignCenter);
                }
            } else if (was) {
                // A cell that stops being a heading gets back the flags, colour and font of a data
                // cell.
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                cell->setBackground(ToQColor(defaultBack_));
                cell->setFont(defaultFont_);
            }
            cell->setData(kHeadingRole, heading);
        }
}

void CGridCtrl::SetNumberCols(int n)
{
    cols_ = std::max(0, n);
    Reshape();
}

void CGridCtrl::SetNumberRows(int n)
{
    rows_ = std::max(0, n);
    Reshape();
}

void CGridCtrl::SetHeadingRowCount(int n)
{
    n = std::clamp(n, 0, 2);
    if (table_) {
        // Rows are added and removed at the very top, so existing cells move along with their
        // content. Going from one heading row to two, the old heading stays row -1 and the new one
        // is -2; going back drops row -2.
        for (; headRows_ < n; ++headRows_)
            table_->insertRow(0);
        for (; headRows_ > n; --headRows_)
            table_->removeRow(0);
    }
    // Without a table the loops are skipped, and this line alone records the count for Create.
    headRows_ = n;
    Reshape();
}

void CGridCtrl::SetSideHeadingCount(int n)
{
    n = std::clamp(n, 0, 2);
    if (table_) {
        // As with heading rows, the outermost column is the one added or removed, so side column
        // -1 and the data keep their content.
        for (; sideCols_ < n; ++sideCols_)
            table_->insertColumn(0);
        for (; sideCols_ > n; --sideCols_)
            table_->removeColumn(0);
    }
    sideCols_ = n;
    Reshape();
}

bool CGridCtrl::SetColWidth(int col, int width)
{
    if (!table_ || col < -sideCols_ || col >= cols_)
        return false;
    table_->setColumnWidth(col + sideCols_, std::max(0, width));
    // May widen what was just set: asking for 30 where the heading needs 48 leaves the column at
    // 48, still with a true result. Width 0 stays 0.
    FitColumnToHeading(col);
    return true;
}

int CGridCtrl::HeadingTextWidth(int col) const
{
    int widest = 0;
    for (int row = -headRows_; row < 0; ++row) {
        int tc = 0, tr = 0;
        // A heading that spans several columns is passed over, since its text has more than this
        // column to fit in. One joined only downwards still counts.
        if (!table_ || !ToTable(col, row, &tc, &tr) || table_->columnSpan(tr, tc) != 1 || IsCovered(col, row))
            continue;
        if (const QTableWidgetItem* cell = table_->item(tr, tc); cell && !cell->text().isEmpty())
            widest = std::max(widest, QFontMetrics(cell->font()).size(0, cell->text()).width() + kCellTextPadding);
    }
    return widest;
}

// Widens but never narrows, so a column keeps its width when its heading text gets shorter. Side
// heading columns, with negative numbers, are not fitted.
void CGridCtrl::FitColumnToHeading(int col)
{
    if (!table_ || col < 0 || col >= cols_)
        return;
    const int tc = col + sideCols_;
    const int width = table_->columnWidth(tc);
    if (width > 0 && width < HeadingTextWidth(col))
        table_->setColumnWidth(tc, HeadingTextWidth(col));
}

int CGridCtrl::GetColWidth(int col) const
{
    if (!table_ || col < -sideCols_ || col >= cols_)
        return 0;
    return table_->columnWidth(col + sideCols_);
}

bool CGridCtrl::SetRowHeight(int row, int height)
{
    if (!table_ || row < -headRows_ || row >= rows_)
        return false;
    table_->setRowHeight(row + headRows_, std::max(0, height));
    return true;
}

int CGridCtrl::GetRowHeight(int row) const
{
    if (!table_ || row < -headRows_ || row >= rows_)
        return 0;
    return table_->rowHeight(row + headRows_);
}

void CGridCtrl::SetDefaultRowHeight(int height)
{
    if (table_)
        table_->verticalHeader()->setDefaultSectionSize(height);
}

// The corners may come in either order, and heading cells may be joined too. With two heading rows
// and one side column, (2, -2) to (0, -2) becomes table row 0, columns 1 to 3, a span of one row
// by three columns.
bool CGridCtrl::JoinCells(int col1, int row1, int col2, int row2)
{
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!table_ || !ToTable(std::min(col1, col2), std::min(row1, row2), &c1, &r1) ||
        !ToTable(std::max(col1, col2), std::max(row1, row2), &c2, &r2))
        return false;
    table_->setSpan(r1, c1, r2 - r1 + 1, c2 - c1 + 1);
    return true;
}

bool CGridCtrl::IsCovered(int col, int row) const
{
    int tc = 0, tr = 0;
    if (!table_ || !ToTable(col, row, &tc, &tr))
        return false;
    for (int r = 0; r <= tr; ++r)
        for (int c = 0; c <= tc; ++c) {
            if (r == tr && c == tc)
                continue;
            int rs = table_->rowSpan(r, c), cs = table_->columnSpan(r, c);
            if ((rs > 1 || cs > 1) && tr < r + rs && tc < c + cs)
                return true;
        }
    return false;
}

bool CGridCtrl::QuickSetText(int col, int row, const std::string& text)
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell)
        return false;
    cell->setText(QString::fromStdString(text));
    // New text in a heading row may need a wider column; text in data cells never changes the
    // width.
    if (row < 0)
        FitColumnToHeading(col);
    return true;
}

std::string CGridCtrl::QuickGetText(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    return cell ? cell->text().toStdString() : std::string();
}

bool CGridCtrl::SetCellAlignment(int col, int row, int align)
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell)
        return false;
    cell->setTextAlignment(ToQt(align));
    return true;
}

int CGridCtrl::GetCellAlignment(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    // 0 can only mean that there is no such cell, because FromQt gives every existing cell two
    // flags.
    return cell ? FromQt(Qt::Alignment(cell->textAlignment())) : 0;
}

bool CGridCtrl::SetCellTextColor(int col, int row, COLORREF c)
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell)
        return false;
    cell->setForeground(ToQColor(c));
    return true;
}

bool CGridCtrl::SetCellBackColor(int col, int row, COLORREF c)
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell)
        return false;
    cell->setBackground(ToQColor(c));
    return true;
}

std::optional<COLORREF> CGridCtrl::GetCellBackColor(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    // A cell without a brush of its own gives no colour, rather than the table's default.
    if (!cell || cell->background().style() == Qt::NoBrush)
        return std::nullopt;
    return FromQColor(cell->background().color());
}

std::optional<COLORREF> CGridCtrl::GetCellTextColor(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell || cell->foreground().style() == Qt::NoBrush)
        return std::nullopt;
    return FromQColor(cell->foreground().color());
}

bool CGridCtrl::SetCellFont(int col, int row, const QFont& font)
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell)
        return false;
    cell->setFont(font);
    return true;
}

QFont CGridCtrl::GetCellFont(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    return cell ? cell->font() : QFont();
}

// Sets the format and leaves the shown text alone; the new count takes effect at the next
// SetCellNumber.
bool CGridCtrl::SetNumberCell(int col, int row, int decimals)
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell)
        return false;
    cell->setData(kDecimalsRole, std::clamp(decimals, 0, 10));
    return true;
}

bool CGridCtrl::SetCellNumber(int col, int row, double value)
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell)
        return false;
    int decimals = cell->data(kDecimalsRole).toInt();
    cell->setData(kNumberRole, value);
    // A cell never passed to SetNumberCell still holds -1 and is shown with 3 decimals, though
    // IsNumberCell stays false for it.
    cell->setText(QString::fromStdString(FormatFixed(value, decimals < 0 ? 3 : decimals)));
    return true;
}

std::optional<double> CGridCtrl::GetCellNumber(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell || !cell->data(kNumberRole).isValid())
        return std::nullopt;
    // Returns the stored value, not the rounded text: 1.23456 shown with two decimals comes back
    // as 1.23456.
    return cell->data(kNumberRole).toDouble();
}

bool CGridCtrl::IsNumberCell(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    return cell && cell->data(kDecimalsRole).toInt() >= 0;
}

bool CGridCtrl::SetCellEditable(int col, int row, bool editable)
{
    QTableWidgetItem* cell = col >= 0 && row >= 0 ? Cell(col, row) : nullptr;
    if (!cell)
        return false;
    cell->setFlags(editable ? (cell->flags() | Qt::ItemIsEditable) : (cell->flags() & ~Qt::ItemIsEditable));
    return true;
}

bool CGridCtrl::SetCellCheck(int col, int row, bool checked, bool enabled)
{
    QTableWidgetItem* cell = col >= 0 && row >= 0 ? Cell(col, row) : nullptr;
    if (!cell)
        return false;
    // Shown only: the owner toggles the value in its click hook, so the table's own
    // check handling stays off.
    cell->setFlags(cell->flags() & ~Qt::ItemIsUserCheckable);
    cell->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
    cell->setData(Qt::UserRole + 7, enabled);
    // An enabled box resets the text colour, so a colour set earlier with SetCellTextColor is
    // lost; set it after this call.
    cell->setForeground(enabled ? QBrush() : QBrush(QColor(128, 128, 128)));
    return true;
}

std::optional<bool> CGridCtrl::GetCellCheck(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    if (!cell || !cell->data(Qt::CheckStateRole).isValid())
        return std::nullopt;
    return cell->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool CGridCtrl::IsCellCheckEnabled(int col, int row) const
{
    QTableWidgetItem* cell = Cell(col, row);
    return cell && cell->data(Qt::CheckStateRole).isValid() && cell->data(Qt::UserRole + 7).toBool();
}

void CGridCtrl::ClearCellCheck(int col, int row)
{
    if (QTableWidgetItem* cell = Cell(col, row)) {
        // An invalid value takes the box away, whereas Qt::Unchecked would still draw an empty
        // one. GetCellCheck uses the same test to tell the two apart.
        cell->setData(Qt::CheckStateRole, QVariant());
        cell->setData(Qt::UserRole + 7, QVariant());
        cell->setForeground(QBrush());
    }
}

void CGridCtrl::SetHeadingColor(COLORREF c)
{
    headingColor_ = c;
    StyleHeadings();
}

void CGridCtrl::SetDefaultBackColor(COLORREF c)
{
    // Kept even without a table, for cells that later turn from heading to data.
    defaultBack_ = c;
    if (!table_)
        return;
    // Replaces colours set on single data cells as well. Cell cannot be null here, because the
    // loops stay within the counts that Reshape has filled.
    for (int r = 0; r < rows_; ++r)
        for (int col = 0; col < cols_; ++col)
            Cell(col, r)->setBackground(ToQColor(c));
}

void CGridCtrl::SetHeadingFont(const QFont& font)
{
    headingFont_ = font;
    if (!table_)
        return;
    for (int tr = 0; tr < table_->rowCount(); ++tr)
        for (int tc = 0; tc < table_->columnCount(); ++tc)
            if (tr < headRows_ || tc < sideCols_)
                table_->item(tr, tc)->setFont(font);
    // The new font may make heading texts wider, so every data column is measured again.
    for (int col = 0; col < cols_; ++col)
        FitColumnToHeading(col);
}

void CGridCtrl::SetDefaultFont(const QFont& font)
{
    defaultFont_ = font;
    if (!table_)
        return;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            Cell(c, r)->setFont(font);
}

void CGridCtrl::RedrawAll()
{
    if (table_)
        table_->viewport()->update();
}

int CGridCtrl::GetVScrollBarWidth() const
{
    return table_ ? table_->verticalScrollBar()->sizeHint().width() : 0;
}

bool CGridCtrl::StartEdit(int col, int row)
{
    QTableWidgetItem* cell = col >= 0 && row >= 0 ? Cell(col, row) : nullptr;
    // The hook is asked before anything changes, so a refusal leaves flags and current cell as
    // they were.
    if (!cell || !OnEditStart(col, row))
        return false;
    // Qt opens no editor on an item without this flag, so it must be set before editItem.
    cell->setFlags(cell->flags() | Qt::ItemIsEditable);
    // If this moves the current cell, OnCurrentCellChanged runs before the editor opens.
    table_->setCurrentItem(cell);
    table_->editItem(cell);
    // editItem calls the delegate's createEditor directly, so editor_ is already set when the
    // editor was made.
    return editor_ != nullptr;
}

QWidget* CGridCtrl::GetEditor() const { return editor_.data(); }

bool CGridCtrl::SetCurrentCell(int col, int row)
{
    int tc = 0, tr = 0;
    if (!table_ || !ToTable(col, row, &tc, &tr))
        return false;
    // NoUpdate moves the current cell without touching the selection, so a row marked by SelectRow
    // stays marked.
    table_->setCurrentCell(tr, tc, QItemSelectionModel::NoUpdate);
    return true;
}

int CGridCtrl::GetCurrentRow() const
{
    if (!table_ || table_->currentRow() < 0)
        return -1;
    int c = 0, r = 0;
    FromTable(std::max(0, table_->currentColumn()), table_->currentRow(), &c, &r);
    // A current cell in a heading row has a negative row and is reported as -1, the same as no
    // current cell.
    return r >= 0 ? r : -1;
}

void CGridCtrl::SelectRow(int row)
{
    int left = 0, right = 0, tr = 0;
    // The two conversions give the first and last data column: four columns beside one side
    // heading are table columns 1 to 4. With no columns there is nothing to select.
    if (!table_ || cols_ <= 0 || !ToTable(0, row, &left, &tr) || !ToTable(cols_ - 1, row, &right, &tr))
        return;
    // setRangeSelected adds to the selection, so the old one has to go first.
    table_->clearSelection();
    table_->setRangeSelected(QTableWidgetSelectionRange(tr, left, tr, right), true);
}

bool CGridCtrl::TypeIntoEditor(const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(editor_.data());
    if (!edit)
        return false;
    edit->selectAll();
    // Clears the old text by a key press, so OnEditVerify is asked with 127. If it refuses, the
    // text stays selected and the first accepted character replaces it.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &del);
    for (QChar ch : QString::fromStdString(text)) {
        // The key code is 0 because EditorFilter takes the character from the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Qt's delegate commits on Enter through a queued call, so the event loop must run before the
    // new text can be read from the cell.
    QApplication::sendEvent(edit, &enter);
    return true;
}

void CGridCtrl::ClickCell(int col, int row)
{
    int tc = 0, tr = 0;
    // Emits the signal itself, so OnLClicked runs as for a real click, but with no mouse event the
    // current cell and the selection do not move.
    if (table_ && ToTable(col, row, &tc, &tr))
        Q_EMIT table_->cellClicked(tr, tc);
}

void CGridCtrl::PressKey(int key)
{
    const int q = QtKeyOf(key);
    if (!table_ || q == 0)
        return;
    QKeyEvent press(QEvent::KeyPress, q, Qt::NoModifier);
    // Sent to the table, not its viewport, so KeyFilter sees it first; a key the hook does not
    // handle goes on to the table's own navigation.
    QApplication::sendEvent(table_.data(), &press);
    QKeyEvent release(QEvent::KeyRelease, q, Qt::NoModifier);
    QApplication::sendEvent(table_.data(), &release);
}

void CGridCtrl::DoubleClickCell(int col, int row)
{
    int tc = 0, tr = 0;
    if (table_ && ToTable(col, row, &tc, &tr))
        Q_EMIT table_->cellDoubleClicked(tr, tc);
}

} // namespace ui
