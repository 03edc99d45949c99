#pragma once
// "전화번호 정리…": the book's telephone and mobile numbers that have a tidier domestic form,
// listed for review; only the ticked changes are written, all in one go.
#include "store/address_store.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTableWidget;
class QLabel;

class TNumbersForm : public QDialog {
    Q_OBJECT
public:
    explicit TNumbersForm(QWidget* parent = nullptr);

    // Reads the book, lists the changes and shows the window modally. True when something was
    // written.
    bool Review();

    // One change: an entry's number and the form it would take.
    struct Change {
        AddressEntry entry;
        bool mobile = false;  // the cell column, else tel
        QString tidied;
    };
    static std::vector<Change> ChangesOf(const AddressList& book);

    QTableWidget* list = nullptr;
    QLabel* summary = nullptr;
    QPushButton* ApplyButton = nullptr;   // "정리"
    QPushButton* CancelButton = nullptr;  // "취소"

private:
    void ApplyButtonClick();
    std::vector<Change> changes_;
    bool written_ = false;
};
