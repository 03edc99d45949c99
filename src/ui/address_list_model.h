#pragma once
// The main window's list: the rows the store returned, held once as the store read them, shown
// through a view; a cell's text is made only when the view or the label report asks for it.
// Model row r is grid row r + 1; the grid's row 0 is the view's header. Sorted by a column, the
// model's rows are the rows as shown: row r is the r-th entry of that order, numbered r + 1, and
// everything that reads the list (the label report, the current entry's key) reads it so.
#include "report/label_source.h"
#include "store/address_store.h"
#include "ui/string_grid_model.h"

#include <vector>

class AddressListModel : public StringGridModel, public LabelSource {
    Q_OBJECT
public:
    // Columns 0 to 7 are shown; column 8 carries the key and is never shown.
    enum Column { Number = 0, Unit, Name, Tel, Mobile, Zip, Address, Check, Key, Columns };

    explicit AddressListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces the whole list. A non-empty list also writes the header texts, which stay from
    // then on; an empty one leaves one blank row.
    void Replace(AddressList&& entries);
    bool HeadersShown() const { return headersShown_; }
    bool IsBlank() const { return entries_.empty(); }
    QString Num(int modelRow) const;      // empty for the blank row or a row outside the list
    int RowOf(const QString& num) const;  // the model row of the entry with key num, or -1

    // Shows the entries sorted by a shown column (Unit to Address), or in the order the store
    // returned them (SortColumn() -1). A sort stays in force across Replace().
    void SortBy(int column, Qt::SortOrder order);
    void ShowBookOrder();
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    const AddressList& Entries() const { return entries_; }  // the listed entries, in the store's order

    // The grid as the label report reads it: header row included.
    int RowCount() const override { return StringGridModel::RowCount(); }
    QString Cell(int column, int row) const override { return StringGridModel::Cell(column, row); }

    static QString HeaderText(int column);

protected:
    int DataRows() const override { return int(entries_.size()); }
    QString Text(int column, int modelRow) const override;
    QString Header(int column) const override { return headersShown_ ? HeaderText(column) : QString(); }

private:
    size_t EntryRow(int modelRow) const { return order_.empty() ? size_t(modelRow) : size_t(order_[size_t(modelRow)]); }
    void ApplyOrder();

    AddressList entries_;
    std::vector<bool> checked_;  // by entry, not by shown row
    std::vector<int> order_;     // shown row -> entry; empty: the store's order
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool headersShown_ = false;
};
