// Excel workbooks from the contacts command, read back by another program (python3-openpyxl):
// Korean headers, every value a text cell with its leading zeros, empty cells left empty,
// columns wide enough to read.
#include "processsupport.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using testsupport::RunProcess;

namespace {

testsupport::Run Contacts(const QStringList& args)
{
    return RunProcess(QStringLiteral(BINARY_DIR "/contacts"), args);
}

// Debian's own Python, where its python3-openpyxl is (another python3 may come first on the
// PATH).
// The first sheet as openpyxl reads it: per row, per cell, its type and value; and the widths.
const char* kReadBack = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = [[{"type": c.data_type, "value": c.value} for c in row] for row in ws.iter_rows()]
widths = [ws.column_dimensions[l].width for l in "ABCDEFG"]
print(json.dumps({"sheets": len(wb.worksheets), "rows": rows, "widths": widths}, ensure_ascii=False))
)";

}  // namespace

class TestContactsXlsx : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void exportReadBackByOpenpyxl()
    {
        const QString book = dir_.filePath("address.db");
        const std::vector<QStringList> rows = {
            {"가족", "김철수", "02-123-4567", "010-1234-5678", "06236", "서울특별시 강남구 테헤란로 123", "10층"},
            {"", "Kim", "", "01012345678", "00123", "", ""},
            {"회사", "박민수", "0312345678", "", "1.50", "=SUM(A1)", "3"},
        };
        testsupport::MakeBook(book, rows);
        const QString out = dir_.filePath("목록.xlsx");
        const testsupport::Run r = Contacts({"export", "xlsx", book, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out.trimmed(), QStringLiteral("exported 3 entries to ") + out);

        testsupport::WriteFile(dir_.filePath("read.py"), kReadBack);
        const testsupport::Run py = RunProcess("/usr/bin/python3", {dir_.filePath("read.py"), out});
        QVERIFY2(py.code == 0, qPrintable(py.err));
        const QJsonObject sheet = QJsonDocument::fromJson(py.out.toUtf8()).object();
        QCOMPARE(sheet["sheets"].toInt(), 1);
        const QJsonArray read = sheet["rows"].toArray();
        QCOMPARE(read.size(), 4);
        QStringList header;
        for (const QJsonValue& c : read[0].toArray())
            header << c.toObject()["value"].toString();
        QCOMPARE(header, (QStringList{"분류", "이름", "전화번호", "휴대폰", "우편번호", "주소", "상세주소"}));
        for (int r = 0; r < 3; ++r) {
            const QJsonArray cells = read[r + 1].toArray();
            QCOMPARE(cells.size(), 7);
            for (int c = 0; c < 7; ++c) {
                const QJsonObject cell = cells[c].toObject();
                const QString expected = rows[r][c];
                if (expected.isEmpty()) {
                    QVERIFY2(cell["value"].isNull(), qPrintable(QString("row %1 column %2").arg(r).arg(c)));
                } else {
                    // Text, exactly as stored: no number, no formula, every zero kept.
                    QCOMPARE(cell["type"].toString(), QStringLiteral("s"));
                    QCOMPARE(cell["value"].toString(), expected);
                }
            }
        }
        // Wide enough for the longest value of each column (Hangul counts twice), the
        // address above all.
        const QJsonArray widths = sheet["widths"].toArray();
        QVERIFY2(widths[5].toDouble() >= 30, qPrintable(QString::number(widths[5].toDouble())));
        QVERIFY(widths[3].toDouble() >= 13);
        for (const QJsonValue& w : widths)
            QVERIFY(w.toDouble() >= 6);
    }

    // A workbook of another program imported by the command as a CSV file would be: the first
    // sheet, its header mapped, an empty row skipped, the second sheet passed over; and what
    // the command exports comes back unchanged.
    void importWorkbookOfAnotherProgram()
    {
        const QString workbook = dir_.filePath("받은 목록.xlsx");
        testsupport::WriteFile(dir_.filePath("make.py"), R"(
import datetime, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["그룹", "이름", "핸드폰", "전화", "우편번호", "주소", "상세주소", "등록일"])
ws.append(["친구", "홍길동", "010-9876-5432", "02-555-0101", "06236", "서울특별시 강남구", None, datetime.date(2024, 3, 1)])
ws.append([None, None, None, None, None, None, None, None])
ws.append(["회사", "Kim Minsu", 1098765432, None, 4524, "서울특별시 중구 세종대로", "2층", None])
other = wb.create_sheet("두번째")
other.append(["이름"])
other.append(["들어오면 안 됨"])
wb.save(sys.argv[1])
)");
        const testsupport::Run made = RunProcess("/usr/bin/python3", {dir_.filePath("make.py"), workbook});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        const QString book = dir_.filePath("import.db");
        testsupport::MakeBook(book, {});
        const testsupport::Run r = Contacts({"import", workbook, book});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // A number cell comes in as Excel shows it; the import's tidying then gives a mobile
        // number whose leading zero Excel dropped its domestic form back.
        QCOMPARE(testsupport::Dump(book),
                 (QStringList{"1|친구|홍길동|02-555-0101|010-9876-5432|06236|서울특별시 강남구|",
                              "2|회사|Kim Minsu||010-9876-5432|4524|서울특별시 중구 세종대로|2층"}));

        // Out and in again: the same seven values.
        const QString out = dir_.filePath("again.xlsx");
        QCOMPARE(Contacts({"export", "xlsx", book, out}).code, 0);
        const QString back = dir_.filePath("back.db");
        testsupport::MakeBook(back, {});
        QCOMPARE(Contacts({"import", out, back}).code, 0);
        QCOMPARE(testsupport::Dump(back), testsupport::Dump(book));
    }

    // An export to an existing workbook replaces it whole; an unwritable place is an error and
    // leaves nothing behind.
    void exportReplacesOrFails()
    {
        const QString book = dir_.filePath("one.db");
        testsupport::MakeBook(book, {{"친구", "홍길동", "", "", "", "", ""}});
        const QString out = dir_.filePath("again.xlsx");
        testsupport::WriteFile(out, "old");
        QCOMPARE(Contacts({"export", "xlsx", book, out}).code, 0);
        QVERIFY(testsupport::ReadFile(out).startsWith("PK"));
        const testsupport::Run r = Contacts({"export", "xlsx", book, dir_.filePath("missing/x.xlsx")});
        QCOMPARE(r.code, 1);
        QVERIFY(!QFileInfo::exists(dir_.filePath("missing")));
    }
};

QTEST_GUILESS_MAIN(TestContactsXlsx)
#include "test_contacts_xlsx.moc"
