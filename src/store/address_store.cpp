#include "store/address_store.h"

#include "store/paths.h"
#include "store/search_match.h"
#include "store/sqlite_layer.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <type_traits>

QString SearchFieldColumn(SearchField field)
{
    switch (field) {
    case SearchField::name: return QStringLiteral("name");
    case SearchField::tel: return QStringLiteral("tel");
    case SearchField::cell: return QStringLiteral("cell");
    case SearchField::address1: return QStringLiteral("address1");
    }
    return QStringLiteral("name");
}

namespace {

// The key as the number it stands for; anything but a decimal integer is refused before any
// file is opened, so it can never reach a statement.
qint64 ParseNum(const QString& num)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    bool ok = false;
    qint64 value = 0;
    if (decimal.match(num).hasMatch())
        value = num.toLongLong(&ok);
    if (!ok)
        throw SQLiteError(SQLiteFailure::BadNumber, num);
    return value;
}

AddressList ReadList(const QString& sql, const QVariantList& params)
{
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    return AddressList(db.Query(sql, params));
}

void Write(const QString& sql, const QVariantList& params)
{
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    db.Execute(sql, params);
}

QVariantList EntryValues(const AddressEntry& e)
{
    return {e.name, e.tel, e.cell, e.zip, e.address1, e.address2, e.unit};
}

const QString kInsert = QStringLiteral("INSERT INTO ADDRESS_LIST(name,tel,cell,zip,address1,address2,unit)VALUES "
                                       "(\"?\",\"?\",\"?\",\"?\",\"?\",\"?\",\"?\")");

// The insert statement for rows entries at once: "...VALUES (?,?,?,?,?,?,?),(?,...)".
QString InsertRows(int rows)
{
    QString sql = kInsert;
    for (int i = 1; i < rows; ++i)
        sql += QStringLiteral(",(?,?,?,?,?,?,?)");
    return sql;
}

// The seven values as one text that no other seven values give: each value after its length.
QString SevenValuesKey(const QString* const (&values)[7])
{
    qsizetype size = 0;
    for (const QString* v : values)
        size += v->size() + 21;
    QString key;
    key.reserve(size);
    for (const QString* v : values) {
        char digits[21];
        const auto end = std::to_chars(digits, digits + sizeof digits - 1, v->size()).ptr;
        *end = ':';
        key += QLatin1StringView(digits, end + 1);
        key += *v;
    }
    return key;
}

QString SevenValuesKey(const AddressEntry& e)
{
    const QString* const values[7] = {&e.unit, &e.name, &e.tel, &e.cell, &e.zip, &e.address1, &e.address2};
    return SevenValuesKey(values);
}

// Runs body inside one write transaction on db: all of its writes or, on an error, none.
template <class Body> auto InTransaction(TSQLiteDatabase& db, Body body)
{
    db.Execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            db.Execute(QStringLiteral("COMMIT"));
        } else {
            auto result = body();
            db.Execute(QStringLiteral("COMMIT"));
            return result;
        }
    } catch (...) {
        try {
            db.Execute(QStringLiteral("ROLLBACK"));
        } catch (...) { }
        throw;
    }
}

}  // namespace

namespace AddressStore {

AddressList ListAll()
{
    return ReadList(QStringLiteral("select * from ADDRESS_LIST"), {});
}

AddressList ListByCategory(const QString& category)
{
    return ReadList(QStringLiteral("select * from ADDRESS_LIST where unit='?'"), {category});
}

AddressList SearchEntries(const std::optional<QString>& category, SearchField field, const QString& keyword)
{
    const QString pattern = QStringLiteral("%") + keyword + QStringLiteral("%");
    const QString column = SearchFieldColumn(field);
    QString sql = QStringLiteral("select * from ADDRESS_LIST where ");
    QVariantList values;
    if (category) {
        sql += QStringLiteral("unit='?' and ");
        values << *category;
    }
    const QString like = column + QStringLiteral(" like \"?\"");
    values << pattern;

    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    // A keyword of initial consonants in a name or an address line also finds the texts whose
    // syllables begin with them, in the same statement: LIKE's rows are kept by the "or".
    if ((field == SearchField::name || field == SearchField::address1) && SearchMatch::HasInitialConsonant(keyword)) {
        SearchMatch::Initials initials;
        db.RegisterFunction("initials_match", 2, [&initials](const std::string_view* a, int) {
            return std::int64_t(a[0].data() && initials(a[0], a[1]));
        });
        const QString condition = like + QStringLiteral(" or initials_match(") + column + QStringLiteral(",'?')");
        sql += category ? QStringLiteral("(") + condition + QStringLiteral(")") : condition;
        values << keyword;
        return AddressList(db.Query(sql, values));
    }
    // A keyword of a number's digits finds what LIKE finds, in LIKE's order, and after those
    // the entries whose number holds the same digits written another way.
    const std::string digits =
        field == SearchField::tel || field == SearchField::cell ? SearchMatch::NumberDigits(keyword) : std::string();
    TSQLiteTable rows = db.Query(sql + like, values);
    if (!digits.empty()) {
        db.RegisterFunction("digits_match", 2, [](const std::string_view* a, int) {
            return std::int64_t(a[0].data() && SearchMatch::HasDigits(a[0], a[1]));
        });
        values << QString::fromLatin1(digits.data(), qsizetype(digits.size()));
        rows.Append(db.Query(sql + QStringLiteral("not ") + like + QStringLiteral(" and digits_match(") + column +
                                 QStringLiteral(",'?')"),
                             values));
    }
    return AddressList(std::move(rows));
}

QStringList ListCategories()
{
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    const TSQLiteTable rows = db.Query(QStringLiteral("select * from ADDRESS_LIST group by unit"));
    QStringList categories;
    if (rows.RowCount() == 0)
        return categories;
    const int unit = rows.FieldIndex(QStringLiteral("unit"));
    for (int row = 0; row < rows.RowCount(); ++row)
        categories.append(rows.Text(row, unit));
    return categories;
}

std::optional<AddressEntry> LoadEntry(const QString& num)
{
    const qint64 key = ParseNum(num);
    const AddressList rows = ReadList(QStringLiteral("select * from ADDRESS_LIST where num=?"), {key});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

void InsertEntry(const AddressEntry& entry)
{
    Write(kInsert, EntryValues(entry));
}

InsertResult InsertEntries(const std::vector<AddressEntry>& entries, bool dryRun)
{
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    // Taking the write lock first means a book that someone else is writing fails here, before
    // anything is read or written, and the duplicates are judged against what will stay.
    if (!dryRun)
        db.Execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        QSet<QString> seen;
        {
            TSQLiteTable rows =
                db.Query(QStringLiteral("select unit,name,tel,cell,zip,address1,address2 from ADDRESS_LIST"));
            seen.reserve(rows.RowCount() + qsizetype(entries.size()));
            for (; !rows.Eof(); rows.Next()) {
                QString texts[7];
                for (int c = 0; c < 7; ++c)
                    texts[c] = rows.FieldAsString(c);
                const QString* const values[7] = {&texts[0], &texts[1], &texts[2], &texts[3],
                                                  &texts[4], &texts[5], &texts[6]};
                seen.insert(SevenValuesKey(values));
            }
        }
        InsertResult result;
        // Several rows to a statement: compiling one statement per row would cost more than the
        // writing itself. More than 32 gained nothing measurable and would only lengthen the
        // statement an error message quotes.
        constexpr int kRowsPerStatement = 32;
        QVariantList batch;
        int batched = 0;
        std::optional<TSQLiteStatement> fullBatch;  // compiled once, run for every full batch
        const auto flush = [&] {
            if (batched == kRowsPerStatement && !dryRun) {
                if (!fullBatch)
                    fullBatch.emplace(db, InsertRows(batched), batch);
                fullBatch->Execute(batch);
            } else if (batched > 0 && !dryRun) {
                db.Execute(InsertRows(batched), batch);
            }
            batch.clear();
            batched = 0;
        };
        for (const AddressEntry& e : entries) {
            const qsizetype before = seen.size();
            seen.insert(SevenValuesKey(e));
            if (seen.size() == before) {
                ++result.duplicates;
                continue;
            }
            batch << EntryValues(e);
            if (++batched == kRowsPerStatement)
                flush();
            ++result.added;
        }
        flush();
        if (!dryRun)
            db.Execute(QStringLiteral("COMMIT"));
        return result;
    } catch (...) {
        // Nothing of the run stays; a failed rollback leaves SQLite to undo it at close.
        if (!dryRun) {
            try {
                db.Execute(QStringLiteral("ROLLBACK"));
            } catch (...) { }
        }
        throw;
    }
}

const QString kUpdate =
    QStringLiteral("UPDATE ADDRESS_LIST SET name=\"?\", tel=\"?\", cell=\"?\", zip=\"?\", address1=\"?\","
                   " address2=\"?\",unit=\"?\" where num=?");

bool UpdateEntry(const QString& num, const AddressEntry& entry)
{
    const qint64 key = ParseNum(num);
    QVariantList values = EntryValues(entry);
    values.append(key);
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    db.Execute(kUpdate, values);
    return db.Changes() > 0;
}

void UpdateEntries(const std::vector<AddressEntry>& entries)
{
    std::vector<QVariantList> rows;
    for (const AddressEntry& e : entries) {
        rows.push_back(EntryValues(e));
        rows.back().append(ParseNum(e.num));  // every key checked before anything is written
    }
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    InTransaction(db, [&] {
        TSQLiteStatement update(db, kUpdate);
        for (const QVariantList& values : rows)
            update.Execute(values);
    });
}

int UpdatePostalCodes(const std::vector<PostalCodeChange>& changes)
{
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    return InTransaction(db, [&] {
        int changed = 0;
        for (const PostalCodeChange& c : changes) {
            db.Execute(QStringLiteral("UPDATE ADDRESS_LIST SET zip=\"?\" where num=? and coalesce(zip,'')=\"?\""),
                       {c.newZip, ParseNum(c.num), c.oldZip});
            changed += db.Changes();
        }
        return changed;
    });
}

void MergeEntries(const AddressEntry& kept, const QStringList& removed)
{
    QVariantList update = EntryValues(kept);
    update.append(ParseNum(kept.num));
    std::vector<qint64> keys;
    for (const QString& num : removed)
        keys.push_back(ParseNum(num));
    TSQLiteDatabase db(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    InTransaction(db, [&] {
        db.Execute(kUpdate, update);
        TSQLiteStatement remove(db, QStringLiteral("delete from ADDRESS_LIST where num=?"));
        for (const qint64 key : keys)
            remove.Execute({key});
    });
}

void DeleteEntry(const QString& num)
{
    const qint64 key = ParseNum(num);
    Write(QStringLiteral("delete from ADDRESS_LIST where num=?"), {key});
}

}  // namespace AddressStore
