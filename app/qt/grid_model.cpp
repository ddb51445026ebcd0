/*
 * Adapts a string grid to a Qt table model: fixed rows are left out of the rows, the last fixed
 * row becomes the column header, and fixed columns are shaded and cannot be selected. Row and
 * column counts are cached, so after the grid's size changes SyncCounts must run before cell
 * changes beyond the old counts reach the view.
 */
#include "qt/grid_model.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

#include "qt/qt_text.h"

namespace qv {

GridModel::GridModel(TStringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), fixedRows_(std::max(grid.FixedRows, 0)) {
  // For example, five rows with one fixed row give four model rows.
  rows_ = std::max(grid_.RowCount() - fixedRows_, 0);
  cols_ = std::max(grid_.ColCount(), 0);
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return ToQt(grid_.Cell(index.column(), GridRow(index.row())));
  }
  if (role == Qt::BackgroundRole && index.column() < grid_.FixedCols) {
    return QGuiApplication::palette().brush(QPalette::Button);
  }
  return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    // With no fixed row there is no header text.
    if (fixedRows_ == 0) return {};
    return ToQt(grid_.Cell(section, fixedRows_ - 1));
  }
  // Rows are numbered from one.
  return section + 1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (index.column() < grid_.FixedCols) return Qt::ItemIsEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (grid_.Editable) f |= Qt::ItemIsEditable;
  return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Checking flags again turns away edits to fixed columns and to a grid that is not editable.
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  grid_.UserEdit(index.column(), GridRow(index.row()), FromQt(value.toString()));
  return true;
}

void GridModel::SyncCounts() {
  const int rows = std::max(grid_.RowCount() - fixedRows_, 0);
  const int cols = std::max(grid_.ColCount(), 0);
  // For example, a cached count of 4 that grows to 6 announces rows 4 to 5 as inserted, keeping
  // attached views consistent.
  if (rows > rows_) {
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows({}, rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
  if (cols > cols_) {
    beginInsertColumns({}, cols_, cols - 1);
    cols_ = cols;
    endInsertColumns();
  } else if (cols < cols_) {
    beginRemoveColumns({}, cols, cols_ - 1);
    cols_ = cols;
    endRemoveColumns();
  }
}

void GridModel::CellChanged(int col, int row) {
  // A negative column or row stands for the whole grid: every header and cell is refreshed.
  if (col < 0 || row < 0) {
    if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    return;
  }
  if (col >= cols_) return;  // stored beyond the column count: not shown
  if (row < fixedRows_) {
    if (row == fixedRows_ - 1) emit headerDataChanged(Qt::Horizontal, col, col);
    return;
  }
  const int r = ModelRow(row);
  // Rows past the cached count wait for SyncCounts.
  if (r < rows_) emit dataChanged(index(r, col), index(r, col));
}

}  // namespace qv
