#pragma once
// The rows of Korea Post's full building file (one per building, millions for the country) made
// into rows a person reads, as Korea Post's own range files have them:
// - by road: the buildings of one road (above or below ground) that share one postal code become
//   one row with their range of numbers, "1∼99 (홀수)" when all are odd, "(짝수)" when all are
//   even. A building with a name of its own keeps its own row, with the name and its number.
// - by lot number, as the lot-number range file has them: the buildings of one 동 (and 리) that
//   share one postal code become one row with the range of their lot numbers, "[산 ]1∼878"; 산
//   lots make rows of their own.
// So every address is still found by its road, or by its 동, and a number inside a listed row.
// Beside the rows, the pairs of old six-digit code and new code that the buildings carry.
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
    using WriteRow = std::function<void(const PostalSource::Row&)>;
    using WriteOldCode = std::function<void(const QString& oldZip, const QString& zipcode)>;
    BuildingRuns(WriteRow write, WriteOldCode writeOld) : write_(std::move(write)), writeOld_(std::move(writeOld)) { }

    // A row as the building file's reader gives it: dong "[읍면 ]도로명", bldg the building's
    // own name (may be empty), bunji "[지하 ]본번[-부번]", and its lot.
    void Add(const PostalSource::Row& building);
    // Writes the runs and old-code pairs gathered so far and forgets them.
    void Flush();

private:
    struct Number {
        int main = 0, sub = 0;
        bool operator<(const Number& o) const { return main != o.main ? main < o.main : sub < o.sub; }
    };
    struct Run {
        PostalSource::Row row;  // bunji holds "지하 ", "산 " or nothing
        Number first{INT_MAX, INT_MAX}, last{0, 0};
        bool odd = false, even = false;
        void Extend(Number n);
    };
    // What makes buildings one run: zipcode, sido, gugun, dong (the road, or the 동), ri, and
    // whether they are underground (road) or on a mountain (lot).
    struct Key {
        QString zipcode, sido, gugun, dong, ri;
        bool apart = false;
        bool operator==(const Key& o) const
        {
            return apart == o.apart && zipcode == o.zipcode && dong == o.dong && gugun == o.gugun && ri == o.ri &&
                   sido == o.sido;
        }
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.zipcode, k.sido, k.gugun, k.dong, k.ri, k.apart);
        }
    };
    // The run of key, made (empty, created set) when there is none yet.
    static Run& RunOf(QHash<Key, qsizetype>& index, std::vector<Run>& runs, Key&& key, bool& created);

    WriteRow write_;
    WriteOldCode writeOld_;
    QHash<Key, qsizetype> roadIndex_;  // in roadRuns_
    std::vector<Run> roadRuns_;        // in the order their first building came
    QHash<Key, qsizetype> lotIndex_;   // in lotRuns_
    std::vector<Run> lotRuns_;
    std::vector<quint64> oldCodes_;  // old code × 100000 + new code
};
