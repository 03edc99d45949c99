// Old postal codes to new: the five-digit code found from the address through the directory
// (road name and building number, 동 or 리 and lot number, 산 lots, 지하, odd and even ranges),
// for a table of addresses; and `contacts update-codes`, which prints every proposal and with
// --apply writes those with exactly one candidate, and nothing else of the entry.
#include "processsupport.h"
#include "testsupport.h"

#include "store/address_store.h"
#include "store/paths.h"
#include "store/postal_code_update.h"
#include "exchange/postal_import.h"

#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using Outcome = PostalCodeUpdate::Proposal::Outcome;

namespace {

// Road-name range rows in the directory files' layout: start and end building numbers, each with a
// sub-number, then an underground flag and a range kind. Kind 1 limits a range to odd numbers and
// kind 2 to even ones, which is why 자하문로 17 finds 03045 and 18 finds 03046.
const QString kRoad = "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                      "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류\n"
                      "03045|서울특별시||종로구||||자하문로||0|1|0|99|0|1\n"
                      "03046|서울특별시||종로구||||자하문로||0|2|0|98|0|2\n"
                      "04524|서울특별시||중구||||세종대로||1|2|0|14|0|2\n"
                      "04520|서울특별시||중구||||세종대로||0|1|0|99|0|3\n"
                      "04521|서울특별시||중구||||세종대로||0|50|0|120|0|3\n"
                      "25600|강원특별자치도||강릉시||강동면||심곡길||0|1|0|99|0|3\n"
                      "48058|부산광역시||해운대구||||해운대해변로||0|197|3|209|0|3\n";
// Lot-number range rows. The 산 flag splits 평창동 into the 산 12-1∼15 range of 03000 and the plain
// 1∼500 range of 03001. 모전리 is a 리 under the 읍면 강동면.
const QString kLot = "우편번호|시도|시도영문|시군구|시군구영문|읍면동|읍면동영문|리명|산여부|행정동|시작주번지|"
                     "시작부번지|끝주번지|끝부번지\n"
                     "06236|서울특별시||강남구||역삼동|||0||737|0|737|0\n"
                     "03000|서울특별시||종로구||평창동|||1||12|1|15|0\n"
                     "03001|서울특별시||종로구||평창동|||0||1|0|500|0\n"
                     "25627|강원특별자치도||강릉시||강동면||모전리|0||2|0|878|0\n";
// Korea Post's building file: each building's road and lot number with its new code and its old
// one. 부암동 251 lies in the lot rows of 03047 (250∼252) and of 03048; old code 110-040 went to
// 03047 and 03049, 110-041 only to 03048, 100-102 only to 04521.
const QString kBuildings =
    "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드|도로명|도로명영문|지하여부|건물번호본번|"
    "건물번호부번|건물관리번호|다량배달처명|시군구용건물명|법정동코드|법정동명|리명|행정동명|산여부|"
    "지번본번|읍면동일련번호|지번부번|구우편번호|우편번호일련번호\n"
    "03047|서울특별시||종로구||||111104100001|창의문로||0|5|0|1|||1111018300|부암동|||0|250|01|0|110-040|001\n"
    "03047|서울특별시||종로구||||111104100001|창의문로||0|7|0|2|||1111018300|부암동|||0|252|01|0|110-040|001\n"
    "03048|서울특별시||종로구||||111104100001|창의문로||0|6|0|3|||1111018300|부암동|||0|251|01|0|110041|001\n"
    "03049|서울특별시||종로구||||111104100001|창의문로||0|101|0|4|||1111018300|부암동|||0|400|01|0|110-040|001\n"
    "04521|서울특별시||중구||||111403100002|태평로||0|10|0|5|||1114010300|태평로1가|||0|31|01|0|100-102|001\n"
    "16690|경기도||수원시 영통구||||411173100001|매탄로||0|5|0|6|||4111710100|매탄동|||0|100|01|0|443-370|001\n";

// One book entry with the proposal expected for it. The book rows are written in this order, and
// the proposals are compared with the cases by that same position.
struct Case {
    const char* name;
    const char* zip;
    const char* address1;
    Outcome outcome;
    const char* result;  // the new code, the candidates joined by ',', or a piece of the reason
};

// Worked examples. 세종대로 지하 3 is odd while the only underground range is 2∼14 even, so it is not
// found, although 3 lies in 04520's 1∼99 above ground. 해운대해변로 197-5 lies between 197-3 and 209.
// 세종대로 60 lies in both 1∼99 and 50∼120, hence two candidates. An old code settles the result only
// when it leads to exactly one of the candidates, or to exactly one new code when the address
// finds none.
const Case kCases[] = {
    {"road, odd side", "110-030", "서울특별시 종로구 자하문로 17", Outcome::Found, "03045"},
    {"road, even side, code without hyphen", "110030", "서울 종로구 자하문로 18", Outcome::Found, "03046"},
    {"road, underground, empty code", "", "서울특별시 중구 세종대로 지하 4", Outcome::Found, "04524"},
    {"road, underground written together", " ", "서울특별시 중구 세종대로 지하4", Outcome::Found, "04524"},
    {"road, underground odd outside the even range", "100-100", "서울특별시 중구 세종대로 지하 3", Outcome::NotFound,
     "세종대로 지하 3"},
    {"road, sub-number inside the range", "612-020", "부산광역시 해운대구 해운대해변로 197-5 3층", Outcome::Found,
     "48058"},
    {"road in two ranges", "100-101", "서울특별시 중구 세종대로 60", Outcome::Several, "04520,04521"},
    {"road outside every range", "123-456", "서울특별시 종로구 자하문로 101", Outcome::NotFound, "자하문로 101"},
    {"road in a township, old province name", "210-821", "강원도 강릉시 강동면 심곡길 5", Outcome::Found, "25600"},
    {"lot number", "135-080", "서울특별시 강남구 역삼동 737", Outcome::Found, "06236"},
    {"lot number with 번지", "135-080", "서울 강남구 역삼동 737번지", Outcome::Found, "06236"},
    {"산 lot", "110-848", "서울 종로구 평창동 산 13", Outcome::Found, "03000"},
    {"산 lot written together", "110-848", "서울 종로구 평창동 산13-2", Outcome::Found, "03000"},
    {"plain lot beside 산 lots", "110-848", "서울 종로구 평창동 13", Outcome::Found, "03001"},
    {"리 with lot, old province name", "210-820", "강원도 강릉시 강동면 모전리 100번지", Outcome::Found, "25627"},
    {"no road or 동", "", "주소 모름", Outcome::NotFound, "찾지 못했습니다"},
    {"no number", "", "서울특별시 강남구 역삼동", Outcome::NotFound, "번지가 없습니다"},
    {"district that does not fit", "135-080", "서울특별시 서초구 역삼동 737", Outcome::NotFound, "역삼동 737"},
    // With the building file's old codes.
    {"lot number from the building file", "", "서울특별시 종로구 부암동 250", Outcome::Found, "03047"},
    {"lot in two ranges, old code picks one", "110-041", "서울 종로구 부암동 251", Outcome::Found,
     "03048 후보 03047, 03048 가운데 구우편번호 110-041에 따라 골랐습니다"},
    {"road in two ranges, old code picks one", "100102", "서울특별시 중구 세종대로 60", Outcome::Found,
     "04521 후보 04520, 04521 가운데 구우편번호 100-102에 따라 골랐습니다"},
    {"road in two ranges, old code leads to neither", "110-040", "서울특별시 중구 세종대로 60", Outcome::Several,
     "04520,04521"},
    {"address in no range, old code of one new code", "110041", "서울특별시 종로구 없는길 3", Outcome::Found,
     "03048 주소로는 찾지 못해 구우편번호 110-041에 따라 찾았습니다"},
    {"address in no range, old code of two new codes", "110-040", "서울특별시 종로구 없는길 3", Outcome::NotFound,
     "없는길 3"},
    {"address without number, old code of one new code", "100-102", "서울특별시 중구 어딘가", Outcome::Found,
     "04521 주소로는 찾지 못해"},
    {"road, district named by its city alone", "", "경기도 수원시 매탄로 5", Outcome::Found, "16690"},
    {"lot, district with city and 구", "", "경기 수원시 영통구 매탄동 100", Outcome::Found, "16690"},
};

// A found code is followed by its reason after a blank, then trimmed, so a plain find is just the
// code, such as "03045". Several candidates are joined by commas without blanks. Otherwise the
// reason alone is returned. The cases check only that this text contains their result.
QString ResultOf(const PostalCodeUpdate::Proposal& p)
{
    return p.outcome == Outcome::Found     ? (p.newCode + u' ' + p.why).trimmed()
           : p.outcome == Outcome::Several ? p.candidates.join(',')
                                           : p.why;
}

}  // namespace

class TestUpdateCodes : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The directory built from the three files in initTestCase, read by Propose and by the
    // command.
    QString zipDb_;
    // The address book. SetDatabasePath points AddressStore at it, so ListAll and
    // UpdatePostalCodes work on this file.
    QString book_;

    // Writes one row per case, named after it, plus a last entry that already holds the five-digit
    // code 06236 and must not be proposed. The old book is removed first, so each test starts from
    // the same rows whatever an earlier test wrote.
    void MakeBookOfCases()
    {
        std::vector<QStringList> rows;
        for (const Case& c : kCases)
            rows.push_back({"분류", QString::fromUtf8(c.name), "02-1", "010-1", QString::fromUtf8(c.zip),
                            QString::fromUtf8(c.address1), "상세"});
        rows.push_back({"분류", "새 우편번호", "", "", "06236", "서울특별시 강남구 역삼동 737", ""});
        QFile::remove(book_);
        MakeBook(book_, rows);
    }

private slots:
    void initTestCase()
    {
        WriteFile(dir_.filePath("road.txt"), kRoad.toUtf8());
        WriteFile(dir_.filePath("lot.txt"), kLot.toUtf8());
        // Only the building file is written in CP949, so the import's decoding is exercised on it
        // as well.
        WriteFile(dir_.filePath("buildings.txt"), EncodeCp949(kBuildings));
        zipDb_ = dir_.filePath("zipcode.db");
        const PostalImport::Report report =
            PostalImport::Import(PostalImport::FilesOf({dir_.filePath("road.txt"), dir_.filePath("lot.txt"),
                                                        dir_.filePath("buildings.txt")}),
                                 zipDb_, {});
        // Every row of the three files must go in; otherwise the cases below would fail for
        // reasons of the import.
        QCOMPARE(report.rejected, qint64(0));
        book_ = dir_.filePath("address.db");
        SetDatabasePath(book_);
    }

    void wantsNewCode_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::addColumn<bool>("wants");
        // Six digits, with or without the hyphen, and an empty or blank code ask for a new code. A
        // five-digit code or any other text does not.
        QTest::newRow("NNN-NNN") << "135-080" << true;
        QTest::newRow("NNNNNN") << "135080" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks") << "  " << true;
        QTest::newRow("five digits") << "06236" << false;
        QTest::newRow("other text") << "미국" << false;
    }
    void wantsNewCode()
    {
        QFETCH(QString, zip);
        QFETCH(bool, wants);
        QCOMPARE(PostalCodeUpdate::WantsNewCode(zip), wants);
    }

    void proposals()
    {
        MakeBookOfCases();
        std::vector<AddressEntry> entries;
        for (const AddressEntry& e : AddressStore::ListAll())
            entries.push_back(e);
        const std::vector<PostalCodeUpdate::Proposal> proposals = PostalCodeUpdate::Propose(entries, zipDb_);
        QCOMPARE(proposals.size(), std::size(kCases));  // the five-digit entry is not proposed
        // Proposals come back in book order and are matched to kCases by index.
        for (size_t i = 0; i < proposals.size(); ++i) {
            const Case& c = kCases[i];
            const QString result = ResultOf(proposals[i]);
            QVERIFY2(proposals[i].outcome == c.outcome, qPrintable(QString("%1: %2").arg(c.name, result)));
            // The check is contains, not equality, so a case can name just a piece of the reason,
            // such as the road and number that were not found.
            QVERIFY2(result.contains(QString::fromUtf8(c.result)), qPrintable(QString("%1: %2").arg(c.name, result)));
        }
    }

    // Only the ticked changes, only the zip, and only while the entry still holds the old code.
    void writesOnlyTheChosenCodes()
    {
        MakeBookOfCases();
        const QStringList before = Dump(book_);
        // Entries are named by their number as text, which is the case's position counting from 1.
        // Each change carries the code the entry must still hold and the code to write.
        const std::vector<AddressStore::PostalCodeChange> changes{
            {"1", "110-030", "03045"},   // as proposed
            {"7", "100-101", "04521"},   // the user's pick of two candidates
            {"10", "999-999", "06236"},  // changed meanwhile: left alone
        };
        // Two entries are written. Entries 1 and 7 still hold the stated old code. Entry 10 holds
        // 135-080, not 999-999, so it is skipped.
        QCOMPARE(AddressStore::UpdatePostalCodes(changes), 2);
        QStringList expected = before;
        // The dumped rows are compared whole, so any field the update touched besides the code
        // would fail the comparison.
        expected[0].replace("|110-030|", "|03045|");
        expected[6].replace("|100-101|", "|04521|");
        QCOMPARE(Dump(book_), expected);
    }

    void commandLine()
    {
        MakeBookOfCases();
        const QStringList before = Dump(book_);
        // Without --apply, the command only prints its proposals.
        const Run dry = RunProcess(BINARY_DIR "/contacts", {"update-codes", book_, zipDb_});
        QVERIFY2(dry.code == 0, qPrintable(dry.err));
        const QStringList lines = dry.out.split('\n', Qt::SkipEmptyParts);
        // One line per proposed entry, plus the summary line.
        QCOMPARE(lines.size(), int(std::size(kCases)) + 1);
        // Fields are separated by tabs: entry number, name, old code, address1 and detail joined
        // by a blank, then the new code. A find without a reason adds no further field.
        QCOMPARE(lines[0], QString("1\troad, odd side\t110-030\t서울특별시 종로구 자하문로 17 상세\t03045"));
        // For several candidates, the code field is "-" and the reason lists the candidates.
        QVERIFY2(lines[6].startsWith("7\troad in two ranges\t100-101\t서울특별시 중구 세종대로 60 상세\t-\t우편번호 "
                                     "후보가 2개입니다: 04520, 04521"),
                 qPrintable(lines[6]));
        QCOMPARE(lines[20],
                 QString("21\troad in two ranges, old code picks one\t100102\t서울특별시 중구 세종대로 60 상세\t04521"
                         "\t후보 04520, 04521 가운데 구우편번호 100-102에 따라 골랐습니다"));
        // 27 = 19 found + 2 with several candidates (cases 7 and 22) + 6 not found. The five-digit
        // entry is not counted.
        QCOMPARE(lines.last(),
                 QString("27 entries with an old or empty code: 19 found, 2 with several candidates, 6 not found"));
        // The dry run left every row of the book as it was.
        QCOMPARE(Dump(book_), before);

        const Run applied = RunProcess(BINARY_DIR "/contacts", {"update-codes", book_, zipDb_, "--apply"});
        QVERIFY2(applied.code == 0, qPrintable(applied.err));
        // Only the 19 found codes are written.
        QVERIFY2(applied.out.contains("19 codes written to " + book_), qPrintable(applied.out));
        const QStringList after = Dump(book_);
        for (int i = 0; i < int(std::size(kCases)); ++i) {
            QStringList expected = before[i].split('|');
            if (kCases[i].outcome == Outcome::Found)
                expected[5] = QString::fromUtf8(kCases[i].result).left(5);
            QCOMPARE(after[i], expected.join('|'));
        }
        // The five-digit entry after the cases is untouched.
        QCOMPARE(after.last(), before.last());

        const Run missing = RunProcess(BINARY_DIR "/contacts", {"update-codes", book_, dir_.filePath("none.db")});
        // A missing directory file is refused with exit code 1, and the error names the file.
        QCOMPARE(missing.code, 1);
        QVERIFY2(missing.err.contains("none.db"), qPrintable(missing.err));
    }
};

QTEST_GUILESS_MAIN(TestUpdateCodes)
#include "test_update_codes.moc"
