/*
 * Folds the rows of the full building file into range rows and gathers old-code pairs. Add routes
 * each building to a lot-number run, records its old-code pair, then either writes it at once when
 * it has its own name or folds it into a road run. Flush writes the road runs, then the lot runs,
 * then the sorted distinct old-code pairs, and releases all gathered memory. Each run lives in a
 * vector and is found through a hash of its key, so rows come out in the order their first
 * building arrived.
 */
#include "exchange/postal_runs.h"

#include "formats/korea_post.h"

#include <algorithm>
#include <climits>

namespace {

const QString kUnderground = QStringLiteral("지하 ");
const QString kMountain = QStringLiteral("산 ");

}  // namespace

BuildingRuns::Run& BuildingRuns::RunOf(QHash<Key, qsizetype>& index, std::vector<Run>& runs, Key&& key, bool& created)
{
    // The index holds the run's position in runs. A new run is appended right after its index
    // entry, so that position equals the old size. A later append can move the vector, so use the
    // returned reference before the next call.
    auto found = index.constFind(key);
    created = found == index.cend();
    if (created) {
        found = index.insert(std::move(key), qsizetype(runs.size()));
        runs.emplace_back();
    }
    return runs[size_t(*found)];
}

void BuildingRuns::Run::Extend(Number n)
{
    // first starts at INT_MAX and last at zero, so the first number sets both.
    if (n < first)
        first = n;
    if (last < n)
        last = n;
    (n.main % 2 ? odd : even) = true;
}

void BuildingRuns::Add(const PostalSource::Row& building)
{
    const PostalSource::Lot& lot = building.lot;
    if (lot.main > 0 && !lot.dong.isEmpty()) {
        bool created = false;
        Run& run = RunOf(lotIndex_, lotRuns_,
                         {building.zipcode, building.sido, building.gugun, lot.dong, lot.ri, lot.mountain}, created);
        if (created)
            run.row = {building.zipcode,
                       building.sido,
                       building.gugun,
                       lot.dong,
                       lot.ri,
                       {},
                       lot.mountain ? kMountain : QString(),
                       {}};
        run.Extend({lot.main, lot.sub});
    }
    if (lot.oldZip >= 0)
        oldCodes_.push_back(quint64(lot.oldZip) * 100000 + building.zipcode.toULongLong());

    if (!building.bldg.isEmpty()) {
        write_(building);  // a building of its own name keeps its row, found by its name and number
        return;
    }

    // "지하 12-3" gives underground, main 12, sub 3. "7" gives main 7, sub 0.
    QStringView bunji(building.bunji);
    const bool underground = bunji.startsWith(kUnderground);
    if (underground)
        bunji = bunji.sliced(kUnderground.size());
    Number n;
    const qsizetype dash = bunji.indexOf(u'-');
    n.main = (dash < 0 ? bunji : bunji.first(dash)).toInt();
    n.sub = dash < 0 ? 0 : bunji.sliced(dash + 1).toInt();

    bool created = false;
    Run& run = RunOf(roadIndex_, roadRuns_,
                     {building.zipcode, building.sido, building.gugun, building.dong, {}, underground}, created);
    if (created)
        run.row = {building.zipcode,
                   building.sido,
                   building.gugun,
                   building.dong,
                   {},
                   {},
                   underground ? kUnderground : QString(),
                   {}};
    run.Extend(n);
}

void BuildingRuns::Flush()
{
    for (Run& run : roadRuns_) {
        QString range = PostalSource::NumberRange(run.first.main, run.first.sub, run.last.main, run.last.sub);
        // A side is named only for a true range whose buildings were all odd or all even.
        if (range.contains(QChar(0x223C)) && run.odd != run.even)
            range += run.odd ? QStringLiteral(" (홀수)") : QStringLiteral(" (짝수)");
        run.row.bunji += range;
        write_(run.row);
    }
    // Lot numbers are not split by side of a road: a lot row is a plain range, as Korea Post's are.
    for (Run& run : lotRuns_) {
        run.row.bunji += PostalSource::NumberRange(run.first.main, run.first.sub, run.last.main, run.last.sub);
        write_(run.row);
    }
    // Many buildings carry the same pair, so only distinct pairs are written.
    std::sort(oldCodes_.begin(), oldCodes_.end());
    oldCodes_.erase(std::unique(oldCodes_.begin(), oldCodes_.end()), oldCodes_.end());
    for (const quint64 pair : oldCodes_) {
        const quint64 old = pair / 100000;
        // Unpacking the example: 13508006236 / 100000 = 135080, written "135-080", and the
        // remainder 6236 is written "06236".
        writeOld_(QStringLiteral("%1-%2").arg(old / 1000, 3, 10, QChar(u'0')).arg(old % 1000, 3, 10, QChar(u'0')),
                  QStringLiteral("%1").arg(pair % 100000, 5, 10, QChar(u'0')));
    }
    // Shrinking releases the capacity too, so memory does not stay at the largest file's size.
    roadRuns_.clear();
    roadRuns_.shrink_to_fit();
    roadIndex_.clear();
    roadIndex_.squeeze();
    lotRuns_.clear();
    lotRuns_.shrink_to_fit();
    lotIndex_.clear();
    lotIndex_.squeeze();
    oldCodes_.clear();
    oldCodes_.shrink_to_fit();
}
