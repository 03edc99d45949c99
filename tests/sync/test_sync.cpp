// Two-way sync with real CardDAV servers started here, judged by what the server and the book
// hold afterwards. The server's side is changed by a second client writing with plain HTTP, as
// a phone would.
#include "davserver.h"
#include "testsupport.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "store/sync_state.h"
#include "sync/sync_engine.h"
#include "sync/sync_error.h"

#include <QTemporaryDir>
#include <QTest>

using testsupport::DavServer;
using K = ESyncError::Kind;

namespace {

// A card as a phone writes it: CRLF, folded PHOTO, properties this program does not know.
QByteArray PhoneCard(const QString& uid, const QString& name, const QString& cell, const QString& extra = {})
{
    // The extra lines go in unchanged before END:VCARD, so each of them must already end in CRLF.
    QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\n"
                                  "TEL;TYPE=CELL:%3\r\n")
                       .arg(uid, name, cell);
    return (text + extra + QStringLiteral("END:VCARD\r\n")).toUtf8();
}

// What a phone's card carries besides the seven values: each must come back byte for byte.
const QByteArray kKept =
    "EMAIL;TYPE=INTERNET:kim@example.co.kr\r\n"
    "BDAY:1980-03-01\r\n"
    "NOTE:메모\\, 한글 노트\\n둘째 줄\r\n"
    "item1.X-ABLabel:회사 대표\r\n"
    "X-MS-IMADDRESS:msn:kim\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\r\n"
    " HRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAAB\r\n"
    " AAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AVN//2Q==\r\n";

// The card's content lines, folds undone.
QList<QByteArray> Unfolded(QByteArray card)
{
    // Undoes folding: a line break followed by a space or tab joins the continuation onto the
    // previous line.
    card.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "");
    QList<QByteArray> lines;
    // Splits at LF and drops blank lines and a trailing CR, so CRLF and LF cards compare the same.
    for (QByteArray line : card.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << (line.endsWith('\r') ? line.chopped(1) : line);
    return lines;
}

// Every line of before that this program does not own is in after, byte for byte. Servers may
// rewrite a card (Radicale does), so before is the card as the server held it.
bool Keeps(const QByteArray& before, const QByteArray& after)
{
    // Properties that the sync itself writes may change; every other line must survive.
    static const QList<QByteArray> owned{"FN", "N", "TEL", "ADR", "CATEGORIES", "REV", "PRODID", "VERSION"};
    const QList<QByteArray> now = Unfolded(after);
    for (const QByteArray& line : Unfolded(before)) {
        // The property name is the text before ':', cut at the first ';' of its parameters:
        // "TEL;TYPE=CELL:010" gives "TEL".
        QByteArray name = line.left(line.indexOf(':')).split(';').first();
        // Drops a group prefix, so "item1.X-ABLabel" becomes "X-ABLABEL". Without a dot, indexOf
        // gives -1 and mid(0) keeps the whole name.
        name = name.mid(name.indexOf('.') + 1).toUpper();
        // Lines are compared whole, so a changed value or reordered parameters count as lost.
        if (!owned.contains(name) && !now.contains(line)) {
            qWarning("lost: %s", line.constData());
            return false;
        }
    }
    return true;
}

}  // namespace

// Each test makes a fresh book and server through Fresh. Rows() reads the book and CardOf() reads
// the server, to judge the outcome.
class TestSync : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // Declared after dir_ and so destroyed before it: the server stops before its temporary folder
    // is removed.
    std::unique_ptr<DavServer> server_;

    QString Book() const { return dir_->filePath("address.db"); }

    // A fresh book with rows, set up for the server.
    void Fresh(DavServer::Kind kind, const std::vector<QStringList>& rows, bool https = false)
    {
        // The old server is stopped first, then the old folder goes with the dir_ reset.
        server_.reset();
        dir_ = std::make_unique<QTemporaryDir>();
        testsupport::MakeBook(Book(), rows);
        // The program's store is pointed at this book before SyncState::SetUp, because the sync
        // state is kept in the book file (the backup check shows its links there).
        SetDatabasePath(Book());
        server_ = std::make_unique<DavServer>(kind, https);
        QVERIFY2(server_->Start(), qPrintable(server_->Why()));
        // Records the base URL, user, book URL and book name, with no trusted certificates yet.
        SyncState::SetUp({server_->BaseUrl(), server_->user, server_->BookUrl(), "연락처", {}});
    }
    // The trusted certificates are read from SyncState each time, so SyncState::Trust takes effect
    // on the next Sync().
    DavAccount Account() const { return {server_->user, server_->password, SyncState::TrustedCertificates(), 30000}; }
    SyncReport Sync()
    {
        SyncEngine engine(Account());
        return engine.Run();
    }
    // The book's rows as "unit|name|tel|cell|zip|address1|address2", sorted.
    QStringList Rows() const
    {
        QStringList rows;
        // Drops the first field, so rows compare the same whatever their numbers.
        for (const QString& r : testsupport::Dump(Book()))
            rows << r.section(QLatin1Char('|'), 1);
        rows.sort();
        return rows;
    }
    QString NumOf(const QString& name) const
    {
        // Returns the first field of the first row whose third field is name; empty when no row
        // matches.
        for (const QString& r : testsupport::Dump(Book()))
            if (r.section('|', 2, 2) == name)
                return r.section('|', 0, 0);
        return {};
    }
    // The server's card whose FN is name.
    QByteArray CardOf(const QString& name, QString* file = nullptr)
    {
        // Matches an FN line ending in CRLF or a bare LF, because servers may rewrite line ends.
        // The line end stops a name from matching a longer one.
        const QMap<QString, QByteArray> cards = server_->Cards();
        for (auto it = cards.begin(); it != cards.end(); ++it)
            if (it.value().contains(("FN:" + name + "\r\n").toUtf8()) ||
                it.value().contains(("FN:" + name + "\n").toUtf8())) {
                if (file)
                    *file = it.key();
                return it.value();
            }
        return {};
    }
    void Edit(const QString& name, const QStringList& values)
    {
        // Overwrites all seven columns of the rows with that name, in the order unit, name, tel,
        // cell, zip, address1, address2.
        testsupport::Exec(Book(),
                          QStringLiteral("update ADDRESS_LIST set unit='%1', name='%2', tel='%3', cell='%4', zip='%5',"
                                         " address1='%6', address2='%7' where name='%8'")
                              .arg(values[0], values[1], values[2], values[3], values[4], values[5], values[6], name));
    }

private slots:
    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Kind::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Kind::Xandikos);
    }

    void firstSyncMatchesAndGoesBothWays_data() { kinds_data(); }
    void firstSyncMatchesAndGoesBothWays()
    {
        QFETCH(int, kind);
        Fresh(DavServer::Kind(kind),
              {{"거래처", "김철수", "02-123-4567", "010-1234-5678", "", "", ""},
               {"가족", "이영희", "", "010-2222-3333", "04524", "서울특별시 중구 세종대로 110", "3층"},
               {"", "박민수", "", "", "", "부산광역시 해운대구 센텀로 1", ""}});
        // The book has the same mobile number in its 010 form, while the phone writes +82.
        QCOMPARE(server_->Put("kim.vcf", PhoneCard("kim", "김철수", "+82 10-1234-5678", kKept)), 201);
        QCOMPARE(server_->Put("choi.vcf", PhoneCard("choi", "최수진", "010-9999-0000")), 201);
        QCOMPARE(server_->Put("park.vcf", PhoneCard("park", "박민수", "010-5555-6666",
                                                    "ADR;TYPE=HOME:;;센텀로 1;해운대구;부산광역시;;\r\n")),
                 201);
        // A contact group as Apple writes it: no person, left alone.
        QCOMPARE(
            server_->Put("group.vcf",
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:group\r\nFN:가족 모임\r\nN:가족 모임;;;;\r\n"
                         "X-ADDRESSBOOKSERVER-KIND:group\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:kim\r\nEND:VCARD\r\n"),
            201);

        // Kept as the server stores it, so that the later comparison holds even where the server
        // rewrote the card.
        const QByteArray kimBefore = server_->Get("kim.vcf");
        if (kind != int(DavServer::Kind::Radicale))  // Radicale rewrites cards it is given
            QVERIFY(Keeps(PhoneCard("kim", "김철수", "", kKept), kimBefore));
        SyncEngine engine(Account());
        // Prepare only plans; nothing is written until Apply.
        const SyncPlan plan = engine.Prepare();
        QVERIFY(plan.first);
        QCOMPARE(plan.pairs.size(), size_t(2));  // 김철수 by mobile digits, 박민수 by address
        QCOMPARE(plan.in.size(), size_t(1));
        QCOMPARE(plan.out.size(), size_t(1));
        QCOMPARE(server_->Names().size(), 4);  // nothing written yet
        QCOMPARE(Rows().size(), 3);

        // 최수진 comes in as a new row and 이영희 goes out as a new card.
        const SyncReport report = engine.Apply(plan);
        QCOMPARE(report.linked, 2);
        QCOMPARE(report.newIn, 1);
        QCOMPARE(report.newOut, 1);
        QCOMPARE(Rows().size(), 4);
        // The row starts with '|' because its unit is empty.
        QVERIFY(Rows().contains("|최수진||010-9999-0000|||"));
        // 박민수 gets the phone's mobile number and keeps the book's address.
        QVERIFY2(Rows().contains("|박민수||010-5555-6666||부산광역시 해운대구 센텀로 1|"),
                 qPrintable(Rows().join('\n')));
        // The four cards already there plus the one for 이영희.
        QCOMPARE(server_->Names().size(), 5);
        const QByteArray kim = CardOf("김철수");
        QVERIFY2(Keeps(kimBefore, kim), kim.constData());
        QVERIFY2(kim.contains("PHOTO") && kim.contains("EMAIL") && kim.contains("BDAY:1980-03-01"), kim.constData());
        // The book's telephone and unit are added to the phone's card, with the unit as
        // CATEGORIES.
        QVERIFY2(kim.contains("02-123-4567") && kim.contains("CATEGORIES:거래처"), kim.constData());
        const QByteArray lee = CardOf("이영희");
        QVERIFY2(lee.contains("010-2222-3333") && lee.contains("04524") && lee.contains("세종대로 110"),
                 lee.constData());

        // Nothing changed anywhere: nothing fetched, nothing written.
        SyncEngine again(Account());
        // A new engine with the same account and state: with no changes on either side, nothing is
        // fetched and the report is empty.
        const SyncPlan calm = again.Prepare();
        QVERIFY(!calm.first);
        QCOMPARE(calm.fetched.size(), size_t(0));
        QVERIFY(again.Apply(calm).Nothing());

        // A backup carries what the book knows of the server.
        SetExeFolder(dir_->path());
        // The backup is written into the exe folder, which SetExeFolder points at the temporary
        // folder.
        QVERIFY(AddressStore::BackupDatabase());
        SetExeFolder(QString());
        SetDatabasePath(dir_->filePath("address_backup.db"));
        // Four links: the two pairs, 최수진 in and 이영희 out. The group card is not linked.
        QCOMPARE(SyncState::Links().size(), size_t(4));
        QCOMPARE(SyncState::Account()->bookUrl, server_->BookUrl());
        // Points the store back at the book, so it no longer uses the backup.
        SetDatabasePath(Book());
    }

    void laterSyncsCarryChangesEachWay_data() { kinds_data(); }
    void laterSyncsCarryChangesEachWay()
    {
        QFETCH(int, kind);
        Fresh(DavServer::Kind(kind), {{"거래처", "김철수", "02-123-4567", "010-1234-5678", "", "", ""},
                                      {"가족", "이영희", "", "010-2222-3333", "", "", ""}});
        QCOMPARE(server_->Put("phone.vcf", PhoneCard("phone", "정한글", "010-7777-8888", kKept)), 201);
        // The first sync brings the phone's card in and sends both book rows out.
        Sync();

        // The phone edits its card's mobile number; the book edits 김철수 and adds an entry.
        QCOMPARE(server_->Put("phone.vcf", PhoneCard("phone", "정한글", "010-7777-9999", kKept)) / 100, 2);
        Edit("김철수", {"거래처", "김철수", "02-123-0000", "010-1234-5678", "", "", ""});
        testsupport::Exec(Book(), "insert into ADDRESS_LIST(unit,name,tel,cell,zip,address1,address2)"
                                  " values ('친구','홍길동','','010-1111-2222','','','')");
        SyncEngine engine(Account());
        const SyncPlan plan = engine.Prepare();
        QCOMPARE(plan.fetched.size(), size_t(1));  // only the card the phone changed
        const SyncReport report = engine.Apply(plan);
        // One card changed in (the phone's mobile number), one changed out (김철수's telephone) and
        // one new out (홍길동).
        QCOMPARE(report.changedIn, 1);
        QCOMPARE(report.changedOut, 1);
        QCOMPARE(report.newOut, 1);
        QVERIFY2(Rows().contains("|정한글||010-7777-9999|||"), qPrintable(Rows().join('\n')));
        QVERIFY(CardOf("김철수").contains("02-123-0000"));
        QVERIFY(!CardOf("홍길동").isEmpty());

        // The book edits the phone's card: everything the book does not show survives.
        const QByteArray before = CardOf("정한글");
        Edit("정한글", {"동호회", "정한글", "031-000-1111", "010-7777-9999", "13529",
                        "경기도 성남시 분당구 판교역로 235", "에이치스퀘어"});
        Sync();
        const QByteArray card = CardOf("정한글");
        QVERIFY2(Keeps(before, card), card.constData());
        // Unfolded first, because the server may fold long lines such as the address.
        const QByteArray lines = Unfolded(card).join('\n');
        QVERIFY2(lines.contains("031-000-1111") && lines.contains("판교역로 235") && lines.contains("동호회"),
                 card.constData());
        // And back from the server unchanged.
        Sync();
        // The full row comes back as the book wrote it.
        QVERIFY(Rows().contains(
            "동호회|정한글|031-000-1111|010-7777-9999|13529|경기도 성남시 분당구 판교역로 235|에이치스퀘어"));
    }

    void aChangeMeanwhileIsMergedFieldByField_data() { kinds_data(); }
    void aChangeMeanwhileIsMergedFieldByField()
    {
        QFETCH(int, kind);
        Fresh(DavServer::Kind(kind), {{"거래처", "김철수", "02-123-4567", "010-1234-5678", "", "주소 1", ""}});
        // The first sync puts 김철수 on the server, so later edits on either side are changes to a
        // linked card.
        Sync();
        QString file;
        const QByteArray before = CardOf("김철수", &file);
        // The book changes the telephone and the address line.
        Edit("김철수", {"거래처", "김철수", "02-999-9999", "010-1234-5678", "", "주소 책", ""});
        SyncEngine engine(Account());
        // The plan is made before the phone's change, so the ETag it holds is stale by the time
        // Apply writes.
        const SyncPlan plan = engine.Prepare();
        // Meanwhile the phone changes the mobile number and the address line: the write meets 412.
        QByteArray phone = before;
        // The phone changes the mobile number and the address line, and adds an EMAIL line.
        phone.replace("010-1234-5678", "010-4444-4444");
        phone.replace("주소 1", "주소 폰");
        phone.replace("END:VCARD", "EMAIL:new@example.com\r\nEND:VCARD");
        QCOMPARE(server_->Put(file, phone) / 100, 2);
        // The write meets 412. The telephone comes from the book, the mobile number from the
        // phone, and the address line changed on both sides is a conflict.
        const SyncReport report = engine.Apply(plan);
        QVERIFY(report.merged >= 1);
        QCOMPARE(report.conflicts.size(), size_t(1));
        // The field is named by its Korean label.
        QCOMPARE(report.conflicts[0].field, QStringLiteral("주소"));
        QCOMPARE(report.conflicts[0].serverValue, QStringLiteral("주소 폰"));
        QVERIFY2(report.Lines().join('\n').contains("충돌: 김철수의 주소"), qPrintable(report.Lines().join('\n')));
        // In the conflict the book's address line wins, while the phone's mobile number is taken.
        QCOMPARE(Rows(), QStringList{"거래처|김철수|02-999-9999|010-4444-4444||주소 책|"});
        const QByteArray card = CardOf("김철수");
        QVERIFY2(card.contains("02-999-9999") && card.contains("010-4444-4444") && card.contains("주소 책") &&
                     card.contains("EMAIL:new@example.com"),
                 card.constData());
    }

    void deletionAgainstChangeKeepsTheChange_data() { kinds_data(); }
    void deletionAgainstChangeKeepsTheChange()
    {
        QFETCH(int, kind);
        Fresh(DavServer::Kind(kind), {{"", "지운책", "", "010-1000-0001", "", "", ""},
                                      {"", "지운폰", "", "010-1000-0002", "", "", ""},
                                      {"", "그냥지움", "", "010-1000-0003", "", "", ""},
                                      {"", "폰이지움", "", "010-1000-0004", "", "", ""}});
        // The first sync sends all four rows out, one card each.
        Sync();
        QCOMPARE(server_->Names().size(), 4);
        QString bookDeleted, phoneDeleted, plainDeleted, phoneGone;
        QByteArray changed = CardOf("지운책", &bookDeleted);
        CardOf("지운폰", &phoneDeleted);
        CardOf("그냥지움", &plainDeleted);
        CardOf("폰이지움", &phoneGone);
        // The book deletes 지운책 while the phone changes it; the phone deletes 지운폰 while the
        // book changes it. Plain deletions on either side go through.
        testsupport::Exec(Book(), "delete from ADDRESS_LIST where name in ('지운책','그냥지움')");
        // The phone's change to the card whose row the book has deleted.
        changed.replace("010-1000-0001", "010-2000-0001");
        QCOMPARE(server_->Put(bookDeleted, changed) / 100, 2);
        QVERIFY(server_->Delete(phoneDeleted) / 100 == 2);
        QVERIFY(server_->Delete(phoneGone) / 100 == 2);
        Edit("지운폰", {"", "지운폰", "", "010-2000-0002", "", "", ""});
        const SyncReport report = Sync();
        // Both deletions that meet a change are undone: 지운책 comes back into the book from the
        // changed card, and 지운폰 goes back to the server from the book's edit. 그냥지움 is deleted on
        // the server and 폰이지움 in the book.
        QCOMPARE(report.restored.size(), 2);
        QCOMPARE(report.deletedOut, 1);
        QCOMPARE(report.deletedIn, 1);
        // Only the two restored rows remain, each with the changed number.
        QCOMPARE(Rows(), (QStringList{"|지운책||010-2000-0001|||", "|지운폰||010-2000-0002|||"}));
        QCOMPARE(server_->Names().size(), 2);
        QVERIFY(CardOf("지운폰").contains("010-2000-0002"));
        QVERIFY(CardOf("그냥지움").isEmpty());
        // Settled: the next sync finds nothing to do.
        QVERIFY(Sync().Nothing());
    }

    void failuresAreReportedAndNothingIsHalfDone()
    {
        Fresh(DavServer::Kind::Radicale, {});
        // Thirty rows, 사람0 to 사람29. The mobile numbers are padded to four digits: i = 7 gives
        // 010-0000-0007.
        for (int i = 0; i < 30; ++i)
            testsupport::Exec(Book(),
                              QStringLiteral("insert into ADDRESS_LIST(unit,name,tel,cell,zip,address1,address2)"
                                             " values ('','사람%1','','010-0000-%2','','','')")
                                  .arg(i)
                                  .arg(i, 4, 10, QLatin1Char('0')));
        {
            // A wrong password must fail before anything is written.
            DavAccount wrong = Account();
            wrong.password = "틀림";
            SyncEngine engine(wrong);
            try {
                engine.Run();
                QFAIL("a wrong password synced");
            } catch (const ESyncError& e) {
                QCOMPARE(int(e.GetKind()), int(K::WrongPassword));
            }
        }
        // The server dies after ten cards went out.
        {
            SyncEngine engine(Account());
            // The server is killed once the tenth new card has gone out.
            engine.SetProgress([&](const QString& what, int done, int) {
                if (what == QStringLiteral("새 카드를 보내는 중") && done == 10)
                    server_->Kill();
            });
            try {
                engine.Run();
                QFAIL("a sync against a dead server went through");
            } catch (const ESyncError& e) {
                QCOMPARE(int(e.GetKind()), int(K::Unreachable));
            }
        }
        // The failed sync leaves the book's thirty rows in place.
        QCOMPARE(Rows().size(), 30);
        // Dead: the same error at once.
        try {
            // The server stays dead, so the next sync fails at once with the same kind.
            Sync();
            QFAIL("a sync against a dead server went through");
        } catch (const ESyncError& e) {
            QCOMPARE(int(e.GetKind()), int(K::Unreachable));
        }
        // Back again: the next sync finishes the work, no card twice.
        QVERIFY2(server_->Restart(), qPrintable(server_->Why()));
        const SyncReport report = Sync();
        // Only the twenty cards that had not gone out are sent after Restart.
        QCOMPARE(report.newOut, 20);
        // Thirty cards in all, so none of the first ten was sent twice.
        QCOMPARE(server_->Names().size(), 30);
        QCOMPARE(Rows().size(), 30);
        QVERIFY(Sync().Nothing());
    }

    void selfSignedServerOnceTrusted()
    {
        // The server uses HTTPS with its own self-signed certificate.
        Fresh(DavServer::Kind::Radicale, {{"", "보안", "", "010-3333-4444", "", "", ""}}, true);
        QString fingerprint;
        try {
            // The first sync must refuse the unknown certificate and hand over its fingerprint.
            Sync();
            QFAIL("an unknown certificate was accepted");
        } catch (const ESyncError& e) {
            QCOMPARE(int(e.GetKind()), int(K::Certificate));
            fingerprint = e.fingerprint;
        }
        // Trust stores the fingerprint in the sync state, where Account() picks it up.
        SyncState::Trust("127.0.0.1", fingerprint);
        // With the certificate trusted, the book's one row goes out.
        QCOMPARE(Sync().newOut, 1);
        QVERIFY(!CardOf("보안").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSync)
#include "test_sync.moc"
