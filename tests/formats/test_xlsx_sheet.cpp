// The first sheet of Excel workbooks as the contacts import reads it: workbooks written by another
// program (python3-openpyxl) with Korean headers, numbers, dates, empty cells and a second sheet
// that is passed over; inline strings, rich text and phonetic guides as Excel writes them; the
// rows mapped by their header exactly as a CSV file's are.
#include "formats/contacts_csv.h"
#include "formats/contacts_xlsx.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

namespace {

// Debian's own Python, where python3-openpyxl is (another python3 may come first on the PATH).
const char* kPython = "/usr/bin/python3";

const char* kMakeWorkbook = R"(
import datetime, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "연락처"
ws.append(["이름", "분류", "전화번호", "휴대폰", "우편번호", "주소", "상세주소", "생일", "메모"])
ws.append(["김철수", "가족", "02-123-4567", "010-1234-5678", "06236", "서울특별시 강남구 테헤란로 123", "10층", datetime.date(1990, 5, 17), None])
ws.append(["이영희", None, None, 1012345678, 6236, "경기도 수원시", None, None, 1.5])
ws.append([None, None, None, None, None, None, None, None, None])
ws.append(["박민수", "회사", "031-234-5678", None, "48058", "부산광역시 해운대구", "3", datetime.datetime(2024, 1, 2, 13, 0), True])
other = wb.create_sheet("다른 시트")
other.append(["이름", "전화번호"])
other.append(["나오면 안 됨", "000"])
wb.save(sys.argv[1])
)";

// The parts of a workbook unpacked into a folder by Python's zipfile, for the test only.
const char* kUnpack = R"(
import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
)";

Contacts::WorkbookPart FromFolder(const QString& folder)
{
    return [folder](const QString& name) -> std::optional<QByteArray> {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
}

Contacts::WorkbookPart FromTable(const QHash<QString, QByteArray>& parts)
{
    return [parts](const QString& name) -> std::optional<QByteArray> {
        if (!parts.contains(name))
            return std::nullopt;
        return parts[name];
    };
}

const QByteArray kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="첫" sheetId="3" r:id="rId7"/><sheet name="둘" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray kRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="worksheets/sheet1.xml"/><Relationship Id="rId7" Type="x" Target="/xl/worksheets/sheet9.xml"/></Relationships>)";

}  // namespace

class TestXlsxSheet : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    int Python(const char* script, const QStringList& args)
    {
        const QString path = dir_.filePath(QStringLiteral("script.py"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -1;
        f.write(script);
        f.close();
        QProcess p;
        p.start(QString::fromLatin1(kPython), QStringList{path} + args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("%s", p.readAllStandardError().constData());
            return -1;
        }
        return 0;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // A workbook as openpyxl writes it: shared strings, numbers, dates, empty cells, a second sheet.
    void workbookOfAnotherProgram()
    {
        const QString book = dir_.filePath("연락처.xlsx");
        QCOMPARE(Python(kMakeWorkbook, {book}), 0);
        const QString parts = dir_.filePath("parts");
        QCOMPARE(Python(kUnpack, {book, parts}), 0);
        const std::vector<QStringList> rows = Contacts::ReadFirstSheet(FromFolder(parts));
        QCOMPARE(rows.size(), size_t(5));
        QCOMPARE(rows[0],
                 (QStringList{"이름", "분류", "전화번호", "휴대폰", "우편번호", "주소", "상세주소", "생일", "메모"}));
        QCOMPARE(rows[1].mid(0, 8), (QStringList{"김철수", "가족", "02-123-4567", "010-1234-5678", "06236",
                                                 "서울특별시 강남구 테헤란로 123", "10층", "1990-05-17"}));
        // Numbers as the cells hold them: the zero a number cell lost is not made up.
        QCOMPARE(rows[2].value(3), QStringLiteral("1012345678"));
        QCOMPARE(rows[2].value(4), QStringLiteral("6236"));
        QCOMPARE(rows[2].value(8), QStringLiteral("1.5"));
        QVERIFY(rows[2].value(1).isEmpty() && rows[2].value(2).isEmpty());
        QCOMPARE(rows[3].join(QString()), QString());
        QCOMPARE(rows[4].value(7), QStringLiteral("2024-01-02"));
        QCOMPARE(rows[4].value(8), QStringLiteral("TRUE"));
        for (const QStringList& row : rows)
            QVERIFY(!row.contains(QStringLiteral("나오면 안 됨")));

        // Mapped by the header as a CSV file is: the empty row skipped, unknown columns ignored.
        Contacts::FileResult result;
        result.file = book;
        Contacts::ReadRows(rows, result);
        QCOMPARE(result.records.size(), size_t(3));
        QVERIFY(result.rejects.empty());
        const ContactValues kim = result.records[0].entry;
        QCOMPARE(kim, (ContactValues{"가족", "김철수", "02-123-4567", "010-1234-5678", "06236",
                                     "서울특별시 강남구 테헤란로 123", "10층"}));
        QCOMPARE(result.records[1].entry.cell, QStringLiteral("1012345678"));
        QCOMPARE(result.records[1].entry.zip, QStringLiteral("6236"));
        QCOMPARE(result.records[2].entry.name, QStringLiteral("박민수"));
        QCOMPARE(result.records[2].line, 5);
    }

    // Parts written by hand as Excel writes them: the first sheet found through its
    // relationship (an absolute target), inline strings, rich text with a phonetic guide, cells
    // without references, a formula's cached text, and rows and cells left out.
    void partsAsExcelWritesThem()
    {
        QHash<QString, QByteArray> parts;
        parts["xl/workbook.xml"] = kWorkbook;
        parts["xl/_rels/workbook.xml.rels"] = kRels;
        parts["xl/sharedStrings.xml"] =
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>이름</t></si><si><r><t>김</t></r><r><rPr><b/></rPr><t xml:space="preserve">철수 </t></r><rPh sb="0" eb="1"><t>キム</t></rPh></si><si><t>핸드폰</t></si></sst>)";
        parts["xl/worksheets/sheet9.xml"] =
            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
            R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>2</v></c></row>)"
            R"(<row r="3"><c r="A3" t="s"><v>1</v></c><c t="inlineStr"><is><t>비고</t></is></c><c r="C3" t="inlineStr"><is><r><t>010-</t></r><r><t>1234-5678</t></r></is></c></row>)"
            R"(<row r="4"><c t="inlineStr"><is><t>이몽룡</t></is></c><c t="str"><f>A1</f><v>계산</v></c><c><v>1.0E-3</v></c></row>)"
            R"(</sheetData></worksheet>)";
        parts["xl/worksheets/sheet1.xml"] = "<worksheet/>";
        const std::vector<QStringList> rows = Contacts::ReadFirstSheet(FromTable(parts));
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(rows[0], (QStringList{"이름", "", "핸드폰"}));
        QVERIFY(rows[1].isEmpty());
        QCOMPARE(rows[2], (QStringList{"김철수 ", "비고", "010-1234-5678"}));
        QCOMPARE(rows[3], (QStringList{"이몽룡", "계산", "0.001"}));
    }

    // What cannot be read says so, in Korean, naming the part.
    void brokenWorkbooks_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("named");
        QTest::newRow("no workbook part") << "xl/workbook.xml"
                                          << ""
                                          << "xl/workbook.xml";
        QTest::newRow("no sheet part") << "xl/worksheets/sheet9.xml"
                                       << ""
                                       << "xl/worksheets/sheet9.xml";
        QTest::newRow("sheet not XML") << ""
                                       << "xl/worksheets/sheet9.xml"
                                       << "xl/worksheets/sheet9.xml";
        QTest::newRow("shared strings not XML") << ""
                                                << "xl/sharedStrings.xml"
                                                << "xl/sharedStrings.xml";
    }
    void brokenWorkbooks()
    {
        QFETCH(QString, missing);
        QFETCH(QString, broken);
        QFETCH(QString, named);
        QHash<QString, QByteArray> parts;
        parts["xl/workbook.xml"] = kWorkbook;
        parts["xl/_rels/workbook.xml.rels"] = kRels;
        parts["xl/sharedStrings.xml"] = "<sst><si><t>a</t></si></sst>";
        parts["xl/worksheets/sheet9.xml"] =
            "<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
        parts.remove(missing);
        if (!broken.isEmpty())
            parts[broken] = "<sst><si><t>a</si>";
        QString message;
        try {
            Contacts::ReadFirstSheet(FromTable(parts));
        } catch (const EError& e) {
            message = e.Message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("Excel 통합 문서를 읽을 수 없습니다 (") + named),
                 qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestXlsxSheet)
#include "test_xlsx_sheet.moc"
