// Sorting the main list by a click on a column's header: Korean order with Latin letters,
// digits and empty values, the three-click cycle, running numbers, the current entry, a refresh,
// and the actions on the rows as shown.
#include "add.h"
#include "address.h"
#include "forms.h"
#include "start.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "testsupport.h"
#include "ui/address_list_model.h"
#include "ui/controls.h"
#include "ui/string_grid.h"
#include "boxes.h"

#include <QHeaderView>
#include <QTimer>
#include <QtTest>

using testsupport::Box;

namespace {

// unit, name, tel, cell, zip, address1, address2; nums 1 to 10 in this order.
const std::vector<QStringList> kRows = {
    {"회사", "홍길동", "02-123-4567", "010-1111-1111", "03000", "서울특별시 종로구", "2층"},
    {"친구", "Banana", "031-222-2222", "", "13000", "경기도 성남시", ""},
    {"가족", "apple", "010-333-3333", "010-3333-3333", "", "서울특별시 종로구", "1층"},
    {"친구", "김철수", "", "010-4444-4444", "48000", "부산광역시 해운대구", ""},
    {"회사", "10", "02-555-5555", "010-5555-5555", "61000", "", ""},
    {"가족", "9", "064-666-6666", "010-6666-6666", "63000", "제주특별자치도 제주시", ""},
    {"친구", "가나", "02-777-7777", "010-7777-7777", "21000", "인천광역시 남동구", ""},
    {"회사", "", "02-888-8888", "010-8888-8888", "34000", "대전광역시 유성구", ""},
    {"가족", "Zebra", "051-999-9999", "010-9999-9999", "47000", "부산광역시 수영구", ""},
    {"친구", "강감찬", "02-000-0000", "010-0000-0000", "06000", "서울특별시 강남구", ""},
};

AddressListModel* Model()
{
    return Form1->model;
}

// Column c of the list as the label report and the eye read it, row by row.
QStringList Column(int c)
{
    QStringList texts;
    const LabelSource& list = Form1->List();
    for (int r = 1; r < list.RowCount(); ++r)
        texts << list.Cell(c, r);
    return texts;
}

void ClickHeader(int column)
{
    QHeaderView* header = Form1->grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class TestSort : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QList<Box> boxes_;
    bool yes_ = false;

    QString Book() const { return dir_.filePath(QStringLiteral("app/address.db")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QDir().mkpath(dir_.filePath("app"));
        SetExeFolder(dir_.filePath("app"));
        SetDatabasePath(Book());
        testsupport::SetResponder([this](const Box& b) {
            boxes_ << b;
            return b.kind == Box::Question && yes_;
        });
        CreateForms();
        Form3->Timer1->stop();
    }
    void cleanupTestCase()
    {
        DestroyForms();
        testsupport::SetResponder(nullptr);
        SetDatabasePath(QString());
        SetExeFolder(QString());
    }
    void init()
    {
        QFile::remove(Book());
        testsupport::MakeBook(Book(), kRows);
        boxes_.clear();
        yes_ = false;
        Form1->keyword->clear();
        Form1->show();
        if (Model()->SortColumn() >= 0)  // back to the book's order from whatever the last test left
            Model()->ShowBookOrder();
        Form1->RefreshList(All);
        QVERIFY(boxes_.isEmpty());
    }

    // Names: digits by their value, then Hangul in 가나다 order, then Latin letters without
    // regard to case; an empty name last in both directions. The third click gives the book's
    // order back, and the header shows the direction meanwhile.
    void namesThreeClicks()
    {
        const QStringList book{"홍길동", "Banana", "apple", "김철수", "10", "9", "가나", "", "Zebra", "강감찬"};
        QCOMPARE(Column(AddressListModel::Name), book);
        QHeaderView* header = Form1->grid->horizontalHeader();
        QVERIFY(!header->isSortIndicatorShown());

        ClickHeader(AddressListModel::Name);
        QCOMPARE(Column(AddressListModel::Name),
                 (QStringList{"9", "10", "가나", "강감찬", "김철수", "홍길동", "apple", "Banana", "Zebra", ""}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), int(AddressListModel::Name));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

        ClickHeader(AddressListModel::Name);
        QCOMPARE(Column(AddressListModel::Name),
                 (QStringList{"Zebra", "Banana", "apple", "홍길동", "김철수", "강감찬", "가나", "10", "9", ""}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        ClickHeader(AddressListModel::Name);
        QCOMPARE(Column(AddressListModel::Name), book);
        QVERIFY(!header->isSortIndicatorShown());
    }

    // Numbers compare as text, as a telephone book lists them: 010 before 02 before 031.
    // Equal values keep the book's order; an empty value comes last.
    void otherColumns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");  // of the names
        QTest::newRow("tel") << int(AddressListModel::Tel) << QStringList{"apple", "강감찬", "홍길동", "10", "가나",
                                                                          "",      "Banana", "Zebra",  "9",  "김철수"};
        QTest::newRow("unit") << int(AddressListModel::Unit)
                              << QStringList{"apple", "9",      "Zebra",  "Banana", "김철수",
                                             "가나",  "강감찬", "홍길동", "10",     ""};
        // address1, then address2 ("1층" before "2층"); an empty address last
        QTest::newRow("address") << int(AddressListModel::Address)
                                 << QStringList{"Banana", "",       "Zebra", "김철수", "강감찬",
                                                "apple",  "홍길동", "가나",  "9",      "10"};
    }
    void otherColumns()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        ClickHeader(column);
        QCOMPARE(Column(AddressListModel::Name), ascending);
    }

    // The running numbers are the shown order; the key column goes with its entry.
    void numbersAndKeysFollowTheShownOrder()
    {
        ClickHeader(AddressListModel::Name);
        QStringList numbers;
        for (int i = 1; i <= 10; ++i)
            numbers << QString::number(i);
        QCOMPARE(Column(AddressListModel::Number), numbers);
        QCOMPARE(Column(AddressListModel::Key), (QStringList{"6", "5", "7", "10", "4", "1", "3", "2", "9", "8"}));
        // a click on 번호 goes back to the book's order
        ClickHeader(AddressListModel::Number);
        QCOMPARE(Column(AddressListModel::Key), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    }

    // The entry that was current stays current wherever the sort puts it, and a refresh keeps
    // the chosen order.
    void currentEntryAndRefresh()
    {
        Form1->grid->SetCurrentRow(4);  // 김철수, key 4
        QCOMPARE(Form1->SelectedNum(), QStringLiteral("4"));
        ClickHeader(AddressListModel::Name);
        QCOMPARE(Form1->SelectedNum(), QStringLiteral("4"));
        QCOMPARE(Form1->grid->CurrentRow(), 5);
        ClickHeader(AddressListModel::Name);
        QCOMPARE(Form1->SelectedNum(), QStringLiteral("4"));
        QCOMPARE(Form1->grid->CurrentRow(), 5);  // 5th from the other end of ten, the empty one last

        AddressStore::InsertEntry({"", "친구", "나미", "", "", "", "", ""});
        Form1->RefreshList(Search);
        QCOMPARE(Column(AddressListModel::Name), (QStringList{"Zebra", "Banana", "apple", "홍길동", "나미", "김철수",
                                                              "강감찬", "가나", "10", "9", ""}));
        QVERIFY(Form1->grid->horizontalHeader()->isSortIndicatorShown());
        Form1->keyword->setText(QStringLiteral("ㄱ"));
        Form1->RefreshList(Search);
        QCOMPARE(Column(AddressListModel::Name), (QStringList{"홍길동", "김철수", "강감찬", "가나"}));
    }

    // Delete and edit act on the row the user sees as current.
    void actionsOnTheShownRow()
    {
        ClickHeader(AddressListModel::Name);
        Form1->grid->SetCurrentRow(1);  // "9", key 6
        QCOMPARE(Form1->SelectedNum(), QStringLiteral("6"));
        yes_ = true;
        Form1->Image5Click();
        QCOMPARE(Column(AddressListModel::Name),
                 (QStringList{"10", "가나", "강감찬", "김철수", "홍길동", "apple", "Banana", "Zebra", ""}));
        QVERIFY(!AddressStore::LoadEntry(QStringLiteral("6")));
        QVERIFY(AddressStore::LoadEntry(QStringLiteral("1")));

        Form1->grid->SetCurrentRow(4);  // 김철수, key 4
        QString loaded;
        QTimer::singleShot(0, [&] {
            loaded = Form2->names->text();
            Form2->close();
        });
        Form1->Image4Click();
        QCOMPARE(loaded, QStringLiteral("김철수"));
    }
};

QTEST_MAIN(TestSort)
#include "test_sort.moc"
