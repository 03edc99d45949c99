// The entry dialog: openings, the category list, saves and their failures, the address lookup,
// keys, placement and Hangul composition.
#include "add.h"
#include "address.h"
#include "forms.h"
#include "start.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "ui/fonts.h"
#include "ui/messages.h"
#include "ui/placement.h"
#include "ui/string_grid.h"
#include "zipcode.h"

#include "testsupport.h"
#include "windowsupport.h"
#include "boxes.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>

using testsupport::Exec;
using testsupport::MakeBook;
using testsupport::MakeDirectory;

namespace {

// Every stored row as num, unit, name, tel, cell, zip, address1, address2 (NULL as "<null>").
QList<QStringList> StoredRows(const QString& path)
{
    // Returns rows ordered by num, which is the order of insertion in these tests. Column 0 is
    // num, so row.mid(1) gives the seven values in the dialog's order.
    QList<QStringList> rows;
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT num,unit,name,tel,cell,zip,address1,address2 FROM ADDRESS_LIST"
                       " ORDER BY num",
                       -1, &st, nullptr);
    // If the prepare fails, for example on a book without num, st stays null and the list comes
    // back empty without a step being run.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < 8; ++c) {
            const auto* text = sqlite3_column_text(st, c);
            // NULL becomes "<null>" so that a missing value cannot compare equal to an empty
            // string the dialog saved.
            row << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QStringLiteral("<null>"));
        }
        rows << row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Hangul cannot go through QTest::keyClicks: it arrives as the input method's commit.
void Commit(QWidget* field, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

void Compose(QWidget* field, const QString& preedit)
{
    // A preedit string with no attributes puts text in the field as still being composed and
    // uncommitted, as an input method does mid-syllable.
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(field, &event);
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The seven dialog values in a book row's order: unit first, then name, tel, cell, zip, address1,
// address2. They match StoredRows(...).mid(1).
QStringList Fields()
{
    return {Form2->units->currentText(), Form2->names->text(), Form2->tel->text(), Form2->cell->text(),
            Form2->zip->text(),          Form2->add1->text(),  Form2->add2->text()};
}

// Expects seven values in the order of Fields. The category goes in as the combo's edit text, so
// it need not be one of its items.
void SetFields(const QStringList& values)
{
    Form2->units->setEditText(values[0]);
    QLineEdit* edits[] = {Form2->names, Form2->tel, Form2->cell, Form2->zip, Form2->add1, Form2->add2};
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(values[i + 1]);
}

QStringList ListedNames()
{
    QStringList names;
    // Row 0 is not an entry, so names start at row 1.
    const LabelSource& list = Form1->List();
    for (int r = 1; r < list.RowCount(); ++r)
        names << list.Cell(2, r);
    return names;
}

}  // namespace

class TestEntryDialog : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString book_;
    QList<testsupport::Box> boxes_;
    // Optional hook called for each box as it arrives, so a test can look at the dialog at the
    // moment the message is shown.
    std::function<void(const testsupport::Box&)> onBox_;

    // Replaces the address book and has the main window list it, row 1 current.
    void UseBook(const std::vector<QStringList>& rows, const char* schema = nullptr)
    {
        // The old file is removed first so that rows or triggers of an earlier test cannot carry
        // over.
        QFile::remove(book_);
        if (schema)
            Exec(book_, QString::fromUtf8(schema));
        else
            MakeBook(book_, rows);
        SetDatabasePath(book_);
        // Categories and list are reloaded so the main window matches the new file before a dialog
        // opens.
        Form1->LoadCategories();
        Form1->RefreshList(All);
        Form1->grid->SetCurrentRow(1);
    }

    bool WhileShown(const std::function<void()>& open, const std::function<void()>& inside = {})
    {
        // Returns false when the dialog was never shown, which the tests use to check refused
        // openings.
        return testsupport::WhileEntryDialogShown(open, inside);
    }

    QStringList ErrorTexts() const { return testsupport::ErrorTexts(boxes_); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        SetExeFolder(dir_.path());
        book_ = dir_.filePath(QStringLiteral("address.db"));
        // Three rows share 135-080 to test a lookup with several matches. 110-042 has no building
        // or number, so its address ends in blanks.
        MakeDirectory(dir_.filePath(QStringLiteral("zipcode.db")),
                      {{"110-041", "서울특별시", "종로구", "청운동", "", "", "1~50"},
                       {"110-042", "서울특별시", "종로구", "신교동", "", "", ""},
                       {"135-080", "서울특별시", "강남구", "역삼1동", "", "", "600~700"},
                       {"135-080", "서울특별시", "강남구", "역삼2동", "", "역삼빌딩", "1~99"},
                       {"135-080", "서울특별시", "강남구", "역삼3동", "", "", ""}});
        InstallFontSubstitutions();
        CreateForms();
        // The splash window's hand-over is not part of these tests.
        for (QTimer* t : Form3->findChildren<QTimer*>())
            t->stop();
        // Every box is accepted with true. Tests that need the dialog's state at a box use onBox_.
        testsupport::SetResponder([this](const testsupport::Box& box) {
            boxes_ << box;
            if (onBox_)
                onBox_(box);
            return true;
        });
        UseBook({});
    }

    void init()
    {
        boxes_.clear();
        onBox_ = nullptr;
        // Reset because addressLookupFailureLeavesFieldAndFocus points the exe folder elsewhere
        // for a while.
        SetExeFolder(dir_.path());
    }

    void cleanupTestCase()
    {
        testsupport::SetResponder(nullptr);
        DestroyForms();
    }

    // Runs first: the first showing is the one that is placed.
    void firstShowingCentredOverSplashThenKeepsItsPlace()
    {
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        // The dialog's 385x444 is placed over the splash window's frame within the whole virtual
        // desktop.
        const QPoint expected = CentredOver(Form3->frameGeometry(), QSize(385, 444), desktop);
        QPoint first, second;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               first = Form2->pos();
                               QCOMPARE(Form2->size(), QSize(385, 444));
                               QCOMPARE(Form2->windowTitle(), QStringLiteral("신규 등록"));
                               QCOMPARE(Form2->Label2->text(), QStringLiteral("신규 등록"));
                               QVERIFY(Form2->windowFlags() & Qt::WindowStaysOnTopHint);
                               // Moved by hand so the second opening can show whether it is placed
                               // again.
                               Form2->move(30, 40);
                           }));
        QCOMPARE(first, expected);
        QVERIFY(WhileShown([] { Form2->OpenForNew(); }, [&] { second = Form2->pos(); }));
        // Kept where it was left: only the first showing is placed.
        QCOMPARE(second, QPoint(30, 40));
    }

    void centredOver_data()
    {
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QPoint>("expected");
        // 447 = 440 + (400-385)/2 and 290 = 361 + (301-444)/2, with the division truncating -71.5
        // to -71. In the next rows the same sums give -293 and -51, and the expected points hold
        // those at the desktop's 0.
        QTest::newRow("centred") << QRect(440, 361, 400, 301) << QPoint(447, 290);
        QTest::newRow("left of the desktop") << QRect(-300, 361, 400, 301) << QPoint(0, 290);
        QTest::newRow("above the desktop") << QRect(440, 20, 400, 301) << QPoint(447, 0);
    }

    void centredOver()
    {
        QFETCH(QRect, over);
        QFETCH(QPoint, expected);
        QCOMPARE(CentredOver(over, QSize(385, 444), QRect(0, 0, 1280, 1024)), expected);
    }

    void newEntryAfterEditShowsEmptyFieldsAndFreshCategories()
    {
        UseBook({{"친구", "홍길동", "02-123-4567", "010-1111-2222", "110-041", "서울특별시 종로구", "3층"}});
        QStringList shown;
        QVERIFY(WhileShown([] { Form2->OpenForEdit(); }, [&] { shown = Fields(); }));
        QCOMPARE(shown.size(), 7);
        QCOMPARE(shown[1], QStringLiteral("홍길동"));

        // A category that appeared since the last showing is offered at the next one.
        Exec(book_, QStringLiteral("INSERT INTO ADDRESS_LIST(unit,name) VALUES ('가족','김철수')"));
        QStringList items, fields;
        QWidget* focus = nullptr;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               items = Items(Form2->units);
                               fields = Fields();
                               focus = Form2->focusWidget();
                           }));
        QCOMPARE(Form2->EntryMode, 0);
        QCOMPARE(Form2->windowTitle(), QStringLiteral("신규 등록"));
        QCOMPARE(Form2->Label2->text(), QStringLiteral("신규 등록"));
        // An opening for a new entry empties all seven fields left over from the edit.
        QCOMPARE(fields, QStringList(7, QString()));
        // The items are exactly the store's category list, with nothing kept from before.
        QCOMPARE(items, AddressStore::ListCategories());
        QVERIFY(items.contains(QStringLiteral("가족")));
        QCOMPARE(focus, static_cast<QWidget*>(Form2->units));
    }

    void editShowsStoredValuesAndWritesThemBackUnchanged()
    {
        // Leading, trailing and repeated blanks test that the values are shown and written back as
        // stored, with no trimming.
        UseBook({{"거래처", "  박 영희 ", "031-555-0000", "", "135-080", "서울특별시 강남구 역삼1동   600~700",
                  "  뒤 공백 "},
                 {"친구", "이몽룡", "", "", "", "", ""}});
        const QList<QStringList> before = StoredRows(book_);
        QStringList shown;
        QString title, label;
        bool closed = false;
        QVERIFY(WhileShown([] { Form2->OpenForEdit(); },
                           [&] {
                               shown = Fields();
                               title = Form2->windowTitle();
                               label = Form2->Label2->text();
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                               closed = !Form2->isVisible();
                           }));
        QCOMPARE(title, QStringLiteral("정보 수정"));
        QCOMPARE(label, QStringLiteral("정보 수정"));
        QCOMPARE(Form2->EntryMode, 1);
        // The seven shown values equal the stored row without num.
        QCOMPARE(shown, before[0].mid(1));
        QVERIFY(closed);
        // Saving unchanged values leaves the book as it was, num included.
        QCOMPARE(StoredRows(book_), before);
        QVERIFY(boxes_.isEmpty());
    }

    void nameCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("empty name refused") << QString() << false;
        // Only an empty name is refused; three blanks are saved as they are.
        QTest::newRow("blank name saved") << QStringLiteral("   ") << true;
    }

    void nameCheck()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        UseBook({{"친구", "이몽룡", "", "", "", "", ""}});
        bool open = false;
        QWidget* focus = nullptr;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               // A tel value and the focus on tel show that a refusal keeps the
                               // other input and moves the focus to names.
                               Form2->tel->setText(QStringLiteral("02-000-0000"));
                               Form2->names->setText(name);
                               Form2->tel->setFocus();
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                               open = Form2->isVisible();
                               focus = Form2->focusWidget();
                           }));
        const QList<QStringList> rows = StoredRows(book_);
        if (saved) {
            QVERIFY(!open);
            QVERIFY(boxes_.isEmpty());
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows[1][2], name);
            // The saved entry is listed at once, after the existing one.
            QCOMPARE(ListedNames(), (QStringList{QStringLiteral("이몽룡"), name}));
        } else {
            QVERIFY(open);
            QCOMPARE(boxes_.size(), 1);
            QCOMPARE(boxes_[0].kind, testsupport::Box::Plain);
            QCOMPARE(boxes_[0].text, QStringLiteral("이름을 입력해주세요"));
            // It belongs to the dialog, which stays on top: it stacks above it and blocks.
            QCOMPARE(boxes_[0].owner.data(), static_cast<QWidget*>(Form2));
            QVERIFY(boxes_[0].blocksOthers);
            QCOMPARE(focus, static_cast<QWidget*>(Form2->names));
            // Nothing was written on the refusal.
            QCOMPARE(rows.size(), 1);
        }
    }

    void addressLookup_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("add1");
        const QString before = QStringLiteral("이전 주소");
        // With an empty or unknown postal code, add1 keeps the text set before the lookup, and no
        // message is shown.
        QTest::newRow("empty postal code") << QString() << before;
        QTest::newRow("postal code not in the directory") << QStringLiteral("999-999") << before;
        // The expected text is the directory row's six values after the postal code, joined by
        // single spaces. 청운동, two empty columns and 1~50 therefore give three spaces before 1~50.
        QTest::newRow("one row") << QStringLiteral("110-041") << QStringLiteral("서울특별시 종로구 청운동   1~50");
        // All three 135-080 rows match and each overwrites add1, so 역삼3동's text, with its three
        // empty columns, is left.
        QTest::newRow("several rows, the last remains")
            << QStringLiteral("135-080") << QStringLiteral("서울특별시 강남구 역삼3동   ");
    }

    void addressLookup()
    {
        QFETCH(QString, zip);
        QFETCH(QString, add1);
        UseBook({});
        QString shown;
        QWidget* focus = nullptr;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               Form2->add1->setText(QStringLiteral("이전 주소"));
                               Form2->zip->setText(zip);
                               QTest::mouseClick(Form2->Button3, Qt::LeftButton);
                               shown = Form2->add1->text();
                               focus = Form2->focusWidget();
                           }));
        QCOMPARE(shown, add1);
        // Every lookup, found or not, leaves the focus on add2.
        QCOMPARE(focus, static_cast<QWidget*>(Form2->add2));
        QVERIFY(boxes_.isEmpty());
    }

    void lookedUpAddressIsSavedWithItsBlanks()
    {
        UseBook({});
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               Commit(Form2->names, QStringLiteral("성춘향"));
                               Form2->zip->setText(QStringLiteral("110-042"));
                               QTest::mouseClick(Form2->Button3, Qt::LeftButton);
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                           }));
        const QList<QStringList> rows = StoredRows(book_);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][5], QStringLiteral("110-042"));
        // The trailing blanks of the looked-up address are stored as shown.
        QCOMPARE(rows[0][6], QStringLiteral("서울특별시 종로구 신교동   "));
    }

    void addressLookupFailureLeavesFieldAndFocus()
    {
        UseBook({});
        QString shown;
        QWidget* focus = nullptr;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               // This folder is dropped at the end of the lambda, so the exe
                               // folder is put back before that, inside the lambda itself.
                               QTemporaryDir empty;
                               SetExeFolder(empty.path());  // no zipcode.db there
                               Form2->add1->setText(QStringLiteral("그대로"));
                               Form2->zip->setText(QStringLiteral("110-041"));
                               Form2->tel->setFocus();
                               Form2->Button3->click();
                               shown = Form2->add1->text();
                               focus = Form2->focusWidget();
                               SetExeFolder(dir_.path());
                           }));
        QCOMPARE(shown, QStringLiteral("그대로"));
        // On a failed lookup add1 and the focus stay as before, and only the error is shown.
        QCOMPARE(focus, static_cast<QWidget*>(Form2->tel));
        QCOMPARE(ErrorTexts().size(), 1);
        QVERIFY(ErrorTexts()[0].contains(QStringLiteral("zipcode")));
    }

    // The entry was deleted (by another window of the book) before the edit opened: the user
    // is told, no empty form opens, and the list is brought up to date.
    void editOfEntryDeletedBeforeOpeningSaysSo()
    {
        UseBook({{"친구", "이몽룡", "", "", "", "", ""}, {"가족", "성춘향", "", "", "", "", ""}});
        // Deleted behind the main window, which still lists 이몽룡 at row 1.
        Exec(book_, QStringLiteral("DELETE FROM ADDRESS_LIST WHERE name='이몽룡'"));
        const QList<QStringList> before = StoredRows(book_);
        // The opening is refused, so the helper reports that the dialog never showed.
        QVERIFY(!WhileShown([] { Form2->OpenForEdit(); }));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].kind, testsupport::Box::Plain);
        QCOMPARE(boxes_[0].text, QStringLiteral("이미 삭제된 항목입니다"));
        QCOMPARE(StoredRows(book_), before);
        // The list is refreshed after the refusal and shows only the remaining entry.
        QCOMPARE(ListedNames(), QStringList{QStringLiteral("성춘향")});
    }

    // Deleted while the dialog was open: the save says so instead of changing nothing in
    // silence, and the typed values stay in the open dialog.
    void editOfEntryDeletedWhileOpenSaysSoAndKeepsTheInput()
    {
        UseBook({{"친구", "이몽룡", "", "", "", "", ""}, {"가족", "성춘향", "", "", "", "", ""}});
        QList<QStringList> before;
        QStringList after;
        bool stillOpen = false;
        QVERIFY(WhileShown([] { Form2->OpenForEdit(); },
                           [&] {
                               // Deleted after the dialog read the entry, so the save finds
                               // nothing to update.
                               Exec(book_, QStringLiteral("DELETE FROM ADDRESS_LIST WHERE name='이몽룡'"));
                               before = StoredRows(book_);
                               Form2->add1->setText(QStringLiteral("새로 적은 주소"));
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                               stillOpen = Form2->isVisible();
                               after = Fields();
                           }));
        QVERIFY(stillOpen);
        QCOMPARE(after[1], QStringLiteral("이몽룡"));
        QCOMPARE(after[5], QStringLiteral("새로 적은 주소"));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].text, QStringLiteral("이미 삭제된 항목입니다"));
        // The save wrote nothing, not even to another row.
        QCOMPARE(StoredRows(book_), before);
    }

    void failedSaveKeepsDialogOpenWithInput_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("insert") << false << QStringLiteral("BEFORE INSERT");
        QTest::newRow("update") << true << QStringLiteral("BEFORE UPDATE");
    }

    void failedSaveKeepsDialogOpenWithInput()
    {
        QFETCH(bool, edit);
        QFETCH(QString, trigger);
        UseBook({{"친구", "이몽룡", "", "", "", "", ""}});
        // The trigger aborts the insert or update with its own message, so the save fails inside
        // the store while the book stays readable.
        Exec(book_, QStringLiteral("CREATE TRIGGER refuse %1 ON ADDRESS_LIST BEGIN "
                                   "SELECT RAISE(ABORT, 'refused by test'); END")
                        .arg(trigger));
        const QStringList typed = {QStringLiteral("새분류"), QStringLiteral("변학도"),  QStringLiteral("02-1"),
                                   QStringLiteral("010-2"),  QStringLiteral("110-041"), QStringLiteral("주소 하나"),
                                   QStringLiteral("주소 둘")};
        bool openAfterFailure = false, closedAfterRetry = false;
        QStringList kept;
        int mode = -1;
        QVERIFY(WhileShown([edit] { edit ? Form2->OpenForEdit() : Form2->OpenForNew(); },
                           [&] {
                               SetFields(typed);
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                               openAfterFailure = Form2->isVisible();
                               kept = Fields();
                               mode = Form2->EntryMode;
                               Exec(book_, QStringLiteral("DROP TRIGGER refuse"));
                               // With the trigger dropped, the same button must save in the same
                               // mode, since the failure left EntryMode as it was.
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);  // the same kind of save again
                               closedAfterRetry = !Form2->isVisible();
                           }));
        QVERIFY(openAfterFailure);
        QCOMPARE(kept, typed);
        QCOMPARE(mode, edit ? 1 : 0);
        QCOMPARE(ErrorTexts().size(), 1);
        QVERIFY(ErrorTexts()[0].contains(QStringLiteral("refused by test")));
        QVERIFY(closedAfterRetry);
        const QList<QStringList> rows = StoredRows(book_);
        // An edit updates 이몽룡's row in place; a new entry adds a second row.
        QCOMPARE(rows.size(), edit ? 1 : 2);
        QCOMPARE(rows.back().mid(1), typed);
    }

    void failedRefreshAfterSaveStillCloses()
    {
        // Without its key column the book takes new entries, but no list can be read back.
        UseBook({}, "CREATE TABLE ADDRESS_LIST (unit TEXT, name TEXT, tel TEXT, cell TEXT, zip TEXT,"
                    " address1 TEXT, address2 TEXT)");
        bool shownAtError = false;
        onBox_ = [&](const testsupport::Box& box) {
            if (box.kind == testsupport::Box::Error)
                shownAtError = Form2->isVisible();
        };
        bool closed = false;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               Commit(Form2->names, QStringLiteral("향단"));
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                               closed = !Form2->isVisible();
                           }));
        QCOMPARE(ErrorTexts().size(), 1);
        QVERIFY(ErrorTexts()[0].contains(QStringLiteral("num")));
        // The error arrived while the dialog was still shown, and the dialog still closes
        // afterwards.
        QVERIFY(shownAtError);  // the refresh ran while the dialog was still shown
        QVERIFY(closed);
        // Read straight from the file, since the form's list cannot be read from this book.
        sqlite3* db = nullptr;
        sqlite3_open(book_.toUtf8().constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM ADDRESS_LIST", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QStringLiteral("향단"));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    void storeFailuresWhileOpening()
    {
        UseBook({{"친구", "이몽룡", "", "", "", "", ""}, {"가족", "성춘향", "", "", "", "", ""}});
        // The focus is left on add1 and the two categories are loaded, so the next opening can
        // show that both are kept.
        QVERIFY(WhileShown([] { Form2->OpenForNew(); }, [] { Form2->add1->setFocus(); }));
        const QStringList items = Items(Form2->units);
        QCOMPARE(items.size(), 2);

        // The book is gone: the category list stays, the focus stays, the dialog shows.
        SetDatabasePath(dir_.filePath(QStringLiteral("missing/address.db")));
        QStringList itemsShown;
        QWidget* focus = nullptr;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               itemsShown = Items(Form2->units);
                               focus = Form2->focusWidget();
                           }));
        // The failed category read leaves the old items, the focus stays on add1, and one error is
        // shown.
        QCOMPARE(itemsShown, items);
        QCOMPARE(focus, static_cast<QWidget*>(Form2->add1));
        QCOMPARE(ErrorTexts().size(), 1);

        // The entry to edit cannot be read: the dialog is not shown.
        boxes_.clear();
        // An edit needs the entry read first. That read fails, so the dialog stays hidden and one
        // error is shown.
        QVERIFY(!WhileShown([] { Form2->OpenForEdit(); }));
        QCOMPARE(ErrorTexts().size(), 1);
        QVERIFY(!Form2->isVisible());
        // Put back so later tests use the book.
        SetDatabasePath(book_);
    }

    void closingSavesNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        // The 종료 row clicks Button2; the other row closes the window as its close box would.
        QTest::newRow("종료") << false;
        QTest::newRow("close box") << true;
    }

    void closingSavesNothing()
    {
        QFETCH(bool, closeBox);
        UseBook({{"친구", "이몽룡", "", "", "", "", ""}});
        const QList<QStringList> before = StoredRows(book_);
        Form1->grid->SetCurrentRow(1);
        const QStringList typed = {
            QStringLiteral("동창"), QStringLiteral("방자"), QString(), QString(), QString(), QString(), QString()};
        bool closed = false;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               SetFields(typed);
                               if (closeBox)
                                   Form2->close();
                               else
                                   QTest::mouseClick(Form2->Button2, Qt::LeftButton);
                               closed = !Form2->isVisible();
                           }));
        QVERIFY(closed);
        QCOMPARE(StoredRows(book_), before);
        QVERIFY(boxes_.isEmpty());
        // Closing hides the dialog without clearing it, so the typed values stay there until the
        // next opening empties them.
        QCOMPARE(Fields(), typed);  // kept in the hidden dialog until the next opening
    }

    void enterAndEscapeHaveNoDialogWideEffect()
    {
        UseBook({});
        bool open = false;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               Commit(Form2->names, QStringLiteral("월매"));
                               // Return and Escape in a field, and Enter and Escape on the save
                               // button, neither save nor close the dialog.
                               QTest::keyClick(Form2->names, Qt::Key_Return);
                               QTest::keyClick(Form2->names, Qt::Key_Escape);
                               Form2->Button1->setFocus();
                               QTest::keyClick(Form2->Button1, Qt::Key_Enter);
                               QTest::keyClick(Form2->Button1, Qt::Key_Escape);
                               open = Form2->isVisible();
                           }));
        QVERIFY(open);
        QVERIFY(StoredRows(book_).isEmpty());
    }

    void tabOrder()
    {
        UseBook({});
        QList<QWidget*> visited;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               // Eleven Tab presses from the focus the opening set, recording each
                               // focus before moving on.
                               for (int i = 0; i < 11; ++i) {
                                   QWidget* w = Form2->focusWidget();
                                   visited << w;
                                   QTest::keyClick(w, Qt::Key_Tab);
                               }
                           }));
        const QList<QWidget*> expected = {Form2->units, Form2->names,   Form2->tel,     Form2->cell,
                                          Form2->zip,   Form2->Button3, Form2->Button4, Form2->add1,
                                          Form2->add2,  Form2->Button1, Form2->Button2};
        // The focus starts on units and moves through the fields, visits the two buttons after zip
        // before add1, and ends on Button2.
        QCOMPARE(visited, expected);
    }

    void typedCategoryStaysAsTypedAndIsOfferedNextTime()
    {
        UseBook({{"Alpha", "이몽룡", "", "", "", "", ""}});
        QString typed;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               QTest::keyClicks(Form2->units, QStringLiteral("Al"));
                               // Return in the combo keeps the typed "Al" and does not complete it
                               // to the existing Alpha.
                               QTest::keyClick(Form2->units, Qt::Key_Return);
                               typed = Form2->units->currentText();
                               Commit(Form2->names, QStringLiteral("춘향"));
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                           }));
        QCOMPARE(typed, QStringLiteral("Al"));
        QCOMPARE(StoredRows(book_).back()[1], QStringLiteral("Al"));
        QStringList items;
        // The next opening reads the categories again and offers the new Al beside Alpha.
        QVERIFY(WhileShown([] { Form2->OpenForNew(); }, [&] { items = Items(Form2->units); }));
        QVERIFY(items.contains(QStringLiteral("Al")));
        QVERIFY(items.contains(QStringLiteral("Alpha")));
    }

    void searchWindowButtonGivesOneWindow()
    {
        UseBook({});
        int windows = 0;
        QString keywordAfterSecondPress;
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               // The first press shows Form5. A word is typed in it so the second
                               // press can show whether it keeps or replaces the window.
                               QTest::mouseClick(Form2->Button4, Qt::LeftButton);
                               QVERIFY(Form5->isVisible());
                               Commit(Form5->keyword, QStringLiteral("역삼"));
                               QTest::mouseClick(Form2->Button4, Qt::LeftButton);
                               keywordAfterSecondPress = Form5->keyword->text();
                               // Counts visible TForm5 windows among the top-level widgets: a
                               // second press must not open another.
                               for (QWidget* w : QApplication::topLevelWidgets())
                                   if (qobject_cast<TForm5*>(w) && w->isVisible())
                                       ++windows;
                               QVERIFY(Form2->isVisible());
                           }));
        QCOMPARE(windows, 1);
        QCOMPARE(keywordAfterSecondPress, QStringLiteral("역삼"));
        // Hidden so the search window does not stay open in later tests.
        Form5->hide();
    }

    // The syllable still being composed when a button is pressed belongs to the field.
    void compositionCommittedBeforeSave_data()
    {
        QTest::addColumn<int>("field");  // index into the seven values
        QTest::newRow("units") << 0;
        QTest::newRow("names") << 1;
        QTest::newRow("add1") << 5;
        QTest::newRow("add2") << 6;
    }

    void compositionCommittedBeforeSave()
    {
        QFETCH(int, field);
        UseBook({});
        // Only fields that take Hangul are tested. The null places for tel, cell and zip keep the
        // indices in line with Fields.
        QWidget* fields[] = {Form2->units, Form2->names, nullptr, nullptr, nullptr, Form2->add1, Form2->add2};
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               // A name is given so that the save is not refused for an empty
                               // name.
                               if (field != 1)
                                   Commit(Form2->names, QStringLiteral("이름"));
                               QWidget* w = fields[field];
                               w->setFocus();
                               Commit(w, QStringLiteral("가나"));
                               // 가나 is committed and 다 is still composing when the save button is
                               // pressed.
                               Compose(w, QStringLiteral("다"));
                               QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                           }));
        const QList<QStringList> rows = StoredRows(book_);
        QCOMPARE(rows.size(), 1);
        // The stored value includes the composing syllable. rows[0][0] is num, so 1 + field is the
        // field's column.
        QCOMPARE(rows[0][1 + field], QStringLiteral("가나다"));
        QCOMPARE(Fields()[field], QStringLiteral("가나다"));  // committed once, not twice
    }

    void compositionCommittedBeforeAddressLookup()
    {
        UseBook({});
        QVERIFY(WhileShown([] { Form2->OpenForNew(); },
                           [&] {
                               Form2->add2->setFocus();
                               Commit(Form2->add2, QStringLiteral("101동 20"));
                               Compose(Form2->add2, QStringLiteral("호"));
                               Form2->zip->setText(QStringLiteral("110-041"));
                               // The lookup runs with 호 still composing in add2.
                               QTest::mouseClick(Form2->Button3, Qt::LeftButton);
                           }));
        // The composing syllable was committed into add2, and the lookup left it there.
        QCOMPARE(Form2->add2->text(), QStringLiteral("101동 20호"));
    }
};

QTEST_MAIN(TestEntryDialog)
#include "test_add.moc"
