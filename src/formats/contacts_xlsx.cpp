/*
 * Reads the first worksheet of an Excel workbook as rows of cell text, and writes entries as a
 * one-sheet workbook. Reading goes from the ZIP package through workbook.xml and its relationships
 * to the first sheet. Shared strings and date styles are loaded first, so each cell becomes the
 * text Excel would show; the rows then go through ReadRows, the same mapping the CSV files use.
 * Read errors are thrown as EError and turned into one reject by ReadXlsx, while write errors are
 * thrown to the caller.
 */
#include "formats/contacts_xlsx.h"

#include "error.h"
#include "formats/archive.h"
#include "formats/contacts_csv.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace Contacts {

namespace {

constexpr double kMinWidth = 6;
// The byte limit given to ReadAll for each part taken from the package.
constexpr qint64 kPartLimit = qint64(512) << 20;  // no sheet of contacts comes near
constexpr double kMaxWidth = 60;                  // a longer text wraps to the next cell's border, still whole

// The same headers as the CSV export, read back by the same mapping.
const char* const kHeaders[] = {"분류", "이름", "전화번호", "휴대폰", "우편번호", "주소", "상세주소"};

// Characters in these ranges count two columns wide in ColumnWidthFor; all others count one.
bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

[[noreturn]] void Fail(const QString& path, lxw_error error)
{
    throw EError(QStringLiteral("Cannot write \"") + path + QStringLiteral("\": ") +
                 QString::fromUtf8(lxw_strerror(error)));
}

// ---- Reading -------------------------------------------------------------------------------

[[noreturn]] void Unreadable(const QString& part, const QString& why)
{
    // Every read failure ends here; ReadXlsx catches the EError, so a bad workbook becomes one
    // reject with this message as its detail.
    throw EError(QStringLiteral("Excel 통합 문서를 읽을 수 없습니다 (%1: %2)").arg(part, why));
}

QByteArray Need(const WorkbookPart& part, const QString& name)
{
    std::optional<QByteArray> bytes = part(name);
    if (!bytes)
        Unreadable(name, QStringLiteral("없습니다"));
    return *bytes;
}

void CheckXml(const QXmlStreamReader& xml, const QString& name)
{
    if (xml.hasError())
        Unreadable(name, xml.errorString());
}

// Where the first sheet lies: the first <sheet> of the workbook, through its relationship.
QString FirstSheetPart(const WorkbookPart& part)
{
    const QString workbook = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader xml(Need(part, workbook));
    QString id;
    while (!xml.atEnd()) {
        xml.readNext();
        // Only the first <sheet> counts. Its r:id is looked for under the literal prefix r first,
        // then by the relationships namespace, for a workbook that binds that namespace to another
        // prefix.
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == QLatin1String("id") && a.prefix() == QLatin1String("r"))
                    id = a.value().toString();
            if (id.isEmpty())
                id = xml.attributes()
                         .value(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                                QStringLiteral("id"))
                         .toString();
            break;
        }
    }
    CheckXml(xml, workbook);
    if (id.isEmpty())
        Unreadable(workbook, QStringLiteral("시트가 없습니다"));
    const QString relsName = QStringLiteral("xl/_rels/workbook.xml.rels");
    QXmlStreamReader rels(Need(part, relsName));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship") &&
            rels.attributes().value(QStringLiteral("Id")) == id) {
            // Takes the Relationship whose Id matches: Target "worksheets/sheet1.xml" and
            // "/xl/worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml".
            QString target = rels.attributes().value(QStringLiteral("Target")).toString();
            // Relative to xl/, or from the package's root when it starts with '/'.
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    CheckXml(rels, relsName);
    Unreadable(relsName, QStringLiteral("첫 시트를 찾을 수 없습니다"));
}

// The text of the element the reader stands on, its phonetic guides (<rPh>) left out.
QString ItemText(QXmlStreamReader& xml)
{
    QString text;
    // depth counts the open elements, starting from the one the reader stood on. readElementText
    // consumes a <t> with its end tag, so that start is taken back at once, and the loop stops at
    // the first element's end tag.
    int depth = 1;
    bool phonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Text inside <rPh> is skipped until its end tag. Runs are joined, so
            // <r><t>김</t></r><r><t>철수</t></r> reads "김철수".
            if (xml.name() == QLatin1String("rPh"))
                phonetic = true;
            else if (xml.name() == QLatin1String("t") && !phonetic)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements), --depth;
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                phonetic = false;
        }
    }
    return text;
}

QStringList SharedStrings(const WorkbookPart& part)
{
    QStringList strings;
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    const std::optional<QByteArray> bytes = part(name);
    if (!bytes)
        return strings;  // a workbook of numbers only has none
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // Shared string i is the i-th <si> of the part, which is how the cells' indexes count
        // them.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << ItemText(xml);
    }
    CheckXml(xml, name);
    return strings;
}

// Which cell styles show a number as a date: Excel's built-in date formats and custom ones
// made of date letters.
QSet<int> DateStyles(const WorkbookPart& part)
{
    QSet<int> dates;
    const QString name = QStringLiteral("xl/styles.xml");
    const std::optional<QByteArray> bytes = part(name);
    if (!bytes)
        return dates;
    // Built-in number format ids that show dates; custom formats are added below.
    QSet<int> dateFormats = {14, 15, 16, 17, 22, 27, 30, 36, 45, 46, 47, 50, 57};
    QXmlStreamReader xml(*bytes);
    bool inCellXfs = false;
    int style = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // The reading makes one pass, so a custom format counts only if its <numFmt> comes before
        // the cellXfs that use it.
        if (xml.isStartElement() && xml.name() == QLatin1String("numFmt")) {
            QString code = xml.attributes().value(QStringLiteral("formatCode")).toString();
            // Escaped characters, quoted text and bracketed sections are removed first, so
            // "[Red]0.00" leaves "0.00", not a date. "yyyy-mm-dd" has y, and "mm:ss" has m with no
            // 0, so both count as dates.
            code.remove(QRegularExpression(QStringLiteral(R"(\\.|"[^"]*"|\[[^\]]*\])")));
            if (code.contains(QRegularExpression(QStringLiteral("[yYdD]"))) ||
                (code.contains(QLatin1Char('m')) && !code.contains(QLatin1Char('0'))))
                dateFormats.insert(xml.attributes().value(QStringLiteral("numFmtId")).toInt());
        } else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
            // A cell's s attribute is the position of its xf within cellXfs, counted from 0; xf
            // elements elsewhere, such as in cellStyleXfs, are not counted.
            if (dateFormats.contains(xml.attributes().value(QStringLiteral("numFmtId")).toInt()))
                dates.insert(style);
            ++style;
        }
    }
    CheckXml(xml, name);
    return dates;
}

// A number as a General cell shows it: whole numbers without a decimal point, others with up
// to 15 significant digits, never in the locale's way.
QString NumberText(const QString& stored)
{
    bool ok = false;
    const double v = stored.toDouble(&ok);
    if (!ok)
        return stored;
    // Whole values below 1e15 print without a point, so "3.0" gives "3". Other values use up to 15
    // significant digits, and stored text that is not a number comes back unchanged.
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QString DateText(const QString& stored)
{
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    // Values that are not numbers, or are below 1, are shown as numbers. Serial 1 gives 1899-12-30
    // plus 2 days, which is 1900-01-01; serial 61 gives plus 61, which is 1900-03-01. The
    // fraction, the time of day, is dropped.
    if (!ok || serial < 1)
        return NumberText(stored);
    // Day 1 is 1900-01-01, and Excel counts a 29 February 1900 that never was.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(serial)) - (serial < 61 ? -1 : 0));
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// "BC12" -> 54 (0-based column); -1 when the reference has no letters.
int ColumnOf(QStringView reference)
{
    int column = 0, letters = 0;
    for (const QChar c : reference) {
        // Only uppercase letters count; the row digits end the loop.
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        ++letters;
    }
    // Letters count in base 26 from 1, so A is 1 and the result is made 0-based: "A1" gives 0.
    return letters ? column - 1 : -1;
}

}  // namespace

std::vector<QStringList> ReadFirstSheet(const WorkbookPart& part)
{
    const QString sheetName = FirstSheetPart(part);
    const QStringList strings = SharedStrings(part);
    const QSet<int> dateStyles = DateStyles(part);
    QXmlStreamReader xml(Need(part, sheetName));
    std::vector<QStringList> rows;
    QStringList* row = nullptr;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QStringLiteral("r")).toInt();
            // Row r is 1-based in the sheet, and a row without r goes after the last one kept.
            // Rows the sheet skips stay as empty lists.
            const size_t index = r > 0 ? size_t(r - 1) : rows.size();
            // A row number above 1,000,001 stops the reading before rows is resized to reach it.
            if (index > 1000000)
                Unreadable(sheetName, QStringLiteral("행 번호가 너무 큽니다"));
            if (rows.size() <= index)
                rows.resize(index + 1);
            row = &rows[index];
            nextColumn = 0;
        } else if (xml.name() == QLatin1String("c") && row) {
            const QXmlStreamAttributes a = xml.attributes();
            int column = ColumnOf(a.value(QStringLiteral("r")));
            // A cell without a usable reference goes just after the previous cell of its row.
            if (column < 0)
                column = nextColumn;
            // 16383 is the last column index an xlsx sheet has (XFD).
            if (column > 16383)
                Unreadable(sheetName, QStringLiteral("열 번호가 너무 큽니다"));
            nextColumn = column + 1;
            const QString type = a.value(QStringLiteral("t")).toString();
            const int style = a.value(QStringLiteral("s")).toInt();
            QString value;
            if (type == QLatin1String("inlineStr")) {
                // Both loops read the cell's children up to its end tag, so the outer loop resumes
                // after the cell.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("is"))
                        value = ItemText(xml);
                    else
                        xml.skipCurrentElement();
                }
            } else {
                QString stored;
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("v"))
                        stored = xml.readElementText();
                    else
                        xml.skipCurrentElement();
                }
                // By type: s is an index into the shared strings (out of range reads empty), b is
                // a boolean, str and e are text as stored, and no type means a number shown as a
                // date or as General.
                if (type == QLatin1String("s")) {
                    const int i = stored.toInt();
                    value = i >= 0 && i < strings.size() ? strings[i] : QString();
                } else if (type == QLatin1String("b")) {
                    value = stored == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    value = stored;
                } else if (!stored.isEmpty()) {
                    value = dateStyles.contains(style) ? DateText(stored) : NumberText(stored);
                }
            }
            // The row is padded with empty cells up to this column, and a later cell in the same
            // column overwrites this one.
            while (row->size() <= column)
                row->append(QString());
            (*row)[column] = value;
        }
    }
    CheckXml(xml, sheetName);
    return rows;
}

void ReadXlsx(QByteArray bytes, FileResult& result)
{
    try {
        // The parts of the package that a sheet's cells need, read through the one ZIP reader.
        QHash<QString, QByteArray> parts;
        {
            // The reader is scoped so it is gone before parsing begins. Only .xml and .rels files
            // under xl/ are kept, which covers every part the parse asks for.
            ArchiveReader zip(std::move(bytes), result.file);
            while (zip.Next()) {
                const ArchiveEntry& entry = zip.Entry();
                if (!entry.folder && entry.name.startsWith(QLatin1String("xl/")) &&
                    (entry.name.endsWith(QLatin1String(".xml")) || entry.name.endsWith(QLatin1String(".rels"))))
                    parts.insert(entry.name, zip.ReadAll(kPartLimit));
            }
        }
        const std::vector<QStringList> rows =
            ReadFirstSheet([&parts](const QString& name) -> std::optional<QByteArray> {
                const auto it = parts.constFind(name);
                if (it == parts.constEnd())
                    return std::nullopt;
                return *it;
            });
        // ReadRows runs only after the whole sheet is read, so a failure anywhere leaves no
        // records, only the reject.
        ReadRows(rows, result);
    } catch (const EError& e) {
        // Any EError thrown while reading becomes one whole-file reject with its message as the
        // detail.
        result.rejects.push_back({result.file, 0, Fault::Unreadable, e.Message()});
    }
}

// Width in display columns: "김철수" gives 6 and "Kim" gives 3. toUcs4 makes a surrogate pair count
// as one character.
double ColumnWidthFor(const QString& text)
{
    double width = 0;
    for (const char32_t c : text.toUcs4())
        width += IsWide(c) ? 2 : 1;
    return width;
}

void WriteXlsx(const std::vector<ContactValues>& entries, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(name.constData());
    if (!book)
        throw EError(QStringLiteral("Cannot write \"") + path + QStringLiteral("\""));
    lxw_worksheet* sheet = workbook_add_worksheet(book, "주소록");
    // Text cells formatted as text ("@"): a value typed over one in Excel stays text too.
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format* header = workbook_add_format(book);
    format_set_num_format(header, "@");
    format_set_bold(header);

    double widths[7];
    for (int c = 0; c < 7; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), kHeaders[c], header);
        // Header widths start two wider because of the bold text: "분류" gives 6 and "상세주소" gives
        // 10.
        widths[c] = ColumnWidthFor(QString::fromUtf8(kHeaders[c])) + 2;  // bold, and room
    }
    lxw_row_t row = 1;
    for (const ContactValues& e : entries) {
        const QString* values[] = {&e.unit, &e.name, &e.tel, &e.cell, &e.zip, &e.address1, &e.address2};
        for (int c = 0; c < 7; ++c) {
            // An empty value leaves the cell empty, as the user left it.
            if (values[c]->isEmpty())
                continue;
            const QByteArray utf8 = values[c]->toUtf8();
            const lxw_error rc = worksheet_write_string(sheet, row, lxw_col_t(c), utf8.constData(), text);
            if (rc != LXW_NO_ERROR) {
                // The book is closed before throwing, since workbook_close is what releases it.
                workbook_close(book);
                Fail(path, rc);
            }
            // Each column's width becomes its widest value plus one, and is clamped to
            // kMinWidth..kMaxWidth afterwards.
            widths[c] = std::max(widths[c], ColumnWidthFor(*values[c]) + 1);
        }
        ++row;
    }
    // The text format is set on whole columns, so cells left empty or typed later are text too.
    for (int c = 0; c < 7; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(widths[c], kMinWidth, kMaxWidth), text);
    // The header stays in view while the list scrolls.
    worksheet_freeze_panes(sheet, 1, 0);
    // The file is only written at close, and a failure there throws.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR)
        Fail(path, rc);
}

}  // namespace Contacts
