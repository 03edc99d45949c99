// Where the file dialogs open and what a name typed into the export dialog becomes: the user's
// documents folder (XDG user-dirs) the first time, then the folder of the last file chosen, never
// the program folder; the filter picked decides the format and adds its extension to a bare name.
#include "address.h"
#include "forms.h"
#include "store/paths.h"
#include "testsupport.h"
#include "ui/file_places.h"
#include "boxes.h"
#include "filedialogs.h"
#include "processsupport.h"
#include "windowsupport.h"

#include <QMenu>
#include <QtTest>

using testsupport::Box;
using testsupport::FileDialogSeen;

class TestFilePlaces : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString home_, documents_, program_;
    QList<FileDialogSeen> seen_;
    QList<Box> boxes_;

    // Runs a context menu item, answering its file dialog with name after picking filter.
    void Run(TForm1::Click click, const QString& name, int filter = -1)
    {
        testsupport::SetFileAnswer([&](const FileDialogSeen& d) {
            seen_ << d;
            if (filter >= 0 && d.dialog)
                testsupport::PickFilter(d.dialog, filter);
            return name.isEmpty() ? QStringList() : QStringList{name};
        });
        (Form1->*click)();
        testsupport::SetFileAnswer(nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        home_ = dir_.filePath("home");
        documents_ = home_ + "/문서";
        program_ = home_ + "/.local/share/addressbook";
        QVERIFY(QDir().mkpath(documents_));
        QVERIFY(QDir().mkpath(program_));
        QVERIFY(QDir().mkpath(dir_.filePath("config")));
        testsupport::WriteFile(dir_.filePath("config/user-dirs.dirs"),
                               "XDG_DOCUMENTS_DIR=\"$HOME/문서\"\nXDG_DESKTOP_DIR=\"$HOME/바탕화면\"\n");
        qputenv("HOME", QFile::encodeName(home_));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
        SetExeFolder(program_);
        testsupport::MakeBook(program_ + "/address.db", {{"친구", "홍길동", "02-123-4567", "010-1234-5678", "06236",
                                                          "서울특별시 강남구", "1층"}});
        SetDatabasePath(program_ + "/address.db");
        QVERIFY(testsupport::OpenProgramWindows());
        testsupport::SetResponder([this](const Box& b) {
            boxes_ << b;
            return false;
        });
        QCOMPARE(FilePlaces::DocumentsFolder(), documents_);
    }
    void cleanupTestCase()
    {
        testsupport::CloseProgramWindows();
        SetExeFolder(QString());
    }
    void init()
    {
        FilePlaces::Forget();
        seen_.clear();
        boxes_.clear();
    }

    // The export dialog's filters, and what a typed name becomes under each: a bare name gets
    // the filter's extension and is written in that format, in the folder the dialog shows; a
    // name with one of the offered extensions is written as that one says.
    void exportFilterAndExtension_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("format");
        QTest::newRow("vCard, bare name") << 0 << "목록"
                                          << "목록.vcf"
                                          << "vcard";
        QTest::newRow("CSV, bare name") << 1 << "목록"
                                        << "목록.csv"
                                        << "csv";
        QTest::newRow("Excel, bare name") << 2 << "목록"
                                          << "목록.xlsx"
                                          << "xlsx";
        QTest::newRow("Excel filter, .csv typed") << 2 << "목록.csv"
                                                  << "목록.csv"
                                                  << "csv";
        QTest::newRow("vCard filter, .csv typed") << 0 << "목록.csv"
                                                  << "목록.csv"
                                                  << "csv";
        QTest::newRow("CSV filter, .vcf typed") << 1 << "목록.vcf"
                                                << "목록.vcf"
                                                << "vcard";
        QTest::newRow("CSV filter, upper-case .CSV") << 1 << "목록.CSV"
                                                     << "목록.CSV"
                                                     << "csv";
    }
    void exportFilterAndExtension()
    {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, format);
        QDir(documents_).removeRecursively();
        QVERIFY(QDir().mkpath(documents_));
        Run(&TForm1::ExportItemClick, typed, filter);
        QCOMPARE(seen_.size(), 1);
        QVERIFY(seen_[0].save);
        QCOMPARE(seen_[0].filters, (QStringList{"vCard (*.vcf)", "CSV (*.csv)", "Excel 통합 문서 (*.xlsx)"}));
        QCOMPARE(seen_[0].folder, documents_);
        QCOMPARE(QDir(documents_).entryList(QDir::Files), QStringList{written});
        const QByteArray bytes = testsupport::ReadFile(documents_ + "/" + written);
        if (format == "vcard")
            QVERIFY2(bytes.startsWith("BEGIN:VCARD"), bytes.constData());
        else if (format == "xlsx")
            QVERIFY(bytes.startsWith("PK\x03\x04"));
        else
            QVERIFY2(QString::fromUtf8(bytes).contains("홍길동") && !bytes.contains("BEGIN:VCARD"), bytes.constData());
        // Nothing went into the program folder.
        QCOMPARE(QDir(program_).entryList(QDir::Files), QStringList{"address.db"});
    }

    // First the documents folder; then where a file was last chosen, by import or export;
    // never the program folder, even after a file was chosen there.
    void dialogsStartFolder()
    {
        Run(&TForm1::ImportItemClick, QString());
        QCOMPARE(seen_.last().folder, documents_);
        QVERIFY(!seen_.last().save);

        const QString elsewhere = dir_.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        Run(&TForm1::ExportItemClick, elsewhere + "/보낸 목록.vcf");
        QVERIFY(QFileInfo::exists(elsewhere + "/보낸 목록.vcf"));
        Run(&TForm1::ImportItemClick, QString());
        QCOMPARE(seen_.last().folder, elsewhere);
        Run(&TForm1::ExportItemClick, QString());
        QCOMPARE(seen_.last().folder, elsewhere);

        // A file chosen in the program folder is read, but the next dialog does not open there.
        testsupport::WriteFile(program_ + "/in.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:이몽룡\r\nEND:VCARD\r\n");
        Run(&TForm1::ImportItemClick, program_ + "/in.vcf");
        Run(&TForm1::ExportItemClick, QString());
        QCOMPARE(seen_.last().folder, elsewhere);
        FilePlaces::Forget();
        Run(&TForm1::ImportItemClick, program_ + "/in.vcf");
        Run(&TForm1::ExportItemClick, QString());
        QCOMPARE(seen_.last().folder, documents_);

        // Without a documents folder: the home folder.
        QVERIFY(QDir(documents_).removeRecursively());
        FilePlaces::Forget();
        Run(&TForm1::ExportItemClick, QString());
        QCOMPARE(seen_.last().folder, home_);
        QVERIFY(QDir().mkpath(documents_));
    }
};

QTEST_MAIN(TestFilePlaces)
#include "test_file_places.moc"
