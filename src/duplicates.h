#pragma once
// "중복 정리…": the groups of entries that are the same person, side by side; the user merges a
// group into one entry choosing each value, or leaves it. Nothing is written without a merge.
#include "store/address_store.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class TDuplicatesForm : public QDialog {
    Q_OBJECT
public:
    explicit TDuplicatesForm(QWidget* parent = nullptr);

    // Reads the book, finds the groups and shows the window modally. The entries removed by
    // merges, in the order they went (none when nothing was merged).
    std::vector<AddressEntry> Review();

    QListWidget* groupList = nullptr;  // one line per group
    QTableWidget* entries = nullptr;   // the chosen group: a column per entry, a row per value
    std::vector<QComboBox*> choices;   // per value, the merged entry's choice
    QLabel* hint = nullptr;
    QPushButton* MergeButton = nullptr;  // "합치기"
    QPushButton* SkipButton = nullptr;   // "그대로 두기"
    QPushButton* CloseButton = nullptr;  // "닫기"

private:
    void ShowGroup(int group);
    void MergeButtonClick();
    void SkipButtonClick();
    void DropGroup(int group);

    std::vector<std::vector<AddressEntry>> groups_;
    std::vector<AddressEntry> removed_;
};
