// Korea Post's whole-country files at their real size: generated building files (6.4 million
// buildings in 17 per-province CP949 files, '|'-separated, CRLF, inside one ZIP as Korea Post
// publishes them) and the two range files (in a ZIP of their own), imported by zipimport, against
// a plain loop that reads the same archive's bytes, decodes them, splits the lines and inserts
// seven fields of every line with sqlite3 alone. Time and peak memory of each (through
// /usr/bin/time, one process each); the directory's row count; FindByDong with an empty, a
// one-syllable and a two-syllable keyword, and the search window from the click to the painted
// grid for the same keywords; old codes to new on a 10,000-entry book of road-name addresses and
// on one of lot-number addresses with their buildings' old codes. Generated files live in
// a temporary folder only. Prints figures; asserts nothing.
//
//   bench_postal_country [BUILDINGS]   (default 6,400,000)
#include "bench_data.h"
#include "forms.h"
#include "formats/archive.h"
#include "start.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "store/postal_code_update.h"
#include "store/zipcode_directory.h"
#include "ui/string_grid.h"
#include "ui/zip_grid_model.h"
#include "zipcode.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Province {
    const char* name;
    int firstPrefix, lastPrefix;  // first two digits of its codes
    int share;                    // of the country's buildings, per mille
};
const Province kProvinces[] = {
    {"서울특별시", 1, 9, 92},       {"경기도", 10, 18, 180},        {"인천광역시", 21, 23, 38},
    {"강원특별자치도", 24, 26, 55}, {"충청북도", 27, 29, 56},       {"세종특별자치시", 30, 30, 8},
    {"충청남도", 31, 33, 80},       {"대전광역시", 34, 35, 22},     {"경상북도", 36, 40, 115},
    {"대구광역시", 41, 43, 40},     {"울산광역시", 44, 45, 22},     {"부산광역시", 46, 49, 55},
    {"경상남도", 50, 53, 107},      {"전북특별자치도", 54, 56, 62}, {"전라남도", 57, 59, 90},
    {"광주광역시", 61, 62, 22},     {"제주특별자치도", 63, 63, 26}};
const char* const kStems[] = {"중앙", "시청", "역전",   "학교", "공원", "해안",     "산업", "문화",
                              "번영", "희망", "새마을", "동산", "솔밭", "은행나무", "세종", "충무"};
const char* const kDongs[] = {"신", "중", "남", "북", "서", "동", "교", "효", "상", "하", "대", "소"};

const char* kBuildingHeader =
    "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드|도로명|도로명영문|지하여부|건물번호본번|"
    "건물번호부번|건물관리번호|다량배달처명|시군구용건물명|법정동코드|법정동명|리명|행정동명|산여부|"
    "지번본번|읍면동일련번호|지번부번|구우편번호|우편번호일련번호\r\n";
const char* kRoadHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                          "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류\r\n";
const char* kLotHeader = "우편번호|시도|시도영문|시군구|시군구영문|읍면동|읍면동영문|리명|산여부|행정동|시작주번지|"
                         "시작부번지|끝주번지|끝부번지\r\n";

// UTF-8 text appended to a file as CP949.
class Cp949File {
public:
    explicit Cp949File(const QString& path) : file_(path), cd_(iconv_open("CP949", "UTF-8"))
    {
        file_.open(QIODevice::WriteOnly);
    }
    ~Cp949File()
    {
        Flush();
        iconv_close(cd_);
    }
    void Add(const std::string& utf8)
    {
        text_ += utf8;
        if (text_.size() > (1 << 20))
            Flush();
    }
    void Flush()
    {
        std::string out(text_.size() + 16, '\0');
        char* in = text_.data();
        size_t il = text_.size();
        char* op = out.data();
        size_t ol = out.size();
        iconv(cd_, &in, &il, &op, &ol);
        file_.write(out.data(), qint64(op - out.data()));
        text_.clear();
    }

private:
    QFile file_;
    iconv_t cd_;
    std::string text_;
};

struct Address {  // an address of the generated country, for the books of old codes
    std::string sido, gugun, road;
    int number;
    std::string dong;
    int lot;
    std::string oldZip;
};

// The building files of every province (buildings in all), and the two range files, in folder.
// Each road has a run of buildings, odd numbers on one side and even on the other, each side
// with a code of its own; one building in ten has a name; one in fifty is underground. Lot
// numbers run along the road from a random start in the road's 동. The old six-digit code is
// one per side of four neighbouring roads of a 동.
std::vector<Address> WriteCountry(const QString& folder, long buildings)
{
    std::mt19937 rng(2015);
    std::vector<Address> sample;
    QDir().mkpath(folder + "/building");
    QDir().mkpath(folder + "/range");
    Cp949File roads(folder + "/range/도로명주소범위.txt"), lots(folder + "/range/지번주소범위.txt");
    roads.Add(kRoadHeader);
    lots.Add(kLotHeader);
    char line[1024];
    long serial = 0;
    for (const Province& p : kProvinces) {
        const int province = int(&p - kProvinces);
        Cp949File out(folder + "/building/" + QString::fromUtf8(p.name) + ".txt");
        out.Add(kBuildingHeader);
        const long count = buildings * p.share / 1000;
        long made = 0;
        for (int d = 0; made < count; ++d) {
            const std::string gugun = std::string(kDongs[d % 12]) + kDongs[(d / 12) % 12] + (d % 3 ? "구" : "군");
            for (int r = 0; r < 200 && made < count; ++r) {
                const std::string road = std::string(kStems[rng() % 16]) + "로" + std::to_string(r + 1) + "길";
                const std::string dong = std::string(kDongs[(r / 20) % 12]) + kDongs[(d + r / 20) % 12] + "동";
                const int perRoad = 20 + int(rng() % 80);
                const int prefix = p.firstPrefix + int(rng() % unsigned(p.lastPrefix - p.firstPrefix + 1));
                const int codeOdd = prefix * 1000 + int(rng() % 1000), codeEven = prefix * 1000 + int(rng() % 1000);
                const int firstLot = 1 + int(rng() % 800);
                for (int b = 1; b <= perRoad && made < count; ++b, ++made) {
                    const int zip = b % 2 ? codeOdd : codeEven;
                    const bool under = rng() % 50 == 0;
                    const std::string name = rng() % 10 == 0 ? dong + std::to_string(b) + "빌딩" : std::string();
                    char oldZip[16];
                    std::snprintf(oldZip, sizeof oldZip, "%03d-%03d", 100 + province * 50 + d % 50,
                                  d / 50 * 400 + r / 4 * 2 + b % 2);
                    const long roadSerial = serial / 50;  // the road's code, from the serial before this building's
                    ++serial;
                    std::snprintf(line, sizeof line,
                                  "%05d|%s||%s||||%012ld|%s||%d|%d|0|%025ld||%s|1111010100|%s|||0|%d|01|0|%s|001\r\n",
                                  zip, p.name, gugun.c_str(), roadSerial, road.c_str(), under ? 1 : 0, b, serial,
                                  name.c_str(), dong.c_str(), firstLot + b, oldZip);
                    out.Add(line);
                    if (!under && rng() % 640 == 0)
                        sample.push_back({p.name, gugun, road, b, dong, firstLot + b, oldZip});
                }
                for (int side = 0; side < 2; ++side) {
                    std::snprintf(line, sizeof line, "%05d|%s||%s||||%s||0|%d|0|%d|0|%d\r\n", side ? codeEven : codeOdd,
                                  p.name, gugun.c_str(), road.c_str(), side ? 2 : 1, perRoad - (perRoad % 2 != side),
                                  side ? 2 : 1);
                    roads.Add(line);
                }
                std::snprintf(line, sizeof line, "%05d|%s||%s||%s|||0||%d|0|%d|0\r\n", codeOdd, p.name, gugun.c_str(),
                              dong.c_str(), firstLot, firstLot + perRoad);
                lots.Add(line);
            }
        }
    }
    return sample;
}

bool Zip(const QString& folder, const QString& zip)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start("sh", {"-c", "zip -q -1 -r \"$0\" -- *", zip});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

struct Measured {
    double seconds = -1;
    long peakKb = -1;
    QString out;
};

// A program run under /usr/bin/time: its wall time and peak resident memory.
Measured Timed(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start("/usr/bin/time", QStringList{"-f", "TIME %e %M"} << program << args);
    p.waitForFinished(-1);
    Measured m;
    m.out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = err.lastIndexOf("TIME ");
    if (p.exitCode() != 0 || at < 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), qPrintable(err.right(2000)));
        return m;
    }
    const QStringList f = err.mid(at + 5).simplified().split(' ');
    m.seconds = f.value(0).toDouble();
    m.peakKb = f.value(1).toLong();
    return m;
}

// The floor: every line of every file of the archives, read through the same archive reader,
// decoded from CP949, split at '|', seven fields inserted as they are, one transaction, the
// same index.
int PlainImport(const QStringList& zips, const QString& target)
{
    QFile::remove(target);
    sqlite3* db = nullptr;
    sqlite3_open(target.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, Schema::kZipcode, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO zipcode VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    iconv_t cd = iconv_open("UTF-8", "CP949");
    std::string carry, utf8(1 << 21, '\0');
    std::vector<std::string_view> fields;
    for (const QString& zipPath : zips) {
        ArchiveReader zip(zipPath);
        while (zip.Next()) {
            if (zip.Entry().folder)
                continue;
            carry.clear();
            bool header = true;
            char block[1 << 20];
            for (qsizetype n; (n = zip.Read(block, sizeof block)) > 0 || !carry.empty();) {
                carry.append(block, size_t(n));
                const size_t cut = n > 0 ? carry.rfind('\n') + 1 : carry.size();
                char* in = carry.data();
                size_t il = cut;
                char* op = utf8.data();
                size_t ol = utf8.size();
                iconv(cd, &in, &il, &op, &ol);
                std::string_view rest(utf8.data(), size_t(op - utf8.data()));
                carry.erase(0, cut);
                while (!rest.empty()) {
                    const size_t end = rest.find('\n');
                    std::string_view l = rest.substr(0, end);
                    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
                    if (!l.empty() && l.back() == '\r')
                        l.remove_suffix(1);
                    if (header || l.empty()) {
                        header = false;
                        continue;
                    }
                    fields.clear();
                    for (size_t bar; (bar = l.find('|')) != std::string_view::npos; l.remove_prefix(bar + 1))
                        fields.push_back(l.substr(0, bar));
                    fields.push_back(l);
                    const size_t pick[] = {0, 1, 3, 8, 5, 15, 11};
                    for (int c = 0; c < 7; ++c) {
                        const std::string_view v = pick[c] < fields.size() ? fields[pick[c]] : std::string_view();
                        sqlite3_bind_text(st, c + 1, v.data() ? v.data() : "", int(v.size()), SQLITE_STATIC);
                    }
                    sqlite3_step(st);
                    sqlite3_reset(st);
                }
                if (n == 0)
                    break;
            }
        }
    }
    iconv_close(cd);
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT; CREATE INDEX zipcode_zipcode ON zipcode (zipcode)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

double SearchMs(const QString& keyword, bool window)
{
    static volatile size_t sink = 0;
    if (!window)
        return ElapsedMs([&] { sink = sink + ZipcodeDirectory::FindByDong(keyword).size(); });
    Form5->keyword->setText(keyword);
    return ElapsedMs([] {
        QTest::mouseClick(Form5->Button3, Qt::LeftButton);
        Form5->grid->viewport()->repaint();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--plain")  // the floor, in a process of its own
        return PlainImport(QString::fromLocal8Bit(argv[2]).split(','), QString::fromLocal8Bit(argv[3]));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long buildings = argc > 1 ? std::atol(argv[1]) : 6400000;
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_KEEP"));
    SetExeFolder(dir.path());

    double made = 0;
    std::vector<Address> sample;
    made = ElapsedMs([&] { sample = WriteCountry(dir.filePath("files"), buildings); });
    const QString buildingZip = dir.filePath("20240115_지역별주소DB.zip");
    const QString rangeZip = dir.filePath("20240115_우편번호범위.zip");
    double zipped = ElapsedMs([&] {
        Zip(dir.filePath("files/building"), buildingZip);
        Zip(dir.filePath("files/range"), rangeZip);
    });
    qint64 unpacked = 0;
    for (const ArchiveEntry& e : Archive::List(buildingZip))
        unpacked += e.size;
    QDir(dir.filePath("files")).removeRecursively();
    std::printf("whole-country postal import benchmark: %ld building rows in 17 CP949 files, %.0f MB unpacked,"
                " %.0f MB zipped; range files %.0f MB zipped (generated in %.0f s, zipped in %.0f s)\n",
                buildings, double(unpacked) / 1e6, double(QFileInfo(buildingZip).size()) / 1e6,
                double(QFileInfo(rangeZip).size()) / 1e6, made / 1000, zipped / 1000);

    const QString target = ExeFolder() + "zipcode.db";
    const QString bin = QCoreApplication::applicationDirPath();
    const Measured plain = Timed(QCoreApplication::applicationFilePath(),
                                 {"--plain", buildingZip + "," + rangeZip, dir.filePath("plain.db")});
    QFile::remove(dir.filePath("plain.db"));
    const Measured import = Timed(bin + "/zipimport", {buildingZip, rangeZip, target});
    if (import.seconds < 0 || plain.seconds < 0)
        return 1;
    std::printf("%-34s %9s %6s %10s\n", "case", "s", "ratio", "peak MB");
    std::printf("%-34s %9.1f %6.2f %10.0f\n", "plain read, split and insert", plain.seconds, 1.0,
                plain.peakKb / 1024.0);
    std::printf("%-34s %9.1f %6.2f %10.0f   (targets <= 2.00, <= 300 MB)\n", "zipimport, both archives", import.seconds,
                import.seconds / plain.seconds, import.peakKb / 1024.0);
    const QString summary = import.out.section('\n', -3).trimmed();
    std::printf("%s\n", qPrintable(summary));
    std::printf("directory file: %.0f MB\n\n", double(QFileInfo(target).size()) / 1e6);

    CreateForms();
    for (QTimer* t : Form3->findChildren<QTimer*>())
        t->stop();
    Form5->ShowBeside();
    QApplication::processEvents();
    std::printf("%-34s %9s %9s %6s %9s\n", "keyword", "rows", "Find ms", "window", "ratio");
    for (const QString& keyword : {QString(), QString("동"), QString("중앙")}) {
        std::vector<double> find, window;
        SearchMs(keyword, true);  // once first: headers, widths
        for (int i = 0; i < 3; ++i) {
            find.push_back(SearchMs(keyword, false));
            window.push_back(SearchMs(keyword, true));
        }
        std::printf("%-34s %9d %9.1f %6.1f %9.2f   (target <= 1.50)\n",
                    qPrintable(keyword.isEmpty() ? QString("(empty)") : keyword), Form5->model->RowCount() - 1,
                    Median(find), Median(window), Median(window) / Median(find));
    }
    std::printf("peak memory of the benchmark with the window: %ld kB\n\n", PeakRssKb());
    DestroyForms();

    // Old codes to new: 10,000 entries with six-digit codes and road addresses of the country.
    std::vector<AddressEntry> book;
    std::mt19937 rng(7);
    for (int i = 0; i < 10000; ++i) {
        const Address& a = sample[size_t(rng() % sample.size())];
        AddressEntry e;
        e.num = QString::number(i + 1);
        e.name = "이름" + QString::number(i);
        e.zip = QString("%1-%2").arg(100 + int(rng() % 800)).arg(int(rng() % 1000), 3, 10, QChar('0'));
        e.address1 = QString::fromStdString(a.sido + " " + a.gugun + " " + a.road + " " + std::to_string(a.number));
        book.push_back(e);
    }
    const auto propose = [&](const char* what) {
        std::vector<PostalCodeUpdate::Proposal> proposals;
        const double proposeMs = ElapsedMs([&] { proposals = PostalCodeUpdate::Propose(book, target); });
        int found = 0, several = 0, byOldCode = 0;
        for (const auto& p : proposals) {
            found += p.outcome == PostalCodeUpdate::Proposal::Outcome::Found;
            several += p.outcome == PostalCodeUpdate::Proposal::Outcome::Several;
            byOldCode += p.outcome == PostalCodeUpdate::Proposal::Outcome::Found && !p.why.isEmpty();
        }
        std::printf("old codes to new, 10,000 %s: %.0f ms (%.3f ms an entry); %d found (%d of them through the old"
                    " code), %d several, %d not found\n",
                    what, proposeMs, proposeMs / 10000, found, byOldCode, several,
                    int(proposals.size()) - found - several);
    };
    propose("road-name entries with random old codes");

    // The same by lot number: 동 and 지번, with each building's own old code.
    rng.seed(8);
    for (AddressEntry& e : book) {
        const Address& a = sample[size_t(rng() % sample.size())];
        e.zip = QString::fromStdString(a.oldZip);
        e.address1 = QString::fromStdString(a.sido + " " + a.gugun + " " + a.dong + " " + std::to_string(a.lot));
    }
    propose("lot-number entries with their old codes");
    std::printf("peak memory of the benchmark: %ld kB\n", PeakRssKb());
    return 0;
}
