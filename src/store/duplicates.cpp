/*
 * Finds rows of an address list that look like the same person, and reduces phone numbers to
 * comparable digits. Groups makes keys from each named row: the name with its telephone digits,
 * with its mobile digits, and with its first address line. A row sharing a key with an earlier row
 * is joined to that row's group through Joins, and rows are finally collected by their root.
 */
#include "store/duplicates.h"

#include <QHash>
#include <numeric>

namespace {

// Rows joined by any shared key fall into one group.
struct Joins {
    std::vector<size_t> parent;
    explicit Joins(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t(0)); }
    // Path halving: each step points a row at its grandparent, so later lookups walk shorter
    // chains.
    size_t Root(size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(size_t a, size_t b)
    {
        a = Root(a);
        b = Root(b);
        // The smaller index always becomes the root, so a group's root is its lowest row.
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

}  // namespace

namespace Duplicates {

QString NumberKey(const QString& number)
{
    QString digits;
    const QString trimmed = number.trimmed();
    qsizetype i = 0;
    // "+82 10-1234-5678" gives "01012345678": the 0 stands for +82, and a 0 written after it, as
    // in "+82 (0)10", is skipped so both forms match.
    if (trimmed.startsWith(QStringLiteral("+82"))) {
        digits = QStringLiteral("0");
        i = 3;
        while (i < trimmed.size() && !trimmed[i].isDigit())
            ++i;
        if (i < trimmed.size() && trimmed[i] == u'0')
            ++i;
    }
    for (; i < trimmed.size(); ++i)
        if (trimmed[i] >= u'0' && trimmed[i] <= u'9')
            digits += trimmed[i];
    // "02-123" has five digits and yields empty text, so it joins no rows.
    return digits.size() >= 7 ? digits : QString();
}

std::vector<std::vector<size_t>> Groups(const AddressList& book)
{
    const size_t n = book.size();
    Joins joins(n);
    QHash<QString, size_t> first;  // key -> first row that has it
    first.reserve(qsizetype(n) * 2);
    const auto meet = [&](const QString& key, size_t row) {
        const auto it = first.constFind(key);
        if (it == first.constEnd())
            first.insert(key, row);
        else
            joins.Join(it.value(), row);
    };
    for (size_t row = 0; row < n; ++row) {
        const QString name = book.Text(row, AddressEntry::Name).trimmed();
        if (name.isEmpty())
            continue;
        // Both fields feed the same "n" keys, so a telephone number in one row matches the mobile
        // number of another row with the same name.
        for (const auto field : {AddressEntry::Tel, AddressEntry::Cell}) {
            const QString digits = NumberKey(book.Text(row, field));
            if (!digits.isEmpty())
                meet(QStringLiteral("n\x1f") + name + QChar(0x1f) + digits, row);
        }
        const QString address = book.Text(row, AddressEntry::Address1).simplified();
        if (!address.isEmpty())
            meet(QStringLiteral("a\x1f") + name + QChar(0x1f) + address, row);
    }
    std::vector<std::vector<size_t>> byRoot(n);
    for (size_t row = 0; row < n; ++row)
        byRoot[joins.Root(row)].push_back(row);
    std::vector<std::vector<size_t>> groups;
    for (auto& members : byRoot)  // a root is its group's first row, so groups come in book order
        if (members.size() > 1)
            groups.push_back(std::move(members));
    return groups;
}

}  // namespace Duplicates
