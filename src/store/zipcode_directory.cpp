/*
 * Reads the postal code directory database. Two searches return rows that the caller turns into
 * ZipcodeRow, two functions join a row's fields into an address line, and Source reads the record
 * of where the rows came from. Each search and each Source call opens the database file again and
 * keeps nothing between calls. Source checks the file on disk before it opens it, and it turns an
 * EError into a default record instead of passing it on.
 */
#include "store/zipcode_directory.h"

#include "store/paths.h"
#include "store/sqlite_layer.h"

#include <QFileInfo>

namespace {

ZipcodeRows ReadRows(const QString& sql, const QVariantList& params)
{
    // Opens the directory file for this one query only.
    TSQLiteDatabase db(ZipcodeFilePath());
    return ZipcodeRows(db.Query(sql, params));
}

}  // namespace

namespace ZipcodeDirectory {

ZipcodeRows FindByDong(const QString& keyword)
{
    return ReadRows(QStringLiteral("select * from zipcode where dong like \"?\""),
                    {QStringLiteral("%") + keyword + QStringLiteral("%")});
}

ZipcodeRows FindByZipcode(const QString& zip)
{
    return ReadRows(QStringLiteral("select * from zipcode where zipcode='?'"), {zip});
}

QString LocalAddress(const ZipcodeRow& row)
{
    const QChar blank(u' ');
    return row.gugun + blank + row.dong + blank + row.ri + blank + row.bldg + blank + row.bunji;
}

QString FullAddress(const ZipcodeRow& row)
{
    return row.sido + QChar(u' ') + LocalAddress(row);
}

QString SourceKindText(ZipcodeSource::Kind kind)
{
    switch (kind) {
    case ZipcodeSource::Kind::Sample: return QStringLiteral("sample");
    case ZipcodeSource::Kind::KoreaPost: return QStringLiteral("koreapost");
    // Missing and Unrecorded both come out as unknown, and SourceKindOf reads that back as
    // Unrecorded.
    default: return QStringLiteral("unknown");
    }
}

ZipcodeSource::Kind SourceKindOf(const QString& text)
{
    if (text == u"sample")
        return ZipcodeSource::Kind::Sample;
    if (text == u"koreapost")
        return ZipcodeSource::Kind::KoreaPost;
    // Any other text, unknown included, is Unrecorded.
    return ZipcodeSource::Kind::Unrecorded;
}

ZipcodeSource Source()
{
    ZipcodeSource source;
    const QString path = ZipcodeFilePath();
    // An empty file counts as no directory at all. Checking first means Source never tries to open
    // a file that is not there.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        source.kind = ZipcodeSource::Kind::Missing;
        return source;
    }
    try {
        TSQLiteDatabase db(path, TSQLiteDatabase::OpenMode::ExistingOnly);
        const TSQLiteTable table =
            db.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'zipcode_source'"));
        // A directory built without the zipcode_source table keeps the default kind, Unrecorded.
        if (table.RowCount() == 0)
            return source;
        const TSQLiteTable rows =
            db.Query(QStringLiteral("SELECT kind, files, data_date, loaded_at, row_count FROM zipcode_source LIMIT 1"));
        if (rows.RowCount() == 0)
            return source;
        source.kind = SourceKindOf(rows.Text(0, 0));
        // The names are stored one per line, and blank lines are dropped.
        source.files = rows.Text(0, 1).split(u'\n', Qt::SkipEmptyParts);
        source.dataDate = rows.Text(0, 2);
        source.loadedAt = rows.Text(0, 3);
        // The count is stored as text, so anything that is not a number gives 0.
        source.rows = rows.Text(0, 4).toLongLong();
    } catch (const EError&) {
        // Any database failure gives the default record, kind Unrecorded, so values read halfway
        // are never returned.
        return {};
    }
    return source;
}

}  // namespace ZipcodeDirectory
