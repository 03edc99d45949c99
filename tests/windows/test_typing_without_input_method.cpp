// Typing into every window where no input method framework runs: the Hangul fields' requests go
// nowhere and the keys arrive as typed. Run once without any session bus and once with a bus on
// which no framework answers (argument --with-bus).
#include "add.h"
#include "address.h"
#include "forms.h"
#include "start.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "ui/controls.h"
#include "ui/string_grid.h"
#include "ui/fonts.h"
#include "ui/messages.h"
#include "ui/zip_grid_model.h"
#include "zipcode.h"

#include "testsupport.h"
#include "windowsupport.h"
#include "xsession.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using testsupport::ClickOn;
using testsupport::PressKey;
using testsupport::TypeKeys;

class TestTypingWithoutInputMethod : public QObject {
    Q_OBJECT

public:
    TestTypingWithoutInputMethod(testsupport::PrivateDesktop* desktop, bool up) : desktop_(desktop), up_(up) { }

private:
    testsupport::PrivateDesktop* desktop_;
    bool up_;
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        // When the desktop did not come up, the case is skipped only if the desktop allows it;
        // otherwise QVERIFY2 fails with the same reason from Why(), so a broken desktop is not
        // passed over silently.
        if (!up_ && desktop_->MaySkip())
            QSKIP(qPrintable(desktop_->Why()));
        QVERIFY2(up_, qPrintable(desktop_->Why()));
        QVERIFY(dir_.isValid());
        // The exe folder and the postal directory share the temporary folder, so the search window
        // finds zipcode.db there.
        SetExeFolder(dir_.path());
        const QString book = dir_.filePath(QStringLiteral("address.db"));
        // The book starts with no addresses, which lets the entry test expect exactly one saved
        // address.
        testsupport::MakeBook(book);
        SetDatabasePath(book);
        // A single directory row: the search for "Yeok" must list it as the first data row.
        testsupport::MakeDirectory(dir_.filePath(QStringLiteral("zipcode.db")),
                                   {{"135-080", "Seoul", "Gangnam", "Yeoksam", "", "", "1~99"}});
        // Windows are opened only after both database paths are set.
        QVERIFY(testsupport::OpenProgramWindows());
    }

    void cleanupTestCase()
    {
        // Without a desktop no windows were opened, so there is nothing to close.
        if (!up_)
            return;
        testsupport::CloseProgramWindows();
    }

    void mainWindowSearchBoxes()
    {
        // Keys go through the private display's server and arrive asynchronously, so each check
        // after clicking or typing waits with QTRY_ instead of reading at once.
        QVERIFY(ClickOn(Form1->keyword));
        QTRY_VERIFY(Form1->keyword->hasFocus());
        QVERIFY(TypeKeys(QStringLiteral("Kim 02")));
        QTRY_COMPARE(Form1->keyword->text(), QStringLiteral("Kim 02"));
        // Through every search box and out again.
        for (int i = 0; i < 3; ++i)
            QVERIFY(PressKey(QStringLiteral("Tab")));
        // The three Tabs must end on cb; a change in the main window's tab order changes this
        // count.
        QTRY_VERIFY(Form1->cb->hasFocus());
        QVERIFY(TypeKeys(QStringLiteral("family")));
        QTRY_COMPARE(Form1->cb->currentText(), QStringLiteral("family"));
        QVERIFY(PressKey(QStringLiteral("Tab")));
        QTRY_VERIFY(Form1->grid->hasFocus());
    }

    void entryDialogAndPostalSearch()
    {
        QString name, tel, keyword, add2;
        // The first lambda opens the dialog and the second runs while it is shown; QVERIFY inside
        // the lambda only returns from it, so values are copied out and compared once the dialog
        // has closed.
        QVERIFY(testsupport::WhileEntryDialogShown([] { Form2->OpenForNew(); },
                                                   [&] {
                                                       // A new entry starts with the focus on units.
                                                       QTRY_VERIFY(Form2->units->hasFocus());
                                                       QVERIFY(TypeKeys(QStringLiteral("work")));
                                                       QVERIFY(PressKey(QStringLiteral("Tab")));
                                                       QTRY_VERIFY(Form2->names->hasFocus());
                                                       QVERIFY(TypeKeys(QStringLiteral("Kim Cheolsu")));
                                                       QVERIFY(PressKey(QStringLiteral("Tab")));
                                                       QTRY_VERIFY(Form2->tel->hasFocus());
                                                       QVERIFY(TypeKeys(QStringLiteral("02-555-0101")));
                                                       QTRY_COMPARE(Form2->tel->text(), QStringLiteral("02-555-0101"));
                                                       name = Form2->names->text();
                                                       tel = Form2->tel->text();

                                                       QVERIFY(ClickOn(Form2->Button4));  // 우편번호검색
                                                       // The postal search window opens with the focus
                                                       // already in its keyword box.
                                                       QTRY_VERIFY(Form5->isVisible());
                                                       QTRY_VERIFY(Form5->keyword->hasFocus());
                                                       QVERIFY(TypeKeys(QStringLiteral("Yeok")));
                                                       QVERIFY(PressKey(QStringLiteral("Return")));
                                                       // Row 0 of the model holds the headers, so Cell(1,
                                                       // 1) is the postal code of the first listed row.
                                                       QTRY_COMPARE(Form5->model->Cell(1, 1),
                                                                    QStringLiteral("135-080"));
                                                       keyword = Form5->keyword->text();
                                                       // Confirming hands the focus back to add2 in the
                                                       // entry dialog, where typing continues.
                                                       QVERIFY(ClickOn(Form5->Button1));  // 확인
                                                       QTRY_VERIFY(Form2->add2->hasFocus());
                                                       QVERIFY(TypeKeys(QStringLiteral("2F")));
                                                       QTRY_COMPARE(Form2->add2->text(), QStringLiteral("2F"));
                                                       add2 = Form2->add2->text();
                                                       QVERIFY(ClickOn(Form2->Button1));  // 등록
                                                       // Registering saves the entry and hides the dialog,
                                                       // which ends the modal wait.
                                                       QTRY_VERIFY(!Form2->isVisible());
                                                   }));
        QCOMPARE(name, QStringLiteral("Kim Cheolsu"));
        QCOMPARE(tel, QStringLiteral("02-555-0101"));
        QCOMPARE(keyword, QStringLiteral("Yeok"));
        QCOMPARE(add2, QStringLiteral("2F"));
        const AddressList saved = AddressStore::ListAll();
        // Exactly one address, because the book was made empty and no other test registers an
        // entry.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).unit, QStringLiteral("work"));
        QCOMPARE(saved.at(0).name, QStringLiteral("Kim Cheolsu"));
        QCOMPARE(saved.at(0).zip, QStringLiteral("135-080"));
        QCOMPARE(saved.at(0).address2, QStringLiteral("2F"));
    }
};

int main(int argc, char** argv)
{
    bool withBus = false;
    // The flag is taken out of the arguments before QtTest sees them, and withBus records whether
    // it was given.
    std::vector<char*> args = testsupport::WithoutFlag(argc, argv, "--with-bus", &withBus);
    testsupport::PrivateDesktop desktop;
    using Input = testsupport::PrivateDesktop::Input;
    // BusOnly starts a session bus on which no framework answers; NoBus starts none.
    return testsupport::RunOnDesktop<TestTypingWithoutInputMethod>(desktop, withBus ? Input::BusOnly : Input::NoBus,
                                                                   std::move(args));
}

#include "test_typing_without_input_method.moc"
