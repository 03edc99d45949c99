#include "report/label_report.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr ReportFont kRegular9{9, false};
constexpr ReportFont kBold9{9, true};
constexpr ReportFont kBold11{11, true};

const QString kPostalMark = QStringLiteral("(우)");
const QString kHonorific = QStringLiteral("귀하");

}  // namespace

LabelReport::LabelReport()
    : ListReport(Band(QStringLiteral("QRBand1"), 5.56), Band(QStringLiteral("QRBand10"), 33.87)), QRBand1(Title()),
      QRBand10(Detail())
{
    using A = Alignment;
    // name, alignment, anchor (left edge / right edge / centre / box left), top, box height, wrap width, font
    QRLabel1 = QRBand10.AddLabel({"QRLabel1", A::Left, 2.38, 3.44, 4.76, 0, kRegular9, kPostalMark});
    zip_code_1 = QRBand10.AddLabel({"zip_code_1", A::Centre, 16.27, 3.70, 4.76, 0, kBold9, {}});
    address_1 = QRBand10.AddLabel({"address_1", A::Left, 2.38, 9.53, 9.79, 82.02, kBold9, {}});
    name_1 = QRBand10.AddLabel({"name_1", A::Right, 78.05, 19.31, 7.67, 0, kBold11, {}});
    QRLabel3 = QRBand10.AddLabel({"QRLabel3", A::Left, 82.29, 20.90, 4.76, 0, kBold9, kHonorific});
    lb = QRBand10.AddLabel({"lb", A::Left, 101.07, 3.44, 4.76, 0, kRegular9, kPostalMark});
    zip_code_2 = QRBand10.AddLabel({"zip_code_2", A::Centre, 116.02, 3.70, 4.76, 0, kBold9, {}});
    address_2 = QRBand10.AddLabel({"address_2", A::Left, 101.07, 9.53, 9.79, 82.02, kBold9, {}});
    name_2 = QRBand10.AddLabel({"name_2", A::Right, 179.65, 19.31, 7.67, 0, kBold11, {}});
    lb2 = QRBand10.AddLabel({"lb2", A::Left, 180.97, 20.90, 4.76, 0, kBold9, kHonorific});

    BeforePrint = [this](bool& go) { qrBeforePrint(go); };
    NeedData = [this](bool& more) { qrNeedData(more); };
    QRBand10.BeforePrint = [this](bool& print) { QRBand10BeforePrint(print); };
    BandCount = [this] { return HasList() ? LabelBands() : 0; };
    SeekBand = [this](int band) { BandNumber = band; };
}

int LabelReport::Skipped() const
{
    return std::clamp(StartLabel, 1, 16) - 1;
}

int LabelReport::LabelBands() const
{
    const int n = ListedCount();
    return n > 0 ? int(std::ceil((Skipped() + n) / 2.0)) : 0;
}

void LabelReport::qrBeforePrint(bool& PrintReport)
{
    BandNumber = 0;
    PrintReport = true;
}

void LabelReport::qrNeedData(bool& MoreData)
{
    ++BandNumber;
    MoreData = LabelBands() >= BandNumber;
}

void LabelReport::QRBand10BeforePrint(bool& PrintBand)
{
    const int c = BandNumber;
    FillHalf(2 * c - 1, QRLabel1, zip_code_1, address_1, name_1, QRLabel3);
    FillHalf(2 * c, lb, zip_code_2, address_2, name_2, lb2);
    PrintBand = true;
}

// Fills one label of the band from the label slot it takes on the sheets (from 1). A slot before
// the start label is left blank; past the last entry, the right label of the last band is blank;
// otherwise the marks print, also over an entry with blank cells.
void LabelReport::FillHalf(int slot, TextLabel* mark, TextLabel* zip, TextLabel* address, TextLabel* name,
                           TextLabel* honorific)
{
    const int row = slot - Skipped();
    const bool rightPastTheEnd = slot % 2 == 0 && BandNumber == LabelBands() && (Skipped() + ListedCount()) % 2 != 0;
    if (row < 1 || rightPastTheEnd) {
        // The last right label of an odd count does not read its row, which does not exist.
        zip->caption.clear();
        address->caption.clear();
        name->caption.clear();
        mark->caption.clear();
        honorific->caption.clear();
        return;
    }
    zip->caption = Cell(kZipColumn, row);
    address->caption = Cell(kAddressColumn, row);
    name->caption = Cell(kNameColumn, row);
    mark->caption = kPostalMark;
    honorific->caption = kHonorific;
}

}  // namespace report
