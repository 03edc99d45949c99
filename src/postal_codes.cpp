/*
 * Shows the proposed postal codes for review and writes only the ones the user ticks. The
 * constructor fills one table row per proposal in the order of proposals_, so row r and
 * proposals_[r] always describe the same entry. Ticked relies on that match when it reads the
 * table back after the dialog has closed. PostalCodesAction::Run ties the steps together: it gets
 * the proposals from PostalCodeUpdate, shows the dialog modally, collects the ticked changes,
 * passes them to AddressStore in one call and reports how many were written.
 */
#include "postal_codes.h"

#include "store/paths.h"
#include "ui/fonts.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Cells are enabled and selectable but lack ItemIsEditable, so their text cannot be changed in
// place.
QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

TPostalCodes::TPostalCodes(QWidget* owner, std::vector<PostalCodeUpdate::Proposal> proposals)
    : QDialog(owner), proposals_(std::move(proposals))
{
    using Outcome = PostalCodeUpdate::Proposal::Outcome;
    setWindowTitle(QStringLiteral("우편번호 새로 찾기"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(TahomaPx(12));
    resize(860, 480);

    list = new QTableWidget(int(proposals_.size()), Columns, this);
    list->setHorizontalHeaderLabels({QStringLiteral("바꾸기"), QStringLiteral("이름"), QStringLiteral("지금 우편번호"),
                                     QStringLiteral("주소"), QStringLiteral("새 우편번호"), QStringLiteral("결과")});
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int found = 0, several = 0, none = 0;
    for (int r = 0; r < int(proposals_.size()); ++r) {
        const PostalCodeUpdate::Proposal& p = proposals_[size_t(r)];
        auto* tick = new QTableWidgetItem;
        // A NotFound row gets no flags, so its tick box can never be toggled. A Found row starts
        // ticked and a Several row starts unticked, so the user must decide on those rows.
        tick->setFlags(p.outcome == Outcome::NotFound ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(p.outcome == Outcome::Found ? Qt::Checked : Qt::Unchecked);
        list->setItem(r, Tick, tick);
        list->setItem(r, Name, Cell(p.entry.name));
        list->setItem(r, OldCode, Cell(p.entry.zip));
        // The trim removes the joining space when the second address line is empty.
        list->setItem(r, Address, Cell((p.entry.address1 + u' ' + p.entry.address2).trimmed()));
        if (p.outcome == Outcome::Found) {
            list->setItem(r, NewCode, Cell(p.newCode));
            // "찾음" alone when the proposal has no reason text, otherwise the reason follows it.
            list->setItem(r, Result, Cell(p.why.isEmpty() ? QStringLiteral("찾음") : QStringLiteral("찾음: ") + p.why));
            ++found;
        } else if (p.outcome == Outcome::Several) {
            // The user picks one of the candidates; nothing is ticked for them.
            auto* choice = new QComboBox(list);
            // The first candidate shows at first; Ticked reads whichever one is current when the
            // dialog closes.
            choice->addItems(p.candidates);
            list->setCellWidget(r, NewCode, choice);
            list->setItem(r, Result, Cell(p.why));
            ++several;
        } else {
            list->setItem(r, NewCode, Cell(QString()));
            list->setItem(r, Result, Cell(p.why));
            ++none;
        }
    }
    // Columns are fitted to their contents first, then the address column takes up whatever width
    // is left.
    list->resizeColumnsToContents();
    list->horizontalHeader()->setSectionResizeMode(Address, QHeaderView::Stretch);

    // Every proposal falls into exactly one of the three branches above, so found + several + none
    // always equals the total shown first.
    summary = new QLabel(QStringLiteral("옛 우편번호나 빈 우편번호 %1건: 찾음 %2건, 후보 여럿 %3건, 못 찾음 %4건. "
                                        "바꿀 항목에 표시하고 \"바꾸기\"를 누르세요.")
                             .arg(proposals_.size())
                             .arg(found)
                             .arg(several)
                             .arg(none),
                         this);
    summary->setWordWrap(true);
    applyButton = new QPushButton(QStringLiteral("바꾸기"), this);
    closeButton = new QPushButton(QStringLiteral("닫기"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(list);
    layout->addLayout(ButtonRow({applyButton, closeButton}));
    // Accept only closes the dialog; Run reads Ticked afterwards, and a reject writes nothing.
    connect(applyButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<AddressStore::PostalCodeChange> TPostalCodes::Ticked() const
{
    std::vector<AddressStore::PostalCodeChange> changes;
    for (int r = 0; r < list->rowCount(); ++r) {
        // The constructor set a tick item on every row, so this lookup is never null.
        if (list->item(r, Tick)->checkState() != Qt::Checked)
            continue;
        const PostalCodeUpdate::Proposal& p = proposals_[size_t(r)];
        QString code = p.newCode;
        // On a Several row the chosen candidate replaces p.newCode.
        if (auto* choice = qobject_cast<QComboBox*>(list->cellWidget(r, NewCode)))
            code = choice->currentText();
        // A ticked row whose code is empty yields no change.
        if (!code.isEmpty())
            changes.push_back({p.entry.num, p.entry.zip, code});
    }
    return changes;
}

namespace PostalCodesAction {

int Run(const std::vector<AddressEntry>& listed)
{
    std::vector<PostalCodeUpdate::Proposal> proposals =
        PostalCodeUpdate::Propose(listed, ZipcodeFilePath());
    // With no proposals the user sees a message and no dialog, and the count is 0.
    if (proposals.empty()) {
        Messages::ShowPlain(QStringLiteral("목록에 옛 우편번호(여섯 자리)나 빈 우편번호가 없습니다."));
        return 0;
    }
    // The dialog's parent is the modal window on top, if there is one, so the dialog stacks above
    // it; otherwise it is the active window.
    QWidget* owner =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    TPostalCodes dialog(owner, std::move(proposals));
    // Closing or cancelling returns 0 without any message.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const std::vector<AddressStore::PostalCodeChange> changes = dialog.Ticked();
    if (changes.empty()) {
        Messages::ShowPlain(QStringLiteral("표시한 항목이 없어 아무것도 바꾸지 않았습니다."));
        return 0;
    }
    const int changed = AddressStore::UpdatePostalCodes(changes);
    QString text = QStringLiteral("우편번호 %1건을 바꿨습니다.").arg(changed);
    // Example: 5 ticked, 3 changed, so the text adds that 2 were left as they were.
    if (changed < int(changes.size()))
        text +=
            QStringLiteral(" %1건은 그사이 다른 곳에서 바뀌어 그대로 두었습니다.").arg(int(changes.size()) - changed);
    Messages::ShowPlain(text);
    return changed;
}

}  // namespace PostalCodesAction
