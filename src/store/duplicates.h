#pragma once
// Entries that are the same person: the same name with the same telephone or mobile digits
// (however the number is written), or the same name and the same first address line.
#include "store/address_store.h"

#include <vector>

namespace Duplicates {

// The groups of two or more rows of book (indices into it) that are the same person, each in
// the book's order, the groups in the order of their first rows.
std::vector<std::vector<size_t>> Groups(const AddressList& book);

// The digits a telephone number is compared by: every digit, a leading +82 read as 0; empty
// when it holds fewer than seven (too short to tell people apart).
QString NumberKey(const QString& number);

}  // namespace Duplicates
