#include "store/search_match.h"

#include <algorithm>
#include <array>

namespace {

// The compatibility jamo of the 19 initial consonants, in the order of the syllable table.
constexpr std::array<char32_t, 19> kInitials = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                                0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                                0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
constexpr char32_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
constexpr char32_t kSyllablesPerInitial = 21 * 28;
constexpr char32_t kFirstChoseong = 0x1100;  // the conjoining initials, in the same order

int InitialIndex(char32_t c)
{
    const auto* it = std::find(kInitials.begin(), kInitials.end(), c);
    return it == kInitials.end() ? -1 : int(it - kInitials.begin());
}

// The next character of UTF-8 text at i, i moved past it; a broken sequence gives U+FFFD for
// its first byte.
char32_t NextChar(std::string_view s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + size_t(length) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    i += size_t(length);
    return c;
}

char32_t FoldLatin(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// A keyword unit: an initial consonant is kept as its index with this flag, any other
// character as itself, folded.
constexpr char32_t kInitialFlag = 0x80000000u;

bool UnitMatches(char32_t unit, char32_t c)
{
    if (unit & kInitialFlag) {
        const char32_t index = unit & ~kInitialFlag;
        if (c == kInitials[index] || c == kFirstChoseong + index)
            return true;
        return c >= kFirstSyllable && c <= kLastSyllable && (c - kFirstSyllable) / kSyllablesPerInitial == index;
    }
    return unit == FoldLatin(c);
}

bool IsNumberSeparator(char c)
{
    return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')';
}

constexpr char kBreak = '|';

// text's digits in a row as the matching reads them; a character that is neither a digit nor a
// separator becomes kBreak. A + followed by 82 becomes the 0 of a domestic number, and a 0 that
// some write after it ("+82 (0)10", "+82 010") is dropped.
template <class Out> void ReadDigits(std::string_view text, Out& out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            out.push_back(c);
        } else if (c == '+' && text.substr(i + 1, 2) == "82") {
            out.push_back('0');
            i += 2;
            size_t j = i + 1;
            while (j < text.size() && IsNumberSeparator(text[j]))
                ++j;
            if (j < text.size() && text[j] == '0')
                i = j;
        } else if (!IsNumberSeparator(c)) {
            out.push_back(kBreak);
        }
    }
}

// A fixed buffer for the usual short number, growing only for a long text.
struct DigitBuffer {
    char fixed[64];
    std::string more;
    size_t size = 0;
    void push_back(char c)
    {
        if (size < sizeof fixed)
            fixed[size] = c;
        else {
            if (more.empty())
                more.assign(fixed, sizeof fixed);
            more.push_back(c);
        }
        ++size;
    }
    std::string_view View() const
    {
        return size <= sizeof fixed ? std::string_view(fixed, size) : std::string_view(more);
    }
};

}  // namespace

namespace SearchMatch {

bool HasInitialConsonant(const QString& keyword)
{
    for (const QChar c : keyword)
        if (InitialIndex(c.unicode()) >= 0)
            return true;
    return false;
}

bool Initials::operator()(std::string_view text, std::string_view keyword)
{
    if (keyword != keyword_) {
        keyword_.assign(keyword);
        units_.clear();
        for (size_t i = 0; i < keyword.size();) {
            const char32_t c = NextChar(keyword, i);
            const int initial = InitialIndex(c);
            units_.push_back(initial >= 0 ? kInitialFlag | char32_t(initial) : FoldLatin(c));
        }
    }
    if (units_.empty())
        return true;
    // Decoded once, then tried at every start: names and address lines are short.
    char32_t fixed[128];
    std::vector<char32_t> more;
    char32_t* chars = fixed;
    if (text.size() > std::size(fixed)) {
        more.resize(text.size());
        chars = more.data();
    }
    size_t count = 0;
    for (size_t i = 0; i < text.size();)
        chars[count++] = NextChar(text, i);
    const size_t n = units_.size();
    for (size_t start = 0; start + n <= count; ++start) {
        size_t k = 0;
        while (k < n && UnitMatches(units_[k], chars[start + k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

std::string NumberDigits(const QString& keyword)
{
    const QString trimmed = keyword.trimmed();
    // Only digits and separators, with a + at the very start.
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        const bool allowed = (c >= u'0' && c <= u'9') || (c.unicode() < 0x80 && IsNumberSeparator(char(c.unicode()))) ||
                             (c == u'+' && i == 0);
        if (!allowed)
            return {};
    }
    std::string digits;
    const QByteArray latin = trimmed.toLatin1();
    ReadDigits(std::string_view(latin.constData(), size_t(latin.size())), digits);
    if (digits.find(kBreak) != std::string::npos)  // a + not followed by 82
        return {};
    return digits;
}

bool HasDigits(std::string_view text, std::string_view digits)
{
    DigitBuffer read;
    ReadDigits(text, read);
    return read.View().find(digits) != std::string_view::npos;
}

}  // namespace SearchMatch
