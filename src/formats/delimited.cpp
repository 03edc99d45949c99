/*
 * Splits delimited text into records of fields. Next reads one record from pos_, splitting at the
 * dialect's separator, unquoting quoted fields and stopping after a line end, which EndLine
 * consumes. Fields are views into the text or into quoted_, and quoted_ is cleared at each Next,
 * so views from one record must not be kept past the next call. SeparatorOf picks a separator by
 * counting candidates on the first line.
 */
#include "formats/delimited.h"

namespace Delimited {

const char* FaultText(Fault fault)
{
    switch (fault) {
    case Fault::None: return "";
    case Fault::UnclosedQuote: return "unterminated quoted field";
    case Fault::TextAfterQuote: return "text after a closing quote";
    }
    return "";
}

Reader::Reader(QStringView text, Dialect dialect) : text_(text), dialect_(dialect)
{ }

// Called only with pos_ on a CR or LF. Taking a CR and then an LF makes CR LF one line end, so
// nextLine_ grows by one.
void Reader::EndLine()
{
    // LF, CR LF or a lone CR
    if (pos_ < text_.size() && text_[pos_] == u'\r')
        ++pos_;
    if (pos_ < text_.size() && text_[pos_] == u'\n')
        ++pos_;
    ++nextLine_;
}

bool Reader::Next()
{
    fields_.clear();
    quoted_.clear();
    fault_ = Fault::None;
    // This is checked only before a record starts, so a text that ends in a line end gives no
    // empty last record.
    if (pos_ >= text_.size())
        return false;
    line_ = nextLine_;
    const qsizetype n = text_.size();
    const QChar sep = dialect_.separator;
    auto atLineEnd = [&](qsizetype i) { return text_[i] == u'\n' || text_[i] == u'\r'; };
    for (;;) {
        qsizetype start = pos_;
        // Blanks are skipped only to find an opening quote. For an unquoted field pos_ stays put,
        // so its blanks stay in the field. A blank separator turns the skipping off.
        if (dialect_.strict)  // blanks before an opening quote
            while (start < n && text_[start] == u' ' && sep != u' ')
                ++start;
        if (start < n && text_[start] == u'"') {
            const int quoteLine = nextLine_;
            QString field;
            qsizetype i = start + 1;
            bool closed = false;
            while (i < n) {
                const QChar c = text_[i];
                if (c == u'"') {
                    if (i + 1 < n && text_[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (atLineEnd(i)) {
                    if (dialect_.strict)
                        break;
                    // Counts an LF, and a CR not followed by LF, so a CR LF inside the field adds
                    // one line, not two.
                    if (c == u'\n' || !(i + 1 < n && text_[i + 1] == u'\n'))
                        ++nextLine_;
                }
                field += c;
                ++i;
            }
            pos_ = i;
            // The partial field is kept and the rest of its line is dropped. In the contacts
            // dialect the loop has already run to the end of the text.
            if (!closed) {
                if (fault_ == Fault::None) {
                    fault_ = Fault::UnclosedQuote;
                    faultLine_ = quoteLine;
                }
                quoted_.push_back(std::move(field));
                fields_.push_back(quoted_.back());
                while (pos_ < n && !atLineEnd(pos_))
                    ++pos_;
                if (pos_ < n)
                    EndLine();
                return true;
            }
            // What follows the closing quote up to the separator.
            qsizetype end = pos_;
            while (end < n && text_[end] != sep && !atLineEnd(end))
                ++end;
            if (dialect_.strict) {
                for (qsizetype k = pos_; k < end; ++k)
                    if (text_[k] != u' ' && fault_ == Fault::None) {
                        fault_ = Fault::TextAfterQuote;
                        faultLine_ = quoteLine;
                    }
            } else {
                // For example, "ab"cd reads as abcd.
                field += text_.sliced(pos_, end - pos_);
            }
            pos_ = end;
            quoted_.push_back(std::move(field));
            fields_.push_back(quoted_.back());
        } else {
            qsizetype end = pos_;
            while (end < n && text_[end] != sep && !atLineEnd(end))
                ++end;
            fields_.push_back(text_.sliced(pos_, end - pos_));
            pos_ = end;
        }
        if (pos_ >= n || atLineEnd(pos_)) {
            if (pos_ < n)
                EndLine();
            break;
        }
        // A separator just before a line end makes one more, empty, field: a, gives "a" and "".
        ++pos_;  // the separator
    }
    return true;
}

QChar SeparatorOf(QStringView firstLine, QStringView candidates)
{
    // bestCount starts below zero, so the first candidate wins even when no candidate occurs. With
    // no candidates ',' is used.
    QChar best = candidates.isEmpty() ? QChar(u',') : candidates[0];
    qsizetype bestCount = -1;
    for (const QChar candidate : candidates) {
        qsizetype count = 0;
        bool quoted = false;
        for (const QChar c : firstLine) {
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && (c == u'\n' || c == u'\r'))
                break;
            else if (!quoted && c == candidate)
                ++count;
        }
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

}  // namespace Delimited
