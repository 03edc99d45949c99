/*
 * Lays out banded reports on pages, keeping positions in whole tenths of a millimetre. PlaceLabel
 * turns one TextLabel into positioned text lines on a page. ReportRun pulls rows through the
 * NeedData callback: it places the title band, then one detail band per row through PageFlow,
 * starting a new page when a band does not fit. BandedReport::MakePage instead builds any single
 * page from its index: it moves to each band through SeekBand, and PageCount comes from BandCount.
 * Run drives a ReportRun to the end and takes its document.
 */
#include "report/banded_report.h"

#include "report/text_layout.h"

#include <QtMath>
#include <algorithm>

namespace report {

namespace {

// Example: 12.34 mm gives 123. Integer positions keep repeated additions from drifting.
int Tenths(double mm)
{
    return qRound(mm * 10);
}

}  // namespace

void PlaceLabel(const TextLabel& label, double bandLeft, double bandTop, ReportPage& page)
{
    // An empty caption places nothing.
    if (label.caption.isEmpty())
        return;
    const double lineHeight = LineHeightMm(label.font);
    const double ascent = AscentMm(label.font);
    const auto place = [&](int i, const QString& line, double widthMm) {
        if (line.isEmpty())
            return;
        PlacedText t;
        t.label = label.name;
        t.text = line;
        t.font = label.font;
        t.widthMm = widthMm;
        const double anchor = bandLeft + label.anchorMm;
        // A wrapped label is always placed from its left anchor, whatever its alignment.
        switch (label.wrapWidthMm > 0 ? Alignment::Left : label.alignment) {
        case Alignment::Left: t.leftMm = anchor; break;
        // Example: anchor at 100 mm and a 30 mm line gives a left edge of 70 mm.
        case Alignment::Right: t.leftMm = anchor - t.widthMm; break;
        case Alignment::Centre: t.leftMm = anchor - t.widthMm / 2; break;
        }
        // Line i sits i line heights below the label's top; its baseline lies one ascent lower.
        t.topMm = bandTop + label.topMm + i * lineHeight;
        t.baselineMm = t.topMm + ascent;
        page.texts.push_back(std::move(t));
    };
    if (label.wrapWidthMm > 0) {
        // The wrap measures every line on its way; those widths are the lines' own.
        std::vector<double> widths;
        const QStringList lines = WrapCaption(label.caption, label.wrapWidthMm, LineWidthMm(label.font), &widths);
        // VisibleLineCount limits the lines to those that fit in the label's height.
        const int shown = VisibleLineCount(int(lines.size()), lineHeight, label.heightMm);
        for (int i = 0; i < shown; ++i)
            place(i, lines[i], widths[size_t(i)]);
        return;
    }
    // Most captions are one line: placed as they are, without a list of lines.
    const auto breaksLine = [](QChar c) { return c == u'\r' || c == u'\n'; };
    if (std::none_of(label.caption.cbegin(), label.caption.cend(), breaksLine)) {
        // A label too short for one line shows nothing.
        if (VisibleLineCount(1, lineHeight, label.heightMm) > 0)
            place(0, label.caption, TextWidthMm(label.font, label.caption));
        return;
    }
    const QStringList lines = CaptionLines(label.caption);
    const int shown = VisibleLineCount(int(lines.size()), lineHeight, label.heightMm);
    for (int i = 0; i < shown; ++i)
        place(i, lines[i], TextWidthMm(label.font, lines[i]));
}

// Places the bands of one run: whole tenths of a millimetre, a band never split. Every page
// after the first starts where page 1's first detail band went, below the title band's room, so
// that the labels of every sheet land on the same places of the label stock.
class ReportRun::PageFlow {
public:
    // Each new page starts at firstPageStart_, which is set from page 1.
    PageFlow(const PageSetup& page, ReportDocument& doc) : page_(page), doc_(doc) { }

    void Place(const Band& band)
    {
        const int height = Tenths(band.HeightMm());
        // The first band opens page 1 at the top margin.
        if (doc_.pages.empty()) {
            doc_.pages.emplace_back();
            position_ = Tenths(page_.topMarginMm);
        } else if (SpaceLeft() < height) {
            doc_.pages.emplace_back();
            position_ = firstPageStart_;
        }
        ReportPage& page = doc_.pages.back();
        page.bands.push_back({band.Name(), position_});
        for (const auto& label : band.Labels())
            PlaceLabel(*label, page_.leftMarginMm + page_.offsetXMm, position_ / 10.0 + page_.offsetYMm, page);
        position_ += height;
        // Set just after page 1's first band, the title. Example: a 10 mm top margin and a 15 mm
        // title give 250.
        if (doc_.pages.size() == 1 && page.bands.size() == 1)
            firstPageStart_ = position_;
    }

private:
    // Room in tenths from the current position down to the bottom margin.
    int SpaceLeft() const { return Tenths(page_.paperLengthMm - page_.bottomMarginMm) - position_; }

    const PageSetup& page_;
    ReportDocument& doc_;
    int position_ = 0;
    int firstPageStart_ = 0;  // where the band after page 1's first one goes
};

// Each label lives on the heap, so the pointer returned stays valid as more labels are added.
TextLabel* Band::AddLabel(TextLabel label)
{
    labels_.push_back(std::make_unique<TextLabel>(std::move(label)));
    return labels_.back().get();
}

// BeforePrint can cancel the whole run, and a first NeedData reporting no data also leaves an
// empty document.
ReportRun::ReportRun(BandedReport& report) : report_(report)
{
    bool printReport = true;
    if (report_.BeforePrint)
        report_.BeforePrint(printReport);
    if (!printReport || !MoreData()) {
        done_ = true;
        return;
    }
    flow_ = std::make_unique<PageFlow>(report_.Page, doc_);
    flow_->Place(report_.Title());
}

ReportRun::~ReportRun() = default;

bool ReportRun::MoreData()
{
    bool more = false;
    // Without a NeedData handler there is never more data.
    if (report_.NeedData)
        report_.NeedData(more);
    return more;
}

// Places at most the given number of detail bands. A band is skipped when its BeforePrint clears
// printBand, and the run ends as soon as NeedData reports no next row.
void ReportRun::Step(int bands)
{
    for (; bands > 0 && !done_; --bands) {
        bool printBand = true;
        Band& detail = report_.Detail();
        if (detail.BeforePrint)
            detail.BeforePrint(printBand);
        if (printBand)
            flow_->Place(detail);
        done_ = !MoreData();
    }
}

namespace {

// Where detail bands start on every page: below the title band's room.
int DetailStart(const PageSetup& page, const Band& title)
{
    // Both values are rounded separately, the same way PageFlow adds them up.
    return Tenths(page.topMarginMm) + Tenths(title.HeightMm());
}

}  // namespace

// Example: A4 297 mm with a 10 mm bottom margin gives 2870. Start 250 leaves a room of 2620, so 37
// mm detail bands (370) give 7 per page. The max calls keep the result at least 1 and guard
// against a zero band height.
int BandedReport::BandsPerPage() const
{
    const int room = Tenths(Page.paperLengthMm - Page.bottomMarginMm) - DetailStart(Page, title_);
    return std::max(1, room / std::max(1, Tenths(detail_.HeightMm())));
}

// Rounded up: 15 bands at 7 per page give 3 pages, and 0 bands give 0.
int BandedReport::PageCount() const
{
    const int bands = BandCount ? BandCount() : 0;
    return (bands + BandsPerPage() - 1) / BandsPerPage();
}

ReportPage BandedReport::MakePage(int index)
{
    ReportPage page;
    const int bands = BandCount ? BandCount() : 0;
    const int perPage = BandsPerPage();
    // An index past the last page gives an empty page.
    if (index < 0 || index * perPage >= bands)
        return page;
    const double left = Page.leftMarginMm + Page.offsetXMm;
    // Only the first page carries the title band.
    if (index == 0) {
        const int top = Tenths(Page.topMarginMm);
        page.bands.push_back({title_.Name(), top});
        for (const auto& label : title_.Labels())
            PlaceLabel(*label, left, top / 10.0 + Page.offsetYMm, page);
    }
    int position = DetailStart(Page, title_);
    const int height = Tenths(detail_.HeightMm());
    page.texts.reserve(size_t(perPage) * detail_.Labels().size());  // a line each, as most labels have
    // Bands are numbered from 1; with 7 per page, page index 1 covers bands 8 to 14. A skipped
    // band leaves no gap, because the next one takes its place.
    for (int band = index * perPage + 1; band <= std::min(bands, (index + 1) * perPage); ++band) {
        if (SeekBand)
            SeekBand(band);
        bool printBand = true;
        if (detail_.BeforePrint)
            detail_.BeforePrint(printBand);
        if (!printBand)
            continue;
        page.bands.push_back({detail_.Name(), position});
        for (const auto& label : detail_.Labels())
            PlaceLabel(*label, left, position / 10.0 + Page.offsetYMm, page);
        position += height;
    }
    return page;
}

ReportDocument BandedReport::Run()
{
    ReportRun run(*this);
    while (!run.Done())
        run.Step(1 << 20);
    return run.Take();
}

}  // namespace report
