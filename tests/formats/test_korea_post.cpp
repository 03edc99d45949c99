// Korea Post's directory files read directly, layout by layout: the header tells the layout
// and the separator, each row becomes the seven directory values, a bad row is refused with
// its line and reason, and a file that is no directory file is refused as a whole.
#include "formats/korea_post.h"
#include "testsupport.h"

#include <QTest>

Q_DECLARE_METATYPE(PostalSource::Layout)

namespace {

const char* kRoadHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                          "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류";
const char* kLotHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면동|읍면동영문|리|산여부|행정동|"
                         "시작주번지|시작부번지|끝주번지|끝부번지";
const char* kBuildingHeader =
    "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드|도로명|도로명영문|지하여부|건물번호본번|"
    "건물번호부번|건물관리번호|다량배달처명|시군구용건물명|법정동코드|법정동명|리명|행정동명|산여부|지번본번|"
    "읍면동일련번호|지번부번|구우편번호|우편번호일련번호";
const char* kSixDigitHeader = "ZIPCODE,SIDO,GUGUN,DONG,RI,BLDG,BUNJI,SEQ";

struct Read {
    QStringList rows;     // "zipcode|sido|gugun|dong|ri|bldg|bunji"
    QStringList rejects;  // "line: reason"
};

Read ReadAll(const PostalSource::File& file)
{
    Read r;
    file.ReadRows(
        [&](const PostalSource::Row& row) {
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
            << (QByteArray(kRoadHeader) + "\r\n"
                "01000|서울특별시|Seoul|강북구|Gangbuk-gu|||삼양로177길|Samyang-ro 177-gil|0|93|0|126|0|1\r\n"
                "12345|경기도|Gyeonggi-do|양평군|Yangpyeong-gun|양평읍|Yangpyeong-eup|중앙로|Jungang-ro|1|5|2|5|2|0\r\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||세종대로|Sejong-daero|0|100|0|120|0|2\r\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||세종대로|Sejong-daero|0|1|0|9|0|7\r\n"
                "4524|서울특별시|Seoul|중구|Jung-gu|||세종대로|Sejong-daero|0|1|0|9|0|3\r\n")
            << PostalSource::Layout::RoadRange << "|"
            << QStringList{"01000|서울특별시|강북구|삼양로177길|||93∼126 (홀수)",
                           "12345|경기도|양평군|양평읍 중앙로|||지하 5-2",
                           "04524|서울특별시|중구|세종대로|||100∼120 (짝수)"}
            << QStringList{"5: 범위종류 \"7\" is not 0, 1, 2 or 3",
                           "6: malformed zipcode \"4524\" (expected five digits)"};

        QTest::newRow("lot-number range, CP949")
            << testsupport::EncodeCp949(QString::fromUtf8(kLotHeader) + QStringLiteral(
                   "\r\n25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|0||2|0|878|0\r\n"
                   "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|1||12|3|12|3\r\n"
                   "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|2||1|0|1|0\r\n"
                   "\r\n"
                   "25627|강원특별자치도|Gangwon-do|강릉시|Gangneung-si|강동면|Gangdong-myeon|모전리|0||x|0|1|0\r\n"))
            << PostalSource::Layout::LotRange << "|"
            << QStringList{"25627|강원특별자치도|강릉시|강동면|모전리||2∼878", "25627|강원특별자치도|강릉시|강동면|모전리||산 12-3"}
            << QStringList{"4: 산여부 \"2\" is neither 0 nor 1", "6: 시작주번지 \"x\" is not a number"};

        QTest::newRow("full building, UTF-8 with BOM")
            << (QByteArray("\xEF\xBB\xBF") + kBuildingHeader + "\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||111103100014|세종대로|Sejong-daero|0|110|0|1114010300100310000000001||"
                "서울특별시청|1114010300|태평로1가||명동|0|31|01|0|100744|001\n"
                "04524|서울특별시|Seoul|중구|Jung-gu|||111103100014|세종대로|Sejong-daero|0|110|0|x|||||||0|31|01|0|100744|001|extra\n")
            << PostalSource::Layout::Building << "|"
            << QStringList{"04524|서울특별시|중구|세종대로||서울특별시청|110"}
            << QStringList{"3: wrong field count (expected 26, found 27)"};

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
            << QStringList{"5: malformed zipcode \"1350\" (expected NNNNN or NNN-NNN)",
                           "6: text after a closing quote"};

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
        const PostalSource::File file(bytes);
        QCOMPARE(file.FileLayout(), layout);
        QCOMPARE(QString(file.Separator()), separator);
        const Read read = ReadAll(file);
        QCOMPARE(read.rows, rows);
        QCOMPARE(read.rejects, rejects);
    }

    void notADirectoryFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE" "a\0", 4) << "the file is UTF-16; save it as UTF-8 or CP949";
        QTest::newRow("BOM, then not UTF-8") << QByteArray("\xEF\xBB\xBFZIPCODE\n\xFF\n")
                                             << "line 2: not valid UTF-8, although the file starts with a UTF-8 BOM";
        QTest::newRow("neither") << QByteArray("ZIPCODE\n\n\xFF\xFF\n")
                                 << "neither valid UTF-8 (first fault on line 3) nor valid CP949 (first fault on line 3)";
        QTest::newRow("empty") << QByteArray("\r\n\r\n") << "the file is empty";
        QTest::newRow("columns missing")
            << QByteArray("ZIPCODE,SIDO,GUGUN,DONG\n1,2,3,4\n")
            << "line 1: the header line does not name the columns ri, 산여부, 시작주번지, 시작부번지, 끝주번지, 끝부번지 "
               "(closest layout: lot-number range)";
        QTest::newRow("a column twice") << QByteArray("ZIPCODE,SIDO,GUGUN,DONG,BUNJI,우편번호\n")
                                        << "line 1: the header line names the column 우편번호 twice";
    }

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

QTEST_GUILESS_MAIN(TestKoreaPost)
#include "test_korea_post.moc"
