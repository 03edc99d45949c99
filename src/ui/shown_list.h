#pragma once
// The main window's list as its view shows it, for the label report: the rows in the order on
// screen (whatever model the view shows them through) and their check boxes.
#include "report/label_source.h"

class QAbstractItemView;

class ShownList : public LabelSource {
public:
    // Columns of the shown rows that the report reads.
    enum Column { Name = 2, Zip = 5, Address = 6, Check = 7 };

    explicit ShownList(const QAbstractItemView* view) : view_(view) { }

    int RowCount() const override;                     // the view's rows and the header row
    QString Cell(int column, int row) const override;  // row 0: the header's text
    bool Ticked(int row) const override;

private:
    const QAbstractItemView* view_;
};
