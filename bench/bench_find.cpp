// Finding people on books of 100,000 and 1,000,000 entries: the search by initial consonants
// and the search by a number's digits, each beside the plain LIKE search on the same book, run
// through the store and as a plain sqlite3 loop (the floor: open, prepare, step, keep every
// text as a QString, close). Prints "<case> <median ms> <rows> <ratio to the floor>".
// Then sorting the whole list by name as the main window does (an order of the rows, made with
// the Korean collation), beside a plain std::sort of row numbers by the names' UTF-8 bytes, with
// the process's peak memory before and after; and finding the duplicate groups of the book
// beside reading it.
// Usage: bench_find [entries ...]   (default: 100000 1000000)
#include "bench_data.h"
#include "store/address_store.h"
#include "store/duplicates.h"
#include "store/paths.h"
#include "ui/address_list_model.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

volatile size_t sink = 0;

// The plain loop over the plain LIKE statement: what the search costs without the store.
size_t PlainLike(const QString& path, const char* column, const std::string& keyword)
{
    sqlite3* db = nullptr;
    sqlite3_open16(path.utf16(), &db);
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("select * from ADDRESS_LIST where ") + column + " like ?";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    const std::string pattern = "%" + keyword + "%";
    sqlite3_bind_text(st, 1, pattern.data(), int(pattern.size()), SQLITE_STATIC);
    std::vector<QString> texts;
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                              sqlite3_column_bytes(st, c)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    sink = sink + texts.size();
    return rows;
}

void Row(const char* name, double ms, size_t rows, double floorMs)
{
    std::printf("%-34s %9.1f %8zu %6.2f\n", name, ms, rows, floorMs > 0 ? ms / floorMs : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100000, 1000000};
    QTemporaryDir dir;
    SetExeFolder(dir.path());
    const QString book = ExeFolder() + QStringLiteral("address.db");
    SetDatabasePath(book);

    for (const int entries : sizes) {
        MakeBenchBook(book, entries);
        const int runs = entries > 200000 ? 3 : 7;
        std::printf("-- %d entries (median of %d runs)\n%-34s %9s %8s %6s\n", entries, runs, "case", "ms", "rows",
                    "ratio");
        struct Search {
            const char* name;
            SearchField field;
            QString keyword;
            const char* column;  // for the floor: the plain LIKE statement on this column
            std::string floorKeyword;
        };
        // Each beside the plain LIKE statement with the same keyword, which is what the book
        // ran for it before; the first row is a plain search through the store for scale.
        const Search searches[] = {
            {"name LIKE 철 (plain statement)", SearchField::name, QStringLiteral("철"), "name", "철"},
            {"name 초성 ㄱㅊ", SearchField::name, QStringLiteral("ㄱㅊ"), "name", "ㄱㅊ"},
            {"name 초성+syllable 김ㅊ", SearchField::name, QStringLiteral("김ㅊ"), "name", "김ㅊ"},
            {"address 초성 ㅅㅇㅌㅂㅅ", SearchField::address1, QStringLiteral("ㅅㅇㅌㅂㅅ"), "address1", "ㅅㅇㅌㅂㅅ"},
            {"cell digits 12345", SearchField::cell, QStringLiteral("12345"), "cell", "12345"},
            {"cell digits 010-1234-5", SearchField::cell, QStringLiteral("010-1234-5"), "cell", "010-1234-5"},
            {"tel digits 02-123-45", SearchField::tel, QStringLiteral("02-123-45"), "tel", "02-123-45"},
        };
        for (const Search& s : searches) {
            size_t floorRows = 0;
            const double floorMs = MedianMs([&] { floorRows = PlainLike(book, s.column, s.floorKeyword); }, runs);
            size_t rows = 0;
            const double ms =
                MedianMs([&] { rows = AddressStore::SearchEntries(std::nullopt, s.field, s.keyword).size(); }, runs);
            Row(s.name, ms, rows, floorMs);
            std::printf("%-34s %9.1f %8zu\n", "   floor: plain LIKE, same keyword", floorMs, floorRows);
        }
        {
            AddressListModel model;
            model.Replace(AddressStore::ListAll());
            const long before = PeakRssKb();
            const double sortMs = ElapsedMs([&] { model.SortBy(AddressListModel::Name, Qt::AscendingOrder); });
            const long after = PeakRssKb();
            const double descMs = ElapsedMs([&] { model.SortBy(AddressListModel::Name, Qt::DescendingOrder); });
            // The floor: the same rows' names, ordered by their bytes.
            const AddressList rows = AddressStore::ListAll();
            std::vector<int> order(rows.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            const double floorMs = ElapsedMs([&] {
                std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                    return rows.Utf8(size_t(a), AddressEntry::Name) < rows.Utf8(size_t(b), AddressEntry::Name);
                });
            });
            Row("sort by name, ascending", sortMs, rows.size(), floorMs);
            Row("sort by name, descending", descMs, rows.size(), floorMs);
            std::printf("%-34s %9.1f\n", "   floor: std::stable_sort by bytes", floorMs);
            std::printf("peak memory with the list %ld kB, after sorting %ld kB\n", before, after);
        }
        {
            // Duplicate finding over the listed book, beside reading it.
            const AddressList rows = AddressStore::ListAll();
            size_t groups = 0;
            const double findMs = ElapsedMs([&] { groups = Duplicates::Groups(rows).size(); });
            const double readMs = ElapsedMs([&] { sink = sink + AddressStore::ListAll().size(); });
            Row("duplicate groups (ms, groups)", findMs, groups, readMs);
            std::printf("%-34s %9.1f\n", "   floor: ListAll of the same book", readMs);
        }
    }
    std::printf("peak memory %ld kB\n", PeakRssKb());
    return 0;
}
