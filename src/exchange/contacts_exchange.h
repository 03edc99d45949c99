#pragma once
// Contacts files into and out of the address book: the one piece that joins the outside formats
// (formats/) to the store. Used by the command-line tool and by the main window alike.
#include "formats/contacts_file.h"
#include "store/address_store.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace Contacts {

struct ImportReport {
    std::vector<FileResult> files;
    std::vector<Reject> rejects;   // of every file, in order
    std::vector<Reject> warnings;  // of every file, in order
    int read = 0;                  // cards and rows met, rejected ones included
    int added = 0;                 // with a dry run: that would be added
    int duplicates = 0;
    bool dryRun = false;
    int Rejected() const { return int(rejects.size()); }
};

// Reads every file and adds what they hold to the book at DatabasePath() in one transaction,
// skipping duplicates. A category, when given, becomes the unit of every entry.
ImportReport Import(const QStringList& files, const std::optional<QString>& category, bool dryRun);
// The report's last line: read, added, skipped as duplicates, rejected.
QString ReportTotals(const ImportReport& report);
// The summary the program shows: totals, then the first rejects.
QString ReportSummaryKorean(const ImportReport& report);

// Writes every entry of the book at DatabasePath() into out (replaced only once it is complete).
// Refuses a target that is a database. Returns the number of entries written.
int Export(Format format, const QString& out);

// The seven values of an entry and back (num stays empty).
ContactValues EntryValues(const AddressEntry& entry);
AddressEntry EntryOf(ContactValues values);

}  // namespace Contacts
