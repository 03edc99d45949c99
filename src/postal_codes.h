#pragma once
// "우편번호 새로 찾기…": the listed entries with an old six-digit code or none, each with the
// five-digit code found from its address through the postal code directory; the user ticks the
// changes to make, and only those are written, in one transaction.
#include "store/postal_code_update.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

class TPostalCodes : public QDialog {
    Q_OBJECT
public:
    // Columns of the review list.
    enum Column { Tick, Name, OldCode, Address, NewCode, Result, Columns };

    TPostalCodes(QWidget* owner, std::vector<PostalCodeUpdate::Proposal> proposals);

    // The changes ticked, with the code chosen for each.
    std::vector<AddressStore::PostalCodeChange> Ticked() const;

    QTableWidget* list = nullptr;
    QLabel* summary = nullptr;
    QPushButton* applyButton = nullptr;  // "바꾸기"
    QPushButton* closeButton = nullptr;  // "닫기"

private:
    std::vector<PostalCodeUpdate::Proposal> proposals_;
};

namespace PostalCodesAction {
// The whole action over the given entries: proposals, the review, the writing. Returns the
// number of entries changed.
int Run(const std::vector<AddressEntry>& listed);
}  // namespace PostalCodesAction
