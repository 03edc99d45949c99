#pragma once
// The address label report: two labels side by side on each detail band, filled from the main
// list's rows, eight pairs to an A4 page.
#include "report/list_report.h"

namespace report {

class LabelReport : public ListReport {
public:
    LabelReport();

    // The number (from 1) of the label band being filled; 0 at the start of every run.
    int BandNumber = 0;
    // The first label of the first sheet to print on (1 to 16); the ones before it stay blank,
    // for a sheet that is partly used.
    int StartLabel = 1;

    void qrBeforePrint(bool& PrintReport);
    void qrNeedData(bool& MoreData);
    void QRBand10BeforePrint(bool& PrintBand);

    Band& QRBand1;   // title band, nothing on it
    Band& QRBand10;  // label band
    TextLabel* QRLabel1;
    TextLabel* zip_code_1;
    TextLabel* address_1;
    TextLabel* name_1;
    TextLabel* QRLabel3;
    TextLabel* lb;
    TextLabel* zip_code_2;
    TextLabel* address_2;
    TextLabel* name_2;
    TextLabel* lb2;

private:
    int Skipped() const;      // blank labels before the first entry
    int LabelBands() const;   // Ceil((skipped + n) / 2); none without rows
    void FillHalf(int slot, TextLabel* mark, TextLabel* zip, TextLabel* address, TextLabel* name, TextLabel* honorific);
};

}  // namespace report
