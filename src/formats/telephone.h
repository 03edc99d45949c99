#pragma once
// Korean telephone numbers in the form Koreans write them at home, as libphonenumber (Google's
// numbering-plan data) reads and groups them: "+82 10-1234-5678" and "01012345678" both become
// "010-1234-5678", "0212345678" becomes "02-1234-5678", "15881234" becomes "1588-1234".
#include <QString>
#include <QStringView>

namespace Telephone {

// number in its domestic form when it is a valid Korean number written without anything else;
// otherwise (text that is no number, a foreign number, an extension, a number that the plan
// does not know) exactly as given.
QString Domestic(const QString& number);

// The two ways Domestic takes, apart for the tests that hold them to each other.
// True when the text is already written as the plan groups it: 010, 070, 02 or a regional code
// (031 … 064), a hyphen, three or four digits, a hyphen, four digits ("010-1234-5678",
// "02-123-4567"). libphonenumber gives such a text back unchanged, or leaves it when the plan
// knows no such number, so Domestic returns it without parsing it.
bool AlreadyDomestic(QStringView number);
// Domestic through libphonenumber alone, for every text.
QString DomesticByPlan(const QString& number);

}  // namespace Telephone
