// Sync in the program on a desktop with a window manager: the list's menu items, the settings
// dialog's "연결 확인" naming what failed, the first sync's confirmation, F5, a report with a
// conflict, the certificate question of a self-signed server. The windows keep answering while
// the sync runs. Screenshots of each go to the build folder's screenshots/.
#include "address.h"
#include "boxes.h"
#include "davserver.h"
#include "forms.h"
#include "store/paths.h"
#include "store/sync_state.h"
#include "syncsetup.h"
#include "ui/keyring.h"
#include "testsupport.h"
#include "ui/string_grid.h"
#include "windowsupport.h"
#include "xsession.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using testsupport::Box;
using testsupport::DavServer;

// The slots run in the order they are declared and build on one another: the settings saved by the
// first test set up the account that F5 syncs in the next, and the conflict and password tests
// depend on the entries already linked by that first sync. So reordering or running a slot alone
// changes what it sees.
class TestSyncMenu : public QObject {
    Q_OBJECT
public:
    // desktop and up come from RunOnDesktop in main. When up is false, initTestCase skips or fails
    // with the desktop's reason, depending on MaySkip.
    TestSyncMenu(testsupport::PrivateDesktop* desktop, bool up) : desktop_(desktop), up_(up) { }

private:
    testsupport::PrivateDesktop* desktop_;
    bool up_;
    QTemporaryDir dir_;
    // Started in initTestCase with kim.vcf and park.vcf. It stays the account's server for the
    // whole run.
    DavServer server_;
    QList<Box> boxes_;
    // Asked by the responder for every box. init does not reset it, so a slot that opens boxes
    // sets its own answer first.
    std::function<bool(const Box&)> answer_ = [](const Box&) { return true; };

    // The whole screen as the user sees it, into screenshots/name.png.
    void Shot(const QString& name)
    {
        // The folder must exist before import writes into it.
        QDir().mkpath(QStringLiteral(BINARY_DIR "/screenshots"));
        // A modal dialog is preferred to the active window, and waiting for it to be exposed keeps
        // an undrawn window out of the shot.
        QWidget* front =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        if (front)
            QVERIFY(QTest::qWaitForWindowExposed(front));
        // Lets pending paints reach the screen before it is captured.
        QCoreApplication::processEvents();
        // execute blocks until the capture is written, so the shot shows the screen as it was at
        // this call.
        QProcess::execute("import", {"-window", "root", QStringLiteral(BINARY_DIR "/screenshots/") + name + ".png"});
    }

    // Runs script on the dialog of type D once it is the modal window in front.
    template <class D> void WhenShown(std::function<void(D*)> script)
    {
        // Polled every 20 ms because the dialog runs its own modal loop. WhenShown must therefore
        // be called before the action that opens the dialog, and the timer fires inside that loop.
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [timer, script] {
            // A modal window of another type casts to null and is left alone, so the timer keeps
            // waiting for D.
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            // Stopped before the script runs, because the script can open nested modal loops
            // (TestButton may raise a question) in which the timer would otherwise fire again.
            timer->stop();
            timer->deleteLater();
            script(d);
        });
        timer->start();
    }

    // Picks the item with text from the list's context menu, and returns the menu's items.
    QStringList PickFromMenu(const QString& text)
    {
        QStringList items;
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        // items is a local taken by reference, so it is filled only while the right click below is
        // being handled and the menu is up.
        connect(timer, &QTimer::timeout, this, [&items, timer, text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            timer->stop();
            timer->deleteLater();
            // All texts are collected first, so the returned list covers the whole menu even when
            // the picked item comes early.
            for (QAction* a : menu->actions())
                items << a->text();
            for (QAction* a : menu->actions())
                if (a->text() == text) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            // With no matching item the menu is closed so the right click returns.
            menu->close();
        });
        timer->start();
        // A point inside the grid, near the left of its first row. It is mapped into Form1's
        // coordinates because the click goes to Form1's window.
        const QPoint at = Form1->grid->viewport()->mapTo(Form1, QPoint(40, 10));
        QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {}, at);
        return items;
    }

    // Column 2 from row 1 on, sorted so that comparisons do not depend on the list's order after a
    // sync.
    QStringList Names() const
    {
        QStringList names;
        const LabelSource& list = Form1->List();
        for (int r = 1; r < list.RowCount(); ++r)
            names << list.Cell(2, r);
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        if (!up_ && desktop_->MaySkip())
            QSKIP(qPrintable(desktop_->Why()));
        QVERIFY2(up_, qPrintable(desktop_->Why()));
        QVERIFY2(server_.Start(), qPrintable(server_.Why()));
        SetExeFolder(dir_.path());
        SetDatabasePath(dir_.filePath("address.db"));
        testsupport::MakeBook(DatabasePath(),
                              {{"거래처", "김철수", "02-123-4567", "010-1234-5678", "", "서울 중구 세종대로 110", ""},
                               {"가족", "이영희", "", "010-2222-3333", "", "", ""}});
        // kim.vcf shares 김철수's name with the book and park.vcf exists only on the server. With 이영희
        // only in the book, this gives the first sync's one link, one incoming entry and one
        // outgoing entry. 201 means each card was newly created.
        QCOMPARE(server_.Put("kim.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:kim\r\nFN:김철수\r\nN:김철수;;;;\r\n"
                                        "TEL;TYPE=CELL:01012345678\r\nEMAIL:kim@example.co.kr\r\nEND:VCARD\r\n"),
                 201);
        QCOMPARE(server_.Put("park.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:park\r\nFN:박민수\r\nN:박민수;;;;\r\n"
                                         "TEL;TYPE=CELL:010-5555-6666\r\nEND:VCARD\r\n"),
                 201);
        QVERIFY(testsupport::OpenProgramWindows());
        // Each box is recorded before answer_ decides it, so a slot can both answer and inspect
        // what was asked.
        testsupport::SetResponder([this](const Box& b) {
            boxes_ << b;
            return answer_(b);
        });
    }
    void cleanupTestCase()
    {
        testsupport::CloseProgramWindows();
        SetExeFolder(QString());
    }
    // Only the boxes are cleared; answer_ carries over from the previous slot.
    void init() { boxes_.clear(); }

    // The wrong and then right password are tried in one dialog. The failure shows in the dialog's
    // result label, not in a box, so boxes_ stays empty, and Save stores the server for the later
    // slots.
    void settingsSayWhatFailedAndKeepTheServer()
    {
        QString wrongPassword, connected;
        QStringList books;
        WhenShown<TSyncSetup>([&](TSyncSetup* d) {
            d->server->setText(server_.BaseUrl());
            d->user->setText(server_.user);
            d->password->setText("틀린 비밀번호");
            d->TestButton->click();
            wrongPassword = d->result->text();
            d->password->setText(server_.password);
            d->TestButton->click();
            connected = d->result->text();
            for (int i = 0; i < d->books->count(); ++i)
                books << d->books->itemText(i);
            Shot("sync-settings");
            d->SaveButton->click();
        });
        const QStringList items = PickFromMenu("동기화 설정…");
        QVERIFY2(items.contains("동기화 설정…") && items.contains("지금 동기화\tF5") && items.contains("가져오기…"),
                 qPrintable(items.join(',')));
        // QTRY waits, since the account is saved after the dialog's script has run.
        QTRY_VERIFY(SyncState::IsSetUp());
        QCOMPARE(wrongPassword, QStringLiteral("연결하지 못했습니다: 사용자 이름 또는 비밀번호가 틀렸습니다."));
        QCOMPARE(connected, QStringLiteral("연결되었습니다. 주소록 1개를 찾았습니다."));
        QCOMPARE(books, QStringList{"연락처"});
        QCOMPARE(SyncState::Account()->bookUrl, server_.BookUrl());
        QVERIFY(boxes_.isEmpty());
    }

    void firstSyncAsksThenSyncs()
    {
        // The windows answer while the sync runs: a timer of the main window keeps ticking.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(5);
        answer_ = [this](const Box& b) {
            if (b.kind == Box::Question)
                Shot("sync-first-confirmation");
            return true;
        };
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
        // Two boxes: the confirmation question, answered Yes and captured while shown, and then
        // the report.
        QTRY_COMPARE(boxes_.size(), 2);
        QCOMPARE(boxes_[0].kind, Box::Question);
        QCOMPARE(boxes_[0].text, QStringLiteral("처음으로 동기화합니다. 아직 어느 쪽에도 쓰지 않았습니다.\n\n"
                                                "양쪽에 있는 같은 사람: 1명 (하나로 연결)\n"
                                                "서버에서 주소록으로 들어올 항목: 1명\n"
                                                "주소록에서 서버로 나갈 항목: 1명\n\n"
                                                "이대로 동기화할까요?"));
        QVERIFY(boxes_[0].owner == Form1);
        QCOMPARE(boxes_[1].kind, Box::Plain);
        QVERIFY2(boxes_[1].text.startsWith("동기화를 마쳤습니다.\n연결: 양쪽에 있던 1명"), qPrintable(boxes_[1].text));
        QCOMPARE(Names(), (QStringList{"김철수", "박민수", "이영희"}));
        // The server now holds all three people: its two cards plus 이영희 sent out.
        QCOMPARE(server_.Names().size(), 3);
        QVERIFY(ticks > 0);
    }

    void conflictIsReported()
    {
        // The same field is changed differently on both sides since the last sync, so the next
        // sync meets a conflict.
        testsupport::Exec(DatabasePath(), "update ADDRESS_LIST set tel='02-999-0000' where name='김철수'");
        QByteArray kim = server_.Get("kim.vcf");
        QVERIFY(kim.contains("02-123-4567"));
        kim.replace("02-123-4567", "02-888-1111");
        // Any 2xx is accepted, since replacing an existing card need not answer 201.
        QCOMPARE(server_.Put("kim.vcf", kim) / 100, 2);
        answer_ = [this](const Box&) {
            Shot("sync-report-conflict");
            return true;
        };
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
        QTRY_COMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_[0].text.contains(
                     "충돌: 김철수의 전화번호 - 주소록의 '02-999-0000'을(를) 지켰습니다 (서버: '02-888-1111')"),
                 qPrintable(boxes_[0].text));
        // The book's kept value was written back to the server's card.
        QVERIFY(server_.Get("kim.vcf").contains("02-999-0000"));
    }

    // With no keyring on this desktop the password is asked for once, then kept for the run.
    void passwordAskedOncePerRunWithoutKeyring()
    {
        // Forgetting the run's password makes the next sync ask for it.
        Keyring::ForgetForRun(PasswordKey(server_.user, server_.BaseUrl()));
        int asked = 0;
        auto answerPassword = [&] {
            WhenShown<QInputDialog>([&](QInputDialog* d) {
                ++asked;
                d->setTextValue(server_.password);
                d->accept();
            });
        };
        // The input dialog is answered only once, so asked staying at 1 after the second F5 shows
        // it was not asked again.
        answerPassword();
        answer_ = [](const Box&) { return true; };
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
        QTRY_COMPARE(boxes_.size(), 1);
        QCOMPARE(asked, 1);
        // Nothing changed since the conflict sync, so the report says both sides are alike.
        QVERIFY2(boxes_[0].text.startsWith("동기화를 마쳤습니다.\n주소록과 서버가 이미 같습니다"),
                 qPrintable(boxes_[0].text));
        QTest::keyClick(Form1->windowHandle(), Qt::Key_F5);
        QTRY_COMPARE(boxes_.size(), 2);
        QCOMPARE(asked, 1);
    }

    void selfSignedCertificateIsAsked()
    {
        DavServer https(DavServer::Kind::Radicale, true);
        QVERIFY2(https.Start(), qPrintable(https.Why()));
        QStringList results;
        int asked = 0;
        // The first question, on the certificate, is answered No so the first connection test
        // fails. The second is answered Yes so it connects, giving the two results checked below.
        answer_ = [&](const Box& b) {
            if (b.kind != Box::Question)
                return true;
            if (++asked == 1) {
                Shot("sync-certificate");
                return false;
            }
            return true;
        };
        WhenShown<TSyncSetup>([&](TSyncSetup* d) {
            d->server->setText(https.BaseUrl());
            d->user->setText(https.user);
            d->password->setText(https.password);
            d->TestButton->click();
            results << d->result->text();
            d->TestButton->click();
            results << d->result->text();
            // Cancelling keeps server_ as the account and leaves no certificate remembered,
            // although the second question was answered Yes.
            d->CancelButton->click();
        });
        PickFromMenu("동기화 설정…");
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(boxes_.size(), 2);
        QVERIFY2(boxes_[0].text.contains("SHA-256 지문:\n") && boxes_[0].text.contains("'127.0.0.1'"),
                 qPrintable(boxes_[0].text));
        QCOMPARE(results[0], QStringLiteral("연결하지 못했습니다: 서버 '127.0.0.1'의 인증서를 확인할 수 없습니다."));
        QCOMPARE(results[1], QStringLiteral("연결되었습니다. 주소록 1개를 찾았습니다."));
        // Cancelled: the book keeps its first server, and no certificate was remembered.
        QCOMPARE(SyncState::Account()->bookUrl, server_.BookUrl());
        QVERIFY(SyncState::TrustedCertificates().isEmpty());
    }
};

int main(int argc, char** argv)
{
    testsupport::PrivateDesktop desktop;
    std::vector<char*> args(argv, argv + argc);
    // The test object runs on the private desktop with no message bus; with no keyring, the
    // password test above asks for the password.
    return testsupport::RunOnDesktop<TestSyncMenu>(desktop, testsupport::PrivateDesktop::Input::NoBus, std::move(args));
}

#include "test_sync_menu.moc"
