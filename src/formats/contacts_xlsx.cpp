#include "formats/contacts_xlsx.h"

#include "error.h"

#include <QFile>
#include <algorithm>
#include <xlsxwriter.h>

namespace Contacts {

namespace {

constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 60;  // a longer text wraps to the next cell's border, still whole

// The same headers as the CSV export, read back by the same mapping.
const char* const kHeaders[] = {"분류", "이름", "전화번호", "휴대폰", "우편번호", "주소", "상세주소"};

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

}  // namespace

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
                workbook_close(book);
                Fail(path, rc);
            }
            widths[c] = std::max(widths[c], ColumnWidthFor(*values[c]) + 1);
        }
        ++row;
    }
    for (int c = 0; c < 7; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(widths[c], kMinWidth, kMaxWidth), text);
    // The header stays in view while the list scrolls.
    worksheet_freeze_panes(sheet, 1, 0);
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR)
        Fail(path, rc);
}

}  // namespace Contacts
