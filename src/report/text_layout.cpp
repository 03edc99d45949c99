#include "report/text_layout.h"

namespace report {

namespace {

bool EndsWord(QChar c) { return c == u' ' || c == u'-'; }

// Part of a text, without copying it, for measuring; the text must outlive it.
QString Part(const QString& text, qsizetype from, qsizetype to)
{
    return QString::fromRawData(text.constData() + from, to - from);
}

// Where the longest prefix of the word [from, to) that is narrower than the box ends, never
// splitting a surrogate pair.
qsizetype LeadingPartThatFits(const QString& text, qsizetype from, qsizetype to, double boxWidthMm,
                              const WidthOf& width)
{
    qsizetype fits = from;
    qsizetype i = from;
    while (i < to) {
        qsizetype next = i + 1;
        if (text[i].isHighSurrogate() && next < to && text[next].isLowSurrogate())
            ++next;
        if (width(Part(text, from, next)) >= boxWidthMm)
            break;
        fits = next;
        i = next;
    }
    return fits;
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

QStringList WrapCaption(const QString& caption, double boxWidthMm, const WidthOf& width)
{
    // The lines, the words and the candidate lines are ranges of the text: a label's address is
    // wrapped without building a string per word.
    QString text = caption;
    text.remove(u'\n');
    QStringList lines;
    qsizetype paragraph = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\r', paragraph);
        if (end < 0)
            end = text.size();
        qsizetype line = -1;  // where the line being filled starts; -1: none started
        qsizetype word = paragraph;
        while (word < end) {
            qsizetype wordEnd = word;
            while (wordEnd < end && !EndsWord(text[wordEnd]))
                ++wordEnd;
            if (wordEnd < end)
                ++wordEnd;  // the space or hyphen ends the word and belongs to it
            if (line >= 0 && width(Part(text, line, wordEnd)) < boxWidthMm) {
                word = wordEnd;
                continue;
            }
            if (line >= 0)
                lines << text.mid(line, word - line);
            if (width(Part(text, word, wordEnd)) < boxWidthMm) {
                line = word;
            } else {
                lines << text.mid(word, LeadingPartThatFits(text, word, wordEnd, boxWidthMm, width) - word);
                line = -1;
            }
            word = wordEnd;
        }
        if (line >= 0)
            lines << text.mid(line, end - line);
        else if (end == paragraph)
            lines << QString();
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
