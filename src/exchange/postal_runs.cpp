#include "exchange/postal_runs.h"

#include "formats/korea_post.h"

#include <climits>

namespace {

const QString kUnderground = QStringLiteral("지하 ");

}  // namespace

void BuildingRuns::Add(const PostalSource::Row& building)
{
    if (!building.bldg.isEmpty()) {
        write_(building);  // a building of its own name keeps its row, found by its name and number
        return;
    }

    QStringView bunji(building.bunji);
    const bool underground = bunji.startsWith(kUnderground);
    if (underground)
        bunji = bunji.sliced(kUnderground.size());
    Number n;
    const qsizetype dash = bunji.indexOf(u'-');
    n.main = (dash < 0 ? bunji : bunji.first(dash)).toInt();
    n.sub = dash < 0 ? 0 : bunji.sliced(dash + 1).toInt();

    const QChar unit(0x1F);
    const QString key = building.zipcode + unit + building.sido + unit + building.gugun + unit + building.dong +
                        (underground ? QStringLiteral("\x1F" "1") : QStringLiteral("\x1F" "0"));
    auto found = index_.constFind(key);
    if (found == index_.cend()) {
        Run run;
        run.row = building;
        run.row.ri.clear();
        run.row.bldg.clear();
        run.row.bunji = underground ? kUnderground : QString();
        found = index_.insert(key, qsizetype(runs_.size()));
        runs_.push_back(std::move(run));
    }
    Run& run = runs_[size_t(*found)];
    if (n < run.first)
        run.first = n;
    if (run.last < n)
        run.last = n;
    (n.main % 2 ? run.odd : run.even) = true;
}

void BuildingRuns::Flush()
{
    for (Run& run : runs_) {
        QString range = PostalSource::NumberRange(run.first.main, run.first.sub, run.last.main, run.last.sub);
        if (range.contains(QChar(0x223C)) && run.odd != run.even)
            range += run.odd ? QStringLiteral(" (홀수)") : QStringLiteral(" (짝수)");
        run.row.bunji += range;
        write_(run.row);
    }
    runs_.clear();
    runs_.shrink_to_fit();
    index_.clear();
    index_.squeeze();
}
