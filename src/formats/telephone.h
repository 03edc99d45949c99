#pragma once
// Korean telephone numbers in the form Koreans write them at home, as libphonenumber (Google's
// numbering-plan data) reads and groups them: "+82 10-1234-5678" and "01012345678" both become
// "010-1234-5678", "0212345678" becomes "02-1234-5678", "15881234" becomes "1588-1234".
#include <QString>

namespace Telephone {

// number in its domestic form when it is a valid Korean number written without anything else;
// otherwise (text that is no number, a foreign number, an extension, a number that the plan
// does not know) exactly as given.
QString Domestic(const QString& number);

}  // namespace Telephone
