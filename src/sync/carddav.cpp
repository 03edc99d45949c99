/*
 * Carries out the CardDAV steps over the shared DavClient. Discovery walks from what the user
 * typed to the address books: the typed URL, the well-known address, the principal and its address
 * book home sets. Listing tries a sync-collection REPORT and falls back to a Depth 1 PROPFIND of
 * ETags. Fetching sends addressbook-multiget REPORTs in batches, and Put and Delete send
 * conditional requests and return the status for the caller to judge. Requests that have a
 * fallback go through SendXml and MultistatusOf, where a non-207 or unparseable answer becomes
 * none; the others throw ESyncError through Propfind or DavClient::Failure.
 */
#include "sync/carddav.h"

#include "sync/sync_error.h"

#include <QSet>

namespace {

using K = ESyncError::Kind;

// One Depth 0 request asks for all four properties, so it answers whichever stage the URL turns
// out to be: a book, a principal, or something that points to one.
const QByteArray kDiscoverProps =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop>"
    "<D:resourcetype/><D:displayname/><D:current-user-principal/><C:addressbook-home-set/>"
    "</D:prop></D:propfind>";

const QByteArray kEtagProps =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/></D:prop></D:propfind>";

// Makes a token or an href fit inside an XML element; for example, & becomes &amp;.
QByteArray Escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QUrl FromTyped(const QString& typed)
{
    QString text = typed.trimmed();
    if (!text.contains(QLatin1String("://")))
        text = QStringLiteral("https://") + text;
    QUrl url(text);
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

QString LastPart(const QUrl& url)
{
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // For /dav/books/work/ the name is work. With no path parts at all, the host stands in.
    return parts.isEmpty() ? url.host() : parts.last();
}

// The multistatus a request was answered with; none when the answer is anything else, or a
// body that is not one: the caller then goes another way.
std::optional<Multistatus> MultistatusOf(const DavReply& r)
{
    if (r.status != 207)
        return std::nullopt;
    try {
        // ParseMultistatus throws for a root that is not DAV:multistatus and for malformed XML;
        // here both mean none.
        return ParseMultistatus(r.body);
    } catch (const ESyncError&) {
        return std::nullopt;
    }
}

}  // namespace

QString HrefKey(const QString& href)
{
    return QUrl(href).path(QUrl::FullyDecoded);
}

std::vector<AddressBookInfo> CardDav::BooksIn(const QUrl& home)
{
    // Propfind throws on anything but 207, so a home set that cannot be listed fails the whole
    // discovery.
    const Multistatus m = client_.Propfind(home, 1, kDiscoverProps);
    std::vector<AddressBookInfo> books;
    for (const DavResource& r : m.responses) {
        if (!r.isAddressBook)
            continue;
        // Resolving against the home set turns relative or path-only hrefs into full URLs.
        const QUrl url = home.resolved(QUrl(r.href));
        books.push_back({url, r.displayName.isEmpty() ? LastPart(url) : r.displayName});
    }
    return books;
}

std::vector<AddressBookInfo> CardDav::Discover(const QString& typed)
{
    const QUrl start = FromTyped(typed);
    // A string that does not parse as a URL with a host fails before any request is sent.
    if (!start.isValid() || start.host().isEmpty())
        throw ESyncError(K::HostNotFound, QStringLiteral("서버 주소를 알아볼 수 없습니다: %1").arg(typed));

    // What the typed URL itself says; a server that answers no PROPFIND there may still
    // answer at its well-known address.
    auto ask = [&](const QUrl& url) -> std::optional<std::pair<QUrl, DavResource>> {
        // Uses SendXml rather than Propfind, because a non-207 answer here is a reason to look
        // elsewhere, not an error. Network failures, 401 and refused certificates still throw from
        // Send.
        const DavReply r = client_.SendXml("PROPFIND", url, 0, kDiscoverProps);
        const std::optional<Multistatus> m = MultistatusOf(r);
        if (!m)
            return std::nullopt;
        // The values of all responses are merged: the book flag is set if any response has it, and
        // each text value comes from the first response where it is not empty.
        DavResource merged;
        for (const DavResource& d : m->responses) {
            merged.isAddressBook |= d.isAddressBook;
            if (merged.displayName.isEmpty())
                merged.displayName = d.displayName;
            if (merged.principal.isEmpty())
                merged.principal = d.principal;
            if (merged.homeSet.isEmpty())
                merged.homeSet = d.homeSet;
        }
        // Returns the URL that answered, after redirects, so later relative hrefs resolve against
        // where the server actually is.
        return std::make_pair(r.url, merged);
    };

    std::optional<std::pair<QUrl, DavResource>> here = ask(start);
    // When the typed URL is itself an address book, that one book is the whole result.
    if (here && here->second.isAddressBook)
        return {{here->first, here->second.displayName.isEmpty() ? LastPart(here->first) : here->second.displayName}};
    // The well-known address is asked when the typed URL gave no multistatus, or gave one that
    // names neither a principal nor a home set.
    if (!here || (here->second.principal.isEmpty() && here->second.homeSet.isEmpty())) {
        QUrl wellKnown = start;
        wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
        wellKnown.setQuery(QString());
        // Its answer is taken when it names a principal or a home set, or when the typed URL gave
        // nothing at all. Otherwise the typed URL's answer stands.
        if (auto there = ask(wellKnown);
            there && (!there->second.principal.isEmpty() || !there->second.homeSet.isEmpty() || !here))
            here = there;
    }
    if (!here)
        throw ESyncError(K::NotCardDav, QStringLiteral("'%1'은(는) CardDAV 서버가 아닙니다").arg(start.toString()));

    QUrl base = here->first;
    QStringList homes = here->second.homeSet;
    // The principal is asked only when no home set came back directly. If the principal gives no
    // multistatus, homes stays empty.
    if (homes.isEmpty() && !here->second.principal.isEmpty()) {
        const QUrl principal = base.resolved(QUrl(here->second.principal));
        if (auto p = ask(principal)) {
            homes = p->second.homeSet;
            base = p->first;
        }
    }
    std::vector<AddressBookInfo> books;
    // A book reached through two home sets is listed once, judged by its full URL string.
    QSet<QString> seen;
    for (const QString& home : homes)
        for (const AddressBookInfo& b : BooksIn(base.resolved(QUrl(home))))
            if (!seen.contains(b.url.toString())) {
                seen.insert(b.url.toString());
                books.push_back(b);
            }
    // When nothing at all points to books, the server is not CardDAV. A principal or home set with
    // no books means the user has none.
    if (books.empty() && homes.isEmpty() && here->second.principal.isEmpty())
        throw ESyncError(K::NotCardDav, QStringLiteral("'%1'은(는) CardDAV 서버가 아닙니다").arg(start.toString()));
    if (books.empty())
        throw ESyncError(K::NoAddressBook, QStringLiteral("서버에 이 사용자의 주소록이 없습니다"));
    return books;
}

std::optional<BookListing> CardDav::SyncCollection(const QUrl& book, const QString& token)
{
    // An empty token gives an empty sync-token element, which asks for every member rather than
    // for changes.
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" +
        Escaped(token) +
        "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
    // None when not supported, the token refused (403, 409, 400), or a 500 on an unknown token.
    const std::optional<Multistatus> m = MultistatusOf(client_.SendXml("REPORT", book, 0, body));
    if (!m)
        return std::nullopt;
    BookListing listing;
    // Only a request without a token lists everything, so only then does a card missing from the
    // listing mean it is gone.
    listing.full = token.isEmpty();
    listing.token = m->syncToken;
    // The collection's own entry is recognised by its path, however the server spells it.
    const QString self = HrefKey(book.path());
    for (const DavResource& d : m->responses) {
        if (HrefKey(d.href) == self || d.isCollection)
            continue;
        // A member answered with 404 has been removed since the token.
        if (d.status == 404)
            listing.removed << d.href;
        else if (!d.etag.isEmpty())
            listing.cards.push_back({d.href, d.etag});
        else
            listing.cards.push_back({d.href, QString()});  // changed, ETag to be fetched
    }
    // A server that answers but hands back no new token is treated as having no sync-collection,
    // so List falls back.
    if (listing.token.isEmpty())
        return std::nullopt;
    return listing;
}

BookListing CardDav::ListEtags(const QUrl& book)
{
    const Multistatus m = client_.Propfind(book, 1, kEtagProps);
    BookListing listing;
    // A PROPFIND lists every card, so anything missing from it is gone. It gives no token for next
    // time.
    listing.full = true;
    const QString self = HrefKey(book.path());
    for (const DavResource& d : m.responses)
        if (HrefKey(d.href) != self && !d.isCollection)
            listing.cards.push_back({d.href, d.etag});
    return listing;
}

BookListing CardDav::List(const QUrl& book, const QString& token)
{
    // With a stored token, List first asks for changes. If that is refused, it asks for a full
    // sync-collection, which also yields a new token, and only then does a PROPFIND. A server
    // without sync-collection thus costs two REPORTs before the PROPFIND, or one when the token is
    // empty.
    if (!token.isEmpty())
        if (auto changes = SyncCollection(book, token))
            return *changes;
    if (auto all = SyncCollection(book, QString()))
        return *all;
    return ListEtags(book);
}

std::vector<FetchedCard> CardDav::FetchBatch(const QUrl& book, const QStringList& hrefs)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<C:addressbook-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                      "<D:prop><D:getetag/><C:address-data/></D:prop>";
    for (const QString& h : hrefs)
        body += "<D:href>" + Escaped(h) + "</D:href>";
    body += "</C:addressbook-multiget>";
    // Sent with a Depth 1 header. The hrefs are escaped because they go inside XML.
    const DavReply r = client_.SendXml("REPORT", book, 1, body);
    if (r.status == 404 && hrefs.size() > 1) {
        // A server that fails the whole batch for one missing card: halve until it is found.
        const qsizetype half = hrefs.size() / 2;
        std::vector<FetchedCard> cards = FetchBatch(book, hrefs.mid(0, half));
        for (FetchedCard& c : FetchBatch(book, hrefs.mid(half)))
            cards.push_back(std::move(c));
        return cards;
    }
    // A single href that gives 404 is a card that no longer exists, so it is left out rather than
    // treated as an error.
    if (r.status == 404)
        return {};
    if (r.status != 207)
        throw DavClient::Failure(r, "REPORT");
    std::vector<FetchedCard> cards;
    // Only responses that carry address data and no 4xx status of their own become cards. The card
    // bytes are moved out of the parsed reply.
    for (DavResource& d : ParseMultistatus(r.body).responses)
        if (d.hasCard && d.status / 100 != 4)
            cards.push_back({d.href, d.etag, std::move(d.card)});
    return cards;
}

std::vector<FetchedCard> CardDav::Fetch(const QUrl& book, const QStringList& hrefs, int batch)
{
    std::vector<FetchedCard> cards;
    cards.reserve(size_t(hrefs.size()));
    // For 450 hrefs and the default batch of 200, the requests hold 200, 200 and 50 hrefs. The
    // result may be shorter than hrefs when cards are gone.
    for (qsizetype i = 0; i < hrefs.size(); i += batch)
        for (FetchedCard& c : FetchBatch(book, hrefs.mid(i, batch)))
            cards.push_back(std::move(c));
    return cards;
}

CardDav::Written CardDav::Put(const QUrl& book, const QString& href, const QByteArray& card, const QString& ifMatch)
{
    DavHeaders headers{{"Content-Type", "text/vcard; charset=utf-8"}};
    // Without an ETag the card must not exist yet, so a card already at href makes the server
    // refuse instead of overwriting it. With an ETag the write happens only if the card still has
    // that ETag; otherwise the server answers 412.
    if (ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), ifMatch.toUtf8()));
    const DavReply r = client_.Send("PUT", Resolve(book, href), card, headers);
    // The status is returned without being judged. The new ETag comes from the response header and
    // may be empty.
    return {r.status, QString::fromUtf8(r.etag)};
}

int CardDav::Delete(const QUrl& book, const QString& href, const QString& ifMatch)
{
    DavHeaders headers;
    // Without an ETag the delete is unconditional.
    if (!ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-Match"), ifMatch.toUtf8()));
    // Only the status is returned. Network failures and 401 still throw from Send.
    return client_.Send("DELETE", Resolve(book, href), {}, headers).status;
}
