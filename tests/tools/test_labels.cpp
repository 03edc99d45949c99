// The labels command as a user runs it: the pages the preview makes by default, the main
// window's category and search, the print options, envelopes, and its refusals, read back from
// the PDF it writes.
#include "../report/label_list.h"
#include "pdf_pages.h"
#include "processsupport.h"
#include "report/label_painter.h"
#include "report/label_report.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <tuple>

using namespace testsupport;

namespace {

// Starts the built labels program with the given arguments. The Run it returns holds the exit code
// and the captured standard output and error, which the tests read as code, out and err.
testsupport::Run RunLabels(const QStringList& args)
{
    return RunProcess(QStringLiteral(BINARY_DIR "/labels"), args);
}

// Returns the first word on the given page whose text, trimmed of surrounding blanks, equals text
// exactly, or nullptr if there is none. Page 0 is the first page. A whole line such as "이름3 님" has
// to come back from the PDF as one word to be found.
const PdfWord* FindWord(const std::vector<PdfWord>& words, const QString& text, int page = 0)
{
    for (const PdfWord& w : words)
        if (w.page == page && w.text.trimmed() == text)
            return &w;
    return nullptr;
}

// The names in the order of the labels: page by page, band by band, left before right.
QStringList Names(std::vector<PdfWord> words)
{
    // Rounding yMin puts the two labels of one band in the same row even when their tops differ by
    // a fraction, so xMin then decides left before right. Without it, a hairline difference could
    // list the right label first.
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::tuple(a.page, qRound(a.yMin), a.xMin) < std::tuple(b.page, qRound(b.yMin), b.xMin);
    });
    QStringList names;
    for (const PdfWord& w : words)
        if (w.text.startsWith("이름"))
            names << w.text;
    return names;
}

}  // namespace

class TestLabels : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The address book every run reads. It is written once in initTestCase and no test changes it.
    QString book_;
    // The same 21 entries in the order the main window lists them. Only
    // defaultsAreThePreviewsPages uses it, to paint in-process the pages the preview would make.
    LabelList list_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        book_ = Path("address.db");
        // 21 entries, every third one in 가족, the rest in 친구; the list as the main window shows it.
        std::vector<QStringList> rows;
        for (int i = 1; i <= 21; ++i) {
            // i = 3, 6, …, 21 go to 가족: seven entries, which are the category search's result and
            // the seven envelope pages.
            const QString unit = i % 3 == 0 ? "가족" : "친구";
            // The telephone is 02-(100+i)-1234, so i = 12 gives 02-112-1234. Entries 10 to 19 are
            // the only ones whose number contains 02-11, and the telephone search relies on that.
            const QString tel = QString("02-%1-1234").arg(100 + i);
            rows.push_back({unit, QString("이름%1").arg(i), tel, "010-1234-5678", QString("0%1").arg(6200 + i),
                            QString("서울특별시 강남구 테헤란로 %1").arg(i), QString("%1층").arg(i)});
            // The list entry joins address1 and the floor with a blank, while the book row keeps
            // them in two columns.
            list_.entries.push_back({QString("이름%1").arg(i), QString("0%1").arg(6200 + i),
                                     QString("서울특별시 강남구 테헤란로 %1 %1층").arg(i)});
        }
        MakeBook(book_, rows);
    }

    void defaultsAreThePreviewsPages()
    {
        const auto r = RunLabels({book_, Path("all.pdf")});
        QCOMPARE(r.code, 0);
        // The program reports how many labels it made, and all 21 entries must be counted.
        QVERIFY2(r.out.contains("21"), qPrintable(r.out));
        report::LabelReport report;
        {
            QPdfWriter writer(Path("expected.pdf"));
            // The expected pages are painted with the report code itself, so the command is
            // checked against what the preview lays out rather than against fixed coordinates. The
            // inner block destroys the writer so that expected.pdf is complete before it is read.
            report::PaintPages(report.Run(list_), report.Page, writer, "cannot paint");
        }
        const auto got = ReadPdfWords(Path("all.pdf"));
        const auto expected = ReadPdfWords(Path("expected.pdf"));
        // 21 labels take two pages.
        QCOMPARE(PdfPageCount(Path("all.pdf")), 2);
        QCOMPARE(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].text, expected[i].text);
            QCOMPARE(got[i].page, expected[i].page);
            // Words are paired in the order ReadPdfWords returns them, so text, page and position
            // must agree one by one, with positions within 0.01.
            QVERIFY(std::abs(got[i].xMin - expected[i].xMin) < 0.01 && std::abs(got[i].yMin - expected[i].yMin) < 0.01);
        }
    }

    void searches_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("names");
        // The category keeps entries whose i is divisible by 3.
        QTest::newRow("category") << QStringList{"--category", "가족"}
                                  << QStringList{"이름3", "이름6", "이름9", "이름12", "이름15", "이름18", "이름21"};
        // The keyword matches anywhere in the name, so 이름1 also finds 이름10 to 이름19, but not 이름21.
        QTest::newRow("name") << QStringList{"--keyword", "이름1"}
                              << QStringList{"이름1",  "이름10", "이름11", "이름12", "이름13", "이름14",
                                             "이름15", "이름16", "이름17", "이름18", "이름19"};
        // Both filters apply. Telephones 02-110 to 02-119 belong to entries 10–19, and of those
        // only 12, 15 and 18 are in 가족.
        QTest::newRow("telephone within a category")
            << QStringList{"--category", "가족", "--field", "tel", "--keyword", "02-11"}
            << QStringList{"이름12", "이름15", "이름18"};
        // Entry 2's address1 "테헤란로 2" does not contain "테헤란로 20", so only entry 20 is found.
        QTest::newRow("address") << QStringList{"--field", "address1", "--keyword", "테헤란로 20"}
                                 << QStringList{"이름20"};
    }

    void searches()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, names);
        // The book and the output path are appended after the options, so the two positional
        // arguments come last, as in every other run here.
        const auto r = RunLabels(args << book_ << Path("search.pdf"));
        QCOMPARE(r.code, 0);
        QCOMPARE(Names(ReadPdfWords(Path("search.pdf"))), names);
    }

    void nothingFoundGivesTheBlankRowsPage()
    {
        // As the main window lists one blank row after an empty search: "(우)" and "귀하" only.
        const auto r = RunLabels({"--keyword", "없는이름", book_, Path("none.pdf")});
        // The empty search still succeeds with exit code 0 and writes a page.
        QCOMPARE(r.code, 0);
        const auto words = ReadPdfWords(Path("none.pdf"));
        QStringList texts;
        for (const PdfWord& w : words)
            texts << w.text;
        // Nothing but the two fixed texts of one blank label may appear.
        QCOMPARE(texts, (QStringList{"(우)", "귀하"}));
    }

    void options()
    {
        // --start 5 begins at the fifth position. Positions run left then right within a band, so
        // that is the left label of the third band.
        const auto r =
            RunLabels({"--start", "5", "--offset-x", "1.5", "--offset-y", "-0.8", book_, Path("options.pdf")});
        QCOMPARE(r.code, 0);
        const auto words = ReadPdfWords(Path("options.pdf"));
        // The first entry on the third band's left label, moved 1.5 mm right and 0.8 mm up.
        const PdfWord* first = FindWord(words, "이름1");
        QVERIFY(first);
        // The expected right edge is 88.05 + 1.5 = 89.55. The expected top is 15.6 + 2 × 33.9 +
        // 19.31 − 0.8 = 101.91. The test takes 15.6 as the first band's top, 33.9 as one band's
        // height and 19.31 as the name's drop within its label, all in mm. A negative --offset-y
        // moves text up.
        QVERIFY2(std::abs(first->xMax - (88.05 + 1.5)) < 0.2, qPrintable(QString::number(first->xMax)));
        QVERIFY2(std::abs(first->yMin - (15.6 + 2 * 33.9 + 19.31 - 0.8)) < 0.3,
                 qPrintable(QString::number(first->yMin)));
        // On the first page, no word may lie above the third band's top less 1 mm (82.4), which
        // shows positions 1 to 4 are left empty.
        for (const PdfWord& w : words)
            QVERIFY2(w.page > 0 || w.yMin > 15.6 + 2 * 33.9 - 1, qPrintable(w.text));
    }

    void envelopes()
    {
        // The sender file has three lines. Only the first, the name, is checked, on the last page.
        WriteFile(Path("sender.txt"), QString("김보냄\n서울특별시 종로구 세종대로 209\n03171\n").toUtf8());
        const auto r = RunLabels({"--category", "가족", "--envelope", "220x105", "--sender-file", Path("sender.txt"),
                                  "--honorific", "님", book_, Path("envelopes.pdf")});
        QCOMPARE(r.code, 0);
        // One envelope per 가족 entry gives seven pages, numbered 0 to 6.
        QCOMPARE(PdfPageCount(Path("envelopes.pdf")), 7);
        const QSizeF size = PdfPageSizeMm(Path("envelopes.pdf"));
        QVERIFY(std::abs(size.width() - 220) < 0.5 && std::abs(size.height() - 105) < 0.5);
        const auto words = ReadPdfWords(Path("envelopes.pdf"));
        // With --honorific 님, the honorific follows the name as one word. FindWord's default page
        // 0 holds the first 가족 entry.
        QVERIFY(FindWord(words, "이름3 님"));
        QVERIFY(FindWord(words, "이름21 님", 6));
        QVERIFY(FindWord(words, "김보냄", 6));
        // No word may reach into the bottom 17 mm of the 105 mm envelope.
        for (const PdfWord& w : words)
            QVERIFY2(w.yMax <= 105 - 17, qPrintable(w.text));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Exit code 2 marks refusals of the arguments themselves. The rows with code 1 further
        // down reach a file that is missing or cannot be written.
        QTest::newRow("no arguments") << QStringList{} << 2 << "usage: labels";
        QTest::newRow("one path") << QStringList{"BOOK"} << 2 << "주소록 파일과 PDF 파일을";
        QTest::newRow("start 17") << QStringList{"--start", "17", "BOOK", "OUT"} << 2
                                  << "--start는 1에서 16까지입니다: 17";
        QTest::newRow("offset 5.1") << QStringList{"--offset-x", "5.1", "BOOK", "OUT"} << 2 << "-5.0에서 +5.0 mm까지";
        // A decimal comma is refused like an out-of-range number, with the same message.
        QTest::newRow("offset with a comma")
            << QStringList{"--offset-y", "1,5", "BOOK", "OUT"} << 2 << "-5.0에서 +5.0 mm까지";
        QTest::newRow("envelope size") << QStringList{"--envelope", "A4", "BOOK", "OUT"} << 2
                                       << "--envelope는 가로x세로 mm";
        QTest::newRow("honorific") << QStringList{"--envelope", "220x105", "--honorific", "과장님", "BOOK", "OUT"} << 2
                                   << "--honorific는 귀하, 님, 귀중 중 하나입니다: 과장님";
        // --honorific without --envelope is refused, since it belongs only to envelopes.
        QTest::newRow("honorific on labels")
            << QStringList{"--honorific", "님", "BOOK", "OUT"} << 2 << "--envelope와 함께";
        QTest::newRow("field") << QStringList{"--field", "zip", "BOOK", "OUT"} << 2 << "--field는";
        QTest::newRow("unknown option") << QStringList{"--copies", "2", "BOOK", "OUT"} << 2
                                        << "모르는 옵션입니다: --copies";
        QTest::newRow("missing book") << QStringList{"MISSING", "OUT"} << 1 << "주소록 파일이 없습니다";
        QTest::newRow("no such folder") << QStringList{"BOOK", "NOFOLDER"} << 1 << "PDF 파일을 만들지 못했습니다";
        QTest::newRow("missing sender file")
            << QStringList{"--envelope", "220x105", "--sender-file", "MISSING", "BOOK", "OUT"} << 1
            << "보내는 사람 파일을 읽지 못했습니다";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString out = Path("refused.pdf");
        // The file is removed first, so the check at the end sees only what this run did.
        QFile::remove(out);
        // BOOK, OUT, MISSING and NOFOLDER are placeholders, replaced here by paths inside dir_.
        for (QString& a : args) {
            if (a == "BOOK")
                a = book_;
            else if (a == "OUT")
                a = out;
            else if (a == "MISSING")
                a = Path("missing.db");
            else if (a == "NOFOLDER")
                a = Path("no/such/folder/out.pdf");
        }
        const auto r = RunLabels(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Every refusal, whether code 1 or 2, must leave no PDF behind.
        QVERIFY(!QFileInfo::exists(out));
    }
};

int main(int argc, char** argv)
{
    // Painting through QPdfWriter in defaultsAreThePreviewsPages needs a QGuiApplication, so this
    // test has its own main instead of the guiless one.
    QGuiApplication app(argc, argv);
    TestLabels test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_labels.moc"
