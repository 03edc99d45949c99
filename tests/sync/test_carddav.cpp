// The CardDAV client against real servers started here: finding the address book from what a
// user types, each failure the settings dialog must name, listing changes, fetching, safe writes,
// and a self-signed certificate.
#include "davserver.h"
#include "sync/carddav.h"
#include "sync/sync_error.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using testsupport::DavServer;
using K = ESyncError::Kind;

namespace {

// Builds a minimal vCard 3.0 with CRLF line ends. The name fills both FN and the family part of N,
// and a TEL line appears only when tel is not empty: Card("u1", "x") gives UID:u1, FN:x and
// N:x;;;; with no TEL.
QByteArray Card(const QString& uid, const QString& name, const QString& tel = {})
{
    QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\n").arg(uid, name);
    if (!tel.isEmpty())
        text += QStringLiteral("TEL;TYPE=CELL:%1\r\n").arg(tel);
    // UTF-8 bytes, so Korean names reach the server as the tests later search for them.
    return (text + QStringLiteral("END:VCARD\r\n")).toUtf8();
}

// The kind of the ESyncError that action throws; -1 when none.
int KindOf(const std::function<void()>& action, QString* message = nullptr)
{
    // The action runs once, and only ESyncError is caught, so any other exception leaves the test.
    // The message is filled in only when a pointer is given.
    try {
        action();
    } catch (const ESyncError& e) {
        if (message)
            *message = e.Message();
        return int(e.GetKind());
    }
    // Reached only when the action returned without throwing.
    return -1;
}

// A web server that is no CardDAV server: every request gets a page of HTML.
class PlainWebServer : public QTcpServer {
public:
    // Listens on port 0 of the loopback address, so the system picks a free port; Url() reads it
    // back through serverPort().
    PlainWebServer()
    {
        listen(QHostAddress::LocalHost, 0);
        // Loops until no connection is pending, since one newConnection signal may stand for
        // several clients.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // The socket is the handler's context, so the handler goes with the socket. The
                // same answer goes out on any data, whatever was asked; Content-Length 13 is the
                // length of "<html></html>".
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n"
                             "Connection: close\r\n\r\n<html></html>");
                    // Together with "Connection: close", each connection ends after its one
                    // answer.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
};

}  // namespace

// Each test starts its own DavServer and talks to it through a DavClient wrapped in a CardDav, so
// no state carries over from one test to the next.
class TestCardDav : public QObject {
    Q_OBJECT

    DavAccount Account(const DavServer& s) { return {s.user, s.password, {}, 30000}; }

private slots:
    // Each row pairs a server kind with the text typed after the server's base URL. Every form
    // must lead to the same single address book.
    void discoversTheBookFromWhatIsTyped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");  // relative to the server's base URL
        QTest::newRow("radicale, server URL") << int(DavServer::Kind::Radicale) << "";
        QTest::newRow("radicale, book URL") << int(DavServer::Kind::Radicale) << "alice/book/";
        QTest::newRow("radicale, principal") << int(DavServer::Kind::Radicale) << "alice/";
        QTest::newRow("radicale, well-known") << int(DavServer::Kind::Radicale) << ".well-known/carddav";
        QTest::newRow("xandikos, server URL") << int(DavServer::Kind::Xandikos) << "";
        QTest::newRow("xandikos, book URL") << int(DavServer::Kind::Xandikos) << "user/contacts/addressbook/";
    }
    void discoversTheBookFromWhatIsTyped()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        // The kind travels through the data table as an int and is cast back here.
        DavServer server{DavServer::Kind(kind)};
        QVERIFY2(server.Start(), qPrintable(server.Why()));
        DavClient client(Account(server));
        CardDav dav(client);
        // An empty suffix gives the bare server URL, and "alice/" gives the principal URL.
        const std::vector<AddressBookInfo> books = dav.Discover(server.BaseUrl() + typed);
        QCOMPARE(books.size(), size_t(1));
        QCOMPARE(books[0].url.path(), server.BookPath());
        // The two servers are expected to report different names for their book.
        QCOMPARE(books[0].name,
                 kind == int(DavServer::Kind::Radicale) ? QStringLiteral("연락처") : QStringLiteral("addressbook"));
    }

    // Each case has its own block, so its client is gone before the next case starts. The server
    // is killed last because the unreachable case needs it dead.
    void failuresAreNamed()
    {
        DavServer server;
        QVERIFY2(server.Start(), qPrintable(server.Why()));
        QString message;
        {
            // The right user with the wrong password.
            DavClient client({server.user, QStringLiteral("wrong"), {}, 30000});
            CardDav dav(client);
            QCOMPARE(KindOf([&] { dav.Discover(server.BaseUrl()); }, &message), int(K::WrongPassword));
            QCOMPARE(message, QStringLiteral("사용자 이름 또는 비밀번호가 틀렸습니다"));
        }
        {
            DavClient client(Account(server));
            CardDav dav(client);
            // The .invalid top-level domain never resolves, so this fails at the name lookup.
            QCOMPARE(KindOf([&] { dav.Discover(QStringLiteral("http://no-such-host.invalid/")); }, &message),
                     int(K::HostNotFound));
            QVERIFY2(message.contains(QStringLiteral("찾을 수 없습니다")), qPrintable(message));
            // A 200 answer with HTML, not an HTTP error, so the client must see for itself that
            // the server is no CardDAV server.
            PlainWebServer web;
            QCOMPARE(KindOf([&] { dav.Discover(web.Url()); }, &message), int(K::NotCardDav));
            QVERIFY2(message.contains(QStringLiteral("CardDAV 서버가 아닙니다")), qPrintable(message));
        }
        {
            // Another user of the same server, who has no address book yet.
            server.Curl({"-X", "DELETE", server.BookUrl()});
            DavClient client(Account(server));
            CardDav dav(client);
            // With the book deleted, the same account reaches the server but finds no address
            // book.
            QCOMPARE(KindOf([&] { dav.Discover(server.BaseUrl()); }, &message), int(K::NoAddressBook));
            QCOMPARE(message, QStringLiteral("서버에 이 사용자의 주소록이 없습니다"));
        }
        // The URL is taken before Kill, so it still names the port the dead server listened on.
        const QString url = server.BaseUrl();
        server.Kill();
        DavClient client(Account(server));
        CardDav dav(client);
        QCOMPARE(KindOf([&] { dav.Discover(url); }, &message), int(K::Unreachable));
        QVERIFY2(message.contains(QStringLiteral("연결할 수 없습니다")), qPrintable(message));
    }

    void listsFetchesAndWritesSafely_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Kind::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Kind::Xandikos);
    }
    void listsFetchesAndWritesSafely()
    {
        QFETCH(int, kind);
        DavServer server{DavServer::Kind(kind)};
        QVERIFY2(server.Start(), qPrintable(server.Why()));
        DavClient client(Account(server));
        CardDav dav(client);
        const QUrl book(server.BookUrl());

        // Five cards, c0 to c4, are put straight on the server; 201 means each was newly created.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(server.Put(QStringLiteral("c%1.vcf").arg(i),
                                Card(QStringLiteral("u%1").arg(i), QStringLiteral("이름%1").arg(i))),
                     201);
        // An empty token asks for a full listing. Its token is kept for the change listing below.
        const BookListing all = dav.List(book, {});
        QVERIFY(all.full);
        QCOMPARE(all.cards.size(), size_t(5));
        QVERIFY(!all.token.isEmpty());
        QCOMPARE(dav.ListEtags(book).cards.size(), size_t(5));

        // A batch naming a card that is gone still brings the others.
        QStringList hrefs;
        for (const CardRef& c : all.cards)
            hrefs << c.href;
        hrefs << server.BookPath() + QStringLiteral("gone.vcf");
        // Six hrefs, one of them missing on the server: the five present cards must still come
        // back, each with its body and an ETag.
        const std::vector<FetchedCard> cards = dav.Fetch(book, hrefs, 3);
        QCOMPARE(cards.size(), size_t(5));
        for (const FetchedCard& c : cards) {
            QVERIFY(c.card.contains("FN:이름"));
            QVERIFY(!c.etag.isEmpty());
        }

        // The phone changes one card and deletes another: the token tells just that.
        QString etag1;
        // etag1 is the ETag before the change below, so it is stale afterwards.
        server.Get(QStringLiteral("c1.vcf"), &etag1);
        // Dividing by 100 accepts any 2xx status.
        QCOMPARE(server.Put(QStringLiteral("c1.vcf"), Card("u1", "바뀐 이름")) / 100,
                 2);  // Radicale answers 201 to a replacement
        QVERIFY(server.Delete(QStringLiteral("c2.vcf")) / 100 == 2);
        // With the earlier token, only the changed card and the deleted one are reported.
        const BookListing changes = dav.List(book, all.token);
        QVERIFY(!changes.full);
        QCOMPARE(changes.cards.size(), size_t(1));
        QVERIFY(changes.cards[0].href.endsWith("c1.vcf"));
        QCOMPARE(changes.removed.size(), 1);
        QVERIFY(changes.removed[0].endsWith("c2.vcf"));
        // A token the server does not know: a full listing instead.
        const BookListing again = dav.List(book, all.token + QStringLiteral("x"));
        QVERIFY(again.full);
        // Four of the five cards remain after the deletion of c2.vcf.
        QCOMPARE(again.cards.size(), size_t(4));

        // Safe writes: a new card where one exists, a change against a stale ETag.
        QCOMPARE(dav.Put(book, "c1.vcf", Card("u1", "덮어쓰기"), {}).status, 412);
        // The stale etag1 must be refused with 412, like the create-only write above.
        QCOMPARE(dav.Put(book, "c1.vcf", Card("u1", "덮어쓰기"), etag1).status, 412);
        QString etagNow;
        server.Get(QStringLiteral("c1.vcf"), &etagNow);
        // Against the current ETag the write goes through.
        const CardDav::Written w = dav.Put(book, "c1.vcf", Card("u1", "덮어쓰기"), etagNow);
        QVERIFY2(w.status / 100 == 2, qPrintable(QString::number(w.status)));
        QVERIFY(server.Get("c1.vcf").contains("FN:덮어쓰기"));
        // An empty ETag on a name that does not exist yet creates the card.
        const CardDav::Written fresh = dav.Put(book, "new.vcf", Card("n", "새 사람"), {});
        QCOMPARE(fresh.status, 201);
        // etagNow belongs to c1.vcf, not new.vcf, so this conditional delete fails with 412.
        QCOMPARE(dav.Delete(book, "new.vcf", etagNow), 412);
        QString newEtag;
        server.Get("new.vcf", &newEtag);
        QVERIFY(dav.Delete(book, "new.vcf", newEtag) / 100 == 2);
        QVERIFY(server.Get("new.vcf").isEmpty());
    }

    void selfSignedCertificateOnlyWhenTrusted()
    {
        DavServer server(DavServer::Kind::Radicale, true);
        QVERIFY2(server.Start(), qPrintable(server.Why()));
        QProcess openssl;
        // Computes the SHA-256 fingerprint of the server's certificate file with openssl, for
        // comparison with what the client reports.
        openssl.start("openssl", {"x509", "-noout", "-fingerprint", "-sha256", "-in", server.Folder() + "/cert.pem"});
        QVERIFY(openssl.waitForFinished());
        // openssl prints name=value; section('=', 1) keeps the part after the first '='.
        const QString expected = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section('=', 1);

        DavAccount account = Account(server);
        {
            DavClient client(account);
            CardDav dav(client);
            // With no trust entry, Discover must throw a Certificate error that carries the host
            // and fingerprint to be shown to the user.
            try {
                dav.Discover(server.BaseUrl());
                QFAIL("an unknown certificate was accepted");
            } catch (const ESyncError& e) {
                QCOMPARE(int(e.GetKind()), int(K::Certificate));
                QCOMPARE(e.host, QStringLiteral("127.0.0.1"));
                QCOMPARE(e.fingerprint, expected);
            }
        }
        // A trust entry is the host, one space, then the fingerprint.
        account.trusted << QStringLiteral("127.0.0.1 ") + expected;
        DavClient client(account);
        CardDav dav(client);
        // The same discovery succeeds once the fingerprint is trusted.
        QCOMPARE(dav.Discover(server.BaseUrl()).size(), size_t(1));
    }
};

// No QApplication is made, so the test needs no display.
QTEST_GUILESS_MAIN(TestCardDav)
#include "test_carddav.moc"
