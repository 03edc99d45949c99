/*
 * Adapts a subclass's rows to Qt's table model, answering only display text and the horizontal
 * header, with cells enabled and selectable but never editable. Subclasses give the row count,
 * each cell's text and the headers; Cell maps grid rows onto these, with row 0 as the header.
 */
#include "ui/string_grid_model.h"

#include <algorithm>

StringGridModel::StringGridModel(int columns, QObject* parent) : QAbstractTableModel(parent), columns_(columns)
{ }

int StringGridModel::rowCount(const QModelIndex& parent) const
{
    // Never fewer than one row, so Text is asked for model row 0 even when there is no data.
    return parent.isValid() ? 0 : std::max(1, DataRows());
}

int StringGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return Text(index.column(), index.row());
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_)
        return {};
    return Header(section);
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString StringGridModel::Cell(int column, int row) const
{
    if (column < 0 || column >= columns_ || row < 0)
        return {};
    // Negative rows and columns out of range read as empty text, as does a header asked for by a
    // bad column.
    return row == 0 ? Header(column) : Text(column, row - 1);
}

void StringGridModel::HeadersChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}
