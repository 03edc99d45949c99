/*
 * Wraps SQLite's C interface. TSQLiteDatabase owns a connection, and TSQLiteStatement prepares one
 * statement, binds its values and finalizes it. Query steps a statement and packs every cell, as
 * UTF-8 text, into one byte array with one end offset per cell; TSQLiteTable reads the cells back
 * from that array. Each failure becomes an ESQLiteException through SQLiteError, whose message
 * carries the failure kind, SQLite's code and the statement with its values written in.
 * WaitForLocks sets a deadline that both the busy handler and BackupTo's retries obey.
 */
#include "store/sqlite_layer.h"

#include <QStringDecoder>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>

// Open, NotOpen, Busy and the field, row and size kinds return a fixed message at once. Compile,
// NoStatement, Retrieve, Execute and Backup only set text and fall through to the details below.
ESQLiteException SQLiteError(SQLiteFailure what, const QString& subject, int code, const QString& message)
{
    using F = SQLiteFailure;
    QString text;
    switch (what) {
    case F::Open:
        return ESQLiteException(QStringLiteral("Failed to open database \"") + subject + QStringLiteral("\" : ") +
                                (message.isEmpty() ? QStringLiteral("unknown error") : message));
    case F::NotOpen: return ESQLiteException(QStringLiteral("Database is not open"));
    case F::Compile: text = QStringLiteral("Error executing SQL"); break;
    case F::NoStatement: text = QStringLiteral("Could not prepare SQL statement"); break;
    case F::Busy: return ESQLiteException(QStringLiteral("Could not prepare SQL statement"));
    case F::Retrieve: text = QStringLiteral("Could not retrieve data"); break;
    case F::Execute: text = QStringLiteral("Error executing SQL statement"); break;
    case F::EmptyDataset:
        return ESQLiteException(QStringLiteral("Field ") + subject + QStringLiteral(" Not found. Empty dataset"));
    case F::UnknownField: return ESQLiteException(QStringLiteral("Field not found in dataset: ") + subject);
    case F::ColumnRange: return ESQLiteException(QStringLiteral("Column index out of range: ") + subject);
    case F::EndOfFile: return ESQLiteException(QStringLiteral("Table is at End of File"));
    case F::TooLarge: return ESQLiteException(QStringLiteral("Query result too large to hold in memory"));
    case F::BackupInit: return ESQLiteException(QStringLiteral("Could not initialize backup"));
    case F::Backup: text = QStringLiteral("Could not complete backup"); break;
    case F::BadNumber:
        return ESQLiteException(QStringLiteral("Invalid entry number \"") + subject +
                                QStringLiteral("\": a decimal integer is required"));
    }
    // The details, when SQLite has an error code: the code, its text, and the statement (none
    // for a backup) with SQLite's own message.
    if (code == 0)
        return ESQLiteException(text);
    // Example: Execute with code 5, subject "DELETE FROM t" and a message gives "Error executing
    // SQL statement.\rError [5]: The database file is locked.\r\"DELETE FROM t\": " followed by
    // the message.
    text += QStringLiteral(".\rError [") + QString::number(code) + QStringLiteral("]: ") + SQLiteResultText(code) +
            QStringLiteral(".\r");
    if (what != F::Backup)
        text += QLatin1Char('"') + subject + QStringLiteral("\": ");
    return ESQLiteException(text + message);
}

namespace {

// A value as a statement shows it. Numbers are written alike in every locale.
QString ValueText(const QVariant& v)
{
    // 15 significant digits in 'g' form, so 0.1 is shown as 0.1 and not as its full binary
    // expansion.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// sql with every placeholder bare, for SQLite (values null), or with each value in its place
// between the quotes around its placeholder, as the statement reads.
QString Compose(const QString& sql, const QVariantList* values)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A placeholder written as '?' or "?" counts as quoted. With values, the quotes stay
        // around the value, and i skips past the ? and the closing quote. Without values, a bare ?
        // replaces all three, so SQLite sees a parameter and not a literal.
        const bool quoted = (c == u'\'' || c == u'"') && i + 2 < sql.size() && sql[i + 1] == u'?' && sql[i + 2] == c;
        if (c != u'?' && !quoted) {
            out += c;
            continue;
        }
        if (!values)
            out += u'?';
        else if (quoted)
            out += c + ValueText(values->value(next++)) + c;
        else
            out += ValueText(values->value(next++));
        if (quoted)
            i += 2;
    }
    return out;
}

// The connection's error as a message about the statement sql with its values. The code is
// SQLite's primary result code, also when extended codes come back.
ESQLiteException Failure(sqlite3* db, SQLiteFailure what, const QString& sql, const QVariantList& params)
{
    // Masking with 0xff turns an extended code such as 261 into its primary code 5.
    const int code = db ? (sqlite3_errcode(db) & 0xff) : 0;
    // The connection's message is taken only when there is a code. Without a connection only the
    // failure's own text is left.
    return SQLiteError(what, Compose(sql, &params), code, code ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
}

// Compiles the first statement of sql into st.
void Prepare(sqlite3* db, const QString& sql, const QVariantList& params, sqlite3_stmt*& st)
{
    if (!db)
        throw SQLiteError(SQLiteFailure::NotOpen);
    // SQLite compiles the bare form, with the quoted placeholders turned into parameters. Anything
    // after the first statement is ignored.
    const QByteArray text = Compose(sql, nullptr).toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw Failure(db, SQLiteFailure::Compile, sql, params);
    // sqlite3_prepare_v2 succeeds with no statement when sql holds only blanks or comments.
    if (!st)
        throw Failure(db, SQLiteFailure::NoStatement, sql, params);
}

// Binds params to the statement's placeholders in order; texts keeps the text values' bytes.
void Bind(sqlite3* db, const QString& sql, const QVariantList& params, sqlite3_stmt* st, std::vector<QByteArray>& texts)
{
    // One byte array per parameter. SQLITE_STATIC makes SQLite read these bytes in place, so they
    // must outlive the step; TSQLiteStatement keeps them in its texts_.
    texts.resize(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        switch (v.typeId()) {
        // An invalid QVariant binds NULL. Placeholders are numbered from 1, so value i goes to i +
        // 1.
        case QMetaType::UnknownType: rc = sqlite3_bind_null(st, i + 1); break;
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
        default: {
            // A null QString is bound as empty text, exactly as typed.
            const QByteArray& u = texts[size_t(i)] =
                (v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString())
                    .toUtf8();
            rc = sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_STATIC);
        }
        }
        // A failed bind is reported as a Compile failure, with the statement and all its values.
        if (rc != SQLITE_OK)
            throw Failure(db, SQLiteFailure::Compile, sql, params);
    }
}

bool Equals(const char* a, const char* b)
{
    // A column with no declared type (null a) never equals any name.
    return a && std::strcmp(a, b) == 0;
}

}  // namespace

// ---- TSQLiteTable ----

int TSQLiteTable::RowCount() const
{
    // ends_ holds one end per cell, row after row, so cells divided by columns is the row count.
    // For example, 3 columns and 12 ends give 4 rows.
    return names_.isEmpty() ? 0 : int(ends_.size() / names_.size());
}

void TSQLiteTable::Next()
{
    // current_ stops at the end-of-file position and never moves past it.
    if (!Eof())
        ++current_;
}

int TSQLiteTable::FieldIndex(const QString& name) const
{
    // Query fills names_ only when it reads the first row, so an empty result raises EmptyDataset
    // rather than UnknownField.
    if (RowCount() == 0)
        throw SQLiteError(SQLiteFailure::EmptyDataset, name);
    // Query stores names upper-cased; the case-insensitive compare lets callers use any case.
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw SQLiteError(SQLiteFailure::UnknownField, name);
}

QString TSQLiteTable::ColumnName(int column) const
{
    if (column < 0 || column >= names_.size())
        throw SQLiteError(SQLiteFailure::ColumnRange, QString::number(column));
    return names_[column];
}

std::string_view TSQLiteTable::Utf8(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        throw SQLiteError(SQLiteFailure::EndOfFile);
    if (column < 0 || column >= names_.size())
        throw SQLiteError(SQLiteFailure::ColumnRange, QString::number(column));
    // Cells are laid out row by row. A cell's bytes run from the previous cell's end (0 for the
    // first cell) to its own end.
    const qsizetype cell = qsizetype(row) * names_.size() + column;
    const std::uint32_t begin = cell ? ends_[cell - 1] : 0;
    // Example: with 2 columns and ends {3, 5, 9, 9}, row 1 column 1 is cell 3, with bytes 9 to 9.
    // An empty cell reads the same whether it held NULL or ''.
    return std::string_view(bytes_.constData() + begin, ends_[cell] - begin);
}

QString TSQLiteTable::Text(int row, int column) const
{
    const std::string_view u = Utf8(row, column);
    // A leading U+FEFF is part of the value, not a byte-order mark to drop.
    if (u.size() >= 3 && std::memcmp(u.data(), "\xEF\xBB\xBF", 3) == 0)
        return QStringDecoder(QStringConverter::Utf8,
                              QStringConverter::Flag::ConvertInitialBom)(QByteArrayView(u.data(), qsizetype(u.size())));
    return QString::fromUtf8(u.data(), qsizetype(u.size()));
}

void TSQLiteTable::Append(TSQLiteTable&& more)
{
    // Appending nothing leaves the table as it is. Appending to an empty table takes over more's
    // content but keeps this table's cursor position.
    if (more.RowCount() == 0)
        return;
    if (RowCount() == 0) {
        const int current = current_;
        *this = std::move(more);
        current_ = current;
        return;
    }
    // Both results must have the same column names in the same order. Otherwise the failure names
    // more's columns.
    if (more.names_ != names_)
        throw SQLiteError(SQLiteFailure::UnknownField, more.names_.join(QLatin1Char(',')));
    // Offsets are 32 bits wide, so the joined bytes must fit in that range.
    if (size_t(bytes_.size()) + size_t(more.bytes_.size()) > std::numeric_limits<std::uint32_t>::max())
        throw SQLiteError(SQLiteFailure::TooLarge);
    // more's ends are shifted by the bytes already held. For example, 10 bytes here and more's
    // ends {2, 5} become {12, 15}.
    const auto offset = std::uint32_t(bytes_.size());
    bytes_.append(more.bytes_);
    ends_.reserve(ends_.size() + more.ends_.size());
    for (const std::uint32_t end : std::as_const(more.ends_))
        ends_.append(offset + end);
}

QString TSQLiteTable::FieldAsString(int column) const
{
    // Reads the cursor's row. Text raises EndOfFile once the cursor is past the last row.
    return Text(current_, column);
}

QString TSQLiteTable::FieldAsString(const QString& name) const
{
    return FieldAsString(FieldIndex(name));
}

// ---- TSQLiteDatabase ----

TSQLiteDatabase::TSQLiteDatabase(const QString& path, OpenMode mode)
{
    if (mode == OpenMode::ExistingOnly && path.isEmpty())  // SQLite would open a private temporary database
        throw SQLiteError(SQLiteFailure::Open, path, 0, QStringLiteral("unable to open database file"));
    // A connection serves one operation on one thread: SQLite's own locking of it is not needed.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    // Even when the open fails, SQLite may hand back a connection. It carries the reason and must
    // still be closed.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        // Code 0 keeps SQLite's code details out of the message, leaving only the reason.
        throw SQLiteError(SQLiteFailure::Open, path, 0, reason);
    }
    db_ = db;
}

TSQLiteDatabase::~TSQLiteDatabase()
{
    Close();
}

void TSQLiteDatabase::Close()
{
    // db_ is set to null afterwards, so a later Close or the destructor passes null, which
    // sqlite3_close ignores.
    sqlite3_close(db_);
    db_ = nullptr;
}

TSQLiteTable TSQLiteDatabase::Query(const QString& sql, const QVariantList& params)
{
    // The statement owns st and the bound texts, and finalizes st on every way out, including a
    // throw.
    TSQLiteStatement statement(*this, sql, params);
    sqlite3_stmt* st = statement.st_;
    Bind(db_, sql, params, st, statement.texts_);

    enum class Kind { Integer, Float, Text };
    TSQLiteTable table;
    std::vector<Kind> kinds;
    char number[40];
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        // A busy step is raised without SQLite's details.
        if (rc == SQLITE_BUSY)
            throw SQLiteError(SQLiteFailure::Busy);
        // Any other failure resets the statement and reports the connection's error with the
        // statement's values written in.
        if (rc != SQLITE_ROW) {
            sqlite3_reset(st);
            throw Failure(db_, SQLiteFailure::Retrieve, sql, params);
        }
        if (kinds.empty()) {
            // Names and kinds come with the first row; the declared type chooses the text form.
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Names are upper-cased here. An empty result gets no names at all.
                table.names_.append(QString::fromUtf8(sqlite3_column_name(st, c)).toUpper());
                const char* decl = sqlite3_column_decltype(st, c);
                // A column with a declared type is read by that type alone. An expression has no
                // declared type and is read by the type of its value in the first row, and later
                // rows keep that kind. For example, count(*) becomes Integer.
                const int type = decl ? SQLITE_TEXT : sqlite3_column_type(st, c);  // an expression: by its value
                // Declared types are compared exactly, so "INT" or "VARCHAR(20)" is read as Text.
                if (Equals(decl, "INTEGER") || Equals(decl, "BOOLEAN") || type == SQLITE_INTEGER)
                    kinds.push_back(Kind::Integer);
                else if (Equals(decl, "NUMERIC") || Equals(decl, "FLOAT") || Equals(decl, "DOUBLE") ||
                         Equals(decl, "REAL") || type == SQLITE_FLOAT)
                    kinds.push_back(Kind::Float);
                else
                    kinds.push_back(Kind::Text);
            }
        }
        for (size_t c = 0; c < kinds.size(); ++c) {
            const int column = int(c);
            if (kinds[c] == Kind::Text) {
                // A NULL appends no bytes, yet still gets its end below, so the row keeps one
                // entry per column.
                if (const unsigned char* text = sqlite3_column_text(st, column))  // none for NULL
                    table.bytes_.append(reinterpret_cast<const char*>(text), sqlite3_column_bytes(st, column));
            } else if (sqlite3_column_type(st, column) != SQLITE_NULL) {
                // Numbers in the C locale's form, whatever the user's locale writes.
                const auto written =
                    kinds[c] == Kind::Integer
                        ? std::to_chars(number, number + sizeof number, sqlite3_column_int64(st, column))
                        : std::to_chars(number, number + sizeof number, sqlite3_column_double(st, column),
                                        std::chars_format::general, 15);
                // 40 bytes hold any int64 and any double written with 15 significant digits.
                table.bytes_.append(number, written.ptr - number);
            }
            // Checked after each cell, since its end must fit in 32 bits.
            if (size_t(table.bytes_.size()) > std::numeric_limits<std::uint32_t>::max())
                throw SQLiteError(SQLiteFailure::TooLarge);
            table.ends_.append(std::uint32_t(table.bytes_.size()));
        }
    }
    // Give back what growing left over.
    table.bytes_.squeeze();
    table.ends_.squeeze();
    return table;
}

void TSQLiteDatabase::Execute(const QString& sql, const QVariantList& params)
{
    // The temporary statement is prepared, bound, stepped once and finalized at the end of this
    // line.
    TSQLiteStatement(*this, sql, params).Execute(params);
}

int TSQLiteDatabase::Changes() const
{
    // The rows changed by the connection's most recent INSERT, UPDATE or DELETE; 0 without a
    // connection.
    return db_ ? sqlite3_changes(db_) : 0;
}

// ---- TSQLiteStatement ----

TSQLiteStatement::TSQLiteStatement(TSQLiteDatabase& db, const QString& sql, const QVariantList& shown)
    : db_(db.db_), sql_(sql)
{
    Prepare(db_, sql, shown, st_);  // nothing to release when this throws: st_ stays null
}

TSQLiteStatement::~TSQLiteStatement()
{
    // Also runs after a failed Prepare; finalizing a null statement does nothing.
    sqlite3_finalize(st_);
}

void TSQLiteStatement::Execute(const QVariantList& values)
{
    // Binding replaces the previous call's values, and the reset after the step makes the
    // statement ready for the next call, so one statement can run many times.
    Bind(db_, sql_, values, st_, texts_);
    const int rc = sqlite3_step(st_);
    sqlite3_reset(st_);
    // Any result but DONE is reported, a row from a query included.
    if (rc != SQLITE_DONE)
        throw Failure(db_, SQLiteFailure::Execute, sql_, values);
}

TSQLiteDatabase::BackupOutcome TSQLiteDatabase::BackupTo(TSQLiteDatabase& target)
{
    if (!db_ || !target.db_)
        throw SQLiteError(SQLiteFailure::NotOpen);
    // Copies this connection's whole main database over the target's main database.
    sqlite3_backup* backup = sqlite3_backup_init(target.db_, "main", db_, "main");
    if (!backup)
        throw SQLiteError(SQLiteFailure::BackupInit);
    int rc;
    int attempt = 0;
    do {  // busy and locked are the codes after which the backup interface allows another step
        // -1 copies every page in one step. A lock retries only until WaitForLocks' deadline
        // passes.
        rc = sqlite3_backup_step(backup, -1);
    } while (((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) && SleepBeforeRetry(attempt++));
    // finish rolls back an unfinished copy and leaves its error on the target connection
    sqlite3_backup_finish(backup);
    // A finished copy and a malformed or non-database source are returned as outcomes. Every other
    // code is raised.
    switch (rc) {
    case SQLITE_DONE: return BackupOutcome::Copied;
    case SQLITE_CORRUPT: return BackupOutcome::SourceMalformed;
    case SQLITE_NOTADB: return BackupOutcome::SourceNotADatabase;
    }
    const int code = rc & 0xff;
    // The subject stays empty because a backup has no statement to show.
    throw SQLiteError(SQLiteFailure::Backup, {}, code, QString::fromUtf8(sqlite3_errmsg(target.db_)));
}

QString TSQLiteDatabase::BackupFindingText(BackupOutcome outcome)
{
    switch (outcome) {
    case BackupOutcome::Copied: return SQLiteResultText(SQLITE_DONE);
    case BackupOutcome::SourceMalformed: return SQLiteResultText(SQLITE_CORRUPT);
    case BackupOutcome::SourceNotADatabase: return SQLiteResultText(SQLITE_NOTADB);
    }
    return {};
}

void TSQLiteDatabase::WaitForLocks(int milliseconds)
{
    if (!db_)
        throw SQLiteError(SQLiteFailure::NotOpen);
    // The deadline is fixed now, not for each wait. Every busy wait from here on retries only
    // until this moment.
    lockDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    sqlite3_busy_handler(db_, &TSQLiteDatabase::OnBusy, this);
}

int TSQLiteDatabase::OnBusy(void* self, int count)
{
    // Nonzero tells SQLite to try again; zero makes the waiting statement fail as busy.
    return static_cast<const TSQLiteDatabase*>(self)->SleepBeforeRetry(count) ? 1 : 0;
}

// Short waits first, since most locks are held for a commit of a few milliseconds.
bool TSQLiteDatabase::SleepBeforeRetry(int count) const
{
    // Example: retry 0 waits 1 ms and retry 3 waits 10 ms. Retry 6 and later wait 25 ms, and no
    // wait runs past the deadline.
    static const int delays[] = {1, 2, 5, 10, 15, 20, 25};
    const auto now = std::chrono::steady_clock::now();
    // Once the deadline is reached, false ends the retries.
    if (now >= lockDeadline_)
        return false;
    const auto delay = std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(delays[std::min<size_t>(size_t(count), std::size(delays) - 1)]), lockDeadline_ - now);
    std::this_thread::sleep_for(delay);
    return true;
}

void TSQLiteDatabase::RegisterFunction(const char* name, int arguments, TextFunction function)
{
    if (!db_)
        throw SQLiteError(SQLiteFailure::NotOpen);
    // Passes up to 8 arguments as UTF-8 views, with NULL as an empty view, and returns the
    // function's integer. An exception is turned into an SQL error, since it must not unwind
    // through SQLite's C frames.
    const auto call = [](sqlite3_context* context, int count, sqlite3_value** values) {
        std::string_view texts[8];
        if (count > int(std::size(texts))) {
            sqlite3_result_error(context, "too many arguments", -1);
            return;
        }
        for (int i = 0; i < count; ++i) {
            // sqlite3_value_text also turns a number argument into its text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));  // none for NULL
            texts[i] = text ? std::string_view(text, size_t(sqlite3_value_bytes(values[i]))) : std::string_view();
        }
        try {
            // The user data is the TextFunction created below.
            const auto& f = *static_cast<TextFunction*>(sqlite3_user_data(context));
            sqlite3_result_int64(context, f(texts, count));
        } catch (const std::exception& e) {
            sqlite3_result_error(context, e.what(), -1);
        } catch (...) {
            sqlite3_result_error(context, "function failed", -1);
        }
    };
    auto* owned = new TextFunction(std::move(function));
    // SQLite owns the function from here on, and deletes it when the connection closes, or at
    // once when the registration fails.
    const int rc = sqlite3_create_function_v2(db_, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, owned, call,
                                              nullptr, nullptr, [](void* p) { delete static_cast<TextFunction*>(p); });
    // The name stands in for the statement in the message.
    if (rc != SQLITE_OK)
        throw Failure(db_, SQLiteFailure::Compile, QString::fromUtf8(name), {});
}

QString TSQLiteDatabase::QuickCheck()
{
    const QString sql = QStringLiteral("PRAGMA quick_check(1)");
    if (!db_)
        throw SQLiteError(SQLiteFailure::NotOpen);
    // Damage shows as the check's own finding or as SQLite's codes for a malformed file; any
    // other failure (a lock, a read error) says nothing about the content and is raised.
    auto damage = [this] {
        // Masked to the primary code, so extended corruption codes count as damage too.
        const int code = sqlite3_errcode(db_) & 0xff;
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    };
    std::optional<TSQLiteStatement> statement;
    try {
        // Preparing already reads the schema, so a damaged file can fail here.
        statement.emplace(*this, sql);
    } catch (const ESQLiteException&) {
        if (damage())
            return QString::fromUtf8(sqlite3_errmsg(db_));
        throw;
    }
    sqlite3_stmt* st = statement->st_;
    QString finding;
    int rc;
    // quick_check(1) returns either "ok" or at most one finding. The first line that is not "ok"
    // is kept, so an empty result means no damage was found.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (line != QLatin1String("ok") && finding.isEmpty())
            finding = line;
    }
    if (rc != SQLITE_DONE) {
        // The reset happens before damage() is checked.
        sqlite3_reset(st);
        if (damage())
            return QString::fromUtf8(sqlite3_errmsg(db_));
        throw Failure(db_, SQLiteFailure::Retrieve, sql, {});
    }
    return finding;
}

QString SQLiteResultText(int code)
{
    // Indexed by primary result code, from 0 to 26. For example, code 5 gives "The database file
    // is locked", while 42 gives "Unknown SQLite Error Code \"42\"".
    static const char* const texts[] = {
        "Successful result",
        "SQL error or missing database",
        "An internal logic error in SQLite",
        "Access permission denied",
        "Callback routine requested an abort",
        "The database file is locked",
        "A table in the database is locked",
        "A malloc() failed",
        "Attempt to write a readonly database",
        "Operation terminated by sqlite3_interrupt()",
        "Some kind of disk I/O error occurred",
        "The database disk image is malformed",
        "(Internal Only) Table or record not found",
        "Insertion failed because database is full",
        "Unable to open the database file",
        "Database lock protocol error",
        "Database is empty",
        "The database schema changed",
        "Too much data for one row of a table",
        "Abort due to contraint violation",
        "Data type mismatch",
        "Library used incorrectly",
        "Uses OS features not supported on host",
        "Authorization denied",
        "Auxiliary database format error",
        "2nd parameter to sqlite3_bind out of range",
        "File opened that is not a database file",
    };
    if (code >= 0 && code < int(sizeof texts / sizeof texts[0]))
        return QString::fromLatin1(texts[code]);
    // The step codes ROW (100) and DONE (101) lie outside the table.
    if (code == 100)
        return QStringLiteral("sqlite3_step() has another row ready");
    if (code == 101)
        return QStringLiteral("sqlite3_step() has finished executing");
    return QStringLiteral("Unknown SQLite Error Code \"") + QString::number(code) + QStringLiteral("\"");
}
