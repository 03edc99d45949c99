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
