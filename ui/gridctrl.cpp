/*
 * Keeps a table whose header rows and columns are ordinary cells, told apart from data cells only
 * by their position. Writers reach a cell through Cell, which makes and styles it on first use,
 * while readers look it up without making one. StyleCell derives the flags and background from the
 * fixed counts, the editable switch and whether the cell holds a check state, so it has to run
 * again after any of these changes.
 */
#include "ui/gridctrl.h"

#include <QHeaderView>

#include <set>

namespace ui {

namespace {

const QColor kFixedBackground(240, 240, 240);

} // namespace

// Qt's own header views stay hidden because the fixed rows and columns inside the table take their
// place.
GridCtrl::GridCtrl(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
}

void GridCtrl::SetShape(int rows, int columns, int fixedRows, int fixedColumns) {
    clear();
    // The counts are set before the cells are made, since StyleCell reads them: with 3 rows, 2
    // columns, 1 fixed row and no fixed column, row 0 turns grey and rows 1 and 2 stay data.
    fixedRows_ = fixedRows;
    fixedColumns_ = fixedColumns;
    setRowCount(rows);
    setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            Cell(r, c);
}

void GridCtrl::SetEditable(bool editable) {
    editable_ = editable;
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    // The edit triggers cover the whole table, but the editable flag sits on each cell, so
    // existing cells are styled again.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            StyleCell(Cell(r, c), r, c);
}

// Replaces the cell's background, so colours from SetItemColours last only until the next styling;
// the text colour is left alone.
void GridCtrl::StyleCell(QTableWidgetItem* item, int row, int column) {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsFixed(row, column)) {
        item->setBackground(kFixedBackground);
    } else {
        item->setBackground(cellBackground_);
        if (editable_)
            flags |= Qt::ItemIsEditable;
    }
    // A stored check state is what marks a check-box cell, in header and data cells alike.
    if (item->data(Qt::CheckStateRole).isValid())
        flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
}

// Returns null outside the grid, which the setters take as nothing to do.
QTableWidgetItem* GridCtrl::Cell(int row, int column) {
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem();
        setItem(row, column, cell);
        StyleCell(cell, row, column);
    }
    return cell;
}

int GridCtrl::AppendRow(const QString& title) {
    const int row = rowCount();
    insertRow(row);
    for (int c = 0; c < columnCount(); ++c)
        Cell(row, c);
    if (!title.isEmpty() && columnCount() > 0)
        SetItemText(row, 0, title);
    return row;
}

int GridCtrl::InsertColumn(const QString& header, int before) {
    // Any position outside 0 to the column count means the end: with 3 columns, both -1 and 5 give
    // 3.
    const int column = before < 0 || before > columnCount() ? columnCount() : before;
    insertColumn(column);
    for (int r = 0; r < rowCount(); ++r)
        Cell(r, column);
    // The header text goes into row 0, so a grid without rows drops it.
    if (rowCount() > 0)
        SetItemText(0, column, header);
    return column;
}

void GridCtrl::SetItemText(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = Cell(row, column))
        cell->setText(text);
}

QString GridCtrl::GetItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void GridCtrl::SetItemColours(int row, int column, const QColor& background, const QColor& text) {
    if (QTableWidgetItem* cell = Cell(row, column)) {
        cell->setBackground(background);
        cell->setForeground(text);
    }
}

QColor GridCtrl::ItemBackground(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->background().color() : QColor();
}

QColor GridCtrl::ItemForeground(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->foreground().color() : QColor();
}

void GridCtrl::SetCheckCell(int row, int column, bool checked) {
    if (QTableWidgetItem* cell = Cell(row, column)) {
        // The state is stored before styling, because StyleCell makes the cell checkable only once
        // it finds one.
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        StyleCell(cell, row, column);
    }
}

bool GridCtrl::IsChecked(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell && cell->data(Qt::CheckStateRole).isValid() && cell->checkState() == Qt::Checked;
}

void GridCtrl::SetChecked(int row, int column, bool checked) {
    // Cells without a check box are skipped, as setting a state would give them one.
    if (QTableWidgetItem* cell = Cell(row, column); cell && cell->data(Qt::CheckStateRole).isValid())
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<int> GridCtrl::SelectedRows() const {
    // The set merges overlapping ranges and puts the rows in ascending order.
    std::set<int> rows;
    for (const QTableWidgetSelectionRange& range : selectedRanges())
        for (int r = range.topRow(); r <= range.bottomRow(); ++r)
            rows.insert(r);
    return QList<int>(rows.begin(), rows.end());
}

void GridCtrl::SelectCell(int row, int column) {
    // A position outside the grid leaves the current cell as it is.
    if (Cell(row, column))
        setCurrentCell(row, column);
}

void GridCtrl::AutoSize() {
    resizeColumnsToContents();
    resizeRowsToContents();
}

} // namespace ui
