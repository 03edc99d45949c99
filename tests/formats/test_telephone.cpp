// Korean numbers in their domestic form; anything else exactly as it was.
#include "formats/telephone.h"

#include <QtTest>

#include <random>

// Checks two routes to one result: Domestic, which may skip parsing when a text is already tidy,
// and DomesticByPlan, which goes through libphonenumber every time.
class TestTelephone : public QObject {
    Q_OBJECT
private slots:
    // A number is tidied only when it is Korean and complete; anything else comes back as given.
    // For +82, the country code is replaced by a leading 0, so "+82-2-123-4567" becomes
    // "02-123-4567". Bare digits are grouped by area code, so 0212345678 becomes 02-1234-5678.
    void domestic_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("tidied");
        QTest::newRow("+82 mobile") << "+82 10-1234-5678"
                                    << "010-1234-5678";
        QTest::newRow("+82 without blank") << "+8210-1234-5678"
                                           << "010-1234-5678";
        QTest::newRow("mobile digits") << "01012345678"
                                       << "010-1234-5678";
        QTest::newRow("mobile dots") << "010.1234.5678"
                                     << "010-1234-5678";
        QTest::newRow("mobile already tidy") << "010-1234-5678"
                                             << "010-1234-5678";
        QTest::newRow("Seoul +82") << "+82-2-123-4567"
                                   << "02-123-4567";
        QTest::newRow("Seoul digits") << "0212345678"
                                      << "02-1234-5678";
        QTest::newRow("Seoul parentheses") << "(02) 1234-5678"
                                           << "02-1234-5678";
        QTest::newRow("Gyeonggi") << "031 123 4567"
                                  << "031-123-4567";
        QTest::newRow("1588") << "15881234"
                              << "1588-1234";
        QTest::newRow("1588 tidy") << "1588-1234"
                                   << "1588-1234";
        QTest::newRow("070") << "07012345678"
                             << "070-1234-5678";
        // 050x numbers are grouped as the numbering plan data groups them
        QTest::newRow("0504") << "050412345678"
                              << "050-41234-5678";
        QTest::newRow("0505") << "0505-123-4567"
                              << "050-5123-4567";
        QTest::newRow("foreign") << "+1 212-555-0100"
                                 << "+1 212-555-0100";
        QTest::newRow("Japan") << "+81 3-1234-5678"
                               << "+81 3-1234-5678";
        QTest::newRow("too short") << "123"
                                   << "123";
        // Too few digits after +82 for a mobile number, so the text is left exactly as written
        // rather than half tidied.
        QTest::newRow("incomplete +82") << "+82 10 1234"
                                        << "+82 10 1234";
        // A note after the number keeps the whole text unchanged, even though the number part is
        // already tidy.
        QTest::newRow("note beside") << "02-123-4567 내선 12"
                                     << "02-123-4567 내선 12";
        QTest::newRow("extension") << "02-123-4567 ext. 12"
                                   << "02-123-4567 ext. 12";
        QTest::newRow("letters") << "1588-KAKA"
                                 << "1588-KAKA";
        QTest::newRow("text") << "없음"
                              << "없음";
        // Empty and blank texts come back as they are, not trimmed.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "  "
                               << "  ";
    }
    void domestic()
    {
        QFETCH(QString, number);
        QFETCH(QString, tidied);
        QCOMPARE(Telephone::Domestic(number), tidied);
    }
    // The same table through libphonenumber alone, without the shortcut.
    void byPlan_data() { domestic_data(); }
    void byPlan()
    {
        QFETCH(QString, number);
        QFETCH(QString, tidied);
        QCOMPARE(Telephone::DomesticByPlan(number), tidied);
    }

    // Texts already written as the plan groups them skip the parsing: for every one the shortcut
    // takes, the plan gives the same text. Every code, both middle lengths and every leading pair
    // of middle digits, and the shapes around them that it must leave to the plan.
    void shortcutAgreesWithThePlan()
    {
        // Codes the shortcut accepts: 010, 070, 02 and the regional codes listed.
        const QStringList taken = {"010", "070", "02",  "031", "032", "033", "041", "042", "043", "044",
                                   "051", "052", "053", "054", "055", "061", "062", "063", "064"};
        // Prefixes the shortcut must refuse: other three-digit codes, the four-digit 0505, partial
        // or bare codes, +82 forms and an empty code.
        const QStringList others = {"011", "016", "019", "050", "0505", "060",  "080", "030", "034",    "065",
                                    "01",  "0",   "00",  "2",   "10",   "1588", "82",  "+82", "+82-10", ""};
        // A fixed seed keeps the random digits, and so any failure, the same on every run.
        std::mt19937 rng(18);
        // Returns n random decimal digits, used to fill the middle and tail parts.
        auto digits = [&](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += QChar(u'0' + int(rng() % 10));
            return s;
        };
        int shortcuts = 0, expected = 0;
        for (const QString& code : taken + others) {
            for (int middle = 2; middle <= 5; ++middle) {
                for (int tail = 3; tail <= 5; ++tail) {
                    // The only shape the shortcut may take: an accepted code, a middle of three or
                    // four digits and a tail of four.
                    const bool tidyShape = taken.contains(code) && (middle == 3 || middle == 4) && tail == 4;
                    // Tidy shapes try every leading pair of middle digits, 00 to 99; other shapes
                    // try only 00 to 09, which keeps the loop short.
                    for (int lead = 0; lead < (tidyShape ? 100 : 10); ++lead) {
                        // The middle is the two-digit lead followed by middle-2 random digits, so
                        // code 02 with middle 4 and lead 7 gives "02-07" plus two random digits, a
                        // hyphen and the tail.
                        const QString number = code + QLatin1Char('-') +
                                               QStringLiteral("%1").arg(lead, 2, 10, QLatin1Char('0')) +
                                               digits(middle - 2) + QLatin1Char('-') + digits(tail);
                        const bool shortcut = Telephone::AlreadyDomestic(number);
                        QCOMPARE(shortcut, tidyShape);
                        if (shortcut)
                            QCOMPARE(Telephone::DomesticByPlan(number), number);
                        // For every shape, taken or not, the public entry must agree with the
                        // plan.
                        QCOMPARE(Telephone::Domestic(number), Telephone::DomesticByPlan(number));
                        shortcuts += shortcut;
                        expected += tidyShape;
                    }
                }
            }
        }
        QCOMPARE(shortcuts, expected);
        // 19 accepted codes times two middle lengths times 100 leads gives 3800 tidy numbers.
        QCOMPARE(expected, 19 * 2 * 100);
        // Tidy digits written in other ways go to the plan.
        for (const char* text : {"01012345678", "010 1234 5678", "010.1234.5678", " 010-1234-5678", "010-1234-5678 ",
                                 "010-1234-5678\n", "010\u20131234\u20135678", "010-12345678", "0101234-5678",
                                 "010--1234-5678", "010-1234-567a", "010-123a-5678", "(02)-123-4567",
                                 "02-123-4567 내선 12", "+82-2-123-4567", "\uFF10\uFF11\uFF10-1234-5678"}) {
            // The literals are read as UTF-8, so the en dash and the full-width digits reach the
            // check as single characters.
            const QString number = QString::fromUtf8(text);
            // Each text must miss the shortcut; qPrintable puts the failing text in the message.
            QVERIFY2(!Telephone::AlreadyDomestic(number), qPrintable(number));
            QCOMPARE(Telephone::Domestic(number), Telephone::DomesticByPlan(number));
        }
    }
};

QTEST_GUILESS_MAIN(TestTelephone)
#include "test_telephone.moc"
