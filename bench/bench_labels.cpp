// The label PDF of 10,000 listed entries (5,000 bands, 625 pages): the page model and the
// painting timed apart, and their total against a plain loop that draws the same texts at the
// same places with the same fonts straight onto a QPdfWriter, in the same run (its file is checked
// to be the painted one); the labels command's work (the book read, each page made and painted in
// turn into a file written whole) in this process, and the labels program as a user starts it.
// Then the label preview of 100,000 entries: how long until its first page shows and its page
// count is complete, the longest time the window waited for its events while it was paged
// through, and the memory it held. Prints tables; asserts nothing.
#include "bench_data.h"
#include "print.h"
#include "report/label_painter.h"
#include "report/label_report.h"
#include "report/print_job.h"
#include "store/address_store.h"
#include "store/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include "ui/page_view.h"
#include <QTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringBuilder>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace report;

namespace {

const int kEntries = 10000;
const int kRuns = 15;

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The book's rows as the labels command hands them to the label report: name, postal code,
// address, each read out of the result when asked for.
class Rows : public LabelSource {
public:
    explicit Rows(const AddressList& entries) : entries_(entries) { }
    int RowCount() const override { return int(entries_.size()) + 1; }
    QString Cell(int column, int row) const override
    {
        if (row < 1 || row > int(entries_.size()))
            return {};
        const size_t r = size_t(row - 1);
        switch (column) {
        case 2: return entries_.Text(r, AddressEntry::Name);
        case 5: return entries_.Text(r, AddressEntry::Zip);
        case 6:
            return QString(entries_.Text(r, AddressEntry::Address1) % QLatin1Char(' ') %
                           entries_.Text(r, AddressEntry::Address2));
        default: return {};
        }
    }

private:
    const AddressList& entries_;
};

// What the plain loop draws: device positions worked out beforehand, each page's texts in the
// order the painter draws them (font by font), so that the loop sets a font only when it changes
// and its file comes out the same as the painted one.
struct Drawn {
    int font;
    QPointF at;
    QString text;
};

void PlainLoop(const std::vector<std::vector<Drawn>>& pages, const std::vector<QFont>& fonts, const QString& file)
{
    QPdfWriter writer(file);
    ApplyPageSetup(writer, PageSetup{});
    QPainter painter(&writer);
    painter.setPen(Qt::black);
    bool first = true;
    for (const auto& page : pages) {
        if (!first)
            writer.newPage();
        first = false;
        int font = -1;
        for (const Drawn& d : page) {
            if (d.font != font) {
                painter.setFont(fonts[d.font]);
                font = d.font;
            }
            painter.drawText(d.at, d.text);
        }
    }
}

// The two files byte for byte, but for the second of their creation time.
bool SameDrawing(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:\\d+Z\\)"));
    const auto masked = [](QFile& f) { return QString::fromLatin1(f.readAll()).replace(date, QString()); };
    return masked(fa) == masked(fb);
}

// What the labels command does for a book with no options, in this process: the book read as the
// main window lists it, each page of the preview's page model made and painted in turn into a
// file written whole.
void CommandWork(const Rows& rows, const QString& file)
{
    PrintJob job;
    job.Use(rows);
    QSaveFile out(file);
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&out);
        PaintPages(
            job.PageCount(), [&](int page) { return job.MakePage(page); }, job.Page(), writer,
            QStringLiteral("cannot paint"));
    }
    out.commit();
}

long RssKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

// The preview as the user sees it: its first page, its page count, paging to pages all through the
// run (every 50th and the last) as fast as the window takes them, the longest time the window
// waited for its events meanwhile, and the memory it holds.
void PreviewFigures(const QString& book, int entries)
{
    MakeBenchBook(book, entries);
    SetDatabasePath(book);
    const AddressList list = AddressStore::ListAll();
    const Rows rows(list);
    const int expected = (entries + 1) / 2 / 8 + ((entries + 1) / 2 % 8 ? 1 : 0);
    std::vector<double> first, all, stall, held;
    for (int run = 0; run < 3; ++run) {
        TForm4 form;
        double firstMs = -1, allMs = -1, longest = 0;
        long before = RssKb("VmRSS:"), heldKb = 0;
        int next = 1;
        const auto t0 = std::chrono::steady_clock::now();
        auto last = t0;
        const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (firstMs >= 0)
                longest = std::max(longest, ms(last, now));
            last = now;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* view = w->isVisible() ? w->findChild<PageView*>() : nullptr;
                if (!view || view->pageCount() < 1)
                    continue;
                if (firstMs < 0) {
                    firstMs = ms(t0, now);
                    if (view->pageCount() == expected)
                        allMs = firstMs;
                }
                // The next page in view, painted before the next tick.
                if (next <= expected) {
                    view->setCurrentPage(next);
                    view->viewport()->repaint();
                    next = next == expected ? expected + 1 : std::min(expected, next + 50);
                } else {
                    heldKb = RssKb("VmRSS:") - before;
                    poll.stop();
                    w->close();
                }
            }
        });
        poll.start(0);
        form.PreviewLabelsOf(rows);
        first.push_back(firstMs);
        all.push_back(allMs);
        stall.push_back(longest);
        held.push_back(heldKb / 1024.0);
    }
    std::printf("\nlabel preview of %d entries (%d pages), paged through every 50th page; median of %zu\n", entries,
                expected, first.size());
    std::printf("%-34s %9.1f ms\n", "first page shown", Median(first));
    std::printf("%-34s %9.1f ms\n", "page count complete", Median(all));
    std::printf("%-34s %9.1f ms\n", "longest wait for events", Median(stall));
    std::printf("%-34s %9.1f MB\n", "memory held by the open preview", Median(held));
    std::printf("peak memory of the process: %.1f MB\n", PeakRssKb() / 1024.0);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    MakeBenchBook(dir.filePath("address.db"), kEntries);
    SetDatabasePath(dir.filePath("address.db"));
    const AddressList entries = AddressStore::ListAll();
    const Rows rows(entries);

    LabelReport report;
    ReportDocument doc = report.Run(rows);  // warms the font caches
    const long afterModelKb = PeakRssKb();
    const QString labels = dir.filePath("labels.pdf");

    // The same texts at the same device places, fonts made once.
    const std::vector<ReportFont> faces = {{9, false}, {9, true}, {11, true}};
    std::vector<QFont> fonts;
    for (const ReportFont& f : faces)
        fonts.push_back(ToQFont(f));
    const double scale = 1200 / 25.4;
    std::vector<std::vector<Drawn>> pages;
    size_t texts = 0;
    for (const ReportPage& p : doc.pages) {
        pages.emplace_back();
        for (const PlacedText& t : p.texts) {
            const int font = int(std::find(faces.begin(), faces.end(), t.font) - faces.begin());
            pages.back().push_back({font, QPointF(t.leftMm * scale, t.baselineMm * scale), t.text});
        }
        std::stable_sort(pages.back().begin(), pages.back().end(), [&](const Drawn& a, const Drawn& b) {
            return std::pair(faces[a.font].pointSize, faces[a.font].bold) <
                   std::pair(faces[b.font].pointSize, faces[b.font].bold);
        });
        texts += p.texts.size();
    }
    const QString plainFile = dir.filePath("plain.pdf");

    // The three take turns, so that a busy machine slows them alike; wall and CPU time each.
    struct Timing {
        std::vector<double> wall, cpu;
        void Take(const std::function<void()>& f)
        {
            const auto cpu0 = CpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            f();
            wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            cpu.push_back(CpuMs() - cpu0);
        }
    } model, paint, total, plain, command, program;
    const auto paintOnce = [&] {
        QPdfWriter writer(labels);
        PaintPages(doc, report.Page, writer, QStringLiteral("cannot paint"));
    };
    paintOnce();
    PlainLoop(pages, fonts, plainFile);
    for (int run = 0; run < kRuns; ++run) {
        const size_t before = model.wall.size();
        model.Take([&] { doc = report.Run(rows); });
        paint.Take(paintOnce);
        total.wall.push_back(model.wall[before] + paint.wall[before]);
        total.cpu.push_back(model.cpu[before] + paint.cpu[before]);
        plain.Take([&] { PlainLoop(pages, fonts, plainFile); });
        command.Take([&] {
            const AddressList read = AddressStore::ListAll();
            CommandWork(Rows(read), dir.filePath("command.pdf"));
        });
        // The program itself, started as a user starts it: its wall time (its CPU time is its own).
        const auto t0 = std::chrono::steady_clock::now();
        QProcess labels;
        labels.start(QCoreApplication::applicationDirPath() + QStringLiteral("/labels"),
                     {dir.filePath("address.db"), dir.filePath("program.pdf")});
        labels.waitForFinished(-1);
        program.wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        program.cpu.push_back(0);
    }

    // A ratio is the median of each round's own ratio to the plain loop of that round, so that a
    // machine whose load changes from round to round slows both sides of each ratio alike.
    const auto ratio = [](const std::vector<double>& t, const std::vector<double>& base) {
        std::vector<double> r;
        for (size_t i = 0; i < t.size(); ++i)
            r.push_back(t[i] / base[i]);
        return Median(r);
    };
    std::printf("label PDF of %d entries: %zu pages, %zu texts, %.1f MB (plain loop %.1f MB); median of %d rounds\n",
                kEntries, doc.pages.size(), texts, QFileInfo(labels).size() / 1e6, QFileInfo(plainFile).size() / 1e6,
                kRuns);
    std::printf("the plain loop's file is the painted one byte for byte (but for its creation time): %s\n",
                SameDrawing(labels, plainFile) ? "yes" : "NO");
    std::printf("%-34s %9s %7s %9s %7s\n", "case", "wall ms", "ratio", "CPU ms", "ratio");
    const auto row = [&](const char* name, const Timing& t, bool withRatio) {
        const double w = Median(t.wall), c = Median(t.cpu);
        if (withRatio)
            std::printf("%-34s %9.1f %7.2f %9.1f %7.2f\n", name, w, ratio(t.wall, plain.wall), c,
                        ratio(t.cpu, plain.cpu));
        else
            std::printf("%-34s %9.1f %7s %9.1f %7s\n", name, w, "", c, "");
    };
    row("page model (one run)", model, false);
    row("painting onto QPdfWriter", paint, false);
    row("model + painting", total, true);
    row("plain QPdfWriter loop (baseline)", plain, true);
    row("labels command, in process", command, true);
    std::printf("%-34s %9.1f %7.2f %9s %7s\n", "labels program (process start too)", Median(program.wall),
                ratio(program.wall, plain.wall), "", "");
    std::printf("peak memory: %.1f MB after the first model run, %.1f MB at the end\n", afterModelKb / 1024.0,
                PeakRssKb() / 1024.0);
    PreviewFigures(dir.filePath("preview.db"), 100000);
    return 0;
}
