#pragma once
// How a keyword finds more than its letters: by the initial consonants of Hangul syllables
// (초성, "ㄱㅊㅅ" finds 김철수) and by the digits of a telephone number ("01012345678" finds
// 010-1234-5678). Both work on UTF-8 texts as SQLite hands them over, so that a statement can
// call them on every row.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SearchMatch {

// True when keyword holds one of the 19 initial consonants as the keyboard types them
// (compatibility jamo ㄱ ㄲ ㄴ ㄷ ㄸ ㄹ ㅁ ㅂ ㅃ ㅅ ㅆ ㅇ ㅈ ㅉ ㅊ ㅋ ㅌ ㅍ ㅎ).
bool HasInitialConsonant(const QString& keyword);

// Whether text holds a run of characters that keyword describes, character by character: an
// initial consonant stands for itself or for any syllable beginning with it (ㄲ only for ㄲ,
// never for ㄱ); any other character stands for itself, Latin letters A to Z in either case.
// Keeps the last keyword it was given in its decoded form, since a statement passes the same
// one for every row.
class Initials {
public:
    bool operator()(std::string_view text, std::string_view keyword);

private:
    std::string keyword_;
    std::vector<char32_t> units_;
};

// The digits a keyword of a telephone number stands for: digits with blanks, hyphens, dots
// and parentheses between them, a leading +82 standing for the 0 of a domestic number
// ("+82 10-1234-5678", "+82 (0)10 …" both give 01012345678). Empty when keyword is anything
// else or holds no digit.
std::string NumberDigits(const QString& keyword);

// Whether the number written in text holds digits in a row, read the same way (blanks,
// hyphens, dots and parentheses skipped, +82 read as 0); any other character ends a run.
bool HasDigits(std::string_view text, std::string_view digits);

}  // namespace SearchMatch
