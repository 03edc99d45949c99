#pragma once
// A small WebDAV/CardDAV client: one request at a time, each waited for in a local event loop,
// so the caller reads like a script. Runs in whichever thread made it (the windows run it in a
// thread of its own). Basic authentication is sent with every request; redirects (301, 302,
// 307, 308, relative or not) are followed with the same method and body.
#include "sync/multistatus.h"
#include "sync/sync_error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

struct DavAccount {
    QString user;
    QString password;
    // SHA-256 fingerprints ("AB:CD:…") of certificates the user has said to trust, each
    // as host + " " + fingerprint.
    QStringList trusted;
    int timeoutMs = 30000;  // without a byte from the server this long, a request fails
};

struct DavReply {
    int status = 0;
    QByteArray body;
    QUrl url;         // where the answer came from, after redirects
    QByteArray etag;  // ETag header, quotes kept; empty when none
    QByteArray contentType;
};

using DavHeaders = QList<QPair<QByteArray, QByteArray>>;

class DavClient {
public:
    explicit DavClient(DavAccount account);
    ~DavClient();
    DavClient(const DavClient&) = delete;
    DavClient& operator=(const DavClient&) = delete;

    // Any answer with a status comes back; network failures, 401 and certificates nobody
    // trusts throw ESyncError.
    DavReply Send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                  const DavHeaders& headers = {});

    // PROPFIND/REPORT with an XML body; anything but 207 throws (the status decides the kind).
    Multistatus Propfind(const QUrl& url, int depth, const QByteArray& body);
    Multistatus Report(const QUrl& url, int depth, const QByteArray& body);
    // The same, handing back the reply for callers that judge the status themselves.
    DavReply SendXml(const QByteArray& method, const QUrl& url, int depth, const QByteArray& body);

    // The error of an answer that the caller cannot go on with.
    static ESyncError Failure(const DavReply& reply, const QByteArray& method);

private:
    DavAccount account_;
    std::unique_ptr<QNetworkAccessManager> net_;
};

// The Korean text for an HTTP status the user meets.
QString StatusText(int status);
