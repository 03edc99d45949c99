/*
 * Maps a vCard to the seven contact values the address book keeps, and writes changed values back
 * into the card by touching only the properties those values came from. Map walks the properties
 * once and records in Sources the index of each property a value was taken from (for categories,
 * the comma part too). ValuesOf returns that result alone. Patch runs Map on the very card it
 * changes, so the recorded indices fit that card. It then edits those properties in place, queues
 * removals and new properties, and applies both only at the end. NewCard builds a 3.0 card from
 * the same properties Patch would add. Values are handled as escaped vCard text: Text keeps
 * escapes, SplitEscaped and EscapedParts undo them per part, and Escape and JoinEscaped put them
 * back before SetText.
 */
#include "formats/vcard_contact.h"

#include <algorithm>
#include <map>

namespace VCard {

namespace {

using namespace Contacts;

// Where each of the seven values was read from: indices into the card's properties (-1: none).
struct Sources {
    // An index left at -1 means no property gave that value, so Patch adds a new property instead
    // of editing one.
    int fn = -1, n = -1, tel = -1, cell = -1, adr = -1, category = -1;
    // Example: for CATEGORIES:,Work the empty first part is skipped and Work is taken, so
    // categoryPart is 1 and Patch replaces or removes only that part.
    int categoryPart = 0;  // which of the comma-separated categories
};

// Lower-cased so that a label in group ITEM2 still matches item2.TEL.
QString GroupKey(const Property& p)
{
    return QString::fromUtf8(p.Group()).toLower();
}

// " 내선 " is how a Korean writes an extension; a tel: URI writes it ";ext=".
const QString kExtension = QStringLiteral(" 내선 ");

// A telephone number of a TEL value: the tel: URI's scheme and parameters dropped, its
// extension kept readable.
QString NumberOf(const Property& p, const QString& text)
{
    // Escapes are undone before the tel: test, and the URI form is recognised either by VALUE=uri
    // or by the scheme itself. Example: "tel:+82-2-555-1234;ext=12" gives "+82-2-555-1234"
    // followed by kExtension and "12"; other URI parameters are dropped, and an empty ext= adds
    // nothing.
    QString number = Unescape(text);
    if (!p.IsUri() && !number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        return number;
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        number = number.mid(4);
    const QStringList parts = number.split(QLatin1Char(';'));
    number = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].startsWith(QLatin1String("ext="), Qt::CaseInsensitive) && parts[i].size() > 4)
            number += kExtension + parts[i].mid(4);
    return number;
}

// The other way: a number as a tel: URI.
QString TelUri(const QString& number)
{
    // Example: "02 555 1234" then kExtension then "12" gives "tel:02-555-1234;ext=12"; inner
    // blanks become hyphens, and a number without kExtension gets no ;ext=.
    QString n = number;
    QString ext;
    const qsizetype at = n.indexOf(kExtension);
    if (at >= 0) {
        ext = n.mid(at + kExtension.size()).trimmed();
        n = n.left(at);
    }
    n = n.trimmed();
    n.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("tel:") + n + (ext.isEmpty() ? QString() : QStringLiteral(";ext=") + ext);
}

// The properties the seven values are read from.
enum class Kind { Other, Fn, N, Org, Tel, Adr, Categories, GroupMembership };

Kind KindOf(const Property& p)
{
    // The first entry whose name matches wins; Is compares the name without letter case and
    // without the group, so item1.TEL counts as Tel.
    static const std::pair<const char*, Kind> kinds[] = {{"TEL", Kind::Tel},
                                                         {"N", Kind::N},
                                                         {"FN", Kind::Fn},
                                                         {"ADR", Kind::Adr},
                                                         {"CATEGORIES", Kind::Categories},
                                                         {"ORG", Kind::Org},
                                                         {"X-GROUP-MEMBERSHIP", Kind::GroupMembership}};
    for (const auto& [name, kind] : kinds)
        if (p.Is(name))
            return kind;
    return Kind::Other;
}

Mapped Map(const Card& card, Sources& from)
{
    Mapped m;
    // Apple's labels of grouped properties: item2.X-ABLabel:_$!<Mobile>!$_ names item2.TEL.
    std::map<QString, QString> labels;
    // Labels are gathered in a pass of their own because a label line may come after the TEL it
    // names; only grouped labels that decode count, and a later label of the same group replaces
    // an earlier one.
    for (const Property& p : card.properties)
        if (!p.Group().isEmpty() && p.Is("X-ABLABEL"))
            if (auto text = p.Text())
                labels[GroupKey(p)] = *text;

    ContactValues& e = m.values;
    QString fn, family, given, org;
    bool haveFn = false, haveN = false, haveOrg = false, haveAdr = false, haveCategory = false;
    Phones phones;
    for (int index = 0; index < int(card.properties.size()); ++index) {
        const Property& p = card.properties[size_t(index)];
        const Kind kind = KindOf(p);
        if (kind == Kind::Other)
            continue;
        const bool optional = kind == Kind::Org || kind == Kind::GroupMembership;
        const std::optional<QString> text = p.Text();
        // An undecodable FN, N, TEL, ADR or CATEGORIES stops at once: undecodable points into
        // card.properties, and name, numbers and the rest of the values are returned without being
        // set.
        if (!text) {
            if (optional)
                continue;  // read for the first time by this version: never a reason to refuse a card
            m.undecodable = &p;
            return m;
        }
        // Only the first non-empty FN is used; an empty FN leaves haveFn false, so a later FN can
        // still give the name.
        if (kind == Kind::Fn && !haveFn) {
            fn = Unescape(*text);
            haveFn = !fn.isEmpty();
            if (haveFn)
                from.fn = index;
        } else if (kind == Kind::N && !haveN) {
            // The first N is taken even when empty: family from part 0, given from part 1; a
            // missing part gives empty text.
            const auto parts = EscapedParts(*text, u';');
            family = PartText(parts.value(0));
            given = PartText(parts.value(1));
            haveN = true;
            from.n = index;
        } else if (kind == Kind::Org && !haveOrg) {
            // Blank ORG parts are dropped and the rest joined with a space: "Acme;;Sales" gives
            // "Acme Sales".
            QStringList parts;
            for (const QStringView part : EscapedParts(*text, u';'))
                if (const QString trimmed = PartText(part).trimmed(); !trimmed.isEmpty())
                    parts << trimmed;
            org = parts.join(QLatin1Char(' '));
            haveOrg = !org.isEmpty();
        } else if (kind == Kind::Tel) {
            const QString number = NumberOf(p, *text);
            const auto label = p.Group().isEmpty() ? labels.end() : labels.find(GroupKey(p));
            const bool labelled = label != labels.end();
            const bool mobile = p.HasType("cell") || p.HasType("mobile") || p.HasType("iphone") ||
                                (labelled && IsMobileLabel(label->second));
            const bool fax =
                !mobile && (p.HasType("fax") || p.HasType("pager") || (labelled && IsFaxLabel(label->second)));
            phones.Add(number, mobile, fax, index);
        } else if (kind == Kind::Adr && !haveAdr) {
            // ADR parts read: 1 extended, 2 street, 3 locality, 4 region, 5 postal code; PO box
            // (0) and country (6) are not read, and an ADR with only those is skipped so a later
            // ADR can be used.
            const auto parts = EscapedParts(*text, u';');
            const QString extended = PartText(parts.value(1)), street = PartText(parts.value(2)),
                          locality = PartText(parts.value(3)), region = PartText(parts.value(4)),
                          code = PartText(parts.value(5));
            if (extended.isEmpty() && street.isEmpty() && locality.isEmpty() && region.isEmpty() && code.isEmpty())
                continue;
            e.zip = code;
            e.address1 = JoinAddress(region, locality, street);
            e.address2 = extended;
            haveAdr = true;
            from.adr = index;
        } else if ((kind == Kind::Categories || kind == Kind::GroupMembership) && !haveCategory) {
            // The first non-empty category that is not a system group is taken; CATEGORIES keeps
            // its spacing as written, X-GROUP-MEMBERSHIP is trimmed, and both share haveCategory,
            // so whichever comes first wins.
            const auto categories = EscapedParts(*text, u',');
            for (int c = 0; c < int(categories.size()); ++c) {
                const QString written = PartText(categories[c]);
                const QString category = written.trimmed();
                if (!category.isEmpty() && !IsSystemGroup(category)) {
                    e.unit = kind == Kind::Categories ? written : category;
                    haveCategory = true;
                    from.category = index;
                    from.categoryPart = c;
                    break;
                }
            }
        }
    }
    // FN wins over N; the organisation gives the name only when both leave it blank.
    e.name = haveFn ? fn : JoinName(family, given);
    if (e.name.trimmed().isEmpty() && haveOrg)
        e.name = org;  // a company's card
    e.cell = phones.cell;
    e.tel = phones.Tel();
    from.cell = phones.cellFrom;
    from.tel = phones.TelFrom();
    return m;
}

// text must already carry its escapes; the property gets no group and no CHARSET, its bytes being
// UTF-8.
Property NewProperty(const char* name, const std::vector<Parameter>& parameters, const QString& text)
{
    return Property(name, parameters, text.toUtf8());
}

// The inverse of SplitEscaped: ["Kim, Lee", "x"] joined at ';' gives "Kim\, Lee;x".
QString JoinEscaped(const QStringList& parts, QChar separator)
{
    QStringList escaped;
    for (const QString& part : parts)
        escaped << Escape(part);
    return escaped.join(separator);
}

// Keeps the form the number had: a value with VALUE=uri or starting with tel: is written as a tel:
// URI, any other as escaped plain text.
void SetNumber(Property& p, const QString& number)
{
    const std::optional<QString> old = p.Text();
    const bool uri = p.IsUri() || (old && old->startsWith(QLatin1String("tel:"), Qt::CaseInsensitive));
    p.SetText(uri ? TelUri(number) : Escape(number));
}

}  // namespace

Mapped ValuesOf(const Card& card)
{
    Sources from;
    return Map(card, from);
}

void Patch(Card& card, const ContactValues& values)
{
    // Map runs again on this card so that the recorded indices fit its current properties; equal
    // values leave every property untouched.
    Sources from;
    const Mapped mapped = Map(card, from);
    const ContactValues& old = mapped.values;
    if (old == values)
        return;
    const bool v21 = card.Version() == "2.1";
    // Removals wait until the end, since erasing a property at once would shift the indices still
    // recorded in from.
    std::vector<int> removed;  // indices of properties to drop, removed at the end
    std::vector<Property> added;

    if (values.name != old.name) {
        const QString name = Escape(values.name);
        // Falls back to the first FN or N when Map recorded none, e.g. when the only FN is empty.
        Property* fn = from.fn >= 0 ? &card.properties[size_t(from.fn)] : card.Find("FN");
        Property* n = from.n >= 0 ? &card.properties[size_t(from.n)] : card.Find("N");
        if (n) {
            // N is padded to five parts; the whole name goes into the family part and given and
            // additional names are cleared, while prefix and suffix stay.
            QStringList parts = SplitEscaped(n->Text().value_or(QString()), QLatin1Char(';'));
            while (parts.size() < 5)
                parts << QString();
            parts[0] = values.name;
            parts[1].clear();
            parts[2].clear();
            n->SetText(JoinEscaped(parts, QLatin1Char(';')));
        } else if (card.Version() != "4.0") {
            added.push_back(NewProperty("N", {}, name + QStringLiteral(";;;;")));
        }
        if (fn)
            fn->SetText(name);
        else
            added.push_back(NewProperty("FN", {}, name));
    }

    // A recorded TEL whose number is emptied is removed, otherwise rewritten in its own form; a
    // new number goes into a new TEL, typed by a bare parameter in 2.1 and by TYPE= otherwise.
    auto patchNumber = [&](const QString& now, const QString& before, int index, const char* type) {
        if (now == before)
            return;
        if (index >= 0) {
            if (now.isEmpty())
                removed.push_back(index);
            else
                SetNumber(card.properties[size_t(index)], now);
        } else if (!now.isEmpty()) {
            added.push_back(v21 ? NewProperty("TEL", {{QByteArray(), type}}, Escape(now))
                                : NewProperty("TEL", {{"TYPE", type}}, Escape(now)));
        }
    };
    patchNumber(values.cell, old.cell, from.cell, "CELL");
    patchNumber(values.tel, old.tel, from.tel, "VOICE");

    if (values.zip != old.zip || values.address1 != old.address1 || values.address2 != old.address2) {
        if (from.adr >= 0) {
            Property& adr = card.properties[size_t(from.adr)];
            // Padded to seven parts; address1 goes into the street and locality and region are
            // cleared, because Map joins all three into address1; PO box and country stay.
            QStringList parts = SplitEscaped(adr.Text().value_or(QString()), QLatin1Char(';'));
            while (parts.size() < 7)
                parts << QString();
            if (values.address1 != old.address1) {
                parts[2] = values.address1;
                parts[3].clear();
                parts[4].clear();
            }
            if (values.address2 != old.address2)
                parts[1] = values.address2;
            if (values.zip != old.zip)
                parts[5] = values.zip;
            // The ADR is removed only when all seven parts are empty, PO box and country included.
            bool empty = true;
            for (const QString& part : parts)
                empty = empty && part.isEmpty();
            if (empty)
                removed.push_back(from.adr);
            else
                adr.SetText(JoinEscaped(parts, QLatin1Char(';')));
        } else if (!values.zip.isEmpty() || !values.address1.isEmpty() || !values.address2.isEmpty()) {
            // Example: address2 "Apt 3", address1 "Main St", zip "123" give ";Apt 3;Main
            // St;;;123;", seven parts with PO box, locality, region and country empty.
            const QString text = QLatin1Char(';') + Escape(values.address2) + QLatin1Char(';') +
                                 Escape(values.address1) + QStringLiteral(";;;") + Escape(values.zip) +
                                 QLatin1Char(';');
            added.push_back(v21 ? NewProperty("ADR", {{QByteArray(), "HOME"}}, text)
                                : NewProperty("ADR", {{"TYPE", "HOME"}}, text));
        }
    }

    if (values.unit != old.unit) {
        if (from.category >= 0) {
            Property& p = card.properties[size_t(from.category)];
            QStringList parts = SplitEscaped(p.Text().value_or(QString()), QLatin1Char(','));
            // categoryPart indexes the same comma split Map used; an empty unit removes that part,
            // and a property left with no parts is removed.
            if (values.unit.isEmpty())
                parts.removeAt(from.categoryPart);
            else
                parts[from.categoryPart] = values.unit;
            if (parts.isEmpty())
                removed.push_back(from.category);
            else
                p.SetText(JoinEscaped(parts, QLatin1Char(',')));
        } else if (!values.unit.isEmpty()) {
            added.push_back(NewProperty("CATEGORIES", {}, Escape(values.unit)));
        }
    }

    // Erased from the highest index down so that each erase leaves the lower indices still valid;
    // new properties then go to the end of the card.
    std::sort(removed.begin(), removed.end());
    for (auto r = removed.rbegin(); r != removed.rend(); ++r)
        card.properties.erase(card.properties.begin() + *r);
    for (Property& p : added)
        card.properties.push_back(std::move(p));
}

Card NewCard(const ContactValues& values)
{
    // What Patch adds to a card of only VERSION, N and FN, written out directly.
    Card card;
    // At most seven properties are added.
    card.properties.reserve(8);
    const QByteArray name = Escape(values.name).toUtf8();
    // The order Patch would append: N with the name in its family part, FN, TEL CELL, TEL VOICE,
    // ADR HOME, CATEGORIES; N and FN are written even for an empty name.
    card.properties.emplace_back("VERSION", std::vector<Parameter>{}, "3.0");
    card.properties.emplace_back("N", std::vector<Parameter>{}, name + ";;;;");
    card.properties.emplace_back("FN", std::vector<Parameter>{}, name);
    if (!values.cell.isEmpty())
        card.properties.emplace_back("TEL", std::vector<Parameter>{{"TYPE", "CELL"}}, Escape(values.cell).toUtf8());
    if (!values.tel.isEmpty())
        card.properties.emplace_back("TEL", std::vector<Parameter>{{"TYPE", "VOICE"}}, Escape(values.tel).toUtf8());
    if (!values.zip.isEmpty() || !values.address1.isEmpty() || !values.address2.isEmpty()) {
        const QString text = QLatin1Char(';') + Escape(values.address2) + QLatin1Char(';') + Escape(values.address1) +
                             QStringLiteral(";;;") + Escape(values.zip) + QLatin1Char(';');
        card.properties.emplace_back("ADR", std::vector<Parameter>{{"TYPE", "HOME"}}, text.toUtf8());
    }
    if (!values.unit.isEmpty())
        card.properties.emplace_back("CATEGORIES", std::vector<Parameter>{}, Escape(values.unit).toUtf8());
    return card;
}

}  // namespace VCard
