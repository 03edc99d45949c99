// The main list's context menu: contacts in from vCard or CSV files, and out into one; the
// sync with a CardDAV server (address_sync.cpp).
#include "address.h"

#include "exchange/contacts_exchange.h"
#include "duplicates.h"
#include "numbers.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/string_grid.h"
#include "zipcode.h"
#include "zipcode_import.h"
#include "postal_codes.h"
#include "ui/address_list_model.h"
#include "forms.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>

namespace {

// The right button only opens the menu: it must not move the current row or the selection.
class RightButtonFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
                return true;
            break;
        default: break;
        }
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

void TForm1::BuildListMenu()
{
    // In menu order; a separator where the handler is missing.
    const std::pair<QString, Click> items[] = {
        {QStringLiteral("가져오기…"), &TForm1::ImportItemClick},
        {QStringLiteral("내보내기…"), &TForm1::ExportItemClick},
        {QStringLiteral("전화번호 정리…"), &TForm1::NumbersItemClick},
        {QStringLiteral("중복 정리…"), &TForm1::DuplicatesItemClick},
        {QString(), nullptr},
        {QStringLiteral("우편번호 자료 가져오기…"), &TForm1::PostalImportItemClick},
        {QStringLiteral("우편번호 새로 찾기…"), &TForm1::UpdateCodesItemClick},
        {QString(), nullptr},
        {QStringLiteral("백업에서 되돌리기…"), &TForm1::RestoreItemClick},
        {QString(), nullptr},
        {QStringLiteral("동기화 설정…"), &TForm1::SyncSetupItemClick},
        {QStringLiteral("지금 동기화\tF5"), &TForm1::SyncNowItemClick},
    };
    PopupMenu1 = new QMenu(this);
    for (const auto& [text, click] : items) {
        if (click)
            menuItems_.emplace_back(PopupMenu1->addAction(text), click);
        else
            PopupMenu1->addSeparator();
    }
    ConnectGuarded(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
                   &TForm1::SyncNowItemClick);
    grid->viewport()->installEventFilter(new RightButtonFilter(grid));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    ConnectGuarded(grid, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& pos) { gridContextPopup(pos); });
}

QAction* TForm1::MenuItem(Click click) const
{
    for (const auto& [item, handler] : menuItems_)
        if (handler == click)
            return item;
    return nullptr;
}

void TForm1::gridContextPopup(const QPoint& pos)
{
    // The chosen item runs after the menu has closed, outside its event loop.
    QAction* chosen = PopupMenu1->exec(grid->viewport()->mapToGlobal(pos));
    for (const auto& [item, click] : menuItems_)
        if (chosen == item)
            return (this->*click)();
}

// The file dialogs of the list's menu belong to this window, also at the moment the menu has
// closed and no window is active yet.
void TForm1::ImportItemClick()
{
    const QStringList files = Messages::AskOpenFiles(
        QStringLiteral("가져오기"),
        QStringLiteral("연락처 파일 (*.vcf *.vcard *.csv *.txt *.xlsx);;vCard (*.vcf *.vcard);;CSV (*.csv *.txt);;"
                       "Excel 통합 문서 (*.xlsx);;모든 파일 (*)"),
        this);
    if (files.isEmpty())
        return;
    const Contacts::ImportReport report = Contacts::Import(files, std::nullopt, false);
    Messages::ShowPlain(Contacts::ReportSummaryKorean(report));
    RefreshList(Search);
}

void TForm1::ExportItemClick()
{
    // The filter chosen decides the format, unless the name typed ends in another's extension.
    static const QList<FilePlaces::FileType> types = {
        {QStringLiteral("vCard"), QStringLiteral("vcf")},
        {QStringLiteral("CSV"), QStringLiteral("csv")},
        {QStringLiteral("Excel 통합 문서"), QStringLiteral("xlsx")},
    };
    static const Contacts::Format formats[] = {Contacts::Format::VCard, Contacts::Format::Csv, Contacts::Format::Xlsx};
    int type = 0;
    const QString out = Messages::AskSaveFile(QStringLiteral("내보내기"), types, QString(), &type, this);
    if (out.isEmpty())
        return;
    const int written = Contacts::Export(formats[type], out);
    Messages::ShowPlain(QString::number(written) + QStringLiteral("건을 내보냈습니다."));
}

void TForm1::NumbersItemClick()
{
    TNumbersForm form(this);
    if (form.Review())
        RefreshList(Search);
}

void TForm1::PostalImportItemClick()
{
    if (PostalImportAction::Run() && Form5 && Form5->isVisible())
        Form5->ShowSource();
}

void TForm1::UpdateCodesItemClick()
{
    std::vector<AddressEntry> listed;
    for (const AddressEntry& e : model->Entries())
        listed.push_back(e);
    if (PostalCodesAction::Run(listed) > 0)
        RefreshList(Search);
}

void TForm1::DuplicatesItemClick()
{
    TDuplicatesForm form(this);
    const std::vector<AddressEntry> removed = form.Review();
    if (removed.empty())
        return;
    RefreshList(Search);
    QString report = QString::number(removed.size()) + QStringLiteral("건을 합쳐서 지웠습니다:");
    for (const AddressEntry& e : removed)
        report += QStringLiteral("\n") + e.name + QStringLiteral(" (번호 ") + e.num + QStringLiteral(", ") + e.tel +
                  QStringLiteral(", ") + e.cell + QStringLiteral(", ") + e.address1 + QStringLiteral(")");
    Messages::ShowPlain(report);
}
