// The list's "백업에서 되돌리기…": the book put back as the last backup left it, after the user has
// seen both files' dates and entry counts side by side. The book as it was stays beside it in
// address_before_restore.db, so that a restore can itself be undone.
#include "address.h"

#include "store/address_store.h"
#include "store/paths.h"
#include "ui/hangul.h"
#include "ui/messages.h"

#include <QFileInfo>

namespace {

QString Describe(const AddressStore::BookFacts& facts)
{
    return facts.changed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(", ") +
           QString::number(facts.entries) + QStringLiteral("건");
}

}  // namespace

void TForm1::RestoreItemClick()
{
    composition->CommitAll();
    const QString backup = BackupFilePath();
    const QString book = BookFilePath();
    if (!QFileInfo(backup).isFile()) {
        Messages::ShowPlain(
            QStringLiteral("되돌릴 백업이 없습니다. 백업 파일(address_backup.db)은 \"백업\"으로 만듭니다."));
        return;
    }
    AddressStore::BookFacts saved;
    try {
        saved = AddressStore::ExamineBook(backup);
    } catch (const EError& e) {
        Messages::ShowError(QStringLiteral("이 백업으로는 되돌릴 수 없습니다. 주소록은 그대로입니다.\n") + e.Message());
        return;
    }
    // The book itself may be what is broken: the question then says so instead of its facts.
    QString now;
    try {
        now = Describe(AddressStore::ExamineBook(book));
    } catch (const EError& e) {
        now = e.Message();
    }
    const QString question =
        QStringLiteral("백업에서 되돌리시겠습니까?\n\n백업 (address_backup.db): %1\n지금 주소록 (address.db): %2\n\n"
                       "지금 주소록은 address_before_restore.db 로 남겨 둡니다.")
            .arg(Describe(saved), now);
    if (!Messages::AskQuestion(question))
        return;
    AddressStore::RestoreFromBackup();
    // The restored book may have other categories: the filter list is read again first.
    LoadCategories();
    RefreshList(Search);
}
