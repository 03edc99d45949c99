#pragma once
// A PDF read back as the user's printer would take it: word boxes in millimetres from the
// sheet's top-left corner (poppler's pdftotext -bbox), page sizes (pdfinfo) and page pictures
// (pdftoppm).
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace testsupport {

constexpr double kMmPerPt = 25.4 / 72;

struct PdfWord {
    int page;                       // from 0, counted from the first page read
    double xMin, yMin, xMax, yMax;  // millimetres
    QString text;                   // spaces restored
};

inline QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words of the file, or of its pages first to last (from 1).
inline std::vector<PdfWord> ReadPdfWords(const QString& pdf, int first = 0, int last = 0)
{
    QStringList args = {"-bbox"};
    if (first > 0)
        args << "-f" << QString::number(first) << "-l" << QString::number(last);
    const QString xhtml = RunTool("pdftotext", args << pdf << "-");
    std::vector<PdfWord> words;
    int page = -1;
    static const QRegularExpression token(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = token.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // The Nanum faces' spaces come back as U+0001, joining a line into one word.
        text.replace(QChar(1), QChar(' '));
        text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        words.push_back({page, m.captured(1).toDouble() * kMmPerPt, m.captured(2).toDouble() * kMmPerPt,
                         m.captured(3).toDouble() * kMmPerPt, m.captured(4).toDouble() * kMmPerPt, text});
    }
    return words;
}

inline int PdfPageCount(const QString& pdf)
{
    static const QRegularExpression pages(R"(Pages:\s+(\d+))");
    const auto m = pages.match(RunTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first page's size in millimetres.
inline QSizeF PdfPageSizeMm(const QString& pdf)
{
    static const QRegularExpression size(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)");
    const auto m = size.match(RunTool("pdfinfo", {pdf}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble() * kMmPerPt, m.captured(2).toDouble() * kMmPerPt) : QSizeF();
}

// One page as a grey picture at dpi dots per inch.
inline QImage RenderPdfPage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("page");
    RunTool("pdftoppm", {"-gray", "-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                         QString::number(page), "-singlefile", pdf, base});
    return QImage(base + ".png");
}

}  // namespace testsupport
