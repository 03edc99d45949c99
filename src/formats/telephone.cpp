#include "formats/telephone.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

namespace Telephone {

QString Domestic(const QString& number)
{
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    // Only digits and the marks people put between them: a note beside the number, or letters
    // that the library would read as digits, leave the text to the user.
    bool digits = false;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c != u' ' && c != u'-' && c != u'.' && c != u'(' && c != u')' && c != u'+')
            return number;
    }
    if (!digits)
        return number;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    PhoneNumber parsed;
    if (util->Parse(number.toStdString(), "KR", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR)
        return number;
    std::string region;
    util->GetRegionCodeForNumber(parsed, &region);
    if (region != "KR" || parsed.has_extension() || !util->IsValidNumber(parsed))
        return number;
    std::string domestic;
    util->Format(parsed, PhoneNumberUtil::NATIONAL, &domestic);
    return QString::fromStdString(domestic);
}

}  // namespace Telephone
