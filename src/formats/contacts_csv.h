#pragma once
// Contacts sheets: CSV and tab-separated files of Google (both layouts), Outlook (English and
// Korean), Naver and plain Korean Excel sheets, their columns told by their headers; and the
// book written as CSV for Excel (UTF-8 with a BOM, Korean headers).
#include "formats/contacts_file.h"

#include <QStringList>

namespace Contacts {

// Reads the records of text (a whole decoded file) into result.
void ReadCsv(const QString& text, FileResult& result);
// The same mapping over rows already split into cells (an Excel sheet): the first row is the
// header; rows are numbered from 1 in the rejects.
void ReadRows(const std::vector<QStringList>& rows, FileResult& result);
QByteArray WriteCsv(const std::vector<ContactValues>& entries);

}  // namespace Contacts
