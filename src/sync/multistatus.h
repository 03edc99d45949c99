#pragma once
// A WebDAV multistatus answer (RFC 4918) read into plain values: the properties this program
// asks for, per response. Properties that came back in a propstat other than 200 are absent.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct DavResource {
    QString href;    // as the server wrote it
    int status = 0;  // a response-level status (sync-collection: 404 = removed)
    QString etag;    // getetag, quotes kept
    bool isCollection = false;
    bool isAddressBook = false;
    QString displayName;
    QString syncToken;
    QString principal;    // current-user-principal's href
    QStringList homeSet;  // addressbook-home-set's hrefs
    bool hasCard = false;
    QByteArray card;  // address-data as UTF-8
};

struct Multistatus {
    std::vector<DavResource> responses;
    QString syncToken;  // the top-level sync-token of a sync-collection answer
};

// Throws ESyncError(NotCardDav) when body is no multistatus.
Multistatus ParseMultistatus(const QByteArray& body);

// The status code of "HTTP/1.1 404 Not Found"; 0 when unreadable.
int StatusLineCode(const QString& line);
