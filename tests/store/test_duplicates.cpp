// Finding the entries that are the same person, and merging them in one transaction.
#include "store/address_store.h"
#include "store/duplicates.h"
#include "store/paths.h"
#include "testsupport.h"

#include <QtTest>

using testsupport::MakeBook;

class TestDuplicates : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The file sits in a temporary folder that lives as long as the test object, so each test
    // reuses the same path and init has to clear it.
    QString Book() const { return dir_.filePath(QStringLiteral("address.db")); }

    // The groups as "num,num" texts.
    static QStringList GroupsOf(const AddressList& book)
    {
        QStringList out;
        // Groups hands back row positions into book, not entry numbers; mapping each position to
        // its num and joining with commas turns a group of rows 0–3 into "1,2,3,4" for a readable
        // comparison.
        for (const auto& group : Duplicates::Groups(book)) {
            QStringList nums;
            for (const size_t row : group)
                nums << book[row].num;
            out << nums.join(',');
        }
        return out;
    }

private slots:
    void init()
    {
        // Removing the file first lets MakeBook start from an empty database even though an
        // earlier test wrote to the same path.
        QFile::remove(Book());
        // The exe folder and database path are set before any AddressStore call so that every
        // store call in the test reads and writes this file.
        SetExeFolder(dir_.path() + "/");
        SetDatabasePath(Book());
    }

    void groups()
    {
        // In the expected result, row 1 links to 2 by mobile digits once +82 becomes 0, to 3 by
        // telephone digits, and to 4 by address with blanks collapsed. Row 5 shares only the name,
        // 6 and 7 meet through a telephone equal to a mobile, 8–9 have no name, and 10–11 have
        // numbers too short to give a key.
        MakeBook(Book(), {{"친구", "김철수", "02-123-4567", "010-1234-5678", "", "서울 강남구", ""},  // 1
                          {"가족", "김철수", "", "+82 10-1234-5678", "", "", ""},                     // 2 same mobile
                          {"", "김철수", "021234567", "", "", "", ""},                    // 3 same tel digits
                          {"", "김철수", "", "010-9999-9999", "", " 서울  강남구 ", ""},  // 4 same address
                          {"", "김철수", "010-5555-5555", "", "", "부산", ""},            // 5 other person
                          {"", "이영희", "02-123-4567", "", "", "", ""},                  // 6 other name
                          {"", "이영희", "", "02 123 4567", "", "", ""},                  // 7 tel = mobile
                          {"", "", "010-1234-5678", "", "", "", ""},                      // 8 no name
                          {"", "", "010-1234-5678", "", "", "", ""},                      // 9 no name
                          {"", "박", "123", "", "", "", ""},                              // 10 too short
                          {"", "박", "123", "", "", "", ""}});                            // 11
        QCOMPARE(GroupsOf(AddressStore::ListAll()), (QStringList{"1,2,3,4", "6,7"}));
    }

    void numberKey_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("key");
        // Separators drop out and a leading +82, with or without "(0)", becomes a single 0, so all
        // three spellings give 01012345678. A number too short to identify anyone, like 1588, and
        // the empty text both give the empty key.
        QTest::newRow("hyphens") << "010-1234-5678"
                                 << "01012345678";
        QTest::newRow("+82") << "+82 10-1234-5678"
                             << "01012345678";
        QTest::newRow("+82 (0)") << "+82 (0)10 1234 5678"
                                 << "01012345678";
        QTest::newRow("short") << "1588"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void numberKey()
    {
        QFETCH(QString, number);
        QFETCH(QString, key);
        QCOMPARE(Duplicates::NumberKey(number), key);
    }

    void mergeIsOneTransaction()
    {
        MakeBook(Book(), {{"a", "김", "1", "2", "3", "4", "5"}, {"b", "김", "", "", "", "", ""}, {"c", "이"}});
        // The first list is the kept entry's full field set, starting with its num; the second
        // lists the nums to remove. Afterwards row 2 is gone, row 1 holds the new values, and row
        // 3's unset fields dump as empty.
        AddressStore::MergeEntries({"1", "b", "김", "1", "22", "3", "4", "55"}, {"2"});
        QCOMPARE(testsupport::Dump(Book()), (QStringList{"1|b|김|1|22|3|4|55", "3|c|이|||||"}));
        // a bad key is refused before anything is written
        QVERIFY(!testsupport::MessageOf([] { AddressStore::MergeEntries({"1", "x"}, {"3", "x"}); }).isEmpty());
        QCOMPARE(testsupport::Dump(Book()), (QStringList{"1|b|김|1|22|3|4|55", "3|c|이|||||"}));
        // a lock held elsewhere: nothing written
        testsupport::Lock lock(Book(), "BEGIN IMMEDIATE");
        QVERIFY(lock.ok());
        QVERIFY(!testsupport::MessageOf([] { AddressStore::MergeEntries({"1", "x"}, {"3"}); }).isEmpty());
        // The lock is released before the dump so that the check reads the file with no other
        // transaction still open.
        lock.Release();
        QCOMPARE(testsupport::Dump(Book()), (QStringList{"1|b|김|1|22|3|4|55", "3|c|이|||||"}));
    }
};

QTEST_GUILESS_MAIN(TestDuplicates)
#include "test_duplicates.moc"
