// contacts sync as a script runs it against a real Radicale: a first sync that waits for --yes,
// the sync itself, a later one, and its failures as exit status and message.
#include "davserver.h"
#include "processsupport.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using testsupport::DavServer;
using testsupport::RunProcess;

// Qt Test runs these slots in declaration order, and all of them share one server and one
// address.db, so each slot starts from what the previous one left: two entries after the first
// sync, and the changed card after the later one. The server is killed only in the last slot.
class TestSyncCommand : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    DavServer server_;

    QString Path(const QString& name) const { return dir_.filePath(name); }
    // The password file is rewritten on every call, so the wrong password given in one call does
    // not carry over to the next. An empty password means the server's own. The extra arguments go
    // after the fixed ones.
    testsupport::Run Sync(const QStringList& more, const QString& password = {})
    {
        testsupport::WriteFile(Path("pw"), ((password.isEmpty() ? server_.password : password) + "\n").toUtf8());
        return RunProcess(QStringLiteral(BINARY_DIR "/contacts"),
                          QStringList{"sync", Path("address.db"), server_.BaseUrl(), "--user", server_.user,
                                      "--password-file", Path("pw")} +
                              more);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(server_.Start(), qPrintable(server_.Why()));
        // One local entry and one server card that differ, so the first sync counts 0 linked, 1
        // coming in and 1 going out.
        testsupport::MakeBook(Path("address.db"), {{"거래처", "김철수", "02-123-4567", "010-1234-5678", "", "", ""}});
        QCOMPARE(server_.Put("lee.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:lee\r\nFN:이영희\r\nN:이영희;;;;\r\n"
                                        "TEL;TYPE=CELL:010-2222-3333\r\nEND:VCARD\r\n"),
                 201);
    }

    void firstSyncWaitsForYes()
    {
        const testsupport::Run dry = Sync({});
        // Without --yes the command stops with status 3, and both sides must still hold one item
        // each.
        QCOMPARE(dry.code, 3);
        QVERIFY2(dry.out.contains("첫 동기화: 연결 0, 서버에서 들어올 항목 1, 서버로 나갈 항목 1"),
                 qPrintable(dry.out));
        QCOMPARE(server_.Names().size(), 1);
        QCOMPARE(testsupport::Dump(Path("address.db")).size(), 1);

        const testsupport::Run run = Sync({"--yes"});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains("받음: 새 항목 1, 바뀐 항목 0, 지운 항목 0") &&
                     run.out.contains("보냄: 새 카드 1, 바뀐 카드 0, 지운 카드 0"),
                 qPrintable(run.out + run.err));
        QCOMPARE(server_.Names().size(), 2);
        QCOMPARE(testsupport::Dump(Path("address.db")).size(), 2);
    }

    void laterSyncTakesThePhonesChange()
    {
        // Dividing the status by 100 accepts any 2xx, since replacing an existing card need not
        // answer 201 as the first upload did.
        QCOMPARE(server_.Put("lee.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:lee\r\nFN:이영희\r\nN:이영희;;;;\r\n"
                                        "TEL;TYPE=CELL:010-2222-4444\r\nEND:VCARD\r\n") /
                     100,
                 2);
        const testsupport::Run run = Sync({});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains("받음: 새 항목 0, 바뀐 항목 1, 지운 항목 0"), qPrintable(run.out + run.err));
        QVERIFY(testsupport::Dump(Path("address.db")).join('\n').contains("010-2222-4444"));
        // A sync right after, with nothing changed, reports that both sides already match.
        QVERIFY(Sync({}).out.contains("주소록과 서버가 이미 같습니다"));
    }

    void failuresGiveStatusAndReason()
    {
        const testsupport::Run wrong = Sync({}, "틀린 비밀번호");
        QCOMPARE(wrong.code, 1);
        QVERIFY2(wrong.err.contains("사용자 이름 또는 비밀번호가 틀렸습니다"), qPrintable(wrong.err));
        // With no server URL, user or password file the command fails with status 2, not 1.
        QCOMPARE(RunProcess(QStringLiteral(BINARY_DIR "/contacts"), {"sync", Path("address.db")}).code, 2);
        server_.Kill();
        const testsupport::Run dead = Sync({});
        QCOMPARE(dead.code, 1);
        QVERIFY2(dead.err.contains("연결할 수 없습니다"), qPrintable(dead.err));
        // None of the failed syncs may touch the book, which still holds the two entries from the
        // first sync.
        QCOMPARE(testsupport::Dump(Path("address.db")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSyncCommand)
#include "test_sync_command.moc"
