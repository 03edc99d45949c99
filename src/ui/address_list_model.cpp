/*
 * Serves the address list to a view. entries_ holds the rows the store returned, checked_ holds
 * one check flag per entry, and order_ maps each shown row to an entry while a column sort is in
 * force. Every read goes through EntryRow, so Text, data, setData and RowOf all see the shown
 * order, while checks stay with their entries across sorts. Replace resets the model, clears the
 * checks and rebuilds the order for the sort column it keeps; SortBy and ShowBookOrder reset the
 * model around a change of order.
 */
#include "ui/address_list_model.h"

#include "ui/list_order.h"

AddressListModel::AddressListModel(QObject* parent) : StringGridModel(Columns, parent)
{ }

QString AddressListModel::HeaderText(int column)
{
    switch (column) {
    case Number: return QStringLiteral("번호");
    case Unit: return QStringLiteral("   소속");
    case Name: return QStringLiteral("  이름");
    case Tel: return QStringLiteral("전화번호");
    case Mobile: return QStringLiteral("핸드폰번호");
    case Zip: return QStringLiteral("우편번호");
    case Address: return QStringLiteral("             주소");
    default: return {};
    }
}

QString AddressListModel::Text(int column, int modelRow) const
{
    // Any row past the entries gives empty text, including the blank row of an empty list, which
    // is why Num is empty there.
    if (modelRow < 0 || size_t(modelRow) >= entries_.size())
        return {};
    const size_t row = EntryRow(modelRow);
    switch (column) {
    // The number is the shown position, not the entry's own: with a sort in force, row 0 shows 1
    // whatever entry it holds.
    case Number: return QString::number(modelRow + 1);
    case Unit: return entries_.Text(row, AddressEntry::Unit);
    case Name: return entries_.Text(row, AddressEntry::Name);
    case Tel: return entries_.Text(row, AddressEntry::Tel);
    case Mobile: return entries_.Text(row, AddressEntry::Cell);
    case Zip: return entries_.Text(row, AddressEntry::Zip);
    case Address:
        // Both address lines are joined with one space, so an entry with only Address1 ends in a
        // trailing space.
        return entries_.Text(row, AddressEntry::Address1) + QLatin1Char(' ') +
               entries_.Text(row, AddressEntry::Address2);
    case Key: return entries_.Text(row, AddressEntry::Num);
    default: return {};
    }
}

QVariant AddressListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return index.column() == Check ? QVariant() : StringGridModel::data(index, role);
    // Nothing is reported for an empty list, so its blank row draws no box; checked_ is empty then
    // and must not be indexed.
    if (role == Qt::CheckStateRole && index.column() == Check && !entries_.empty())
        return checked_[EntryRow(index.row())] ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool AddressListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the check box can change.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != Check || entries_.empty())
        return false;
    // The flag is stored under the entry, not the shown row, so a later sort moves the tick along
    // with its entry.
    checked_[EntryRow(index.row())] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags AddressListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = StringGridModel::flags(index);
    // The box is offered only while there are entries, matching data and setData.
    if (index.isValid() && index.column() == Check && !entries_.empty())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void AddressListModel::Replace(AddressList&& entries)
{
    beginResetModel();
    entries_ = std::move(entries);  // the old rows go as the new ones take their place
    // Every box starts cleared for the new entries; checked_ is always sized to entries_.
    checked_.assign(entries_.size(), false);
    order_.clear();
    // The sort column is not reset, so the new entries are shown in the sort that was in force.
    ApplyOrder();
    // Headers switch on once, at the first non-empty list, and never go back off; HeadersChanged
    // runs only after endResetModel, once the model holds the new rows.
    const bool headersAppear = !headersShown_ && !entries_.empty();
    if (headersAppear)
        headersShown_ = true;
    endResetModel();
    if (headersAppear)
        HeadersChanged();
}

QString AddressListModel::Num(int modelRow) const
{
    return Text(Key, modelRow);
}

int AddressListModel::RowOf(const QString& num) const
{
    // An empty key returns -1 before the search, so it never matches an entry with an empty key.
    if (num.isEmpty())
        return -1;
    const QByteArray key = num.toUtf8();
    const std::string_view wanted(key.constData(), size_t(key.size()));
    // Shown rows are walked in order, so the answer is a shown row and, with duplicate keys, the
    // first one shown wins.
    for (int row = 0; row < int(entries_.size()); ++row)
        if (entries_.Utf8(EntryRow(row), AddressEntry::Num) == wanted)
            return row;
    return -1;
}

void AddressListModel::SortBy(int column, Qt::SortOrder order)
{
    // Number, Check, Key or any column outside Unit (1) to Address (6) falls back to the store's
    // order.
    if (column < Unit || column > Address)
        return ShowBookOrder();
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    ApplyOrder();
    endResetModel();
}

void AddressListModel::ShowBookOrder()
{
    beginResetModel();
    sortColumn_ = -1;
    order_.clear();
    // The permutation's memory is freed as well, since the store's order needs none.
    order_.shrink_to_fit();
    endResetModel();
}

// The permutation for the chosen column, made over the entries as the store returned them.
void AddressListModel::ApplyOrder()
{
    // An empty order_ reads as the identity in EntryRow.
    if (sortColumn_ < 0 || entries_.empty()) {
        order_.clear();
        return;
    }
    const auto field = [this](AddressEntry::Field f) {
        // The row these readers get is an entry index, because Sorted ranks the entries in the
        // store's order.
        return [this, f](int row) { return entries_.Utf8(size_t(row), f); };
    };
    std::vector<ListOrder::Key> keys;
    switch (sortColumn_) {
    case Unit: keys = {{field(AddressEntry::Unit), true}}; break;
    case Name: keys = {{field(AddressEntry::Name), true}}; break;
    case Tel: keys = {{field(AddressEntry::Tel), false}}; break;
    case Mobile: keys = {{field(AddressEntry::Cell), false}}; break;
    case Zip: keys = {{field(AddressEntry::Zip), false}}; break;
    // Only Address reaches the default after SortBy's check; it sorts by Address1, then by
    // Address2 on ties.
    default: keys = {{field(AddressEntry::Address1), true}, {field(AddressEntry::Address2), true}}; break;
    }
    order_.clear();
    // The result maps shown row to entry: order_[0] is the entry that appears first.
    order_ = ListOrder::Sorted(int(entries_.size()), keys, sortOrder_);
}
