// The keys and the double click of the main list: a double click or Enter on a data row opens
// it for editing, Delete asks the delete question; on the grid's blank area or the blank row of
// an empty result only "선택이 안되었습니다" answers; on the header (whose clicks sort) nothing opens.
#include "add.h"
#include "address.h"
#include "forms.h"
#include "start.h"
#include "store/paths.h"
#include "testsupport.h"
#include "ui/address_list_model.h"
#include "ui/controls.h"
#include "ui/string_grid.h"
#include "boxes.h"
#include "windowsupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using testsupport::Box;

namespace {

// Three entries of seven fields each, the second being the name the entry dialog shows; init
// writes the book afresh from them before every case, so a delete in one case never reaches the
// next.
const std::vector<QStringList> kRows = {
    {"가족", "김철수", "02-1", "010-1", "100-101", "서울특별시 종로구", "1"},
    {"친구", "이영희", "02-2", "010-2", "200-202", "경기도 수원시", "2"},
    {"회사", "박민수", "02-3", "010-3", "300-303", "부산광역시 해운대구", "3"},
};

// The centre of a cell in the grid's viewport coordinates, which is where mouseDClick on the
// viewport sends its click; DoubleClickRow aims at column 2.
QPoint CellCentre(int modelRow, int column)
{
    return Form1->grid->visualRect(Form1->model->index(modelRow, column)).center();
}

}  // namespace

class TestListKeys : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Every box the responder was shown in the current case, in order; init clears it.
    QList<Box> boxes_;
    // Whether the responder answers a question with Yes; any other box, or any question while this
    // is false, gets false.
    bool answerYes_ = false;

    // The book file in the program's folder, the same path SetDatabasePath is given.
    QString Book() const { return ExeFolder() + QStringLiteral("address.db"); }

    // What the user does in the list, by gesture.
    enum Gesture {
        DoubleClickRow,
        EnterKey,
        ReturnKey,
        KeypadEnter,
        DeleteKey,
        DoubleClickHeader,
        DoubleClickBelowRows
    };
    // Performs gesture g on the data row modelRow, counted from 0. The key gestures first focus
    // the grid and make that row current as modelRow + 1, since the grid's row numbers run one
    // above the model's, e.g. model row 2 is grid row 3; the header and below-rows gestures ignore
    // modelRow.
    void Do(Gesture g, int modelRow)
    {
        TStringGrid* grid = Form1->grid;
        switch (g) {
        case DoubleClickRow: QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(modelRow, 2)); break;
        case EnterKey:
        case ReturnKey:
        case KeypadEnter:
        case DeleteKey:
            grid->setFocus();
            grid->SetCurrentRow(modelRow + 1);
            // Delete sends Key_Delete, Return sends Key_Return, and both Enter gestures send
            // Key_Enter, the keypad one with KeypadModifier added.
            QTest::keyClick(grid,
                            g == DeleteKey   ? Qt::Key_Delete
                            : g == ReturnKey ? Qt::Key_Return
                                             : Qt::Key_Enter,
                            g == KeypadEnter ? Qt::KeypadModifier : Qt::NoModifier);
            break;
        case DoubleClickHeader:
            // Sent to the header's own viewport, so the double click lands on the header and not
            // on a row.
            QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(60, 12));
            break;
        case DoubleClickBelowRows:
            // Five pixels above the viewport's bottom edge, where nothingToOpen expects no entry
            // to be hit.
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(60, grid->viewport()->height() - 5));
            break;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QDir().mkpath(dir_.filePath("app"));
        SetExeFolder(dir_.filePath("app"));
        testsupport::MakeBook(Book(), kRows);
        SetDatabasePath(Book());
        QVERIFY(testsupport::OpenProgramWindows());
        // Records each box, then answers Yes only to a question and only when answerYes_ is set.
        testsupport::SetResponder([this](const Box& b) {
            boxes_ << b;
            return b.kind == Box::Question && answerYes_;
        });
    }
    void cleanupTestCase()
    {
        testsupport::CloseProgramWindows();
        SetExeFolder(QString());
    }
    void init()
    {
        // Removing and remaking the book restores all three entries; the refresh of the whole book
        // then lists them again with the first data row current, and every box from the last case
        // is dropped.
        QFile::remove(Book());
        testsupport::MakeBook(Book(), kRows);
        Form1->keyword->clear();
        Form1->RefreshList(All);
        Form1->grid->SetCurrentRow(1);
        boxes_.clear();
        answerYes_ = false;
    }

    // A double click, Enter (both keys) on a data row: the entry dialog for that row's entry.
    void openRowForEditing_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("double click, second row") << int(DoubleClickRow) << 1 << "이영희";
        QTest::newRow("double click, third row") << int(DoubleClickRow) << 2 << "박민수";
        QTest::newRow("Return") << int(ReturnKey) << 2 << "박민수";
        QTest::newRow("Enter") << int(EnterKey) << 0 << "김철수";
        QTest::newRow("keypad Enter") << int(KeypadEnter) << 1 << "이영희";
    }
    void openRowForEditing()
    {
        QFETCH(int, gesture);
        QFETCH(int, row);
        QFETCH(QString, name);
        QString caption, shown;
        // The second function runs only while the entry dialog is shown; opened is false when the
        // gesture never brought it up.
        const bool opened = testsupport::WhileEntryDialogShown([&] { Do(Gesture(gesture), row); },
                                                               [&] {
                                                                   caption = Form2->windowTitle();
                                                                   shown = Form2->names->text();
                                                               });
        QVERIFY(opened);
        QCOMPARE(caption, QStringLiteral("정보 수정"));
        QCOMPARE(shown, name);
        QVERIFY(boxes_.isEmpty());
        // The gesture also leaves its row current, e.g. model row 2 as grid row 3.
        QCOMPARE(Form1->grid->CurrentRow(), row + 1);
    }

    // Delete asks the delete question; Yes deletes the current row's entry, No keeps it.
    void deleteKeyAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteKeyAsks()
    {
        QFETCH(bool, yes);
        answerYes_ = yes;
        Do(DeleteKey, 1);
        // The question may come after the key event has returned, so this waits up to ten seconds
        // for the one box.
        QTRY_COMPARE_WITH_TIMEOUT(boxes_.size(), 1, 10000);
        QCOMPARE(boxes_[0].kind, Box::Question);
        QCOMPARE(boxes_[0].caption, QStringLiteral("삭제"));
        QCOMPARE(boxes_[0].text, QStringLiteral("정말 삭제 하시  겠습니까?"));
        const QStringList stored = testsupport::Dump(Book());
        // Yes removes 이영희 and leaves two of the three entries; No keeps all three.
        QCOMPARE(stored.size(), yes ? 2 : 3);
        QCOMPARE(stored.join('\n').contains(QStringLiteral("이영희")), !yes);
        // The list counts one row more than the entries it holds: 3 after the delete, 4 without
        // it.
        QCOMPARE(Form1->List().RowCount(), yes ? 3 : 4);
    }

    // Where there is no entry: only "선택이 안되었습니다"; no dialog, no question, nothing deleted.
    void nothingToOpen_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<bool>("emptyResult");
        QTest::newRow("double click below the rows") << int(DoubleClickBelowRows) << false;
        QTest::newRow("double click on the blank row") << int(DoubleClickRow) << true;
        QTest::newRow("Enter on the blank row") << int(EnterKey) << true;
        QTest::newRow("Delete on the blank row") << int(DeleteKey) << true;
    }
    void nothingToOpen()
    {
        QFETCH(int, gesture);
        QFETCH(bool, emptyResult);
        // A keyword that no entry matches leaves the list with only its blank row, and SelectedNum
        // being empty shows that no entry is current.
        if (emptyResult) {
            Form1->keyword->setText(QStringLiteral("nobody"));
            Form1->RefreshList(Search);
            QVERIFY(Form1->SelectedNum().isEmpty());
        }
        // The current row is kept so that the case can check that the gesture left it where it
        // was.
        const int current = Form1->grid->CurrentRow();
        bool opened = false;
        // Model row 0 is passed, so grid row 1 is used; on an empty result that is the blank row.
        testsupport::WhileEntryDialogShown([&] { Do(Gesture(gesture), 0); }, [&] { opened = true; });
        QVERIFY(!opened);
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].kind, Box::Plain);
        QCOMPARE(boxes_[0].text, QStringLiteral("선택이 안되었습니다"));
        // Nothing was deleted: the book still holds its three entries.
        QCOMPARE(testsupport::Dump(Book()).size(), 3);
        QCOMPARE(Form1->grid->CurrentRow(), current);
    }

    // Last: it leaves the list sorted.
    // A double click on the header sorts (twice) and opens nothing: no dialog, no box.
    void headerDoubleClickOpensNothing()
    {
        bool opened = false;
        // The sort that a header double click causes is undone by the next case's init, which
        // refreshes the whole book.
        testsupport::WhileEntryDialogShown([&] { Do(DoubleClickHeader, 0); }, [&] { opened = true; });
        QVERIFY(!opened);
        QVERIFY(boxes_.isEmpty());
        QCOMPARE(testsupport::Dump(Book()).size(), 3);
    }
};

// Builds the QApplication and runs every slot of TestListKeys in order, together with each data
// row of the cases that have data.
QTEST_MAIN(TestListKeys)
#include "test_list_keys.moc"
