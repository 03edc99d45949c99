/*
 * Keeps the sync bookkeeping inside the book's own database file. Each free function opens its own
 * connection to the existing file, which it never creates, with a ten-second lock wait. It runs
 * its query or writes and drops the connection on return. Reads answer as if empty when a sync
 * table is absent. SetUp creates all three tables in one immediate transaction, and Trust creates
 * SYNC_TRUST alone. Changes instead holds one connection and an immediate transaction from
 * construction until Commit, so its entry edits and link writes land together, or roll back when
 * it is destroyed uncommitted.
 */
#include "store/sync_state.h"

#include "store/paths.h"
#include "store/sqlite_layer.h"

namespace {

// How long a sync waits for the windows' or another program's lock on the book.
constexpr int kLockWait = 10000;

// CHECK (id = 1) allows at most one account row; SetUp always writes it with id 1 through INSERT
// OR REPLACE.
const char* const kAccountTable = "CREATE TABLE IF NOT EXISTS SYNC_ACCOUNT (id INTEGER PRIMARY KEY CHECK (id = 1),"
                                  " server TEXT NOT NULL, user TEXT NOT NULL, book_url TEXT NOT NULL, book_name TEXT,"
                                  " sync_token TEXT)";
// href is UNIQUE, so INSERT OR REPLACE with an href already linked under another num replaces that
// older row.
const char* const kLinkTable =
    "CREATE TABLE IF NOT EXISTS SYNC_LINK (num INTEGER PRIMARY KEY, href TEXT NOT NULL UNIQUE,"
    " etag TEXT, card BLOB NOT NULL, unit TEXT, name TEXT, tel TEXT, cell TEXT, zip TEXT,"
    " address1 TEXT, address2 TEXT)";
const char* const kTrustTable = "CREATE TABLE IF NOT EXISTS SYNC_TRUST (host TEXT PRIMARY KEY, sha256 TEXT NOT NULL)";

// ExistingOnly keeps a missing book from being created here, and WaitForLocks lets each step retry
// another connection's lock for up to kLockWait milliseconds.
std::unique_ptr<TSQLiteDatabase> Open()
{
    auto db = std::make_unique<TSQLiteDatabase>(DatabasePath(), TSQLiteDatabase::OpenMode::ExistingOnly);
    db->WaitForLocks(kLockWait);
    return db;
}

// The table name is bound as a value and compared exactly against sqlite_master.
bool HasTable(TSQLiteDatabase& db, const char* name)
{
    return db.Query(QStringLiteral("select name from sqlite_master where type='table' and name=?"),
                    {QString::fromLatin1(name)})
               .RowCount() > 0;
}

// Values follow kSaveLink's column order: num, href, etag, card, then the seven agreed values. An
// empty etag is stored as NULL.
QVariantList LinkValues(const SyncLink& l)
{
    QVariantList v{l.num, l.href, l.etag.isEmpty() ? QVariant() : QVariant(l.etag), l.card};
    for (const QString& s : SyncState::Values(l.agreed))
        v << s;
    return v;
}

const QString kSaveLink =
    QStringLiteral("INSERT OR REPLACE INTO SYNC_LINK (num, href, etag, card, unit, name, tel, cell, zip, address1,"
                   " address2) VALUES (?,?,?,?,?,?,?,?,?,?,?)");

// The entry's seven columns compared with values, NULL counting as empty text.
const QString kStillHolds =
    QStringLiteral(" where num=? and ifnull(unit,'')=? and ifnull(name,'')=? and ifnull(tel,'')=?"
                   " and ifnull(cell,'')=? and ifnull(zip,'')=? and ifnull(address1,'')=? and ifnull(address2,'')=?");

}  // namespace

namespace SyncState {

QStringList Values(const AddressEntry& e)
{
    return {e.unit, e.name, e.tel, e.cell, e.zip, e.address1, e.address2};
}

// QStringList::value answers empty text past the end, so a shorter list leaves the trailing fields
// empty.
AddressEntry FromValues(const QStringList& v)
{
    AddressEntry e;
    e.unit = v.value(0), e.name = v.value(1), e.tel = v.value(2), e.cell = v.value(3);
    e.zip = v.value(4), e.address1 = v.value(5), e.address2 = v.value(6);
    return e;
}

bool SameValues(const AddressEntry& a, const AddressEntry& b)
{
    return Values(a) == Values(b);
}

// Set up means the account table exists and holds a row; with no database path it answers false
// without opening anything.
bool IsSetUp()
{
    if (DatabasePath().isEmpty())
        return false;
    auto db = Open();
    return HasTable(*db, "SYNC_ACCOUNT") && db->Query(QStringLiteral("select id from SYNC_ACCOUNT")).RowCount() > 0;
}

std::optional<SyncAccount> Account()
{
    auto db = Open();
    if (!HasTable(*db, "SYNC_ACCOUNT"))
        return std::nullopt;
    TSQLiteTable t =
        db->Query(QStringLiteral("select server, user, book_url, book_name, sync_token from SYNC_ACCOUNT where id=1"));
    if (t.RowCount() == 0)
        return std::nullopt;
    return SyncAccount{t.Text(0, 0), t.Text(0, 1), t.Text(0, 2), t.Text(0, 3), t.Text(0, 4)};
}

void SetUp(const SyncAccount& account)
{
    // The previous account is read on separate connections before this one's transaction begins.
    const std::optional<SyncAccount> before = IsSetUp() ? Account() : std::nullopt;
    auto db = Open();
    // IMMEDIATE takes the write lock now, so table creation, link clearing and the account write
    // succeed or fail as one.
    db->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        db->Execute(QString::fromLatin1(kAccountTable));
        db->Execute(QString::fromLatin1(kLinkTable));
        db->Execute(QString::fromLatin1(kTrustTable));
        // Only server, user and book URL decide; a changed bookName alone keeps links and token.
        const bool sameBook = before && before->server == account.server && before->user == account.user &&
                              before->bookUrl == account.bookUrl;
        if (!sameBook)
            db->Execute(QStringLiteral("delete from SYNC_LINK"));
        db->Execute(
            QStringLiteral("INSERT OR REPLACE INTO SYNC_ACCOUNT (id, server, user, book_url,"
                           " book_name, sync_token) VALUES (1,?,?,?,?,?)"),
            {account.server, account.user, account.bookUrl, account.bookName, sameBook ? before->token : QString()});
        db->Execute(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            db->Execute(QStringLiteral("ROLLBACK"));
        } catch (...) { }
        throw;
    }
}

void SaveToken(const QString& token)
{
    // With no account row the update changes nothing and raises nothing.
    Open()->Execute(QStringLiteral("update SYNC_ACCOUNT set sync_token=? where id=1"), {token});
}

std::vector<SyncLink> Links()
{
    auto db = Open();
    if (!HasTable(*db, "SYNC_LINK"))
        return {};
    TSQLiteTable t = db->Query(
        QStringLiteral("select num, href, etag, card, unit, name, tel, cell, zip, address1, address2 from SYNC_LINK"));
    std::vector<SyncLink> links;
    links.reserve(size_t(t.RowCount()));
    for (int r = 0; r < t.RowCount(); ++r) {
        SyncLink l;
        // Every value arrives as text, so num is parsed back; a NULL etag reads as empty text.
        l.num = t.Text(r, 0).toLongLong();
        l.href = t.Text(r, 1);
        l.etag = t.Text(r, 2);
        // The card is taken as raw UTF-8 bytes so it is not converted through QString.
        const std::string_view card = t.Utf8(r, 3);
        l.card = QByteArray(card.data(), qsizetype(card.size()));
        QStringList v;
        for (int c = 4; c < 11; ++c)
            v << t.Text(r, c);
        l.agreed = FromValues(v);
        links.push_back(std::move(l));
    }
    return links;
}

std::vector<AddressEntry> Entries()
{
    auto db = Open();
    const AddressList rows(db->Query(QStringLiteral("select * from ADDRESS_LIST")));
    return std::vector<AddressEntry>(rows.begin(), rows.end());
}

QStringList TrustedCertificates()
{
    if (DatabasePath().isEmpty())
        return {};
    auto db = Open();
    if (!HasTable(*db, "SYNC_TRUST"))
        return {};
    TSQLiteTable t = db->Query(QStringLiteral("select host, sha256 from SYNC_TRUST"));
    QStringList trusted;
    for (int r = 0; r < t.RowCount(); ++r)
        trusted << t.Text(r, 0) + QLatin1Char(' ') + t.Text(r, 1);
    return trusted;
}

void Trust(const QString& host, const QString& fingerprint)
{
    auto db = Open();
    // Creating the table here lets a certificate be trusted before SetUp has run.
    db->Execute(QString::fromLatin1(kTrustTable));
    db->Execute(QStringLiteral("INSERT OR REPLACE INTO SYNC_TRUST (host, sha256) VALUES (?,?)"), {host, fingerprint});
}

Changes::Changes() : db_(Open())
{
    // Throws when the write lock is not won within the lock wait, leaving no transaction open.
    db_->Execute(QStringLiteral("BEGIN IMMEDIATE"));
}

Changes::~Changes()
{
    // Any uncommitted work, including a failed Commit, is rolled back; errors are swallowed
    // because a destructor must not throw.
    if (!done_) {
        try {
            db_->Execute(QStringLiteral("ROLLBACK"));
        } catch (...) { }
    }
}

qint64 Changes::AddEntry(const AddressEntry& v, SyncLink link)
{
    db_->Execute(QStringLiteral("INSERT INTO ADDRESS_LIST (unit,name,tel,cell,zip,address1,address2)"
                                " VALUES (?,?,?,?,?,?,?)"),
                 {v.unit, v.name, v.tel, v.cell, v.zip, v.address1, v.address2});
    // last_insert_rowid on this same connection gives the new entry's num, which the link takes
    // before it is saved.
    link.num = db_->Query(QStringLiteral("select last_insert_rowid()")).Text(0, 0).toLongLong();
    SaveLink(link);
    return link.num;
}

bool Changes::UpdateEntry(qint64 num, const AddressEntry& was, const AddressEntry& now)
{
    // Parameter order: the seven new values for SET, then num and the seven old values for
    // kStillHolds.
    QVariantList params;
    for (const QString& s : Values(now))
        params << s;
    params << num;
    for (const QString& s : Values(was))
        params << s;
    db_->Execute(QStringLiteral("UPDATE ADDRESS_LIST SET unit=?, name=?, tel=?, cell=?, zip=?,"
                                " address1=?, address2=?") +
                     kStillHolds,
                 params);
    // Zero changed rows means the entry is gone or no longer holds was, so nothing was written.
    return db_->Query(QStringLiteral("select changes()")).Text(0, 0).toInt() > 0;
}

bool Changes::DeleteEntry(qint64 num, const AddressEntry& was)
{
    QVariantList params{num};
    for (const QString& s : Values(was))
        params << s;
    db_->Execute(QStringLiteral("DELETE FROM ADDRESS_LIST") + kStillHolds, params);
    if (db_->Query(QStringLiteral("select changes()")).Text(0, 0).toInt() == 0)
        return false;
    // The link is dropped only when the entry itself was deleted.
    DropLink(num);
    return true;
}

void Changes::SaveLink(const SyncLink& link)
{
    db_->Execute(kSaveLink, LinkValues(link));
}

void Changes::DropLink(qint64 num)
{
    db_->Execute(QStringLiteral("DELETE FROM SYNC_LINK where num=?"), {num});
}

void Changes::Commit()
{
    db_->Execute(QStringLiteral("COMMIT"));
    // done_ is set only after COMMIT succeeds.
    done_ = true;
}

}  // namespace SyncState
