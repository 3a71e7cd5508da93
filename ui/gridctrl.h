#pragma once

// A grid with fixed header rows and columns, coloured cells, editing in place and check-box cells. Cells
// are addressed as the fixed rows and columns count: row 0 is the first header row, column 0 the first
// title column, so a data cell keeps the same coordinates with or without headers.

#include <QColor>
#include <QString>
#include <QTableWidget>

namespace ui {

class GridCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit GridCtrl(QWidget* parent = nullptr);

    // Empties the grid and sizes it; the first `fixedRows` rows and `fixedColumns` columns are headers,
    // grey and never edited.
    void SetShape(int rows, int columns, int fixedRows, int fixedColumns);
    int FixedRowCount() const { return fixedRows_; }
    int FixedColumnCount() const { return fixedColumns_; }

    // Whether data cells take typing (headers never do).
    void SetEditable(bool editable);
    // Background of data cells.
    void SetCellBackground(const QColor& colour) { cellBackground_ = colour; }

    // Appends a row (or inserts a column before `before`, -1 at the end) of empty cells; its index.
    int AppendRow(const QString& title = {});
    int InsertColumn(const QString& header, int before = -1);

    void SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    void SetItemColours(int row, int column, const QColor& background, const QColor& text);
    QColor ItemBackground(int row, int column) const;
    QColor ItemForeground(int row, int column) const;

    // A cell with a check box beside its text.
    void SetCheckCell(int row, int column, bool checked = false);
    bool IsChecked(int row, int column) const;
    void SetChecked(int row, int column, bool checked);

    // The selected data rows (whole-row selection); empty when nothing is selected.
    QList<int> SelectedRows() const;
    void SelectCell(int row, int column);

    void AutoSize();

private:
    QTableWidgetItem* Cell(int row, int column);
    void StyleCell(QTableWidgetItem* item, int row, int column);
    bool IsFixed(int row, int column) const { return row < fixedRows_ || column < fixedColumns_; }

    int fixedRows_ = 0;
    int fixedColumns_ = 0;
    bool editable_ = false;
    QColor cellBackground_ = Qt::white;
};

} // namespace ui
