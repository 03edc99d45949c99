#pragma once
// vCard files (2.1, 3.0, 4.0) as a model that keeps every property as it came.
//
// A Card is its properties in file order, each with its group ("item1"), name, parameters and
// value as written. Nothing is interpreted on reading, so writing a card back gives the same
// bytes for every property that was not changed: EMAIL, PHOTO, X-ABLabel, item groups and
// whatever a later program adds all survive. Mapping a card to the address book's values and
// patching it from them is vcard_contact.h; this file knows no address book.
//
// Reading works on bytes: lines end at CR LF, LF, a lone CR or CR CR LF; folded lines (a line
// starting with a blank or tab) and quoted-printable soft breaks ('=' at a line's end) are
// joined before anything is decoded, so a fold inside a multi-byte character does no harm.
// Each value is decoded on its own, by its ENCODING and CHARSET parameters.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <functional>
#include <optional>
#include <vector>

namespace VCard {

// One parameter as written: TYPE=CELL has name "TYPE" and value "CELL"; a 2.1 bare parameter
// such as CELL in TEL;CELL: has an empty name and the word as its value. A quoted value keeps
// its quotes here ("cell,voice"); Property::Param gives it without them.
struct Parameter {
    QByteArray name;
    QByteArray value;
};

class Property {
public:
    Property() = default;
    // A property made by the program: group may be empty; values of parameters as they are to
    // be written; value as it is to be written (escapes applied, see Escape).
    Property(QByteArrayView name, const std::vector<Parameter>& parameters, QByteArrayView value,
             QByteArrayView group = {});

    // As written (after unfolding): "item1" of item1.TEL (empty when none), "TEL", the value
    // still quoted-printable or base64 with its escapes. A line that was not NAME:VALUE has an
    // empty name and the whole line as its value; it is kept and written back as it came.
    QByteArrayView Group() const { return View(group_); }
    QByteArrayView Name() const { return View(name_); }
    QByteArrayView Value() const { return View(value_); }
    std::vector<Parameter> Parameters() const;
    int line = 0;  // 1-based line in the file where it starts (0: made by the program)

    bool Is(const char* propertyName) const;  // name compared without letter case
    // The value's transfer encoding (QUOTED-PRINTABLE, B, BASE64, ...) and character set, upper
    // case; empty when not declared.
    QByteArray Encoding() const;
    QByteArray Charset() const;
    // TYPE values and 2.1 bare parameters, in lower case: "cell", "voice", "pref", ...
    QStringList Types() const;
    bool HasType(QByteArrayView lowerCaseType) const;  // the same without making the list
    bool IsUri() const;                                // VALUE=uri
    // The first value of a parameter, quotes removed; none when absent.
    std::optional<QByteArray> Param(QByteArrayView paramName) const;

    // The value as text: transfer encoding and character set undone, vCard escapes (\, \; \n)
    // still in. None when it cannot be decoded.
    std::optional<QString> Text() const;
    // Replaces the value by text, which must already carry its escapes (see Escape). A value
    // that was quoted-printable stays so (in UTF-8); base64 is dropped for plain UTF-8 text;
    // a declared non-UTF-8 character set becomes UTF-8. Group, name and the other parameters
    // stay as they were.
    void SetText(const QString& text);

    // The bytes as they were in the file (folds and line end included); empty once the
    // property was changed or when the program made it.
    const QByteArray& Source() const { return source_; }
    // The content line as it is to be written, without folding or line end.
    QByteArray ContentLine() const { return line_; }

private:
    friend class Reader;
    struct Span {
        int from = 0, to = 0;
    };
    struct ParamSpan {
        Span name, value;
    };
    QByteArrayView View(Span s) const { return QByteArrayView(line_.constData() + s.from, s.to - s.from); }
    bool Parse();  // finds the parts of line_; false when it is not NAME:VALUE
    void Rebuild(QByteArrayView head, const std::vector<Parameter>& parameters, QByteArrayView value);

    QByteArray source_;
    QByteArray line_;  // the content line; shares source_'s bytes when the line was not folded
    Span group_, name_, value_;
    QVarLengthArray<ParamSpan, 4> params_;
    // The character set of 8-bit text that declares none, when the file is not UTF-8: CP949,
    // or Windows-1252 for a file that is not CP949 either (an Outlook export in Western Europe).
    const char* legacy_ = nullptr;
};

struct Card {
    int line = 0;  // the line of BEGIN:VCARD
    std::vector<Property> properties;
    QByteArray begin, end;  // the BEGIN and END lines as they came (empty: written as standard)

    QByteArray Version() const;  // "2.1", "3.0", "4.0"; empty when the card names none
    // The first property of that name (without letter case), or null.
    const Property* Find(const char* propertyName) const;
    Property* Find(const char* propertyName);
};

// What a reading met besides cards. A line that is not NAME:VALUE is only a warning: it is kept
// in its card (a property with an empty name), and the card is read.
struct Issue {
    enum Kind { OutsideCard, CardNotEnded, NotAProperty };
    Kind kind;
    int line;
};

struct Document {
    std::vector<Card> cards;
    std::vector<Issue> issues;  // in line order
    QString encoding;           // "UTF-8", "UTF-8 with BOM", "UTF-16", "CP949", "Windows-1252"
};

// True when a line of the bytes is BEGIN:VCARD (blanks and letter case aside).
bool LooksLikeVCard(QByteArrayView bytes);
// Reads every card. None when the bytes are not text: UTF-16 with a BOM, UTF-8 (with a BOM: only
// UTF-8), or 8-bit text in CP949 or else Windows-1252.
std::optional<Document> Read(QByteArrayView bytes);
// The same card by card, for a reader that keeps only what it takes from each card (the import
// of a large file): onCard gets each card as it is read. The card refers to the bytes and lives
// only during the call. issues as Read gives them; the encoding's name, or none as with Read
// (no card was handed over then).
std::optional<QString> ReadEach(QByteArrayView bytes, const std::function<void(const Card&)>& onCard,
                                std::vector<Issue>& issues);

// A card as bytes: unchanged properties as they came, the others written from their fields,
// folded after 75 octets without cutting a character. New lines end in CR LF.
QByteArray Write(const Card& card);
void Write(const Card& card, QByteArray& out);  // the same appended to out
// One property as a content line with its CR LF (folded).
QByteArray WriteProperty(const Property& property);

// Text escapes of vCard values: \ , ; and line breaks escaped; and split at an unescaped
// separator with the escapes undone in each part.
QString Escape(const QString& text);
QStringList SplitEscaped(const QString& value, QChar separator);
QString Unescape(const QString& value);  // all escapes undone, nothing split
// The same split as views into value, escapes still in, for a reader that wants a few parts
// without a text of each; PartText undoes a part's escapes (SplitEscaped gives PartText of each).
QVarLengthArray<QStringView, 8> EscapedParts(QStringView value, QChar separator);
QString PartText(QStringView part);

}  // namespace VCard
