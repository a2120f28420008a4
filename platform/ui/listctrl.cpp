/*
 * Drives a QTableWidget held through a QPointer, so once the table is gone, whether by
 * DestroyWindow or by its Qt parent, the pointer reads null and calls answer false, 0, -1 or an
 * empty value. Create has to come first, and columns have to exist before rows, because a row's
 * text and data value live in its cells. The header items carry the alignment that new rows copy.
 * Painting runs through a delegate that asks the list for a row's colour, and a header click runs
 * through HeaderClicked, which updates the sort state before it calls the hook.
 */
#include "platform/ui/listctrl.h"

#include <QBitmap>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

namespace ui {

namespace {
// Item role of a row's data value, kept apart from the roles Qt uses for text and alignment.
constexpr int kDataRole = Qt::UserRole + 1;
}

// Asks the owner for the row's colour at each paint, so after a colour change a repaint
// (Invalidate) is enough and no cell has to be touched.
class CListCtrl::Delegate : public QStyledItemDelegate {
public:
    Delegate(CListCtrl* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option arrives const, so the palette is changed in a copy that lasts for this one
        // cell.
        QStyleOptionViewItem opt(option);
        if (std::optional<COLORREF> c = owner_->GetRowTextColor(index.row())) {
            QColor q(GetRValue(*c), GetGValue(*c), GetBValue(*c));
            opt.palette.setColor(QPalette::Text, q);
            // Selected cells draw with HighlightedText; without this line a coloured row would
            // lose its colour while selected.
            opt.palette.setColor(QPalette::HighlightedText, q);
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    // Not owned. The delegate is a child of the table, and the list deletes the table in its
    // destructor, so the delegate does not outlive its owner.
    CListCtrl* owner_;
};

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl()
{
    // Does nothing when the table is already gone, since the QPointer is null by then. OnDestroy
    // is not called on this path.
    delete table_.data();
}

bool CListCtrl::Create(QWidget* parent)
{
    // One table at a time: a second call fails while the first table lives, and works again after
    // DestroyWindow.
    if (table_)
        return false;
    auto* t = new QTableWidget(parent);
    t->setColumnCount(0);
    t->verticalHeader()->hide();
    t->setShowGrid(false);
    t->setSelectionMode(QAbstractItemView::MultiSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With Qt's own sorting on, a header click would reorder the rows, and row numbers held by
    // callers would no longer fit.
    t->setSortingEnabled(false);
    t->horizontalHeader()->setSectionsClickable(true);
    t->horizontalHeader()->setHighlightSections(false);
    t->setItemDelegate(new Delegate(this, t));
    // The connection ends with the header, which is deleted along with the table, so the captured
    // this is not used after the list is destroyed.
    QObject::connect(t->horizontalHeader(), &QHeaderView::sectionClicked, [this](int c) { HeaderClicked(c); });
    table_ = t;
    return true;
}

QTableWidget* CListCtrl::GetWidget() const { return table_.data(); }

namespace {

// The width a header section needs for its whole heading: the text, the header's margins on
// both sides, and the sort arrow the header draws once the column is sorted.
int HeadingWidth(QTableWidget* table, int column)
{
    QHeaderView* header = table->horizontalHeader();
    const QTableWidgetItem* h = table->horizontalHeaderItem(column);
    // Without a heading there is nothing to keep whole; 0 lets ShownWidth return the requested
    // width unchanged.
    if (!h || h->text().isEmpty())
        return 0;
    QStyle* style = header->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int arrow = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    const int icon = h->icon().isNull() ? 0 : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header) + margin;
    // With a 50 pixel text, a margin of 4, an arrow of 12 and no icon this gives 50 + 16 + 12 =
    // 78.
    return header->fontMetrics().horizontalAdvance(h->text()) + 4 * margin + arrow + icon;
}

// A shown column keeps its heading whole; a zero-width (hidden) column stays hidden.
int ShownWidth(QTableWidget* table, int column, int width)
{
    // If the heading needs 78, a width of 40 becomes 78 and 100 stays 100. Zero must bypass the
    // maximum, or a hidden column would reappear.
    return width > 0 ? std::max(width, HeadingWidth(table, column)) : width;
}

} // namespace

// Existing rows get a cell in the new column as well. The last parameter is ignored.
int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width, int)
{
    if (!table_)
        return -1;
    int n = table_->columnCount();
    // A negative position becomes 0, and one past the end appends.
    column = std::clamp(column, 0, n);
    table_->insertColumn(column);
    auto* h = new QTableWidgetItem(QString::fromStdString(heading));
    // Centre is tested before right, so a format with both bits is centred; left has no bit and is
    // what remains.
    Qt::Alignment a = (format & LVCFMT_CENTER) ? Qt::AlignHCenter : (format & LVCFMT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    h->setTextAlignment(a | Qt::AlignVCenter);
    // The heading has to be in place before the width is set, because ShownWidth measures it. The
    // table takes ownership of the item.
    table_->setHorizontalHeaderItem(column, h);
    // The default of -1 leaves the column at Qt's default width.
    if (width >= 0)
        table_->setColumnWidth(column, ShownWidth(table_, column, width));
    // SetItemText fails where a cell has no item, so the rows already present need real items
    // here.
    for (int r = 0; r < table_->rowCount(); ++r) {
        auto* cell = new QTableWidgetItem;
        cell->setTextAlignment(a | Qt::AlignVCenter);
        table_->setItem(r, column, cell);
    }
    return column;
}

int CListCtrl::GetColumnCount() const { return table_ ? table_->columnCount() : 0; }

bool CListCtrl::SetColumnWidth(int column, int width)
{
    if (!table_ || column < 0 || column >= GetColumnCount())
        return false;
    table_->setColumnWidth(column, ShownWidth(table_, column, width));
    return true;
}

int CListCtrl::GetColumnWidth(int column) const
{
    return table_ && column >= 0 && column < GetColumnCount() ? table_->columnWidth(column) : 0;
}

bool CListCtrl::SetHeaderBitmap(int column, const QPixmap& bitmap, COLORREF transparent)
{
    if (!table_ || column < 0 || column >= GetColumnCount() || bitmap.isNull())
        return false;
    QPixmap pm = bitmap;
    // The mask is set on a local copy; the caller's pixmap keeps its pixels.
    pm.setMask(pm.createMaskFromColor(QColor(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent))));
    QTableWidgetItem* h = table_->horizontalHeaderItem(column);
    if (!h) {
        h = new QTableWidgetItem;
        table_->setHorizontalHeaderItem(column, h);
    }
    h->setIcon(QIcon(pm));
    return true;
}

bool CListCtrl::HasHeaderBitmap(int column) const
{
    QTableWidgetItem* h = table_ && column >= 0 && column < GetColumnCount() ? table_->horizontalHeaderItem(column) : nullptr;
    return h && !h->icon().isNull();
}

void CListCtrl::FitColumnsToClient()
{
    if (!table_ || GetColumnCount() == 0)
        return;
    int client = table_->viewport()->width();
    if (table_->verticalScrollBar()->isVisible())
        client = std::max(0, table_->width() - table_->verticalScrollBar()->width() - 2 * table_->frameWidth());
    // Counting a zero width as 1 keeps the total above zero, so the division below is always
    // defined.
    int total = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        total += std::max(1, table_->columnWidth(c));
    int used = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        // The last column takes what is left, so rounding leaves no gap: a client of 400 over
        // three equal columns gives 133, 133 and 134. The product is formed in long long so that
        // it cannot overflow an int.
        int w = c + 1 == GetColumnCount() ? client - used
                                          : static_cast<int>(static_cast<long long>(client) * std::max(1, table_->columnWidth(c)) / total);
        table_->setColumnWidth(c, std::max(0, w));
        used += w;
    }
    // A list fitted before its window is laid out would keep the unlaid-out width (its headings
    // cut): the last column goes on filling the client as the window takes its size.
    table_->horizontalHeader()->setStretchLastSection(true);
}

// Fails without columns, since the text would have no cell to go into. The result is the clamped
// index, which may differ from the one passed.
int CListCtrl::InsertItem(int index, const std::string& text)
{
    if (!table_ || GetColumnCount() == 0)
        return -1;
    index = std::clamp(index, 0, table_->rowCount());
    table_->insertRow(index);
    // All columns get an item, empty ones too, because the text and data setters look up an
    // existing item and fail without one.
    for (int c = 0; c < GetColumnCount(); ++c) {
        auto* cell = new QTableWidgetItem(c == 0 ? QString::fromStdString(text) : QString());
        if (QTableWidgetItem* h = table_->horizontalHeaderItem(c))
            cell->setTextAlignment(Qt::Alignment(h->textAlignment()));
        table_->setItem(index, c, cell);
    }
    return index;
}

bool CListCtrl::SetItemText(int row, int column, const std::string& text)
{
    // item() returns null for a row or column out of range, so this one test covers the bounds
    // too.
    QTableWidgetItem* cell = table_ ? table_->item(row, column) : nullptr;
    if (!cell)
        return false;
    cell->setText(QString::fromStdString(text));
    return true;
}

std::string CListCtrl::GetItemText(int row, int column) const
{
    QTableWidgetItem* cell = table_ ? table_->item(row, column) : nullptr;
    return cell ? cell->text().toStdString() : std::string();
}

bool CListCtrl::SetItemData(int row, DWORD_PTR data)
{
    // The value sits on the cell in column 0, so it travels with its row when rows above are
    // inserted or deleted.
    QTableWidgetItem* cell = table_ ? table_->item(row, 0) : nullptr;
    if (!cell)
        return false;
    cell->setData(kDataRole, QVariant::fromValue(static_cast<quintptr>(data)));
    return true;
}

// Returns 0 for an unknown row and also for a row whose value was never set; the two cannot be
// told apart here.
DWORD_PTR CListCtrl::GetItemData(int row) const
{
    QTableWidgetItem* cell = table_ ? table_->item(row, 0) : nullptr;
    return cell ? static_cast<DWORD_PTR>(cell->data(kDataRole).value<quintptr>()) : 0;
}

bool CListCtrl::DeleteItem(int row)
{
    if (!table_ || row < 0 || row >= table_->rowCount())
        return false;
    // Later rows move up by one, so a loop that deletes several rows should run from the highest
    // index down.
    table_->removeRow(row);
    return true;
}

bool CListCtrl::DeleteAllItems()
{
    if (!table_)
        return false;
    // Removes the rows but keeps the columns and their headings.
    table_->setRowCount(0);
    return true;
}

int CListCtrl::GetItemCount() const { return table_ ? table_->rowCount() : 0; }

bool CListCtrl::SetItemSelected(int row, bool selected)
{
    if (!table_ || row < 0 || row >= GetItemCount() || GetColumnCount() == 0)
        return false;
    // The range spans all columns because IsItemSelected accepts a row only when it is selected as
    // a whole. Select and Deselect without a clear flag leave the other rows as they are.
    QItemSelection sel(table_->model()->index(row, 0), table_->model()->index(row, GetColumnCount() - 1));
    table_->selectionModel()->select(sel, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    return true;
}

bool CListCtrl::IsItemSelected(int row) const
{
    return table_ && row >= 0 && row < GetItemCount() && table_->selectionModel()->isRowSelected(row, QModelIndex());
}

// Counts whole rows, so a row with just some cells selected, possible without
// LVS_EX_FULLROWSELECT, adds nothing.
int CListCtrl::GetSelectedCount() const
{
    int n = 0;
    for (int r = 0; r < GetItemCount(); ++r)
        n += IsItemSelected(r) ? 1 : 0;
    return n;
}

int CListCtrl::GetTopIndex() const
{
    if (!table_ || GetItemCount() == 0)
        return 0;
    // rowAt gives -1 when no row lies at the top edge; that is reported as row 0.
    int r = table_->rowAt(0);
    return r < 0 ? 0 : r;
}

int CListCtrl::GetCountPerPage() const
{
    if (!table_)
        return 0;
    int h = table_->verticalHeader()->defaultSectionSize();
    // Whole rows of the default height: a viewport of 205 with rows of 30 gives 6. The result is
    // at least 1 while a table exists, so a caller can page by it.
    return h > 0 ? std::max(1, table_->viewport()->height() / h) : 1;
}

QRect CListCtrl::GetItemRect(int row) const
{
    if (!table_ || row < 0 || row >= GetItemCount() || GetColumnCount() == 0)
        return {};
    // Viewport coordinates, so the rectangle moves as the list scrolls and can lie outside the
    // visible area.
    QRect first = table_->visualRect(table_->model()->index(row, 0));
    QRect last = table_->visualRect(table_->model()->index(row, GetColumnCount() - 1));
    return first.united(last);
}

QPixmap CListCtrl::CreateDragImage(int row) const
{
    QRect r = GetItemRect(row);
    if (r.isEmpty())
        return {};
    // GetItemRect answers in viewport coordinates, hence the grab from the viewport and not from
    // the table.
    return table_->viewport()->grab(r);
}

void CListCtrl::SetExtendedStyle(DWORD style)
{
    // Stored even without a table, so GetExtendedStyle returns it either way. Bits other than the
    // two tested below have no effect here.
    exStyle_ = style;
    if (!table_)
        return;
    table_->setShowGrid((style & LVS_EX_GRIDLINES) != 0);
    table_->setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                                : QAbstractItemView::SelectItems);
}

void CListCtrl::Invalidate()
{
    if (table_)
        table_->viewport()->update();
}

// Clicks on columns 2, 2 and 0 give 2 ascending, 2 descending, 0 ascending.
void CListCtrl::HeaderClicked(int column)
{
    if (column == sortColumn_)
        sortAscending_ = !sortAscending_;
    else {
        sortColumn_ = column;
        sortAscending_ = true;
    }
    if (table_) {
        table_->horizontalHeader()->setSortIndicatorShown(true);
        table_->horizontalHeader()->setSortIndicator(column, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // Called last, so an override already sees the new state in GetSortColumn and IsSortAscending.
    OnColumnClick(column);
}

void CListCtrl::ClickHeader(int column)
{
    if (table_ && column >= 0 && column < GetColumnCount())
        Q_EMIT table_->horizontalHeader()->sectionClicked(column);
}

void CListCtrl::DestroyWindow()
{
    if (!table_)
        return;
    // Runs while the table still exists, so an override can still read rows and selection.
    OnDestroy();
    delete table_.data();
    table_ = nullptr;
}

} // namespace ui
