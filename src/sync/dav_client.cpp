/*
 * Sends one HTTP request at a time with QNetworkAccessManager and blocks in a local event loop
 * until it finishes, following redirects itself up to a fixed number of hops. Every request
 * carries the account's timeout, and Basic credentials when a user name is set. TLS errors are
 * ignored only when the server certificate's host and fingerprint appear in the account's list.
 * Send turns network failures, 401 and refused certificates into ESyncError, and Failure does the
 * same for any other status a caller cannot use, with a Korean message from StatusText.
 */
#include "sync/dav_client.h"

#include "sync/sync_error.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QSslConfiguration>

namespace {

// Eight redirects are followed. A redirect answer after that comes back to the caller as it is.
constexpr int kMaxRedirects = 8;

QString Fingerprint(const QSslCertificate& cert)
{
    // The 32 digest bytes give 64 hex digits, joined in pairs as AB:CD:…, the form that
    // DavAccount::trusted stores.
    const QByteArray hex = cert.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (int i = 0; i < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

ESyncError NetworkFailure(QNetworkReply::NetworkError code, const QUrl& url, const QString& why)
{
    using K = ESyncError::Kind;
    const QString host = url.host();
    // The technical text in why is kept as the error's detail, while the message names only the
    // host.
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return ESyncError(K::HostNotFound,
                          QStringLiteral("서버 '%1'을(를) 찾을 수 없습니다. 주소를 확인하십시오").arg(host), why);
    case QNetworkReply::ConnectionRefusedError:
        return ESyncError(K::Unreachable, QStringLiteral("서버 '%1'에 연결할 수 없습니다 (연결 거부)").arg(host), why);
    case QNetworkReply::TimeoutError:
    // A timeout and a cancelled request both count as the server not answering.
    case QNetworkReply::OperationCanceledError:
        return ESyncError(K::Unreachable, QStringLiteral("서버 '%1'이(가) 응답하지 않습니다").arg(host), why);
    case QNetworkReply::SslHandshakeFailedError:
        return ESyncError(K::Certificate, QStringLiteral("서버 '%1'과(와) 보안 연결을 맺을 수 없습니다").arg(host),
                          why);
    default: return ESyncError(K::Unreachable, QStringLiteral("서버 '%1'과(와)의 연결이 끊어졌습니다").arg(host), why);
    }
}

}  // namespace

QString StatusText(int status)
{
    switch (status) {
    case 401: return QStringLiteral("사용자 이름 또는 비밀번호가 틀렸습니다");
    case 403: return QStringLiteral("서버가 이 작업을 허락하지 않습니다 (403)");
    case 404: return QStringLiteral("서버에 그 주소가 없습니다 (404)");
    case 405:
    // 405 and 501 both read as not CardDAV, with the code shown.
    case 501: return QStringLiteral("CardDAV 서버가 아닙니다 (%1)").arg(status);
    case 507: return QStringLiteral("서버의 저장 공간이 부족합니다 (507)");
    default: return QStringLiteral("서버가 요청을 처리하지 못했습니다 (%1)").arg(status);
    }
}

DavClient::DavClient(DavAccount account) : account_(std::move(account)), net_(std::make_unique<QNetworkAccessManager>())
{
    // Redirects come back to Send as ordinary answers, so Send can resend the same method, body
    // and headers to the new URL.
    net_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

DavClient::~DavClient() = default;

DavReply DavClient::Send(const QByteArray& method, const QUrl& start, const QByteArray& body, const DavHeaders& headers)
{
    QUrl url = start;
    for (int hop = 0;; ++hop) {
        // Each hop builds a fresh request and sets the credentials, timeout and caller's headers
        // again.
        QNetworkRequest request(url);
        request.setTransferTimeout(account_.timeoutMs);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        const QByteArray credentials = (account_.user + QLatin1Char(':') + account_.password).toUtf8();
        // With no user name, no Authorization header is sent at all.
        if (!account_.user.isEmpty())
            request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);

        QNetworkReply* reply = net_->sendCustomRequest(request, method, body);
        QString refused;  // the fingerprint of a certificate nobody vouched for
        // Runs inside loop.exec below, where url and refused, captured by reference, are still
        // alive. Only the first certificate of the chain, the server's own, is compared.
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>&) {
            const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
            // When the reply shows no chain there is no fingerprint. refused then becomes ?, so
            // the request is still refused.
            const QString fp = chain.isEmpty() ? QString() : Fingerprint(chain.first());
            // An entry is the host, a blank, then the fingerprint, so a certificate accepted for
            // one host is not accepted for another.
            if (!fp.isEmpty() && account_.trusted.contains(url.host() + QLatin1Char(' ') + fp))
                reply->ignoreSslErrors();
            else
                refused = fp.isEmpty() ? QStringLiteral("?") : fp;
        });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished would never emit finished again, so the loop is
        // skipped in that case.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The reply is released with deleteLater on every way out of this hop, throws included.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply,
                                                                       [](QNetworkReply* r) { r->deleteLater(); });

        // The error carries the host and the fingerprint, the two parts of an entry in the
        // account's list.
        if (!refused.isEmpty()) {
            ESyncError e(ESyncError::Kind::Certificate,
                         QStringLiteral("서버 '%1'의 인증서를 확인할 수 없습니다").arg(url.host()),
                         reply->errorString());
            e.host = url.host();
            e.fingerprint = refused;
            throw e;
        }
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No HTTP status means no answer arrived at all, so the network error decides the kind.
        if (!statusAttr.isValid())
            throw NetworkFailure(reply->error(), url, reply->errorString());

        DavReply r;
        r.status = statusAttr.toInt();
        r.body = reply->readAll();
        r.url = url;
        r.etag = reply->rawHeader("ETag");
        r.contentType = reply->rawHeader("Content-Type");
        // A 401 always throws, so no caller ever sees it as a status.
        if (r.status == 401)
            throw ESyncError(ESyncError::Kind::WrongPassword, StatusText(401), url.toString());
        const bool redirect =
            r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308;
        const QByteArray location = reply->rawHeader("Location");
        // A redirect without a Location, or one past the limit, is returned as the reply, with its
        // 3xx status.
        if (redirect && !location.isEmpty() && hop < kMaxRedirects) {
            // The Location is resolved against the current URL, so a relative one works.
            // fromEncoded keeps its percent escapes.
            url = url.resolved(QUrl::fromEncoded(location));
            continue;
        }
        return r;
    }
}

DavReply DavClient::SendXml(const QByteArray& method, const QUrl& url, int depth, const QByteArray& body)
{
    // Depth goes as a decimal header, for example Depth: 1.
    return Send(method, url, body,
                {{"Content-Type", "application/xml; charset=utf-8"}, {"Depth", QByteArray::number(depth)}});
}

ESyncError DavClient::Failure(const DavReply& reply, const QByteArray& method)
{
    using K = ESyncError::Kind;
    const QString detail =
        QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(method), reply.url.toString()).arg(reply.status);
    const K kind = reply.status == 405 || reply.status == 501 ? K::NotCardDav
                   : reply.status == 403                      ? K::Forbidden
                                                              : K::Server;
    return ESyncError(kind, StatusText(reply.status), detail);
}

Multistatus DavClient::Propfind(const QUrl& url, int depth, const QByteArray& body)
{
    const DavReply r = SendXml("PROPFIND", url, depth, body);
    // Parsing can still throw after a 207.
    if (r.status != 207)
        throw Failure(r, "PROPFIND");
    return ParseMultistatus(r.body);
}

Multistatus DavClient::Report(const QUrl& url, int depth, const QByteArray& body)
{
    const DavReply r = SendXml("REPORT", url, depth, body);
    if (r.status != 207)
        throw Failure(r, "REPORT");
    return ParseMultistatus(r.body);
}
