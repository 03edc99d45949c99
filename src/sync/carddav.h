#pragma once
// The CardDAV operations of a sync (RFC 6352, RFC 6578, RFC 6764) over one DavClient:
// finding the user's address books, listing what changed, fetching cards, writing them.
#include "sync/dav_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

struct AddressBookInfo {
    QUrl url;
    QString name;  // displayname, or the last part of the path when it has none
};

struct CardRef {
    QString href;
    QString etag;
};

struct FetchedCard {
    QString href;
    QString etag;
    QByteArray card;
};

// What the server reports for a book: with full, every card there is (anything not listed is
// gone); otherwise only what changed since the token, and what was removed.
struct BookListing {
    bool full = false;
    std::vector<CardRef> cards;
    QStringList removed;
    QString token;  // to give next time; empty when the server keeps none
};

// The same resource however the server spells its href (escaped or not, with host or not).
QString HrefKey(const QString& href);

class CardDav {
public:
    explicit CardDav(DavClient& client) : client_(client) { }

    // From a host name, a server URL or an address book's URL to the user's address books.
    // Throws ESyncError: NotCardDav when nothing there speaks CardDAV, NoAddressBook when the
    // user has none.
    std::vector<AddressBookInfo> Discover(const QString& typed);

    // Changes since token (empty: everything) through sync-collection; where the server has
    // none or refuses the token, a full listing of ETags instead.
    BookListing List(const QUrl& book, const QString& token);
    // Only sync-collection from token: none where the server has none or refuses the token.
    std::optional<BookListing> SyncCollection(const QUrl& book, const QString& token);
    // Every card in the book with its ETag (PROPFIND, Depth 1).
    BookListing ListEtags(const QUrl& book);

    // The cards at hrefs, fetched by addressbook-multiget in batches. Cards the server no
    // longer has are left out of the result.
    std::vector<FetchedCard> Fetch(const QUrl& book, const QStringList& hrefs, int batch = 200);

    struct Written {
        int status = 0;  // 2xx written; 412 changed meanwhile; 404 gone
        QString etag;    // empty when the server sent none
    };
    // ifMatch empty: a new card (If-None-Match: *).
    Written Put(const QUrl& book, const QString& href, const QByteArray& card, const QString& ifMatch);
    int Delete(const QUrl& book, const QString& href, const QString& ifMatch);

    QUrl Resolve(const QUrl& book, const QString& href) const { return book.resolved(QUrl(href)); }

private:
    std::vector<FetchedCard> FetchBatch(const QUrl& book, const QStringList& hrefs);
    std::vector<AddressBookInfo> BooksIn(const QUrl& home);

    DavClient& client_;
};
