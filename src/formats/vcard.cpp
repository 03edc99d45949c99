#include "formats/vcard.h"

#include "formats/text_decoder.h"

namespace VCard {

namespace {

bool EqualsNoCase(QByteArrayView a, const char* b)
{
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

QByteArrayView Trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

bool IsBegin(QByteArrayView line) { return EqualsNoCase(Trimmed(line), "BEGIN:VCARD"); }
bool IsEnd(QByteArrayView line) { return EqualsNoCase(Trimmed(line), "END:VCARD"); }

// Position of the first c outside double quotes, or -1.
qsizetype FindUnquoted(QByteArrayView s, char c, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == '"')
            quoted = !quoted;
        else if (s[i] == c && !quoted)
            return i;
    }
    return -1;
}

QByteArrayView Unquoted(QByteArrayView s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.sliced(1, s.size() - 2);
    return s;
}

bool IsTransferEncoding(QByteArrayView bare)
{
    return EqualsNoCase(bare, "QUOTED-PRINTABLE") || EqualsNoCase(bare, "BASE64") || EqualsNoCase(bare, "8BIT") ||
           EqualsNoCase(bare, "7BIT");
}

// The parameters part of a content line (before its value) declares quoted-printable or base64.
bool HeadDeclares(QByteArrayView line, const char* what)
{
    const qsizetype colon = FindUnquoted(line, ':');
    if (colon <= 0)
        return false;
    return line.first(colon).toByteArray().toUpper().contains(what);
}
bool DeclaresQuotedPrintable(QByteArrayView line) { return HeadDeclares(line, "QUOTED-PRINTABLE"); }
bool DeclaresBase64(QByteArrayView line)
{
    return HeadDeclares(line, "BASE64") || HeadDeclares(line, "ENCODING=B");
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
        if (i + 1 == raw.size())  // a soft line break at the very end
            break;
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
    if (quotedPrintable) {
        qsizetype width = 0;
        for (qsizetype i = 0; i < line.size();) {
            const qsizetype length = line[i] == '=' && i + 2 < line.size() ? 3 : 1;
            if (width + length > 75) {
                out += "=\r\n";
                width = 0;
            }
            out += line.sliced(i, length);
            width += length;
            i += length;
        }
        out += "\r\n";
        return;
    }
    qsizetype width = 0;
    for (qsizetype i = 0; i < line.size();) {
        const auto u = uchar(line[i]);
        qsizetype length = u < 0x80 ? 1 : u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
        length = std::min(length, line.size() - i);
        if (width + length > 75) {
            out += "\r\n ";
            width = 1;
        }
        out += line.sliced(i, length);
        width += length;
        i += length;
    }
    out += "\r\n";
}

struct PhysicalLine {
    qsizetype start, contentEnd, end;  // content [start, contentEnd), line end up to end
};

// Lines end at LF, CR LF, a lone CR, or CR CR LF (an old exporter's doubled CR).
std::vector<PhysicalLine> SplitLines(QByteArrayView data)
{
    std::vector<PhysicalLine> lines;
    lines.reserve(size_t(data.size() / 24));
    const char* p = data.data();
    const qsizetype n = data.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype i = start;
        while (i < n && p[i] != '\n' && p[i] != '\r')
            ++i;
        const qsizetype contentEnd = i;
        while (i < n && p[i] == '\r')
            ++i;
        if (i < n && p[i] == '\n')
            ++i;
        lines.push_back({start, contentEnd, i});
        start = i;
    }
    return lines;
}

}  // namespace

bool Property::Is(const char* propertyName) const { return EqualsNoCase(name, propertyName); }

std::optional<QByteArray> Property::Param(QByteArrayView paramName) const
{
    for (const Parameter& p : parameters)
        if (p.name.compare(paramName, Qt::CaseInsensitive) == 0)
            return Unquoted(p.value).toByteArray();
    return std::nullopt;
}

QByteArray Property::Encoding() const
{
    for (const Parameter& p : parameters) {
        if (p.name.isEmpty() && IsTransferEncoding(p.value))
            return p.value.toUpper();
        if (EqualsNoCase(p.name, "ENCODING"))
            return Unquoted(p.value).toByteArray().toUpper();
    }
    return {};
}

QByteArray Property::Charset() const { return Param("CHARSET").value_or(QByteArray()).toUpper(); }

bool Property::IsUri() const
{
    const std::optional<QByteArray> v = Param("VALUE");
    return v && EqualsNoCase(*v, "uri");
}

QStringList Property::Types() const
{
    QStringList types;
    for (const Parameter& p : parameters) {
        if (p.name.isEmpty() && !IsTransferEncoding(p.value))
            types << QString::fromUtf8(p.value).trimmed().toLower();
        else if (EqualsNoCase(p.name, "TYPE"))
            for (const QByteArray& t : Unquoted(p.value).toByteArray().split(','))
                types << QString::fromUtf8(Unquoted(Trimmed(t))).toLower();
    }
    return types;
}

std::optional<QString> Property::Text() const
{
    const QByteArray encoding = Encoding();
    QByteArray bytes;
    if (encoding == "QUOTED-PRINTABLE") {
        auto decoded = DecodeQuotedPrintable(value);
        if (!decoded)
            return std::nullopt;
        bytes = std::move(*decoded);
    } else if (encoding == "BASE64" || encoding == "B") {
        bytes = QByteArray::fromBase64(value);
    } else if (!legacy_) {
        // Already checked to be UTF-8 when the file was read.
        if (value.startsWith("\xEF\xBB\xBF"))
            return Text::StrictUtf8(value);
        return QString::fromUtf8(value);
    } else {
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
    auto setCharset = [&] {
        for (Parameter& p : parameters)
            if (EqualsNoCase(p.name, "CHARSET")) {
                p.value = "UTF-8";
                return;
            }
        if (encoding == "QUOTED-PRINTABLE")
            parameters.push_back({"CHARSET", "UTF-8"});
    };
    if (encoding == "QUOTED-PRINTABLE") {
        value = EncodeQuotedPrintable(utf8);
        setCharset();
    } else {
        if (encoding == "BASE64" || encoding == "B")
            std::erase_if(parameters, [](const Parameter& p) {
                return EqualsNoCase(p.name, "ENCODING") || (p.name.isEmpty() && IsTransferEncoding(p.value));
            });
        value = utf8;
        const QByteArray charset = Charset();
        if (!charset.isEmpty() && charset != "UTF-8")
            setCharset();
    }
    legacy_ = nullptr;
    source_.clear();
}

QByteArray Card::Version() const
{
    const Property* p = Find("VERSION");
    return p ? Trimmed(p->value).toByteArray() : QByteArray();
}

const Property* Card::Find(const char* propertyName) const
{
    for (const Property& p : properties)
        if (p.Is(propertyName))
            return &p;
    return nullptr;
}

Property* Card::Find(const char* propertyName)
{
    return const_cast<Property*>(static_cast<const Card*>(this)->Find(propertyName));
}

bool LooksLikeVCard(QByteArrayView bytes)
{
    QByteArray converted;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const auto text = Text::Decode(bytes.sliced(2), bytes.startsWith("\xFF\xFE") ? Text::Encoding::Utf16LE
                                                                                     : Text::Encoding::Utf16BE);
        if (!text)
            return false;
        converted = text->toUtf8();
        bytes = converted;
    }
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype at = bytes.indexOf("BEGIN:", from);
        const qsizetype lower = bytes.indexOf("begin:", from);
        if (at < 0 || (lower >= 0 && lower < at))
            at = lower;
        if (at < 0) {
            // other spellings of the letter case are rare; look at every line then
            for (const PhysicalLine& l : SplitLines(bytes.sliced(from)))
                if (IsBegin(bytes.sliced(from + l.start, l.contentEnd - l.start)))
                    return true;
            return false;
        }
        qsizetype start = at;
        while (start > 0 && (bytes[start - 1] == ' ' || bytes[start - 1] == '\t'))
            --start;
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if ((start == 0 || bytes[start - 1] == '\n' || bytes[start - 1] == '\r') &&
            IsBegin(bytes.sliced(start, end - start)))
            return true;
        from = at + 6;
    }
    return false;
}

class Reader {
public:
    static std::optional<Document> Read(QByteArrayView bytes);

private:
    static bool ParseInto(Property& p, QByteArrayView line);
};

bool Reader::ParseInto(Property& p, QByteArrayView line)
{
    const qsizetype colon = FindUnquoted(line, ':');
    if (colon <= 0)
        return false;
    p.value = line.sliced(colon + 1).toByteArray();
    const QByteArrayView head = line.first(colon);
    qsizetype semicolon = FindUnquoted(head, ';');
    QByteArrayView name = Trimmed(semicolon < 0 ? head : head.first(semicolon));
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) {
        p.group = name.first(dot).toByteArray();
        name = name.sliced(dot + 1);
    }
    p.name = name.toByteArray();
    while (semicolon >= 0) {
        const qsizetype from = semicolon + 1;
        semicolon = FindUnquoted(head, ';', from);
        const QByteArrayView param = head.sliced(from, (semicolon < 0 ? head.size() : semicolon) - from);
        const qsizetype eq = param.indexOf('=');
        if (eq < 0)
            p.parameters.push_back({QByteArray(), Trimmed(param).toByteArray()});
        else
            p.parameters.push_back({Trimmed(param.first(eq)).toByteArray(), Trimmed(param.sliced(eq + 1)).toByteArray()});
    }
    return true;
}

std::optional<Document> Reader::Read(QByteArrayView bytes)
{
    Document doc;
    QByteArray converted;
    QByteArrayView data = bytes;
    bool bom = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const auto text = Text::Decode(bytes.sliced(2), bytes.startsWith("\xFF\xFE") ? Text::Encoding::Utf16LE
                                                                                     : Text::Encoding::Utf16BE);
        if (!text)
            return std::nullopt;
        converted = text->toUtf8();
        data = converted;
        doc.encoding = QStringLiteral("UTF-16");
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        data = bytes.sliced(3);
        bom = true;
        doc.encoding = QStringLiteral("UTF-8 with BOM");
    } else {
        doc.encoding = QStringLiteral("UTF-8");
    }

    const std::vector<PhysicalLine> lines = SplitLines(data);
    const qsizetype n = qsizetype(lines.size());
    auto content = [&](qsizetype i) {
        const PhysicalLine& l = lines[size_t(i)];
        return data.sliced(l.start, l.contentEnd - l.start);
    };
    auto source = [&](qsizetype from, qsizetype to) {  // lines [from, to) with their line ends
        return data.sliced(lines[size_t(from)].start, lines[size_t(to - 1)].end - lines[size_t(from)].start);
    };
    auto blank = [&](qsizetype i) { return Trimmed(content(i)).isEmpty(); };

    bool notUtf8 = false;
    QByteArray logical;
    qsizetype i = 0;
    while (i < n) {
        if (blank(i)) {
            ++i;
            continue;
        }
        if (!IsBegin(content(i))) {
            // One issue for a stretch of stray text, up to the next card.
            doc.issues.push_back({Issue::OutsideCard, int(i + 1)});
            while (i < n && !IsBegin(content(i)))
                ++i;
            continue;
        }
        Card card;
        card.line = int(i + 1);
        card.begin = source(i, i + 1).toByteArray();
        ++i;
        bool ended = false;
        while (i < n) {
            if (IsBegin(content(i)))
                break;
            if (IsEnd(content(i))) {
                card.end = source(i, i + 1).toByteArray();
                ended = true;
                ++i;
                break;
            }
            const qsizetype first = i;
            if (blank(i)) {  // kept with what stands before it, so that it is written back
                (card.properties.empty() ? card.begin : card.properties.back().source_) += source(i, i + 1);
                ++i;
                continue;
            }
            logical = content(i).toByteArray();
            ++i;
            // Quoted-printable: a line ending in '=' goes on in the next line.
            const bool qp = DeclaresQuotedPrintable(logical);
            const bool base64 = !qp && DeclaresBase64(logical);
            for (;;) {
                if (qp && logical.endsWith('=') && i < n && !IsEnd(content(i)) && !IsBegin(content(i))) {
                    logical.chop(1);
                    logical += content(i);
                    ++i;
                    continue;
                }
                if (i >= n)
                    break;
                const QByteArrayView next = content(i);
                const bool folded = next.startsWith(' ') || next.startsWith('\t');
                // base64 data of older writers runs on without indentation
                const bool runsOn = base64 && !next.isEmpty() && FindUnquoted(next, ':') < 0;
                if (!folded && !runsOn)
                    break;
                logical += folded ? next.sliced(1) : next;
                ++i;
            }
            Property p;
            p.line = int(first + 1);
            p.source_ = source(first, i).toByteArray();
            if (!ParseInto(p, logical)) {
                doc.issues.push_back({Issue::NotAProperty, p.line});
                p.value = logical;
            } else if (!notUtf8 && p.Encoding().isEmpty() && Text::InvalidUtf8At(p.value) >= 0) {
                notUtf8 = true;
            }
            card.properties.push_back(std::move(p));
        }
        if (!ended) {
            doc.issues.push_back({Issue::CardNotEnded, card.line});
            continue;
        }
        doc.cards.push_back(std::move(card));
    }
    if (notUtf8) {
        if (bom || !converted.isEmpty())
            return std::nullopt;
        // CP949 unless a value that declares no character set is not CP949 either.
        const char* legacy = "CP949";
        LegacyDecoder cp949("CP949");
        for (const Card& c : doc.cards)
            for (const Property& p : c.properties)
                if (p.Encoding().isEmpty() && p.Charset().isEmpty() && Text::InvalidUtf8At(p.value) >= 0 &&
                    cp949.Convert(p.value, {}) >= 0)
                    legacy = "WINDOWS-1252";
        doc.encoding = legacy == QByteArrayView("CP949") ? QStringLiteral("CP949") : QStringLiteral("Windows-1252");
        for (Card& c : doc.cards)
            for (Property& p : c.properties)
                p.legacy_ = legacy;
    }
    std::stable_sort(doc.issues.begin(), doc.issues.end(), [](const Issue& a, const Issue& b) { return a.line < b.line; });
    return doc;
}

std::optional<Document> Read(QByteArrayView bytes) { return Reader::Read(bytes); }

QByteArray WriteProperty(const Property& property)
{
    if (!property.Source().isEmpty())
        return property.Source();
    QByteArray line;
    line.reserve(property.name.size() + property.value.size() + 16);
    if (!property.group.isEmpty())
        line += property.group + '.';
    line += property.name;
    for (const Parameter& p : property.parameters) {
        line += ';';
        if (!p.name.isEmpty())
            line += p.name + '=';
        line += p.value;
    }
    if (!property.name.isEmpty())
        line += ':';
    line += property.value;
    QByteArray out;
    AppendFolded(out, line, property.Encoding() == "QUOTED-PRINTABLE");
    return out;
}

QByteArray Write(const Card& card)
{
    QByteArray out = card.begin.isEmpty() ? QByteArray("BEGIN:VCARD\r\n") : card.begin;
    for (const Property& p : card.properties)
        out += WriteProperty(p);
    out += card.end.isEmpty() ? QByteArray("END:VCARD\r\n") : card.end;
    return out;
}

QString Escape(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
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
            out += QLatin1String("\\n");
            break;
        default: out += c;
        }
    }
    return out;
}

QStringList SplitEscaped(const QString& value, QChar separator)
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[i + 1];
            if (n == QLatin1Char('n') || n == QLatin1Char('N')) {
                part += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\') || n == QLatin1Char(',') || n == QLatin1Char(';')) {
                part += n;
                ++i;
                continue;
            }
            part += c;
        } else if (c == separator) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return parts;
}

QString Unescape(const QString& value) { return SplitEscaped(value, QChar(0xFFFF)).front(); }

}  // namespace VCard
