// "전화번호 정리…": the reviewable list of the book's numbers with a tidier domestic form; only
// the ticked ones are written, and cancelling writes nothing.
#include "numbers.h"
#include "store/paths.h"
#include "testsupport.h"
#include "boxes.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using testsupport::Box;

namespace {

// Joins the four text columns of each row with '|' into "name|kind|as written|proposed", so a
// whole review list can be checked with one QCOMPARE. Every cell in columns 0 to 3 must hold an
// item.
QStringList Rows(const QTableWidget* list)
{
    QStringList rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows << QStringList{list->item(r, 0)->text(), list->item(r, 1)->text(), list->item(r, 2)->text(),
                            list->item(r, 3)->text()}
                    .join('|');
    return rows;
}

}  // namespace

class TestNumbers : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QList<Box> boxes_;

    QString Book() const { return dir_.filePath(QStringLiteral("address.db")); }

private slots:
    void initTestCase()
    {
        SetExeFolder(dir_.path() + "/");
        SetDatabasePath(Book());
        // Every message box is recorded and answered with false. The tests then count the boxes
        // and read their text to see what the form reported.
        testsupport::SetResponder([this](const Box& b) {
            boxes_ << b;
            return false;
        });
    }
    void cleanupTestCase()
    {
        testsupport::SetResponder(nullptr);
        SetDatabasePath(QString());
        SetExeFolder(QString());
    }
    void init()
    {
        // Each test starts from a freshly made book with the same four entries, so a write from an
        // earlier test cannot leak into the next.
        QFile::remove(Book());
        testsupport::MakeBook(Book(), {{"친구", "김철수", "+82 2-123-4567", "+82 10-1111-2222", "1", "a", "b"},
                                       {"회사", "Smith", "+1 212-555-0100", "010-3333-4444", "2", "c", "d"},
                                       {"가족", "이영희", "내선 12", "01055556666", "3", "e", "f"},
                                       {"", "박", "15881234", "", "", "", ""}});
        boxes_.clear();
    }

    void applyTheTickedOnes()
    {
        TNumbersForm form;
        QStringList listed;
        // The single shot fires only once Review's own event loop is running. The list is
        // therefore read, and the button clicked, while the form is up, and Review returns after
        // that click.
        QTimer::singleShot(0, [&] {
            listed = Rows(form.list);
            // Row 3 is 박's 15881234. The other three rows stay ticked, which matches the message's
            // count of 3.
            form.list->item(3, 0)->setCheckState(Qt::Unchecked);  // 1588 stays as written
            form.ApplyButton->click();
        });
        QVERIFY(form.Review());
        // Smith's two numbers and 이영희's "내선 12" do not appear, so the list is expected to hold
        // only numbers whose proposed form differs from the written one.
        QCOMPARE(listed, (QStringList{"김철수|전화번호|+82 2-123-4567|02-123-4567",
                                      "김철수|핸드폰|+82 10-1111-2222|010-1111-2222",
                                      "이영희|핸드폰|01055556666|010-5555-6666", "박|전화번호|15881234|1588-1234"}));
        // Dump rows are id|unit|name|phone|mobile|…. Entry 1 has both numbers rewritten, entry 3
        // only its mobile, and entry 4 stays as written because it was unticked.
        QCOMPARE(testsupport::Dump(Book()),
                 (QStringList{"1|친구|김철수|02-123-4567|010-1111-2222|1|a|b",
                              "2|회사|Smith|+1 212-555-0100|010-3333-4444|2|c|d",
                              "3|가족|이영희|내선 12|010-5555-6666|3|e|f", "4||박|15881234||||"}));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].text, QStringLiteral("3개의 번호를 정리했습니다."));
    }

    void cancelWritesNothing()
    {
        const QStringList before = testsupport::Dump(Book());
        TNumbersForm form;
        QTimer::singleShot(0, [&] { form.CancelButton->click(); });
        // After a cancel, Review returns false, the dump equals the one taken before, and no box
        // was shown.
        QVERIFY(!form.Review());
        QCOMPARE(testsupport::Dump(Book()), before);
        QVERIFY(boxes_.isEmpty());
    }
};

QTEST_MAIN(TestNumbers)
#include "test_numbers.moc"
