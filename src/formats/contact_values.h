#pragma once
// The seven values the address book keeps of a person, as the outside formats read and write
// them: category (unit), name, telephone, mobile, postal code and two address lines; and the
// rules every contacts format shares to make them.
#include <QString>
#include <QStringView>

struct ContactValues {
    QString unit, name, tel, cell, zip, address1, address2;
    bool operator==(const ContactValues&) const = default;
};

namespace Contacts {

// Family and given name as Koreans write them: "김" + "철수" is "김철수", "Kim" + "Minsu" is
// "Kim Minsu".
QString JoinName(const QString& family, const QString& given);
// Region, locality and street as one address line, in that order, the empty ones left out.
QString JoinAddress(const QString& region, const QString& locality, const QString& street);
// Phone labels as other programs write them ("Mobile", "휴대폰", "Fax", ...).
bool IsMobileLabel(const QString& label);
bool IsFaxLabel(const QString& label);
// Google's own groups, which every one of its contacts is in; never a category of ours.
bool IsSystemGroup(QStringView group);

// The first mobile number, and the first other voice number (a fax or pager only when there is
// nothing else). `from` tells the caller where the number it keeps came from.
struct Phones {
    QString cell, tel, fax;
    int cellFrom = -1, telFrom = -1, faxFrom = -1;
    void Add(const QString& value, bool mobile, bool fax, int from = -1);
    QString Tel() const { return tel.isEmpty() ? fax : tel; }
    int TelFrom() const { return tel.isEmpty() ? faxFrom : telFrom; }
};

}  // namespace Contacts
