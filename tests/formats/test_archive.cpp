// The ZIP reader over archives made by other programs: names in CP949 without the UTF-8 flag,
// names in UTF-8 with it, folders inside, entries read in blocks and whole, damaged archives.
#include "formats/archive.h"
#include "processsupport.h"
#include "testsupport.h"
#include "zipfixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <clocale>

using namespace testsupport;

namespace {

// Some bytes that deflate well but not to nothing.
QByteArray Province(const QString& name, int rows)
{
    // Each row is CP949 text with a postcode cycling through 10000 to 18999 (i % 9000) and a
    // number i * 7919 % 100003, so rows repeat enough to deflate well but never collapse to
    // nothing; for i = 2 the row ends in "종로구 15838".
    QByteArray text = EncodeCp949(QStringLiteral("우편번호|시도|시군구\r\n"));
    for (int i = 0; i < rows; ++i)
        text +=
            EncodeCp949(QStringLiteral("%1|%2|종로구 %3\r\n").arg(10000 + i % 9000).arg(name).arg(i * 7919 % 100003));
    return text;
}

// Folders get a visible suffix and the list is sorted, so comparisons depend neither on archive
// order nor on folder entries passing as files.
QStringList Names(const std::vector<ArchiveEntry>& entries)
{
    QStringList names;
    for (const ArchiveEntry& e : entries)
        names << (e.folder ? e.name + QStringLiteral(" [folder]") : e.name);
    names.sort();
    return names;
}

}  // namespace

class TestArchive : public QObject {
    Q_OBJECT

private:
    // Holds every archive the tests write; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir dir_;
    // Pairs of entry name and stored bytes; later checks reach the Seoul entry as [0] and the
    // readme as [2], so this order must be kept.
    ZipFiles files_;
    QString cp949Zip_;

private slots:
    void initTestCase()
    {
        // Seoul gets 30000 rows so its entry spans many read blocks, Jeju only 10, and the readme
        // sits outside the folder.
        files_ = {{QStringLiteral("지역별 주소 DB/서울특별시.txt"), Province(QStringLiteral("서울특별시"), 30000)},
                  {QStringLiteral("지역별 주소 DB/제주특별자치도.txt"), Province(QStringLiteral("제주특별자치도"), 10)},
                  {QStringLiteral("읽어보기.txt"), EncodeCp949(QStringLiteral("우체국 자료\r\n"))}};
        cp949Zip_ = dir_.filePath(QStringLiteral("areacodedata.zip"));
        // The maker reports failure as a message and success as an empty string.
        const QString made = MakeCp949Zip(cp949Zip_, files_);
        QVERIFY2(made.isEmpty(), qPrintable(made));
    }

    // Entry names come out right in every locale the program may be started in.
    void namesInCp949AndUtf8_data()
    {
        QTest::addColumn<int>("kind");  // 0: CP949 without the flag, 1: UTF-8 with it, 2: UTF-8 without it
        QTest::addColumn<QByteArray>("ctype");
        QTest::newRow("CP949, no UTF-8 flag") << 0 << QByteArray();
        QTest::newRow("CP949, no UTF-8 flag, C locale") << 0 << QByteArray("C");
        QTest::newRow("UTF-8 flag") << 1 << QByteArray();
        QTest::newRow("UTF-8 flag, C locale") << 1 << QByteArray("C");
        QTest::newRow("UTF-8 without the flag") << 2 << QByteArray();
        QTest::newRow("UTF-8 without the flag, C locale") << 2 << QByteArray("C");
    }
    void namesInCp949AndUtf8()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, ctype);
        // Kind 0 reuses the shared CP949 archive; the other kinds build their own file, first
        // removing any file left by an earlier row.
        QString zip = cp949Zip_;
        if (kind > 0) {
            zip = dir_.filePath(QStringLiteral("utf8-%1.zip").arg(kind));
            QFile::remove(zip);
            const QString made = kind == 1 ? MakeUtf8FlaggedZip(zip, files_) : MakeUnflaggedUtf8Zip(zip, files_);
            QVERIFY2(made.isEmpty(), qPrintable(made));
        }
        // The current name is copied into a std::string because the pointer setlocale returns may
        // be overwritten by the next setlocale call; the locale is restored right after List so
        // later rows and tests run in the original one.
        const std::string previous = std::setlocale(LC_CTYPE, nullptr);
        if (!ctype.isEmpty())
            std::setlocale(LC_CTYPE, ctype.constData());
        const std::vector<ArchiveEntry> entries = Archive::List(zip);
        std::setlocale(LC_CTYPE, previous.c_str());

        QStringList expected{QStringLiteral("지역별 주소 DB/서울특별시.txt"),
                             QStringLiteral("지역별 주소 DB/제주특별자치도.txt"), QStringLiteral("읽어보기.txt")};
        if (kind != 1)  // zip -r stores the folder itself; Python's zipfile only the files
            expected << QStringLiteral("지역별 주소 DB [folder]");
        expected.sort();
        QCOMPARE(Names(entries), expected);
        // Size is the unpacked length, so it must equal the byte count handed to the maker, not
        // the compressed count.
        for (const ArchiveEntry& e : entries)
            if (e.name.endsWith(QStringLiteral("서울특별시.txt")))
                QCOMPARE(e.size, files_[0].second.size());
        // The bytes come with the names.
        QCOMPARE(Archive::ReadEntry(zip, QStringLiteral("읽어보기.txt")), files_[2].second);
    }

    // Streaming in small blocks and reading whole give the stored bytes exactly.
    void readsInBlocksAndWhole()
    {
        // Next moves to each entry in turn; a folder entry yields no bytes, so a one-byte Read
        // returns 0.
        ArchiveReader zip(cp949Zip_);
        int seen = 0;
        while (zip.Next()) {
            if (zip.Entry().folder) {
                char c;
                QCOMPARE(zip.Read(&c, 1), qsizetype(0));
                continue;
            }
            // Entries are matched by name, so the archive's own order does not matter.
            const auto file =
                std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.first == zip.Entry().name; });
            QVERIFY2(file != files_.end(), qPrintable(zip.Entry().name));
            QByteArray streamed;
            // A 1000-byte block is far smaller than the Seoul entry, so its data comes in many
            // reads; the loop stops when Read returns 0.
            char block[1000];
            while (const qsizetype n = zip.Read(block, sizeof block))
                streamed.append(block, n);
            QCOMPARE(streamed, file->second);
            ++seen;
        }
        // Three files are expected; folder entries were skipped before the count.
        QCOMPARE(seen, 3);
        QVERIFY(zip.Consumed() > 0);
        QCOMPARE(Archive::ReadEntry(cp949Zip_, QStringLiteral("지역별 주소 DB/서울특별시.txt")), files_[0].second);

        // The same archive read from bytes already in memory, with a name of its own.
        ArchiveReader inMemory(ReadFile(cp949Zip_), QStringLiteral("mem.zip"));
        while (inMemory.Next())
            if (inMemory.Entry().name == QStringLiteral("읽어보기.txt"))
                QCOMPARE(inMemory.ReadAll(), files_[2].second);

        // Skipping an entry's bytes leaves the next entry whole.
        ArchiveReader skipping(cp949Zip_);
        // Only the readme is read here, so Next must pass over the unread bytes of the other
        // entries by itself and still find the readme intact.
        QByteArray last;
        while (skipping.Next())
            if (skipping.Entry().name == QStringLiteral("읽어보기.txt"))
                last = skipping.ReadAll();
        QCOMPARE(last, files_[2].second);
    }

    void missingEntry()
    {
        // MessageOf runs the call and returns the text of the error it raises; the message names
        // both the archive path and the entry.
        QCOMPARE(MessageOf([&] { Archive::ReadEntry(cp949Zip_, QStringLiteral("없는.txt")); }),
                 QStringLiteral("압축 파일 %1에 없는.txt 항목이 없습니다").arg(cp949Zip_));
    }

    // A damaged or foreign file is refused with a Korean text naming it, never read as empty.
    void damagedArchives_data()
    {
        QTest::addColumn<QString>("damage");
        // A fragment that the error message must contain, along with the path.
        QTest::addColumn<QString>("expected");
        QTest::newRow("not a ZIP") << "text"
                                   << "손상되었거나 ZIP 파일이 아닙니다";
        QTest::newRow("empty file") << "empty"
                                    << "손상되었거나 ZIP 파일이 아닙니다";
        QTest::newRow("cut in the middle") << "truncated"
                                           << "손상";
        QTest::newRow("cut after the last entry") << "no end"
                                                  << "손상";
        QTest::newRow("bytes changed inside an entry") << "corrupted"
                                                       << "손상";
        QTest::newRow("missing") << "missing"
                                 << "없습니다";
    }
    void damagedArchives()
    {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        const QString path = dir_.filePath(damage + QStringLiteral(".zip"));
        // The good archive's bytes, cut or altered below; for "missing" nothing is written at all,
        // so the path does not exist.
        QByteArray bytes = ReadFile(cp949Zip_);
        if (damage == u"text")
            WriteFile(path, "우편번호|시도\r\n");
        else if (damage == u"empty")
            WriteFile(path, {});
        else if (damage == u"truncated")
            WriteFile(path, bytes.left(bytes.size() / 2));
        else if (damage == u"no end")  // every entry whole, the central directory gone
            WriteFile(path, bytes.left(bytes.indexOf(QByteArray("PK\x01\x02", 4))));
        else if (damage == u"corrupted") {
            // Every seventh byte from offset 400 through 3998 is XORed with 0x5A, 515 bytes in
            // all, which changes contents but not length; this needs the archive to be at least
            // 3999 bytes long.
            for (qsizetype i = 400; i < 4000; i += 7)
                bytes[i] = char(bytes[i] ^ 0x5A);
            WriteFile(path, bytes);
        }
        // Every entry is read whole so that damage anywhere, in headers or data, has a chance to
        // surface as an error.
        const QString message = MessageOf([&] {
            ArchiveReader zip(path);
            while (zip.Next())
                zip.ReadAll();
        });
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(path), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "test_archive.moc"
