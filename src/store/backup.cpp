// The copy of the book into address_backup.db (AddressStore::BackupDatabase), with the checks
// that keep a damaged file or a file that is no address book from replacing a good backup, and
// the messages of those refusals; and the way back (AddressStore::RestoreFromBackup).
#include "store/address_store.h"

#include "store/file_replacement.h"
#include "store/paths.h"
#include "store/sqlite_layer.h"

#include <QFileInfo>

#include <functional>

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

// What a file lacks to be an address book: none (table and columns all there), the table, or the
// columns named in missing.
struct BookShape {
    bool hasTable = true;
    QStringList missing;
};
BookShape ShapeOf(TSQLiteDatabase& db)
{
    TSQLiteTable columns = db.Query(QStringLiteral("PRAGMA table_info(ADDRESS_LIST)"));
    if (columns.RowCount() == 0)
        return {false, {}};
    BookShape shape;
    for (const char* column : kBookColumns)
        shape.missing << QLatin1String(column);
    for (; !columns.Eof(); columns.Next()) {
        const QString name = columns.FieldAsString(QStringLiteral("name"));
        shape.missing.removeIf([&](const QString& column) { return column.compare(name, Qt::CaseInsensitive) == 0; });
    }
    return shape;
}

// Why the open file db is not a sound address book, or empty text when it is one.
QString AddressBookProblem(TSQLiteDatabase& db)
{
    const QString check = db.QuickCheck();
    if (!check.isEmpty())
        return QStringLiteral("SQLite's check found: ") + check;
    const BookShape shape = ShapeOf(db);
    if (!shape.hasTable)
        return QStringLiteral("It has no table ADDRESS_LIST.");
    if (!shape.missing.isEmpty())
        return QStringLiteral("Its table ADDRESS_LIST has no column ") + shape.missing.join(QStringLiteral(", ")) +
               QLatin1Char('.');
    return {};
}

// Why the open file db is no sound address book, in the user's words; empty when it is one.
QString KoreanBookProblem(TSQLiteDatabase& db)
{
    if (!db.QuickCheck().isEmpty())
        return QStringLiteral("손상되었거나 SQLite 데이터베이스가 아닌 파일입니다");
    const BookShape shape = ShapeOf(db);
    if (!shape.hasTable)
        return QStringLiteral("주소록 파일이 아닙니다 (ADDRESS_LIST 표가 없습니다)");
    if (!shape.missing.isEmpty())
        return QStringLiteral("주소록 파일이 아닙니다 (없는 열: %1)").arg(shape.missing.join(QStringLiteral(", ")));
    return {};
}

// Copies the database at from into a new file that replaces path only once whole and on disk.
// check, when given, judges the copy before it replaces anything: a non-empty answer refuses it.
void CopyOver(const QString& from, const QString& path, const QString& failure,
              const std::function<QString(TSQLiteDatabase&)>& check = {})
{
    TSQLiteDatabase source(from, TSQLiteDatabase::OpenMode::ExistingOnly);
    source.WaitForLocks(kBackupLockWait);
    FileReplacement replacement(path, failure);
    TSQLiteDatabase copy(replacement.Path(), TSQLiteDatabase::OpenMode::ExistingOnly);
    copy.Query(QStringLiteral("PRAGMA journal_mode=OFF"));   // a scratch file until renamed
    copy.Execute(QStringLiteral("PRAGMA synchronous=OFF"));  // flushed once, by the replacement
    const TSQLiteDatabase::BackupOutcome outcome = source.BackupTo(copy);
    if (outcome != TSQLiteDatabase::BackupOutcome::Copied)
        throw EError(failure + TSQLiteDatabase::BackupFindingText(outcome) + QStringLiteral(": ") + from);
    if (check) {
        const QString problem = check(copy);
        if (!problem.isEmpty())
            throw EError(problem + QStringLiteral(": ") + from);
    }
    copy.Close();
    replacement.Commit();
}

}  // namespace

AddressStore::BookFacts AddressStore::ExamineBook(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw EError(QStringLiteral("파일이 없습니다: ") + path);
    TSQLiteDatabase db(path, TSQLiteDatabase::OpenMode::ExistingOnly);
    const QString problem = KoreanBookProblem(db);
    if (!problem.isEmpty())
        throw EError(problem + QStringLiteral(": ") + path);
    const TSQLiteTable count = db.Query(QStringLiteral("select count(*) as entries from ADDRESS_LIST"));
    db.Close();
    return {QFileInfo(path).lastModified(), count.FieldAsString(QStringLiteral("entries")).toInt()};
}

void AddressStore::RestoreFromBackup()
{
    const QString book = BookFilePath();
    const QString backup = BackupFilePath();
    const QString before = ExeFolder() + QStringLiteral("address_before_restore.db");
    const QString failure = QStringLiteral("백업에서 되돌리지 못했습니다: ");
    ExamineBook(backup);
    // The book as it is now, kept first: a restore can itself be undone.
    if (QFileInfo::exists(book))
        CopyOver(book, before, failure);
    // The backup's pages written beside the book, checked there, then renamed over it.
    CopyOver(backup, book, failure, KoreanBookProblem);
}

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
    copy.Query(QStringLiteral("PRAGMA journal_mode=OFF"));   // a scratch file until renamed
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
