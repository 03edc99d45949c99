/*
 * Supplies the postal search's cells from the last search result and holds four header texts,
 * telling the view only when they really change.
 */
#include "ui/zip_grid_model.h"

QString ZipGridModel::Text(int column, int modelRow) const
{
    // Rows out of range read as empty, which includes the blank row shown when there are no
    // results.
    if (modelRow < 0 || modelRow >= int(rows_.size()))
        return {};
    const size_t r = size_t(modelRow);
    switch (column) {
    case 0: return QString::number(modelRow + 1);
    case 1: return rows_.Text(r, ZipcodeRow::Zipcode);
    case 2: return rows_.Text(r, ZipcodeRow::Sido);
    default: return ZipcodeDirectory::LocalAddress(rows_[r]);
    }
}

void ZipGridModel::SetHeaders(const QStringList& headers)
{
    QStringList texts;
    // Padded or cut to exactly four texts, so Header can index any column.
    for (int i = 0; i < 4; ++i)
        texts << (i < headers.size() ? headers[i] : QString());
    if (texts == headers_)
        return;
    headers_ = texts;
    HeadersChanged();
}

void ZipGridModel::SetRows(ZipcodeRows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}
