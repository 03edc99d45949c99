// The label preview's options as the user meets them: the panel beside the pages, defaults that
// print the plain pages, a start label and an offset that the next preview still has, the ticked
// rows of the main list, envelopes with the sender and honorific typed once, and the calibration
// sheet; every print read back from the PDF file the user named.
#include "../report/label_list.h"
#include "address.h"
#include "forms.h"
#include "print.h"
#include "report/label_painter.h"
#include "store/paths.h"
#include "ui/address_list_model.h"
#include "ui/messages.h"

#include "boxes.h"
#include "filedialogs.h"
#include "pdf_pages.h"
#include "preview.h"
#include "testsupport.h"

#include <QTableView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <functional>

using namespace testsupport;

namespace {

// Runs body from a zero-delay timer, which fires only once open spins an event loop, such as the
// preview's own. It then closes whatever preview window is still open. The result is true only if
// body finished, so a preview that returns without processing events fails the caller's QVERIFY.
bool WhileOpen(const std::function<void()>& open, const std::function<void()>& body)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        body();
        ran = true;
        if (QWidget* window = OpenPreviewWindow())
            window->close();
    });
    open();
    return ran;
}

// Looks up a widget by object name inside the open preview window. It gives null when no preview
// is open or no child matches, and the tests dereference the result directly.
template <class W> W* Option(const char* name)
{
    QWidget* window = OpenPreviewWindow();
    return window ? window->findChild<W*>(QString::fromLatin1(name)) : nullptr;
}

// Does the same lookup as Option, but for the preview's actions, which the tests trigger as the
// user would.
QAction* Command(const char* name)
{
    QWidget* window = OpenPreviewWindow();
    return window ? window->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// Types text into a line edit as the user does and leaves it with Tab.
void Type(QLineEdit* edit, const QString& text)
{
    // selectAll makes the committed string replace the existing text. Sending it as one input
    // method commit delivers Korean text whole, the way composed text arrives, instead of key by
    // key.
    edit->setFocus();
    edit->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
    // Tab moves the focus away, so the edit finishes editing as it would when the user leaves the
    // field.
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Types a number into a spin box, in the locale's way of writing it, and presses Enter.
void SetSpin(QAbstractSpinBox* box, double value)
{
    // A QSpinBox gets a whole number, so 5.0 is typed as "5". Other spin boxes get the locale's
    // one-decimal form, such as "1,5" where the comma is the decimal sign.
    const bool whole = qobject_cast<QSpinBox*>(box);
    const QString text = whole ? QString::number(int(value)) : box->locale().toString(value, 'f', 1);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    // Enter commits the typed text, so the value changes at once rather than on focus loss.
    QTest::keyClick(box, Qt::Key_Enter);
}

QStringList Names(std::vector<PdfWord> words)
{
    // Sorts into reading order: page, then the rounded top, then left edge. Rounding puts words
    // whose tops differ by a fraction, such as 29.6 and 30.4 (both 30), on one line ordered by x.
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::tuple(a.page, qRound(a.yMin), a.xMin) < std::tuple(b.page, qRound(b.yMin), b.xMin);
    });
    QStringList names;
    // Keeps only the numbered names ("이름…") and any word carrying the "귀중" honorific, and drops
    // addresses and zip codes.
    for (const PdfWord& w : words)
        if (w.text.startsWith("이름") || w.text.contains("귀중"))
            names << w.text;
    return names;
}

// Returns a pointer into words, so it is valid only while that vector lives. Leading and trailing
// spaces are ignored.
const PdfWord* FindWord(const std::vector<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.text.trimmed() == text)
            return &w;
    return nullptr;
}

}  // namespace

// Each slot opens the label preview from a form, changes options through its widgets, prints
// through the answered file dialog, and then checks the PDF and the options saved for the next
// preview.
class TestPrintOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsPrintThePlainPages();
    void startAndOffsetRemembered();
    void tickedRowsOfTheMainList();
    void envelopes();
    void calibrationSheet();

private:
    void Shot(const QString& name);

    // Holds every PDF and the test address book; it is removed with the test object.
    QTemporaryDir dir_;
    // Every message box shown during a test; each test ends by expecting none.
    QList<Box> boxes_;
    // The file the save dialog answers with; each test sets it before printing.
    QString pdfName_;
};

void TestPrintOptions::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void TestPrintOptions::init()
{
    boxes_.clear();
    // Records each box and answers it with false, so an unexpected box is kept for the final
    // isEmpty check instead of blocking the test.
    SetResponder([this](const Box& box) {
        boxes_ << box;
        return false;
    });
    // Reads pdfName_ only when the dialog appears, so a test may set it after init.
    SetFileAnswer([this](const FileDialogSeen&) { return QStringList{pdfName_}; });
}

void TestPrintOptions::cleanup()
{
    // Clears both hooks so nothing later calls into this test object through the captured pointer.
    SetFileAnswer(nullptr);
    SetResponder(nullptr);
}

// With PRINT_SHOTS set to a folder (under Xvfb and a window manager), the screen as it is now.
void TestPrintOptions::Shot(const QString& name)
{
    const QString folder = qEnvironmentVariable("PRINT_SHOTS");
    if (folder.isEmpty())
        return;
    QWidget* window = OpenPreviewWindow();
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    // Lets pending repaints land before the whole screen is grabbed.
    QCoreApplication::processEvents();
    window->screen()->grabWindow(0).save(folder + "/" + name);
}

void TestPrintOptions::defaultsPrintThePlainPages()
{
    TForm4 form;
    const LabelList list = LabelList::Numbered(20);
    pdfName_ = dir_.filePath("defaults.pdf");
    // A plain label list, opened with untouched options, should print exactly the pages the label
    // report paints on its own.
    QVERIFY(WhileOpen([&] { form.PreviewLabelsOf(list); },
                      [&] {
                          QCOMPARE(Option<QComboBox>("kind")->currentText(), QString("주소 라벨"));
                          QCOMPARE(Option<QSpinBox>("start")->value(), 1);
                          QCOMPARE(Option<QDoubleSpinBox>("offsetX")->value(), 0.0);
                          QCOMPARE(Option<QDoubleSpinBox>("offsetY")->value(), 0.0);
                          // Nothing is ticked: the choice is not offered.
                          QVERIFY(Option<QCheckBox>("tickedOnly")->isHidden());
                          QVERIFY(Option<QLineEdit>("senderName")->isHidden());
                          Command("print")->trigger();
                      }));
    report::LabelReport plain;
    const QString expected = dir_.filePath("plain.pdf");
    {
        QPdfWriter writer(expected);
        report::PaintPages(plain.Run(list), plain.Page, writer, "cannot paint");
    }
    const auto got = ReadPdfWords(pdfName_);
    const auto want = ReadPdfWords(expected);
    // Each word must match in text and in position within 0.01. This holds only if defaults add no
    // start shift, offset or extra pages.
    QCOMPARE(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].text, want[i].text);
        QVERIFY(std::abs(got[i].xMin - want[i].xMin) < 0.01 && std::abs(got[i].yMin - want[i].yMin) < 0.01);
    }
    QVERIFY(boxes_.isEmpty());
}

void TestPrintOptions::startAndOffsetRemembered()
{
    TForm4 form;
    const LabelList list = LabelList::Numbered(3);
    pdfName_ = dir_.filePath("start.pdf");
    QVERIFY(WhileOpen([&] { form.PreviewLabelsOf(list); },
                      [&] {
                          // The spy is attached before the options change, so the repaint they
                          // cause is counted.
                          QSignalSpy remade(OpenPreview(), &PageView::pagesPainted);
                          SetSpin(Option<QSpinBox>("start"), 5);
                          SetSpin(Option<QDoubleSpinBox>("offsetX"), 1.5);
                          SetSpin(Option<QDoubleSpinBox>("offsetY"), -0.8);
                          QTRY_VERIFY(remade.count() >= 1);  // the preview shows the pages with the options
                          Shot("preview-options.png");
                          Command("print")->trigger();
                      }));
    const auto words = ReadPdfWords(pdfName_);
    const PdfWord* first = FindWord(words, "이름1");
    QVERIFY(first);
    // The right edge of label 1 should move right by exactly the 1.5 offset.
    QVERIFY2(std::abs(first->xMax - (88.05 + 1.5)) < 0.2, qPrintable(QString::number(first->xMax)));
    // Start label 5 puts label 1 two rows down. Its top is expected at 15.6 + 2 × 33.9 + 19.31 −
    // 0.8 = 101.91, the −0.8 being the vertical offset.
    QVERIFY2(std::abs(first->yMin - (15.6 + 2 * 33.9 + 19.31 - 0.8)) < 0.3, qPrintable(QString::number(first->yMin)));

    // The next preview, even of another holder, starts with them.
    TForm4 again;
    // A fresh TForm4 must show the values saved by the previous preview, since the options are
    // stored in settings and not in the form.
    QVERIFY(WhileOpen([&] { again.PreviewLabelsOf(list); },
                      [&] {
                          QCOMPARE(Option<QSpinBox>("start")->value(), 5);
                          QCOMPARE(Option<QDoubleSpinBox>("offsetX")->value(), 1.5);
                          QCOMPARE(Option<QDoubleSpinBox>("offsetY")->value(), -0.8);
                          // Back to the defaults for the tests after this one.
                          SetSpin(Option<QSpinBox>("start"), 1);
                          SetSpin(Option<QDoubleSpinBox>("offsetX"), 0);
                          SetSpin(Option<QDoubleSpinBox>("offsetY"), 0);
                      }));
    // Confirms that the reset through the widgets reached the saved settings: they equal a
    // default-constructed PrintOptions.
    QCOMPARE(TForm4::LoadOptions(), report::PrintOptions());
    QVERIFY(boxes_.isEmpty());
}

void TestPrintOptions::tickedRowsOfTheMainList()
{
    // Gives the forms a six-person address book in the temporary folder, with names 이름1 to 이름6.
    SetExeFolder(dir_.path() + "/");
    std::vector<QStringList> rows;
    for (int i = 1; i <= 6; ++i)
        rows.push_back(
            {"친구", QString("이름%1").arg(i), "", "", "06236", "서울특별시 강남구", QString("%1층").arg(i)});
    MakeBook(dir_.filePath("address.db"), rows);
    CreateForms();
    SetDatabasePath(dir_.filePath("address.db"));
    Form1->RefreshList(All);
    // The user ticks rows 2, 3 and 5 in the list.
    auto* grid = Form1->findChild<QTableView*>();
    QVERIFY(grid);
    // Model rows are zero-based, so 1, 2 and 4 are the user's rows 2, 3 and 5.
    for (int row : {1, 2, 4}) {
        const QModelIndex box = grid->model()->index(row, AddressListModel::Check);
        grid->scrollTo(box);
        const QRect r = grid->visualRect(box);
        // Clicks 8 pixels in from the cell's left edge, where the check box usually sits.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
        if (box.data(Qt::CheckStateRole).toInt() != Qt::Checked)  // the box sits elsewhere in this style
            grid->model()->setData(box, Qt::Checked, Qt::CheckStateRole);
    }
    pdfName_ = dir_.filePath("ticked.pdf");
    QVERIFY(WhileOpen([] { Form1->Image6Click(); },
                      [&] {
                          QCheckBox* ticked = Option<QCheckBox>("tickedOnly");
                          QVERIFY(!ticked->isHidden());
                          QVERIFY(!ticked->isChecked());
                          ticked->click();
                          Command("print")->trigger();
                      }));
    // Only the three ticked people print, in the sheet's reading order.
    QCOMPARE(Names(ReadPdfWords(pdfName_)), (QStringList{"이름2", "이름3", "이름5"}));
    // Remembered, but with nothing ticked the whole list prints.
    QVERIFY(TForm4::LoadOptions().tickedOnly);
    // After the list is refreshed the test expects no ticks, so the option is hidden even though
    // tickedOnly is saved as true.
    Form1->RefreshList(All);
    pdfName_ = dir_.filePath("none-ticked.pdf");
    QVERIFY(WhileOpen([] { Form1->Image6Click(); },
                      [&] {
                          QVERIFY(Option<QCheckBox>("tickedOnly")->isHidden());
                          Command("print")->trigger();
                      }));
    QCOMPARE(Names(ReadPdfWords(pdfName_)).size(), 6);
    DestroyForms();
    SetDatabasePath({});
    SetExeFolder({});
    // Only tickedOnly is put back, which leaves the other saved options as the earlier tests left
    // them.
    report::PrintOptions defaults = TForm4::LoadOptions();
    defaults.tickedOnly = false;
    TForm4::SaveOptions(defaults);
    QVERIFY(boxes_.isEmpty());
}

void TestPrintOptions::envelopes()
{
    TForm4 form;
    // The first recipient is an organisation, which the 귀중 honorific should follow on the
    // envelope.
    LabelList list({{"(주)한빛상사 총무팀", "48058", "부산광역시 해운대구 센텀중앙로 97 센텀스카이비즈 A동 2201호"},
                    {"이름2", "06236", "서울특별시 강남구 테헤란로 152 강남파이낸스센터 12층"}});
    pdfName_ = dir_.filePath("envelopes.pdf");
    QVERIFY(WhileOpen([&] { form.PreviewLabelsOf(list); },
                      [&] {
                          QComboBox* kind = Option<QComboBox>("kind");
                          // Switching to envelopes shows the sender fields, hides the start label,
                          // and gives one page per address, so two pages here.
                          kind->setCurrentIndex(kind->findText("봉투 인쇄"));
                          QVERIFY(!Option<QLineEdit>("senderName")->isHidden());
                          QVERIFY(Option<QSpinBox>("start")->isHidden());
                          QCOMPARE(OpenPreview()->pageCount(), 2);
                          Type(Option<QLineEdit>("senderName"), "김보냄");
                          Type(Option<QLineEdit>("senderAddress"), "서울특별시 종로구 세종대로 209");
                          Type(Option<QLineEdit>("senderZip"), "03171");
                          QComboBox* honorific = Option<QComboBox>("honorific");
                          honorific->setCurrentIndex(honorific->findText("귀중"));
                          Shot("preview-envelope.png");
                          Command("print")->trigger();
                      }));
    QCOMPARE(PdfPageCount(pdfName_), 2);
    const QSizeF size = PdfPageSizeMm(pdfName_);
    // Each envelope page is 220 × 105 mm, within half a millimetre.
    QVERIFY(std::abs(size.width() - 220) < 0.5 && std::abs(size.height() - 105) < 0.5);
    const auto words = ReadPdfWords(pdfName_);
    QVERIFY(FindWord(words, "(주)한빛상사 총무팀 귀중"));
    QVERIFY(FindWord(words, "김보냄"));
    for (const PdfWord& w : words)
        QVERIFY2(w.yMax <= 105 - 17, qPrintable(w.text));
    if (!qEnvironmentVariableIsEmpty("PRINT_SHOTS"))
        RenderPdfPage(pdfName_, 1, 100).save(qEnvironmentVariable("PRINT_SHOTS") + "/envelope-page.png");

    // The sender and the honorific are there at the next preview; back to labels afterwards.
    TForm4 again;
    QVERIFY(WhileOpen([&] { again.PreviewLabelsOf(list); },
                      [&] {
                          // Both the envelope choice and the typed sender are restored by a new
                          // preview.
                          QCOMPARE(Option<QComboBox>("kind")->currentText(), QString("봉투 인쇄"));
                          QCOMPARE(Option<QLineEdit>("senderName")->text(), QString("김보냄"));
                          QCOMPARE(Option<QLineEdit>("senderZip")->text(), QString("03171"));
                          QCOMPARE(Option<QComboBox>("honorific")->currentText(), QString("귀중"));
                          QComboBox* kind = Option<QComboBox>("kind");
                          kind->setCurrentIndex(kind->findText("주소 라벨"));
                          QCOMPARE(OpenPreview()->pageCount(), 1);
                      }));
    // Switching back to labels is saved, while the sender address stays stored for the next
    // envelope print.
    QVERIFY(!TForm4::LoadOptions().envelopes);
    QCOMPARE(TForm4::LoadOptions().sender.address, QString("서울특별시 종로구 세종대로 209"));
    QVERIFY(boxes_.isEmpty());
}

void TestPrintOptions::calibrationSheet()
{
    TForm4 form;
    const LabelList list = LabelList::Numbered(40);
    pdfName_ = dir_.filePath("calibration.pdf");
    QVERIFY(WhileOpen([&] { form.PreviewLabelsOf(list); },
                      [&] {
                          // The offset entered before clicking calibration should also apply to
                          // the calibration sheet.
                          SetSpin(Option<QDoubleSpinBox>("offsetX"), 2);
                          Option<QPushButton>("calibration")->click();
                          // The preview still shows the labels.
                          QCOMPARE(OpenPreview()->pageCount(), 3);
                          SetSpin(Option<QDoubleSpinBox>("offsetX"), 0);
                      }));
    // The calibration sheet prints on one page, with 16 words on it.
    QCOMPARE(PdfPageCount(pdfName_), 1);
    const auto words = ReadPdfWords(pdfName_);
    QCOMPARE(int(words.size()), 16);
    // Label 1's number in the middle of the first outline, moved 2 mm across.
    const PdfWord* one = FindWord(words, "1");
    QVERIFY(one);
    // The centre of the word "1" must sit in the middle of the first outline, kLeftMm + kWidthMm /
    // 2, moved 2 mm right by the offset, within 0.3 mm.
    QVERIFY2(std::abs((one->xMin + one->xMax) / 2 -
                      (report::LabelSheet::kLeftMm + report::LabelSheet::kWidthMm / 2 + 2)) < 0.3,
             qPrintable(QString::number(one->xMin)));
    const QImage page = RenderPdfPage(pdfName_, 1, 100);
    QVERIFY(!page.isNull());
    if (!qEnvironmentVariableIsEmpty("PRINT_SHOTS"))
        page.save(qEnvironmentVariable("PRINT_SHOTS") + "/calibration-page.png");
    QVERIFY(boxes_.isEmpty());
}

int main(int argc, char** argv)
{
    // The options are remembered in the user's settings: this test keeps its own.
    QTemporaryDir config;
    // Set before QApplication exists, so settings on Unix are written under the temporary folder,
    // which lasts until main returns.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    TestPrintOptions test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_print_options.moc"
