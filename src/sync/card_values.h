#pragma once
// The sync's view of a card: the address book's seven values read from it, and the card
// written back with changed values, every other property as the server sent it.
#include "store/address_store.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace SyncCards {

// The seven values of the first card in bytes; none when the bytes hold no readable card.
std::optional<AddressEntry> ValuesOf(const QByteArray& card);
// card with values patched in; only the properties behind a changed value are touched.
QByteArray Patched(const QByteArray& card, const AddressEntry& values);
// A card that stands for a group of contacts (KIND:group, Apple's X-ADDRESSBOOKSERVER-KIND).
bool IsGroup(const QByteArray& card);
// A new vCard 3.0 of values with uid.
QByteArray NewCard(const QString& uid, const AddressEntry& values);

}  // namespace SyncCards
