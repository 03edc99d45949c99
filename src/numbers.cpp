/*
 * Lists every telephone and mobile number in the book that Telephone::Domestic would rewrite, lets
 * the user untick the ones to keep, and writes back the ticked ones. Review builds changes_ from
 * the whole book, fills one table row per change in the same order, runs the dialog modally and
 * reports whether anything was written. ApplyButtonClick finds each row's change by its index in
 * changes_, so the rows and changes_ must stay in step.
 */
#include "numbers.h"

#include "formats/telephone.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

TNumbersForm::TNumbersForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("전화번호 정리"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    summary = new QLabel(this);
    layout->addWidget(summary);
    list = new QTableWidget(0, 4, this);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("이름"), QStringLiteral("종류"), QStringLiteral("지금 번호"), QStringLiteral("정리된 번호")});
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(list, 1);
    ApplyButton = new QPushButton(QStringLiteral("정리"), this);
    CancelButton = new QPushButton(QStringLiteral("취소"), this);
    layout->addLayout(ButtonRow({ApplyButton, CancelButton}));
    ConnectGuarded(ApplyButton, &QPushButton::clicked, this, &TNumbersForm::ApplyButtonClick);
    ConnectGuarded(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

// Each entry gives at most two changes, its telephone first and then its mobile, and only where
// tidying alters the number. An entry whose numbers are already tidy gives none.
std::vector<TNumbersForm::Change> TNumbersForm::ChangesOf(const AddressList& book)
{
    std::vector<Change> changes;
    for (const AddressEntry& e : book) {
        for (const bool mobile : {false, true}) {
            const QString& number = mobile ? e.cell : e.tel;
            const QString tidied = Telephone::Domestic(number);
            if (tidied != number)
                changes.push_back({e, mobile, tidied});
        }
    }
    return changes;
}

bool TNumbersForm::Review()
{
    changes_ = ChangesOf(AddressStore::ListAll());
    // Reset on every review, so closing with Cancel after an earlier apply returns false.
    written_ = false;
    list->setRowCount(int(changes_.size()));
    for (int row = 0; row < int(changes_.size()); ++row) {
        const Change& c = changes_[size_t(row)];
        auto* name = new QTableWidgetItem(c.entry.name);
        // The cells cannot be edited, but this one can be ticked. Its tick is what
        // ApplyButtonClick reads for the row.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        name->setCheckState(Qt::Checked);
        list->setItem(row, 0, name);
        list->setItem(row, 1, new QTableWidgetItem(c.mobile ? QStringLiteral("핸드폰") : QStringLiteral("전화번호")));
        list->setItem(row, 2, new QTableWidgetItem(c.mobile ? c.entry.cell : c.entry.tel));
        list->setItem(row, 3, new QTableWidgetItem(c.tidied));
    }
    list->resizeColumnsToContents();
    summary->setText(changes_.empty() ? QStringLiteral("정리할 전화번호가 없습니다.")
                                      : QString::number(changes_.size()) +
                                            QStringLiteral("개의 번호를 정리할 수 있습니다. 바꿀 번호만 체크하세요."));
    // With nothing to tidy, only Cancel can close the dialog, so Review returns false.
    ApplyButton->setEnabled(!changes_.empty());
    exec();
    return written_;
}

void TNumbersForm::ApplyButtonClick()
{
    // The ticked changes of each entry together, written over the values read when listed.
    std::map<qint64, AddressEntry> entries;
    int count = 0;
    for (int row = 0; row < int(changes_.size()); ++row) {
        if (list->item(row, 0)->checkState() != Qt::Checked)
            continue;
        const Change& c = changes_[size_t(row)];
        // Grouping by num makes one update per entry. For example, ticking both the telephone and
        // the mobile of entry 7 gives one AddressEntry with both numbers tidied, and count becomes
        // 2. The copy comes from the values read at Review, so its other fields are written back
        // as they were then.
        auto [it, added] = entries.try_emplace(c.entry.num.toLongLong(), c.entry);
        (c.mobile ? it->second.cell : it->second.tel) = c.tidied;
        ++count;
    }
    std::vector<AddressEntry> updates;
    for (auto& [num, entry] : entries)
        updates.push_back(std::move(entry));
    AddressStore::UpdateEntries(updates);
    // When nothing is ticked, UpdateEntries gets an empty list and Review returns false.
    written_ = !updates.empty();
    accept();
    Messages::ShowPlain(QString::number(count) + QStringLiteral("개의 번호를 정리했습니다."));
}
