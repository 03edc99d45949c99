#include "report/envelope_report.h"

#include "report/text_layout.h"

#include <algorithm>

namespace report {

namespace {

// Korea Post asks for 9 to 14 points, 11 preferred, on the recipient's block.
constexpr ReportFont kSenderText{9, false};
constexpr ReportFont kSenderName{10, true};
constexpr ReportFont kRecipientText{11, false};
constexpr ReportFont kRecipientName{12, true};
constexpr ReportFont kRecipientZip{12, true};

constexpr double kEdgeMm = 10;  // left and right edges kept clear
constexpr double kSenderTopMm = 8;
constexpr double kGapMm = 1.5;  // between the parts of a block
constexpr int kSenderAddressLines = 3;

int UsedLines(const TextLabel& box)
{
    if (box.caption.isEmpty())
        return 0;
    const QStringList lines =
        WrapCaption(box.caption, box.wrapWidthMm, [&](const QString& s) { return TextWidthMm(box.font, s); });
    return std::min(int(lines.size()), VisibleLineCount(int(lines.size()), LineHeightMm(box.font), box.heightMm));
}

}  // namespace

EnvelopeReport::EnvelopeReport(double widthMm, double heightMm)
    : ListReport(Band(QStringLiteral("title"), 0), Band(QStringLiteral("envelope"), heightMm))
{
    Page.paperWidthMm = widthMm;
    Page.paperLengthMm = heightMm;
    Page.topMarginMm = Page.bottomMarginMm = Page.leftMarginMm = Page.rightMarginMm = 0;

    using A = Alignment;
    Band& band = Detail();
    const double senderWidth = std::min(95.0, widthMm * 0.45);
    const double left = widthMm * 0.4;
    const double width = widthMm - left - kEdgeMm;
    // name, alignment, anchor, top, box height, wrap width, font; the tops are set per envelope
    fromAddress_ = band.AddLabel({"from_address", A::Left, kEdgeMm, 0, 0, senderWidth, kSenderText, {}});
    fromName_ = band.AddLabel({"from_name", A::Left, kEdgeMm, 0, LineHeightMm(kSenderName), 0, kSenderName, {}});
    fromZip_ = band.AddLabel({"from_zip", A::Left, kEdgeMm, 0, LineHeightMm(kSenderText), 0, kSenderText, {}});
    toAddress_ = band.AddLabel({"to_address", A::Left, left, 0, 0, width, kRecipientText, {}});
    toName_ = band.AddLabel({"to_name", A::Left, left, 0, LineHeightMm(kRecipientName), 0, kRecipientName, {}});
    toZip_ = band.AddLabel({"to_zip", A::Left, left, 0, LineHeightMm(kRecipientZip), 0, kRecipientZip, {}});

    BeforePrint = [this](bool& go) {
        EnvelopeNumber = 0;
        go = true;
    };
    NeedData = [this](bool& more) {
        ++EnvelopeNumber;
        more = EnvelopeNumber <= ListedCount();
    };
    BandCount = [this] { return HasList() ? std::max(0, ListedCount()) : 0; };
    SeekBand = [this](int envelope) { EnvelopeNumber = envelope; };
    band.BeforePrint = [this](bool& print) {
        Fill();
        print = true;
    };
}

double EnvelopeReport::Stack(TextLabel* address, TextLabel* name, TextLabel* zip, double top, double addressHeight)
{
    address->topMm = top;
    address->heightMm = addressHeight;
    double y = top;
    if (const int lines = UsedLines(*address))
        y += lines * LineHeightMm(address->font) + kGapMm;
    name->topMm = y;
    if (!name->caption.isEmpty())
        y += name->heightMm + kGapMm;
    zip->topMm = y;
    if (!zip->caption.isEmpty())
        y += zip->heightMm;
    return y;
}

void EnvelopeReport::Fill()
{
    const int row = EnvelopeNumber;
    const auto cell = [&](int column) { return Cell(column, row); };
    const double height = Page.paperLengthMm;

    fromAddress_->caption = Sender.address;
    fromName_->caption = Sender.name;
    fromZip_->caption = Sender.zip;
    const double senderEnd =
        Stack(fromAddress_, fromName_, fromZip_, kSenderTopMm, kSenderAddressLines * LineHeightMm(kSenderText) + 0.05);

    const QString name = cell(kNameColumn);
    toAddress_->caption = cell(kAddressColumn);
    toName_->caption = name.isEmpty() ? QString() : name + QLatin1Char(' ') + Honorific;
    toZip_->caption = cell(kZipColumn);
    // The block ends above the empty bottom, also when the offset moves everything down.
    const double limit = height - kEmptyBottomMm - std::max(0.0, Page.offsetYMm);
    const double tail = (toName_->caption.isEmpty() ? 0 : toName_->heightMm + kGapMm) +
                        (toZip_->caption.isEmpty() ? 0 : toZip_->heightMm) + kGapMm;
    // The address takes the lines it needs, as far as they fit; the block moves up from its usual
    // place, never into the sender's block, when a long address needs the room.
    toAddress_->heightMm = 1e6;
    const double wanted = UsedLines(*toAddress_) * LineHeightMm(kRecipientText);
    const double top = std::max(senderEnd + 3, std::min(height * 0.4, limit - tail - wanted));
    Stack(toAddress_, toName_, toZip_, top, std::max(0.0, limit - tail - top) - 0.1);
}

}  // namespace report
