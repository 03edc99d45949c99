// The message boxes: the title rule, the full stop rule, what each box shows, the real boxes'
// icons and buttons, and the question that blocks no window.
#include "ui/guard.h"
#include "ui/messages.h"
#include "boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using testsupport::Box;

namespace {

// The one visible message box, modal or not.
QMessageBox* OpenBox()
{
    // A QMessageBox is a window even when it has a parent, so topLevelWidgets lists owned and
    // ownerless boxes alike. Hidden boxes are skipped, and the first visible one found is
    // returned.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// A snapshot of one real box, filled in by AnswerNextBox just before it clicks. hasParent starts
// true, so a box that was never seen cannot pass the !hasParent check in realQuestion.
struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    QStringList buttons;
    Qt::WindowModality modality = Qt::NonModal;
    bool hasParent = true;
    // This is true when the box is QApplication's active modal widget, meaning it blocks input to
    // other windows.
    bool appModal = false;  // some window was blocked while the box was open
};

// Answers the next real box with the button whose text is `press`, recording what it showed.
void AnswerNextBox(Seen& seen, const QString& press)
{
    // The Show and Ask calls block until their box closes, so only a timer firing inside the box's
    // own event loop can reach it. The timer has no parent and polls every 10 ms until a visible
    // box appears.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, press] {
        QMessageBox* box = OpenBox();
        if (!box)
            return;
        // The timer stops and deletes itself before clicking, so each call answers exactly one box
        // and later boxes are left for later calls.
        timer->stop();
        timer->deleteLater();
        seen.icon = box->icon();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.modality = box->windowModality();
        seen.hasParent = box->parentWidget() != nullptr;
        seen.appModal = QApplication::activeModalWidget() == box;
        // Ampersand mnemonic markers are dropped, so a button shown as "&Yes" is recorded and
        // matched as "Yes".
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove(QLatin1Char('&'));
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == press) {
                b->click();
                return;
            }
    });
    timer->start();
}

}  // namespace

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    // This runs after every test function. It resets the responder, whose lambdas capture that
    // test's locals by reference, so the next test is not answered by a stale one.
    void cleanup() { testsupport::SetResponder(nullptr); }

    // The rows expect the title to be the text before the first dot, with every letter after the
    // first lowercased and the first letter's case kept. A name that starts with a dot yields an
    // empty title.
    void titleRule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "addressbook"
                               << "addressbook";
        QTest::newRow("upper after first") << "ADDRESSBOOK"
                                           << "Addressbook";
        QTest::newRow("first kept lower") << "myApp"
                                          << "myapp";
        QTest::newRow("up to first dot") << "Address.Book.exe"
                                         << "Address";
        QTest::newRow("one letter") << "a"
                                    << "a";
        QTest::newRow("hangul") << "주소록.exe"
                                << "주소록";
        QTest::newRow("starts with dot") << ".hidden"
                                         << "";
    }
    void titleRule()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QCOMPARE(Messages::TitleOf(file), title);
    }

    // The title rule applied to the running program gives test_messages, which is also the caption
    // the later rows expect for error and plain boxes.
    void titleOfThisProgram() { QCOMPARE(Messages::ApplicationTitle(), QStringLiteral("test_messages")); }

    // The rows expect a stop after a letter, a digit, Hangul, a slash or a colon. No stop is added
    // after a full stop, a closing parenthesis, a space, a hyphen or a carriage return, and empty
    // text stays empty.
    void fullStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "file is encrypted"
                                << "file is encrypted.";
        QTest::newRow("digit") << "code 14"
                               << "code 14.";
        QTest::newRow("hangul") << "DB 연결 실패"
                                << "DB 연결 실패.";
        QTest::newRow("slash is 47") << "a/"
                                     << "a/.";
        QTest::newRow("full stop is 46") << "done."
                                         << "done.";
        QTest::newRow("closing parenthesis") << "(none)"
                                             << "(none)";
        QTest::newRow("space") << "trailing "
                               << "trailing ";
        QTest::newRow("hyphen") << "x-"
                                << "x-";
        QTest::newRow("colon is 58") << "reason:"
                                     << "reason:.";
        QTest::newRow("carriage return") << "line\r"
                                         << "line\r";
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void fullStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Messages::WithFullStop(text), shown);
    }

    // What each kind shows, read from the real boxes as they open and answered like a user.
    void boxesThroughResponder()
    {
        QList<Box> boxes;
        // The responder records each box and answers true only for the caption "삭제". So the first
        // AskYesNo gets Yes and the second gets No.
        testsupport::SetResponder([&](const Box& b) {
            boxes << b;
            return b.caption == "삭제";
        });
        Messages::ShowError(QStringLiteral("unable to open database file\rSQL: select"));
        Messages::ShowPlain(QStringLiteral("DB 연결 실패."));
        Messages::ShowInformation(QStringLiteral("Test.db does not exist. Click Test Sqlite 3 to create it."));
        QVERIFY(Messages::AskYesNo(QStringLiteral("정말 삭제 하시  겠습니까?"), QStringLiteral("삭제")));
        QVERIFY(!Messages::AskYesNo(QStringLiteral("q"), QStringLiteral("other")));
        // No real box was left open by any of the five calls.
        QVERIFY(OpenBox() == nullptr);

        // There are five boxes: three shows plus two questions. The last question is not inspected
        // further.
        QCOMPARE(boxes.size(), 5);
        QCOMPARE(boxes[0].kind, Box::Error);
        QCOMPARE(boxes[0].caption, QStringLiteral("test_messages"));
        // The carriage return becomes a line break and a stop is added. The plain box's text
        // already ends with a full stop, so none is added to it.
        QCOMPARE(boxes[0].text, QStringLiteral("unable to open database file\nSQL: select."));
        QCOMPARE(boxes[1].kind, Box::Plain);
        QCOMPARE(boxes[1].caption, QStringLiteral("test_messages"));
        QCOMPARE(boxes[1].text, QStringLiteral("DB 연결 실패."));
        QCOMPARE(boxes[2].kind, Box::Information);
        QCOMPARE(boxes[2].caption, QStringLiteral("Information"));
        QCOMPARE(boxes[3].kind, Box::Question);
        QCOMPARE(boxes[3].caption, QStringLiteral("삭제"));
        QCOMPARE(boxes[3].text, QStringLiteral("정말 삭제 하시  겠습니까?"));
    }

    // A box belongs to the window in front, the modal dialog that stays on top included, so it
    // stacks above it; its width leaves room for the whole caption.
    void ownerAndCaption()
    {
        QList<Box> boxes;
        int boxWidth = 0, captionWidth = 0;
        // OpenBox finds the real box while the responder runs, so its width and bold caption width
        // are read from the box actually shown. If no box were shown, boxWidth would stay 0 and
        // fail the width check.
        testsupport::SetResponder([&](const Box& b) {
            boxes << b;
            if (QMessageBox* box = OpenBox()) {
                boxWidth = box->width();
                QFont bold = box->font();
                bold.setBold(true);
                captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            }
            return false;
        });
        // The single shot runs inside dialog.exec, so the stay-on-top dialog is the window in
        // front when both boxes open. accept then ends exec.
        QDialog dialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        dialog.resize(200, 100);
        QTimer::singleShot(0, &dialog, [&] {
            Messages::ShowPlain(QStringLiteral("이름을 입력해주세요"));
            Messages::ShowInformation(QStringLiteral("x"));
            dialog.accept();
        });
        dialog.exec();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].owner.data(), static_cast<QWidget*>(&dialog));
        QCOMPARE(boxes[1].owner.data(), static_cast<QWidget*>(&dialog));
        QVERIFY(boxes[0].blocksOthers);
        // The box must be at least 100 pixels wider than its caption measured in the bold font.
        QVERIFY2(boxWidth >= captionWidth + 100,
                 qPrintable(QString("box %1, caption %2").arg(boxWidth).arg(captionWidth)));
    }

    // The guard shows the error's own text, keeps the handler's caller running, and leaves the
    // exception object's text untouched.
    void guardShowsErrorAndReturns()
    {
        QList<Box> boxes;
        testsupport::SetResponder([&](const Box& b) {
            boxes << b;
            return false;
        });
        QString kept;
        bool after = false;
        // The handler saves the message and rethrows, so the guard sees the exception. after stays
        // false because the rethrow skips the line that sets it.
        const bool ok = Guard([&] {
            try {
                throw ESQLiteException(QStringLiteral("first\rsecond"));
            } catch (const EError& e) {
                kept = e.Message();
                throw;
            }
            after = true;
        });
        QVERIFY(!ok);
        QVERIFY(!after);
        // The exception still holds the carriage return, while the box at index 0 shows a line
        // break. The conversion is made on the shown text only.
        QCOMPARE(kept, QStringLiteral("first\rsecond"));
        QVERIFY(Guard([] { throw std::runtime_error("plain failure"); }) == false);
        // A handler that does not throw returns true and adds no box, which is why exactly two
        // boxes are expected.
        QVERIFY(Guard([] {}));
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].kind, Box::Error);
        QCOMPARE(boxes[0].text, QStringLiteral("first\nsecond."));
        QCOMPARE(boxes[1].text, QStringLiteral("plain failure."));
    }

    // The real boxes: caption, icon, one button, and the application-modal blocking.
    void realBoxes_data()
    {
        // The kind and icon columns are stored as int, then compared as ints after QFETCH.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::newRow("error") << int(Box::Error) << int(QMessageBox::Critical) << "test_messages"
                               << "OK";
        QTest::newRow("plain") << int(Box::Plain) << int(QMessageBox::NoIcon) << "test_messages"
                               << "OK";
        QTest::newRow("information") << int(Box::Information) << int(QMessageBox::Information) << "Information"
                                     << "OK";
    }
    void realBoxes()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        Seen seen;
        // The answerer is armed before the Show call, because that call does not return until the
        // box is closed.
        AnswerNextBox(seen, button);
        // The markup must come back as the same literal characters. Every kind turns the carriage
        // return into a line break, but only the error box adds a full stop.
        const QString text = QStringLiteral("<b>not markup</b>\rsecond line");
        if (kind == Box::Error)
            Messages::ShowError(text);
        else if (kind == Box::Plain)
            Messages::ShowPlain(text);
        else
            Messages::ShowInformation(text);
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.buttons, QStringList{button});
        QVERIFY(seen.appModal);
        QCOMPARE(seen.text, kind == Box::Error ? QStringLiteral("<b>not markup</b>\nsecond line.")
                                               : QStringLiteral("<b>not markup</b>\nsecond line"));
        QVERIFY(OpenBox() == nullptr);
    }

    // The real question: no owner, no icon, Yes and No, not modal; the caller waits for it.
    void realQuestion_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        // The press column holds the text as the button carries it, mnemonic included. It is
        // stripped at the AnswerNextBox call to match the recorded button texts.
        QTest::newRow("yes") << "&Yes" << true;
        QTest::newRow("no") << "&No" << false;
    }
    void realQuestion()
    {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        // This visible window is one the question could block. The 5 ms check confirms it is not
        // blocked.
        QWidget other;
        other.show();
        Seen seen;
        bool otherUsable = false;
        AnswerNextBox(seen, QString(press).remove(QLatin1Char('&')));
        // While the question is open another window takes input: nothing is modal.
        QTimer::singleShot(5, [&] { otherUsable = QApplication::activeModalWidget() == nullptr; });
        const bool result = Messages::AskYesNo(QStringLiteral("정말 삭제 하시  겠습니까?"), QStringLiteral("삭제"));
        QCOMPARE(result, answer);
        QCOMPARE(int(seen.icon), int(QMessageBox::NoIcon));
        QCOMPARE(seen.caption, QStringLiteral("삭제"));
        QCOMPARE(seen.text, QStringLiteral("정말 삭제 하시  겠습니까?"));
        QCOMPARE(seen.buttons.size(), 2);
        QVERIFY(!seen.hasParent);
        QCOMPARE(seen.modality, Qt::NonModal);
        QVERIFY(!seen.appModal);
        QVERIFY(otherUsable);
        // The check is retried while events run, because the ownerless, non-modal box may still be
        // visible when AskYesNo returns.
        QTRY_VERIFY(OpenBox() == nullptr);
    }

    // An application quitting while the question is open gives no Yes.
    void questionEndsWithTheApplication()
    {
        // result starts true, so only a real No from AskYesNo passes. returned shows that AskYesNo
        // came back instead of hanging.
        bool result = true;
        bool returned = false;
        QTimer::singleShot(0, [&] {
            result = Messages::AskYesNo(QStringLiteral("q"), QStringLiteral("삭제"));
            returned = true;
        });
        // The quit arrives while the question started at time 0 is still open. Nothing answers it,
        // since no responder or AnswerNextBox is set.
        QTimer::singleShot(50, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        QVERIFY(returned);
        QVERIFY(!result);
        QTRY_VERIFY(OpenBox() == nullptr);
    }
};

// QTEST_MAIN creates a full QApplication, which the real boxes and windows in these tests need.
QTEST_MAIN(TestMessages)
#include "test_messages.moc"
