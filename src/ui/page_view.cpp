/*
 * Lays out the preview's sheets on a scrolling canvas whose size comes from the page count, the
 * columns and the zoom. It paints only the sheets that cross the repaint rectangle, handing each
 * one to the caller's page painter. Every zoom, column or size change goes through Relayout, which
 * turns the mode into a zoom factor, sets both scroll ranges and scrolls back to the anchor page.
 * setCurrentPage sets the anchor while positioning_ is raised; a scroll by the user resets it from
 * the page in view. ReportPage emits currentPageChanged only when the page differs from the one
 * last emitted.
 */
#include "ui/page_view.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 12;  // view pixels around and between the sheets
// Each zoomIn multiplies and each zoomOut divides by this: two steps in from 1 give 1.5625.
constexpr double kZoomStep = 1.25;
// Bounds every zoom, the fitted ones from Relayout included.
constexpr double kMinZoom = 0.05, kMaxZoom = 8;

}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void PageView::SetPages(int count, QSizeF sheetMm, PagePainter painter)
{
    // Clamped before count_ changes, so a shorter preview keeps its last page in view: anchor 12
    // with 5 pages keeps page 5, and no pages keep 1.
    const int keep = std::clamp(anchor_, 1, std::max(1, count));
    count_ = std::max(0, count);
    sheetMm_ = sheetMm;
    painter_ = std::move(painter);
    Relayout(keep);
    viewport()->update();
}

double PageView::DotsPerMm() const
{
    // Logical dots per inch over 25.4 millimetres per inch, times the zoom; at 96 DPI and zoom 1
    // an A4 width of 210 mm is about 794 pixels.
    return zoom_ * logicalDpiX() / 25.4;
}

QSizeF PageView::SheetPx() const
{
    return sheetMm_ * DotsPerMm();
}

double PageView::RowHeight() const
{
    return SheetPx().height() + kGap;
}

int PageView::Rows() const
{
    // Ceiling division: 9 pages in 4 columns make 3 rows, and no pages make 0 rows.
    return (count_ + columns_ - 1) / columns_;
}

int PageView::currentPage() const
{
    // The anchor is clamped again here, so no page outside 1..count_ is reported.
    return count_ == 0 ? 0 : std::clamp(anchor_, 1, count_);
}

// The page the user has scrolled to: the one across a line a quarter down the view (or half a
// sheet down, for sheets shorter than that).
int PageView::PageAtTop() const
{
    // Subtracting the top gap measures the line from the first sheet's top; an 800-pixel view with
    // 1100-pixel rows puts it 200 - 12 = 188 pixels below the scroll value.
    const double line = verticalScrollBar()->value() + std::min(viewport()->height() / 4.0, RowHeight() / 2) - kGap;
    // Clamped to the rows there are, so a line past the end names the last row.
    const int row = std::clamp(int(std::floor(line / RowHeight())), 0, std::max(0, Rows() - 1));
    // The first page of that row; with no pages this is 0, which scrollContentsBy lifts to 1.
    return std::min(count_, row * columns_ + 1);
}

void PageView::setCurrentPage(int page)
{
    // No pages: the anchor and the scroll position stay as they are.
    if (count_ == 0)
        return;
    page = std::clamp(page, 1, count_);
    anchor_ = page;
    const int row = (page - 1) / columns_;
    // The sheet's top at the top of the view (as far as the last pages let it go).
    positioning_ = true;
    verticalScrollBar()->setValue(int(std::lround(row * RowHeight())));
    positioning_ = false;
    // Also reported here for the case where the bar already held this value and so did not scroll.
    ReportPage();
}

void PageView::fitToWidth()
{
    mode_ = FitToWidth;
    Relayout(anchor_);
}

void PageView::fitInView()
{
    mode_ = FitInView;
    Relayout(anchor_);
}

void PageView::zoomIn()
{
    // A zoom step leaves fitting, so later resizes keep this factor.
    mode_ = CustomZoom;
    zoom_ = std::min(kMaxZoom, zoom_ * kZoomStep);
    Relayout(anchor_);
}

void PageView::zoomOut()
{
    mode_ = CustomZoom;
    zoom_ = std::max(kMinZoom, zoom_ / kZoomStep);
    Relayout(anchor_);
}

void PageView::setSinglePageViewMode()
{
    columns_ = 1;
    Relayout(anchor_);
}

void PageView::setAllPagesViewMode()
{
    // Four columns always fit to width; going back to one column keeps whatever mode is then set.
    columns_ = 4;
    mode_ = FitToWidth;
    Relayout(anchor_);
}

void PageView::Relayout(int keepPage)
{
    // Pixels per millimetre at zoom 1; the fitted zooms divide the free space by the sheet's size
    // at that scale.
    const double perMmAtOne = logicalDpiX() / 25.4;
    // The width left after a gap beside each column, at least 1, so that a collapsed view gives a
    // tiny zoom rather than a negative one.
    const double width = std::max(1, viewport()->width() - (columns_ + 1) * kGap);
    const double height = std::max(1, viewport()->height() - 2 * kGap);
    // For example, a 1000-pixel view with one A4 column at 96 DPI gives (1000 - 24) / 793.7, a
    // zoom of about 1.23.
    if (mode_ == FitToWidth)
        zoom_ = width / columns_ / (sheetMm_.width() * perMmAtOne);
    else if (mode_ == FitInView)
        zoom_ = std::min(width / columns_ / (sheetMm_.width() * perMmAtOne), height / (sheetMm_.height() * perMmAtOne));
    // CustomZoom keeps zoom_ as the steps left it; every mode ends up within the bounds.
    zoom_ = std::clamp(zoom_, kMinZoom, kMaxZoom);
    const QSizeF sheet = SheetPx();
    const double contentWidth = columns_ * (sheet.width() + kGap) + kGap;
    const double contentHeight = Rows() * RowHeight() + kGap;
    // The canvas's width less the view's width is the scroll range, which is 0 when the sheets
    // fit.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentWidth)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // With keepPage 0 the scroll position is left to the bar's own clamping to its new range.
    if (keepPage > 0)
        setCurrentPage(keepPage);
    viewport()->update();
    ReportPage();
}

void PageView::ReportPage()
{
    const int page = currentPage();
    // Emitted only on a change, so repeated relayouts and scrolls signal once per new page.
    if (page != lastReported_) {
        lastReported_ = page;
        emit currentPageChanged(page);
    }
}

void PageView::paintEvent(QPaintEvent* event)
{
    if (count_ == 0 || !painter_)
        return;
    QPainter p(viewport());
    const QSizeF sheet = SheetPx();
    const double contentWidth = columns_ * (sheet.width() + kGap) + kGap;
    // Sheets are centred when the view is wider than they are.
    const double left0 = std::max(0.0, (viewport()->width() - contentWidth) / 2) - horizontalScrollBar()->value();
    const double top0 = kGap - verticalScrollBar()->value();
    const QRect area = event->rect();
    // Only rows crossing the repaint area are walked: with 1100-pixel rows, a scroll of 2000 and
    // an area from 0 to 799, that is rows floor(1988/1100) = 1 to floor(2787/1100) = 2.
    const int firstRow = std::max(0, int(std::floor((area.top() - top0) / RowHeight())));
    const int lastRow = std::min(Rows() - 1, int(std::floor((area.bottom() - top0) / RowHeight())));
    int first = 0, last = 0;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 0; column < columns_; ++column) {
            const int page = row * columns_ + column;
            // The last row may hold fewer than columns_ sheets.
            if (page >= count_)
                break;
            const QRectF rect(left0 + kGap + column * (sheet.width() + kGap), top0 + row * RowHeight(), sheet.width(),
                              sheet.height());
            if (!rect.intersects(area))
                continue;
            // A shadow 3 pixels down and to the right, with the white sheet over it.
            p.fillRect(rect.translated(3, 3), palette().color(QPalette::Shadow));
            p.fillRect(rect, Qt::white);
            // The clip and the translation are undone after each page, so every sheet is painted
            // from its own corner and cannot draw onto its neighbours.
            p.save();
            p.setClipRect(rect);
            p.translate(rect.topLeft());
            painter_(p, page, DotsPerMm());
            p.restore();
            // first stays 0 until a sheet is drawn, because pages counted from 1 are never 0.
            first = first ? first : page + 1;
            last = page + 1;
        }
    if (first)
        emit pagesPainted(first, last);
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize refits the zoom in the fitted modes and restores the anchor page.
    Relayout(anchor_);
}

void PageView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    // The whole viewport is repainted, so each sheet is painted afresh at its new place.
    viewport()->update();
    if (!positioning_)
        anchor_ = std::max(1, PageAtTop());  // scrolled by the user: the page in view stays on zoom
    ReportPage();
}
