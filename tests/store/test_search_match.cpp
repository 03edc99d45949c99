// Searching by initial consonants (초성) and by a number's digits, beside the plain search.
#include "store/address_store.h"
#include "store/paths.h"
#include "store/search_match.h"
#include "testsupport.h"

#include <QtTest>

using testsupport::MakeBook;
using testsupport::MessageOf;

namespace {

// The names are sorted so that comparisons do not depend on the order in which the search returns
// rows.
QStringList Names(const AddressList& list)
{
    QStringList names;
    for (const AddressEntry& e : list)
        names << e.name;
    names.sort();
    return names;
}

// The statement a search runs, as its error message on a file without the table shows it.
QString StatementOf(const std::optional<QString>& category, SearchField field, const QString& keyword)
{
    const QString message = MessageOf([&] { AddressStore::SearchEntries(category, field, keyword); });
    // The message has the form "<text>.\rError [n]: <text>.\r\"<statement>\": <reason>". Start is
    // set two characters past the second \r, skipping the \r and the opening quote, and the end is
    // the last "\": ". For example, ".\rError [1]: x.\r\"select 1\": no such table" yields "select
    // 1".
    const qsizetype start = message.indexOf(QLatin1Char('\r'), message.indexOf(QLatin1Char('\r')) + 1) + 2;
    return message.mid(start, message.lastIndexOf(QStringLiteral("\": ")) - start);
}

}  // namespace

class TestSearchMatch : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString book_;

private slots:
    void init()
    {
        // Each test gets a new folder, so no book file carries over from an earlier test.
        dir_ = std::make_unique<QTemporaryDir>();
        SetExeFolder(dir_->path());
        // book_ is built from ExeFolder() rather than from dir_ directly, so it follows whatever
        // form SetExeFolder stores the folder in.
        book_ = ExeFolder() + QStringLiteral("address.db");
        SetDatabasePath(book_);
    }
    void cleanup()
    {
        // The global paths are cleared before the folder is deleted, so nothing keeps pointing at
        // a removed location.
        SetExeFolder(QString());
        SetDatabasePath(QString());
        dir_.reset();
    }

    void initials_data()
    {
        QTest::addColumn<int>("kind");  // 0 name, 3 first address line
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        const int name = 0, address = 3;
        QTest::newRow("all initials") << name << "ㄱㅊㅅ" << QStringList({"김철수"});
        // A syllable in the keyword must match exactly, while ㅊ matches any syllable that starts
        // with ㅊ. That is why both 김철수 and 김치국 are found.
        QTest::newRow("syllable then initial") << name << "김ㅊ" << QStringList({"김철수", "김치국"});
        QTest::newRow("initial then syllable") << name << "ㄱ치" << QStringList({"김치국"});
        QTest::newRow("inside the name") << name << "ㅊㅅ" << QStringList({"김철수"});
        QTest::newRow("ㅂ is not ㅃ") << name << "ㅂ" << QStringList({"박보검"});
        QTest::newRow("double stays double") << name << "ㅃ" << QStringList({"빡빡이"});
        QTest::newRow("ㅃ twice") << name << "ㅃㅃ" << QStringList({"빡빡이"});
        QTest::newRow("ㄲ") << name << "ㄲㅁ" << QStringList({"꼬마"});
        QTest::newRow("ㄸ ㅆ ㅉ") << name << "ㄸㅆㅉ" << QStringList({"딸씨짱"});
        // 꼬마 begins with ㄲ, and a plain ㄱ does not stand for it, so nothing is found.
        QTest::newRow("ㄱ is not ㄲ") << name << "ㄱㅁ" << QStringList();
        // 김철수's initials are ㄱㅊㅅ; the keyword must match consecutive characters, and ㄱ is not
        // directly followed by ㅅ.
        QTest::newRow("not in a row") << name << "ㄱㅅ" << QStringList();
        QTest::newRow("jamo in the book") << name << "ㅋㅋ" << QStringList({"ㅋㅋ상사"});
        QTest::newRow("jamo and syllables in the book") << name << "ㅋㅋㅅ" << QStringList({"ㅋㅋ상사"});
        QTest::newRow("Latin in the name") << name << "ㅎbob" << QStringList({"홍Bob"});
        // In 홍Bob, the Latin o is not taken for the initial ㅇ, so the keyword finds nothing even
        // though B and b match regardless of case.
        QTest::newRow("Latin case as LIKE") << name << "BㅇB" << QStringList();
        QTest::newRow("blank in the name counts") << name << "ㅇ ㅅ" << QStringList({"이 순신"});
        QTest::newRow("address line") << address << "ㅅㅇㅅ" << QStringList({"김철수"});
        QTest::newRow("address with syllable") << address << "부ㅅ" << QStringList({"김치국"});
        QTest::newRow("vowel jamo is only itself") << name << "ㅏ" << QStringList();
    }
    void initials()
    {
        QFETCH(int, kind);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        // The last row has a null name and address, so the matching must deal with NULL fields and
        // return no row for them.
        MakeBook(book_, {{"u", "김철수", "", "", "", "서울시 강남구", ""},
                         {"u", "김치국", "", "", "", "부산시 해운대구", ""},
                         {"u", "박보검", "", "", "", "대구", ""},
                         {"u", "빡빡이", "", "", "", "", ""},
                         {"u", "꼬마", "", "", "", "", ""},
                         {"u", "딸씨짱", "", "", "", "", ""},
                         {"u", "ㅋㅋ상사", "", "", "", "", ""},
                         {"u", "홍Bob", "", "", "", "", ""},
                         {"u", "이 순신", "", "", "", "", ""},
                         {"u", QString(), "", "", "", QString(), ""}});
        // kind is cast straight to SearchField, so 0 and 3 must stay the name and first-address
        // values of that enum.
        QCOMPARE(Names(AddressStore::SearchEntries(std::nullopt, SearchField(kind), keyword)), expected);
    }

    void initialsWithCategory()
    {
        MakeBook(book_, {{"친구", "김철수"}, {"회사", "김치국"}, {"친구", "강호동"}});
        // The category condition still applies when initials widen the search. 김치국 also starts
        // with ㄱ but is under 회사, so it is left out.
        QCOMPARE(Names(AddressStore::SearchEntries(QStringLiteral("친구"), SearchField::name, "ㄱ")),
                 QStringList({"강호동", "김철수"}));
        QCOMPARE(Names(AddressStore::SearchEntries(QStringLiteral("회사"), SearchField::name, "ㄱㅊ")),
                 QStringList({"김치국"}));
        // Initials in a telephone search are plain text.
        QCOMPARE(Names(AddressStore::SearchEntries(std::nullopt, SearchField::tel, "ㄱ")), QStringList());
    }

    // The same number written six ways; every keyword below finds all six, and a LIKE hit
    // that is no number (a note in the field) is still found.
    void digits_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        // Each expectation uses all six names because rows a–f hold the same number in six
        // spellings, and g holds a different number with a note.
        const QStringList six{"a", "b", "c", "d", "e", "f"};
        QTest::newRow("all digits") << "01012345678" << six;
        QTest::newRow("two groups with a blank") << "1234 5678" << six;
        QTest::newRow("last four") << "5678" << six;
        QTest::newRow("hyphens") << "010-1234-5678" << six;
        QTest::newRow("dots") << "010.1234.5678" << six;
        QTest::newRow("parentheses") << "(010) 1234-5678" << six;
        QTest::newRow("+82") << "+82 10-1234-5678" << six;
        QTest::newRow("+82 with (0)") << "+82 (0)10 1234 5678" << six;
        QTest::newRow("digits across a group") << "0101234" << six;
        QTest::newRow("other number") << "02-123-4567" << QStringList({"g"});
        QTest::newRow("no such digits") << "9999" << QStringList();
        QTest::newRow("plain text stays LIKE") << "내선" << QStringList({"g"});
        // "12" is found by digit matching inside 01012345678 in a–f, and in g's 021234567 and by
        // LIKE on the note "내선 12".
        QTest::newRow("digits of a note") << "12" << (QStringList(six) << "g");
    }
    void digits()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        // Row h has null numbers, so it must never be found by digits or by LIKE.
        MakeBook(book_, {{"u", "a", "010-1234-5678", "010-1234-5678"},
                         {"u", "b", "01012345678", "01012345678"},
                         {"u", "c", "010 1234 5678", "010 1234 5678"},
                         {"u", "d", "010.1234.5678", "010.1234.5678"},
                         {"u", "e", "(010) 1234-5678", "(010) 1234-5678"},
                         {"u", "f", "+82 10-1234-5678", "+82 10-1234-5678"},
                         {"u", "g", "02-123-4567 내선 12", "02-123-4567 내선 12"},
                         {"u", "h", QString(), QString()}});
        // The same expectation is checked on the telephone field, on the mobile field, and with a
        // category filter, so all three paths widen the search the same way.
        QCOMPARE(Names(AddressStore::SearchEntries(std::nullopt, SearchField::tel, keyword)), expected);
        QCOMPARE(Names(AddressStore::SearchEntries(std::nullopt, SearchField::cell, keyword)), expected);
        QCOMPARE(Names(AddressStore::SearchEntries(QStringLiteral("u"), SearchField::tel, keyword)), expected);
        // Digits in a name search are only text.
        QVERIFY(AddressStore::SearchEntries(std::nullopt, SearchField::name, keyword).empty());
    }

    // Whatever a keyword widens to, the rows LIKE finds are all still there.
    void widenedKeepsEveryLikeRow()
    {
        // These rows are chosen so that LIKE on "10-2" finds ㄱ나 and 다, digit matching on 102 also
        // finds 가_ and ㄱ, and 나 (digits 12) is found by neither.
        MakeBook(book_, {{"u", "ㄱ나", "10-2"},
                         {"u", "가_", "1.02"},
                         {"u", "ㄱ", "(1)02"},
                         {"u", "나", "1-2"},
                         {"u", "다", "x10-2"}});
        // _ is a wildcard to LIKE (ㄱ나) and a character to the initials (가_)
        QCOMPARE(Names(AddressStore::SearchEntries(std::nullopt, SearchField::name, "ㄱ_")),
                 QStringList({"ㄱ나", "가_"}));
        // LIKE's rows first, in their order, then the other ways of writing the digits
        QStringList inOrder;
        for (const AddressEntry& e : AddressStore::SearchEntries(std::nullopt, SearchField::tel, "10-2"))
            inOrder << e.name;
        // The LIKE hits keep their stored order and come first, and the rows found only by their
        // digits come after them.
        QCOMPARE(inOrder, QStringList({"ㄱ나", "다", "가_", "ㄱ"}));
    }

    // A keyword that gains nothing from the initials runs the plain statement, word for word;
    // one of initials runs the plain condition or'ed with the matching.
    void statements_data()
    {
        // A null text means no category filter; isNull, unlike isEmpty, tells that case apart from
        // an empty category.
        QTest::addColumn<QString>("category");  // null: none
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("statement");
        // The keyword goes into the statement as written, between %, and any category comes first
        // as unit='…' joined with and.
        QTest::newRow("name") << QString() << 0 << "김철수"
                              << "select * from ADDRESS_LIST where name like \"%김철수%\"";
        QTest::newRow("empty") << QString() << 0 << ""
                               << "select * from ADDRESS_LIST where name like \"%%\"";
        QTest::newRow("Latin") << QString() << 3 << "Seoul"
                               << "select * from ADDRESS_LIST where address1 like \"%Seoul%\"";
        QTest::newRow("wildcards") << QString() << 0 << "a_%"
                                   << "select * from ADDRESS_LIST where name like \"%a_%%\"";
        QTest::newRow("category") << "친구" << 0 << "김"
                                  << "select * from ADDRESS_LIST where unit='친구' and name like \"%김%\"";
        QTest::newRow("digits in a name") << QString() << 0 << "010"
                                          << "select * from ADDRESS_LIST where name like \"%010%\"";
        QTest::newRow("text in tel") << QString() << 1 << "내선"
                                     << "select * from ADDRESS_LIST where tel like \"%내선%\"";
        QTest::newRow("empty tel") << QString() << 2 << ""
                                   << "select * from ADDRESS_LIST where cell like \"%%\"";
        QTest::newRow("+ not 82") << QString() << 1 << "+1 555"
                                  << "select * from ADDRESS_LIST where tel like \"%+1 555%\"";
        QTest::newRow("initials in tel") << QString() << 1 << "ㄱ"
                                         << "select * from ADDRESS_LIST where tel like \"%ㄱ%\"";
        // Without a category the initials condition is simply or'ed on; with one, the two
        // conditions are put in parentheses so the and with unit covers both.
        QTest::newRow("initials")
            << QString() << 0 << "김ㅊ"
            << "select * from ADDRESS_LIST where name like \"%김ㅊ%\" or initials_match(name,'김ㅊ')";
        QTest::newRow("initials, category")
            << "친구" << 3 << "ㅅㅇ"
            << "select * from ADDRESS_LIST where unit='친구' and (address1 like \"%ㅅㅇ%\" or "
               "initials_match(address1,'ㅅㅇ'))";
        // Digits: LIKE's rows by the plain statement, then the others by a second one.
        QTest::newRow("digits") << QString() << 2 << "010-1234"
                                << "select * from ADDRESS_LIST where cell like \"%010-1234%\"";
        // Only the first statement shows up here, because it already fails on the missing table
        // before any second statement for the digits could run.
        QTest::newRow("digits, category") << "회사" << 1 << "+82 2"
                                          << "select * from ADDRESS_LIST where unit='회사' and tel like \"%+82 2%\"";
    }
    void statements()
    {
        QFETCH(QString, category);
        QFETCH(int, kind);
        QFETCH(QString, keyword);
        QFETCH(QString, statement);
        // The extra table makes the file a real database that lacks ADDRESS_LIST, so the search
        // fails at its first statement and the message carries that statement's text.
        testsupport::Exec(book_, "CREATE TABLE other (x TEXT)");
        QCOMPARE(StatementOf(category.isNull() ? std::nullopt : std::optional<QString>(category), SearchField(kind),
                             keyword),
                 statement);
    }

    void numberDigits_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("digits");
        QTest::newRow("plain") << "0212345678"
                               << "0212345678";
        QTest::newRow("blanks around") << "  010 1234  "
                                       << "0101234";
        // A leading +82 is replaced by 0 and the separators are dropped, so "+82-2-123-4567" gives
        // 021234567.
        QTest::newRow("+82") << "+82-2-123-4567"
                             << "021234567";
        // When the digits after +82 already start with 0, no second 0 is added: "+82 010 1234"
        // gives 0101234.
        QTest::newRow("+82 010") << "+82 010 1234"
                                 << "0101234";
        // Each of these rows gives the empty result, meaning the keyword is not taken as a number
        // at all. That covers a + that is not at the start, another country code, letters, a
        // slash, separators alone and full-width digits.
        QTest::newRow("+ later") << "010+82"
                                 << "";
        QTest::newRow("other country") << "+1 212"
                                       << "";
        QTest::newRow("letters") << "010-12a"
                                 << "";
        QTest::newRow("slash") << "02/123"
                               << "";
        QTest::newRow("separators only") << "- ."
                                         << "";
        QTest::newRow("full-width digits") << "０１０"
                                           << "";
    }
    void numberDigits()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, digits);
        // NumberDigits returns a std::string, which is converted here before the comparison.
        QCOMPARE(QString::fromStdString(SearchMatch::NumberDigits(keyword)), digits);
    }
};

QTEST_GUILESS_MAIN(TestSearchMatch)
#include "test_search_match.moc"
