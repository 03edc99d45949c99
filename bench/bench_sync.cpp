// Sync with a local Radicale: the first sync of 5,000 cards into an empty book, and later syncs
// with 50 cards changed on the server and with 50 entries changed in the book, each beside the
// plain floor measured in the same run: the same cards fetched with addressbook-multiget
// requests in one loop (batches of 200), nothing parsed, nothing written. Prints
// "<case> <ms> <ratio to its floor> <cards fetched>"; asserts nothing.
#include "davserver.h"
#include "testsupport.h"
#include "store/paths.h"
#include "store/sync_state.h"
#include "sync/sync_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <cstdio>

namespace {

const int kCards =
    qEnvironmentVariableIntValue("BENCH_SYNC_CARDS") ? qEnvironmentVariableIntValue("BENCH_SYNC_CARDS") : 5000;
const int kChanged = 50;

QByteArray Card(int i, const QString& cell)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-%1\r\nFN:홍길동%1\r\nN:홍길동%1;;;;\r\n"
                          "TEL;TYPE=CELL:%2\r\nTEL;TYPE=VOICE:02-555-%3\r\nEMAIL:p%1@example.co.kr\r\n"
                          "ADR;TYPE=HOME:;%1호;서울특별시 강남구 테헤란로 %1;;;06234;\r\n"
                          "CATEGORIES:거래처\r\nNOTE:메모 %1\r\nEND:VCARD\r\n")
        .arg(i)
        .arg(cell)
        .arg(i % 10000, 4, 10, QLatin1Char('0'))
        .toUtf8();
}

QString Cell(int i, int round)
{
    return QStringLiteral("010-%1-%2").arg(1000 + round).arg(i, 4, 10, QLatin1Char('0'));
}

double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double FloorMs(CardDav& dav, const QUrl& book, const QStringList& hrefs, size_t* fetched)
{
    QElapsedTimer t;
    t.start();
    *fetched = 0;
    for (qsizetype i = 0; i < hrefs.size(); i += 200)
        *fetched += dav.Fetch(book, hrefs.mid(i, 200), 200).size();
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::DavServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_sync: %s\n", qPrintable(server.Why()));
        return 1;
    }
    // The cards are laid into Radicale's folder directly: 5,000 PUTs would only time Radicale.
    const QString folder = server.Folder() + "/collections/collection-root/" + server.user + "/book/";
    QStringList hrefs;
    for (int i = 0; i < kCards; ++i) {
        QFile f(folder + QStringLiteral("card-%1.vcf").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(Card(i, Cell(i, 0)));
        hrefs << server.BookPath() + QStringLiteral("card-%1.vcf").arg(i);
    }
    QTemporaryDir dir;
    const QString book = dir.filePath("address.db");
    testsupport::MakeBook(book);
    SetDatabasePath(book);
    SyncState::SetUp({server.BaseUrl(), server.user, server.BookUrl(), "연락처", {}});
    const DavAccount account{server.user, server.password, {}, 120000};
    DavClient client(account);
    CardDav dav(client);
    const QUrl bookUrl(server.BookUrl());

    std::printf("sync benchmark: Radicale 3 on 127.0.0.1, %d cards, multiget batches of 200 (BENCH_SYNC_CARDS sets the "
                "count)\n",
                kCards);
    std::printf("%-34s %9s %7s %8s\n", "case", "ms", "ratio", "fetched");
    size_t floorFetched = 0;
    // Radicale parses each card once into a cache of its own; a first pass fills it, so that
    // floor and sync both meet a warm server.
    FloorMs(dav, bookUrl, hrefs, &floorFetched);
    const double floorAll = FloorMs(dav, bookUrl, hrefs, &floorFetched);
    std::printf("%-34s %9.0f %7.2f %8zu\n", "floor: multiget all in one loop", floorAll, 1.0, floorFetched);

    QElapsedTimer t;
    t.start();
    SyncEngine first(account);
    // When each phase began, by the engine's own progress reports.
    QMap<QString, double> began;
    first.SetProgress([&t, &began](const QString& what, int, int) {
        if (!began.contains(what))
            began[what] = Ms(t);
    });
    const SyncPlan plan = first.Prepare();
    const SyncReport report = first.Apply(plan);
    const double firstMs = Ms(t);
    std::printf("%-34s %9.0f %7.2f %8zu   (%d came in)\n", "first sync, all cards", firstMs, firstMs / floorAll,
                plan.fetched.size(), report.newIn);
    const double fetching = began.value("카드를 받는 중"), writing = began.value("주소록에 쓰는 중");
    std::printf("%-34s %9.0f\n", "  of which the server's listing", fetching);
    std::printf("%-34s %9.0f %7.2f\n", "  of which fetching the cards", writing - fetching,
                (writing - fetching) / floorAll);
    std::printf("%-34s %9.0f\n", "  of which writing the book", firstMs - writing);

    for (int round = 1; round <= 2; ++round) {
        QStringList changed;
        if (round == 1) {
            for (int i = 0; i < kChanged; ++i) {
                const int n = i * (kCards / kChanged);
                server.Put(QStringLiteral("card-%1.vcf").arg(n), Card(n, Cell(n, round)));
                changed << hrefs[n];
            }
        } else {
            for (int i = 0; i < kChanged; ++i) {
                const int n = i * (kCards / kChanged) + 1;
                testsupport::Exec(book, QStringLiteral("update ADDRESS_LIST set cell='%1' where name='홍길동%2'")
                                            .arg(Cell(n, round))
                                            .arg(n));
                changed << hrefs[n];
            }
        }
        size_t fetchedFloor = 0;
        const double floor = FloorMs(dav, bookUrl, changed, &fetchedFloor);
        t.restart();
        const std::optional<BookListing> listing = dav.SyncCollection(bookUrl, SyncState::Account()->token);
        const double listingMs = Ms(t);
        t.restart();
        SyncEngine later(account);
        const SyncPlan p = later.Prepare();
        const SyncReport r = later.Apply(p);
        const double ms = Ms(t);
        const char* name = round == 1 ? "later sync, 50 changed on server" : "later sync, 50 changed in book";
        std::printf("%-34s %9.0f %7.2f %8zu   (in %d, out %d)\n", name, ms, ms / floor, p.fetched.size(), r.changedIn,
                    r.changedOut);
        std::printf("%-34s %9.0f %7.2f %8zu\n", "  floor: multiget the same 50", floor, 1.0, fetchedFloor);
        std::printf("%-34s %9.0f %7s %8zu\n", "  sync-collection listing alone", listingMs, "",
                    listing ? listing->cards.size() : 0);
    }
    // What 50 writes cost on this server: 50 new cards PUT in one loop.
    t.restart();
    for (int i = 0; i < kChanged; ++i) {
        const int n = i * (kCards / kChanged) + 2;
        dav.Put(bookUrl, QStringLiteral("extra-%1.vcf").arg(n), Card(n + kCards, Cell(n, 9)), QString());
    }
    std::printf("%-34s %9.0f\n", "floor: 50 PUTs in one loop", Ms(t));
    return 0;
}
