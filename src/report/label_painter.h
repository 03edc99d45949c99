#pragma once
// Paints report pages onto any paged device: the print preview, a printer, a PDF writer.
#include "report/banded_report.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <functional>
#include <vector>

class QPainter;

namespace report {

// A4 portrait with the report's margins; painting covers the whole sheet, so the model's
// millimetres from the sheet's corner are the device's coordinates.
void ApplyPageSetup(QPagedPaintDevice& device, const PageSetup& page);

// Paints one page's texts and outlines, black, with the painter's origin at originMm on the sheet
// and xScale, yScale device pixels per millimetre; keeps the fonts it made for the next pages.
class PagePainter {
public:
    PagePainter();
    void Paint(QPainter& painter, const ReportPage& page, double xScale, double yScale, QPointF originMm = {});

private:
    const QFont& FontOf(const ReportFont& font);

    struct Face {
        ReportFont font;
        QFont qfont;
    };
    std::vector<Face> faces_;
    std::vector<ReportFont> fonts_;  // the page's, in the order they are drawn
};

// Applies the page setup and paints every page's texts, black on the white sheet, nothing
// else; only the first `pages` pages when fewer are asked for. A document without pages
// leaves the device untouched. Throws EError with failureText when the device cannot be painted.
void PaintPages(const ReportDocument& doc, const PageSetup& page, QPagedPaintDevice& device, const QString& failureText,
                size_t pages = size_t(-1));

// The same for count pages made one at a time by makePage (from 0), each painted and dropped
// before the next is made: a run of any length holds one page.
void PaintPages(int count, const std::function<ReportPage(int)>& makePage, const PageSetup& page,
                QPagedPaintDevice& device, const QString& failureText);

}  // namespace report
