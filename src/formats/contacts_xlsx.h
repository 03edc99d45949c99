#pragma once
// Contacts as an Excel workbook (.xlsx): one sheet, Korean headers in the first row, every value
// a text cell, so that Excel keeps a postal code's and a telephone number's leading zeros.
#include "formats/contact_values.h"

#include <QString>
#include <vector>

namespace Contacts {

// Writes entries as a workbook into the file at path (created or truncated). An error, with the
// writer's reason, when it cannot be written.
void WriteXlsx(const std::vector<ContactValues>& entries, const QString& path);

// How wide a column must be, in Excel's character widths, to show text whole: Hangul and other
// wide characters count twice.
double ColumnWidthFor(const QString& text);

}  // namespace Contacts
