#pragma once
// What a label or envelope run is asked for beyond the list: where on the first sheet to start,
// how far to move everything for a printer that prints a little off, envelopes instead of labels.
// Every default gives the plain label pages.
#include <QString>

namespace report {

struct SenderBlock {
    QString name;
    QString address;
    QString zip;
    friend bool operator==(const SenderBlock&, const SenderBlock&) = default;
};

struct PrintOptions {
    static constexpr double kMaxOffsetMm = 5.0;
    static constexpr int kLabelsPerSheet = 16;

    int startLabel = 1;            // 1 to 16: the first label of the first sheet to print on
    double offsetXMm = 0;          // -5.0 to +5.0: added across to everything drawn
    double offsetYMm = 0;          // -5.0 to +5.0: added down
    bool tickedOnly = false;       // only the rows whose check box is ticked
    bool envelopes = false;        // one envelope a page instead of labels
    double envelopeWidthMm = 220;  // 소형 규격봉투
    double envelopeHeightMm = 105;
    QString honorific = QStringLiteral("귀하");
    SenderBlock sender;

    // The options brought into their ranges (offsets to a tenth of a millimetre).
    PrintOptions Clamped() const;
    friend bool operator==(const PrintOptions&, const PrintOptions&) = default;
};

// The honorifics offered: 귀하 (anyone), 님, 귀중 (an organisation).
const QStringList& Honorifics();

// Envelope sizes accepted, in millimetres.
constexpr double kMinEnvelopeWidthMm = 120, kMaxEnvelopeWidthMm = 330;
constexpr double kMinEnvelopeHeightMm = 80, kMaxEnvelopeHeightMm = 250;

}  // namespace report
