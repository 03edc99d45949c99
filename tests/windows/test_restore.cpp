// "백업에서 되돌리기…" on a desktop with a window manager: the question shows the backup's and the
// book's dates and entry counts; Yes puts the backup's entries back, keeps the book as it was in
// address_before_restore.db and refreshes the list; No changes nothing; a missing, damaged or
// foreign backup is refused with its reason and the book is untouched.
#include "address.h"
#include "forms.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "testsupport.h"
#include "ui/address_list_model.h"
#include "boxes.h"
#include "processsupport.h"
#include "windowsupport.h"
#include "xsession.h"

#include <QComboBox>
#include <QMenu>
#include <QtTest>

using testsupport::Box;

namespace {

const std::vector<QStringList> kSaved = {
    {"가족", "김철수", "02-1", "010-1", "06236", "서울특별시 강남구", "1층"},
    {"친구", "이영희", "02-2", "010-2", "16499", "경기도 수원시", ""},
    {"회사", "박민수", "02-3", "010-3", "48058", "부산광역시 해운대구", "3"},
};

}  // namespace

class TestRestore : public QObject {
    Q_OBJECT
public:
    TestRestore(testsupport::PrivateDesktop* desktop, bool up) : desktop_(desktop), up_(up) { }

private:
    testsupport::PrivateDesktop* desktop_;
    bool up_;
    QTemporaryDir dir_;
    QList<Box> boxes_;
    bool answer_ = true;
    QString shot_;  // where to keep a screenshot of the question, when set

    QString File(const char* name) const { return ExeFolder() + QString::fromLatin1(name); }

    QStringList Listed() const
    {
        QStringList names;
        for (int r = 1; r < Form1->List().RowCount(); ++r)
            names << Form1->List().Cell(2, r);
        return names;
    }

    // The book as saved, backed up by the toolbar's 백업, then changed.
    void BookBackedUpThenChanged()
    {
        for (const char* f : {"address.db", "address_backup.db", "address_before_restore.db"})
            QFile::remove(File(f));
        testsupport::MakeBook(File("address.db"), kSaved);
        QVERIFY(AddressStore::BackupDatabase());
        testsupport::Exec(File("address.db"), "DELETE FROM ADDRESS_LIST WHERE name='이영희';"
                                              "INSERT INTO ADDRESS_LIST(unit,name) VALUES ('동호회','최지훈');"
                                              "INSERT INTO ADDRESS_LIST(unit,name) VALUES ('동호회','강민호');");
        Form1->RefreshList(All);
        boxes_.clear();
    }

private slots:
    void initTestCase()
    {
        if (!up_ && desktop_->MaySkip())
            QSKIP(qPrintable(desktop_->Why()));
        QVERIFY2(up_, qPrintable(desktop_->Why()));
        QVERIFY(dir_.isValid());
        SetExeFolder(dir_.path());
        testsupport::MakeBook(File("address.db"), kSaved);
        SetDatabasePath(File("address.db"));
        QVERIFY(testsupport::OpenProgramWindows());
        testsupport::SetResponder([this](const Box& b) {
            boxes_ << b;
            if (b.kind == Box::Question && !shot_.isEmpty()) {
                // Placed by the window manager, which activates it, and drawn.
                QWidget* box = QApplication::activeModalWidget();
                if (!box || !QTest::qWaitForWindowActive(box, testsupport::kWaitMs) ||
                    !testsupport::WaitUntilDrawn(QString::number(box->winId())))
                    qWarning("the question is not shown for the screenshot");
                QFile::remove(shot_);
                testsupport::RunProcess("import", {"-window", "root", shot_});
                shot_.clear();
            }
            return answer_;
        });
    }
    void cleanupTestCase()
    {
        if (up_)
            testsupport::CloseProgramWindows();
        SetExeFolder(QString());
    }
    void init() { answer_ = true; }

    // Yes: the backup's entries in the book and the list, the book as it was kept aside.
    void restoreAnsweredYes()
    {
        BookBackedUpThenChanged();
        const QStringList changed = testsupport::Dump(File("address.db"));
        QCOMPARE(Listed(), (QStringList{"김철수", "박민수", "최지훈", "강민호"}));
        const QString shots = QStringLiteral(BINARY_DIR "/desktop-shots");
        QDir().mkpath(shots);
        shot_ = shots + "/restore-question.png";
        Form1->RestoreItemClick();

        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].kind, Box::Question);
        QCOMPARE(boxes_[0].owner.data(), static_cast<QWidget*>(Form1));
        QVERIFY(boxes_[0].blocksOthers);
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QVERIFY2(boxes_[0].text.contains("백업 (address_backup.db): " + today) && boxes_[0].text.contains(", 3건"),
                 qPrintable(boxes_[0].text));
        QVERIFY2(boxes_[0].text.contains("지금 주소록 (address.db): " + today) && boxes_[0].text.contains(", 4건"),
                 qPrintable(boxes_[0].text));
        QVERIFY(boxes_[0].text.contains("address_before_restore.db"));
        QVERIFY(QImage(shots + "/restore-question.png").width() > 0);

        QCOMPARE(testsupport::Dump(File("address.db")), testsupport::Dump(File("address_backup.db")));
        QCOMPARE(testsupport::Dump(File("address.db")).size(), 3);
        QCOMPARE(testsupport::Dump(File("address_before_restore.db")), changed);
        QCOMPARE(Listed(), (QStringList{"김철수", "이영희", "박민수"}));
        // The categories of the restored book are offered again.
        QCOMPARE(Form1->cb->count(), 4);
        // Nothing else is left beside the book.
        QCOMPARE(QDir(dir_.path()).entryList({"address*"}, QDir::Files),
                 (QStringList{"address.db", "address_backup.db", "address_before_restore.db"}));

        // The restore undone in its turn, by hand: the kept book is whole.
        QCOMPARE(AddressStore::ExamineBook(File("address_before_restore.db")).entries, 4);
    }

    void restoreAnsweredNo()
    {
        BookBackedUpThenChanged();
        const QByteArray book = testsupport::ReadFile(File("address.db"));
        answer_ = false;
        Form1->RestoreItemClick();
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].kind, Box::Question);
        QCOMPARE(testsupport::ReadFile(File("address.db")), book);
        QVERIFY(!QFileInfo::exists(File("address_before_restore.db")));
        QCOMPARE(Listed(), (QStringList{"김철수", "박민수", "최지훈", "강민호"}));
    }

    // Refused with the reason, before any question; the book and the list as they were.
    void backupRefused_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "" << int(Box::Plain) << "되돌릴 백업이 없습니다";
        QTest::newRow("foreign database")
            << "foreign" << int(Box::Error) << "주소록 파일이 아닙니다 (ADDRESS_LIST 표가 없습니다)";
        QTest::newRow("other columns") << "columns" << int(Box::Error)
                                       << "주소록 파일이 아닙니다 (없는 열: tel, cell, zip, address1, address2)";
        QTest::newRow("not a database") << "text" << int(Box::Error)
                                        << "손상되었거나 SQLite 데이터베이스가 아닌 파일입니다";
        QTest::newRow("cut short") << "truncated" << int(Box::Error)
                                   << "손상되었거나 SQLite 데이터베이스가 아닌 파일입니다";
    }
    void backupRefused()
    {
        QFETCH(QString, backup);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        BookBackedUpThenChanged();
        const QString path = File("address_backup.db");
        if (backup.isEmpty()) {
            QVERIFY(QFile::remove(path));
        } else if (backup == "foreign") {
            QVERIFY(QFile::remove(path));
            testsupport::Exec(path,
                              "CREATE TABLE photos (id INTEGER, data BLOB); INSERT INTO photos VALUES (1, x'00');");
        } else if (backup == "columns") {
            QVERIFY(QFile::remove(path));
            testsupport::Exec(path, "CREATE TABLE ADDRESS_LIST (num INTEGER PRIMARY KEY, unit TEXT, name TEXT);");
        } else if (backup == "text") {
            testsupport::WriteFile(path, "이름,전화번호\n홍길동,02-123-4567\n");
        } else {
            // Half of the file, as a copy broken off leaves it.
            for (int i = 0; i < 200; ++i)
                testsupport::Exec(File("address.db"),
                                  "INSERT INTO ADDRESS_LIST(unit,name,address1) VALUES "
                                  "('가족','이름','서울특별시 강남구 테헤란로 123 어느 빌딩 10층');");
            QVERIFY(AddressStore::BackupDatabase());
            QFile f(path);
            QVERIFY(f.resize(f.size() / 2));
            testsupport::Exec(File("address.db"), "DELETE FROM ADDRESS_LIST WHERE name='이름'");
        }
        const QByteArray book = testsupport::ReadFile(File("address.db"));
        Form1->RestoreItemClick();
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(int(boxes_[0].kind), kind);
        QVERIFY2(boxes_[0].text.contains(reason), qPrintable(boxes_[0].text));
        if (kind == Box::Error)
            QVERIFY(boxes_[0].text.startsWith("이 백업으로는 되돌릴 수 없습니다. 주소록은 그대로입니다."));
        QCOMPARE(testsupport::ReadFile(File("address.db")), book);
        QVERIFY(!QFileInfo::exists(File("address_before_restore.db")));
        QCOMPARE(Listed(), (QStringList{"김철수", "박민수", "최지훈", "강민호"}));
    }

    // The item is in the list's context menu.
    void itemInTheListMenu()
    {
        QAction* const item = Form1->MenuItem(&TForm1::RestoreItemClick);
        QVERIFY(Form1->PopupMenu1->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("백업에서 되돌리기…"));
    }
};

int main(int argc, char** argv)
{
    testsupport::PrivateDesktop desktop;
    std::vector<char*> args(argv, argv + argc);
    return testsupport::RunOnDesktop<TestRestore>(desktop, testsupport::PrivateDesktop::Input::NoBus, std::move(args));
}

#include "test_restore.moc"
