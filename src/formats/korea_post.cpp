/*
 * Reads Korea Post's zone-code directory files into rows. The File constructor detects the
 * encoding and takes the first non-blank line as the header. It tries the separators '|', tab and
 * ',' with each layout of kLayouts, and the first header reading that names every required column
 * fixes the separator, layout and column indexes. Otherwise it throws, naming what the closest
 * reading lacked. ReadRows then decodes each later line, splits it with the strict dialect, checks
 * the field count and wraps the fields in Fields. It sets the zone code, province and district,
 * then lets the layout's build function fill the rest; the first failure recorded by Fields
 * rejects the line.
 */
#include "formats/korea_post.h"

#include "formats/delimited.h"

#include <optional>
#include <vector>

namespace PostalSource {

namespace {

struct Spelling {
    Meaning meaning;
    const char* name;  // normalised: no blanks, '_' or brackets, Latin in lower case
};

// Spellings seen in Korea Post's releases and in the older directory exports.
const Spelling kSpellings[] = {
    {Zip, "zipcode"},
    {Zip, "우편번호"},
    {Zip, "구역번호"},
    {Zip, "새우편번호"},
    {Zip, "기초구역번호"},
    {Province, "sido"},
    {Province, "시도"},
    {Province, "시도명"},
    {ProvinceLatin, "시도영문"},
    {ProvinceLatin, "시도명영문"},
    {District, "gugun"},
    {District, "시군구"},
    {District, "시군구명"},
    {DistrictLatin, "시군구영문"},
    {DistrictLatin, "시군구명영문"},
    {EupMyeon, "읍면"},
    {EupMyeon, "읍면명"},
    {EupMyeonLatin, "읍면영문"},
    {EupMyeonLatin, "읍면명영문"},
    {EupMyeonDong, "dong"},
    {EupMyeonDong, "읍면동"},
    {EupMyeonDong, "읍면동명"},
    {EupMyeonDongLatin, "읍면동영문"},
    {EupMyeonDongLatin, "읍면동명영문"},
    {Ri, "ri"},
    {Ri, "리"},
    {Ri, "리명"},
    {Mountain, "산여부"},
    {AdminDong, "행정동"},
    {AdminDong, "행정동명"},
    {LotFirstMain, "시작주번지"},
    {LotFirstMain, "지번본번시작"},
    {LotFirstSub, "시작부번지"},
    {LotFirstSub, "지번부번시작"},
    {LotLastMain, "끝주번지"},
    {LotLastMain, "지번본번종료"},
    {LotLastSub, "끝부번지"},
    {LotLastSub, "지번부번종료"},
    {RoadCode, "도로명코드"},
    {Road, "도로명"},
    {RoadLatin, "도로명영문"},
    {Underground, "지하여부"},
    {BldgFirstMain, "시작건물번호주"},
    {BldgFirstMain, "건물번호본번시작"},
    {BldgFirstSub, "시작건물번호부"},
    {BldgFirstSub, "건물번호부번시작"},
    {BldgLastMain, "끝건물번호주"},
    {BldgLastMain, "건물번호본번종료"},
    {BldgLastSub, "끝건물번호부"},
    {BldgLastSub, "건물번호부번종료"},
    {RangeKind, "범위종류"},
    {BldgMain, "건물번호본번"},
    {BldgSub, "건물번호부번"},
    {BldgManageNo, "건물관리번호"},
    {BulkName, "다량배달처명"},
    {DistrictBldgName, "시군구용건물명"},
    {LegalDongCode, "법정동코드"},
    {LegalDong, "법정동명"},
    {LotMain, "지번본번"},
    {LotSub, "지번부번"},
    {EmdSerial, "읍면동일련번호"},
    {OldZip, "구우편번호"},
    {ZipSerial, "우편번호일련번호"},
    {Bldg, "bldg"},
    {Bldg, "건물명"},
    {Bunji, "bunji"},
    {Bunji, "번지"},
    {BunjiFirst, "stbunji"},
    {BunjiLast, "edbunji"},
    {Seq, "seq"},
};

// How a missing column is named in a message.
QString ShownName(Meaning m)
{
    // The four common columns show their first Latin spelling in upper case with their first
    // Korean one: Province gives "SIDO (시도)" and EupMyeonDong gives "DONG (읍면동)". Any other column
    // shows its first spelling in the table, such as Road giving "도로명".
    if (m == Zip)
        return QStringLiteral("ZIPCODE (우편번호)");
    if (m == Province || m == District || m == EupMyeonDong || m == Bunji) {
        QString latin, korean;
        for (const Spelling& s : kSpellings)
            if (s.meaning == m) {
                const QString name = QString::fromUtf8(s.name);
                if (name[0].unicode() < 0x80 && latin.isEmpty())
                    latin = name.toUpper();
                else if (name[0].unicode() >= 0x80 && korean.isEmpty())
                    korean = name;
            }
        return latin + QStringLiteral(" (") + korean + QStringLiteral(")");
    }
    for (const Spelling& s : kSpellings)
        if (s.meaning == m)
            return QString::fromUtf8(s.name);
    return {};
}

// Each layout: the columns its header must name, beside the function that makes a row of them.
// Province and district are read for every layout, the zone code checked by ZipcodeOf.

// The road-name layouts' dong: the road, after the 읍/면 where there is one; no 리.
void RoadDong(Fields& f, Row& row)
{
    // For example, 기장읍 with 차성로 gives "기장읍 차성로", and without a 읍/면 the road alone.
    const QString eupMyeon = f.Value(EupMyeon);
    const QString road = f.Value(Road);
    row.dong = eupMyeon.isEmpty() ? road : eupMyeon + u' ' + road;
    // ReadRows passes the same Row to every line, so each build function must clear what it does
    // not set.
    row.ri.clear();
}

const Meaning kBuildingColumns[] = {Zip,         Province, District, EupMyeon,        Road,
                                    Underground, BldgMain, BldgSub,  DistrictBldgName};
// The old code as written in the file, NNNNNN or NNN-NNN, as a number; -1 for anything else.
int OldZipOf(QStringView text)
{
    // For example, "123-456" and "123456" both give 123456, while "1234567" and "12-3456" give -1.
    // A leading zero is lost, so "012345" gives 12345.
    const bool hyphen = text.size() == 7 && text[3] == u'-';
    if (text.size() != (hyphen ? 7 : 6))
        return -1;
    int value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (hyphen && i == 3)
            continue;
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

void BuildBuilding(Fields& f, Row& row)
{
    RoadDong(f, row);
    const bool underground = f.Flag(Underground);
    row.bldg = f.Value(DistrictBldgName);
    // With no last number the range is one number: main 12 and sub 3 give "12-3". Main 0 gives
    // empty, and then no "지하 " is put before it.
    const QString range = NumberRange(f.Number(BldgMain), f.Number(BldgSub), 0, 0);
    row.bunji = underground && !range.isEmpty() ? QStringLiteral("지하 ") + range : range;

    // The same building by its lot number, where the file has the columns, named as the lot-number
    // range file names it: in a 읍/면 the 읍/면 and its 리; in a city the 법정동.
    Lot& lot = row.lot;
    const QString eupMyeon = f.Value(EupMyeon);
    const QString legalDong = f.Value(LegalDong);
    lot.ri = f.Value(Ri);
    if (eupMyeon.isEmpty()) {
        lot.dong = legalDong;
    } else {
        lot.dong = eupMyeon;
        // For example, 기장읍 with the 법정동 "기장읍 대라리" gives the 리 "대라리". A 법정동 equal to the 읍/면 leaves
        // the 리 empty.
        if (lot.ri.isEmpty() && legalDong != eupMyeon)  // the 리 given as the 법정동, "[읍면 ]리"
            lot.ri = legalDong.startsWith(eupMyeon + u' ') ? legalDong.mid(eupMyeon.size() + 1) : legalDong;
    }
    // Mountain, LotMain and LotSub are not required columns for this layout, so their presence is
    // checked before they are read.
    lot.mountain = f.Has(Mountain) && f.Flag(Mountain);
    lot.main = f.Has(LotMain) ? f.Number(LotMain) : 0;
    lot.sub = f.Has(LotSub) ? f.Number(LotSub) : 0;
    lot.oldZip = OldZipOf(f.View(OldZip));
}

const Meaning kRoadRangeColumns[] = {Zip,           Province,     District,     EupMyeon,    Road,     Underground,
                                     BldgFirstMain, BldgFirstSub, BldgLastMain, BldgLastSub, RangeKind};
void BuildRoadRange(Fields& f, Row& row)
{
    // This layout carries no lot number, so the lot of the row left from the previous line is
    // reset.
    row.lot = {};
    RoadDong(f, row);
    const bool underground = f.Flag(Underground);
    row.bldg.clear();
    QString range =
        NumberRange(f.Number(BldgFirstMain), f.Number(BldgFirstSub), f.Number(BldgLastMain), f.Number(BldgLastSub));
    const QStringView kind = f.View(RangeKind);
    // The kind must be empty or one digit from 0 to 3. Only a real range takes a suffix: 1, 0, 99,
    // 0 with kind 1 gives "1∼99 (홀수)", and kinds 0, 3 and empty add nothing.
    if (kind.size() > 1 || (kind.size() == 1 && (kind[0] < u'0' || kind[0] > u'3')))
        f.Fail(QStringLiteral("%1 \"%2\": 0, 1, 2, 3 가운데 하나여야 합니다").arg(f.Name(RangeKind), kind));
    else if (range.contains(QChar(0x223C)) && kind == u"1")
        range += QStringLiteral(" (홀수)");
    else if (range.contains(QChar(0x223C)) && kind == u"2")
        range += QStringLiteral(" (짝수)");
    row.bunji = underground && !range.isEmpty() ? QStringLiteral("지하 ") + range : range;
}

const Meaning kLotRangeColumns[] = {Zip,      Province,     District,    EupMyeonDong, Ri,
                                    Mountain, LotFirstMain, LotFirstSub, LotLastMain,  LotLastSub};
void BuildLotRange(Fields& f, Row& row)
{
    row.lot = {};
    row.dong = f.Value(EupMyeonDong);
    row.ri = f.Value(Ri);
    row.bldg.clear();
    const bool mountain = f.Flag(Mountain);
    const QString range =
        NumberRange(f.Number(LotFirstMain), f.Number(LotFirstSub), f.Number(LotLastMain), f.Number(LotLastSub));
    // For example, a mountain lot range from 10 to 20 gives "산 10∼20".
    row.bunji = mountain && !range.isEmpty() ? QStringLiteral("산 ") + range : range;
}

// BUNJI may also come as ST_BUNJI and ED_BUNJI (see SixDigitHasLots).
const Meaning kSixDigitColumns[] = {Zip, Province, District, EupMyeonDong, Bunji};
void BuildSixDigit(Fields& f, Row& row)
{
    row.lot = {};
    row.dong = f.Value(EupMyeonDong);
    row.ri = f.Value(Ri);
    row.bldg = f.Value(Bldg);
    // Without BUNJI the range is built from ST_BUNJI and ED_BUNJI. "10" and "20" give "10∼20";
    // equal values, or one of them empty, give the single value.
    if (f.Has(Bunji)) {
        row.bunji = f.Value(Bunji);
    } else {
        const QString first = f.Value(BunjiFirst);
        const QString last = f.Value(BunjiLast);
        if (first.isEmpty() || last.isEmpty() || first == last)
            row.bunji = first.isEmpty() ? last : first;
        else
            row.bunji = first + QChar(0x223C) + last;
    }
}

struct LayoutColumns {
    Layout layout;
    std::vector<Meaning> required;
    void (*build)(Fields&, Row&);
};

// Copies a column array into a vector, with N taken from the array's type.
template <size_t N> std::vector<Meaning> List(const Meaning (&columns)[N])
{
    return std::vector<Meaning>(columns, columns + N);
}

// In the order they are tried: a layout wins when its header names every required column.
const LayoutColumns kLayouts[] = {
    {Layout::Building, List(kBuildingColumns), BuildBuilding},
    {Layout::RoadRange, List(kRoadRangeColumns), BuildRoadRange},
    {Layout::LotRange, List(kLotRangeColumns), BuildLotRange},
    {Layout::SixDigit, List(kSixDigitColumns), BuildSixDigit},
};

// A quoting fault of a line, in Korean.
QString QuoteFaultText(Delimited::Fault fault)
{
    switch (fault) {
    case Delimited::Fault::None: return {};
    case Delimited::Fault::UnclosedQuote: return QStringLiteral("따옴표가 닫히지 않았습니다");
    case Delimited::Fault::TextAfterQuote: return QStringLiteral("닫는 따옴표 뒤에 글자가 있습니다");
    }
    return {};
}

// Gives the 1-based line of a byte offset: the count of '\n' before it, plus one.
int LineAt(QByteArrayView data, qsizetype offset)
{
    return int(data.first(offset).count('\n')) + 1;
}

// Byte offsets of the lines: the line starting at `from` ends before `to` (its '\n' and a
// CR before it excluded).
qsizetype LineEnd(QByteArrayView data, qsizetype from)
{
    // Callers resume at the returned offset plus one. LineText removes a CR before the '\n'.
    const qsizetype nl = data.indexOf('\n', from);
    return nl < 0 ? data.size() : nl;
}

bool IsBlank(const QString& line)
{
    const QString t = line.trimmed();
    // Lines of blanks, or of a lone U+001A, are passed over both before the header and among the
    // rows.
    return t.isEmpty() || t == QChar(0x1A);  // a DOS end-of-file mark
}

// For example, "ZIP_CODE" becomes "zipcode" and "[우편번호]" becomes "우편번호". U+FEFF is dropped too, so
// a byte-order mark at the start of the first name does not spoil the match.
QString Normalised(const QString& name)
{
    QString n;
    for (const QChar c : name)
        if (!c.isSpace() && c != u'_' && c != u'(' && c != u')' && c != u'[' && c != u']' && c != QChar(0xFEFF))
            n += c.toLower();
    return n;
}

// The header read with one separator: which field holds which meaning.
struct Header {
    QChar sep;
    QStringList names;
    // Indexed by Meaning, holding the field position of each column or -1 when the header lacks
    // it.
    std::array<int, MeaningCount> index;
    QStringList ignored;
    QString error;  // a fault that rules this reading out
};

Header ReadHeader(const QString& line, QChar sep)
{
    Header h;
    h.sep = sep;
    h.index.fill(-1);
    Delimited::Reader reader(line, Delimited::Dialect::Strict(sep));
    // The header is a single line, read with the strict dialect, so one record is all there is.
    reader.Next();
    if (reader.Error() != Delimited::Fault::None) {
        h.error = QStringLiteral("머리글 줄: ") + QuoteFaultText(reader.Error());
        return h;
    }
    for (const QStringView f : reader.Fields())
        h.names << f.toString();
    for (int i = 0; i < h.names.size(); ++i) {
        const QString name = h.names[i].trimmed();
        const Meaning m = MeaningOf(name);
        if (m == MeaningCount) {
            if (!name.isEmpty())
                h.ignored << name;
            continue;
        }
        // Columns are matched by meaning, so "ZIPCODE" and "우편번호" in one header count as the same
        // column twice. Only the first duplicate is reported.
        if (h.index[m] >= 0 && h.error.isEmpty())
            h.error = QStringLiteral("머리글 줄에 %1 열이 두 번 있습니다").arg(name);
        h.index[m] = i;
    }
    return h;
}

bool SixDigitHasLots(const Header& h)
{
    // ED_BUNJI is not checked here; ST_BUNJI alone stands in for BUNJI.
    return h.index[Bunji] >= 0 || h.index[BunjiFirst] >= 0;
}

QStringList Missing(const Header& h, const LayoutColumns& l)
{
    QStringList missing;
    // A lack of BUNJI is not reported when the lot columns are present some other way.
    for (const Meaning m : l.required)
        if (h.index[m] < 0 && !(m == Bunji && SixDigitHasLots(h)))
            missing << ShownName(m);
    return missing;
}

// A number column: empty reads as 0.
std::optional<int> NumberIn(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // The nine-digit limit keeps the value within int, since 999999999 is below 2^31. Signs and
    // any other non-digits give nullopt; "012" gives 12.
    if (text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool AllDigits(const QString& s, qsizetype from, qsizetype count)
{
    // Does no bounds check: callers check the length first.
    for (qsizetype i = from; i < from + count; ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    return true;
}

}  // namespace

QString LayoutName(Layout layout)
{
    switch (layout) {
    case Layout::Building: return QStringLiteral("full building");
    case Layout::RoadRange: return QStringLiteral("road-name range");
    case Layout::LotRange: return QStringLiteral("lot-number range");
    case Layout::SixDigit: return QStringLiteral("six-digit");
    }
    return {};
}

QString LayoutNameKorean(Layout layout)
{
    switch (layout) {
    case Layout::Building: return QStringLiteral("지역별 주소 DB(건물)");
    case Layout::RoadRange: return QStringLiteral("도로명주소 범위");
    case Layout::LotRange: return QStringLiteral("지번주소 범위");
    case Layout::SixDigit: return QStringLiteral("옛 여섯 자리 우편번호");
    }
    return {};
}

Meaning MeaningOf(const QString& headerName)
{
    const QString n = Normalised(headerName);
    // Takes the first spelling that matches. MeaningCount is returned for a name no spelling
    // matches.
    for (const Spelling& s : kSpellings)
        if (n == QString::fromUtf8(s.name))
            return s.meaning;
    return MeaningCount;
}

QString LotNumber(int main, int sub)
{
    // For example, 12 and 0 give "12", while 12 and 3 give "12-3".
    return sub == 0 ? QString::number(main) : QString::number(main) + u'-' + QString::number(sub);
}

QString NumberRange(int firstMain, int firstSub, int lastMain, int lastSub)
{
    // A first main number of 0 means there is no number at all. A last number of 0, or one equal
    // to the first, gives a single number; otherwise the two are joined by U+223C, as in "1∼99".
    if (firstMain == 0)
        return {};
    const QString first = LotNumber(firstMain, firstSub);
    if (lastMain == 0 || (lastMain == firstMain && lastSub == firstSub))
        return first;
    return first + QChar(0x223C) + LotNumber(lastMain, lastSub);
}

File::File(QByteArrayView data, bool knownCp949) : data_(data)
{
    index_.fill(-1);
    Text::Detection detected;
    // A caller that knows the file is CP949 skips detection.
    if (knownCp949)
        detected.encoding = Text::Encoding::Cp949;
    else
        detected = Text::DetectEncoding(data_);
    if (detected.encoding == Text::Encoding::Utf16LE || detected.encoding == Text::Encoding::Utf16BE)
        throw EError(QStringLiteral("파일이 UTF-16입니다. UTF-8이나 CP949로 저장해 주세요"));
    // The byte-order mark is dropped before line counting and decoding, so LineAt and LineText see
    // only the text.
    data_ = data_.sliced(detected.bom);
    if (!detected.encoding) {
        if (detected.bom > 0)
            throw EError(QStringLiteral("%1번째 줄: 파일이 UTF-8 BOM으로 시작하지만 올바른 UTF-8이 아닙니다")
                             .arg(LineAt(data_, detected.utf8FaultAt)));
        // A CP949 fault at offset 0, together with a decoder that cannot be made, means the
        // converter itself is missing rather than the bytes being wrong.
        if (detected.cp949FaultAt == 0 && !LegacyDecoder("CP949").Valid())
            throw EError(QStringLiteral("CP949를 읽을 수 없습니다(iconv에 CP949 변환기가 없습니다)"));
        throw EError(QStringLiteral("올바른 UTF-8도(%1번째 줄에서 처음 어긋납니다) 올바른 CP949도(%2번째 줄에서 처음 "
                                    "어긋납니다) 아닙니다")
                         .arg(LineAt(data_, detected.utf8FaultAt))
                         .arg(LineAt(data_, detected.cp949FaultAt)));
    }
    // A decoder is made only for CP949; without one, LineText decodes UTF-8.
    if (*detected.encoding == Text::Encoding::Cp949)
        cp949_ = std::make_unique<LegacyDecoder>("CP949");
    encoding_ = Text::EncodingName(*detected.encoding);

    // The first line that is not blank names the columns.
    qsizetype from = 0;
    QString header;
    while (from < data_.size()) {
        const qsizetype end = LineEnd(data_, from);
        header = LineText(from, end).value_or(QString());
        from = end + 1;
        if (!IsBlank(header))
            break;
        header.clear();
        // headerLine_ grows once for each blank line passed over, so it ends as the header's line
        // number.
        ++headerLine_;
    }
    if (header.isEmpty())
        throw EError(QStringLiteral("파일이 비어 있습니다"));
    // ReadRows starts here, just after the header's '\n'.
    headerEnd_ = from;

    // Each separator, each layout in turn; the first complete match wins. Otherwise the reading
    // that came closest tells what is missing.
    std::optional<Header> best;
    QStringList bestMissing;
    Layout bestLayout = Layout::SixDigit;
    qsizetype bestFound = -1;
    // The separator loop is outer and the layout loop inner, so every layout is tried with '|'
    // before tab is tried.
    for (const QChar sep : {QChar(u'|'), QChar(u'\t'), QChar(u',')}) {
        const Header h = ReadHeader(header, sep);
        for (const LayoutColumns& l : kLayouts) {
            const QStringList missing = Missing(h, l);
            // A reading with an error, such as a duplicate column, never matches, whatever columns
            // it names.
            if (missing.isEmpty() && h.error.isEmpty()) {
                separator_ = sep;
                layout_ = l.layout;
                // The position in kLayouts, kept so that ReadRows can find the build function.
                layoutIndex_ = int(&l - kLayouts);
                index_ = h.index;
                names_ = h.names;
                fieldCount_ = int(h.names.size());
                ignored_ = h.ignored;
                return;
            }
            const qsizetype found = qsizetype(l.required.size()) - missing.size();
            // Closeness is the count of required columns found. A strict comparison keeps the
            // earliest reading on a tie.
            if (found > bestFound) {
                best = h;
                bestMissing = missing;
                bestLayout = l.layout;
                bestFound = found;
            }
        }
    }
    // best is always set here, since found is never below zero and bestFound starts at -1. A
    // header fault is reported in preference to missing columns.
    const QString why = !best->error.isEmpty() ? best->error
                                               : QStringLiteral("머리글 줄에 %1 열이 없습니다(가장 가까운 형식: %2)")
                                                     .arg(bestMissing.join(", "), LayoutNameKorean(bestLayout));
    throw EError(QStringLiteral("%1번째 줄: %2").arg(headerLine_).arg(why));
}

File::~File() = default;

std::optional<QString> File::LineText(qsizetype from, qsizetype to) const
{
    // Drops the CR of a CR LF line end.
    if (to > from && data_[to - 1] == '\r')
        --to;
    const QByteArrayView bytes = data_.sliced(from, to - from);
    // For UTF-8, QString::fromUtf8 always gives a value, so nullopt can come only from the CP949
    // decoder.
    if (!cp949_)
        return QString::fromUtf8(bytes);
    return cp949_->Decode(bytes);
}

QStringView Fields::View(Meaning m) const
{
    // A column the header lacks reads as an empty view, and values are trimmed, so " 12 " reads as
    // "12".
    return index_[m] < 0 ? QStringView() : fields_[size_t(index_[m])].trimmed();
}

QString Fields::Name(Meaning m) const
{
    // Must be used only for a column the header has, since index_ is -1 otherwise.
    return names_[index_[m]].trimmed();
}

void Fields::Fail(const QString& reason)
{
    // Only the first reason is kept, so a rejected line names its earliest fault: the zone code
    // first, then the layout's columns.
    if (why_.isEmpty())
        why_ = reason;
}

int Fields::Number(Meaning m)
{
    const QStringView text = View(m);
    const std::optional<int> n = NumberIn(text);
    // A bad number is recorded as a failure and read as 0, so building the row can go on.
    if (!n)
        Fail(QStringLiteral("%1 \"%2\": 숫자가 아닙니다").arg(Name(m), text));
    return n.value_or(0);
}

bool Fields::Flag(Meaning m)
{
    const QStringView text = View(m);
    // Empty and "0" read as false and "1" as true; anything else is recorded as a failure and read
    // as false.
    if (text.isEmpty() || text == u"0")
        return false;
    if (text == u"1")
        return true;
    Fail(QStringLiteral("%1 \"%2\": 0이나 1이어야 합니다").arg(Name(m), text));
    return false;
}

namespace {

// The zone code as the directory keeps it: five digits, or NNN-NNN in the six-digit layout
// (which also takes NNNNNN and five digits).
QString ZipcodeOf(Fields& f, Layout layout)
{
    // An empty code fails in every layout. A failing code is still returned, but the row is
    // rejected afterwards.
    QString zip = f.Value(Zip);
    if (zip.isEmpty()) {
        f.Fail(QStringLiteral("우편번호가 비어 있습니다"));
    } else if (layout != Layout::SixDigit) {
        if (zip.size() != 5 || !AllDigits(zip, 0, 5))
            f.Fail(QStringLiteral("우편번호 \"%1\": 다섯 자리 숫자여야 합니다").arg(zip));
    } else if (zip.size() == 7 && AllDigits(zip, 0, 3) && zip[3] == u'-' && AllDigits(zip, 4, 3)) {
    } else if (zip.size() == 6 && AllDigits(zip, 0, 6)) {
        // For example, "123456" becomes "123-456". A five-digit code in the six-digit layout is
        // kept as it is.
        zip.insert(3, u'-');
    } else if (!(zip.size() == 5 && AllDigits(zip, 0, 5))) {
        f.Fail(QStringLiteral("우편번호 \"%1\": NNNNN이나 NNN-NNN 꼴이어야 합니다").arg(zip));
    }
    return zip;
}

}  // namespace

// Returns the count of lines read: every non-blank or undecodable line, whether it was accepted or
// rejected.
int File::ReadRows(const std::function<void(const Row&)>& accept,
                   const std::function<void(int line, const QString& reason)>& reject) const
{
    const LayoutColumns& layout = kLayouts[layoutIndex_];
    int read = 0;
    int line = headerLine_;
    Row row;
    for (qsizetype from = headerEnd_; from < data_.size();) {
        const qsizetype end = LineEnd(data_, from);
        const std::optional<QString> decoded = LineText(from, end);
        from = end + 1;
        // line grows for every physical line, blank ones included, so reject reports the line
        // numbers as they are in the file.
        ++line;
        // An undecodable line counts as read and is rejected.
        if (!decoded) {
            ++read;
            reject(line, QStringLiteral("CP949로 읽을 수 없는 바이트가 있습니다"));
            continue;
        }
        const QString& text = *decoded;
        if (IsBlank(text))
            continue;
        ++read;
        Delimited::Reader reader(text, Delimited::Dialect::Strict(separator_));
        reader.Next();
        if (reader.Error() != Delimited::Fault::None) {
            reject(line, QuoteFaultText(reader.Error()));
            continue;
        }
        const std::vector<QStringView>& fields = reader.Fields();
        bool extraText = false;
        // Extra fields are allowed when they are blank. With 5 header names, "a|b|c|d|e|" splits
        // into 6 fields whose last is empty, and the line is accepted.
        for (size_t f = size_t(fieldCount_); f < fields.size(); ++f)
            extraText = extraText || !fields[f].trimmed().isEmpty();
        if (qsizetype(fields.size()) < fieldCount_ || extraText) {
            reject(line, QStringLiteral("칸 수가 맞지 않습니다(%1칸이어야 하는데 %2칸입니다)")
                             .arg(fieldCount_)
                             .arg(fields.size()));
            continue;
        }
        // f holds views into reader, which lives only for this iteration.
        Fields f(fields, index_, names_);
        // The zone code, province and district are set for every layout before the layout's build
        // function runs.
        row.zipcode = ZipcodeOf(f, layout_);
        row.sido = f.Value(Province);
        row.gugun = f.Value(District);
        layout.build(f, row);
        // Any recorded failure rejects the whole line with its first reason.
        if (!f.Why().isEmpty()) {
            reject(line, f.Why());
            continue;
        }
        // The same Row object is passed for every line, so accept must copy whatever it keeps.
        accept(row);
    }
    return read;
}

}  // namespace PostalSource
