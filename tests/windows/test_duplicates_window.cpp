// "중복 정리…": the groups side by side, a merge with the user's choices read back from the
// book, the removed entries reported, and nothing written when the user merges nothing.
#include "duplicates.h"
#include "store/paths.h"
#include "testsupport.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// Each test starts from the same four-entry book that init rebuilds, so a merge in one test cannot
// change what another test sees.
class TestDuplicatesWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Book() const { return dir_.filePath(QStringLiteral("address.db")); }

private slots:
    void init()
    {
        // The old file is removed first so MakeBook writes a fresh book instead of one already
        // shrunk by an earlier merge.
        QFile::remove(Book());
        SetExeFolder(dir_.path() + "/");
        SetDatabasePath(Book());
        // Entries 1, 3 and 4 share the name 김철수 and become one group; 이영희 has no match, so no
        // group is shown for her.
        testsupport::MakeBook(Book(), {{"친구", "김철수", "02-123-4567", "", "06236", "서울 강남구", ""},
                                       {"회사", "이영희", "031-1", "", "", "", ""},
                                       {"", "김철수", "", "02-123-4567", "", "서울 강남구 테헤란로", "101호"},
                                       {"동창", "김철수", "0212345670", "+82 2-123-4567", "", "", ""}});
    }

    void mergeWithChoices()
    {
        TDuplicatesForm form;
        QStringList groups, offeredUnit, offeredAddress;
        QString column3;
        // Review() does not return until the form is closed, so the reads and clicks are queued to
        // run inside it, ending with the Close click that lets Review return.
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < form.groupList->count(); ++i)
                groups << form.groupList->item(i)->text();
            for (int i = 0; i < form.choices[0]->count(); ++i)
                offeredUnit << form.choices[0]->itemText(i);
            for (int i = 0; i < form.choices[5]->count(); ++i)
                offeredAddress << form.choices[5]->itemText(i);
            column3 = form.entries->item(3, 2)->text();  // the third entry's mobile, side by side
            form.choices[0]->setCurrentIndex(1);         // 동창
            form.choices[5]->setCurrentIndex(1);         // the longer address
            form.MergeButton->click();
            QVERIFY(form.groupList->count() == 0);
            form.CloseButton->click();
        });
        const std::vector<AddressEntry> removed = form.Review();
        QCOMPARE(groups, QStringList{"김철수 (3건)"});
        QCOMPARE(offeredUnit, (QStringList{"친구", "동창", ""}));  // non-empty first
        QCOMPARE(offeredAddress, (QStringList{"서울 강남구", "서울 강남구 테헤란로", ""}));
        QCOMPARE(column3, QStringLiteral("+82 2-123-4567"));
        // Entry 1 is kept, and entries 3 and 4 come back as removed, in number order.
        QCOMPARE(removed.size(), size_t(2));
        QCOMPARE(removed[0].num, QStringLiteral("3"));
        QCOMPARE(removed[1].num, QStringLiteral("4"));
        const auto kept = AddressStore::LoadEntry(QStringLiteral("1"));
        QVERIFY(kept);
        // The kept entry mixes sources: the unit comes from entry 4, cell and address from entry
        // 3, and zip from entry 1 itself.
        QCOMPARE(
            (QStringList{kept->unit, kept->name, kept->tel, kept->cell, kept->zip, kept->address1, kept->address2}),
            (QStringList{"동창", "김철수", "02-123-4567", "02-123-4567", "06236", "서울 강남구 테헤란로", "101호"}));
        // Two rows remain: 이영희 and the merged 김철수.
        QCOMPARE(testsupport::Dump(Book()).size(), 2);
    }

    void nothingWrittenWithoutAMerge()
    {
        const QStringList before = testsupport::Dump(Book());
        // Closing at once and skipping the group before closing must both return no removals and
        // leave the dump unchanged.
        for (const bool skip : {false, true}) {
            TDuplicatesForm form;
            QTimer::singleShot(0, [&] {
                if (skip)
                    form.SkipButton->click();
                form.CloseButton->click();
            });
            QVERIFY(form.Review().empty());
            QCOMPARE(testsupport::Dump(Book()), before);
        }
    }
};

QTEST_MAIN(TestDuplicatesWindow)
#include "test_duplicates_window.moc"
