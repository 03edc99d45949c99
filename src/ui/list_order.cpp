#include "ui/list_order.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

// Each row's place among the distinct texts of key, as collated: 0 for the first text of the
// chosen direction; empty texts get the highest place. A book repeats its texts (surnames,
// categories, cities), so each distinct text is collated once, not once per comparison.
std::vector<int> Places(int count, const ListOrder::Key& key, Qt::SortOrder order, int& places)
{
    std::unordered_map<std::string_view, int> ids;
    std::vector<std::string_view> distinct;
    std::vector<int> idOfRow(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const std::string_view text = key.text(row);
        const auto [it, added] = ids.try_emplace(text, int(distinct.size()));
        if (added)
            distinct.push_back(text);
        idOfRow[size_t(row)] = it->second;
    }
    QCollator collator(QLocale(QLocale::Korean, QLocale::SouthKorea));
    collator.setNumericMode(key.numbers);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(distinct.size());
    for (const std::string_view text : distinct)
        sortKeys.push_back(collator.sortKey(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    std::vector<int> byText(distinct.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) {
        const int c = sortKeys[size_t(a)].compare(sortKeys[size_t(b)]);
        return c != 0 ? c < 0 : distinct[size_t(a)] < distinct[size_t(b)];
    });
    std::vector<int> placeOfId(distinct.size());
    const int n = int(byText.size());
    int next = 0;
    for (int i = 0; i < n; ++i) {
        const int id = order == Qt::AscendingOrder ? byText[size_t(i)] : byText[size_t(n - 1 - i)];
        placeOfId[size_t(id)] = distinct[size_t(id)].empty() ? n - 1 : next++;
    }
    places = n;
    std::vector<int> place(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        place[size_t(row)] = placeOfId[size_t(idOfRow[size_t(row)])];
    return place;
}

}  // namespace

namespace ListOrder {

std::vector<int> Sorted(int count, const std::vector<Key>& keys, Qt::SortOrder order)
{
    std::vector<int> rows(size_t(std::max(count, 0)));
    std::iota(rows.begin(), rows.end(), 0);
    // Least deciding key first; each pass is a stable counting sort by the key's places, so the
    // earlier passes decide among equals and equal rows keep their order.
    std::vector<int> sorted(rows.size());
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        int places = 0;
        const std::vector<int> place = Places(count, *key, order, places);
        std::vector<int> start(size_t(places) + 1, 0);
        for (const int row : rows)
            ++start[size_t(place[size_t(row)]) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const int row : rows)
            sorted[size_t(start[size_t(place[size_t(row)])]++)] = row;
        rows.swap(sorted);
    }
    return rows;
}

}  // namespace ListOrder
