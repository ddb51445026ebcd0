// A table model over a TStringGrid: the view reads the grid's cells on
// demand, so a grid of thousands of rows costs nothing until its rows are
// shown.  The grid's fixed heading row is the view's horizontal header; its
// fixed columns are ordinary columns that cannot be selected or edited.
#pragma once

#include <QAbstractTableModel>

#include "platform/components.h"

namespace qv {

class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(TStringGrid& grid, QObject* parent = nullptr);

  TStringGrid& grid() const { return grid_; }
  // Model row of a grid row, and back.
  int GridRow(int modelRow) const { return modelRow + fixedRows_; }
  int ModelRow(int gridRow) const { return gridRow - fixedRows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Follows the grid's column and row counts.
  void SyncCounts();
  // Shows a changed cell; (-1, -1) means many cells changed.
  void CellChanged(int col, int row);

 private:
  TStringGrid& grid_;
  int fixedRows_;
  int rows_ = 0, cols_ = 0;  // what the view was told
};

}  // namespace qv
