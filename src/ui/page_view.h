#pragma once
// A print preview's pages: a scrolling column (or rows) of sheets, of which only the ones in view
// are painted, when they come into view; nothing is kept of a page once it is painted, so a
// preview of any number of pages holds no more than its window. Paging, zoom and the page in
// view work like Qt's preview widget.
#include <QAbstractScrollArea>
#include <QSizeF>
#include <functional>

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum ZoomMode { CustomZoom, FitToWidth, FitInView };

    // Paints page (from 0) with the painter's origin on the sheet's top-left corner, at
    // dotsPerMm device pixels per millimetre.
    using PagePainter = std::function<void(QPainter& painter, int page, double dotsPerMm)>;

    explicit PageView(QWidget* parent = nullptr);

    // The pages to show: how many, the sheet's size, and how to paint one. The page in view
    // stays where it is when there are still that many pages.
    void SetPages(int count, QSizeF sheetMm, PagePainter painter);

    int pageCount() const { return count_; }
    int currentPage() const;  // from 1: the page in view, where paging put it or scrolling brought it; 0 without pages
    void setCurrentPage(int page);

    double zoomFactor() const { return zoom_; }
    ZoomMode zoomMode() const { return mode_; }
    void fitToWidth();
    void fitInView();
    void zoomIn();
    void zoomOut();
    void setSinglePageViewMode();
    void setAllPagesViewMode();  // several pages to a row

signals:
    void currentPageChanged(int page);
    void pagesPainted(int first, int last);  // from 1: the pages the last paint drew

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double DotsPerMm() const;  // view pixels per millimetre at the zoom
    QSizeF SheetPx() const;
    double RowHeight() const;  // a sheet and the gap below it
    int Rows() const;
    int PageAtTop() const;
    void Relayout(int keepPage);  // the zoom of the mode, the scroll range, page kept in view
    void ReportPage();

    int count_ = 0;
    QSizeF sheetMm_{210, 297};
    PagePainter painter_;
    double zoom_ = 1;
    ZoomMode mode_ = FitToWidth;
    int columns_ = 1;
    int lastReported_ = 0;
    int anchor_ = 1;            // the page kept in view when the zoom or the size changes
    bool positioning_ = false;  // scrolling to a page, not by the user
};
