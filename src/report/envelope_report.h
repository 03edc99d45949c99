#pragma once
// Envelopes, one a page, for the same list as the labels: the sender's block at the top left and
// the recipient's block as Korea Post reads machine-sorted mail — the address lines left-aligned,
// then the name with its honorific, then the postal code on a line of its own — with the bottom
// 17 mm of the envelope left empty.
#include "report/list_report.h"
#include "report/print_options.h"

namespace report {

class EnvelopeReport : public ListReport {
public:
    static constexpr double kEmptyBottomMm = 17;

    EnvelopeReport(double widthMm, double heightMm);

    QString Honorific = QStringLiteral("귀하");
    SenderBlock Sender;
    int EnvelopeNumber = 0;  // the list row of the envelope being filled

private:
    void Fill();
    // Stacks the lines of a block from top: the address box, then the name, then the postal code.
    // Returns where the block ends.
    double Stack(TextLabel* address, TextLabel* name, TextLabel* zip, double top, double addressHeight);

    TextLabel* fromAddress_;
    TextLabel* fromName_;
    TextLabel* fromZip_;
    TextLabel* toAddress_;
    TextLabel* toName_;
    TextLabel* toZip_;
};

}  // namespace report
