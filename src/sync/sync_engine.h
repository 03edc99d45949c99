#pragma once
// Two-way sync of the address book with one CardDAV address book.
//
// Prepare reads both sides and writes nothing: the server's listing (sync-collection from the
// stored token, else an ETag listing), the cards that changed (only those), the book's entries
// and the links. It pairs unlinked entries with unlinked cards of the same person (same name,
// and the same telephone or mobile digits or the same first address line). A first sync is
// shown to the user (linked, coming in, going out) before Apply writes anything.
//
// Apply writes: the server's changes into the book in one transaction, then the book's changes
// to the server one card at a time (new cards with If-None-Match: *, changes and deletions with
// If-Match), each followed by its link. A 412 fetches the card and merges again, field by field
// against the values both sides last agreed on; where both changed a field, the book's value
// stays and the report names it. Deleted on one side and changed on the other: the change is
// kept and the deleted side gets it back. A sync broken off half-way leaves each side in a state
// it really had; the token is kept only when all went through, so the next sync finishes.
#include "store/sync_state.h"
#include "sync/carddav.h"

#include <QStringList>
#include <functional>
#include <map>
#include <vector>

struct SyncConflict {
    QString name;         // the entry's name
    QString field;        // "전화번호", ...
    QString bookValue;    // kept
    QString serverValue;  // replaced
};

struct SyncReport {
    int linked = 0;  // pairs found by a first sync
    int newIn = 0, changedIn = 0, deletedIn = 0;
    int newOut = 0, changedOut = 0, deletedOut = 0;
    int merged = 0;        // written after a field-by-field merge
    QStringList restored;  // kept after deletion on the other side, as "이름"
    std::vector<SyncConflict> conflicts;
    QStringList refused;     // "이름: why"
    QStringList unreadable;  // cards whose values could not be read (left alone)

    bool Nothing() const;
    // A few lines in Korean: totals first, then each conflict, restoration and refusal.
    QStringList Lines() const;
};

struct FetchedValues {
    FetchedCard card;
    AddressEntry values;
};

// What Prepare found; a plain value that Apply takes (also in another thread).
struct SyncPlan {
    SyncAccount account;
    bool first = false;  // nothing linked yet: ask before writing
    QString token;       // to keep once everything is through
    std::vector<SyncLink> links;
    std::map<qint64, AddressEntry> entries;         // the book by num
    std::map<QString, FetchedValues> fetched;       // changed cards by HrefKey
    QStringList removed;                            // HrefKeys gone from the server
    std::vector<std::pair<qint64, QString>> pairs;  // (num, HrefKey) matched this time
    std::vector<qint64> out;                        // unlinked entries to send
    std::vector<QString> in;                        // unlinked cards to take in (HrefKeys)
    QStringList unreadable;
};

class SyncEngine {
public:
    // The account, links and book are read from the address book; password and trusted
    // certificates come in account.
    explicit SyncEngine(const DavAccount& account);

    using Progress = std::function<void(const QString& what, int done, int total)>;
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    SyncPlan Prepare();
    SyncReport Apply(const SyncPlan& plan);
    // Prepare and Apply in one, for later syncs and for callers that confirmed beforehand.
    SyncReport Run();

private:
    void Report(const QString& what, int done, int total) const;
    void TakeIn(const SyncPlan& plan, SyncReport& report);
    void SendOut(const SyncPlan& plan, SyncReport& report);
    // Writes values into the linked card (a 412 fetches and merges again); false when the
    // card is gone from the server.
    bool WriteCard(SyncLink& link, const AddressEntry& book, AddressEntry values, SyncReport& report);
    // Sends a new card (base patched with values, or a new one) with If-None-Match: *; false,
    // with the reason in the report, when the server refuses it (the next sync tries again).
    bool CreateCard(qint64 num, const AddressEntry& values, const QByteArray& base, QString href, SyncReport& report);
    std::optional<FetchedValues> FetchOne(const QString& href);
    QString TokenAfterOwnWrites(const QString& token);
    int DeleteCard(const SyncLink& link);  // with If-Match; the status

    DavClient client_;
    CardDav dav_;
    QUrl book_;
    Progress progress_;
    bool wrote_ = false;  // something was written to the server in this Apply
};

// The Korean name of a field of the seven, by its index in SyncState::Values.
QString FieldLabel(int index);
// Same person: same name (blanks aside), and the same telephone or mobile digits or the same
// first address line.
bool SamePerson(const AddressEntry& a, const AddressEntry& b);
// Three-way merge: per field, the side that changed from base; where both changed differently,
// book's value, and a conflict for it.
AddressEntry Merge(const AddressEntry& base, const AddressEntry& book, const AddressEntry& server,
                   std::vector<SyncConflict>* conflicts);
