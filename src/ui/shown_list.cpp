/*
 * Reads the list through whatever model the view has, with report row r taken from model row r - 1
 * and row 0 from the horizontal header; without a model there are no rows.
 */
#include "ui/shown_list.h"

#include <QAbstractItemView>

int ShownList::RowCount() const
{
    const QAbstractItemModel* model = view_->model();
    return model ? model->rowCount() + 1 : 0;
}

QString ShownList::Cell(int column, int row) const
{
    const QAbstractItemModel* model = view_->model();
    if (!model || row < 0 || row > model->rowCount())
        return {};
    if (row == 0)
        return model->headerData(column, Qt::Horizontal).toString();
    return model->index(row - 1, column).data().toString();
}

bool ShownList::Ticked(int row) const
{
    const QAbstractItemModel* model = view_->model();
    if (!model || row < 1 || row > model->rowCount())
        return false;
    // A row counts as ticked only when its check state is exactly Qt::Checked, so a partial check
    // counts as unticked.
    return model->index(row - 1, Check).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}
