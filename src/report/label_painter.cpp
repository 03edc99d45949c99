#include "report/label_painter.h"

#include "store/errors.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <utility>
#include <vector>

namespace report {

void ApplyPageSetup(QPagedPaintDevice& device, const PageSetup& page)
{
    // A 210 x 297 mm size matches A4, which a printer then knows by name. A paper wider than long
    // (an envelope) is its upright size turned, so that the painter's axes run along the paper
    // as the page model's do.
    const bool wide = page.paperWidthMm > page.paperLengthMm;
    const QSizeF upright =
        wide ? QSizeF(page.paperLengthMm, page.paperWidthMm) : QSizeF(page.paperWidthMm, page.paperLengthMm);
    QPageLayout layout(QPageSize(upright, QPageSize::Millimeter), wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.leftMarginMm, page.topMarginMm, page.rightMarginMm, page.bottomMarginMm),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);
}

PagePainter::PagePainter() = default;

const QFont& PagePainter::FontOf(const ReportFont& font)
{
    for (const Face& face : faces_)
        if (face.font == font)
            return face.qfont;
    faces_.push_back({font, ToQFont(font)});
    return faces_.back().qfont;
}

void PagePainter::Paint(QPainter& painter, const ReportPage& p, double xScale, double yScale, QPointF originMm)
{
    if (!p.outlines.empty()) {
        // Thin lines, 0.1 mm.
        painter.setPen(QPen(Qt::black, 0.1 * xScale));
        painter.setBrush(Qt::NoBrush);
        for (const PlacedBox& b : p.outlines)
            painter.drawRect(QRectF((b.leftMm - originMm.x()) * xScale, (b.topMm - originMm.y()) * yScale,
                                    b.widthMm * xScale, b.heightMm * yScale));
    }
    painter.setPen(Qt::black);
    // Texts never overlap, so they are drawn font by font (smaller first, regular before bold),
    // each font's in the page's order: the font changes three times a page instead of at almost
    // every text. A page has a handful of fonts, so a pass over its texts per font is cheap.
    fonts_.clear();
    for (const PlacedText& t : p.texts)
        if (std::find(fonts_.begin(), fonts_.end(), t.font) == fonts_.end())
            fonts_.push_back(t.font);
    std::sort(fonts_.begin(), fonts_.end(), [](const ReportFont& a, const ReportFont& b) {
        return std::pair(a.pointSize, a.bold) < std::pair(b.pointSize, b.bold);
    });
    for (const ReportFont& font : fonts_) {
        painter.setFont(FontOf(font));
        for (const PlacedText& t : p.texts)
            if (t.font == font)
                painter.drawText(QPointF((t.leftMm - originMm.x()) * xScale, (t.baselineMm - originMm.y()) * yScale),
                                 t.text);
    }
}

namespace {

// Paints count pages, pageOf(n) giving page n (from 0) when its turn comes.
template <class PageOf>
void PaintEach(size_t count, const PageOf& pageOf, const PageSetup& page, QPagedPaintDevice& device,
               const QString& failureText)
{
    if (count == 0)
        return;
    ApplyPageSetup(device, page);
    // Where the painter's origin lies on the sheet (the corner in full-page mode).
    const QPointF origin = device.pageLayout().paintRect(QPageLayout::Millimeter).topLeft();

    QPainter painter;
    if (!painter.begin(&device))
        throw EError(failureText);
    const double xScale = device.logicalDpiX() / 25.4;
    const double yScale = device.logicalDpiY() / 25.4;
    PagePainter pagePainter;
    for (size_t n = 0; n < count; ++n) {
        if (n > 0 && !device.newPage()) {
            painter.end();
            throw EError(failureText);
        }
        pagePainter.Paint(painter, pageOf(n), xScale, yScale, origin);
    }
    if (!painter.end())
        throw EError(failureText);
}

}  // namespace

void PaintPages(const ReportDocument& doc, const PageSetup& page, QPagedPaintDevice& device, const QString& failureText,
                size_t pages)
{
    PaintEach(
        std::min(pages, doc.pages.size()), [&](size_t n) -> const ReportPage& { return doc.pages[n]; }, page, device,
        failureText);
}

void PaintPages(int count, const std::function<ReportPage(int)>& makePage, const PageSetup& page,
                QPagedPaintDevice& device, const QString& failureText)
{
    PaintEach(
        size_t(std::max(count, 0)), [&](size_t n) { return makePage(int(n)); }, page, device, failureText);
}

}  // namespace report
