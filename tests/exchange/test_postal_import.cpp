// Korea Post's downloads made into the postal code directory as they come: a ZIP archive with
// CP949 names and CP949 text, per-province files in a folder inside it; files read in pieces;
// cancel and damage leaving the directory in use byte for byte; the record of where rows came
// from; the building file's runs of numbers.
#include "processsupport.h"
#include "testsupport.h"
#include "zipfixtures.h"

#include "store/paths.h"
#include "exchange/postal_import.h"
#include "store/postal_code_update.h"
#include "store/zipcode_directory.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <random>
#include <sqlite3.h>

using namespace testsupport;
using Rows = QList<QStringList>;

namespace {

const QString kRoadHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                            "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류\r\n";
const QString kBuildingHeader =
    "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드|도로명|도로명영문|지하여부|건물번호본번|"
    "건물번호부번|건물관리번호|다량배달처명|시군구용건물명|법정동코드|법정동명|리명|행정동명|산여부|"
    "지번본번|읍면동일련번호|지번부번|구우편번호|우편번호일련번호\r\n";

// A building's lot number as the building file gives it: 동, 리, 산, main and sub-number.
struct LotOf {
    QString dong = "청운동", ri;
    bool mountain = false;
    int main = 1, sub = 0;
};

QString Building(const QString& zip, const QString& road, int main, int sub, bool under, const QString& name,
                 const LotOf& lot = {}, const QString& old = "110-030", const QString& gugun = "종로구")
{
    return QString("%1|서울특별시|Seoul|%2|Jongno-gu|||111103100012|%3||%4|%5|%6|1111010100100010000000001||%7|"
                   "1111010100|%8|%9||%10|%11|01|%12|%13|001\r\n")
        .arg(zip, gugun, road, under ? "1" : "0")
        .arg(main)
        .arg(sub)
        .arg(name, lot.dong, lot.ri, lot.mountain ? "1" : "0")
        .arg(lot.main)
        .arg(lot.sub)
        .arg(old);
}

Rows Select(const QString& path, const char* sql)
{
    Rows rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            rows << row;
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestPostalImport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString zip_;
    ZipFiles files_;

    // A directory that is there before each import, as the sample leaves one.
    QString OldDirectory()
    {
        const QString target = dir_.filePath("zipcode.db");
        QFile::remove(target);
        const std::vector<PostalImport::SourceFile> files = PostalImport::FilesOf({zip_});
        PostalImport::Options sample;
        sample.sample = true;
        PostalImport::Import({files.back()}, target, sample);
        return target;
    }

    // Imports the files into target, the rows the import rejects into rejected.
    static PostalImport::Report ImportCollecting(const std::vector<PostalImport::SourceFile>& files,
                                                 const QString& target, std::vector<PostalImport::Rejection>& rejected)
    {
        PostalImport::Options options;
        options.rejected = [&](const PostalImport::Rejection& r) { rejected.push_back(r); };
        return PostalImport::Import(files, target, options);
    }

    // A road-range file of kLargeRows distinct roads in CP949, with badLine before row badAt,
    // written as name.txt and imported into name.db.
    static constexpr int kLargeRows = 160000;  // about 10 MB: three pieces
    struct LargeImport {
        qint64 bytes = 0;
        QString source;
        QString target;
        PostalImport::Report report;
        std::vector<PostalImport::Rejection> rejected;
    };
    LargeImport ImportLarge(const QString& name, int badAt, const QByteArray& badLine)
    {
        QByteArray text = EncodeCp949(kRoadHeader);
        for (int i = 0; i < kLargeRows; ++i) {
            if (i == badAt)
                text += badLine;
            text += EncodeCp949(
                QString("%1|서울특별시||종로구||||자하문로%2길||0|1|0|99|0|3\r\n").arg(10000 + i % 90000).arg(i));
        }
        LargeImport result;
        result.bytes = text.size();
        result.source = dir_.filePath(name + ".txt");
        WriteFile(result.source, text);
        result.target = dir_.filePath(name + ".db");
        result.report = ImportCollecting(PostalImport::FilesOf({result.source}), result.target, result.rejected);
        return result;
    }

private slots:
    void initTestCase()
    {
        SetExeFolder(dir_.path());
        files_ = {
            {"20240115_도로명주소 범위/서울특별시.txt",
             EncodeCp949(kRoadHeader + "03045|서울특별시||종로구||||자하문로||0|1|0|99|0|1\r\n"
                                       "03046|서울특별시||종로구||||자하문로||0|2|0|98|0|2\r\n")},
            {"20240115_도로명주소 범위/제주특별자치도.txt",
             EncodeCp949(kRoadHeader + "63000|제주특별자치도||제주시||애월읍||애월로||0|1|0|50|0|3\r\n"
                                       "6300X|제주특별자치도||제주시||애월읍||애월로||0|51|0|99|0|3\r\n")},
            {"20240115_도로명주소 범위/읽어보기.hwp", "not a directory file"},
        };
        zip_ = dir_.filePath("20240115_도로명주소범위.zip");
        const QString made = MakeCp949Zip(zip_, files_);
        QVERIFY2(made.isEmpty(), qPrintable(made));
    }

    void fromArchiveWithCp949Names()
    {
        QStringList skipped;
        const std::vector<PostalImport::SourceFile> files =
            PostalImport::FilesOf({zip_}, [&](const QString& s) { skipped << s; });
        QCOMPARE(files.size(), size_t(2));
        QCOMPARE(files[0].entry, QString("20240115_도로명주소 범위/서울특별시.txt"));
        QCOMPARE(skipped, QStringList{zip_ + ": 20240115_도로명주소 범위/읽어보기.hwp"});

        const QString target = OldDirectory();
        QCOMPARE(ZipcodeDirectory::Source().kind, ZipcodeSource::Kind::Sample);
        std::vector<PostalImport::Rejection> rejected;
        const PostalImport::Report report = ImportCollecting(files, target, rejected);
        QCOMPARE(report.written, qint64(3));
        QCOMPARE(report.rejected, qint64(1));
        QCOMPARE(report.provinces, 2);
        QCOMPARE(report.codes, 3);
        QCOMPARE(rejected.size(), size_t(1));
        QCOMPARE(rejected[0].file, zip_ + ": 20240115_도로명주소 범위/제주특별자치도.txt");
        QCOMPARE(rejected[0].line, 3);
        QCOMPARE(Select(target, "SELECT zipcode, sido, gugun, dong, bunji FROM zipcode ORDER BY rowid"),
                 (Rows{{"03045", "서울특별시", "종로구", "자하문로", "1∼99 (홀수)"},
                       {"03046", "서울특별시", "종로구", "자하문로", "2∼98 (짝수)"},
                       {"63000", "제주특별자치도", "제주시", "애월읍 애월로", "1∼50"}}));

        const ZipcodeSource source = ZipcodeDirectory::Source();
        QCOMPARE(source.kind, ZipcodeSource::Kind::KoreaPost);
        QCOMPARE(source.dataDate, QString("2024-01-15"));
        QCOMPARE(source.rows, qint64(3));
        QCOMPARE(source.files,
                 (QStringList{"20240115_도로명주소범위.zip/20240115_도로명주소 범위/서울특별시.txt",
                              "20240115_도로명주소범위.zip/20240115_도로명주소 범위/제주특별자치도.txt"}));
        QVERIFY(!source.loadedAt.isEmpty());
        // The searches of the program read the new rows as before.
        QCOMPARE(ZipcodeDirectory::FindByDong("애월").size(), size_t(1));
    }

    void dataDateFromNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("date");
        QTest::newRow("day") << QStringList{"20240115_지역별주소DB.zip"} << "2024-01-15";
        QTest::newRow("month") << QStringList{"zipcode_202312.zip"} << "2023-12";
        QTest::newRow("dashes, newest wins") << QStringList{"a_2023-01-02.txt", "b_2024-03-04.txt"} << "2024-03-04";
        QTest::newRow("none") << QStringList{"서울특별시.txt"} << "";
        QTest::newRow("not a date") << QStringList{"2024135.txt", "12345678.txt"} << "";
    }
    void dataDateFromNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, date);
        QCOMPARE(PostalImport::DataDateOf(names), date);
    }

    // Files larger than one piece: every row read once, line numbers those of the file.
    void largeFileReadInPieces()
    {
        const LargeImport large = ImportLarge(
            "large", 100000, EncodeCp949("1234|서울특별시||종로구||||bad||0|1|0|1|0|0\r\n"));  // line 100002
        QVERIFY(large.bytes > 8 * 1024 * 1024);
        QCOMPARE(large.report.written, qint64(kLargeRows));
        QCOMPARE(large.rejected.size(), size_t(1));
        QCOMPARE(large.rejected[0].line, 100002);
        QCOMPARE(Select(large.target, "SELECT count(DISTINCT dong) FROM zipcode"),
                 (Rows{{QString::number(kLargeRows)}}));
    }

    // A large CP949 file is examined as a whole once, in its first piece: bytes that are not CP949
    // further on reject their line alone, with its number in the file.
    void badBytesInALaterPieceRejectTheirLine()
    {
        const LargeImport large =
            ImportLarge("bad bytes", 150000,
                        EncodeCp949("01234|서울특별시||종로구||||") + "\xFF\xFF" + "||0|1|0|1|0|0\r\n");  // line 150002
        QCOMPARE(large.report.written, qint64(kLargeRows));
        QCOMPARE(large.rejected.size(), size_t(1));
        QCOMPARE(large.rejected[0].line, 150002);
        QCOMPARE(large.rejected[0].reason, QString("CP949로 읽을 수 없는 바이트가 있습니다"));
        QFile::remove(large.source);
        QFile::remove(large.target);
    }

    // Cancelled half-way or failing on a damaged archive: the directory in use stays byte for
    // byte, and nothing is left beside it.
    void cancelOrDamageLeavesDirectory_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("cancel half-way") << "cancel";
        QTest::newRow("damaged archive") << "damaged";
        QTest::newRow("truncated archive") << "truncated";
        QTest::newRow("a bad file among good ones") << "bad file";
    }
    void cancelOrDamageLeavesDirectory()
    {
        QFETCH(QString, what);
        const QString target = OldDirectory();
        const QByteArray before = ReadFile(target);
        const QStringList entries = Entries(dir_.path());
        QString source = zip_;
        std::atomic<bool> cancel{false};
        PostalImport::Options options;
        options.cancel = &cancel;
        if (what == "cancel") {
            source = dir_.filePath("large.txt");  // from the test before
            options.progress = [&](const PostalImport::Progress& p) {
                if (p.rows > 50000)
                    cancel = true;
            };
        } else if (what == "damaged" || what == "truncated") {
            QByteArray bytes = ReadFile(zip_);
            if (what == "damaged")
                for (qsizetype i = 200; i < bytes.size() - 200; i += 5)
                    bytes[i] = char(bytes[i] ^ 0x33);
            else
                bytes.truncate(bytes.size() * 2 / 3);
            source = dir_.filePath("damaged.zip");
            WriteFile(source, bytes);
        } else {
            source = dir_.filePath("bad.zip");
            ZipFiles files = files_;
            files.push_back({"20240115_도로명주소 범위/부산광역시.txt", "\xFF\xFE"
                                                                        "x"});
            QFile::remove(source);
            QCOMPARE(MakeCp949Zip(source, files), QString());
        }
        const QStringList present = Entries(dir_.path());
        const QString message =
            MessageOf([&] { PostalImport::Import(PostalImport::FilesOf({source}), target, options); });
        QVERIFY2(message != "<no error>", qPrintable(message));
        if (what == "cancel")
            QCOMPARE(message, QString("가져오기를 취소했습니다"));
        else if (what == "bad file")
            QVERIFY2(message.contains("부산광역시.txt"), qPrintable(message));
        else
            QVERIFY2(message.contains("손상") || message.contains("ZIP"), qPrintable(message));
        QCOMPARE(ReadFile(target), before);
        QCOMPARE(Entries(dir_.path()), present);
        QCOMPARE(ZipcodeDirectory::Source().kind, ZipcodeSource::Kind::Sample);
        Q_UNUSED(entries);
    }

    // The building file: a run of numbers on one road with one code is one row; a building with
    // a name of its own keeps its row; underground numbers and other codes make runs of their own.
    // By lot number, the buildings of one 동 (and 리) with one code make one row, 산 lots apart.
    // The old codes beside the new ones go to a table of their own, one row per pair.
    void buildingRuns()
    {
        QString text = kBuildingHeader;
        for (int n = 1; n <= 41; n += 2)
            text += Building("03045", "자하문로", n, 0, false, "", {"청운동", "", false, 100 + n, 0});
        for (int n = 2; n <= 10; n += 2)
            text += Building("03045", "자하문로", n, n == 4 ? 1 : 0, false, "",
                             {"청운동", "", false, 200 + n, n == 4 ? 2 : 0});
        text += Building("03045", "자하문로", 17, 0, false, "청운빌딩", {"청운동", "", true, 5, 0});
        text += Building("03045", "자하문로", 3, 0, true, "", {"청운동", "", false, 300, 0});
        text += Building("03047", "자하문로", 101, 0, false, "", {"부암동", "", false, 9, 0}, "110-031");
        text += Building("03047", "자하문로", 105, 0, false, "", {"부암동", "", false, 7, 1}, "110031");
        text += Building("03047", "자하문로", 107, 0, false, "", {"", "", false, 0, 0}, "");  // no lot, no old code
        const QString source = dir_.filePath("buildings.txt");
        WriteFile(source, EncodeCp949(text));
        const QString target = dir_.filePath("buildings.db");
        const PostalImport::Report report = PostalImport::Import(PostalImport::FilesOf({source}), target, {});
        QCOMPARE(report.read, qint64(21 + 5 + 5));
        QCOMPARE(Select(target, "SELECT zipcode, dong, ri, bldg, bunji FROM zipcode ORDER BY rowid"),
                 (Rows{{"03045", "자하문로", "", "청운빌딩", "17"},
                       {"03045", "자하문로", "", "", "1∼41"},
                       {"03045", "자하문로", "", "", "지하 3"},
                       {"03047", "자하문로", "", "", "101∼107 (홀수)"},
                       {"03045", "청운동", "", "", "101∼300"},
                       {"03045", "청운동", "", "", "산 5"},
                       {"03047", "부암동", "", "", "7-1∼9"}}));
        QCOMPARE(Select(target, "SELECT old, zipcode FROM zipcode_old ORDER BY rowid"),
                 (Rows{{"110-030", "03045"}, {"110-031", "03047"}}));
        QCOMPARE(report.written, qint64(7));
        QVERIFY(PostalImport::RefusalFor(target).isEmpty());  // the table of old codes belongs to a directory
    }

    // Every building of a building file is found by the search window's search: by its road, and
    // by its 동, each time in a listed row with its code whose range holds its number.
    void everyBuildingFoundByRoadAndDong()
    {
        QTemporaryDir folder;
        std::mt19937 rng(20);
        struct Made {
            QString zip, gugun, road, name;
            bool under;
            int main, sub;
            LotOf lot;
        };
        std::vector<Made> made;
        QString text = kBuildingHeader;
        const QStringList dongs{"청운동", "부암동", "평창동", "신영동"};
        for (int i = 0; i < 3000; ++i) {
            Made m;
            const int place = int(rng() % 8);
            m.gugun = place % 2 ? "종로구" : "중구";
            m.road = QString("자하문로%1길").arg(place);
            m.zip = QString("0%1").arg(3000 + int(rng() % 6) * 10 + place, 4, 10, QChar('0'));
            m.name = rng() % 10 == 0 ? QString("건물%1").arg(i) : QString();
            m.under = rng() % 20 == 0;
            m.main = 1 + int(rng() % 200);
            m.sub = rng() % 4 == 0 ? 1 + int(rng() % 5) : 0;
            m.lot.dong = dongs[int(rng() % 4)];
            m.lot.ri = rng() % 5 == 0 ? QString("%1리").arg(rng() % 2 ? "가" : "나") : QString();
            m.lot.mountain = rng() % 10 == 0;
            m.lot.main = 1 + int(rng() % 900);
            m.lot.sub = rng() % 3 == 0 ? 1 + int(rng() % 30) : 0;
            text += Building(m.zip, m.road, m.main, m.sub, m.under, m.name, m.lot, "110-030", m.gugun);
            made.push_back(m);
        }
        WriteFile(folder.filePath("buildings.txt"), EncodeCp949(text));
        PostalImport::Import(PostalImport::FilesOf({folder.filePath("buildings.txt")}), folder.filePath("zipcode.db"),
                             {});
        SetExeFolder(folder.path());
        QHash<QString, std::vector<ZipcodeRow>> found;  // by keyword
        const auto search = [&](const QString& keyword) -> const std::vector<ZipcodeRow>& {
            if (!found.contains(keyword)) {
                const ZipcodeRows rows = ZipcodeDirectory::FindByDong(keyword);
                std::vector<ZipcodeRow>& list = found[keyword];
                for (size_t r = 0; r < rows.size(); ++r)
                    list.push_back(rows[r]);
            }
            return found[keyword];
        };
        for (const Made& m : made) {
            bool byRoad = false, byDong = false;
            for (const ZipcodeRow& row : search(m.road))
                byRoad = byRoad || (row.zipcode == m.zip && row.gugun == m.gugun && row.dong == m.road &&
                                    (row.bldg.isEmpty() || row.bldg == m.name) &&
                                    PostalCodeUpdate::InRange(row.bunji, m.under, false, m.main, m.sub));
            for (const ZipcodeRow& row : search(m.lot.dong))
                byDong = byDong || (row.zipcode == m.zip && row.gugun == m.gugun && row.dong == m.lot.dong &&
                                    row.ri == m.lot.ri && row.bldg.isEmpty() &&
                                    PostalCodeUpdate::InRange(row.bunji, false, m.lot.mountain, m.lot.main, m.lot.sub));
            const QString shown = QString("%1 %2 %3 %4-%5, %6 %7 %8%9-%10")
                                      .arg(m.zip, m.gugun, m.road)
                                      .arg(m.main)
                                      .arg(m.sub)
                                      .arg(m.lot.dong, m.lot.ri, m.lot.mountain ? "산 " : "")
                                      .arg(m.lot.main)
                                      .arg(m.lot.sub);
            QVERIFY2(byRoad, qPrintable("not found by road: " + shown));
            QVERIFY2(byDong, qPrintable("not found by 동: " + shown));
        }
        SetExeFolder(dir_.path());
    }
};

QTEST_GUILESS_MAIN(TestPostalImport)
#include "test_postal_import.moc"
