// Label and envelope pages with the print options, written to real PDFs and read back: where
// every text lands on the sheet in millimetres (pdftotext -bbox) and what the paper shows
// (pdftoppm).
#include "label_list.h"
#include "pdf_pages.h"
#include "report/envelope_report.h"
#include "report/label_painter.h"
#include "report/print_job.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

using namespace report;
using namespace testsupport;

namespace {

constexpr double kBand1 = 15.6;  // page 1's first label band
constexpr double kPitch = 33.9;  // one band to the next

// Paints every page of doc onto a PDF at the path in dir and returns that path. The writer lives
// only inside this function, so it is destroyed before any caller reads the file back.
QString WritePdf(const QTemporaryDir& dir, const QString& name, const ReportDocument& doc, const PageSetup& page)
{
    const QString file = dir.filePath(name);
    QPdfWriter writer(file);
    PaintPages(doc, page, writer, "cannot paint");
    return file;
}

// Runs a PrintJob built from options over list and paints the result with that job's own page
// setup. This is how the label and envelope tests turn options into a PDF.
QString WriteJob(const QTemporaryDir& dir, const QString& name, const PrintOptions& options, const LabelSource& list)
{
    PrintJob job(options);
    return WritePdf(dir, name, job.Run(list), job.Page());
}

// Returns the first word on the given page, counted from 0, whose trimmed text equals text, or
// nullptr if there is none. The pointer points into words, so it is only good while that vector
// lives unchanged.
const PdfWord* FindWord(const std::vector<PdfWord>& words, const QString& text, int page = 0)
{
    for (const PdfWord& w : words)
        if (w.page == page && w.text.trimmed() == text)
            return &w;
    return nullptr;
}

// Dark pixels of a grey picture within a rectangle given in millimetres.
int DarkPixels(const QImage& image, int dpi, const QRectF& mm)
{
    // Pixels per millimetre: at 150 dpi this is 150 / 25.4 ≈ 5.906.
    const double px = dpi / 25.4;
    int n = 0;
    // The start edges are truncated and the end edges are rounded up, so a pixel partly inside the
    // rectangle still counts. Both are clamped to the image. For example, at 150 dpi a strip 0 to
    // 11.5 mm tall spans rows 0 to 67, because 11.5 × 5.906 = 67.9 rounds up to 68, which is
    // excluded. A pixel counts as dark when its grey value is below 160.
    for (int y = std::max(0, int(mm.top() * px)); y < std::min(image.height(), int(std::ceil(mm.bottom() * px))); ++y)
        for (int x = std::max(0, int(mm.left() * px)); x < std::min(image.width(), int(std::ceil(mm.right() * px)));
             ++x)
            n += qGray(image.pixel(x, y)) < 160;
    return n;
}

}  // namespace

// Every test writes its own PDFs into dir_ and reads them back, either as word boxes in
// millimetres or as rendered pages.
class TestPrintJob : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultsAreThePlainPages();
    void startLabel_data();
    void startLabel();
    void offsetMovesEveryText();
    void tickedRowsOnly();
    void nothingTickedPrintsTheList();
    void optionsBroughtIntoRange();
    void calibrationSheet();
    void envelopeBlocks_data();
    void envelopeBlocks();
    void envelopeBottomEmpty();
    void envelopeEmptyRow();
    void envelopeOwnSize();
    void pagesOneAtATime_data();
    void pagesOneAtATime();

private:
    QTemporaryDir dir_;
    // The sender shared by the envelope tests. envelopeBlocks looks for its name and postal code
    // as words, and envelopeEmptyRow expects only this block on the page.
    SenderBlock sender_{QStringLiteral("김보냄"), QStringLiteral("서울특별시 종로구 세종대로 209 정부서울청사 3층"),
                        QStringLiteral("03171")};
};

void TestPrintJob::initTestCase()
{
    // Every test writes into this directory, so nothing can run without it.
    QVERIFY(dir_.isValid());
}

// With default options, PrintJob must place the same texts at the same left edge and baseline as
// the plain LabelReport, and draw no outlines. 37 entries at 16 labels a page give three pages:
// 16, 16 and 5.
void TestPrintJob::defaultsAreThePlainPages()
{
    const LabelList list = LabelList::Numbered(37);
    LabelReport plain;
    const ReportDocument expected = plain.Run(list);
    PrintJob job;
    const ReportDocument doc = job.Run(list);
    QCOMPARE(doc.pages.size(), expected.pages.size());
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        QCOMPARE(doc.pages[p].texts.size(), expected.pages[p].texts.size());
        for (size_t i = 0; i < doc.pages[p].texts.size(); ++i) {
            const PlacedText& a = doc.pages[p].texts[i];
            const PlacedText& b = expected.pages[p].texts[i];
            QCOMPARE(a.text, b.text);
            QCOMPARE(a.leftMm, b.leftMm);
            QCOMPARE(a.baselineMm, b.baselineMm);
        }
        QVERIFY(doc.pages[p].outlines.empty());
    }
    // The same bytes of text on paper: the PDFs read back alike.
    const auto a = ReadPdfWords(WriteJob(dir_, "defaults.pdf", {}, list));
    // Both PDFs must read back word for word, with boxes matching within 0.01 mm.
    const auto b = ReadPdfWords(WritePdf(dir_, "plain.pdf", expected, plain.Page));
    QCOMPARE(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].text, b[i].text);
        QVERIFY(std::abs(a[i].xMin - b[i].xMin) < 0.01 && std::abs(a[i].yMin - b[i].yMin) < 0.01);
    }
}

void TestPrintJob::startLabel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("pages");
    // For example, start 16 with two entries puts entry 1 in slot 16 of page 1 and entry 2 at the
    // first label of page 2. Start 5 with fifteen entries uses slots 5 to 19, so its last three
    // entries fall on page 2.
    QTest::newRow("label 5, three entries") << 5 << 3 << 1;
    QTest::newRow("label 2, one entry") << 2 << 1 << 1;
    QTest::newRow("label 16, two entries") << 16 << 2 << 2;
    QTest::newRow("label 5, fifteen entries") << 5 << 15 << 2;
}

void TestPrintJob::startLabel()
{
    QFETCH(int, start);
    QFETCH(int, entries);
    QFETCH(int, pages);
    PrintOptions options;
    options.startLabel = start;
    const QString pdf = WriteJob(dir_, QString("start%1.pdf").arg(start), options, LabelList::Numbered(entries));
    QCOMPARE(PdfPageCount(pdf), pages);
    const auto words = ReadPdfWords(pdf);
    // Entry i takes label slot start + i - 1: its band and side, on page 1 or the next pages,
    // whose bands lie where page 1's do.
    for (int i = 1; i <= entries; ++i) {
        // Example: start 5, entry 1 gives slot 4, which is page 0, band 4 % 16 / 2 = 2, on the
        // left because 4 is even. Its name's top is expected at 15.6 + 2 × 33.9 + 19.31 = 102.71
        // mm.
        const int slot = start + i - 2;  // from 0
        const int page = slot / 16;
        const int band = slot % 16 / 2;
        const bool right = slot % 2;
        const PdfWord* name = FindWord(words, QString("이름%1").arg(i), page);
        QVERIFY2(name, qPrintable(QString("이름%1").arg(i)));
        QVERIFY2(std::abs(name->xMax - (right ? 189.65 : 88.05)) < 0.2, qPrintable(QString::number(name->xMax)));
        const double bandTop = kBand1 + band * kPitch;
        // The name's cell (11 pt) starts 19.31 mm below the band's top.
        QVERIFY2(std::abs(name->yMin - (bandTop + 19.31)) < 0.3, qPrintable(QString::number(name->yMin)));
    }
    // The labels before the start stay blank: no "(우)" or "귀하" above or beside them.
    int marks = 0;
    for (const PdfWord& w : words)
        if (w.text == "(우)" || w.text == "귀하") {
            // Maps a caption back to its slot across all pages: 8 bands a page, with the band
            // found from how far below the first band's top the caption starts. A caption's top
            // lies only a few millimetres into its band, so the floor picks that band. Anything
            // right of 105 mm is the right-hand label.
            const int band = w.page * 8 + int(std::floor((w.yMin - kBand1) / kPitch));
            const int slot = band * 2 + (w.xMin > 105 ? 1 : 0);
            QVERIFY2(slot >= start - 1, qPrintable(QString("%1 in slot %2").arg(w.text).arg(slot + 1)));
            ++marks;
        }
    // Every printed label carries exactly one "(우)" and one "귀하", so the count must be twice the
    // number of entries.
    QCOMPARE(marks, 2 * entries);
}

void TestPrintJob::offsetMovesEveryText()
{
    const LabelList list = LabelList::Numbered(20);
    // The run without an offset is the reference, read back in the same word order as the offset
    // run.
    const auto plain = ReadPdfWords(WriteJob(dir_, "nooffset.pdf", {}, list));
    PrintOptions options;
    options.offsetXMm = 1.5;
    options.offsetYMm = -0.8;
    const auto moved = ReadPdfWords(WriteJob(dir_, "offset.pdf", options, list));
    QCOMPARE(moved.size(), plain.size());
    QCOMPARE(plain.size(), size_t(100));  // five texts a label
    for (size_t i = 0; i < plain.size(); ++i) {
        QCOMPARE(moved[i].text, plain[i].text);
        QCOMPARE(moved[i].page, plain[i].page);
        // The x offset of +1.5 mm moves both edges right by 1.5. The y offset of −0.8 mm moves
        // text up, so yMin drops by 0.8.
        QVERIFY2(std::abs(moved[i].xMin - plain[i].xMin - 1.5) < 0.01 &&
                     std::abs(moved[i].xMax - plain[i].xMax - 1.5) < 0.01 &&
                     std::abs(moved[i].yMin - plain[i].yMin + 0.8) < 0.01,
                 qPrintable(QString("%1: %2, %3 mm from %4, %5 mm")
                                .arg(moved[i].text)
                                .arg(moved[i].xMin)
                                .arg(moved[i].yMin)
                                .arg(plain[i].xMin)
                                .arg(plain[i].yMin)));
    }
}

void TestPrintJob::tickedRowsOnly()
{
    LabelList list = LabelList::Numbered(9);
    // Ticked rows are the numbered entries 2, 5, 6 and 9.
    list.ticked = {2, 5, 6, 9};
    PrintOptions options;
    options.tickedOnly = true;
    const auto words = ReadPdfWords(WriteJob(dir_, "ticked.pdf", options, list));
    // In list order, from the first label on: 이름2 and 이름5 on the first band, 이름6 and 이름9 on the second.
    const struct {
        const char* name;
        int band;
        bool right;
    } expected[] = {{"이름2", 0, false}, {"이름5", 0, true}, {"이름6", 1, false}, {"이름9", 1, true}};
    for (const auto& e : expected) {
        const PdfWord* w = FindWord(words, e.name);
        QVERIFY2(w, e.name);
        QVERIFY(std::abs(w->xMax - (e.right ? 189.65 : 88.05)) < 0.2);
        QVERIFY(std::abs(w->yMin - (kBand1 + e.band * kPitch + 19.31)) < 0.3);
    }
    // The unticked names must not appear anywhere on the first page.
    for (int unticked : {1, 3, 4, 7, 8})
        QVERIFY(!FindWord(words, QString("이름%1").arg(unticked)));
}

// With tickedOnly set but no row ticked, all five entries are still laid out on page 0. Names are
// counted by their text's label prefix "name_".
void TestPrintJob::nothingTickedPrintsTheList()
{
    PrintOptions options;
    options.tickedOnly = true;
    PrintJob job(options);
    const ReportDocument doc = job.Run(LabelList::Numbered(5));
    int names = 0;
    for (const PlacedText& t : doc.pages.at(0).texts)
        names += t.label.startsWith("name_");
    QCOMPARE(names, 5);
}

void TestPrintJob::optionsBroughtIntoRange()
{
    PrintOptions o;
    o.startLabel = 40;
    o.offsetXMm = 9;
    o.offsetYMm = -0.84;
    o.honorific = "과장님 귀하";
    o.envelopeWidthMm = 10;
    // Each field is pulled into range: start 40 becomes 16, x offset 9 becomes 5, y offset −0.84
    // becomes −0.8, an honorific outside the accepted set falls back to "귀하", and a 10 mm width
    // rises to the minimum. Default options come back unchanged.
    const PrintOptions c = o.Clamped();
    QCOMPARE(c.startLabel, 16);
    QCOMPARE(c.offsetXMm, 5.0);
    QCOMPARE(c.offsetYMm, -0.8);
    QCOMPARE(c.honorific, QString("귀하"));
    QCOMPARE(c.envelopeWidthMm, kMinEnvelopeWidthMm);
    QCOMPARE(PrintOptions().Clamped(), PrintOptions());
}

void TestPrintJob::calibrationSheet()
{
    PrintOptions options;
    options.offsetXMm = 2.0;
    options.offsetYMm = -1.0;
    PrintJob job(options);
    // The calibration sheet is painted with the job's sheet page, not its label page, and must be
    // one A4 page, 210 × 297 mm.
    const QString pdf = WritePdf(dir_, "calibration.pdf", job.CalibrationSheet(), job.SheetPage());
    QCOMPARE(PdfPageCount(pdf), 1);
    const QSizeF size = PdfPageSizeMm(pdf);
    QVERIFY(std::abs(size.width() - 210) < 0.5 && std::abs(size.height() - 297) < 0.5);
    const int dpi = 150;
    const QImage page = RenderPdfPage(pdf, 1, dpi);
    QVERIFY(!page.isNull());
    // Each of the 16 outlines: its four edges drawn where the sheet's labels lie, moved by the
    // offset; inside and between them, white but for the label's number.
    for (int i = 0; i < 16; ++i) {
        // Outline i sits at the sheet's position for label i, moved by the options' offset of +2.0
        // mm across and −1.0 mm down. Odd i are on the right, and i / 2 is the row.
        const double left = LabelSheet::kLeftMm + (i % 2) * LabelSheet::kPitchAcrossMm + 2.0;
        const double top = LabelSheet::kTopMm + (i / 2) * LabelSheet::kPitchDownMm - 1.0;
        const double right = left + LabelSheet::kWidthMm, bottom = top + LabelSheet::kHeightMm;
        const double edge = 0.25;  // half a band around each line
        // Each edge must be at least 90 % dark along its length in pixels. The length skips 2 mm
        // at each end, so corners are not counted twice.
        const double along = (right - left - 4) * dpi / 25.4 * 0.9;
        QVERIFY2(DarkPixels(page, dpi, QRectF(left + 2, top - edge, right - left - 4, 2 * edge)) >= along,
                 qPrintable(QString("top edge of label %1").arg(i + 1)));
        QVERIFY(DarkPixels(page, dpi, QRectF(left + 2, bottom - edge, right - left - 4, 2 * edge)) >= along);
        QVERIFY(DarkPixels(page, dpi, QRectF(left - edge, top + 2, 2 * edge, bottom - top - 4)) >=
                (bottom - top - 4) * dpi / 25.4 * 0.9);
        // A millimetre inside the edges nothing is drawn but the number in the middle.
        QCOMPARE(DarkPixels(page, dpi, QRectF(left + 1, top + 1, right - left - 2, 8)), 0);
        // The label's number must leave some ink in a 20 × 10 mm box, 40 mm in from the left and
        // 12 mm down.
        QVERIFY(DarkPixels(page, dpi, QRectF(left + 40, top + 12, 20, 10)) > 0);
    }
    // Outside the sheet's labels the paper is white.
    QCOMPARE(DarkPixels(page, dpi, QRectF(0, 0, 210, 11.5)), 0);
    QCOMPARE(DarkPixels(page, dpi, QRectF(0, 13.02 + 8 * 33.87 - 1.0 + 0.5, 210, 10)), 0);
    const auto words = ReadPdfWords(pdf);
    // The only text on the sheet is one number per outline, so 16 words.
    QCOMPARE(int(words.size()), 16);
}

void TestPrintJob::envelopeBlocks_data()
{
    QTest::addColumn<QString>("honorific");
    QTest::addColumn<QString>("address");
    // The second row's address is long enough that it must wrap onto several lines. The test then
    // joins those lines back together.
    QTest::newRow("귀하, one line") << "귀하"
                                    << "서울특별시 강남구 테헤란로 152 강남파이낸스센터 12층";
    QTest::newRow("님, a long address wraps")
        << "님"
        << "경기도 성남시 분당구 판교역로 235 에이치스퀘어 엔동 7층 701호 (삼평동, 판교 테크노밸리 "
           "제2캠퍼스 연구동 북쪽 출입구 옆 우편함, 관리사무소 맡김 — 평일 오전 9시부터 오후 6시까지)";
    QTest::newRow("귀중, an organisation") << "귀중"
                                           << "부산광역시 해운대구 센텀중앙로 97";
}

void TestPrintJob::envelopeBlocks()
{
    QFETCH(QString, honorific);
    QFETCH(QString, address);
    LabelList list(
        {{"홍길동", "06236", address}, {"(주)한빛상사 총무팀", "48058", "부산광역시 해운대구 센텀중앙로 97"}});
    PrintOptions options;
    options.envelopes = true;
    options.honorific = honorific;
    options.sender = sender_;
    const QString pdf = WriteJob(dir_, "envelope.pdf", options, list);
    // Two entries give two envelope pages, each 220 × 105 mm by default.
    QCOMPARE(PdfPageCount(pdf), 2);
    const QSizeF size = PdfPageSizeMm(pdf);
    QVERIFY2(std::abs(size.width() - 220) < 0.5 && std::abs(size.height() - 105) < 0.5,
             qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    const auto words = ReadPdfWords(pdf);
    // Sender: the top left; recipient: from 40 % of the width, address lines, then the name with
    // the honorific, then the postal code on its own, all above the empty bottom 17 mm.
    double addressBottom = 0, nameTop = 0, nameBottom = 0, zipTop = 0;
    QStringList addressLines;
    for (const PdfWord& w : words) {
        if (w.page != 0)
            continue;
        // The bottom 17 mm stays free: no word may end below 105 − 17 = 88 mm.
        QVERIFY2(w.yMax <= 105 - 17, qPrintable(w.text));
        QVERIFY2(w.xMin >= 10 - 0.01 && w.xMax <= 210 + 0.01, qPrintable(w.text));
        // The recipient starts at 40 % of 220 mm, which is 88 mm. Anything starting left of that
        // belongs to the sender's block, which must end above 40 mm.
        const bool senderBlock = w.xMin < 88 - 0.01;
        if (senderBlock) {
            QVERIFY2(w.yMax < 40, qPrintable(w.text));
            QVERIFY2(w.xMin >= 10 - 0.01 && w.xMax <= 10 + 99 + 0.1, qPrintable(w.text));
            continue;
        }
        QVERIFY2(std::abs(w.xMin - 88) < 0.05,
                 qPrintable(QString("%1 at %2 mm").arg(w.text).arg(w.xMin)));  // left-aligned
        // The name and its honorific read back as one word.
        if (w.text == "홍길동 " + honorific) {
            nameTop = w.yMin, nameBottom = w.yMax;
        } else if (w.text == "06236") {
            zipTop = w.yMin;
        } else {
            addressLines << w.text;
            addressBottom = std::max(addressBottom, w.yMax);
        }
    }
    QVERIFY2(nameTop > 0, "no name with its honorific");
    // The expected order from top to bottom is the address lines, then the name line, then the
    // postal code.
    QVERIFY(zipTop > nameBottom);
    QVERIFY(nameTop >= addressBottom);
    // The address comes back whole, line by line.
    QCOMPARE(addressLines.join("").remove(' '), QString(address).remove(' '));
    // The sender's block: name, address and code, at the top left.
    for (const QString& part : {QString("김보냄"), QString("03171")})
        QVERIFY2(FindWord(words, part), qPrintable(part));
    // The second entry's name, with the same honorific, must be on page 1.
    const PdfWord* organisation = FindWord(words, "(주)한빛상사 총무팀 " + honorific, 1);
    QVERIFY(organisation);
}

void TestPrintJob::envelopeBottomEmpty()
{
    // The longest texts a list holds: every envelope's bottom 17 mm stays white on the paper.
    const QString longAddress = QString("서울특별시 강남구 테헤란로 152 ").repeated(12);
    LabelList list({{"홍길동", "06236", longAddress}, {QString("가나다라마바사").repeated(8), "06236", "짧은 주소"}});
    // The same lists are checked with no offset and with 5 mm down. Even moved down, nothing may
    // ink the bottom 17 mm, while the area above must show something. Both passes write the same
    // file name, each replacing the last.
    for (double offsetY : {0.0, 5.0}) {
        PrintOptions options;
        options.envelopes = true;
        options.sender = sender_;
        options.offsetYMm = offsetY;
        const QString pdf = WriteJob(dir_, "bottom.pdf", options, list);
        for (int page = 1; page <= 2; ++page) {
            const QImage image = RenderPdfPage(pdf, page, 150);
            QVERIFY(!image.isNull());
            QVERIFY(DarkPixels(image, 150, QRectF(0, 0, 220, 105 - 17)) > 0);
            QCOMPARE(DarkPixels(image, 150, QRectF(0, 105 - 17, 220, 17)), 0);
        }
    }
}

void TestPrintJob::envelopeEmptyRow()
{
    // The blank row of an empty search: the sender's block and nothing of a recipient.
    LabelList list(std::vector<LabelEntry>{LabelEntry{}});
    PrintOptions options;
    options.envelopes = true;
    options.sender = sender_;
    const auto words = ReadPdfWords(WriteJob(dir_, "empty.pdf", options, list));
    QVERIFY(!words.empty());
    for (const PdfWord& w : words)
        QVERIFY2(w.xMin < 88 && w.yMax < 40, qPrintable(w.text));
    QVERIFY(!FindWord(words, "귀하"));
}

void TestPrintJob::envelopeOwnSize()
{
    PrintOptions options;
    options.envelopes = true;
    options.envelopeWidthMm = 235;
    options.envelopeHeightMm = 120;
    const QString pdf = WriteJob(dir_, "own.pdf", options, LabelList::Numbered(3));
    // A custom 235 × 120 mm envelope gives one page per entry. Recipient text starts no further
    // left than 40 % of 235 = 94 mm and ends above 120 − 17 = 103 mm.
    QCOMPARE(PdfPageCount(pdf), 3);
    const QSizeF size = PdfPageSizeMm(pdf);
    QVERIFY(std::abs(size.width() - 235) < 0.5 && std::abs(size.height() - 120) < 0.5);
    for (const PdfWord& w : ReadPdfWords(pdf))
        QVERIFY2(w.yMax <= 120 - 17 && w.xMin >= 235 * 0.4 - 0.01, qPrintable(w.text));
}

void TestPrintJob::pagesOneAtATime_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("envelopes");
    QTest::addColumn<bool>("tickedOnly");
    // The rows cover the edge cases: no rows, a page exactly full at 16, a page break at 17, and a
    // late start. Forty-one entries from label 6 use slots 6 to 46, which makes three pages.
    QTest::newRow("no rows") << 0 << 1 << false << false;
    QTest::newRow("one entry") << 1 << 1 << false << false;
    QTest::newRow("sixteen entries") << 16 << 1 << false << false;
    QTest::newRow("seventeen entries") << 17 << 1 << false << false;
    QTest::newRow("forty-one entries from label 6") << 41 << 6 << false << false;
    QTest::newRow("ticked rows") << 41 << 1 << false << true;
    QTest::newRow("envelopes") << 5 << 1 << true << false;
    QTest::newRow("ticked envelopes") << 9 << 1 << true << true;
}

// Any page made on its own is the page the whole run makes.
void TestPrintJob::pagesOneAtATime()
{
    QFETCH(int, entries);
    QFETCH(int, start);
    QFETCH(bool, envelopes);
    QFETCH(bool, tickedOnly);
    LabelList list = LabelList::Numbered(entries);
    list.ticked = {2, 3, 7, 8, 9};
    PrintOptions options;
    options.startLabel = start;
    options.envelopes = envelopes;
    options.tickedOnly = tickedOnly;
    options.offsetXMm = 0.7;
    options.sender = sender_;
    // The reference is a whole run from a separate PrintJob with the same options.
    const ReportDocument run = PrintJob(options).Run(list);
    PrintJob job(options);
    // Use must come before PageCount and MakePage, which both work from the list given here.
    job.Use(list);
    QCOMPARE(job.PageCount(), int(run.pages.size()));
    for (int i = job.PageCount() - 1; i >= 0; --i) {  // backwards: no page depends on the one before
        const ReportPage page = job.MakePage(i);
        const ReportPage& want = run.pages[size_t(i)];
        QCOMPARE(page.bands.size(), want.bands.size());
        for (size_t b = 0; b < page.bands.size(); ++b) {
            QCOMPARE(page.bands[b].band, want.bands[b].band);
            // Bands are compared by their index and their top in tenths.
            QCOMPARE(page.bands[b].topTenths, want.bands[b].topTenths);
        }
        QCOMPARE(page.texts.size(), want.texts.size());
        for (size_t t = 0; t < page.texts.size(); ++t) {
            QCOMPARE(page.texts[t].label, want.texts[t].label);
            QCOMPARE(page.texts[t].text, want.texts[t].text);
            QCOMPARE(page.texts[t].leftMm, want.texts[t].leftMm);
            QCOMPARE(page.texts[t].baselineMm, want.texts[t].baselineMm);
        }
    }
    // Asking for the page one past the last yields a page with no texts.
    QVERIFY(job.MakePage(job.PageCount()).texts.empty());
}

QTEST_MAIN(TestPrintJob)
#include "test_print_job.moc"
