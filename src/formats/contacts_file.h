#pragma once
// Contacts files: vCard (2.1, 3.0, 4.0) and CSV files read into the seven values of an entry,
// and entries written as vCard 3.0 or as CSV for Excel. What a file is is told from its content.
// Nothing here knows the address book: importing into it and exporting from it is
// exchange/contacts_exchange.h.
#include "formats/contact_values.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace Contacts {

// Why a file, a card or a row was not taken (or, for NotAProperty, what was skipped).
enum class Fault {
    Unreadable,      // the file cannot be opened or read; detail: the system's reason
    NotText,         // neither UTF-8 nor CP949, or UTF-16
    NoKnownColumn,   // a CSV header line naming nothing we know
    UnclosedQuote,   // a CSV field whose quote is never closed
    CardNotEnded,    // BEGIN:VCARD without its END:VCARD
    OutsideCard,     // text in a vCard file that belongs to no card
    NotAProperty,    // a line inside a card without NAME:VALUE: skipped, the card kept
    BadEncoding,     // quoted-printable or charset that cannot be decoded; detail names it
    NoNameNoNumber,  // nothing to make an entry of
};

struct Reject {
    QString file;  // as given
    int line = 0;  // 1-based line where the card or row starts (0: the file as a whole)
    Fault fault = Fault::Unreadable;
    QString detail;
};
QString FaultText(Fault fault);        // English, for the command
QString FaultTextKorean(Fault fault);  // for the program's summary
QString RejectLine(const Reject& r);   // "file:line: reason[: detail]"
QString RejectLineKorean(const Reject& r);

struct Record {
    ContactValues entry;
    int line = 0;
};

struct FileResult {
    QString file;
    QString kind;      // "vCard" or "CSV"
    QString encoding;  // "UTF-8", "UTF-8 with BOM", "UTF-16", "CP949"
    std::vector<Record> records;
    std::vector<Reject> rejects;
    std::vector<Reject> warnings;  // lines skipped in cards that were read all the same
    int Read() const { return int(records.size() + rejects.size()); }
};

// Reads one file of either kind; the kind is told from its content. Never throws for a fault
// of the file: every fault is a reject.
FileResult ReadFile(const QString& path);
// The same for bytes already in memory (name is used in the rejects).
FileResult ReadBytes(QByteArray bytes, const QString& name);
// Adds a record read from a card or row, or the reject when it holds no name (nor organisation)
// and no telephone number.
void TakeRecord(FileResult& result, ContactValues entry, int line);

// Entries as vCard 3.0 in UTF-8 (see VCard::NewCard), and as CSV in UTF-8 with a BOM and
// Korean headers.
QByteArray WriteVCard(const std::vector<ContactValues>& entries);
QByteArray WriteCsv(const std::vector<ContactValues>& entries);

enum class Format { VCard, Csv, Xlsx };
// Format by the file name's extension (.vcf/.vcard, .csv/.txt, .xlsx); nullopt when none.
std::optional<Format> FormatOf(const QString& path);

}  // namespace Contacts
