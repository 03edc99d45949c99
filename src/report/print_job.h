#pragma once
// One page model for every place that makes label or envelope pages — the preview, the printer
// and the labels command: the options pick the report and set it up, runs read the list.
#include "report/envelope_report.h"
#include "report/label_report.h"
#include "report/print_options.h"

#include <memory>

namespace report {

class PrintJob {
public:
    // Labels are made by the given report (its page setup and start label are set from the
    // options), or by a report of the job's own.
    explicit PrintJob(const PrintOptions& options = {}, LabelReport* labels = nullptr);

    const PrintOptions& Options() const { return options_; }
    const PageSetup& Page() const;

    // A run over the list (or its ticked rows, when asked for) made in steps; the list must
    // outlive the run and the job.
    std::unique_ptr<ReportRun> Start(const LabelSource& list);
    ReportDocument Run(const LabelSource& list);

    // Pages one at a time, for a preview that shows only the pages in view: Use takes the list
    // (and the ticked rows of this moment), then any page can be made; the list must outlive it.
    void Use(const LabelSource& list);
    int PageCount() const;
    ReportPage MakePage(int index);  // from 0

    // One A4 sheet with the thin outlines of the 16 labels of the stock, numbered, moved by the
    // offset: held against a real sheet in the light, it shows how far the printer is off.
    ReportDocument CalibrationSheet() const;
    const PageSetup& SheetPage() const { return labels_.Page; }  // the label sheet's page

    LabelReport& Labels() { return labels_; }

private:
    const LabelSource& Source(const LabelSource& list);  // the list, or its ticked rows

    PrintOptions options_;
    std::unique_ptr<LabelReport> ownLabels_;
    LabelReport& labels_;
    std::unique_ptr<EnvelopeReport> envelopes_;
    std::unique_ptr<TickedRows> ticked_;
};

// The 16-up A4 address sheet (99.1 x 33.9 mm labels, 2 x 8) that the label band is drawn for.
struct LabelSheet {
    static constexpr double kLeftMm = 4.67;
    static constexpr double kTopMm = 13.02;
    static constexpr double kWidthMm = 99.06;
    static constexpr double kHeightMm = 33.87;
    static constexpr double kPitchAcrossMm = 101.60;
    static constexpr double kPitchDownMm = 33.87;
};

}  // namespace report
