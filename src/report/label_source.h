#pragma once
#include <QString>
#include <vector>

// What the label report reads of the main window's list: a grid whose row 0 is the header row,
// in the order the list shows its rows.
class LabelSource {
public:
    virtual ~LabelSource() = default;
    virtual int RowCount() const = 0;                                // header row included
    virtual QString Cell(int column, int row) const = 0;             // empty text for a blank cell
    virtual bool Ticked(int row) const { return (void)row, false; }  // the row's check box
};

// The ticked rows of a list, in the list's order; the row numbers are taken when it is made.
class TickedRows : public LabelSource {
public:
    explicit TickedRows(const LabelSource& list) : list_(list)
    {
        for (int row = 1; row < list.RowCount(); ++row)
            if (list.Ticked(row))
                rows_.push_back(row);
    }
    static bool AnyTicked(const LabelSource& list)
    {
        for (int row = 1; row < list.RowCount(); ++row)
            if (list.Ticked(row))
                return true;
        return false;
    }
    int RowCount() const override { return int(rows_.size()) + 1; }
    QString Cell(int column, int row) const override
    {
        return row >= 1 && row <= int(rows_.size()) ? list_.Cell(column, rows_[row - 1]) : QString();
    }
    bool Ticked(int row) const override { return row >= 1 && row <= int(rows_.size()); }

private:
    const LabelSource& list_;
    std::vector<int> rows_;  // grid rows of the list
};
