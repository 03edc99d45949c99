/*
 * Moves contacts between files and the address book. Import reads each file with ReadFile and
 * totals its records, rejects and warnings. It gives each record the optional category and
 * domestic phone numbers, then passes the entries of every file together to
 * AddressStore::InsertEntries, which fills in the added and duplicate counts. ReportTotals and
 * ReportSummaryKorean only format such a report. Export first refuses a target holding an SQLite
 * database, then reads the whole book into ContactValues. It writes them as XLSX through a
 * FileReplacement, or as vCard or CSV through QSaveFile, and returns the count.
 */
#include "exchange/contacts_exchange.h"

#include "formats/contacts_xlsx.h"
#include "formats/telephone.h"
#include "store/file_replacement.h"

#include "store/paths.h"

#include <QFile>
#include <QSaveFile>

namespace Contacts {

ContactValues EntryValues(const AddressEntry& e)
{
    // Field order here and in EntryOf must match the ContactValues layout.
    return {e.unit, e.name, e.tel, e.cell, e.zip, e.address1, e.address2};
}

AddressEntry EntryOf(ContactValues v)
{
    // An empty num is left for the store to assign.
    return {QString(),         std::move(v.unit), std::move(v.name),     std::move(v.tel),
            std::move(v.cell), std::move(v.zip),  std::move(v.address1), std::move(v.address2)};
}

ImportReport Import(const QStringList& files, const std::optional<QString>& category, bool dryRun)
{
    ImportReport report;
    report.dryRun = dryRun;
    std::vector<AddressEntry> entries;
    for (const QString& path : files) {
        FileResult file = ReadFile(path);
        report.read += int(file.records.size());
        for (const Reject& r : file.rejects) {
            // Reject lines of 0 or less stand for a whole file that could not be read, so they
            // count as rejects but not as entries read.
            if (r.line > 0)  // a card or a row; a file that could not be read is no entry read
                ++report.read;
            report.rejects.push_back(r);
        }
        report.warnings.insert(report.warnings.end(), file.warnings.begin(), file.warnings.end());
        entries.reserve(entries.size() + file.records.size());
        for (Record& r : file.records) {
            // The category overwrites whatever unit the file gave, before conversion, so duplicate
            // checks see the final value.
            if (category)
                r.entry.unit = *category;
            AddressEntry entry = EntryOf(r.entry);
            // Numbers from phones and Google come as +82 10-…: kept as Koreans write them.
            entry.tel = Telephone::Domestic(entry.tel);
            entry.cell = Telephone::Domestic(entry.cell);
            entries.push_back(std::move(entry));
        }
        report.files.push_back(std::move(file));
    }
    // A dry run passes through unchanged, and added then counts what would have been added.
    const AddressStore::InsertResult inserted = AddressStore::InsertEntries(entries, dryRun);
    report.added = inserted.added;
    report.duplicates = inserted.duplicates;
    return report;
}

QString ReportTotals(const ImportReport& report)
{
    return QStringLiteral("read %1, %2 %3, skipped as duplicates %4, rejected %5")
        .arg(report.read)
        .arg(report.dryRun ? QStringLiteral("would add") : QStringLiteral("added"))
        .arg(report.added)
        .arg(report.duplicates)
        .arg(report.Rejected());
}

QString ReportSummaryKorean(const ImportReport& report)
{
    QString text = QStringLiteral("가져오기를 마쳤습니다.\n읽음 %1건, 추가 %2건, 중복으로 건너뜀 %3건, 거부 %4건")
                       .arg(report.read)
                       .arg(report.added)
                       .arg(report.duplicates)
                       .arg(report.Rejected());
    // At most ten rejects and ten warnings are listed. For example, 13 rejects show ten lines and
    // then "외 3건".
    constexpr int kShown = 10;
    if (!report.rejects.empty()) {
        text += QStringLiteral("\n\n거부된 항목:");
        for (int i = 0; i < report.Rejected() && i < kShown; ++i)
            text += QLatin1Char('\n') + RejectLineKorean(report.rejects[size_t(i)]);
        if (report.Rejected() > kShown)
            text += QStringLiteral("\n외 %1건").arg(report.Rejected() - kShown);
    }
    if (!report.warnings.empty()) {
        const int warnings = int(report.warnings.size());
        text += QStringLiteral("\n\n건너뛴 줄 (카드는 가져왔습니다):");
        for (int i = 0; i < warnings && i < kShown; ++i)
            text += QLatin1Char('\n') + RejectLineKorean(report.warnings[size_t(i)]);
        if (warnings > kShown)
            text += QStringLiteral("\n외 %1건").arg(warnings - kShown);
    }
    return text;
}

int Export(Format format, const QString& out)
{
    // An export never overwrites a database, the address book least of all.
    QFile existing(out);
    // The first 16 bytes are compared with the SQLite file header. A target that cannot be opened
    // for reading, such as a new path, passes the check.
    if (existing.open(QIODevice::ReadOnly) && existing.read(16) == QByteArray("SQLite format 3\0", 16))
        throw EError(QStringLiteral("\"") + out + QStringLiteral("\" is a database; it is not overwritten"));
    existing.close();

    std::vector<ContactValues> entries;
    {
        const AddressList book = AddressStore::ListAll();
        entries.reserve(book.size());
        for (const AddressEntry& e : book)
            entries.push_back(EntryValues(e));
    }
    if (format == Format::Xlsx) {
        // The workbook is written beside out and renamed over it only once complete.
        FileReplacement replacement(out, QStringLiteral("Cannot write \"") + out + QStringLiteral("\": "));
        WriteXlsx(entries, replacement.Path());
        replacement.Commit();
        return int(entries.size());
    }
    const QByteArray bytes = format == Format::VCard ? WriteVCard(entries) : WriteCsv(entries);
    QSaveFile file(out);
    // QSaveFile writes to a separate file and replaces out only on commit. A short write or failed
    // commit leaves out as it was, and the error carries errorString.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EError(QStringLiteral("Cannot write \"") + out + QStringLiteral("\": ") + file.errorString());
    return int(entries.size());
}

}  // namespace Contacts
