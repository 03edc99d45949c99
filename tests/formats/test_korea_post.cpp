// Korea Post's directory files read directly, layout by layout: the header tells the layout
// and the separator, each row becomes the seven directory values, a bad row is refused with
// its line and reason, and a file that is no directory file is refused as a whole.
#include "formats/korea_post.h"
#include "testsupport.h"

#include <QTest>

// Registers the layout enum with Qt's meta-type system, which QTest::addColumn and QFETCH need
// before Layout can be a column of the data tables below.
Q_DECLARE_METATYPE(PostalSource::Layout)

namespace {

// Header of the road-name range layout: fifteen columns joined by '|'. A header like this must
// make File pick RoadRange and '|' as separator, and the data rows under it carry the same fifteen
// columns.
const char* kRoadHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                          "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류";
// Header of the lot-number range layout, fourteen '|'-separated columns. The CP949 case shows that
// 산여부 must be 0 or 1 and that the 번지 columns must be numbers.
const char* kLotHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면동|읍면동영문|리|산여부|행정동|"
                         "시작주번지|시작부번지|끝주번지|끝부번지";
// Header of the full building layout, 26 columns. The column-count reject in the BOM case quotes
// this number, so adding or removing a column here changes that expected message.
const char* kBuildingHeader =
    "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드|도로명|도로명영문|지하여부|건물번호본번|"
    "건물번호부번|건물관리번호|다량배달처명|시군구용건물명|법정동코드|법정동명|리명|행정동명|산여부|지번본번|"
    "읍면동일련번호|지번부번|구우편번호|우편번호일련번호";
// Header of the six-digit layout, comma-separated with English column names. The tab case below
// splits BUNJI into ST_BUNJI and ED_BUNJI.
const char* kSixDigitHeader = "ZIPCODE,SIDO,GUGUN,DONG,RI,BLDG,BUNJI,SEQ";

// Everything ReadRows reports for one file, each list in callback order, as strings so that a
// whole result compares with one QCOMPARE per list.
struct Read {
    QStringList rows;     // "zipcode|sido|gugun|dong|ri|bldg|bunji"
    QStringList rejects;  // "line: reason"
};

// Feeds both ReadRows callbacks into a Read: each accepted row becomes its seven values joined by
// '|', and each refused row becomes "line: reason". Fields of a row beyond the seven are not
// compared here.
Read ReadAll(const PostalSource::File& file)
{
    Read r;
    file.ReadRows(
        [&](const PostalSource::Row& row) {
            // The fixed field order matches the expected strings in layouts_data. An empty field
            // still takes its place, which is where the "||" runs in the expected rows come from.
            r.rows << QStringList{row.zipcode, row.sido, row.gugun, row.dong, row.ri, row.bldg, row.bunji}.join(u'|');
        },
        [&](int line, const QString& reason) { r.rejects << QStringLiteral("%1: %2").arg(line).arg(reason); });
    return r;
}

}  // namespace

class TestKoreaPost : public QObject {
    Q_OBJECT

private slots:
    void layouts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PostalSource::Layout>("layout");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("rejects");

        QTest::newRow("road-name range")
            << (QByteArray(kRoadHeader) +
                "\r\n"
                "01000|서울특별시|Seoul|강북구|Gangbuk-gu|||삼양로177길|Samyang-ro 177-gil|0|93|0|126|0|1\r\n"
                "12345|경기도|Gyeonggi-do|양평군|Yangpyeong-gun|양평읍|Yangpyeong-eup|중앙로|Jungang-ro|1|5|2|5|2|0\r\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||세종대로|Sejong-daero|0|100|0|120|0|2\r\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||세종대로|Sejong-daero|0|1|0|9|0|7\r\n"
                "4524|서울특별시|Seoul|중구|Jung-gu|||세종대로|Sejong-daero|0|1|0|9|0|3\r\n")
            << PostalSource::Layout::RoadRange << "|"
            << QStringList{"01000|서울특별시|강북구|삼양로177길|||93∼126 (홀수)",
                           "12345|경기도|양평군|양평읍 중앙로|||지하 5-2",
                           "04524|서울특별시|중구|세종대로|||100∼120 (짝수)"}
            << QStringList{"5: 범위종류 \"7\": 0, 1, 2, 3 가운데 하나여야 합니다",
                           "6: 우편번호 \"4524\": 다섯 자리 숫자여야 합니다"};

        QTest::newRow("lot-number range, CP949")
            << testsupport::EncodeCp949(
                   QString::fromUtf8(kLotHeader) +
                   QStringLiteral(
                       "\r\n25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|0||2|0|"
                       "878|0\r\n"
                       "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|1||12|3|12|"
                       "3\r\n"
                       "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|2||1|0|1|0\r\n"
                       "\r\n"
                       "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|0||x|0|1|"
                       "0\r\n"))
            << PostalSource::Layout::LotRange << "|"
            << QStringList{"25627|강원특별자치도|강릉시|강동면|모전리||2∼878",
                           "25627|강원특별자치도|강릉시|강동면|모전리||산 12-3"}
            << QStringList{"4: 산여부 \"2\": 0이나 1이어야 합니다", "6: 시작주번지 \"x\": 숫자가 아닙니다"};

        // The BOM is skipped before the header, and LF alone ends the lines. In the accepted row,
        // bldg comes from 시군구용건물명 (column 16, because column 15 is empty), and bunji is the
        // building number 110 with its zero sub-number dropped. The last row has one column more
        // than the header and is refused as a whole.
        QTest::newRow("full building, UTF-8 with BOM")
            << (QByteArray("\xEF\xBB\xBF") + kBuildingHeader +
                "\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||111103100014|세종대로|Sejong-daero|0|110|0|"
                "1114010300100310000000001||"
                "서울특별시청|1114010300|태평로1가||명동|0|31|01|0|100744|001\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||111103100014|세종대로|Sejong-daero|0|110|0|x|||||||0|31|01|0|"
                "100744|001|extra\n")
            << PostalSource::Layout::Building << "|" << QStringList{"04524|서울특별시|중구|세종대로||서울특별시청|110"}
            << QStringList{"3: 칸 수가 맞지 않습니다(26칸이어야 하는데 27칸입니다)"};

        // Quoted fields may hold the separator. A six-digit code gets a hyphen after its third
        // digit, so 135080 becomes 135-080; a code already hyphenated is kept, and five digits
        // pass unchanged. Four digits are refused, and so is text after a closing quote. SEQ is
        // not among the seven values.
        QTest::newRow("six-digit, comma, quotes")
            << QByteArray(kSixDigitHeader) + "\r\n"
                                             "135080,서울,강남구,역삼동,,\"한빛빌딩, 본관\",736-1,1\r\n"
                                             "\"135-081\",서울,강남구,역삼동,,,737,2\r\n"
                                             "13508,서울,강남구,역삼동,,,1,3\r\n"
                                             "1350,서울,강남구,역삼동,,,1,4\r\n"
                                             "135080,\"서울\"x,강남구,역삼동,,,1,5\r\n"
            << PostalSource::Layout::SixDigit << ","
            << QStringList{"135-080|서울|강남구|역삼동||한빛빌딩, 본관|736-1", "135-081|서울|강남구|역삼동|||737",
                           "13508|서울|강남구|역삼동|||1"}
            << QStringList{"5: 우편번호 \"1350\": NNNNN이나 NNN-NNN 꼴이어야 합니다",
                           "6: 닫는 따옴표 뒤에 글자가 있습니다"};

        // The separator is taken from the header, here a tab. Start and end lot numbers become one
        // range, 21 and 25 giving "21∼25", while equal ends 7 and 7 collapse to "7".
        QTest::newRow("six-digit, tab, ST_BUNJI and ED_BUNJI")
            << QByteArray("ZIPCODE\tSIDO\tGUGUN\tDONG\tRI\tBLDG\tST_BUNJI\tED_BUNJI\tSEQ\n"
                          "100-011\t서울\t중구\t충무로1가\t\t\t21\t25\t1\n"
                          "100-012\t서울\t중구\t충무로2가\t\t\t7\t7\t2\n")
            << PostalSource::Layout::SixDigit << "\t"
            << QStringList{"100-011|서울|중구|충무로1가|||21∼25", "100-012|서울|중구|충무로2가|||7"} << QStringList{};
    }

    void layouts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(PostalSource::Layout, layout);
        QFETCH(QString, separator);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, rejects);
        // The layout and separator are known once the constructor returns; the rows and rejects
        // are then collected through ReadRows.
        const PostalSource::File file(bytes);
        QCOMPARE(file.FileLayout(), layout);
        QCOMPARE(QString(file.Separator()), separator);
        const Read read = ReadAll(file);
        QCOMPARE(read.rows, rows);
        QCOMPARE(read.rejects, rejects);
    }

    // The full building file also gives each building's lot number and old code, kept beside the
    // seven values for the lot-number rows and the old codes.
    void buildingLots_data()
    {
        // The building row's 읍면 column. Some cases take dong from it when 법정동명 alone does not give
        // both dong and ri.
        QTest::addColumn<QString>("eupMyeon");
        QTest::addColumn<QString>(
            "lotColumns");  // 법정동명|리명|행정동명|산여부|지번본번|읍면동일련번호|지번부번|구우편번호
        QTest::addColumn<QString>("lot");  // dong|ri|산|main|sub|old, or the reason it was rejected
        // 법정동명 fills dong and ri stays empty. 행정동명 is not used, and the six-digit old code comes
        // back unchanged.
        QTest::newRow("동, old code without hyphen") << ""
                                                     << "태평로1가||명동|0|31|01|0|100744"
                                                     << "태평로1가||0|31|0|100744";
        // The hyphen in the old code is dropped, so "210-820" is stored as the number 210820. 산여부
        // 1 sets mountain, and main 12 and sub 3 come from 지번본번 and 지번부번, not from 읍면동일련번호.
        QTest::newRow("리, 산 lot, old code with hyphen") << "강동면"
                                                          << "강동면|모전리||1|12|01|3|210-820"
                                                          << "강동면|모전리|1|12|3|210820";
        // With 법정동명 empty, dong falls back to the 읍면 column. An empty old code becomes a negative
        // oldZip, which is printed as an empty field.
        QTest::newRow("읍/면 without 법정동명") << "양평읍"
                                                << "|||0|5|01|0|"
                                                << "양평읍||0|5|0|";
        // A 법정동명 naming a 리 moves into ri, and dong is taken from the 읍면 column.
        QTest::newRow("리 given as 법정동명") << "강동면"
                                              << "심곡리||강동면|0|1|01|0|210934"
                                              << "강동면|심곡리|0|1|0|210934";
        // A 법정동명 holding both names, separated by a blank, is split into dong and ri.
        QTest::newRow("읍/면 and 리 as 법정동명") << "강동면"
                                                  << "강동면 심곡리||강동면|0|1|01|0|"
                                                  << "강동면|심곡리|0|1|0|";
        // Empty or blank 산여부, 지번본번 and 지번부번 read as not mountain and as zero, not as errors.
        QTest::newRow("no lot number") << ""
                                       << "청운동||||||  |"
                                       << "청운동||0|0|0|";
        // A five-digit old code counts as no old code rather than being refused.
        QTest::newRow("old code of five digits is none") << ""
                                                         << "청운동|||0|1|01|0|10074"
                                                         << "청운동||0|1|0|";
        // Rejects show only the reason, because the reject callback below ignores the line number.
        QTest::newRow("산여부 not 0 or 1") << ""
                                           << "청운동|||Y|1|01|0|"
                                           << "산여부 \"Y\": 0이나 1이어야 합니다";
        QTest::newRow("lot number not a number") << ""
                                                 << "청운동|||0|1가|01|0|"
                                                 << "지번본번 \"1가\": 숫자가 아닙니다";
    }

    // Builds one building row around lotColumns: column 6 is eupMyeon and columns 18 to 25 are the
    // eight lot columns, so the row keeps the 26 columns that the header asks for.
    void buildingLots()
    {
        QFETCH(QString, eupMyeon);
        QFETCH(QString, lotColumns);
        QFETCH(QString, lot);
        const QByteArray bytes =
            (QString::fromUtf8(kBuildingHeader) + "\n04524|서울특별시||중구||" + eupMyeon +
             "||111103100014|세종대로||0|110|0|1114010300100310000000001|||1114010300|" + lotColumns + "|001\n")
                .toUtf8();
        const PostalSource::File file(bytes);
        QString got;
        file.ReadRows(
            [&](const PostalSource::Row& row) {
                const PostalSource::Lot& l = row.lot;
                // got holds the result of the last callback, either the joined lot or a reject
                // reason. If no callback runs, got stays empty and the compare fails.
                got = QStringList{l.dong,
                                  l.ri,
                                  l.mountain ? "1" : "0",
                                  QString::number(l.main),
                                  QString::number(l.sub),
                                  l.oldZip < 0 ? QString() : QString("%1").arg(l.oldZip, 6, 10, QChar('0'))}
                          .join(u'|');
            },
            [&](int, const QString& reason) { got = reason; });
        QCOMPARE(got, lot);
    }

    void notADirectoryFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // The literal is split after \xFE because a following 'a' would extend the hex escape. The
        // explicit length 4 keeps the NUL byte, which would otherwise end the string.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                              "a\0",
                                              4)
                                << "파일이 UTF-16입니다. UTF-8이나 CP949로 저장해 주세요";
        QTest::newRow("BOM, then not UTF-8") << QByteArray("\xEF\xBB\xBFZIPCODE\n\xFF\n")
                                             << "2번째 줄: 파일이 UTF-8 BOM으로 시작하지만 올바른 UTF-8이 아닙니다";
        QTest::newRow("neither")
            << QByteArray("ZIPCODE\n\n\xFF\xFF\n")
            << "올바른 UTF-8도(3번째 줄에서 처음 어긋납니다) 올바른 CP949도(3번째 줄에서 처음 어긋납니다) 아닙니다";
        // Lines holding only CR LF count as empty, so this file has no header at all.
        QTest::newRow("empty") << QByteArray("\r\n\r\n") << "파일이 비어 있습니다";
        // The header matches no layout. The message lists the columns missing from the layout it
        // comes closest to, here the lot-number range.
        QTest::newRow("columns missing")
            << QByteArray("ZIPCODE,SIDO,GUGUN,DONG\n1,2,3,4\n")
            << "1번째 줄: 머리글 줄에 ri, 산여부, 시작주번지, 시작부번지, 끝주번지, 끝부번지 열이 없습니다"
               "(가장 가까운 형식: 지번주소 범위)";
        // ZIPCODE and 우편번호 name the same column, so the header holds it twice even though they are
        // spelled differently. The message uses the Korean name.
        QTest::newRow("a column twice") << QByteArray("ZIPCODE,SIDO,GUGUN,DONG,BUNJI,우편번호\n")
                                        << "1번째 줄: 머리글 줄에 우편번호 열이 두 번 있습니다";
    }

    // The constructor must throw EError, and QFAIL runs only if it returns instead. An exception
    // of any other type is not caught here.
    void notADirectoryFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        try {
            PostalSource::File file(bytes);
            QFAIL("no error");
        } catch (const EError& e) {
            QCOMPARE(e.Message(), error);
        }
    }

    // NumberRange takes start main, start sub, end main and end sub. Equal ends collapse to one
    // number, a zero sub-number is left out, and a zero start main gives empty text. MeaningOf
    // ignores outer and inner blanks, accepts the six-digit layout's English names, and returns
    // MeaningCount for a name it does not know.
    void numbers()
    {
        QCOMPARE(PostalSource::NumberRange(12, 0, 12, 0), QStringLiteral("12"));
        QCOMPARE(PostalSource::NumberRange(12, 3, 15, 0), QStringLiteral("12-3∼15"));
        QCOMPARE(PostalSource::NumberRange(0, 0, 15, 0), QString());
        QCOMPARE(PostalSource::MeaningOf(QStringLiteral(" 시작건물번호 (주) ")), PostalSource::BldgFirstMain);
        QCOMPARE(PostalSource::MeaningOf(QStringLiteral("ST_BUNJI")), PostalSource::BunjiFirst);
        QCOMPARE(PostalSource::MeaningOf(QStringLiteral("무엇")), PostalSource::MeaningCount);
    }
};

// Runs the tests without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestKoreaPost)
#include "test_korea_post.moc"
