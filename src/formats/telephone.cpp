#include "formats/telephone.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

namespace Telephone {

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool AllDigits(QStringView s)
{
    for (const QChar c : s)
        if (!IsDigit(c))
            return false;
    return true;
}

}  // namespace

bool AlreadyDomestic(QStringView number)
{
    // The codes before the first hyphen that the plan groups as 0X(X)-XXX(X)-XXXX.
    static const char16_t* const kCodes[] = {u"010", u"070", u"02",  u"031", u"032", u"033", u"041",
                                             u"042", u"043", u"044", u"051", u"052", u"053", u"054",
                                             u"055", u"061", u"062", u"063", u"064"};
    const qsizetype first = number.indexOf(u'-');
    if (first < 0)
        return false;
    const QStringView code = number.first(first);
    bool known = false;
    for (const char16_t* c : kCodes)
        known = known || code == QStringView(c);
    if (!known)
        return false;
    const QStringView rest = number.sliced(first + 1);  // XXX(X)-XXXX
    if ((rest.size() != 8 && rest.size() != 9) || rest[rest.size() - 5] != u'-')
        return false;
    return AllDigits(rest.first(rest.size() - 5)) && AllDigits(rest.last(4));
}

QString DomesticByPlan(const QString& number)
{
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    // Only digits and the marks people put between them: a note beside the number, or letters
    // that the library would read as digits, leave the text to the user.
    bool digits = false;
    for (const QChar c : number) {
        if (IsDigit(c))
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
    // Valid for Korea: country code 82 and a number the plan knows.
    if (parsed.has_extension() || !util->IsValidNumberForRegion(parsed, "KR"))
        return number;
    std::string domestic;
    util->Format(parsed, PhoneNumberUtil::NATIONAL, &domestic);
    return QString::fromStdString(domestic);
}

QString Domestic(const QString& number)
{
    // Most numbers of a book are written so already; parsing one costs tens of microseconds.
    if (AlreadyDomestic(number))
        return number;
    return DomesticByPlan(number);
}

}  // namespace Telephone
