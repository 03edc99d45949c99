#pragma once
// What the book knows of the CardDAV server it is kept in step with, in tables of their own in
// address.db beside ADDRESS_LIST (so a backup carries them with the book). The tables are made
// only when the user sets up sync; a book without them behaves as it always did.
//
// Per linked entry: its num, the card's href and ETag, the card as the server last sent it and
// the seven values both sides last agreed on. An empty ETag marks a card sent to the server
// whose answer was never seen (the next sync looks for it before sending it again).
#include "store/address_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TSQLiteDatabase;

struct SyncAccount {
    QString server;  // what the user typed
    QString user;
    QString bookUrl;  // the address book's URL as discovered
    QString bookName;
    QString token;  // the last sync-token; empty before the first sync
};

struct SyncLink {
    qint64 num = 0;
    QString href;
    QString etag;
    QByteArray card;
    AddressEntry agreed;  // num unused
};

namespace SyncState {

// The seven values, in the order unit, name, tel, cell, zip, address1, address2.
QStringList Values(const AddressEntry& e);
AddressEntry FromValues(const QStringList& values);
bool SameValues(const AddressEntry& a, const AddressEntry& b);

bool IsSetUp();
std::optional<SyncAccount> Account();
// Makes the tables when missing and keeps account. Another server, user or address book than
// before starts over: links and token go (the book's entries stay).
void SetUp(const SyncAccount& account);
void SaveToken(const QString& token);
std::vector<SyncLink> Links();
// Every entry of the book, as the sync compares them.
std::vector<AddressEntry> Entries();

// Certificates the user has said to trust, as host + " " + SHA-256 fingerprint.
QStringList TrustedCertificates();
void Trust(const QString& host, const QString& fingerprint);

// Changes to the book and to the links in one transaction: all of them or none.
class Changes {
public:
    Changes();
    ~Changes();  // not committed: nothing stays
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    // A new entry with values, linked by link (whose num is set); returns the num.
    qint64 AddEntry(const AddressEntry& values, SyncLink link);
    // Writes now over the entry num while it still holds was (a user may be editing the book
    // while the sync runs); false, with nothing changed, when it no longer does.
    bool UpdateEntry(qint64 num, const AddressEntry& was, const AddressEntry& now);
    // Deletes the entry while it still holds was, and its link.
    bool DeleteEntry(qint64 num, const AddressEntry& was);
    void SaveLink(const SyncLink& link);
    void DropLink(qint64 num);
    void Commit();

private:
    std::unique_ptr<TSQLiteDatabase> db_;
    bool done_ = false;
};

}  // namespace SyncState
