#pragma once
// Contacts as an Excel workbook (.xlsx): one sheet, Korean headers in the first row, every value
// a text cell, so that Excel keeps a postal code's and a telephone number's leading zeros.
#include "formats/contact_values.h"
#include "formats/contacts_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace Contacts {

// A part of the workbook's package by its name ("xl/workbook.xml"); nullopt when it has none.
using WorkbookPart = std::function<std::optional<QByteArray>(const QString& name)>;

// The cells of the workbook's first sheet, row by row as texts: shared and inline strings as
// written, numbers as Excel shows them in a General cell (6236, 1.5), dates as yyyy-MM-dd,
// booleans as TRUE/FALSE. Rows and cells left out of the sheet come back empty. An error (EError)
// when a part the sheet needs is missing or is not well-formed XML.
std::vector<QStringList> ReadFirstSheet(const WorkbookPart& part);

// The records of a workbook's first sheet (the bytes of the .xlsx file) into result, its first
// row the header, mapped as a CSV file's; a workbook that cannot be read is one reject.
void ReadXlsx(QByteArray bytes, FileResult& result);

// Writes entries as a workbook into the file at path (created or truncated). An error, with the
// writer's reason, when it cannot be written.
void WriteXlsx(const std::vector<ContactValues>& entries, const QString& path);

// How wide a column must be, in Excel's character widths, to show text whole: Hangul and other
// wide characters count twice.
double ColumnWidthFor(const QString& text);

}  // namespace Contacts
