#pragma once
// The rows of Korea Post's full building file (one per building, millions for the country) made
// into rows a person reads, as Korea Post's own range files have them: the buildings of one road
// (above or below ground) that share one postal code become one row with their range of
// numbers, "1∼99 (홀수)" when all are odd, "(짝수)" when all are even. A building with a name of
// its own keeps its own row, with the name and its number. So every address is still found by
// its road and a number inside a listed row.
//
// Rows are gathered per file (Korea Post publishes one per province) and written by Flush:
// memory grows with one province's buildings, never with the country's.
#include "formats/korea_post.h"

#include <QHash>
#include <climits>
#include <functional>
#include <vector>

class BuildingRuns {
public:
    explicit BuildingRuns(std::function<void(const PostalSource::Row&)> write) : write_(std::move(write)) {}

    // A row as the building file's reader gives it: dong "[읍면 ]도로명", bldg the building's
    // own name (may be empty), bunji "[지하 ]본번[-부번]".
    void Add(const PostalSource::Row& building);
    // Writes the runs gathered so far and forgets them.
    void Flush();

private:
    struct Number {
        int main = 0, sub = 0;
        bool operator<(const Number& o) const { return main != o.main ? main < o.main : sub < o.sub; }
    };
    struct Run {
        PostalSource::Row row;  // bunji holds "지하 " or nothing
        Number first{INT_MAX, INT_MAX}, last{0, 0};
        bool odd = false, even = false;
    };

    std::function<void(const PostalSource::Row&)> write_;
    QHash<QString, qsizetype> index_;  // key: zipcode, sido, gugun, dong and the ground
    std::vector<Run> runs_;            // in the order their first building came
};
