// The copy of the book into address_backup.db (AddressStore::BackupDatabase), with the checks
// that keep a damaged file or a file that is no address book from replacing a good backup, and
// the messages of those refusals.
#include "store/address_store.h"

#include "store/file_replacement.h"
#include "store/paths.h"
#include "store/sqlite_layer.h"

#include <QFileInfo>

namespace {

// How long a backup waits for another program's lock on the book before it gives up.
constexpr int kBackupLockWait = 2000;  // milliseconds

// The columns a file must have to be taken for an address book.
const char* const kBookColumns[] = {"num", "unit", "name", "tel", "cell", "zip", "address1", "address2"};

// A backup refused, with what was found.
ESQLiteException Refused(bool previousKept, const QString& finding)
{
    return ESQLiteException(QStringLiteral("Backup not made: ") + QLatin1String(kBookFileName) +
                            QStringLiteral(" looks damaged or is not an address book.\r") +
                            (previousKept ? QStringLiteral("The previous backup was kept.\r")
                                          : QStringLiteral("No backup was written.\r")) +
                            finding);
}

// Why the open file db is not a sound address book, or empty text when it is one.
QString AddressBookProblem(TSQLiteDatabase& db)
{
    const QString check = db.QuickCheck();
    if (!check.isEmpty())
        return QStringLiteral("SQLite's check found: ") + check;
    TSQLiteTable columns = db.Query(QStringLiteral("PRAGMA table_info(ADDRESS_LIST)"));
    if (columns.RowCount() == 0)
        return QStringLiteral("It has no table ADDRESS_LIST.");
    QStringList missing;
    for (const char* column : kBookColumns)
        missing << QLatin1String(column);
    for (; !columns.Eof(); columns.Next()) {
        const QString name = columns.FieldAsString(QStringLiteral("name"));
        missing.removeIf([&](const QString& column) { return column.compare(name, Qt::CaseInsensitive) == 0; });
    }
    if (!missing.isEmpty())
        return QStringLiteral("Its table ADDRESS_LIST has no column ") + missing.join(QStringLiteral(", ")) +
               QLatin1Char('.');
    return {};
}

}  // namespace

bool AddressStore::BackupDatabase()
{
    const QString source = BookFilePath();
    const QString target = BackupFilePath();
    if (!QFileInfo::exists(source))
        return false;
    const bool hadBackup = QFileInfo::exists(target);
    TSQLiteDatabase from(source, TSQLiteDatabase::OpenMode::ExistingOnly);
    // Another program writing the book holds it for a commit at a time: wait that out, briefly.
    from.WaitForLocks(kBackupLockWait);

    // The copy is made and checked beside the old backup, which it replaces only when whole
    // and on disk; until then address_backup.db stays the previous backup, on its own.
    FileReplacement replacement(target, SQLiteError(SQLiteFailure::Backup).Message() + QStringLiteral(": "));
    TSQLiteDatabase copy(replacement.Path(), TSQLiteDatabase::OpenMode::ExistingOnly);
    copy.Query(QStringLiteral("PRAGMA journal_mode=OFF"));  // a scratch file until renamed
    copy.Execute(QStringLiteral("PRAGMA synchronous=OFF"));  // flushed once, by the replacement
    const TSQLiteDatabase::BackupOutcome outcome = from.BackupTo(copy);
    // The check runs on the copy: exactly the pages that would become the backup.
    const QString damage = outcome != TSQLiteDatabase::BackupOutcome::Copied
                               ? TSQLiteDatabase::BackupFindingText(outcome) + QLatin1Char('.')
                               : AddressBookProblem(copy);
    if (!damage.isEmpty())
        throw Refused(hadBackup, damage);
    copy.Close();
    replacement.Commit();
    from.Close();
    return true;
}
