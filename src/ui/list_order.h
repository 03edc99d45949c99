#pragma once
// The order in which a list shows its rows when the user sorts it by a column: texts as a
// Korean reader sorts them (가나다 order, digits before letters, numbers by their value where
// asked), through the platform's collation for Korean. Only a permutation of row numbers is
// made; the rows themselves stay where they are.
#include <Qt>

#include <functional>
#include <string_view>
#include <vector>

namespace ListOrder {

// One text of a row by which it is sorted (UTF-8, as the list holds it).
using RowText = std::function<std::string_view(int row)>;

struct Key {
    RowText text;
    bool numbers = false;  // digit runs compare by their value ("2" before "10")
};

// The rows 0 to count - 1 ordered by keys, the first deciding first. Rows whose texts are equal
// keep their order; rows whose text is empty come last in either direction.
std::vector<int> Sorted(int count, const std::vector<Key>& keys, Qt::SortOrder order);

}  // namespace ListOrder
