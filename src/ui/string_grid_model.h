#pragma once
// The cells of a string grid (ui/string_grid.h), the base of the main list's model and the
// postal search's. Grid row 0 is the header row and model row r is grid row r + 1; with no rows
// there is one blank data row. Only the rows are kept: a cell's text is made when the view or
// the label report asks for it, so that tens of thousands of rows are listed at once.
#include <QAbstractTableModel>

class StringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    StringGridModel(int columns, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid as the label report and the windows read it: header row included, empty text
    // for a blank cell.
    virtual int RowCount() const { return rowCount() + 1; }
    virtual QString Cell(int column, int row) const;

protected:
    virtual int DataRows() const = 0;
    virtual QString Text(int column, int modelRow) const = 0;  // a data row's cell
    virtual QString Header(int column) const = 0;
    // Tells the view that the header texts changed. Only a change is told: the header lays
    // itself out again and the grid repaints each time it hears of one.
    void HeadersChanged();

private:
    int columns_;
};
