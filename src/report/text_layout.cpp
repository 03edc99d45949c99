#include "report/text_layout.h"

namespace report {

namespace {

bool EndsWord(QChar c)
{
    return c == u' ' || c == u'-';
}

// Part of a text, without copying it, for measuring; the text must outlive it.
QString Part(const QString& text, qsizetype from, qsizetype to)
{
    return QString::fromRawData(text.constData() + from, to - from);
}

// Where the longest prefix of the word [from, to) that is narrower than the box ends, never
// splitting a surrogate pair, and its width.
std::pair<qsizetype, double> LeadingPartThatFits(const QString& text, qsizetype from, qsizetype to, double boxWidthMm,
                                                 const WidthOf& width)
{
    qsizetype fits = from;
    double fitsWidth = 0;
    qsizetype i = from;
    while (i < to) {
        qsizetype next = i + 1;
        if (text[i].isHighSurrogate() && next < to && text[next].isLowSurrogate())
            ++next;
        const double w = width(Part(text, from, next));
        if (w >= boxWidthMm)
            break;
        fits = next;
        fitsWidth = w;
        i = next;
    }
    return {fits, fitsWidth};
}

}  // namespace

QStringList CaptionLines(const QString& caption)
{
    QString text = caption;
    text.remove(u'\n');
    return text.split(u'\r');
}

QStringList WrapWords(const QString& paragraph)
{
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        if (EndsWord(paragraph[i])) {
            words << paragraph.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < paragraph.size())
        words << paragraph.mid(start);
    return words;
}

QStringList WrapCaption(const QString& caption, double boxWidthMm, const WidthOf& width,
                        std::vector<double>* lineWidths)
{
    // The lines, the words and the candidate lines are ranges of the text: a label's address is
    // wrapped without building a string per word.
    const QString text = caption.contains(u'\n') ? QString(caption).remove(u'\n') : caption;
    QStringList lines;
    const auto add = [&](qsizetype from, qsizetype to, double w) {
        lines << (from < to ? text.mid(from, to - from) : QString());
        if (lineWidths)
            lineWidths->push_back(w);
    };
    if (lineWidths)
        lineWidths->clear();
    qsizetype paragraph = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\r', paragraph);
        if (end < 0)
            end = text.size();
        qsizetype line = -1;  // where the line being filled starts; -1: none started
        double lineWidth = 0;
        qsizetype word = paragraph;
        while (word < end) {
            qsizetype wordEnd = word;
            while (wordEnd < end && !EndsWord(text[wordEnd]))
                ++wordEnd;
            if (wordEnd < end)
                ++wordEnd;  // the space or hyphen ends the word and belongs to it
            if (line >= 0) {
                const double w = width(Part(text, line, wordEnd));
                if (w < boxWidthMm) {
                    lineWidth = w;
                    word = wordEnd;
                    continue;
                }
                add(line, word, lineWidth);
            }
            const double w = width(Part(text, word, wordEnd));
            if (w < boxWidthMm) {
                line = word;
                lineWidth = w;
            } else {
                const auto [fits, fitsWidth] = LeadingPartThatFits(text, word, wordEnd, boxWidthMm, width);
                add(word, fits, fitsWidth);
                line = -1;
            }
            word = wordEnd;
        }
        if (line >= 0)
            add(line, end, lineWidth);
        else if (end == paragraph)
            add(end, end, 0);
        if (end == text.size())
            break;
        paragraph = end + 1;
    }
    return lines;
}

int VisibleLineCount(int lines, double lineHeightMm, double boxHeightMm)
{
    // Millimetre values carry rounding noise; a micrometre-scale tolerance keeps a line whose
    // bottom lies exactly at the limit.
    constexpr double kTolerance = 1e-6;
    int shown = 0;
    while (shown < lines && (shown + 1) * lineHeightMm <= boxHeightMm + 0.1 + kTolerance)
        ++shown;
    return shown;
}

}  // namespace report
