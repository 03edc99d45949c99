#pragma once
// A vCard and the address book's seven values, both ways, without losing the rest of the card.
//
//   VCard::Mapped m = VCard::ValuesOf(card);   // the seven values this program shows
//   VCard::Patch(card, edited);                // the card changed only where the values differ
//   QByteArray bytes = VCard::Write(card);     // every other property exactly as it came
//
// Patch is the one way this program changes a card it did not make (the CardDAV sync writes
// servers' cards back through it). It first maps the card as ValuesOf does, then touches only
// the properties behind the values that differ, and leaves every other property, parameter,
// group and line byte for byte as it was (EMAIL, PHOTO, NOTE, BDAY, X-..., item1.X-ABLabel):
//   name     FN (added when missing) gets the name; N gets it as its family name, its prefixes
//            and suffixes kept (N is added when missing, except in 4.0 cards).
//   tel      the TEL the telephone was read from gets the new number (a tel: URI stays one,
//   cell     " 내선 102" back to ";ext=102"); with no such TEL one is added (TYPE=VOICE or
//            TYPE=CELL); an emptied number removes its TEL.
//   zip, address1, address2
//            the ADR they were read from gets postal code, street (locality and region
//            emptied, since address1 held them joined) and extended address; PO box and
//            country stay. None: an ADR;TYPE=HOME is added. All parts empty: it is removed.
//   unit     the category it was read from (in CATEGORIES or X-GROUP-MEMBERSHIP) is replaced,
//            the other categories kept; none: a CATEGORIES is added; emptied: it is removed.
// Patching with the values ValuesOf gives changes nothing at all. Changed properties keep their
// group and parameters and are written in UTF-8 (quoted-printable ones stay quoted-printable).
//
// How a card is read (ValuesOf):
//   name     FN; else N's family and given name joined (Korean names without a blank); else
//            the organisation (ORG), for cards of companies.
//   tel/cell the first mobile number (TYPE cell, mobile, iphone, or an Apple label saying so),
//            the first other number; a fax or pager only when there is no other. A tel: URI's
//            extension is kept as Koreans write it: "02-123-4567 내선 102".
//   address  the first ADR with content: postal code; region, locality and street joined as
//            address1; the extended address as address2.
//   unit     the first category of CATEGORIES or X-GROUP-MEMBERSHIP that is not one of
//            Google's own groups ("* myContacts", "starred").
#include "formats/contact_values.h"
#include "formats/vcard.h"

namespace VCard {

struct Mapped {
    ContactValues values;
    // A property the values needed whose value cannot be decoded (bad quoted-printable, an
    // unknown character set): the values are then incomplete. Null when all went well.
    const Property* undecodable = nullptr;
};
Mapped ValuesOf(const Card& card);

void Patch(Card& card, const ContactValues& values);

// A new vCard 3.0 of the values (N, FN, TEL;TYPE=CELL, TEL;TYPE=VOICE, ADR;TYPE=HOME, CATEGORIES).
Card NewCard(const ContactValues& values);

}  // namespace VCard
