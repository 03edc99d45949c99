/*
 * Turns sheets of contacts into records. Classify reads each header cell as a role and, for phones
 * and addresses, a group. SheetMapping keeps those columns and, for each row, picks the first
 * name, category, numbers and address it finds, then hands the values to TakeRecord. ReadCsv feeds
 * it from delimited text and ReadRows from cells already split out of a workbook; both send the
 * first row to Header and stop when it fails. WriteCsv writes the seven values under Korean
 * headers that Classify reads back as the same seven values.
 */
#include "formats/contacts_csv.h"

#include "formats/delimited.h"

#include <QRegularExpression>
#include <QStringTokenizer>

#include <algorithm>
#include <array>
#include <map>

namespace Contacts {

namespace {

// The order matters: every role from Street on is an address part. Header tests them with >=
// Role::Street and AddressParts uses them as indexes, so any role that is not an address part must
// stay before Street.
enum class Role {
    Ignore,
    FullName,
    Given,
    Family,
    Labels,
    Categories,
    Category,
    Cell,
    Tel,
    Fax,
    PhoneType,
    PhoneValue,
    Street,
    City,
    Region,
    Zip,
    Extended,
    Formatted,
    Line1,
};

struct Column {
    Column(Role r = Role::Ignore, QString g = {}, bool korean = false)
        : role(r), group(std::move(g)), koreanName(korean)
    { }
    Role role;
    QString group;     // the phone or address a column belongs to
    bool koreanName;   // "이름": the given name when a "성" column is there too
    // Set by Header to the index in addressOrder of this column's group; it stays -1 for columns
    // that are not address parts.
    int address = -1;  // an address part's place in the order of the addresses
};

// What a header means, by the spellings of Google (both layouts), Outlook (English and Korean),
// Naver and plain Korean sheets.
Column Classify(const QString& header)
{
    // Headers are compared in lower case with each run of whitespace made one space; k also drops
    // the spaces, so "휴대 전화" and "휴대전화" read the same.
    QString h = header.trimmed().toLower();
    h.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QString k = h;
    k.remove(QLatin1Char(' '));

    // Google's numbered headers: "Phone 1 - Type" gives kind "phone", number 1 and part "type", so
    // PhoneType in group "phone 1". Any other kind, such as "E-mail 1 - Value", or any unknown
    // part is ignored.
    static const QRegularExpression numbered(QStringLiteral("^(phone|address|[a-z -]+?) ?(\\d+) ?- ?(.+)$"));
    if (const auto m = numbered.match(h); m.hasMatch()) {
        const QString kind = m.captured(1), what = m.captured(3);
        const QString group = kind + QLatin1Char(' ') + m.captured(2);
        if (kind == QLatin1String("phone")) {
            if (what == QLatin1String("type") || what == QLatin1String("label"))
                return {Role::PhoneType, group};
            if (what == QLatin1String("value"))
                return {Role::PhoneValue, group};
        } else if (kind == QLatin1String("address")) {
            static const std::map<QString, Role> parts = {
                {QStringLiteral("street"), Role::Street},
                {QStringLiteral("city"), Role::City},
                {QStringLiteral("region"), Role::Region},
                {QStringLiteral("postal code"), Role::Zip},
                {QStringLiteral("extended address"), Role::Extended},
                {QStringLiteral("formatted"), Role::Formatted},
            };
            if (const auto p = parts.find(what); p != parts.end())
                return {p->second, group};
        }
        return {};
    }

    static const std::map<QString, Role> english = {
        {QStringLiteral("name"), Role::FullName},
        {QStringLiteral("full name"), Role::FullName},
        {QStringLiteral("display name"), Role::FullName},
        {QStringLiteral("first name"), Role::Given},
        {QStringLiteral("given name"), Role::Given},
        {QStringLiteral("last name"), Role::Family},
        {QStringLiteral("family name"), Role::Family},
        {QStringLiteral("surname"), Role::Family},
        {QStringLiteral("labels"), Role::Labels},
        {QStringLiteral("group membership"), Role::Labels},
        {QStringLiteral("categories"), Role::Categories},
        {QStringLiteral("category"), Role::Categories},
        {QStringLiteral("group"), Role::Categories},
        {QStringLiteral("mobile phone"), Role::Cell},
        {QStringLiteral("mobile"), Role::Cell},
        {QStringLiteral("cell phone"), Role::Cell},
        {QStringLiteral("phone"), Role::Tel},
        {QStringLiteral("telephone"), Role::Tel},
        {QStringLiteral("tel"), Role::Tel},
        {QStringLiteral("pager"), Role::Fax},
        {QStringLiteral("postal code"), Role::Zip},
        {QStringLiteral("zip"), Role::Zip},
        {QStringLiteral("zip code"), Role::Zip},
        {QStringLiteral("address"), Role::Line1},
    };
    // Exact English names are tried before the looser tests below, so "mobile phone" is Cell even
    // though it also ends in " phone".
    if (const auto e = english.find(h); e != english.end())
        return {e->second};
    if (h.contains(QLatin1String("fax")))
        return {Role::Fax};
    // Outlook's other numbers, such as "Home Phone" or "Business Phone 2", count as plain
    // telephones.
    if (h.endsWith(QLatin1String(" phone")) || h.endsWith(QLatin1String(" phone 2")))
        return {Role::Tel};
    static const QRegularExpression outlookAddress(
        QStringLiteral("^(home|business|other) (street|street 2|street 3|city|state|postal code)$"));
    if (const auto m = outlookAddress.match(h); m.hasMatch()) {
        const QString what = m.captured(2);
        // "Home Street 2" and "Home Street 3" both become Extended in group "home"; since each
        // part keeps its first non-empty value, the earlier filled column wins.
        const Role role = what == QLatin1String("street")            ? Role::Street
                          : what.startsWith(QLatin1String("street")) ? Role::Extended
                          : what == QLatin1String("city")            ? Role::City
                          : what == QLatin1String("state")           ? Role::Region
                                                                     : Role::Zip;
        return {role, m.captured(1)};
    }

    // Korean headers, by their words; 집/회사/기타 in front name the address they belong to.
    auto has = [&k](const char* word) { return k.contains(QString::fromUtf8(word)); };
    // A leading 집, 회사, 직장 or 기타 names the address group, so "집주소" and "회사주소" are two separate
    // addresses.
    QString group;
    for (const char* prefix : {"집", "회사", "직장", "기타"})
        if (k.startsWith(QString::fromUtf8(prefix)))
            group = QString::fromUtf8(prefix);
    // The tests run in this order. A header containing 메일 is ignored whatever else it holds,
    // "휴대전화" is Cell rather than Tel, and "상세주소" is Extended rather than Line1.
    if (has("메일") || k.contains(QLatin1String("mail")))
        return {};
    if (has("팩스"))
        return {Role::Fax};
    if (has("휴대") || has("핸드폰") || has("모바일"))
        return {Role::Cell};
    if (has("전화"))
        return {Role::Tel};
    if (has("우편"))
        return {Role::Zip, group};
    if (has("상세주소") || has("나머지주소") || k == QStringLiteral("주소2"))
        return {Role::Extended, group};
    if (has("번지"))
        return {Role::Street, group};
    if (has("구/군/시"))
        return {Role::City, group};
    if (has("시/도"))
        return {Role::Region, group};
    if (has("주소"))
        return {Role::Line1, group};
    // "이름" alone is a full name until Header finds a 성 column beside it.
    if (k == QStringLiteral("이름"))
        return {Role::FullName, {}, true};
    if (k == QStringLiteral("성명") || k == QStringLiteral("표시이름") || k == QStringLiteral("전체이름"))
        return {Role::FullName};
    if (k == QStringLiteral("성"))
        return {Role::Family};
    if (has("분류") || has("그룹") || has("소속") || has("카테고리"))
        return {Role::Category};
    if (has("범주"))
        return {Role::Categories};
    return {};
}

struct AddressParts {
    std::array<QString, 7> part;  // by Role::Street .. Role::Line1
    bool Any() const
    {
        for (const QString& p : part)
            if (!p.isEmpty())
                return true;
        return false;
    }
    // Only the seven roles from Street to Line1 may be passed: Street is index 0 and Line1 is
    // index 6.
    QString& operator[](Role r) { return part[size_t(int(r) - int(Role::Street))]; }
};

// The mapping of a sheet of contacts, told by its first row, shared by every kind of sheet (CSV
// and tab-separated text, Excel workbooks): Header once, then Row for each row after it.
class SheetMapping {
public:
    explicit SheetMapping(FileResult& result) : result(result) { }

    // The header row: what each column means. False when it names nothing known.
    bool Header(const std::vector<QStringView>& fields, int line)
    {
        // A first row that names no role at all rejects the whole sheet at that row's line, and
        // nothing after it is read.
        bool known = false, family = false;
        for (const QStringView h : fields) {
            columns.push_back(Classify(h.toString()));
            known = known || columns.back().role != Role::Ignore;
            family = family || columns.back().role == Role::Family;
        }
        if (!known) {
            result.rejects.push_back({result.file, line, Fault::NoKnownColumn, {}});
            return false;
        }
        // This runs after every header is classified, because the 성 column may come after 이름.
        for (Column& c : columns)
            if (c.koreanName && family)
                c.role = Role::Given;  // Korean Outlook: 이름 and 성
        // A phone value column finds its type column by group later. Address parts get their
        // group's index in first-seen order: "home" then "business" give 0 and 1, and all address
        // columns without a group share one entry.
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].role == Role::PhoneType)
                typeColumn[columns[c].group] = int(c);
            if (columns[c].role >= Role::Street) {
                const auto at = std::find(addressOrder.begin(), addressOrder.end(), columns[c].group);
                columns[c].address = int(at - addressOrder.begin());
                if (at == addressOrder.end())
                    addressOrder.push_back(columns[c].group);
            }
        }
        // There is one AddressParts per group; they are kept across rows and only cleared by Row.
        addresses.resize(addressOrder.size());

        return true;
    }

    void Row(const std::vector<QStringView>& fields, int line)
    {
        bool empty = true;
        for (const QStringView f : fields)
            empty = empty && f.isEmpty();
        if (empty)
            return;  // Excel's trailing rows of separators
        // A row shorter than the header reads its missing cells as empty.
        auto field = [&](size_t c) { return c < fields.size() ? fields[c] : QStringView(); };
        ContactValues e;
        QString full, given, familyName;
        // The category is taken once. The leftmost column with a usable value wins, whether it is
        // a 분류-style cell or a Labels or Categories list.
        bool haveCategory = false;
        Phones phones;
        for (AddressParts& a : addresses)
            a = {};
        // Several values in one cell: Google's " ::: "
        auto addPhones = [&](QStringView value, bool mobile, bool fax) {
            for (const QStringView v : QStringTokenizer(value, u" ::: "))
                if (!v.isEmpty())
                    phones.Add(v.toString(), mobile, fax);
        };
        // Columns are read left to right, and every name and address part keeps its first
        // non-empty value, so of two "Name" columns the earlier filled one is used.
        for (size_t c = 0; c < columns.size(); ++c) {
            const Column& col = columns[c];
            if (col.role == Role::Ignore || col.role == Role::PhoneType)
                continue;
            const QStringView value = field(c);
            switch (col.role) {
            case Role::Ignore:
            case Role::PhoneType: break;
            case Role::FullName:
                if (full.isEmpty())
                    full = value.toString();
                break;
            case Role::Given:
                if (given.isEmpty())
                    given = value.toString();
                break;
            case Role::Family:
                if (familyName.isEmpty())
                    familyName = value.toString();
                break;
            case Role::Category:
                if (!haveCategory && !value.isEmpty()) {
                    e.unit = value.toString();
                    haveCategory = true;
                }
                break;
            case Role::Labels:
            case Role::Categories: {
                if (haveCategory)
                    break;
                const QStringView separator = col.role == Role::Labels ? QStringView(u" ::: ") : QStringView(u";");
                // Labels split on Google's " ::: " and skip its system groups, so "* myContacts
                // ::: Friends" gives "Friends". Categories split on ";" and take the first
                // non-empty item.
                for (const QStringView g : QStringTokenizer(value, separator))
                    if (!g.isEmpty() && !(col.role == Role::Labels && IsSystemGroup(g))) {
                        e.unit = g.toString();
                        haveCategory = true;
                        break;
                    }
                break;
            }
            case Role::Cell:
            case Role::Tel:
            case Role::Fax: addPhones(value, col.role == Role::Cell, col.role == Role::Fax); break;
            case Role::PhoneValue: {
                // The type cell of the same numbered phone chooses the slot: "Mobile" goes to cell
                // and "Work Fax" to fax. A missing type column, or any other label, goes to tel.
                const auto t = typeColumn.find(col.group);
                const QString type = t == typeColumn.end() ? QString() : field(size_t(t->second)).toString();
                addPhones(value, IsMobileLabel(type), IsFaxLabel(type));
                break;
            }
            default: {
                // Only address roles reach here, each with the address index that Header gave its
                // column.
                QString& part = addresses[size_t(col.address)][col.role];
                if (part.isEmpty())
                    part = value.toString();
            }
            }
        }
        // A full name wins over family and given. With an empty full name, 성 "김" and 이름 "철수" give
        // "김철수".
        e.name = !full.isEmpty() ? full : JoinName(familyName, given);
        e.cell = phones.cell;
        // With no other voice number, the fax number fills the telephone value.
        e.tel = phones.Tel();
        // Only the first address with any part set is used, in first-seen group order: an empty
        // home address and a business city give the business address. Line1 beats the joined
        // parts, and Formatted is the last resort.
        for (AddressParts& a : addresses) {
            if (!a.Any())
                continue;
            e.zip = a[Role::Zip];
            e.address1 = !a[Role::Line1].isEmpty() ? a[Role::Line1]
                                                   : JoinAddress(a[Role::Region], a[Role::City], a[Role::Street]);
            if (e.address1.isEmpty())
                e.address1 = a[Role::Formatted];
            e.address2 = a[Role::Extended];
            break;
        }
        TakeRecord(result, std::move(e), line);
    }

private:
    FileResult& result;
    std::vector<Column> columns;
    std::map<QString, int> typeColumn;  // the phone types of Google's numbered phones, by group
    std::vector<QString> addressOrder;
    std::vector<AddressParts> addresses;  // a row's addresses in that order
};

}  // namespace

void ReadCsv(const QString& text, FileResult& result)
{
    SheetMapping mapping(result);
    // An unclosed quote ends the reading with a reject for the record it began.
    Delimited::Reader reader(text, Delimited::Dialect::Contacts(Delimited::SeparatorOf(text, u",\t")));
    // The first record read is the header; every later record is a row.
    bool header = true;
    while (reader.Next()) {
        // The reject carries reader.Line() as its line and ErrorLine() in its detail, and no later
        // record is read.
        if (reader.Error() == Delimited::Fault::UnclosedQuote) {
            result.rejects.push_back(
                {result.file, reader.Line(), Fault::UnclosedQuote, QStringLiteral("line %1").arg(reader.ErrorLine())});
            return;
        }
        if (!header) {
            mapping.Row(reader.Fields(), reader.Line());
            continue;
        }
        header = false;
        if (!mapping.Header(reader.Fields(), reader.Line()))
            return;
    }
}

void ReadRows(const std::vector<QStringList>& rows, FileResult& result)
{
    SheetMapping mapping(result);
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<QStringView> fields(rows[r].begin(), rows[r].end());
        if (r > 0)
            mapping.Row(fields, int(r) + 1);
        else if (!mapping.Header(fields, 1))
            return;
    }
}

namespace {

QString CsvField(const QString& value)
{
    // A field is quoted when it holds a comma, quote, line break or tab, or starts or ends with
    // whitespace. For example, Kim, "Jr" becomes "Kim, ""Jr""".
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                       value.contains(QLatin1Char('\t')) ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QByteArray WriteCsv(const std::vector<ContactValues>& entries)
{
    QString text = QStringLiteral("분류,이름,전화번호,휴대폰,우편번호,주소,상세주소\r\n");
    text.reserve(qsizetype(entries.size()) * 80);
    for (const ContactValues& e : entries) {
        for (const QString* v : {&e.unit, &e.name, &e.tel, &e.cell, &e.zip, &e.address1, &e.address2}) {
            if (v != &e.unit)
                text += QLatin1Char(',');
            text += CsvField(*v);
        }
        text += QLatin1String("\r\n");
    }
    // These three bytes are the UTF-8 byte order mark, which lets Excel read the text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace Contacts
