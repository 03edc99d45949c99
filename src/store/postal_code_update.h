#pragma once
// Old postal codes (six digits, retired in August 2015) or missing ones brought up to date: the
// five-digit code is found from the entry's address through the postal code directory, by road
// name and building number, or by 동 (or 리) and lot number, inside a listed range. Where the
// directory was built from Korea Post's building file, it also knows which new codes the
// buildings of each old code got (table zipcode_old): an entry's old code then picks between
// candidates when it leads to exactly one of them, and stands alone for an address found in no
// range when it leads to exactly one new code.
#include "store/address_store.h"
#include "store/errors.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace PostalCodeUpdate {

// Six digits with or without the hyphen, or nothing (blanks only): such a code wants a new one.
bool WantsNewCode(const QString& zip);
// A six-digit code as "NNN-NNN" (the hyphen written or not, blanks around it); empty for any other.
QString OldCode(const QString& zip);

struct Proposal {
    AddressEntry entry;
    enum class Outcome { Found, NotFound, Several } outcome = Outcome::NotFound;
    QString newCode;         // Found: the one code
    QStringList candidates;  // Several: every code the address fits, in order
    QString why;             // NotFound, Several: the reason, in Korean; Found: how the old code helped, or empty
};

// The address as the search understands it: the road and building number, or the 동/리 and
// lot number, with the district and province when the address names them.
struct ParsedAddress {
    QString province, district;
    QString name;              // road name (…로, …길) or 동/리/가 name
    bool road = false;         // name is a road
    bool underground = false;  // "지하 12"
    bool mountain = false;     // "산 12"
    int main = 0, sub = 0;     // 0: no number
};
ParsedAddress Parse(const QString& address);

// A proposal for each entry whose code wants a new one; the directory at zipcodeDb is read once.
std::vector<Proposal> Propose(const std::vector<AddressEntry>& entries, const QString& zipcodeDb);

// Whether a directory row's number text ("[지하 |산 ]12[-3][∼45[-6]][ (홀수)|(짝수)]") holds the
// number.
bool InRange(const QString& bunji, bool underground, bool mountain, int main, int sub);

}  // namespace PostalCodeUpdate
