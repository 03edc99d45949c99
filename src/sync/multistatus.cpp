/*
 * Parses a WebDAV multistatus body with QXmlStreamReader into one DavResource per response, plus
 * the top-level sync token. The readers nest by element: each one reads children with
 * readNextStartElement until its own element ends, and skips whole anything it does not know. That
 * leaves the reader just past the element each reader was given. Property values count only when
 * they come from a propstat with a 2xx status.
 */
#include "sync/multistatus.h"

#include "sync/sync_error.h"

#include <QXmlStreamReader>

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString kCalServer = QStringLiteral("http://calendarserver.org/ns/");

bool Is(const QXmlStreamReader& x, const QString& ns, const char* name)
{
    // Matching is by namespace URI, so D:href, d:href or an unprefixed href in the DAV: namespace
    // all match.
    return x.namespaceUri() == ns && x.name() == QLatin1String(name);
}

// The hrefs inside the current element, up to its end.
QStringList ReadHrefs(QXmlStreamReader& x)
{
    QStringList hrefs;
    while (x.readNextStartElement()) {
        // Whitespace around each href is dropped. Any other child element is skipped whole.
        if (Is(x, kDav, "href"))
            hrefs << x.readElementText().trimmed();
        else
            x.skipCurrentElement();
    }
    return hrefs;
}

void ReadResourceType(QXmlStreamReader& x, DavResource& r)
{
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "collection"))
            r.isCollection = true;
        else if (Is(x, kCardDav, "addressbook"))
            r.isAddressBook = true;
        // The marker elements are empty, but skipping each one consumes it whole in any case.
        x.skipCurrentElement();
    }
}

// One prop element: its values go into into.
void ReadProp(QXmlStreamReader& x, DavResource& into)
{
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "getetag"))
            into.etag = x.readElementText().trimmed();
        else if (Is(x, kDav, "displayname"))
            into.displayName = x.readElementText().trimmed();
        else if (Is(x, kDav, "sync-token"))
            into.syncToken = x.readElementText().trimmed();
        else if (Is(x, kDav, "resourcetype"))
            ReadResourceType(x, into);
        else if (Is(x, kDav, "current-user-principal")) {
            const QStringList h = ReadHrefs(x);
            // Only the first href is used. With none, the principal is empty.
            into.principal = h.value(0);
        } else if (Is(x, kCardDav, "addressbook-home-set"))
            into.homeSet = ReadHrefs(x);
        else if (Is(x, kCardDav, "address-data")) {
            // For example, BEGIN:VCARD LF VERSION:3.0 LF is rewritten below with CR LF endings. A
            // card that already has any CR LF is left as it is.
            into.card = x.readElementText().toUtf8();
            // XML turns the card's CR LF into LF unless the server wrote the CR as &#13;.
            if (!into.card.contains("\r\n"))
                into.card.replace("\n", "\r\n");
            into.hasCard = true;
        } else
            x.skipCurrentElement();
    }
}

void ReadPropstat(QXmlStreamReader& x, DavResource& r)
{
    // Values gather in a separate resource, so those from a propstat with a failing status, such
    // as 404 Not Found, never reach r.
    DavResource found;
    int status = 200;  // a propstat without status is taken as found
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "prop"))
            ReadProp(x, found);
        else if (Is(x, kDav, "status"))
            status = StatusLineCode(x.readElementText());
        else
            x.skipCurrentElement();
    }
    // The status may come after the prop, so the values are kept or dropped only here, once the
    // whole propstat has been read.
    if (status / 100 != 2)
        return;
    // Only non-empty values overwrite and the flags are ORed, so several propstats in one response
    // add up.
    if (!found.etag.isEmpty())
        r.etag = found.etag;
    if (!found.displayName.isEmpty())
        r.displayName = found.displayName;
    if (!found.syncToken.isEmpty())
        r.syncToken = found.syncToken;
    if (!found.principal.isEmpty())
        r.principal = found.principal;
    if (!found.homeSet.isEmpty())
        r.homeSet = found.homeSet;
    r.isCollection |= found.isCollection;
    r.isAddressBook |= found.isAddressBook;
    if (found.hasCard) {
        r.card = found.card;
        r.hasCard = true;
    }
}

DavResource ReadResponse(QXmlStreamReader& x)
{
    // r.status is set only by a status directly inside the response, such as sync-collection sends
    // for a removed member. Propstat statuses never reach it.
    DavResource r;
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "href")) {
            const QString h = x.readElementText().trimmed();
            // Only the first href of a response is kept.
            if (r.href.isEmpty())
                r.href = h;
        } else if (Is(x, kDav, "propstat"))
            ReadPropstat(x, r);
        else if (Is(x, kDav, "status"))
            r.status = StatusLineCode(x.readElementText());
        else
            x.skipCurrentElement();
    }
    return r;
}

}  // namespace

int StatusLineCode(const QString& line)
{
    const QStringList parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // HTTP/1.1 207 Multi-Status gives 207. A line of fewer than two words, or a second word that
    // is not a number, gives 0.
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

Multistatus ParseMultistatus(const QByteArray& body)
{
    QXmlStreamReader x(body);
    Multistatus m;
    // A body whose root is not DAV:multistatus is not CardDAV at all.
    if (!x.readNextStartElement() || !Is(x, kDav, "multistatus"))
        throw ESyncError(ESyncError::Kind::NotCardDav, QStringLiteral("서버의 응답이 CardDAV 형식이 아닙니다"));
    // Only the response and sync-token children of the root are read. The sync-token is the one
    // that sync-collection returns.
    while (x.readNextStartElement()) {
        if (Is(x, kDav, "response"))
            m.responses.push_back(ReadResponse(x));
        else if (Is(x, kDav, "sync-token"))
            m.syncToken = x.readElementText().trimmed();
        else
            x.skipCurrentElement();
    }
    // An XML error ends the loop early, and it is reported only here, as a server error.
    if (x.hasError())
        throw ESyncError(ESyncError::Kind::Server, QStringLiteral("서버의 응답을 읽을 수 없습니다"), x.errorString());
    return m;
}
