/*
 * Proposes new postal codes for entries whose zip is empty or an old six-digit code. Parse splits
 * address1 and address2 into a province, a district, a road or place name and its number. Propose
 * then reads the postal code directory once, keeping only rows whose road or place some entry
 * names, and indexes them by name and by name with each district word. For each entry it keeps the
 * codes whose number range holds its number. An optional zipcode_old table pairing old codes with
 * new ones settles ties, or stands in when the address finds nothing.
 */
#include "store/postal_code_update.h"

#include "store/sqlite_layer.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace PostalCodeUpdate {

namespace {

// The character that separates the first and last number of a range in a row's bunji text.
const QChar kTilde(0x223C);

// Provinces compared by what stays the same through renamings and short forms:
// 강원도 = 강원특별자치도, 전라북도 = 전북특별자치도, 서울 = 서울특별시.
QString ProvinceKey(const QString& name)
{
    static const struct {
        const char16_t* full;
        const char16_t* key;
    } kPairs[] = {{u"전라북", u"전북"}, {u"전라남", u"전남"}, {u"경상북", u"경북"},
                  {u"경상남", u"경남"}, {u"충청북", u"충북"}, {u"충청남", u"충남"}};
    // "경상북도" gives "경북", and "서울특별시" gives its first two characters, "서울".
    for (const auto& p : kPairs)
        if (name.startsWith(QString::fromUtf16(p.full)))
            return QString::fromUtf16(p.key);
    return name.left(2);
}

bool IsProvince(const QString& word)
{
    static const QStringList kKeys{"서울", "부산", "대구", "인천", "광주", "대전", "울산", "세종", "경기",
                                   "강원", "충북", "충남", "전북", "전남", "경북", "경남", "제주"};
    // "서울", "서울시" and "경기도" pass; "서울역" fails, being longer than two characters and ending in
    // neither 시 nor 도.
    return word.size() >= 2 && kKeys.contains(ProvinceKey(word)) &&
           (word.size() == 2 || word.endsWith(u'시') || word.endsWith(u'도'));
}

bool EndsWithAny(const QString& word, const char16_t* endings)
{
    // endings is a zero-terminated string of single characters, each tried as the word's last
    // character.
    for (const char16_t* e = endings; *e; ++e)
        if (word.endsWith(QChar(*e)))
            return true;
    return false;
}

// "12", "12-3", "12번지", "12-3번지,", "12," and the like: the number, or false.
bool ReadNumber(QString word, int& main, int& sub)
{
    static const QRegularExpression number(QStringLiteral("^(\\d+)(?:-(\\d+))?(?:번지|번)?[,.)]?$"));
    const QRegularExpressionMatch m = number.match(word);
    if (!m.hasMatch())
        return false;
    main = m.captured(1).toInt();
    sub = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    // "12-3번지," gives 12 and 3; "0" or "0-5" fails, as main must be positive.
    return main > 0;
}

struct Number {
    int main = 0, sub = 0;
};
bool operator<(const Number& a, const Number& b)
{
    return a.main != b.main ? a.main < b.main : a.sub < b.sub;
}

Number NumberOf(QStringView text)
{
    Number n;
    const qsizetype dash = text.indexOf(u'-');
    // "12-3" gives {12, 3} and "12" gives {12, 0}; text that is no number reads as 0.
    n.main = (dash < 0 ? text : text.first(dash)).toInt();
    n.sub = dash < 0 ? 0 : text.sliced(dash + 1).toInt();
    return n;
}

// A row's number text ("[지하 |산 ]12[-3][∼45[-6]][ (홀수)|(짝수)]") read once.
struct Range {
    bool underground = false, mountain = false;
    int parity = -1;  // 1 odd numbers only, 0 even only, -1 both
    Number first, last;
    bool valid = false;

    explicit Range(QStringView text)
    {
        underground = text.startsWith(u"지하 ");
        mountain = text.startsWith(u"산 ");
        if (underground || mountain)
            text = text.sliced(text.indexOf(u' ') + 1);
        // " (홀수)" and " (짝수)" are five characters each, counting the blank.
        if (text.endsWith(u" (홀수)"))
            parity = 1, text.chop(5);
        else if (text.endsWith(u" (짝수)"))
            parity = 0, text.chop(5);
        // When nothing is left, as with a bare "산 ", valid stays false and Holds answers false for
        // every number.
        if (text.isEmpty())
            return;
        const qsizetype tilde = text.indexOf(kTilde);
        first = NumberOf(tilde < 0 ? text : text.first(tilde));
        // "지하 12∼45 (홀수)" ends as underground, odd numbers only, from {12,0} to {45,0}; a single
        // number makes first and last equal.
        last = tilde < 0 ? first : NumberOf(text.sliced(tilde + 1));
        valid = true;
    }
    bool Holds(bool under, bool mount, int main, int sub) const
    {
        const Number n{main, sub};
        // With that range, underground 13 holds, 14 fails on parity and 47 on the range; parity
        // looks only at main, so 13-2 still counts as odd.
        return valid && under == underground && mount == mountain && !(n < first) && !(last < n) &&
               (parity < 0 || main % 2 == parity);
    }
};

struct Candidate {
    QString zipcode, provinceKey, gugun;
    Range range;
    bool road;
};

}  // namespace

QString OldCode(const QString& zip)
{
    const QString z = zip.trimmed();
    static const QRegularExpression six(QStringLiteral("^(\\d{3})-?(\\d{3})$"));
    const QRegularExpressionMatch m = six.match(z);
    // "123456" and " 123-456 " both give "123-456"; anything else, a five-digit code included,
    // gives empty text.
    return m.hasMatch() ? m.captured(1) + u'-' + m.captured(2) : QString();
}

bool WantsNewCode(const QString& zip)
{
    const QString z = zip.trimmed();
    if (z.isEmpty())
        return true;
    static const QRegularExpression six(QStringLiteral("^\\d{3}-?\\d{3}$"));
    // An entry with a five-digit zip, or any other text, is left out of Propose.
    return six.match(z).hasMatch();
}

ParsedAddress Parse(const QString& address)
{
    ParsedAddress a;
    QStringList words = address.simplified().split(u' ', Qt::SkipEmptyParts);
    // "산12" and "지하12" written without a blank.
    for (qsizetype i = 0; i < words.size(); ++i)
        for (const QString prefix : {QStringLiteral("지하"), QStringLiteral("산")})
            if (words[i].size() > prefix.size() && words[i].startsWith(prefix) && words[i][prefix.size()].isDigit()) {
                // "산12" becomes "산" followed by "12", and the inserted word is then visited like
                // any other.
                words.insert(i + 1, words[i].mid(prefix.size()));
                words[i] = prefix;
            }
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        if (i == 0 && IsProvince(w)) {
            a.province = w;
            continue;
        }
        // District words gather only before a road or place is found, so "수원시 영통구" becomes one
        // district of two words.
        if (a.name.isEmpty() && w.size() >= 2 && EndsWithAny(w, u"구군시") && !EndsWithAny(w, u"로길")) {
            a.district = a.district.isEmpty() ? w : a.district + u' ' + w;
            continue;
        }
        const bool road = w.size() >= 2 && EndsWithAny(w, u"로길");
        const bool place = w.size() >= 2 && EndsWithAny(w, u"동리가");
        if (!road && !place)
            continue;
        qsizetype j = i + 1;
        bool underground = false, mountain = false;
        // 지하 counts only after a road and 산 only after a place, so the number read is the next
        // word or the one after it.
        if (j < words.size() && road && words[j] == u"지하")
            underground = true, ++j;
        if (j < words.size() && !road && words[j] == u"산")
            mountain = true, ++j;
        int main = 0, sub = 0;
        if (j < words.size() && ReadNumber(words[j], main, sub)) {
            a.name = w;
            a.road = road;
            a.underground = underground;
            a.mountain = mountain;
            a.main = main;
            a.sub = sub;
            // A road with a number ends the scan; a place with a number does not, so a later place
            // with its own number overwrites the name and number.
            if (road)
                break;  // a road address wins over a 동 named before it
        } else if (place && a.name.isEmpty()) {
            a.name = w;  // a 동 or 리 without number yet: a later 리 may still come
            a.road = false;
        }
    }
    return a;
}

bool InRange(const QString& bunji, bool underground, bool mountain, int main, int sub)
{
    return Range(bunji).Holds(underground, mountain, main, sub);
}

std::vector<Proposal> Propose(const std::vector<AddressEntry>& entries, const QString& zipcodeDb)
{
    std::vector<Proposal> proposals;
    std::vector<ParsedAddress> parsed;
    QSet<QString> names;
    QSet<QString> oldCodes;
    for (const AddressEntry& e : entries) {
        if (!WantsNewCode(e.zip))
            continue;
        proposals.push_back({e});
        parsed.push_back(Parse(e.address1 + u' ' + e.address2));
        // Only names that come with a number are worth loading rows for; the other entries can be
        // decided only by their old code.
        if (parsed.back().main > 0)
            names.insert(parsed.back().name);
        if (!OldCode(e.zip).isEmpty())
            oldCodes.insert(OldCode(e.zip));
    }
    // When no entry wants a new code, the directory file is not even looked for.
    if (proposals.empty())
        return proposals;

    // The directory once, keeping only the rows of the roads and places the addresses name.
    if (!QFileInfo(zipcodeDb).isFile())
        throw EError(QStringLiteral("우편번호 자료 %1이(가) 없습니다").arg(zipcodeDb));
    // The rows of each road or place the addresses name; indexes into them by name, and by name
    // and each word of the district ("수원시 영통구" under both), as most addresses name theirs.
    std::vector<Candidate> candidates;
    QHash<QString, std::vector<qsizetype>> byName, byNameInDistrict;
    const QChar unit(0x1F);
    QHash<QString, QStringList> newCodesOfOld;  // the new codes of the buildings that had the old one
    {
        TSQLiteDatabase db(zipcodeDb, TSQLiteDatabase::OpenMode::ExistingOnly);
        // The old codes that the building file paired with new ones, when the directory has them.
        if (!oldCodes.isEmpty() &&
            db.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'zipcode_old'"))
                    .RowCount() > 0) {
            // The table is small (a row per pair of codes): read once, whatever the number of entries.
            const TSQLiteTable pairs =
                db.Query(QStringLiteral("SELECT DISTINCT old, zipcode FROM zipcode_old ORDER BY old, zipcode"));
            // Reached only when some entry holds an old code and the directory has a zipcode_old
            // table; the new codes of each old code come in ascending order, as the query sorts
            // them.
            for (int r = 0; r < pairs.RowCount(); ++r)
                if (const QString old = pairs.Text(r, 0); oldCodes.contains(old))
                    newCodesOfOld[old] << pairs.Text(r, 1);
        }
        const TSQLiteTable rows = db.Query(QStringLiteral("select zipcode, sido, gugun, dong, ri, bunji from zipcode"));
        for (int r = 0; r < rows.RowCount(); ++r) {
            const QString ri = rows.Text(r, 4);
            const QString dong = rows.Text(r, 3);
            // A row is looked up by its ri when it has one, otherwise by the last word of its
            // dong.
            const QString key = !ri.isEmpty() ? ri : dong.section(u' ', -1);
            if (!names.contains(key))
                continue;
            // A road row's dong ends in the road; a lot row's in its 동 (its 리 in ri).
            const bool road = EndsWithAny(key, u"로길") && ri.isEmpty();
            const QString gugun = rows.Text(r, 2);
            // The index is taken before push_back, so it is the position the new candidate
            // receives.
            byName[key].push_back(qsizetype(candidates.size()));
            for (const QString& word : gugun.split(u' ', Qt::SkipEmptyParts))
                byNameInDistrict[key + unit + word].push_back(qsizetype(candidates.size()));
            candidates.push_back({rows.Text(r, 0), ProvinceKey(rows.Text(r, 1)), gugun, Range(rows.Text(r, 5)), road});
        }
    }

    for (size_t i = 0; i < proposals.size(); ++i) {
        Proposal& p = proposals[i];
        const ParsedAddress& a = parsed[i];
        const QString old = OldCode(p.entry.zip);
        // Empty when the entry has no old code or the table lacks it, as value() gives an empty
        // list for a missing key.
        const QStringList fromOld = newCodesOfOld.value(old);
        // The address gives nothing: the old code stands for the building when it had one new code.
        const auto byOldCodeAlone = [&] {
            // Two or more new codes for one old code cannot tell the building apart, so nothing is
            // chosen from the old code alone.
            if (fromOld.size() != 1)
                return false;
            p.outcome = Proposal::Outcome::Found;
            p.newCode = fromOld.first();
            p.why = QStringLiteral("주소로는 찾지 못해 구우편번호 %1에 따라 찾았습니다").arg(old);
            return true;
        };
        // Without a number nothing can be matched against ranges; the message tells a missing name
        // apart from a missing number.
        if (a.main == 0) {
            if (byOldCodeAlone())
                continue;
            p.why = a.name.isEmpty() ? QStringLiteral("주소에서 도로명이나 동 이름을 찾지 못했습니다")
                                     : QStringLiteral("주소에 건물번호나 번지가 없습니다");
            continue;
        }
        QStringList codes;
        const QString provinceKey = a.province.isEmpty() ? QString() : ProvinceKey(a.province);
        // With a district, only its last word is looked up: "수원시 영통구" searches under the name and
        // "영통구", where rows whose gugun is "수원시 영통구" were indexed.
        const QHash<QString, std::vector<qsizetype>>& index = a.district.isEmpty() ? byName : byNameInDistrict;
        const auto found =
            index.constFind(a.district.isEmpty() ? a.name : a.name + unit + a.district.section(u' ', -1));
        // An empty list for a name the index lacks, so the loop below runs zero times.
        const std::vector<qsizetype> none;
        for (const qsizetype at : found == index.cend() ? none : *found) {
            const Candidate& c = candidates[size_t(at)];
            // A candidate must agree on road or lot kind, on province when the address named one,
            // and must hold the number.
            if (c.road != a.road)
                continue;
            if (!provinceKey.isEmpty() && c.provinceKey != provinceKey)
                continue;
            if (!c.range.Holds(a.underground, a.mountain, a.main, a.sub))
                continue;
            // Codes keep the directory's order, and each appears once however many rows share it.
            if (!codes.contains(c.zipcode))
                codes << c.zipcode;
        }
        // Between candidates, the old code decides when the buildings that had it got only one of them.
        QStringList picked;
        // If the candidates are 16677 and 16678 and the old code's buildings got only 16678, that
        // one is picked; if they got both, picked holds two and the entry stays with several.
        if (codes.size() > 1)
            for (const QString& code : codes)
                if (fromOld.contains(code))
                    picked << code;
        // A single code sets no why.
        if (codes.size() == 1) {
            p.outcome = Proposal::Outcome::Found;
            p.newCode = codes.first();
        } else if (picked.size() == 1) {
            p.outcome = Proposal::Outcome::Found;
            p.newCode = picked.first();
            p.why = QStringLiteral("후보 %1 가운데 구우편번호 %2에 따라 골랐습니다")
                        .arg(codes.join(QStringLiteral(", ")), old);
        } else if (codes.isEmpty()) {
            // Nothing in range: the old code may still decide; otherwise the message repeats the
            // parsed name and number, such as "12-3" or "12".
            if (byOldCodeAlone())
                continue;
            p.why = QStringLiteral("%1 %2%3에 맞는 우편번호가 자료에 없습니다")
                        .arg(a.name,
                             a.underground ? QStringLiteral("지하 ")
                             : a.mountain  ? QStringLiteral("산 ")
                                           : QString(),
                             a.sub ? QStringLiteral("%1-%2").arg(a.main).arg(a.sub) : QString::number(a.main));
        } else {
            // Several codes remain, and all of them are handed back as candidates.
            p.outcome = Proposal::Outcome::Several;
            p.candidates = codes;
            p.why = QStringLiteral("우편번호 후보가 %1개입니다: %2")
                        .arg(codes.size())
                        .arg(codes.join(QStringLiteral(", ")));
        }
    }
    return proposals;
}

}  // namespace PostalCodeUpdate
