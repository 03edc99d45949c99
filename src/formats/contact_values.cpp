/*
 * Helpers that every contacts format uses to make the seven values. They join names and address
 * parts, tell phone labels and Google's system groups apart, and keep in Phones the first number
 * of each kind as a reader feeds it values in order.
 */
#include "formats/contact_values.h"

#include <QStringList>

namespace Contacts {

namespace {

// Checks five code point ranges. A QChar is one UTF-16 unit, so a character outside the Basic
// Multilingual Plane comes as a surrogate and never matches.
bool IsHangulOrHan(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F) ||
           (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

}  // namespace

QString JoinName(const QString& family, const QString& given)
{
    if (family.isEmpty())
        return given;
    if (given.isEmpty())
        return family;
    // Only the last letter of the family name and the first of the given name decide, so "Kim" +
    // "철수" keeps the space.
    const bool tight = IsHangulOrHan(family.back()) && IsHangulOrHan(given.front());
    return tight ? family + given : family + QLatin1Char(' ') + given;
}

QString JoinAddress(const QString& region, const QString& locality, const QString& street)
{
    QString line;
    for (const QString* p : {&region, &locality, &street}) {
        if (p->isEmpty())
            continue;
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        line += *p;
    }
    return line;
}

bool IsSystemGroup(QStringView group)
{
    return group.startsWith(QLatin1String("* ")) || group == QLatin1String("myContacts") ||
           group == QLatin1String("starred");
}

bool IsMobileLabel(const QString& label)
{
    const QString l = label.toLower();
    return l.contains(QLatin1String("mobile")) || l.contains(QLatin1String("cell")) ||
           l.contains(QStringLiteral("휴대")) || l.contains(QStringLiteral("핸드폰")) ||
           l.contains(QStringLiteral("iphone"));
}

bool IsFaxLabel(const QString& label)
{
    const QString l = label.toLower();
    return l.contains(QLatin1String("fax")) || l.contains(QLatin1String("pager")) || l.contains(QStringLiteral("팩스"));
}

void Phones::Add(const QString& value, bool mobile, bool isFax, int from)
{
    if (value.isEmpty())
        return;
    // Mobile is tested first, so a value flagged both mobile and fax lands in cell.
    QString& slot = mobile ? cell : isFax ? fax : tel;
    int& slotFrom = mobile ? cellFrom : isFax ? faxFrom : telFrom;
    // The first value of each kind wins and later ones are dropped; from is stored only with the
    // value it came with.
    if (slot.isEmpty()) {
        slot = value;
        slotFrom = from;
    }
}

}  // namespace Contacts
