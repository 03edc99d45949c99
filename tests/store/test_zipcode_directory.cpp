// ZipcodeDirectory: its searches over a small zipcode.db and its two address texts.
#include "store/paths.h"
#include "store/zipcode_directory.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <functional>

using testsupport::MessageOf;

namespace {

// Joins each row's seven text fields with '|', keeping result order, so an empty field leaves
// nothing between bars; the second 135-080 row becomes "135-080|서울|강남구|역삼1동|||600~700".
QStringList Rows(const ZipcodeRows& rows)
{
    QStringList out;
    for (const ZipcodeRow& r : rows)
        out << QStringList({r.zipcode, r.sido, r.gugun, r.dong, r.ri, r.bldg, r.bunji}).join(QLatin1Char('|'));
    return out;
}

// Keeps only each row's dong and sorts them, so findByDong checks which rows came back without
// depending on their order.
QStringList Dongs(const ZipcodeRows& rows)
{
    QStringList out;
    for (const ZipcodeRow& r : rows)
        out << r.dong;
    out.sort();
    return out;
}

}  // namespace

// Each test runs in a fresh temporary folder set as the exe folder, so zipcode.db does not exist
// until a test creates it.
class TestZipcodeDirectory : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;

    // The default schema has seq plus the seven fields; the rows include one with NULL fields
    // ('010') and one with empty fields ('999-999') for the edge cases. missingColumn builds its
    // own table instead.
    void MakeDirectory(const char* schema = "CREATE TABLE zipcode (seq INTEGER, zipcode TEXT, sido TEXT,"
                                            " gugun TEXT, dong TEXT, ri TEXT, bldg TEXT, bunji TEXT)")
    {
        // The table must exist before the rows are inserted.
        testsupport::Exec(file_, schema);
        testsupport::Exec(file_, R"(INSERT INTO zipcode(zipcode, sido, gugun, dong, ri, bldg, bunji) VALUES
            ('135-080', '서울', '강남구', '역삼동', '', '', ''),
            ('135-080', '서울', '강남구', '역삼1동', '', '', '600~700'),
            ('135-280', '서울', '강남구', '대치동', '', '', ''),
            ('614-865', '부산', '부산진구', 'Yeonji-dong', '', '', '1~10'),
            ('363-881', '충북', '청원군', '남이면', '갈원리', '', ''),
            ('010', NULL, NULL, NULL, NULL, NULL, NULL),
            ('999-999', '', '', '', '', '', ''))");
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        SetExeFolder(dir_->path());
        file_ = ExeFolder() + QStringLiteral("zipcode.db");
    }
    // The exe folder is cleared before the folder is deleted, so it is never left pointing at a
    // removed path.
    void cleanup()
    {
        SetExeFolder(QString());
        dir_.reset();
    }

    // The expected local address joins gugun, dong, ri, bldg and bunji with single spaces and
    // never drops an empty part; for "no ri, no bldg" that gives "강남구 역삼동" + " " + "" + " " + "" +
    // " 600~700", which leaves three spaces.
    void textForms_data()
    {
        QTest::addColumn<QStringList>("parts");  // sido, gugun, dong, ri, bldg, bunji
        QTest::addColumn<QString>("local");
        QTest::newRow("all parts") << QStringList({"충북", "청원군", "남이면", "갈원리", "현대아파트", "1~10"})
                                   << "청원군 남이면 갈원리 현대아파트 1~10";
        QTest::newRow("no ri, no bldg") << QStringList({"서울", "강남구", "역삼동", "", "", "600~700"})
                                        << "강남구 역삼동   600~700";
        QTest::newRow("no gugun") << QStringList({"세종", "", "조치원읍", "", "", "1"}) << " 조치원읍   1";
        QTest::newRow("no bunji") << QStringList({"서울", "강남구", "역삼동", "", "", ""}) << "강남구 역삼동   ";
        // Five empty parts leave only their four separating spaces.
        QTest::newRow("all empty") << QStringList({"", "", "", "", "", ""}) << "    ";
        // Leading and trailing blanks inside a part are kept, and sido does not appear in the
        // local form.
        QTest::newRow("blanks kept") << QStringList({" 서울 ", " 강남구", "역삼동 ", "", " ", ""})
                                     << " 강남구 역삼동     ";
    }
    void textForms()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, local);
        const ZipcodeRow row{"135-080", parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
        QCOMPARE(ZipcodeDirectory::LocalAddress(row), local);
        // The full form is sido, one space, then the local form.
        QCOMPARE(ZipcodeDirectory::FullAddress(row), parts[0] + QLatin1Char(' ') + local);
    }

    // The keyword is matched as a substring. '_' and '%' act as wildcards and Latin letters match
    // without regard to case.
    void findByDong_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("dongs");
        // An empty keyword returns the empty dong of '999-999' but not the NULL dong of '010'.
        QTest::newRow("empty: every non-NULL dong")
            << "" << QStringList({"", "Yeonji-dong", "남이면", "대치동", "역삼1동", "역삼동"});
        QTest::newRow("Hangul") << "역삼" << QStringList({"역삼1동", "역삼동"});
        QTest::newRow("syllable") << "동" << QStringList({"대치동", "역삼1동", "역삼동"});
        QTest::newRow("_ wildcard") << "역삼_" << QStringList({"역삼1동", "역삼동"});
        QTest::newRow("% wildcard") << "역%동" << QStringList({"역삼1동", "역삼동"});
        QTest::newRow("Latin case") << "YEONJI" << QStringList({"Yeonji-dong"});
        QTest::newRow("nothing") << "없는동" << QStringList();
        // A keyword made of double quotes must match nothing, not every row.
        QTest::newRow("quote") << "\" or \"\"=\"" << QStringList();
    }
    void findByDong()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, dongs);
        MakeDirectory();
        QCOMPARE(Dongs(ZipcodeDirectory::FindByDong(keyword)), dongs);
    }

    // The zipcode must match exactly: a prefix, a '%', or a trailing space returns no rows.
    void findByZipcode()
    {
        MakeDirectory();
        // shared code: every row, in result order
        QCOMPARE(Rows(ZipcodeDirectory::FindByZipcode(QStringLiteral("135-080"))),
                 QStringList({"135-080|서울|강남구|역삼동|||", "135-080|서울|강남구|역삼1동|||600~700"}));
        // Each NULL field comes back as an empty field.
        QCOMPARE(Rows(ZipcodeDirectory::FindByZipcode(QStringLiteral("010"))), QStringList({"010||||||"}));
        QVERIFY(ZipcodeDirectory::FindByZipcode(QStringLiteral("135-08")).empty());
        QVERIFY(ZipcodeDirectory::FindByZipcode(QStringLiteral("135%")).empty());  // equality, no wildcard
        QVERIFY(ZipcodeDirectory::FindByZipcode(QStringLiteral("135-080 ")).empty());
        QVERIFY(ZipcodeDirectory::FindByZipcode(QStringLiteral("' or '1'='1")).empty());
        // Empty bldg and bunji still leave their two trailing spaces in the full address.
        QCOMPARE(ZipcodeDirectory::FullAddress(ZipcodeDirectory::FindByZipcode(QStringLiteral("363-881")).at(0)),
                 QStringLiteral("충북 청원군 남이면 갈원리  "));
    }

    // Searching a missing database creates an empty file and then fails on the missing table. The
    // message shows the statement with the keyword in its quotes, and a null keyword gives "%%".
    void missingFile()
    {
        QVERIFY(!QFile::exists(file_));
        // the statement as it reads, the value in its quotes
        const auto expected = [](const QString& where) {
            return QStringLiteral("Error executing SQL.\rError [1]: SQL error or missing database.\r"
                                  "\"select * from zipcode where ") +
                   where + QStringLiteral("\": no such table: zipcode");
        };
        QCOMPARE(MessageOf([] { ZipcodeDirectory::FindByDong(QStringLiteral("역삼")); }),
                 expected(QStringLiteral("dong like \"%역삼%\"")));
        QVERIFY(QFile::exists(file_));  // the open left an empty database behind
        QCOMPARE(QFileInfo(file_).size(), 0);
        QCOMPARE(MessageOf([] { ZipcodeDirectory::FindByDong(QString()); }),
                 expected(QStringLiteral("dong like \"%%\"")));
        QCOMPARE(MessageOf([] { ZipcodeDirectory::FindByZipcode(QStringLiteral("135-080")); }),
                 expected(QStringLiteral("zipcode='135-080'")));
    }

    // The table lacks bldg. A search that finds no rows returns empty without error, and only a
    // matching row raises the missing-field message.
    void missingColumn()
    {
        testsupport::Exec(file_, "CREATE TABLE zipcode (zipcode TEXT, sido TEXT, gugun TEXT, dong TEXT,"
                                 " ri TEXT, bunji TEXT);"
                                 "INSERT INTO zipcode VALUES ('135-080', '서울', '강남구', '역삼동', '', '');");
        QVERIFY(ZipcodeDirectory::FindByDong(QStringLiteral("없는동")).empty());
        QCOMPARE(MessageOf([] { ZipcodeDirectory::FindByDong(QStringLiteral("역삼")); }),
                 QStringLiteral("Field not found in dataset: bldg"));
    }
};

QTEST_GUILESS_MAIN(TestZipcodeDirectory)
#include "test_zipcode_directory.moc"
