/*
 * Binds the list for a run: Run clears it once the whole run ends; Start leaves it bound.
 */
#include "report/list_report.h"

namespace report {

ReportDocument ListReport::Run(const LabelSource& list)
{
    list_ = &list;
    ReportDocument doc = BandedReport::Run();
    list_ = nullptr;
    return doc;
}

std::unique_ptr<ReportRun> ListReport::Start(const LabelSource& list)
{
    list_ = &list;
    return std::make_unique<ReportRun>(*this);
}

}  // namespace report
