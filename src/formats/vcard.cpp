/*
 * Reads and writes vCard text while keeping each card's original bytes, so that properties left
 * alone are written back exactly as they were read. Reader::Read walks physical lines with
 * LineCursor and joins folded lines, quoted-printable soft breaks and unindented base64 runs into
 * one logical content line per Property, recording issues for stray text, unparsable lines and
 * cards without an END. A Property holds its logical line in line_ and its exact bytes in source_;
 * Parse records spans for group, name, parameters and value, which the accessors read. When the
 * file is not all UTF-8, cards are held until its legacy character set is chosen. SetText rebuilds
 * a line and drops source_, so the writer folds it afresh.
 */
#include "formats/vcard.h"

#include "formats/text_decoder.h"

#include <cstring>

namespace VCard {

namespace {

// ASCII letters compared without their case.
bool SameNoCase(char a, char b)
{
    // OR-ing 0x20 lowers an ASCII letter; the range check keeps non-letters apart. For example '@'
    // (0x40) and '`' (0x60) both map to 0x60, yet they match only themselves.
    const char lower = char(a | 0x20);
    return a == b || (lower == char(b | 0x20) && lower >= 'a' && lower <= 'z');
}

bool EqualsNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!SameNoCase(a[i], b[i]))
            return false;
    return true;
}

QByteArrayView Trimmed(QByteArrayView s)
{
    // Only spaces and tabs are stripped, never CR or LF.
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

bool IsBegin(QByteArrayView line)
{
    // The whole trimmed line must read BEGIN:VCARD in any case; inner blanks, as in "BEGIN :
    // VCARD", do not match.
    return EqualsNoCase(Trimmed(line), "BEGIN:VCARD");
}
bool IsEnd(QByteArrayView line)
{
    return EqualsNoCase(Trimmed(line), "END:VCARD");
}

// Position of the first c outside double quotes, or -1.
qsizetype FindUnquoted(QByteArrayView s, char c, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        // Quotes toggle with no escape inside them; an unmatched quote hides every later c.
        if (s[i] == '"')
            quoted = !quoted;
        else if (s[i] == c && !quoted)
            return i;
    }
    return -1;
}

QByteArrayView Unquoted(QByteArrayView s)
{
    // Only one pair of quotes is removed, and only when both ends carry one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.sliced(1, s.size() - 2);
    return s;
}

bool IsTransferEncoding(QByteArrayView bare)
{
    // These bare values (the 2.1 form "TEL;QUOTED-PRINTABLE:") name a transfer encoding, not a
    // type.
    return EqualsNoCase(bare, "QUOTED-PRINTABLE") || EqualsNoCase(bare, "BASE64") || EqualsNoCase(bare, "8BIT") ||
           EqualsNoCase(bare, "7BIT");
}

// The parameters part of a content line (before its colon) names what, in any letter case
// (QUOTED-PRINTABLE, BASE64, ENCODING=B).
bool Declares(QByteArrayView head, QByteArrayView what)
{
    // A substring search anywhere in head, so a parameter value or group can match too;
    // "ENCODING=B" also matches the start of "ENCODING=BASE64". The first-character test skips
    // most positions cheaply, and what must not be empty.
    for (qsizetype i = 0; i + what.size() <= head.size(); ++i)
        if (SameNoCase(head[i], what[0]) && EqualsNoCase(head.sliced(i, what.size()), what))
            return true;
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<QByteArray> DecodeQuotedPrintable(QByteArrayView raw)
{
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '=') {
            bytes += c;
            continue;
        }
        // A '=' as the last byte is a soft break and adds nothing.
        if (i + 1 == raw.size())  // a soft line break at the very end
            break;
        // Both hex digits must exist: a trailing "=A" gives none. Example: "=C3=A9" becomes the
        // bytes C3 A9.
        const int hi = i + 2 < raw.size() ? HexDigit(raw[i + 1]) : -1;
        const int lo = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    return bytes;
}

QByteArray EncodeQuotedPrintable(QByteArrayView bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto u = uchar(c);
        // Printable ASCII other than '=' (space included) is kept; CR, LF, tab and every non-ASCII
        // byte become =XX, so "é" (C3 A9) becomes "=C3=A9".
        if (u >= 0x20 && u < 0x7F && u != '=') {
            out += c;
        } else {
            out += '=';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// Appends one content line, folded after at most 75 octets without cutting a UTF-8 character;
// a quoted-printable value is broken with soft line breaks instead, never inside an =XX.
void AppendFolded(QByteArray& out, QByteArrayView line, bool quotedPrintable)
{
    // A fold is a line break and a blank, which counts on the next line; a soft break is '='
    // and a line break.
    if (line.size() <= 75) {  // the usual case: nothing to fold
        out += line;
        out += "\r\n";
        return;
    }
    // A folded line starts with a blank that counts toward its 75; after a soft break nothing is
    // added.
    const char* const fold = quotedPrintable ? "=\r\n" : "\r\n ";
    const qsizetype indent = quotedPrintable ? 0 : 1;
    qsizetype width = 0, from = 0;  // the line from `from` on is not written yet
    for (qsizetype i = 0; i < line.size();) {
        const auto u = uchar(line[i]);
        // For quoted-printable an '=' counts as three, so the whole =XX stays on one line;
        // otherwise a UTF-8 lead byte counts as its whole sequence.
        qsizetype length = quotedPrintable ? (u == '=' ? 3 : 1)
                           : u < 0x80      ? 1
                           : u >= 0xF0     ? 4
                           : u >= 0xE0     ? 3
                           : u >= 0xC0     ? 2
                                           : 1;
        // A sequence cut short at the end of the line counts only the bytes present.
        length = std::min(length, line.size() - i);
        // Breaks before the unit that would pass 75. Example: a 160-byte ASCII line is written as
        // 75 bytes, then a blank and 74, then a blank and 11.
        if (width + length > 75) {
            out += line.sliced(from, i - from);
            out += fold;
            from = i;
            width = indent;
        }
        width += length;
        i += length;
    }
    out += line.sliced(from);
    out += "\r\n";
}

// The physical lines of a text, one after the other. Lines end at LF, CR LF, a lone CR, or
// CR CR LF (an old exporter's doubled CR).
class LineCursor {
public:
    explicit LineCursor(QByteArrayView data) : data_(data) { Find(); }
    bool AtEnd() const { return start_ >= data_.size(); }
    void Next()
    {
        // The next line starts right after the previous line's line end.
        start_ = end_;
        ++number_;
        Find();
    }
    int Number() const { return number_; }  // 1-based
    QByteArrayView Content() const { return data_.sliced(start_, contentEnd_ - start_); }
    // Where the line starts (the text's end once AtEnd), and where it ends with its line end.
    qsizetype Start() const { return start_; }
    qsizetype End() const { return end_; }

private:
    void Find()
    {
        const char* p = data_.data();
        const qsizetype n = data_.size();
        if (start_ >= n) {
            contentEnd_ = end_ = n;
            return;
        }
        // the first CR or LF: the first CR before the next LF, if there is one
        const auto* lf = static_cast<const char*>(std::memchr(p + start_, '\n', size_t(n - start_)));
        // The CR search stops at the LF, so a CR further on is left for a later line.
        qsizetype i = lf ? lf - p : n;
        if (const auto* cr = static_cast<const char*>(std::memchr(p + start_, '\r', size_t(i - start_))))
            i = cr - p;
        contentEnd_ = i;
        // Any run of CRs and then at most one LF end the line: "\r\r\n" is one line end, and so is
        // "\r\r" with no LF after it.
        while (i < n && p[i] == '\r')
            ++i;
        if (i < n && p[i] == '\n')
            ++i;
        end_ = i;
    }

    QByteArrayView data_;
    qsizetype start_ = 0, contentEnd_ = 0, end_ = 0;
    int number_ = 1;
};

}  // namespace

// A group is joined to the name with a dot, as in "item1.TEL".
Property::Property(QByteArrayView name, const std::vector<Parameter>& parameters, QByteArrayView value,
                   QByteArrayView group)
{
    if (group.isEmpty())
        Rebuild(name, parameters, value);
    else
        Rebuild(group.toByteArray() + '.' + name.toByteArray(), parameters, value);
}

// line_ made of head (its group and name), the parameters and the value given.
void Property::Rebuild(QByteArrayView head, const std::vector<Parameter>& parameters, QByteArrayView value)
{
    // Room for the head, ':' and the value, plus ';' and '=' for each parameter.
    qsizetype size = head.size() + 1 + value.size();
    for (const Parameter& p : parameters)
        size += p.name.size() + p.value.size() + 2;
    QByteArray line;
    line.reserve(size);
    line += head;
    for (const Parameter& p : parameters) {
        line += ';';
        // An empty name writes the bare 2.1 form, as in "TEL;HOME:".
        if (!p.name.isEmpty()) {
            line += p.name;
            line += '=';
        }
        line += p.value;
    }
    line += ':';
    line += value;
    line_ = std::move(line);
    // With source_ cleared the writer folds line_ anew instead of copying the old bytes; legacy_
    // is reset, so Text reads the new value as UTF-8 or by its own parameters.
    source_.clear();
    legacy_ = nullptr;
    Parse();
}

bool Property::Parse()
{
    const QByteArrayView line(line_);
    params_.clear();
    const qsizetype colon = FindUnquoted(line, ':');
    // With no colon, or a colon first so that there is no name, the whole line is the value and
    // group and name are empty; Reader records NotAProperty.
    if (colon <= 0) {
        group_ = name_ = {};
        value_ = {0, int(line.size())};
        return false;
    }
    value_ = {int(colon + 1), int(line.size())};
    qsizetype semicolon = -1;
    for (qsizetype i = 0; i < colon; ++i)  // no quotes before the first parameter
        if (line[i] == ';') {
            semicolon = i;
            break;
        }
    qsizetype start = 0, end = semicolon < 0 ? colon : semicolon;
    while (start < end && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    // The last dot splits group from name: "item1.TEL" gives group "item1" and name "TEL"; with no
    // dot the group is an empty span at the name's start.
    const qsizetype dot = line.sliced(start, end - start).lastIndexOf('.');
    group_ = dot >= 0 ? Span{int(start), int(start + dot)} : Span{int(start), int(start)};
    name_ = {int(dot >= 0 ? start + dot + 1 : start), int(end)};
    while (semicolon >= 0) {
        const qsizetype from = semicolon + 1;
        // Later semicolons are found outside quotes and only before the colon, so a quoted ';'
        // stays inside a parameter value.
        semicolon = FindUnquoted(line.first(colon), ';', from);
        const qsizetype to = semicolon < 0 ? colon : semicolon;
        const QByteArrayView param = line.sliced(from, to - from);
        const qsizetype eq = param.indexOf('=');
        auto trimmed = [&](qsizetype a, qsizetype b) {  // [a, b) of the line without blanks
            while (a < b && (line[a] == ' ' || line[a] == '\t'))
                ++a;
            while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t'))
                --b;
            return Span{int(a), int(b)};
        };
        // A parameter without '=' has an empty name and its whole text as value. Only the first
        // '=' splits, so "X=a=b" has the value "a=b"; names and values are trimmed.
        if (eq < 0)
            params_.push_back({Span{int(from), int(from)}, trimmed(from, to)});
        else
            params_.push_back({trimmed(from, from + eq), trimmed(from + eq + 1, to)});
    }
    return true;
}

std::vector<Parameter> Property::Parameters() const
{
    std::vector<Parameter> list;
    // Copies out of line_, so the list stays usable after a Rebuild.
    for (const ParamSpan& p : params_)
        list.push_back({View(p.name).toByteArray(), View(p.value).toByteArray()});
    return list;
}

bool Property::Is(const char* propertyName) const
{
    const QByteArrayView name = Name();
    qsizetype i = 0;
    // Compared letter by letter with a NUL-terminated name and equal only when both end together:
    // "tel" matches "TEL" but "TELX" does not.
    for (; i < name.size() && propertyName[i]; ++i) {
        if (!SameNoCase(name[i], propertyName[i]))
            return false;
    }
    return i == name.size() && !propertyName[i];
}

std::optional<QByteArray> Property::Param(QByteArrayView paramName) const
{
    // The first parameter of that name wins; its value comes without quotes.
    for (const ParamSpan& p : params_)
        if (View(p.name).compare(paramName, Qt::CaseInsensitive) == 0)
            return Unquoted(View(p.value)).toByteArray();
    return std::nullopt;
}

QByteArray Property::Encoding() const
{
    // Whichever comes first, a bare transfer encoding or ENCODING=, is returned upper-cased:
    // ";ENCODING=b" gives "B".
    for (const ParamSpan& p : params_) {
        const QByteArrayView name = View(p.name), value = View(p.value);
        if (name.isEmpty() && IsTransferEncoding(value))
            return value.toByteArray().toUpper();
        if (EqualsNoCase(name, "ENCODING"))
            return Unquoted(value).toByteArray().toUpper();
    }
    return {};
}

QByteArray Property::Charset() const
{
    return Param("CHARSET").value_or(QByteArray()).toUpper();
}

bool Property::IsUri() const
{
    // Only the first VALUE parameter is looked at.
    for (const ParamSpan& p : params_)
        if (EqualsNoCase(View(p.name), "VALUE"))
            return EqualsNoCase(Unquoted(View(p.value)), "uri");
    return false;
}

QStringList Property::Types() const
{
    QStringList types;
    for (const ParamSpan& p : params_) {
        const QByteArrayView name = View(p.name), value = View(p.value);
        // Bare values other than transfer encodings are types; TYPE values are split at commas and
        // each piece unquoted, so TYPE="home,voice" gives "home" and "voice".
        if (name.isEmpty() && !IsTransferEncoding(value))
            types << QString::fromUtf8(value).trimmed().toLower();
        else if (EqualsNoCase(name, "TYPE"))
            for (const QByteArray& t : Unquoted(value).toByteArray().split(','))
                types << QString::fromUtf8(Unquoted(Trimmed(t))).toLower();
    }
    return types;
}

bool Property::HasType(QByteArrayView lowerCaseType) const
{
    // Walks TYPE values comma by comma in place instead of building the list; the match ignores
    // letter case on both sides, and a bare value is compared without unquoting.
    for (const ParamSpan& p : params_) {
        const QByteArrayView name = View(p.name), value = View(p.value);
        if (name.isEmpty()) {
            if (EqualsNoCase(Trimmed(value), lowerCaseType))
                return true;
        } else if (EqualsNoCase(name, "TYPE")) {
            QByteArrayView rest = Unquoted(value);
            while (true) {
                const qsizetype comma = rest.indexOf(',');
                if (EqualsNoCase(Unquoted(Trimmed(comma < 0 ? rest : rest.first(comma))), lowerCaseType))
                    return true;
                if (comma < 0)
                    break;
                rest = rest.sliced(comma + 1);
            }
        }
    }
    return false;
}

std::optional<QString> Property::Text() const
{
    const QByteArrayView value = Value();
    if (params_.isEmpty() && !legacy_) {  // the usual case: UTF-8, checked when the file was read
        // A value opening with a BOM goes through StrictUtf8, which keeps it as U+FEFF.
        if (value.startsWith("\xEF\xBB\xBF"))
            return Text::StrictUtf8(value);
        return QString::fromUtf8(value);
    }
    const QByteArray encoding = Encoding();
    QByteArray bytes;
    // Decoded bytes are read by CHARSET at the end; an empty one means UTF-8, then CP949.
    if (encoding == "QUOTED-PRINTABLE") {
        auto decoded = DecodeQuotedPrintable(value);
        if (!decoded)
            return std::nullopt;
        bytes = std::move(*decoded);
    } else if (encoding == "BASE64" || encoding == "B") {
        bytes = QByteArray::fromBase64(value.toByteArray());
    } else if (!legacy_) {
        if (value.startsWith("\xEF\xBB\xBF"))
            return Text::StrictUtf8(value);
        return QString::fromUtf8(value);
    } else {
        // In a legacy file a declared CHARSET other than UTF-8 wins; otherwise, a declared UTF-8
        // included, the file's own set is used.
        const QByteArray charset = Charset();
        if (!charset.isEmpty() && charset != "UTF-8")
            return Text::DecodeCharset(value, charset);
        return Text::DecodeCharset(value, legacy_);
    }
    return Text::DecodeCharset(bytes, Charset());
}

void Property::SetText(const QString& text)
{
    const QByteArray encoding = Encoding();
    const QByteArray utf8 = text.toUtf8();
    std::vector<Parameter> parameters = Parameters();
    // Rewrites an existing CHARSET to UTF-8; a new CHARSET parameter is added only for
    // quoted-printable.
    auto setCharset = [&] {
        for (Parameter& p : parameters)
            if (EqualsNoCase(p.name, "CHARSET")) {
                p.value = "UTF-8";
                return;
            }
        if (encoding == "QUOTED-PRINTABLE")
            parameters.push_back({"CHARSET", "UTF-8"});
    };
    QByteArray value;
    if (encoding == "QUOTED-PRINTABLE") {
        value = EncodeQuotedPrintable(utf8);
        setCharset();
    } else {
        // Base64 is not kept: the value is written as plain UTF-8, and ENCODING parameters and
        // bare transfer-encoding values are removed.
        if (encoding == "BASE64" || encoding == "B")
            std::erase_if(parameters, [](const Parameter& p) {
                return EqualsNoCase(p.name, "ENCODING") || (p.name.isEmpty() && IsTransferEncoding(p.value));
            });
        value = utf8;
        // Charset reads the parameters as they were before the rebuild, so an old CHARSET other
        // than UTF-8 becomes UTF-8, and a value without one gets none.
        const QByteArray charset = Charset();
        if (!charset.isEmpty() && charset != "UTF-8")
            setCharset();
    }
    // name_.to ends group and name, so that head is kept verbatim and only parameters and value
    // are rebuilt; when it is 0 the whole old line stands as the head.
    Rebuild(QByteArrayView(line_.constData(), name_.to > 0 ? name_.to : line_.size()), parameters, value);
}

QByteArray Card::Version() const
{
    const Property* p = Find("VERSION");
    return p ? Trimmed(p->Value()).toByteArray() : QByteArray();
}

const Property* Card::Find(const char* propertyName) const
{
    // The first property of that name, in any case and under any group.
    for (const Property& p : properties)
        if (p.Is(propertyName))
            return &p;
    return nullptr;
}

Property* Card::Find(const char* propertyName)
{
    // The non-const overload reuses the const search.
    return const_cast<Property*>(static_cast<const Card*>(this)->Find(propertyName));
}

bool LooksLikeVCard(QByteArrayView bytes)
{
    QByteArray converted;
    // UTF-16 found by its BOM is converted to UTF-8 before the lines are scanned.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const auto text = Text::Decode(bytes.sliced(2), bytes.startsWith("\xFF\xFE") ? Text::Encoding::Utf16LE
                                                                                     : Text::Encoding::Utf16BE);
        if (!text)
            return false;
        converted = text->toUtf8();
        bytes = converted;
    }
    // Any BEGIN:VCARD line counts, not only the first line.
    for (LineCursor lines(bytes); !lines.AtEnd(); lines.Next())
        if (IsBegin(lines.Content()))
            return true;
    return false;
}

class Reader {
public:
    // borrow: the cards handed over refer to the bytes instead of holding copies of them.
    static std::optional<QString> Read(QByteArrayView bytes, const std::function<void(Card&)>& onCard,
                                       std::vector<Issue>& issues, bool borrow);
};

// Returns the encoding name for the summary, or none when the bytes cannot be read as vCard text
// at all.
std::optional<QString> Reader::Read(QByteArrayView bytes, const std::function<void(Card&)>& onCard,
                                    std::vector<Issue>& issues, bool borrow)
{
    QString encoding;
    QByteArray converted;
    QByteArrayView data = bytes;
    bool bom = false;
    // UTF-16 is converted whole; every later span then points into converted.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const auto text = Text::Decode(bytes.sliced(2), bytes.startsWith("\xFF\xFE") ? Text::Encoding::Utf16LE
                                                                                     : Text::Encoding::Utf16BE);
        if (!text)
            return std::nullopt;
        converted = text->toUtf8();
        data = converted;
        encoding = QStringLiteral("UTF-16");
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        // bom is remembered because a UTF-8 BOM rules out a legacy character set later.
        data = bytes.sliced(3);
        bom = true;
        encoding = QStringLiteral("UTF-8 with BOM");
    } else {
        encoding = QStringLiteral("UTF-8");
    }

    LineCursor lines(data);
    auto blank = [](QByteArrayView line) { return Trimmed(line).isEmpty(); };
    auto bytesOf = [&](qsizetype from, qsizetype to) {  // data [from, to)
        // Borrowed arrays point into data, valid only as long as it is: for UTF-16 input that is
        // the converted copy, which lives until Read returns.
        return borrow ? QByteArray::fromRawData(data.data() + from, to - from)
                      : data.sliced(from, to - from).toByteArray();
    };

    // When all of the text is UTF-8, so is every value, and each card goes out as soon as it
    // is read. Otherwise the cards are held until the file's character set is known.
    const bool utf8 = Text::InvalidUtf8At(data) < 0;
    std::vector<Card> held;
    bool notUtf8 = false;
    QByteArray logical;
    Card card;  // the card being read; its room for properties is used again by the next
    while (!lines.AtEnd()) {
        // Blank lines between cards are skipped and not kept.
        if (blank(lines.Content())) {
            lines.Next();
            continue;
        }
        if (!IsBegin(lines.Content())) {
            // One issue for a stretch of stray text, up to the next card.
            issues.push_back({Issue::OutsideCard, lines.Number()});
            while (!lines.AtEnd() && !IsBegin(lines.Content()))
                lines.Next();
            continue;
        }
        card.line = lines.Number();
        // The BEGIN line is kept with its line end, for writing back.
        card.begin = bytesOf(lines.Start(), lines.End());
        card.end.clear();
        card.properties.clear();
        lines.Next();
        bool ended = false;
        while (!lines.AtEnd()) {
            // A BEGIN before any END leaves this card unended; the outer loop starts the new card
            // at that line.
            if (IsBegin(lines.Content()))
                break;
            if (IsEnd(lines.Content())) {
                card.end = bytesOf(lines.Start(), lines.End());
                ended = true;
                lines.Next();
                break;
            }
            if (blank(lines.Content())) {  // kept with what stands before it, so that it is written back
                const QByteArrayView line = data.sliced(lines.Start(), lines.End() - lines.Start());
                if (card.properties.empty()) {
                    card.begin += line;
                } else {
                    Property& last = card.properties.back();
                    // source_ grows here and may move its buffer, so line_, which can be a raw
                    // view into it, becomes its own copy first.
                    last.line_ = QByteArray(last.line_.constData(), last.line_.size());  // off source_'s bytes
                    last.source_ += line;
                }
                lines.Next();
                continue;
            }
            const qsizetype first = lines.Start();
            const QByteArrayView firstLine = lines.Content();
            Property p;
            p.line = lines.Number();
            lines.Next();
            // Only a line with parameters can declare an encoding; most have none.
            const qsizetype colon = FindUnquoted(firstLine, ':');
            // Parameters exist only when a ';' comes before the colon; otherwise head stays empty
            // and Declares finds nothing.
            const bool hasParameters = colon > 0 && firstLine.first(colon).contains(';');
            const QByteArrayView head = hasParameters ? firstLine.first(colon) : QByteArrayView();
            const bool qp = Declares(head, "QUOTED-PRINTABLE");
            // Quoted-printable takes precedence: a line declaring both is read as
            // quoted-printable.
            const bool base64 = !qp && (Declares(head, "BASE64") || Declares(head, "ENCODING=B"));
            // Tells whether the next physical line belongs to this property: indented (a fold),
            // base64 data without a colon, or following a quoted-printable line that ends in '='.
            // logical is empty at this point, so firstLine is tested.
            auto continues = [&] {
                if (lines.AtEnd())
                    return false;
                const QByteArrayView next = lines.Content();
                return next.startsWith(' ') || next.startsWith('\t') ||
                       (base64 && !next.isEmpty() && FindUnquoted(next, ':') < 0) ||
                       (qp && (logical.isEmpty() ? firstLine : QByteArrayView(logical)).endsWith('=') && !IsEnd(next) &&
                        !IsBegin(next));
            };
            // The usual single-line case: source_ holds the line with its line end, and line_ is a
            // raw view of its first bytes, so the content is not copied twice.
            if (!continues()) {
                p.source_ = bytesOf(first, lines.Start());
                p.line_ = QByteArray::fromRawData(p.source_.constData(), firstLine.size());
            } else {
                logical = firstLine.toByteArray();
            }
            for (; !logical.isEmpty();) {
                if (lines.AtEnd())
                    break;
                const QByteArrayView next = lines.Content();
                // A soft break: the '=' is removed and the next line appended as it stands, blanks
                // included.
                if (qp && logical.endsWith('=') && !IsEnd(next) && !IsBegin(next)) {
                    logical.chop(1);
                    logical += next;
                    lines.Next();
                    continue;
                }
                const bool folded = next.startsWith(' ') || next.startsWith('\t');
                // base64 data of older writers runs on without indentation
                const bool runsOn = base64 && !next.isEmpty() && FindUnquoted(next, ':') < 0;
                if (!folded && !runsOn)
                    break;
                // A folded line loses exactly one leading blank, space or tab.
                logical += folded ? next.sliced(1) : next;
                lines.Next();
            }
            if (!logical.isEmpty()) {
                // source_ spans every physical line from the first to here, so the original
                // folding is written back.
                p.source_ = bytesOf(first, lines.Start());
                p.line_ = std::move(logical);
                logical = QByteArray();
            }
            if (!p.Parse()) {
                issues.push_back({Issue::NotAProperty, p.line});
            } else if (!utf8 && !notUtf8 && Text::InvalidUtf8At(p.Value()) >= 0 && p.Encoding().isEmpty()) {
                notUtf8 = true;
            }
            card.properties.push_back(std::move(p));
        }
        // A card without END is reported and never handed to onCard.
        if (!ended) {
            issues.push_back({Issue::CardNotEnded, card.line});
            continue;
        }
        // onCard may move from card; the clear calls at the next BEGIN make it usable again.
        if (utf8)
            onCard(card);
        else
            held.push_back(std::move(card));
    }
    if (notUtf8) {
        // A file with a UTF-8 BOM, or converted from UTF-16, cannot be legacy: the whole read
        // fails and held cards are never handed out.
        if (bom || !converted.isEmpty())
            return std::nullopt;
        // CP949 unless a value that declares no character set is not CP949 either.
        const char* legacy = "CP949";
        LegacyDecoder cp949("CP949");
        // One value with neither encoding nor charset that is not CP949 either turns the whole
        // file to Windows-1252.
        for (const Card& c : held)
            for (const Property& p : c.properties)
                if (Text::InvalidUtf8At(p.Value()) >= 0 && p.Encoding().isEmpty() && p.Charset().isEmpty() &&
                    cp949.Convert(p.Value(), {}) >= 0)
                    legacy = "WINDOWS-1252";
        encoding = legacy == QByteArrayView("CP949") ? QStringLiteral("CP949") : QStringLiteral("Windows-1252");
        // legacy points at a string literal, so every property can keep it for as long as it
        // lives.
        for (Card& c : held)
            for (Property& p : c.properties)
                p.legacy_ = legacy;
    }
    // When no value was found outside UTF-8, held cards go out with legacy_ left unset.
    for (Card& c : held)
        onCard(c);
    // Issues are sorted by line; stable_sort keeps those of one line in the order found.
    std::stable_sort(issues.begin(), issues.end(), [](const Issue& a, const Issue& b) { return a.line < b.line; });
    return encoding;
}

std::optional<Document> Read(QByteArrayView bytes)
{
    Document doc;
    const std::optional<QString> encoding = Reader::Read(
        bytes, [&](Card& card) { doc.cards.push_back(std::move(card)); }, doc.issues, false);
    if (!encoding)
        return std::nullopt;
    doc.encoding = *encoding;
    return doc;
}

std::optional<QString> ReadEach(QByteArrayView bytes, const std::function<void(const Card&)>& onCard,
                                std::vector<Issue>& issues)
{
    // Borrowed cards refer to bytes, or to the converted copy, and are valid only during onCard.
    return Reader::Read(bytes, onCard, issues, true);
}

namespace {

void AppendProperty(QByteArray& out, const Property& property)
{
    // A property read from a file is copied byte for byte with its folding and line ends; one
    // without source bytes, built or changed, is folded afresh.
    if (!property.Source().isEmpty()) {
        out += property.Source();
        return;
    }
    const QByteArray line = property.ContentLine();
    // A line that did not parse has an empty name and is folded as plain text.
    const bool qp = !property.Name().isEmpty() && property.Encoding() == "QUOTED-PRINTABLE";
    AppendFolded(out, line, qp);
}

}  // namespace

QByteArray WriteProperty(const Property& property)
{
    QByteArray out;
    AppendProperty(out, property);
    return out;
}

void Write(const Card& card, QByteArray& out)
{
    // A card without recorded BEGIN or END lines gets standard ones ending in CRLF.
    out += card.begin.isEmpty() ? QByteArrayView("BEGIN:VCARD\r\n") : QByteArrayView(card.begin);
    for (const Property& p : card.properties)
        AppendProperty(out, p);
    out += card.end.isEmpty() ? QByteArrayView("END:VCARD\r\n") : QByteArrayView(card.end);
}

QByteArray Write(const Card& card)
{
    QByteArray out;
    Write(card, out);
    return out;
}

QString Escape(const QString& value)
{
    // Characters that need no escape; a colon is not escaped.
    const auto plain = [](QChar c) { return c != u'\\' && c != u',' && c != u';' && c != u'\n' && c != u'\r'; };
    qsizetype i = 0;
    while (i < value.size() && plain(value[i]))
        ++i;
    // Nothing to escape: value is returned as it is.
    if (i == value.size())  // the usual case: nothing to escape
        return value;
    QString out;
    out.reserve(value.size() + 8);
    // The prefix without escapes is copied in one piece.
    out += QStringView(value).first(i);
    for (; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case ',': out += QLatin1String("\\,"); break;
        case ';': out += QLatin1String("\\;"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r':
            // a line break of either kind is written as one
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
            // Example: "a\r\nb" becomes "a\\nb".
            out += QLatin1String("\\n");
            break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// The escape at value[i] ('\\' and what follows it) as the character it stands for; none when
// the backslash escapes nothing and stands for itself.
std::optional<QChar> Escaped(QStringView value, qsizetype i)
{
    // Only \n, \N, \\, \, and \; are escapes; "\t", or a lone backslash at the end, stands as
    // written.
    if (value[i] != u'\\' || i + 1 >= value.size())
        return std::nullopt;
    const QChar n = value[i + 1];
    if (n == u'n' || n == u'N')
        return QChar(u'\n');
    if (n == u'\\' || n == u',' || n == u';')
        return n;
    return std::nullopt;
}

}  // namespace

QVarLengthArray<QStringView, 8> EscapedParts(QStringView value, QChar separator)
{
    QVarLengthArray<QStringView, 8> parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // An escaped character is stepped over so "\," does not split: EscapedParts("a\\,b,c",
        // ',') gives "a\\,b" and "c", views still escaped.
        if (value[i] == u'\\' && Escaped(value, i)) {
            ++i;
        } else if (value[i] == separator) {
            parts.append(value.sliced(from, i - from));
            from = i + 1;
        }
    }
    // The last part is always appended: an empty value gives one empty part, and a trailing
    // separator gives an empty last part.
    parts.append(value.sliced(from));
    return parts;
}

QString PartText(QStringView part)
{
    if (!part.contains(u'\\'))  // the usual case: nothing to undo
        return part.toString();
    QString text;
    text.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (const std::optional<QChar> c = Escaped(part, i)) {
            // Steps past the character the backslash escaped.
            text += *c;
            ++i;
        } else {
            text += part[i];
        }
    }
    return text;
}

QStringList SplitEscaped(const QString& value, QChar separator)
{
    QStringList parts;
    for (const QStringView part : EscapedParts(value, separator))
        parts << PartText(part);
    return parts;
}

QString Unescape(const QString& value)
{
    if (!value.contains(QLatin1Char('\\')))
        return value;
    // U+FFFF, a Unicode noncharacter, is used as the separator, so a value without it comes back
    // as its single part with escapes undone.
    return SplitEscaped(value, QChar(0xFFFF)).front();
}

}  // namespace VCard
