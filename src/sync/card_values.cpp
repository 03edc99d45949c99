/*
 * Converts between the vCard bytes from the server and the address book's seven values, using only
 * the first card in the bytes. ValuesOf reads the values and Patched writes them back into the
 * parsed card. IsGroup recognises group cards, and NewCard builds a fresh card that carries a UID.
 */
#include "sync/card_values.h"

#include "formats/vcard.h"
#include "formats/vcard_contact.h"

namespace {

ContactValues ToContact(const AddressEntry& e)
{
    // The list is positional, so its order must match ContactValues' members, unit through
    // address2.
    return {e.unit, e.name, e.tel, e.cell, e.zip, e.address1, e.address2};
}

std::optional<VCard::Card> FirstCard(const QByteArray& bytes)
{
    std::optional<VCard::Document> doc = VCard::Read(bytes);
    if (!doc || doc->cards.empty())
        return std::nullopt;
    // Any later cards in the document are dropped, so Patched writes back a single card.
    return std::move(doc->cards.front());
}

}  // namespace

namespace SyncCards {

std::optional<AddressEntry> ValuesOf(const QByteArray& bytes)
{
    const std::optional<VCard::Card> card = FirstCard(bytes);
    if (!card)
        return std::nullopt;
    const ContactValues v = VCard::ValuesOf(*card).values;
    AddressEntry e;
    e.unit = v.unit, e.name = v.name, e.tel = v.tel, e.cell = v.cell;
    e.zip = v.zip, e.address1 = v.address1, e.address2 = v.address2;
    return e;
}

QByteArray Patched(const QByteArray& bytes, const AddressEntry& values)
{
    std::optional<VCard::Card> card = FirstCard(bytes);
    // Bytes that hold no readable card come back unchanged rather than emptied.
    if (!card)
        return bytes;
    VCard::Patch(*card, ToContact(values));
    return VCard::Write(*card);
}

bool IsGroup(const QByteArray& bytes)
{
    const std::optional<VCard::Card> card = FirstCard(bytes);
    if (!card)
        return false;
    // The value is trimmed and lowercased before the comparison, so GROUP and Group match as well.
    for (const char* name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"})
        if (const VCard::Property* kind = card->Find(name))
            if (kind->Value().trimmed().toByteArray().toLower() == "group")
                return true;
    return false;
}

QByteArray NewCard(const QString& uid, const AddressEntry& values)
{
    VCard::Card card = VCard::NewCard(ToContact(values));
    const VCard::Property id("UID", {}, VCard::Escape(uid).toUtf8());
    // After VERSION, where readers expect it.
    auto at = card.properties.begin();
    // When the first property is not VERSION, the UID goes first.
    if (at != card.properties.end() && at->Is("VERSION"))
        ++at;
    card.properties.insert(at, id);
    return VCard::Write(card);
}

}  // namespace SyncCards
