#pragma once
// The one reader of delimited text (CSV as RFC 4180 has it, Korea Post's '|' files, tab-separated
// sheets): records of fields split at a separator, fields optionally in double quotes, "" for a
// quote inside them.
//
// Two dialects share the reader. Contacts sheets (the default) let a quoted field run over line
// breaks and keep text after a closing quote as written. Directory files (Strict) keep a quote
// within its line, so one stray quote spoils only its own line, allow blanks around a quoted
// field and refuse any other text after its closing quote.
// A line ends at LF, CR LF or a lone CR.
#include <QString>
#include <QStringView>
#include <vector>

namespace Delimited {

struct Dialect {
    QChar separator = u',';
    bool strict = false;  // directory files: see above

    static Dialect Contacts(QChar separator) { return {separator, false}; }
    static Dialect Strict(QChar separator) { return {separator, true}; }
};

enum class Fault { None, UnclosedQuote, TextAfterQuote };
// "unterminated quoted field", "text after a closing quote"
const char* FaultText(Fault fault);

class Reader {
public:
    // text must outlive the reader; the fields are views into it, or into the reader's own
    // copies of quoted fields.
    Reader(QStringView text, Dialect dialect);

    // Reads the next record; false at the end of the text (a final line end makes no record).
    // After a fault the record holds the fields read so far; with the contacts dialect a quote
    // that is never closed takes the rest of the text.
    bool Next();
    const std::vector<QStringView>& Fields() const { return fields_; }
    int Line() const { return line_; }  // 1-based line the record starts on
    Fault Error() const { return fault_; }
    int ErrorLine() const { return faultLine_; }  // the line of the faulty quote

private:
    void EndLine();

    QStringView text_;
    Dialect dialect_;
    qsizetype pos_ = 0;
    int nextLine_ = 1;
    int line_ = 0;
    Fault fault_ = Fault::None;
    int faultLine_ = 0;
    std::vector<QStringView> fields_;
    std::vector<QString> quoted_;  // the texts of quoted fields of this record
};

// The separator of a header line: the candidate that occurs most often outside quotes (the
// first candidate on a tie).
QChar SeparatorOf(QStringView firstLine, QStringView candidates);

}  // namespace Delimited
