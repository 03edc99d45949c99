// Korean numbers in their domestic form; anything else exactly as it was.
#include "formats/telephone.h"

#include <QtTest>

class TestTelephone : public QObject {
    Q_OBJECT
private slots:
    void domestic_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("tidied");
        QTest::newRow("+82 mobile") << "+82 10-1234-5678" << "010-1234-5678";
        QTest::newRow("+82 without blank") << "+8210-1234-5678" << "010-1234-5678";
        QTest::newRow("mobile digits") << "01012345678" << "010-1234-5678";
        QTest::newRow("mobile dots") << "010.1234.5678" << "010-1234-5678";
        QTest::newRow("mobile already tidy") << "010-1234-5678" << "010-1234-5678";
        QTest::newRow("Seoul +82") << "+82-2-123-4567" << "02-123-4567";
        QTest::newRow("Seoul digits") << "0212345678" << "02-1234-5678";
        QTest::newRow("Seoul parentheses") << "(02) 1234-5678" << "02-1234-5678";
        QTest::newRow("Gyeonggi") << "031 123 4567" << "031-123-4567";
        QTest::newRow("1588") << "15881234" << "1588-1234";
        QTest::newRow("1588 tidy") << "1588-1234" << "1588-1234";
        QTest::newRow("070") << "07012345678" << "070-1234-5678";
        // 050x numbers are grouped as the numbering plan data groups them
        QTest::newRow("0504") << "050412345678" << "050-41234-5678";
        QTest::newRow("0505") << "0505-123-4567" << "050-5123-4567";
        QTest::newRow("foreign") << "+1 212-555-0100" << "+1 212-555-0100";
        QTest::newRow("Japan") << "+81 3-1234-5678" << "+81 3-1234-5678";
        QTest::newRow("too short") << "123" << "123";
        QTest::newRow("incomplete +82") << "+82 10 1234" << "+82 10 1234";
        QTest::newRow("note beside") << "02-123-4567 내선 12" << "02-123-4567 내선 12";
        QTest::newRow("extension") << "02-123-4567 ext. 12" << "02-123-4567 ext. 12";
        QTest::newRow("letters") << "1588-KAKA" << "1588-KAKA";
        QTest::newRow("text") << "없음" << "없음";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "  " << "  ";
    }
    void domestic()
    {
        QFETCH(QString, number);
        QFETCH(QString, tidied);
        QCOMPARE(Telephone::Domestic(number), tidied);
    }
};

QTEST_GUILESS_MAIN(TestTelephone)
#include "test_telephone.moc"
