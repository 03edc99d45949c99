#include "report/label_fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace report {

QString ReportFaceFamily()
{
    static const QString family = [] {
        for (const char* name : {"굴림체", "GulimChe"})
            if (QFontDatabase::hasFamily(QString::fromUtf8(name)))
                return QString::fromUtf8(name);
        return QStringLiteral("NanumGothicCoding");
    }();
    return family;
}

QFont ToQFont(const ReportFont& font)
{
    QFont f(ReportFaceFamily());
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning a text's advance is the sum of its characters' advances, so the word
    // wrap can add widths up instead of shaping every candidate line again.
    f.setKerning(false);
    return f;
}

namespace {

constexpr double kReferenceDpi = 1200;
constexpr double kMmPerInch = 25.4;

double PxToMm(double px)
{
    return px * kMmPerInch / kReferenceDpi;
}

const QImage& ReferenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = qRound(kReferenceDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

// Characters whose advance depends on their neighbours: combining marks, conjoining jamo (a
// syllable typed letter by letter) and joiners.
bool JoinsNeighbours(char32_t code)
{
    if ((code >= 0x1100 && code <= 0x11FF) || (code >= 0xA960 && code <= 0xA97F) ||
        (code >= 0xD7B0 && code <= 0xD7FF) || code == 0x200C || code == 0x200D)
        return true;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

}  // namespace

// One font's metrics, and the advances of the characters measured so far (px at the reference
// resolution). Every label text goes through here, so the characters of the basic plane are
// looked up in blocks of 256 made as they are first needed; the rest in a hash.
class FontMeasure {
public:
    explicit FontMeasure(const ReportFont& f)
        : font(f), metrics(ToQFont(f), &ReferenceDevice()), ascentMm(PxToMm(metrics.ascent())),
          lineHeightMm(PxToMm(metrics.height()))
    { }

    // The character's advance, or kJoins when it joins its neighbours.
    double Advance(char32_t code, const QString& text, qsizetype at, qsizetype units)
    {
        if (code <= 0xFFFF) {
            if (const auto* block = blocks_[code >> 8].get()) {
                const double advance = (*block)[code & 0xFF];
                if (!std::isnan(advance))
                    return advance;
            }
        }
        return FirstAdvance(code, text, at, units);
    }

    static constexpr double kJoins = -std::numeric_limits<double>::infinity();

    const ReportFont font;
    const QFontMetricsF metrics;
    const double ascentMm;
    const double lineHeightMm;

private:
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    double Measured(char32_t code, const QString& text, qsizetype at, qsizetype units) const
    {
        return JoinsNeighbours(code) ? kJoins : metrics.horizontalAdvance(text.mid(at, units));
    }

    // A character not looked up before: measured and kept.
    Q_DECL_COLD_FUNCTION double FirstAdvance(char32_t code, const QString& text, qsizetype at, qsizetype units)
    {
        if (code > 0xFFFF) {
            auto found = others_.constFind(code);
            if (found == others_.constEnd())
                found = others_.insert(code, Measured(code, text, at, units));
            return *found;
        }
        auto& block = blocks_[code >> 8];
        if (!block) {
            block = std::make_unique<std::array<double, 256>>();
            block->fill(kUnknown);
        }
        return (*block)[code & 0xFF] = Measured(code, text, at, units);
    }

    std::array<std::unique_ptr<std::array<double, 256>>, 256> blocks_;
    QHash<char32_t, double> others_;
};

namespace {

// Few fonts are used, so a linear list keeps one entry per font; a label asks for its own font
// several times in a row.
FontMeasure& MeasureOf(const ReportFont& font)
{
    static std::vector<std::unique_ptr<FontMeasure>> cache;
    static FontMeasure* last = nullptr;
    if (last && last->font == font)
        return *last;
    for (const auto& e : cache)
        if (e->font == font)
            return *(last = e.get());
    cache.push_back(std::make_unique<FontMeasure>(font));
    return *(last = cache.back().get());
}

// Adds the advances of the text's characters from `from` on to px; false, px left as it is
// reached, when one of them joins its neighbours: the text is then measured whole.
bool AddAdvances(FontMeasure& m, const QString& text, qsizetype from, double& px)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        qsizetype units = 1;
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const double advance = m.Advance(code, text, i, units);
        if (advance == FontMeasure::kJoins)
            return false;
        px += advance;
        i += units - 1;
    }
    return true;
}

}  // namespace

double TextWidthMm(const ReportFont& font, const QString& text)
{
    FontMeasure& m = MeasureOf(font);
    double px = 0;
    return PxToMm(AddAdvances(m, text, 0, px) ? px : m.metrics.horizontalAdvance(text));
}

LineWidthMm::LineWidthMm(const ReportFont& font) : measure_(&MeasureOf(font))
{ }

double LineWidthMm::operator()(const QString& text)
{
    // A pair split at the last text's end would be measured as one character now.
    const bool goesOn =
        start_ == text.constData() && length_ > 0 && length_ <= text.size() && !text[length_ - 1].isHighSurrogate();
    double px = goesOn ? px_ : 0;
    if (!AddAdvances(*measure_, text, goesOn ? length_ : 0, px)) {
        start_ = nullptr;
        return PxToMm(measure_->metrics.horizontalAdvance(text));
    }
    start_ = text.constData();
    length_ = text.size();
    px_ = px;
    return PxToMm(px);
}

double AscentMm(const ReportFont& font)
{
    return MeasureOf(font).ascentMm;
}

double LineHeightMm(const ReportFont& font)
{
    return MeasureOf(font).lineHeightMm;
}

}  // namespace report
