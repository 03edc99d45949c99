/*
 * Turns the print options into one configured report and sends every page request to it. The
 * options are clamped once, at construction; an envelope report exists only when envelopes are
 * asked for, and otherwise each call goes to the label report, given or owned. Start, Use and Run
 * first pick the source, the whole list or its ticked rows.
 */
#include "report/print_job.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace report {

const QStringList& Honorifics()
{
    static const QStringList honorifics = {QStringLiteral("귀하"), QStringLiteral("님"), QStringLiteral("귀중")};
    return honorifics;
}

// Offsets are clamped to ±5 mm and then rounded to a tenth, so 1.26 becomes 1.3 and 7.26 becomes
// 5.0; a non-finite offset becomes 0, and a non-finite size becomes its range's low end.
PrintOptions PrintOptions::Clamped() const
{
    PrintOptions o = *this;
    const auto offset = [](double mm) {
        return std::isfinite(mm) ? std::round(std::clamp(mm, -kMaxOffsetMm, kMaxOffsetMm) * 10) / 10 : 0.0;
    };
    o.startLabel = std::clamp(startLabel, 1, kLabelsPerSheet);
    o.offsetXMm = offset(offsetXMm);
    o.offsetYMm = offset(offsetYMm);
    const auto size = [](double mm, double low, double high) {
        return std::isfinite(mm) ? std::round(std::clamp(mm, low, high) * 10) / 10 : low;
    };
    o.envelopeWidthMm = size(envelopeWidthMm, kMinEnvelopeWidthMm, kMaxEnvelopeWidthMm);
    o.envelopeHeightMm = size(envelopeHeightMm, kMinEnvelopeHeightMm, kMaxEnvelopeHeightMm);
    // An honorific that is not on the offered list falls back to the first one.
    if (!Honorifics().contains(honorific))
        o.honorific = Honorifics().first();
    return o;
}

// ownLabels_ is declared before labels_, so it already exists when labels_ binds to it; it stays
// null when a report is passed in.
PrintJob::PrintJob(const PrintOptions& options, LabelReport* labels)
    : options_(options.Clamped()), ownLabels_(labels ? nullptr : std::make_unique<LabelReport>()),
      labels_(labels ? *labels : *ownLabels_)
{
    labels_.StartLabel = options_.startLabel;
    labels_.Page.offsetXMm = options_.offsetXMm;
    labels_.Page.offsetYMm = options_.offsetYMm;
    if (options_.envelopes) {
        envelopes_ = std::make_unique<EnvelopeReport>(options_.envelopeWidthMm, options_.envelopeHeightMm);
        envelopes_->Page.offsetXMm = options_.offsetXMm;
        envelopes_->Page.offsetYMm = options_.offsetYMm;
        envelopes_->Honorific = options_.honorific;
        envelopes_->Sender = options_.sender;
    }
}

const PageSetup& PrintJob::Page() const
{
    return envelopes_ ? envelopes_->Page : labels_.Page;
}

const LabelSource& PrintJob::Source(const LabelSource& list)
{
    ticked_.reset();
    // With ticked-only asked for but no row ticked, the whole list is used rather than nothing.
    if (options_.tickedOnly && TickedRows::AnyTicked(list))
        ticked_ = std::make_unique<TickedRows>(list);
    return ticked_ ? *ticked_ : list;
}

std::unique_ptr<ReportRun> PrintJob::Start(const LabelSource& list)
{
    const LabelSource& source = Source(list);
    return envelopes_ ? envelopes_->Start(source) : labels_.Start(source);
}

void PrintJob::Use(const LabelSource& list)
{
    const LabelSource& source = Source(list);
    if (envelopes_)
        envelopes_->Use(source);
    else
        labels_.Use(source);
}

int PrintJob::PageCount() const
{
    return envelopes_ ? envelopes_->PageCount() : labels_.PageCount();
}

ReportPage PrintJob::MakePage(int index)
{
    return envelopes_ ? envelopes_->MakePage(index) : labels_.MakePage(index);
}

ReportDocument PrintJob::Run(const LabelSource& list)
{
    const std::unique_ptr<ReportRun> run = Start(list);
    // Steps in large chunks until the run reports that it is done.
    while (!run->Done())
        run->Step(1 << 20);
    return run->Take();
}

ReportDocument PrintJob::CalibrationSheet() const
{
    ReportDocument doc;
    ReportPage& page = doc.pages.emplace_back();
    const ReportFont numberFont{8, false};
    for (int i = 0; i < PrintOptions::kLabelsPerSheet; ++i) {
        PlacedBox box;
        // Even indices go in the left column and odd ones in the right, two to a row: label 4 (i =
        // 3) sits at 4.67 + 101.60 = 106.27 mm across and 13.02 + 33.87 = 46.89 mm down, before
        // the offset.
        box.leftMm = LabelSheet::kLeftMm + (i % 2) * LabelSheet::kPitchAcrossMm + options_.offsetXMm;
        box.topMm = LabelSheet::kTopMm + (i / 2) * LabelSheet::kPitchDownMm + options_.offsetYMm;
        box.widthMm = LabelSheet::kWidthMm;
        box.heightMm = LabelSheet::kHeightMm;
        page.outlines.push_back(box);
        // The label's number in its middle, as "시작 위치" counts them.
        PlacedText t;
        t.label = QStringLiteral("number");
        t.text = QString::number(i + 1);
        t.font = numberFont;
        t.widthMm = TextWidthMm(numberFont, t.text);
        t.leftMm = box.leftMm + (box.widthMm - t.widthMm) / 2;
        // Centred vertically by line height; the baseline then lies one ascent below the text's
        // top.
        t.topMm = box.topMm + (box.heightMm - LineHeightMm(numberFont)) / 2;
        t.baselineMm = t.topMm + AscentMm(numberFont);
        page.texts.push_back(t);
    }
    return doc;
}

}  // namespace report
