// The set-up tools as a user runs them: zipimport builds zipcode.db from a directory file,
// newbook creates an empty address book; neither may ever damage a file that is there.
#include "processsupport.h"
#include "testsupport.h"

#include "store/paths.h"
#include "store/zipcode_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using Rows = QList<QStringList>;

namespace {

using testsupport::ReadFile;
using testsupport::Run;
using testsupport::WriteFile;

// Starts a built tool from BINARY_DIR by name. The returned Run holds the exit code and the
// standard output and error.
Run RunTool(const QString& tool, const QStringList& args)
{
    return testsupport::RunProcess(QString(BINARY_DIR) + "/" + tool, args);
}

// The test-support CP949 encoder under a shorter name, used to build CP949 sources from Korean
// text.
const auto ToCp949 = testsupport::EncodeCp949;

// Single-row queries and whole-table reads through the C API, read-only.
QList<QStringList> Select(const QString& path, const char* sql)
{
    QList<QStringList> rows;
    sqlite3* db = nullptr;
    // The database is opened read-only, so a check never changes the file it reads. If it cannot
    // be opened, the result is an empty list.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
                rows << row;
            }
        } else {
            // A statement that fails to prepare yields one row holding SQLite's message, so a
            // comparison shows the error rather than only an empty result.
            rows << QStringList{"error: " + QString::fromUtf8(sqlite3_errmsg(db))};
        }
        // sqlite3_finalize and sqlite3_close accept a null handle, so both can run whatever failed
        // above.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

Rows ZipRows(const QString& path)
{
    // The columns are in the order kA to kE use, and the rows in insertion order, so the
    // comparisons also check the order rows were written.
    return Select(path, "SELECT zipcode, sido, gugun, dong, ri, bldg, bunji FROM zipcode ORDER BY rowid");
}

QStringList Entries(const QString& dir)
{
    // Hidden and system entries are listed too, so any leftover file makes the before-and-after
    // comparisons fail.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Directory rows in ZipRows column order: code, 시도, 시군구, 읍면동, 리, building and lot.
const QStringList kA{"135-080", "서울특별시", "강남구", "역삼동", "", "", ""};
const QStringList kB{"135-280", "서울특별시", "강남구", "대치동", "", "은마아파트 (1∼28동)", "316"};
const QStringList kC{"417-830", "인천광역시", "강화군", "길상면", "온수리", "", ""};
const QStringList kD{"110-012", "서울특별시", "종로구", "평창동", "", "", "산1∼20"};
const QStringList kE{"100-070", "서울특별시", "중구", "소공동", "", "똠빌딩", ""};  // 똠: CP949 beyond EUC-KR
// kB has a building name with a range in it, kC a 리, kD a 산 lot range, and kE a building name.
const Rows kRows{kA, kB, kC, kD, kE};
// The six-digit layout's header. It is tab-separated here and turned into other separators where a
// case needs one.
const QString kHeader = "ZIPCODE\tSIDO\tGUGUN\tDONG\tRI\tBLDG\tBUNJI";

QString Lines(const Rows& rows, const QString& sep, const QString& header, const QString& eol = "\n")
{
    // Every line, the last included, ends with eol, so each source ends with a line break.
    QString text = header + eol;
    for (const QStringList& r : rows)
        text += r.join(sep) + eol;
    return text;
}

// A good directory at dir/zipcode.db, built by the tool itself.
QByteArray MakeDirectory(const QString& dir)
{
    // Returns the bytes of the new zipcode.db, or an empty array if the tool failed. Callers check
    // for empty before relying on it.
    const QString source = dir + "/good.tsv";
    WriteFile(source, Lines({kA, kC}, "\t", kHeader).toUtf8());
    const Run r = RunTool("zipimport", {source, dir + "/zipcode.db"});
    if (r.code != 0)
        return {};
    // The source is removed, so the folder then holds only zipcode.db, and later entry lists
    // compare against that.
    QFile::remove(source);
    return ReadFile(dir + "/zipcode.db");
}

// Korea Post's five-digit layouts, with the header spellings of two kinds of release.
const QString kRoadHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                            "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류";
// The same fifteen road-name columns in the same order under other names. Both spellings must be
// recognised as the road-name layout.
const QString kRoadHeader2 =
    "구역번호|시도명|시도명(영문)|시군구명|시군구명(영문)|읍면명|읍면명(영문)|도로명|도로명(영문)|지하여부|"
    "건물번호본번(시작)|건물번호부번(시작)|건물번호본번(종료)|건물번호부번(종료)|범위종류";
const QString kLotHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면동|읍면동영문|리명|산여부|행정동|시작주번지|"
                           "시작부번지|끝주번지|끝부번지";
// The fourteen lot-number columns under the second spelling.
const QString kLotHeader2 =
    "구역번호|시도명|시도명(영문)|시군구명|시군구명(영문)|읍면동명|읍면동명(영문)|리|산여부|행정동명|"
    "지번본번(시작)|지번부번(시작)|지번본번(종료)|지번부번(종료)";
QString BuildingHeader(const QString& zip)
{
    // The first column's name is a parameter because the building layout is accepted with 우편번호 or
    // 새우편번호 there. It also decides which good row rejectsBadFiveDigitRows chooses.
    return zip + "|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드|도로명|도로명영문|지하여부|건물번호본번|"
                 "건물번호부번|건물관리번호|다량배달처명|시군구용건물명|법정동코드|법정동명|리명|행정동명|산여부|"
                 "지번본번|읍면동일련번호|지번부번|구우편번호|우편번호일련번호";
}

// Rows in the source layouts and the directory rows they become.
const QString kRoadCity = "06236|서울특별시|Seoul|강남구|Gangnam-gu|||테헤란로|Teheran-ro|0|152|0|152|0|0";
// A road in a 읍면: the 읍면 becomes part of the 읍면동 field, ahead of the road name.
const QString kRoadMyeon =
    "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|심곡길|Simgok-gil|0|1|0|99|0|3";
const QString kRoadUnder = "04524|서울특별시|Seoul|중구|Jung-gu|||세종대로|Sejong-daero|1|2|0|14|0|2";
const QString kRoadOdd = "01000|서울특별시|Seoul|강북구|Gangbuk-gu|||삼양로177길|Samyang-ro 177-gil|0|93|0|125|0|1";
const QString kRoadSub =
    "48058|부산광역시|Busan|해운대구|Haeundae-gu|||해운대해변로|Haeundaehaebyeon-ro|0|197|3|209|0|3";
const QString kLotRi = "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|0||2|0|878|0";
const QString kLotSan = "03000|서울특별시|Seoul|종로구|Jongno-gu|평창동|Pyeongchang-dong||1|평창동|12|1|15|0";
const QString kLotOne = "06236|서울특별시|Seoul|강남구|Gangnam-gu|역삼동|Yeoksam-dong||0|역삼1동|737|0|737|0";
const QString kBuilding =
    "06236|서울특별시|Seoul|강남구|Gangnam-gu|||116803122001|테헤란로|Teheran-ro|0|152|0|1168010100107370000000001||"
    "강남파이낸스센터|1168010100|역삼동||역삼1동|0|737|01|0|135984|001";
const QString kBuildingMyeon =
    "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|421503000000|심곡길|Simgok-gil|1|5|2|"
    "4215036022100010000000001|||4215036022|심곡리|심곡리|강동면|0|1|01|0|210934|001";

// Start and end are both 152 with range kind 0, which gives the single number "152".
const QStringList kRoadCityRow{"06236", "서울특별시", "강남구", "테헤란로", "", "", "152"};
// The 읍면 and road are joined in 읍면동. Range kind 3 takes both sides, so 1∼99 carries no odd or even
// mark.
const QStringList kRoadMyeonRow{"25627", "강원특별자치도", "강릉시", "강동면 심곡길", "", "", "1∼99"};
// The underground flag 1 adds "지하 " in front, and range kind 2 adds "(짝수)".
const QStringList kRoadUnderRow{"04524", "서울특별시", "중구", "세종대로", "", "", "지하 2∼14 (짝수)"};
// Range kind 1 adds "(홀수)".
const QStringList kRoadOddRow{"01000", "서울특별시", "강북구", "삼양로177길", "", "", "93∼125 (홀수)"};
// The start sub-number 3 is written as 197-3. The end's sub-number 0 is left out.
const QStringList kRoadSubRow{"48058", "부산광역시", "해운대구", "해운대해변로", "", "", "197-3∼209"};
// The 리 goes into its own field, and the 읍면 stays in 읍면동.
const QStringList kLotRiRow{"25627", "강원특별자치도", "강릉시", "강동면", "모전리", "", "2∼878"};
// The 산 flag 1 adds "산 ", and the start 12 with sub-number 1 is written 12-1.
const QStringList kLotSanRow{"03000", "서울특별시", "종로구", "평창동", "", "", "산 12-1∼15"};
const QStringList kLotOneRow{"06236", "서울특별시", "강남구", "역삼동", "", "", "737"};
// The building name takes the 시군구용건물명 field, and the lot field takes the building number.
const QStringList kBuildingRow{"06236", "서울특별시", "강남구", "테헤란로", "", "강남파이낸스센터", "152"};
// This building has no 시군구용건물명, so the building field is empty. Its underground flag and number
// 5-2 give "지하 5-2".
const QStringList kBuildingMyeonRow{"25627", "강원특별자치도", "강릉시", "강동면 심곡길", "", "", "지하 5-2"};
// The same two buildings by their lot numbers.
const QStringList kBuildingLotRow{"06236", "서울특별시", "강남구", "역삼동", "", "", "737"};
// The 법정동명 심곡리 goes into the 리 field under 강동면, with its 지번본번 1 as the lot.
const QStringList kBuildingMyeonLotRow{"25627", "강원특별자치도", "강릉시", "강동면", "심곡리", "", "1"};

QString Text(const QString& header, const QStringList& lines, const QString& eol)
{
    // Unlike Lines, the lines come already in their source layout. Every line, the last included,
    // ends with eol.
    return header + eol + lines.join(eol) + eol;
}

// Korea Post's five-digit layouts, in both header spellings and every encoding.
void AddKoreaPostLayouts()
{
    // Adds rows to importsEachLayout's data: each Korea Post layout under both header spellings,
    // in differing encodings and line ends, with the text the tool reports for it.
    const QStringList road{kRoadCity, kRoadMyeon, kRoadUnder, kRoadOdd, kRoadSub};
    const Rows roadRows{kRoadCityRow, kRoadMyeonRow, kRoadUnderRow, kRoadOddRow, kRoadSubRow};
    const QStringList lot{kLotRi, kLotSan, kLotOne};
    const Rows lotRows{kLotRiRow, kLotSanRow, kLotOneRow};
    const QStringList building{kBuilding, kBuildingMyeon};
    // Two buildings give four rows: both by road and building number first, then both by lot
    // number.
    const Rows buildingRows{kBuildingRow, kBuildingMyeonRow, kBuildingLotRow, kBuildingMyeonLotRow};

    // Each row carries the source bytes, the rows expected in zipcode.db, and a piece of the
    // tool's report naming layout, encoding and separator.
    QTest::newRow("road-name range, UTF-8, CRLF")
        << Text(kRoadHeader, road, "\r\n").toUtf8() << roadRows << "road-name range layout, UTF-8, '|'-separated";
    QTest::newRow("road-name range, other spellings, CP949, LF")
        << ToCp949(Text(kRoadHeader2, road, "\n")) << roadRows << "road-name range layout, CP949, '|'-separated";
    QTest::newRow("lot-number range, UTF-8 with BOM, LF")
        << "\xEF\xBB\xBF" + Text(kLotHeader, lot, "\n").toUtf8() << lotRows
        << "lot-number range layout, UTF-8 with BOM, '|'-separated";
    QTest::newRow("lot-number range, other spellings, CP949, CRLF")
        << ToCp949(Text(kLotHeader2, lot, "\r\n")) << lotRows << "lot-number range layout, CP949, '|'-separated";
    QTest::newRow("building, UTF-8, CRLF") << Text(BuildingHeader("우편번호"), building, "\r\n").toUtf8()
                                           << buildingRows << "full building layout, UTF-8, '|'-separated";
    // 새우편번호 as the first column's name still selects the building layout.
    QTest::newRow("building, 새우편번호, CP949, LF") << ToCp949(Text(BuildingHeader("새우편번호"), building, "\n"))
                                                     << buildingRows << "full building layout, CP949, '|'-separated";

    // Blanks in header names, a trailing separator on every line, tab-separated.
    QString loose = QString(kLotHeader).replace("|", " \t ").replace("시작주번지", "시작 주번지") + "\t\n";
    // Header names with blanks inside and around them are still recognised, and the empty field
    // after each trailing tab is not taken as an extra column.
    for (const QString& line : lot)
        loose += QString(line).replace('|', '\t') + "\t\n";
    QTest::newRow("lot-number range, loose, tab")
        << loose.toUtf8() << lotRows << "lot-number range layout, UTF-8, tab-separated";
}

}  // namespace

class TestZipimport : public QObject {
    Q_OBJECT

private slots:
    void importsEachLayout_data();
    void importsEachLayout();
    void rejectsBadRows_data();
    void rejectsBadRows();
    void badSourceLeavesDirectoryIntact_data();
    void badSourceLeavesDirectoryIntact();
    void replacesAPreviousDirectory();
    void neverReplacesOtherFiles_data();
    void neverReplacesOtherFiles();
    void sampleDirectoryImportsCleanly();
    void addressTextsOfEachKind_data();
    void addressTextsOfEachKind();
    void rejectsBadFiveDigitRows_data();
    void rejectsBadFiveDigitRows();
    void importsFoldersOfFiles();
    void oneUnreadableFileChangesNothing();
    void fiveDigitSampleImportsCleanly();

    void newbookCreatesTheSchema();
    void newbookAddsTheUnitIndexOnRequest();
    void newbookRefusesAnythingAtThePath_data();
    void newbookRefusesAnythingAtThePath();
};

void TestZipimport::importsEachLayout_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<QString>("reported");  // encoding and separator as the tool names them

    // The same five rows, tab- and comma-separated. Each is also encoded in CP949 below.
    const QString tab = Lines(kRows, "\t", kHeader);
    const QString comma = Lines(kRows, ",", QString(kHeader).replace('\t', ','));
    QTest::newRow("UTF-8, tab") << tab.toUtf8() << kRows << "six-digit layout, UTF-8, tab-separated";
    // "\xEF\xBB\xBF" is the UTF-8 byte order mark. It is reported as part of the encoding and not
    // taken into the first column's name.
    QTest::newRow("UTF-8 with BOM, tab") << "\xEF\xBB\xBF" + tab.toUtf8() << kRows
                                         << "six-digit layout, UTF-8 with BOM, tab-separated";
    QTest::newRow("UTF-8, comma") << comma.toUtf8() << kRows << "six-digit layout, UTF-8, comma-separated";
    QTest::newRow("CP949, tab") << ToCp949(tab) << kRows << "six-digit layout, CP949, tab-separated";
    QTest::newRow("CP949, comma") << ToCp949(comma) << kRows << "six-digit layout, CP949, comma-separated";
    // CP949 bytes written out, so the decoding does not rest on our own encoder.
    QTest::newRow("CP949 bytes")
        << QByteArray("ZIPCODE,SIDO,GUGUN,DONG,BUNJI\r\n135-080,\xbc\xad\xbf\xef\xc6\xaf\xba\xb0\xbd\xc3,"
                      "\xb0\xad\xb3\xb2\xb1\xb8,\xbf\xaa\xbb\xef\xb5\xbf,\r\n")
        << Rows{kA} << "CP949, comma-separated";

    // Quoted fields: separators and doubled quotes inside, blanks outside, empty quotes.
    QStringList bQuoted = kB;
    // A building name with a comma and quotes in it. In the quoted source, the comma stays inside
    // the field and each doubled quote becomes one.
    bQuoted[5] = "은마아파트 (1∼28동), \"상가\"";
    // In the second data line, blanks outside quotes are dropped, a bare field and an empty bare
    // field (,,) are read as they stand, and "" is an empty value.
    const QByteArray quoted =
        "\"ZIPCODE\",\"SIDO\",\"GUGUN\",\"DONG\",\"RI\",\"BLDG\",\"BUNJI\"\n"
        "\"135-080\",\"서울특별시\",\"강남구\",\"역삼동\",\"\",\"\",\"\"\n"
        "\"135-280\", \"서울특별시\" ,강남구,\"대치동\",,\"은마아파트 (1∼28동), \"\"상가\"\"\",\"316\"\n";
    QTest::newRow("quoted, comma") << quoted << Rows{kA, bQuoted} << "UTF-8, comma-separated";

    Rows noRiBldg;
    // Korean header names without RI and BLDG columns. Those two fields come out empty.
    QString korean = "우편번호,시도,시군구,읍면동,번지\n";
    for (const QStringList& r : kRows) {
        noRiBldg << QStringList{r[0], r[1], r[2], r[3], "", "", r[6]};
        korean += QStringList{r[0], r[1], r[2], r[3], r[6]}.join(',') + "\n";
    }
    QTest::newRow("Korean names, no ri and bldg") << korean.toUtf8() << noRiBldg << "UTF-8, comma-separated";

    // The extra seq column is ignored, and columns are matched by name in any case and order, so
    // Dong and zipcode still find their places.
    QString reordered = "seq|bunji|Dong|zipcode|gugun|sido|bldg|ri\r\n";
    for (int i = 0; i < kRows.size(); ++i) {
        const QStringList& r = kRows[i];
        reordered += QStringList{QString::number(i + 1), r[6], r[3], r[0], r[2], r[1], r[5], r[4]}.join('|') + "\r\n";
    }
    QTest::newRow("any case and order, '|', CRLF") << reordered.toUtf8() << kRows << "UTF-8, '|'-separated";

    // Six digits get their hyphen; blanks around values, a trailing separator and blank
    // lines are not data.
    const QByteArray loose = (kHeader + "\n\n 135080 \t 서울특별시\t강남구 \t역삼동\t\t\t\t\n"
                                        "110-012\t서울특별시\t종로구\t평창동\t\t\t산1∼20\n\n")
                                 .toUtf8();
    // " 135080 " becomes kA's 135-080. The blank lines are neither read nor rejected.
    QTest::newRow("loose") << loose << Rows{kA, kD} << "UTF-8, tab-separated";

    // Five digits stay five digits; lots may come as a first and a last column.
    const QByteArray firstLast = "ZIPCODE\tSIDO\tGUGUN\tDONG\tST_BUNJI\tED_BUNJI\tSEQ\n"
                                 "06236\t서울특별시\t강남구\t역삼동\t1\t99\t1\n"
                                 "135-080\t서울특별시\t강남구\t역삼동\t12\t12\t2\n"
                                 "135-080\t서울특별시\t강남구\t역삼동\t\t\t3\n";
    QTest::newRow("five digits, ST_BUNJI and ED_BUNJI")
        << firstLast
        << Rows{{"06236", "서울특별시", "강남구", "역삼동", "", "", "1∼99"},
                {"135-080", "서울특별시", "강남구", "역삼동", "", "", "12"},
                {"135-080", "서울특별시", "강남구", "역삼동", "", "", ""}}
        << "six-digit layout, UTF-8, tab-separated";

    AddKoreaPostLayouts();
}

void TestZipimport::importsEachLayout()
{
    QFETCH(QByteArray, source);
    QFETCH(Rows, expected);
    QFETCH(QString, reported);
    // An empty source would be a mistake in the data rows, not a test of the tool.
    QVERIFY(!source.isEmpty());
    QTemporaryDir dir;
    WriteFile(dir.filePath("source.txt"), source);

    const Run r = RunTool("zipimport", {dir.filePath("source.txt"), dir.filePath("zipcode.db")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(reported), qPrintable(r.out));
    // The count starts at −1 for the header. It adds each non-blank line after splitting on line
    // feeds, and trimming drops a CR. For "UTF-8, tab": a header plus 5 rows give 5 read.
    int read = -1;  // the header is no row, nor are blank lines
    for (const QByteArray& line : source.split('\n'))
        read += !line.trimmed().isEmpty();
    // Written must equal the expected row count, which for the building layout exceeds the rows
    // read.
    QVERIFY2(r.out.contains(QString("%1 rows read, 0 rejected, %2 written").arg(read).arg(expected.size())),
             qPrintable(r.out));
    QCOMPARE(ZipRows(dir.filePath("zipcode.db")), expected);
    // Only the source and the result may remain, so no temporary file is left beside them.
    QCOMPARE(Entries(dir.path()), (QStringList{"source.txt", "zipcode.db"}));

    // The lookup by postal code goes through an index.
    const auto plan =
        Select(dir.filePath("zipcode.db"), "EXPLAIN QUERY PLAN select * from zipcode where zipcode='135-080'");
    // The first row of EXPLAIN QUERY PLAN describes the search in its last column. A plain table
    // scan would not mention an index there.
    QVERIFY(!plan.isEmpty());
    QVERIFY2(plan.first().last().contains("USING INDEX"), qPrintable(plan.first().join(' ')));
}

void TestZipimport::rejectsBadRows_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("too few fields") << "135-090\t서울특별시\t강남구"
                                    << "칸 수가 맞지 않습니다(7칸이어야 하는데 3칸입니다)";
    // An eighth field with text in it is refused, unlike the empty field left by a trailing
    // separator in the loose case.
    QTest::newRow("text in an extra field") << kA.join('\t') + "\tmore"
                                            << "칸 수가 맞지 않습니다(7칸이어야 하는데 8칸입니다)";
    QTest::newRow("empty zipcode") << "\t서울특별시\t강남구\t삼성동\t\t\t"
                                   << "우편번호가 비어 있습니다";
    QTest::newRow("hyphen misplaced") << "13-5090\t서울특별시\t강남구\t삼성동\t\t\t"
                                      << "우편번호 \"13-5090\": NNNNN이나 NNN-NNN 꼴이어야 합니다";
    QTest::newRow("four digits") << "0623\t서울특별시\t강남구\t역삼동\t\t\t"
                                 << "우편번호 \"0623\": NNNNN이나 NNN-NNN 꼴이어야 합니다";
    QTest::newRow("letter O") << "135-09O\t서울특별시\t강남구\t삼성동\t\t\t"
                              << "우편번호 \"135-09O\": NNNNN이나 NNN-NNN 꼴이어야 합니다";
    // A quote opened and never closed spoils only this row, not the rows after it.
    QTest::newRow("unterminated quote") << "\"135-090\t서울특별시\t강남구\t삼성동\t\t\t"
                                        << "따옴표가 닫히지 않았습니다";
    QTest::newRow("text after a quote") << "\"135-090\"x\t서울특별시\t강남구\t삼성동\t\t\t"
                                        << "닫는 따옴표 뒤에 글자가 있습니다";
}

void TestZipimport::rejectsBadRows()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The last line has no line break, so the final row must be read without one.
    WriteFile(dir.filePath("source.tsv"), (Lines({kA}, "\t", kHeader) + line + "\n" + kD.join('\t')).toUtf8());

    const Run r = RunTool("zipimport", {dir.filePath("source.tsv"), dir.filePath("zipcode.db")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains("line 3: rejected: " + reason), qPrintable(r.err));
    QCOMPARE(r.err.count("rejected"), 1);
    QVERIFY2(r.out.contains("3 rows read, 1 rejected, 2 written"), qPrintable(r.out));
    QCOMPARE(ZipRows(dir.filePath("zipcode.db")), (Rows{kA, kD}));
}

void TestZipimport::badSourceLeavesDirectoryIntact_data()
{
    QTest::addColumn<QByteArray>("source");  // null: no source file at all
    QTest::addColumn<QString>("message");
    const QByteArray header = kHeader.toUtf8() + "\n";
    // A null QByteArray means no file is written, while QByteArray("") writes an empty one. The
    // test tells them apart with isNull.
    QTest::newRow("no source file") << QByteArray() << "을(를) 읽을 수 없습니다";
    QTest::newRow("empty file") << QByteArray("") << "파일이 비어 있습니다";
    // A header without rows, and rows that are all rejected, both fail the whole run, unlike
    // rejectsBadRows where good rows remain.
    QTest::newRow("header only") << header << "no row could be imported; ";
    QTest::newRow("every row rejected") << header + "1350\tx\ty\tz\t\t\t\n\t\t\t\t\t\t\n"
                                        << "no row could be imported; ";
    QTest::newRow("no zipcode column") << QByteArray("SIDO\tGUGUN\tDONG\tBUNJI\n서울특별시\t강남구\t역삼동\t\n")
                                       << "1번째 줄: 머리글 줄에 ZIPCODE (우편번호) 열이 없습니다";
    // ZIPCODE and 우편번호 both name the code column, so this header has it twice.
    QTest::newRow("a column named twice")
        << QByteArray("ZIPCODE\tSIDO\tGUGUN\tDONG\tBUNJI\t우편번호\n") << "머리글 줄에 우편번호 열이 두 번 있습니다";
    QTest::newRow("neither UTF-8 nor CP949") << header + kA.join('\t').toUtf8() + "\n135-090\t\x80\x80\t\t\t\t\t\n"
                                             << "올바른 UTF-8도(3번째 줄에서 처음 어긋납니다) 올바른 CP949도";
    // A file that starts with the UTF-8 byte order mark is refused rather than decoded as CP949,
    // even though the rest is CP949.
    QTest::newRow("BOM but not UTF-8") << "\xEF\xBB\xBF" + header + ToCp949(kA.join('\t'))
                                       << "2번째 줄: 파일이 UTF-8 BOM으로 시작하지만 올바른 UTF-8이 아닙니다";
    // The length 8 is passed because the bytes contain zero bytes, and a plain char pointer would
    // end the array at the first one.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFEZ\0I\0P\0", 8) << "UTF-16";
}

void TestZipimport::badSourceLeavesDirectoryIntact()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // A good directory is built first, so each failure is checked against a file the tool could
    // have damaged.
    const QByteArray before = MakeDirectory(dir.path());
    QVERIFY(!before.isEmpty());
    if (!source.isNull())
        WriteFile(dir.filePath("source.txt"), source);
    const QStringList entries = Entries(dir.path());

    const Run r = RunTool("zipimport", {dir.filePath("source.txt"), dir.filePath("zipcode.db")});
    // A source that yields no directory gives exit code 1. The old zipcode.db must stay byte for
    // byte, with no new entry in the folder.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(ReadFile(dir.filePath("zipcode.db")), before);
    QCOMPARE(Entries(dir.path()), entries);
}

void TestZipimport::replacesAPreviousDirectory()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("zipcode.db");
    WriteFile(dir.filePath("new.tsv"), Lines({kB, kD}, "\t", kHeader).toUtf8());

    // A previous directory is replaced as a whole...
    QVERIFY(!MakeDirectory(dir.path()).isEmpty());
    Run r = RunTool("zipimport", {dir.filePath("new.tsv"), target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("(the previous directory was replaced)"), qPrintable(r.out));
    // Only the rows of new.tsv remain. The previous kA and kC are gone, not added to.
    QCOMPARE(ZipRows(target), (Rows{kB, kD}));

    // ...and so is the empty file the program leaves behind when zipcode.db was missing.
    WriteFile(target, "");
    // An empty file at the target counts as replaceable, unlike the text file in
    // neverReplacesOtherFiles.
    r = RunTool("zipimport", {dir.filePath("new.tsv"), target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(ZipRows(target), (Rows{kB, kD}));
    // MakeDirectory removed its own source, so only new.tsv and the directory are left.
    QCOMPARE(Entries(dir.path()), (QStringList{"new.tsv", "zipcode.db"}));
}

void TestZipimport::neverReplacesOtherFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");  // "book", "text" or "none"
    QTest::addColumn<QString>("message");
    // A file holding ADDRESS_LIST is refused even when it is named zipcode.db.
    QTest::newRow("address book named zipcode.db") << "zipcode.db"
                                                   << "book"
                                                   << "holds the table ADDRESS_LIST";
    QTest::newRow("text file") << "zipcode.db"
                               << "text"
                               << "not a readable SQLite database";
    QTest::newRow("existing address.db") << "address.db"
                                         << "book"
                                         << "is the name of an address book";
    // Address.DB is refused although no file exists, so the name is matched without regard to case
    // and before anything is opened.
    QTest::newRow("new address.db") << "Address.DB"
                                    << "none"
                                    << "is the name of an address book";
    QTest::newRow("address_backup.db") << "address_backup.db"
                                       << "book"
                                       << "is the name of an address book";
}

void TestZipimport::neverReplacesOtherFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString target = dir.filePath(name);
    // With "none" nothing is created, so before is whatever ReadFile gives for a missing file, and
    // it must stay that way.
    if (content == "book")
        testsupport::MakeBook(target, {{"친구", "홍길동", "02-123-4567", "", "135-080", "서울", ""}});
    else if (content == "text")
        WriteFile(target, "not a database\n");
    const QByteArray before = ReadFile(target);
    WriteFile(dir.filePath("source.tsv"), Lines(kRows, "\t", kHeader).toUtf8());
    const QStringList entries = Entries(dir.path());

    const Run r = RunTool("zipimport", {dir.filePath("source.tsv"), target});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The target keeps its bytes and the folder its entries, so the refusal happens before
    // anything is written.
    QCOMPARE(ReadFile(target), before);
    QCOMPARE(Entries(dir.path()), entries);
}

void TestZipimport::sampleDirectoryImportsCleanly()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("zipcode.db");
    const QString source = QString(SOURCE_DIR) + "/data/zipcode_sample.tsv";
    const Run r = RunTool("zipimport", {source, target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains("rejected"), qPrintable(r.err));
    // Read and written both equal the line count less the header, so the sample has no blank line
    // and no row is dropped or merged.
    const qsizetype lines = ReadFile(source).count('\n');
    QVERIFY2(r.out.contains(QString("%1 rows read, 0 rejected, %1 written").arg(lines - 1)), qPrintable(r.out));

    // The seventeen province names in the order SQLite sorts text. The DISTINCT query must give
    // exactly these.
    const QStringList provinces{"강원도",     "경기도",     "경상남도",   "경상북도",   "광주광역시",
                                "대구광역시", "대전광역시", "부산광역시", "서울특별시", "세종특별자치시",
                                "울산광역시", "인천광역시", "전라남도",   "전라북도",   "제주특별자치도",
                                "충청남도",   "충청북도"};
    QStringList found;
    for (const QStringList& row : Select(target, "SELECT DISTINCT sido FROM zipcode ORDER BY sido"))
        found << row.first();
    QCOMPARE(found, provinces);

    const auto counts = Select(target, "SELECT count(*), count(DISTINCT zipcode), sum(ri <> ''), sum(bldg <> ''),"
                                       " sum(bunji <> '') FROM zipcode");
    QCOMPARE(counts.size(), 1);
    const QStringList& c = counts.first();
    // Fewer distinct codes than rows shows that some rows share a code. Fields 2 to 4 show that 리,
    // building and lot are each used somewhere.
    QVERIFY2(c[1].toInt() < c[0].toInt(), "some postal codes are shared by several rows");
    QVERIFY(c[2].toInt() > 0 && c[3].toInt() > 0 && c[4].toInt() > 0);
    // Exactly one row without a building has 135-080, and its 읍면동 is 역삼동.
    QCOMPARE(Select(target, "SELECT dong FROM zipcode WHERE zipcode = '135-080' AND bldg = ''"),
             (QList<QStringList>{{"역삼동"}}));
}

void TestZipimport::addressTextsOfEachKind_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("full");     // FullAddress; LocalAddress is the same without the province
    QTest::addColumn<QString>("lotFull");  // a building's row by its lot number, after its own

    // The expected texts are the six fields from 시도 to the lot, joined by single blanks, so each
    // empty field adds a blank. 테헤란로, an empty 리, an empty building and 152 give three blanks
    // before 152.
    QTest::newRow("road") << kRoadHeader << kRoadCity << "서울특별시 강남구 테헤란로   152" << QString();
    QTest::newRow("읍/면 road") << kRoadHeader << kRoadMyeon << "강원특별자치도 강릉시 강동면 심곡길   1∼99"
                                << QString();
    QTest::newRow("underground, even") << kRoadHeader << kRoadUnder << "서울특별시 중구 세종대로   지하 2∼14 (짝수)"
                                       << QString();
    QTest::newRow("odd only") << kRoadHeader << kRoadOdd << "서울특별시 강북구 삼양로177길   93∼125 (홀수)"
                              << QString();
    QTest::newRow("산 lot") << kLotHeader << kLotSan << "서울특별시 종로구 평창동   산 12-1∼15" << QString();
    // 모전리 fills the 리 field, so only the empty building leaves two blanks.
    QTest::newRow("리") << kLotHeader << kLotRi << "강원특별자치도 강릉시 강동면 모전리  2∼878" << QString();
    QTest::newRow("building") << BuildingHeader("우편번호") << kBuilding
                              << "서울특별시 강남구 테헤란로  강남파이낸스센터 152"
                              << "서울특별시 강남구 역삼동   737";
    // 세종 rows have an empty 시군구, which gives two blanks right after 세종특별자치시.
    QTest::newRow("세종, no district")
        << kRoadHeader << "30151|세종특별자치시|Sejong-si|||||한누리대로|Hannuri-daero|0|2130|0|2130|0|0"
        << "세종특별자치시  한누리대로   2130" << QString();
}

void TestZipimport::addressTextsOfEachKind()
{
    QFETCH(QString, header);
    QFETCH(QString, line);
    QFETCH(QString, full);
    QFETCH(QString, lotFull);
    QTemporaryDir dir;
    // One data row after the header, both lines ending in CRLF.
    WriteFile(dir.filePath("source.txt"), (header + "\r\n" + line + "\r\n").toUtf8());
    const Run r = RunTool("zipimport", {dir.filePath("source.txt"), dir.filePath("zipcode.db")});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // ZipcodeDirectory looks for zipcode.db in the folder set here. It is reset afterwards so
    // later tests do not read this temporary folder once it is removed.
    SetExeFolder(dir.path());
    // line.left(5) is the row's five-digit code, since every layout here begins with it.
    const ZipcodeRows rows = ZipcodeDirectory::FindByZipcode(line.left(5));
    SetExeFolder(QString());
    // A building gives two rows under its code, its road row first and its lot row second. Other
    // rows give one.
    QCOMPARE(rows.size(), size_t(lotFull.isEmpty() ? 1 : 2));
    QCOMPARE(ZipcodeDirectory::FullAddress(rows[0]), full);
    if (!lotFull.isEmpty())
        QCOMPARE(ZipcodeDirectory::FullAddress(rows[1]), lotFull);
    // LocalAddress is FullAddress without 시도 and the blank after it. For 세종, whose 시군구 is empty,
    // the result begins with a blank.
    QCOMPARE(ZipcodeDirectory::LocalAddress(rows[0]), full.mid(rows[0].sido.size() + 1));
}

void TestZipimport::rejectsBadFiveDigitRows_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    // A road row from 시도 to the English road name, between separators. Each case puts its own code
    // in front and its numbers behind, and the empty-code case starts with the separator.
    const QString road = "|서울특별시|Seoul|강남구|Gangnam-gu|||테헤란로|Teheran-ro|";
    QTest::newRow("four digits") << kRoadHeader << "0623" + road + "0|1|0|9|0|3"
                                 << "우편번호 \"0623\": 다섯 자리 숫자여야 합니다";
    // The six-digit form that the six-digit layout accepts is refused in the five-digit layouts.
    QTest::newRow("old six digits") << kRoadHeader << "135-080" + road + "0|1|0|9|0|3"
                                    << "우편번호 \"135-080\": 다섯 자리 숫자여야 합니다";
    QTest::newRow("empty code") << kRoadHeader << road + "0|1|0|9|0|3"
                                << "우편번호가 비어 있습니다";
    QTest::newRow("number with a letter") << kRoadHeader << "06236" + road + "0|1a|0|9|0|3"
                                          << "시작건물번호(주) \"1a\": 숫자가 아닙니다";
    QTest::newRow("underground flag 2") << kRoadHeader2 << "06236" + road + "2|1|0|9|0|3"
                                        << "지하여부 \"2\": 0이나 1이어야 합니다";
    QTest::newRow("range kind 4") << kRoadHeader << "06236" + road + "0|1|0|9|0|4"
                                  << "범위종류 \"4\": 0, 1, 2, 3 가운데 하나여야 합니다";
    QTest::newRow("too few fields") << kRoadHeader << "06236|서울특별시|Seoul"
                                    << "칸 수가 맞지 않습니다(15칸이어야 하는데 3칸입니다)";
    QTest::newRow("산 flag Y") << kLotHeader2
                               << "03000|서울특별시|Seoul|종로구|Jongno-gu|평창동|Pyeongchang-dong||Y||12|0|15|0"
                               << "산여부 \"Y\": 0이나 1이어야 합니다";
    // A building number with a hyphen is refused, since the sub-number has its own column.
    QTest::newRow("building number") << BuildingHeader("우편번호")
                                     << QString(kBuilding).replace("|0|152|0|", "|0|15-2|0|")
                                     << "건물번호본번 \"15-2\": 숫자가 아닙니다";
}

void TestZipimport::rejectsBadFiveDigitRows()
{
    QFETCH(QString, header);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The building header also contains 지번본번, so it must be tested first. Of the other two, only
    // lot headers contain 주번지 or 지번본번.
    const QString good = header.startsWith("우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드")
                             ? kBuilding
                         : header.contains("주번지") || header.contains("지번본번") ? kLotRi
                                                                                    : kRoadCity;
    WriteFile(dir.filePath("source.txt"), Text(header, {good, line, good}, "\r\n").toUtf8());

    const Run r = RunTool("zipimport", {dir.filePath("source.txt"), dir.filePath("zipcode.db")});
    QCOMPARE(r.code, 0);
    // The message names the source file before the line, since several sources can be given.
    QVERIFY2(r.err.contains("source.txt: line 3: rejected: " + reason), qPrintable(r.err));
    QCOMPARE(r.err.count("rejected"), 1);
    // The two named buildings keep a row each, beside one row of their lot number.
    QVERIFY2(r.out.contains(QString("3 rows read, 1 rejected, %1 written").arg(good == kBuilding ? 3 : 2)),
             qPrintable(r.out));
}

void TestZipimport::importsFoldersOfFiles()
{
    QTemporaryDir dir;
    // As Korea Post's archive unpacks: one file per province, CP949 and CRLF, and other files.
    QVERIFY(QDir(dir.path()).mkpath("korea/extra"));
    // Two road rows in CP949, a lot row in CP949 under an upper-case .TXT extension, and a road
    // row in UTF-8 under the other header spelling.
    WriteFile(dir.filePath("korea/서울특별시.txt"), ToCp949(Text(kRoadHeader, {kRoadCity, kRoadUnder}, "\r\n")));
    WriteFile(dir.filePath("korea/강원특별자치도.TXT"), ToCp949(Text(kLotHeader, {kLotRi}, "\r\n")));
    WriteFile(dir.filePath("korea/부산광역시.txt"), Text(kRoadHeader2, {kRoadSub}, "\n").toUtf8());
    WriteFile(dir.filePath("korea/읽어보기.hwp"), "not a directory file");
    WriteFile(dir.filePath("building.txt"), Text(BuildingHeader("우편번호"), {kBuilding}, "\n").toUtf8());

    // A folder and a file may be given together, ahead of the target.
    const Run r =
        RunTool("zipimport", {dir.filePath("korea"), dir.filePath("building.txt"), dir.filePath("zipcode.db")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The subfolder and the .hwp file are reported as skipped, not read or refused.
    QVERIFY2(r.out.contains("skipping " + dir.filePath("korea/extra")), qPrintable(r.out));
    QVERIFY2(r.out.contains("skipping " + dir.filePath("korea/읽어보기.hwp")), qPrintable(r.out));
    // Each file gets its own count line besides the total.
    QVERIFY2(r.out.contains("서울특별시.txt: 2 rows read, 0 rejected"), qPrintable(r.out));
    // 2 + 1 + 1 + 1 = 5 rows read. 6 are written because the building also adds its lot-number
    // row.
    QVERIFY2(r.out.contains("5 rows read, 0 rejected, 6 written"), qPrintable(r.out));
    // Files of a folder in name order, then the next source.
    QCOMPARE(ZipRows(dir.filePath("zipcode.db")),
             (Rows{kLotRiRow, kRoadSubRow, kRoadCityRow, kRoadUnderRow, kBuildingRow, kBuildingLotRow}));
}

void TestZipimport::oneUnreadableFileChangesNothing()
{
    QTemporaryDir dir;
    const QByteArray before = MakeDirectory(dir.path());
    QVERIFY(!before.isEmpty());
    QVERIFY(QDir(dir.path()).mkdir("korea"));
    WriteFile(dir.filePath("korea/a.txt"), Text(kRoadHeader, {kRoadCity}, "\n").toUtf8());
    // b.txt has a header that fits no layout. That one file refuses the whole run, although a.txt
    // alone would import.
    WriteFile(dir.filePath("korea/b.txt"), QString("우편번호|시도|주소\n06236|서울특별시|테헤란로 152\n").toUtf8());
    QVERIFY(QDir(dir.path()).mkdir("empty"));
    const QStringList entries = Entries(dir.path());

    Run r = RunTool("zipimport", {dir.filePath("korea"), dir.filePath("zipcode.db")});
    QCOMPARE(r.code, 1);
    // The message names the file and begins with the columns its header lacks.
    QVERIFY2(r.err.contains(dir.filePath("korea/b.txt") + ": 1번째 줄: 머리글 줄에 GUGUN (시군구), 읍면, 도로명"),
             qPrintable(r.err));
    QCOMPARE(ReadFile(dir.filePath("zipcode.db")), before);
    QCOMPARE(Entries(dir.path()), entries);

    // A folder without any .txt, .csv or .tsv file is refused as well, even beside a good file.
    r = RunTool("zipimport", {dir.filePath("korea/a.txt"), dir.filePath("empty"), dir.filePath("zipcode.db")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("에 우편번호 자료 파일(.txt, .csv, .tsv)이 없습니다"), qPrintable(r.err));
    QCOMPARE(ReadFile(dir.filePath("zipcode.db")), before);
    QCOMPARE(Entries(dir.path()), entries);
}

void TestZipimport::fiveDigitSampleImportsCleanly()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("zipcode.db");
    // The five-digit sample is a folder of files, read as importsFoldersOfFiles shows.
    const QString source = QString(SOURCE_DIR) + "/data/zipcode_sample_5digit";
    const Run r = RunTool("zipimport", {source, target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains("rejected"), qPrintable(r.err));
    QVERIFY2(r.out.contains("road-name range layout") && r.out.contains("lot-number range layout"), qPrintable(r.out));

    // Every province under its current name, every code in its province's range.
    const QList<QPair<QString, QStringList>> ranges{
        {"서울특별시", {"01", "09"}},     {"경기도", {"10", "18"}},         {"인천광역시", {"21", "23"}},
        {"강원특별자치도", {"24", "26"}}, {"충청북도", {"27", "29"}},       {"세종특별자치시", {"30", "30"}},
        {"충청남도", {"31", "33"}},       {"대전광역시", {"34", "35"}},     {"경상북도", {"36", "40"}},
        {"대구광역시", {"41", "43"}},     {"울산광역시", {"44", "45"}},     {"부산광역시", {"46", "49"}},
        {"경상남도", {"50", "53"}},       {"전북특별자치도", {"54", "56"}}, {"전라남도", {"57", "59"}},
        {"광주광역시", {"61", "62"}},     {"제주특별자치도", {"63", "63"}}};
    // The first two digits of each code are compared as text, which orders like numbers because
    // both sides have two digits. A count above 0 shows each province is present under its current
    // name.
    for (const auto& [province, range] : ranges) {
        const auto found =
            Select(target, QString("SELECT count(*), min(substr(zipcode, 1, 2)), max(substr(zipcode, 1, 2))"
                                   " FROM zipcode WHERE sido = '%1'")
                               .arg(province)
                               .toUtf8()
                               .constData());
        QVERIFY2(found.first()[0].toInt() > 0, qPrintable(province));
        QVERIFY2(found.first()[1] >= range[0] && found.first()[2] <= range[1],
                 qPrintable(province + found.first().join(' ')));
    }
    // There are 17 distinct names, as many as the list, so no province appears under another name.
    QCOMPARE(Select(target, "SELECT count(DISTINCT sido) FROM zipcode"), (Rows{{"17"}}));
    // Every code is five digits, so no six-digit or hyphenated code got in.
    QCOMPARE(Select(target, "SELECT count(*) FROM zipcode WHERE zipcode NOT GLOB '[0-9][0-9][0-9][0-9][0-9]'"),
             (Rows{{"0"}}));

    // The kinds of row a user meets.
    const auto kinds =
        Select(target, "SELECT count(*), count(DISTINCT zipcode), sum(bunji LIKE '지하 %'), sum(bunji LIKE '% (홀수)'),"
                       " sum(bunji LIKE '% (짝수)'), sum(bunji LIKE '산 %'), sum(ri <> ''),"
                       " sum(dong LIKE '%면 %' OR dong LIKE '%읍 %') FROM zipcode");
    // Columns 2 to 7 count underground, odd-only, even-only, 산, 리 and 읍/면 rows. Each kind must
    // occur at least once.
    const QStringList& k = kinds.first();
    QVERIFY2(k[1].toInt() < k[0].toInt(), "some codes are shared by several rows");
    for (int i = 2; i < k.size(); ++i)
        QVERIFY2(k[i].toInt() > 0, qPrintable(k.join(' ')));

    SetExeFolder(dir.path());
    // Road rows keep the road name in the 읍면동 field, so FindByDong finds them by road name too.
    const ZipcodeRows road = ZipcodeDirectory::FindByDong("테헤란로");
    const ZipcodeRows dong = ZipcodeDirectory::FindByDong("역삼동");
    const ZipcodeRows code = ZipcodeDirectory::FindByZipcode("06236");
    SetExeFolder(QString());
    QVERIFY(!road.empty() && !dong.empty() && !code.empty());
    QCOMPARE(road.front().gugun, QString("강남구"));
}

void TestZipimport::newbookCreatesTheSchema()
{
    QTemporaryDir dir;
    const QString book = dir.filePath("address.db");
    const Run r = RunTool("newbook", {book});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The CREATE statement stored for ADDRESS_LIST must be kBookSchema's text exactly.
    QCOMPARE(Select(book, "SELECT sql FROM sqlite_master WHERE name = 'ADDRESS_LIST'"),
             (QList<QStringList>{{testsupport::kBookSchema}}));
    QCOMPARE(Select(book, "SELECT count(*) FROM ADDRESS_LIST"), (QList<QStringList>{{"0"}}));
    // sql IS NOT NULL leaves out SQLite's automatic indexes, which have no statement. The unit
    // index is stored without its IF NOT EXISTS clause, so the expected text drops that clause
    // too.
    QCOMPARE(
        Select(book,
               "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ADDRESS_LIST' AND sql IS NOT NULL"),
        (QList<QStringList>{{QString::fromLatin1(Schema::kAddressListUnitIndex).remove(" IF NOT EXISTS")}}));
    // Only address.db is left in the folder.
    QCOMPARE(Entries(dir.path()), QStringList{"address.db"});

    // A deleted key is never handed out again.
    testsupport::Exec(book,
                      "INSERT INTO ADDRESS_LIST(name) VALUES ('가'); INSERT INTO ADDRESS_LIST(name) VALUES ('나');"
                      "DELETE FROM ADDRESS_LIST WHERE num = 2; INSERT INTO ADDRESS_LIST(name) VALUES ('다');");
    // After 1 and 2 are inserted and 2 is deleted, the next row gets 3, not 2, so keys keep rising
    // past deleted ones.
    QCOMPARE(Select(book, "SELECT num, name FROM ADDRESS_LIST ORDER BY num"),
             (QList<QStringList>{{"1", "가"}, {"3", "다"}}));
}

// The index on unit is added to an existing book only when asked, and nothing else changes.
void TestZipimport::newbookAddsTheUnitIndexOnRequest()
{
    QTemporaryDir dir;
    const QString book = dir.filePath("address.db");
    // A book with the table and one row but no unit index.
    testsupport::Exec(book, QString::fromLatin1(Schema::kAddressList) +
                                QStringLiteral("; INSERT INTO ADDRESS_LIST(unit, name) VALUES ('친구', '가')"));
    const auto indexes = [&] {
        return Select(book, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    };
    // Before the run, no index with a statement exists.
    QCOMPARE(indexes(), QList<QStringList>());
    for (int run = 0; run < 2; ++run) {  // a second request finds it there and is content
        const Run r = RunTool("newbook", {"--add-unit-index", book});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(indexes(), (QList<QStringList>{{"ADDRESS_LIST_unit"}}));
        // The row keeps its number and values; adding the index changes no data.
        QCOMPARE(Select(book, "SELECT num, unit, name FROM ADDRESS_LIST"), (QList<QStringList>{{"1", "친구", "가"}}));
    }
    // a missing book is not created
    const QString missing = dir.filePath("none.db");
    // The error is SQLite's open failure, so the book is opened without creating it.
    const Run r = RunTool("newbook", {"--add-unit-index", missing});
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains("unable to open database file"), qPrintable(r.err));
    QVERIFY(!QFile::exists(missing));
}

void TestZipimport::newbookRefusesAnythingAtThePath_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("message");
    QTest::newRow("address book with entries") << "book"
                                               << "already exists";
    QTest::newRow("empty file") << "empty"
                                << "already exists";
    QTest::newRow("other file") << "text"
                                << "already exists";
    QTest::newRow("folder") << "folder"
                            << "already exists";
    // A symbolic link to a file that does not exist still counts as something at the path.
    QTest::newRow("dangling link") << "link"
                                   << "already exists";
    // A path inside a missing folder gets its own message.
    QTest::newRow("no such folder") << "nofolder"
                                    << "does not exist";
}

void TestZipimport::newbookRefusesAnythingAtThePath()
{
    QFETCH(QString, existing);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString book = dir.filePath("address.db");
    if (existing == "book")
        testsupport::MakeBook(book, {{"가족", "김철수", "031-222-3333", "010-1234-5678", "417-830", "인천", "1"}});
    else if (existing == "empty")
        WriteFile(book, "");
    else if (existing == "text")
        WriteFile(book, "notes\n");
    else if (existing == "folder")
        QVERIFY(QDir(dir.path()).mkdir("address.db"));
    else if (existing == "link")
        QVERIFY(QFile::link(dir.filePath("gone.db"), book));
    else
        book = dir.filePath("missing/address.db");
    // For the folder, the link and the missing path, this is whatever ReadFile gives. It only has
    // to be the same afterwards.
    const QByteArray before = ReadFile(book);
    const QStringList entries = Entries(dir.path());

    const Run r = RunTool("newbook", {book});
    QCOMPARE(r.code, 1);
    // Every case is refused with exit code 1, with the path's content and the folder's entries
    // unchanged.
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(ReadFile(book), before);
    QCOMPARE(Entries(dir.path()), entries);
    // The tool must not have written through the dangling link and created its target.
    if (existing == "link")
        QVERIFY(!QFileInfo::exists(dir.filePath("gone.db")));
}

QTEST_GUILESS_MAIN(TestZipimport)
#include "test_zipimport.moc"
