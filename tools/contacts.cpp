// contacts: contacts in and out of an address book.
//
//   contacts import [--category NAME] [--dry-run] FILE... BOOK
//       adds the entries of vCard files (2.1, 3.0, 4.0) and CSV files (Google, Outlook, Naver,
//       Excel with Korean headers; UTF-8, UTF-16 or CP949) to BOOK, all in one transaction;
//       entries already in the book, or met earlier in the run, are skipped.
//   contacts export (vcf|csv|xlsx) BOOK OUT
//       writes every entry of BOOK as vCard 3.0, as CSV in UTF-8 with a BOM for Excel, or as an
//       Excel workbook whose every value is text (leading zeros kept).
//   contacts update-codes BOOK ZIPCODE_DB [--apply]
//       for every entry whose postal code is six digits (old) or empty, the five-digit code
//       found from its address through the directory ZIPCODE_DB; one line per entry, tab-
//       separated: num, name, old code, address, new code (and, when the old code decided it,
//       how) or "-" and why none. With --apply the
//       entries with exactly one code are changed (their zip only), in one transaction.
//
//   contacts sync BOOK URL --user NAME --password-file FILE [--address-book NAME] [--yes]
//                [--trust SHA256]
//       keeps BOOK in step with an address book on a CardDAV server (URL: a host name, the
//       server's URL or the address book's own). A first sync only shows what it would do
//       until --yes is given. --trust accepts the server's self-signed certificate by its
//       SHA-256 fingerprint, once and for later runs.
//
// BOOK must be an existing address book: it is never created, replaced or changed in its
// structure (sync adds its own tables beside the entries). Exit status: 0 done, 1 failed
// (import: nothing written; sync: the next sync finishes what was left), 2 wrong arguments,
// 3 a first sync waiting for --yes.
#include "exchange/contacts_exchange.h"
#include "store/paths.h"
#include "store/postal_code_update.h"
#include "store/sync_state.h"
#include "sync/carddav.h"
#include "sync/sync_engine.h"
#include "tool_support.h"

#include <QCoreApplication>
#include <QFile>

#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

using tool::Print;

int Usage()
{
    Print(stderr, QStringLiteral("usage: contacts import [--category NAME] [--dry-run] FILE... BOOK\n"
                                 "       contacts export (vcf|csv|xlsx) BOOK OUT\n"
                                 "       contacts update-codes BOOK ZIPCODE_DB [--apply]\n"
                                 "       contacts sync BOOK URL --user NAME --password-file FILE"
                                 " [--address-book NAME] [--yes] [--trust SHA256]"));
    return 2;
}

void UseBook(const QString& book)
{
    SetDatabasePath(QFileInfo(book).absoluteFilePath());
}

int RunImport(const QStringList& args)
{
    std::optional<QString> category;
    bool dryRun = false;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--category") && i + 1 < args.size())
            category = args[++i];
        else if (args[i] == QLatin1String("--dry-run"))
            dryRun = true;
        else if (args[i] == QLatin1String("--"))
            paths += args.mid(i + 1), i = args.size();
        else if (args[i].startsWith(QLatin1String("--")))
            return Usage();
        else
            paths << args[i];
    }
    if (paths.size() < 2)
        return Usage();
    const QString book = paths.takeLast();
    UseBook(book);

    const Contacts::ImportReport report = Contacts::Import(paths, category, dryRun);
    for (const Contacts::FileResult& f : report.files) {
        if (f.kind.isEmpty())
            continue;
        Print(stdout, QStringLiteral("%1: %2, %3, %4 read").arg(f.file, f.kind, f.encoding).arg(f.Read()));
    }
    for (const Contacts::Reject& r : report.rejects)
        Print(stdout, QStringLiteral("rejected: ") + Contacts::RejectLine(r));
    for (const Contacts::Reject& w : report.warnings)
        Print(stdout, QStringLiteral("skipped: ") + Contacts::RejectLine(w));
    if (dryRun)
        Print(stdout, QStringLiteral("dry run: nothing was written to ") + book);
    Print(stdout, Contacts::ReportTotals(report));
    return 0;
}

int RunExport(const QStringList& args)
{
    if (args.size() != 3 ||
        (args[0] != QLatin1String("vcf") && args[0] != QLatin1String("csv") && args[0] != QLatin1String("xlsx")))
        return Usage();
    UseBook(args[1]);
    const Contacts::Format format = args[0] == QLatin1String("vcf")   ? Contacts::Format::VCard
                                    : args[0] == QLatin1String("csv") ? Contacts::Format::Csv
                                                                      : Contacts::Format::Xlsx;
    const int written = Contacts::Export(format, args[2]);
    Print(stdout, QStringLiteral("exported %1 entries to %2").arg(written).arg(args[2]));
    return 0;
}

int RunUpdateCodes(QStringList args)
{
    const bool apply = args.removeAll(QStringLiteral("--apply")) > 0;
    if (args.size() != 2)
        return Usage();
    UseBook(args[0]);
    using Outcome = PostalCodeUpdate::Proposal::Outcome;
    std::vector<AddressEntry> entries;
    for (const AddressEntry& e : AddressStore::ListAll())
        entries.push_back(e);
    const std::vector<PostalCodeUpdate::Proposal> proposals =
        PostalCodeUpdate::Propose(entries, QFileInfo(args[1]).absoluteFilePath());
    std::vector<AddressStore::PostalCodeChange> changes;
    int found = 0, several = 0, none = 0;
    for (const PostalCodeUpdate::Proposal& p : proposals) {
        const QString address = (p.entry.address1 + u' ' + p.entry.address2).trimmed();
        const QString result = p.outcome == Outcome::Found ? (p.why.isEmpty() ? p.newCode : p.newCode + u'\t' + p.why)
                                                           : QStringLiteral("-\t") + p.why;
        Print(stdout, QStringList{p.entry.num, p.entry.name, p.entry.zip, address, result}.join(u'\t'));
        if (p.outcome == Outcome::Found) {
            ++found;
            changes.push_back({p.entry.num, p.entry.zip, p.newCode});
        } else if (p.outcome == Outcome::Several) {
            ++several;
        } else {
            ++none;
        }
    }
    Print(stdout,
          QStringLiteral("%1 entries with an old or empty code: %2 found, %3 with several candidates, %4 not found")
              .arg(proposals.size())
              .arg(found)
              .arg(several)
              .arg(none));
    if (apply)
        Print(stdout, QStringLiteral("%1 codes written to %2")
                          .arg(changes.empty() ? 0 : AddressStore::UpdatePostalCodes(changes))
                          .arg(args[0]));
    return 0;
}

struct SyncArgs {
    QString book, url, user, passwordFile, addressBook, trust;
    bool yes = false;
};

std::optional<SyncArgs> ParseSync(const QStringList& args)
{
    SyncArgs a;
    QStringList plain;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--user") && hasValue)
            a.user = args[++i];
        else if (arg == QLatin1String("--password-file") && hasValue)
            a.passwordFile = args[++i];
        else if (arg == QLatin1String("--address-book") && hasValue)
            a.addressBook = args[++i];
        else if (arg == QLatin1String("--trust") && hasValue)
            a.trust = args[++i];
        else if (arg == QLatin1String("--yes"))
            a.yes = true;
        else if (arg.startsWith(QLatin1String("--")))
            return std::nullopt;
        else
            plain << arg;
    }
    if (plain.size() != 2 || a.user.isEmpty() || a.passwordFile.isEmpty())
        return std::nullopt;
    a.book = plain[0];
    a.url = plain[1];
    return a;
}

// The password: the file's first line.
QString ReadPassword(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EError(QStringLiteral("cannot read the password file ") + path);
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The address book to use: the one kept from last time for the same server and user, else the
// one found there by name (or the only one).
SyncAccount ChooseBook(const SyncArgs& a, const DavAccount& account)
{
    if (const std::optional<SyncAccount> kept = SyncState::IsSetUp() ? SyncState::Account() : std::nullopt;
        kept && kept->server == a.url && kept->user == a.user &&
        (a.addressBook.isEmpty() || a.addressBook == kept->bookName))
        return *kept;
    DavClient client(account);
    CardDav dav(client);
    const std::vector<AddressBookInfo> books = dav.Discover(a.url);
    QStringList names;
    for (const AddressBookInfo& b : books) {
        names << b.name;
        if (a.addressBook.isEmpty() ? books.size() == 1 : b.name == a.addressBook || b.url.toString() == a.addressBook)
            return {a.url, a.user, b.url.toString(), b.name, {}};
    }
    throw EError((a.addressBook.isEmpty()
                      ? QStringLiteral("the server has several address books; choose one with --address-book: ")
                      : QStringLiteral("no address book named %1; the server has: ").arg(a.addressBook)) +
                 names.join(QStringLiteral(", ")));
}

int RunSync(const QStringList& args)
{
    const std::optional<SyncArgs> a = ParseSync(args);
    if (!a)
        return Usage();
    int argc = 1;
    char name[] = "contacts";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(a->book))
        throw EError(QStringLiteral("no address book at ") + a->book);
    UseBook(a->book);
    DavAccount account{a->user, ReadPassword(a->passwordFile), {}, 30000};
    if (!a->trust.isEmpty())
        account.trusted << QUrl::fromUserInput(a->url).host() + QLatin1Char(' ') + a->trust.toUpper();
    account.trusted << SyncState::TrustedCertificates();

    const SyncAccount chosen = ChooseBook(*a, account);
    SyncState::SetUp(chosen);
    if (!a->trust.isEmpty())
        SyncState::Trust(QUrl::fromUserInput(a->url).host(), a->trust.toUpper());
    Print(stdout, QStringLiteral("address book: %1 (%2)").arg(chosen.bookName, chosen.bookUrl));

    SyncEngine engine(account);
    const SyncPlan plan = engine.Prepare();
    if (plan.first) {
        Print(stdout, QStringLiteral("첫 동기화: 연결 %1, 서버에서 들어올 항목 %2, 서버로 나갈 항목 %3")
                          .arg(plan.pairs.size())
                          .arg(plan.in.size())
                          .arg(plan.out.size()));
        if (!a->yes) {
            Print(stdout, QStringLiteral("nothing was written; run again with --yes to go ahead"));
            return 3;
        }
    }
    const SyncReport report = engine.Apply(plan);
    for (const QString& line : report.Lines())
        Print(stdout, line);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("import"))
            return RunImport(args);
        if (command == QLatin1String("export"))
            return RunExport(args);
        if (command == QLatin1String("update-codes"))
            return RunUpdateCodes(args);
        if (command == QLatin1String("sync"))
            return RunSync(args);
        return Usage();
    } catch (const ESyncError& e) {
        tool::Fail("contacts", e.Message());
        if (!e.fingerprint.isEmpty())
            Print(stderr, QStringLiteral("contacts: SHA-256 %1 (to trust it: --trust %1)").arg(e.fingerprint));
        if (!e.Detail().isEmpty())
            Print(stderr, QStringLiteral("contacts: ") + e.Detail());
        return 1;
    } catch (const EError& e) {
        tool::Fail("contacts", e.Message());
        if (command == QLatin1String("import") || command == QLatin1String("update-codes"))
            Print(stderr, QStringLiteral("contacts: nothing was written"));
        return 1;
    } catch (const std::exception& e) {
        return tool::Fail("contacts", QString::fromLocal8Bit(e.what()));
    }
}
