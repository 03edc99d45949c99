// "우편번호 새로 찾기…" in the main list's menu: the review list shows every listed entry with an
// old or empty code beside its proposal (found, several candidates, none), and only what the
// user ticks is written, with the candidate the user picked; nothing else of an entry changes.
#include "address.h"
#include "boxes.h"
#include "forms.h"
#include "postal_codes.h"
#include "start.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "exchange/postal_import.h"
#include "testsupport.h"
#include "popupmenu.h"
#include "processsupport.h"
#include "ui/address_list_model.h"
#include "ui/string_grid.h"
#include "windowsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace testsupport;

class TestPostalCodes : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QList<Box> boxes_;

    // Opens the list's menu with the right button and picks the item.
    void Pick(const QString& item)
    {
        // Column 2 of row 0 is a point known to lie on the grid. Its centre is mapped from the
        // viewport into Form1's coordinates because RightClickMenu takes a point on the window. An
        // empty result fails the test.
        const QRect cell = Form1->grid->visualRect(Form1->model->index(0, 2));
        QVERIFY(
            !testsupport::RightClickMenu(Form1, Form1->grid->viewport()->mapTo(Form1, cell.center()), item).isEmpty());
    }

private slots:
    void initTestCase()
    {
        SetExeFolder(dir_.path());
        // The two 세종대로 ranges (1–99 and 50–120) overlap, so number 60 has two candidates, 04520
        // and 04521. 자하문로 1–99 gives 17 and 19 a single code, 03045.
        WriteFile(dir_.filePath("road.txt"),
                  "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명|도로명영문|지하여부|"
                  "시작건물번호(주)|시작건물번호(부)|끝건물번호(주)|끝건물번호(부)|범위종류\n"
                  "03045|서울특별시||종로구||||자하문로||0|1|0|99|0|1\n"
                  "04520|서울특별시||중구||||세종대로||0|1|0|99|0|3\n"
                  "04521|서울특별시||중구||||세종대로||0|50|0|120|0|3\n");
        // A building of Korea Post's building file: its old code 100-102 went to 04521 alone.
        WriteFile(
            dir_.filePath("buildings.txt"),
            "우편번호|시도|시도영문|시군구|시군구영문|읍면|읍면영문|도로명코드|도로명|도로명영문|지하여부|건물번호본번|"
            "건물번호부번|건물관리번호|다량배달처명|시군구용건물명|법정동코드|법정동명|리명|행정동명|산여부|"
            "지번본번|읍면동일련번호|지번부번|구우편번호|우편번호일련번호\n"
            "04521|서울특별시||중구||||111403100002|태평로||0|10|0|1|||1114010300|태평로1가|||0|31|01|0|100-102|001\n");
        // zipcode.db is built from both files in the exe folder before the book exists, so the
        // lookup has its directory when the menu item runs.
        PostalImport::Import(PostalImport::FilesOf({dir_.filePath("road.txt"), dir_.filePath("buildings.txt")}),
                             dir_.filePath("zipcode.db"), {});
        SetDatabasePath(dir_.filePath("address.db"));
        // 김철수 has an old code and one candidate, 이영희 an old code with two candidates, 박민수 no code,
        // and 최지우 an address that cannot be found. 정우성 already has a five-digit code and is
        // expected to be absent from the review list of four rows.
        MakeBook(DatabasePath(),
                 {{"가족", "김철수", "02-1", "010-1", "110-030", "서울특별시 종로구 자하문로 17", "1층"},
                  {"가족", "이영희", "02-2", "010-2", "100-101", "서울특별시 중구 세종대로 60", ""},
                  {"친구", "박민수", "02-3", "010-3", "", "서울특별시 종로구 자하문로 19", ""},
                  {"친구", "최지우", "", "", "", "어딘가", ""},
                  {"친구", "정우성", "", "", "06236", "서울특별시 강남구 테헤란로 152", ""}});
        QVERIFY(OpenProgramWindows());
        // Boxes are recorded and answered with true. The write test treats the first recorded box
        // as the sign that the review has finished.
        SetResponder([this](const Box& b) {
            boxes_ << b;
            return true;
        });
        Form1->RefreshList(All);
        QCOMPARE(Form1->model->rowCount(), 5);
    }

    void cleanupTestCase() { CloseProgramWindows(); }

    void reviewAndWriteTheTicked()
    {
        const QStringList before = Dump(DatabasePath());
        QStringList shown;
        bool reviewed = false;
        QTimer timer;
        timer.setInterval(20);
        // The review is modal, so Pick returns only after it closes. The 20 ms timer polls for it
        // from inside that modal loop, and `reviewed` makes it act only once.
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* review = qobject_cast<TPostalCodes*>(QApplication::activeModalWidget());
            if (!review || reviewed)
                return;
            reviewed = true;
            QTableWidget* list = review->list;
            for (int r = 0; r < list->rowCount(); ++r) {
                // The new-code cell holds a combo box only where there are several candidates.
                // Those rows are shown as "first/second" and all other rows use the cell's text.
                auto* choice = qobject_cast<QComboBox*>(list->cellWidget(r, TPostalCodes::NewCode));
                shown << QStringList{list->item(r, TPostalCodes::Tick)->checkState() == Qt::Checked ? "v" : " ",
                                     list->item(r, TPostalCodes::Name)->text(),
                                     list->item(r, TPostalCodes::OldCode)->text(),
                                     choice ? choice->itemText(0) + "/" + choice->itemText(1)
                                            : list->item(r, TPostalCodes::NewCode)->text()}
                             .join('|');
            }
            // The user leaves 박민수 alone and takes the second candidate for 이영희.
            list->item(2, TPostalCodes::Tick)->setCheckState(Qt::Unchecked);
            // 이영희 starts unticked (" " in the expected list) because two candidates remain.
            // Ticking the row and choosing index 1 writes 04521.
            list->item(1, TPostalCodes::Tick)->setCheckState(Qt::Checked);
            qobject_cast<QComboBox*>(list->cellWidget(1, TPostalCodes::NewCode))->setCurrentIndex(1);
            QTest::mouseClick(review->applyButton, Qt::LeftButton);
        });
        timer.start();
        boxes_.clear();
        Pick("우편번호 새로 찾기…");
        // The completion box appears only after the write, and the 30 s limit allows for a slow
        // lookup.
        QTRY_VERIFY_WITH_TIMEOUT(!boxes_.isEmpty(), 30000);
        QVERIFY(reviewed);
        QCOMPARE(shown, (QStringList{"v|김철수|110-030|03045", " |이영희|100-101|04520/04521", "v|박민수||03045",
                                     " |최지우||"}));
        QCOMPARE(boxes_.last().text, QString("우편번호 2건을 바꿨습니다."));
        // The expected dump differs from the original only in the zip fields of rows 0 and 1. 박민수
        // was unticked and 최지우 had no proposal, so both rows stay as they were.
        QStringList expected = before;
        expected[0].replace("|110-030|", "|03045|");
        expected[1].replace("|100-101|", "|04521|");
        QCOMPARE(Dump(DatabasePath()), expected);
        // The list shows the new codes.
        QCOMPARE(Form1->List().Cell(AddressListModel::Zip, 1), QString("03045"));
    }

    // Where the old code decided between candidates, the list says so, and the code is ticked.
    void oldCodeDecisionShown()
    {
        AddressEntry e;
        // This address has the same two candidates as 이영희. buildings.txt maps old code 100-102 to
        // 04521 alone, so the old code decides between them.
        e.unit = "회사", e.name = "한지민", e.zip = "100-102", e.address1 = "서울특별시 중구 세종대로 60";
        AddressStore::InsertEntry(e);
        Form1->RefreshList(All);
        QString row;
        bool reviewed = false;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* review = qobject_cast<TPostalCodes*>(QApplication::activeModalWidget());
            // Waits until the dialog is also visible, so the grab below captures a painted window.
            if (!review || reviewed || !review->isVisible())
                return;
            reviewed = true;
            QTableWidget* list = review->list;
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->item(r, TPostalCodes::Name)->text() == "한지민")
                    row = QStringList{list->item(r, TPostalCodes::Tick)->checkState() == Qt::Checked ? "v" : " ",
                                      list->item(r, TPostalCodes::NewCode)->text(),
                                      list->item(r, TPostalCodes::Result)->text()}
                              .join('|');
            QDir().mkpath(BINARY_DIR "/screenshots");
            review->grab().save(BINARY_DIR "/screenshots/postal-codes-old-code.png", "PNG");
            // The close button is used, not apply, so the book must stay as it was.
            QTest::mouseClick(review->closeButton, Qt::LeftButton);
        });
        timer.start();
        const QStringList before = Dump(DatabasePath());
        Pick("우편번호 새로 찾기…");
        QTRY_VERIFY_WITH_TIMEOUT(reviewed, 30000);
        // Waits for the modal dialog to be gone, so Pick has returned before the book is compared.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
        QCOMPARE(row, QString("v|04521|찾음: 후보 04520, 04521 가운데 구우편번호 100-102에 따라 골랐습니다"));
        QCOMPARE(Dump(DatabasePath()), before);  // closed without 바꾸기: nothing written
    }
};

QTEST_MAIN(TestPostalCodes)
#include "test_postal_codes.moc"
