#pragma once
// A banded report whose detail bands are filled from the rows of a list: the labels and the
// envelopes. The list is read while the pages are made, never copied.

#include "report/banded_report.h"
#include "report/label_source.h"

#include <memory>

namespace report {

class ListReport : public BandedReport {
public:
    using BandedReport::BandedReport;

    // One run against the list as it stands while the run goes on.
    ReportDocument Run(const LabelSource& list);
    // The same run made in steps; the list must outlive it.
    std::unique_ptr<ReportRun> Start(const LabelSource& list);
    // The list that pages made one at a time read (MakePage); it must outlive their making.
    void Use(const LabelSource& list) { list_ = &list; }

protected:
    // The list's columns that the reports print.
    static constexpr int kNameColumn = 2;
    static constexpr int kZipColumn = 5;
    static constexpr int kAddressColumn = 6;

    bool HasList() const { return list_ != nullptr; }
    int ListedCount() const { return list_->RowCount() - 1; }  // without the header row
    // A row that the list no longer has reads as empty, as a blank cell does.
    QString Cell(int column, int row) const
    {
        return row >= 1 && row < list_->RowCount() ? list_->Cell(column, row) : QString();
    }

private:
    const LabelSource* list_ = nullptr;
};

}  // namespace report
