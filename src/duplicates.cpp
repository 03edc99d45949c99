/*
 * Finds the groups of entries that Duplicates::Groups says are one person and lets the user
 * resolve them one group at a time. Review reads the whole book and copies each group's entries
 * into groups_, one line per group in groupList, then runs the dialog modally. Choosing a line
 * shows that group as one column per entry, plus a last column of combo boxes, one per value.
 * Merging writes the first entry with the chosen values and deletes the rest through
 * AddressStore::MergeEntries. Skipping only drops the group. groups_ and groupList stay index for
 * index alike, and removed_ collects every deleted entry for Review to return.
 */
#include "duplicates.h"

#include "store/duplicates.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Row labels of the table, in the same order as the fields in ValueOf.
const char* const kValueNames[] = {"분류", "이름", "전화번호", "핸드폰번호", "우편번호", "주소", "상세주소"};

// The value must be 0 to 6 and is not checked. A pointer is returned so callers can both read a
// field and overwrite it through the same index.
QString* ValueOf(AddressEntry& e, int value)
{
    QString* const values[] = {&e.unit, &e.name, &e.tel, &e.cell, &e.zip, &e.address1, &e.address2};
    return values[value];
}

}  // namespace

TDuplicatesForm::TDuplicatesForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("중복 정리"));
    resize(900, 420);
    auto* layout = new QVBoxLayout(this);
    hint = new QLabel(this);
    layout->addWidget(hint);
    auto* body = new QHBoxLayout;
    groupList = new QListWidget(this);
    groupList->setFixedWidth(180);
    body->addWidget(groupList);
    // Seven rows, one per value; the column count is set anew for each group shown.
    entries = new QTableWidget(7, 0, this);
    QStringList rowNames;
    for (const char* name : kValueNames)
        rowNames << QString::fromUtf8(name);
    entries->setVerticalHeaderLabels(rowNames);
    entries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entries->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    body->addWidget(entries, 1);
    layout->addLayout(body, 1);
    MergeButton = new QPushButton(QStringLiteral("합치기"), this);
    SkipButton = new QPushButton(QStringLiteral("그대로 두기"), this);
    CloseButton = new QPushButton(QStringLiteral("닫기"), this);
    layout->addLayout(ButtonRow({MergeButton, SkipButton, CloseButton}));
    // Every change of the current line, including those made in code by Review and DropGroup,
    // redraws the table through ShowGroup.
    ConnectGuarded(groupList, &QListWidget::currentRowChanged, this, [this](int row) { ShowGroup(row); });
    ConnectGuarded(MergeButton, &QPushButton::clicked, this, &TDuplicatesForm::MergeButtonClick);
    ConnectGuarded(SkipButton, &QPushButton::clicked, this, &TDuplicatesForm::SkipButtonClick);
    ConnectGuarded(CloseButton, &QPushButton::clicked, this, [this] { accept(); });
}

std::vector<AddressEntry> TDuplicatesForm::Review()
{
    const AddressList book = AddressStore::ListAll();
    // Cleared so that a second Review starts from the book as it is now.
    groups_.clear();
    removed_.clear();
    for (const std::vector<size_t>& group : Duplicates::Groups(book)) {
        std::vector<AddressEntry> members;
        for (const size_t row : group)
            members.push_back(book[row]);
        groups_.push_back(std::move(members));
    }
    groupList->clear();
    for (const auto& group : groups_)
        groupList->addItem(group.front().name + QStringLiteral(" (") + QString::number(group.size()) +
                           QStringLiteral("건)"));
    if (!groups_.empty())
        groupList->setCurrentRow(0);
    else
        ShowGroup(-1);
    exec();
    return removed_;
}

void TDuplicatesForm::ShowGroup(int group)
{
    // The old combo boxes go with the old cells; choices must hold only this group's boxes, since
    // MergeButtonClick indexes it by value.
    choices.clear();
    const bool shown = group >= 0 && group < int(groups_.size());
    MergeButton->setEnabled(shown);
    SkipButton->setEnabled(shown);
    if (!shown) {
        entries->setColumnCount(0);
        // Separates the case where no duplicates were found from the case where every group has
        // been merged or skipped.
        hint->setText(groups_.empty() && removed_.empty() ? QStringLiteral("같은 사람으로 보이는 항목이 없습니다.")
                                                          : QStringLiteral("남은 중복이 없습니다."));
        return;
    }
    hint->setText(QString::number(groups_.size()) +
                  QStringLiteral("개 묶음. 값마다 남길 것을 고르고 합치기를 누르세요 (첫 항목에 합쳐집니다)."));
    std::vector<AddressEntry>& members = groups_[size_t(group)];
    const int n = int(members.size());
    entries->setColumnCount(n + 1);
    QStringList headers;
    for (const AddressEntry& e : members)
        headers << QStringLiteral("번호 ") + e.num;
    headers << QStringLiteral("합친 항목");
    entries->setHorizontalHeaderLabels(headers);
    for (int value = 0; value < 7; ++value) {
        QStringList offered;  // the values there are, non-empty ones first, each once
        bool empty = false;
        for (int c = 0; c < n; ++c) {
            const QString v = *ValueOf(members[size_t(c)], value);
            entries->setItem(value, c, new QTableWidgetItem(v));
            if (v.isEmpty())
                empty = true;
            else if (!offered.contains(v))
                offered << v;
        }
        // The empty choice goes last so that index 0 is a real value whenever one exists. For
        // example, values "", "010-1", "010-1" offer "010-1" then "".
        if (empty)
            offered << QString();
        auto* box = new QComboBox(entries);
        box->addItems(offered);
        box->setCurrentIndex(0);
        entries->setCellWidget(value, n, box);
        choices.push_back(box);
    }
}

void TDuplicatesForm::MergeButtonClick()
{
    const int group = groupList->currentRow();
    if (group < 0 || group >= int(groups_.size()))
        return;
    const std::vector<AddressEntry>& members = groups_[size_t(group)];
    // The first entry survives with its num, and each of its seven values is replaced by the
    // current choice.
    AddressEntry kept = members.front();
    for (int value = 0; value < 7; ++value)
        *ValueOf(kept, value) = choices[size_t(value)]->currentText();
    QStringList removed;
    // Every other member is removed by its num.
    for (size_t i = 1; i < members.size(); ++i)
        removed << members[i].num;
    AddressStore::MergeEntries(kept, removed);
    // Whole entries are kept, not just their nums, so that Review's caller gets the removed
    // entries themselves.
    removed_.insert(removed_.end(), members.begin() + 1, members.end());
    DropGroup(group);
}

void TDuplicatesForm::SkipButtonClick()
{
    const int group = groupList->currentRow();
    if (group >= 0 && group < int(groups_.size()))
        DropGroup(group);
}

void TDuplicatesForm::DropGroup(int group)
{
    // groups_ is shortened before the list item goes. Taking the current item can move the
    // selection and call ShowGroup, which must then find the group at the same index.
    groups_.erase(groups_.begin() + group);
    delete groupList->takeItem(group);
    if (groups_.empty())
        ShowGroup(-1);
    else
        groupList->setCurrentRow(std::min(group, int(groups_.size()) - 1));
}
