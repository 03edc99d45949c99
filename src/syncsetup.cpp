/*
 * Dialog that sets up sync: server, user, password and an address book chosen from those the
 * server offers. Test, and Save when no book is listed yet, run discovery in the background and
 * retry each time the user accepts a certificate that nobody vouches for. Certificates accepted
 * this way wait in trusted_ as "host fingerprint" until Save stores them with the account; the
 * password goes to the keyring.
 */
#include "syncsetup.h"

#include "store/sync_state.h"
#include "sync/sync_error.h"
#include "ui/background.h"
#include "ui/guard.h"
#include "ui/keyring.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The same key is built when Edit reads the password and when Save writes it; the server part is
// the address as typed, trimmed.
QString PasswordKey(const QString& user, const QString& server)
{
    return user + QLatin1Char('@') + server;
}

// A 32-byte fingerprint "AB:CD:…" is 95 characters: the first 16 bytes take 47, character 47 is
// the colon that the line break replaces, and the rest starts at 48.
bool AskTrustCertificate(const QString& host, const QString& fingerprint)
{
    // Two rows of sixteen bytes read better than one long line.
    const QString shown = fingerprint.left(47) + QLatin1Char('\n') + fingerprint.mid(48);
    return Messages::AskConfirm(
        QStringLiteral("서버 '%1'의 인증서는 알려진 인증 기관이 보증하지 않습니다.\n"
                       "(NAS나 집의 서버가 스스로 만든 인증서일 수 있습니다.)\n\n"
                       "SHA-256 지문:\n%2\n\n"
                       "서버에서 확인한 지문과 같을 때만 믿으십시오. 이 인증서를 믿고 연결할까요?")
            .arg(host, shown),
        QStringLiteral("믿고 연결"), QStringLiteral("취소"));
}

TSyncSetup::TSyncSetup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("동기화 설정"));
    setModal(true);
    auto* form = new QFormLayout;
    server = new QLineEdit(this);
    server->setPlaceholderText(QStringLiteral("예: https://nas.example.com:5001/carddav/"));
    user = new QLineEdit(this);
    password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    books = new QComboBox(this);
    books->setMinimumWidth(320);
    form->addRow(QStringLiteral("서버"), server);
    form->addRow(QStringLiteral("사용자 이름"), user);
    form->addRow(QStringLiteral("비밀번호"), password);
    TestButton = new QPushButton(QStringLiteral("연결 확인"), this);
    form->addRow(QString(), TestButton);
    form->addRow(QStringLiteral("주소록"), books);
    result = new QLabel(this);
    result->setWordWrap(true);
    result->setMinimumHeight(40);
    auto* buttons = new QDialogButtonBox(this);
    SaveButton = buttons->addButton(QStringLiteral("저장"), QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(result);
    layout->addWidget(buttons);
    // Cancel only rejects; Test and Save go through ConnectGuarded.
    ConnectGuarded(TestButton, &QPushButton::clicked, this, &TSyncSetup::TestButtonClick);
    ConnectGuarded(SaveButton, &QPushButton::clicked, this, &TSyncSetup::SaveButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TSyncSetup::Edit()
{
    // Certificates accepted in an earlier, cancelled session are not carried over.
    trusted_.clear();
    books->clear();
    result->clear();
    password->clear();
    if (const std::optional<SyncAccount> a = SyncState::IsSetUp() ? SyncState::Account() : std::nullopt) {
        server->setText(a->server);
        user->setText(a->user);
        // The stored book is put in the list so Save works without testing again.
        books->addItem(a->bookName, a->bookUrl);
        if (const std::optional<QString> pw = Keyring::Read(PasswordKey(a->user, a->server)))
            password->setText(*pw);
    }
    return exec() == QDialog::Accepted;
}

bool TSyncSetup::FindBooks()
{
    const QString typed = server->text().trimmed();
    if (typed.isEmpty()) {
        result->setText(QStringLiteral("서버 주소를 입력하십시오."));
        return false;
    }
    result->setText(QStringLiteral("서버에 연결하는 중…"));
    TestButton->setEnabled(false);
    SaveButton->setEnabled(false);
    // The buttons come back on at every exit from this function, including an exception.
    const auto enable = qScopeGuard([this] {
        TestButton->setEnabled(true);
        SaveButton->setEnabled(true);
    });
    for (;;) {
        // Built anew on each round, so a certificate accepted in the round before is included.
        DavAccount account{user->text(), password->text(), trusted_ + SyncState::TrustedCertificates(), 30000};
        try {
            const std::vector<AddressBookInfo> found = RunInBackground<std::vector<AddressBookInfo>>([=] {
                DavClient client(account);
                return CardDav(client).Discover(typed);
            });
            const QString kept = books->currentData().toString();
            books->clear();
            for (const AddressBookInfo& b : found)
                books->addItem(b.name, b.url.toString());
            // Keeps the earlier choice if it was found again; otherwise findData gives -1 and the
            // first book is chosen.
            books->setCurrentIndex(std::max(0, books->findData(kept)));
            result->setText(QStringLiteral("연결되었습니다. 주소록 %1개를 찾았습니다.").arg(found.size()));
            return true;
        } catch (const ESyncError& e) {
            // Only a certificate error with a fingerprint, and the user's consent, leads to a
            // retry; any other error is shown and ends the attempt.
            if (e.GetKind() == ESyncError::Kind::Certificate && !e.fingerprint.isEmpty() &&
                AskTrustCertificate(e.host, e.fingerprint)) {
                trusted_ << e.host + QLatin1Char(' ') + e.fingerprint;
                continue;
            }
            result->setText(QStringLiteral("연결하지 못했습니다: ") + Messages::WithFullStop(e.Message()));
            return false;
        }
    }
}

void TSyncSetup::TestButtonClick()
{
    FindBooks();
}

void TSyncSetup::SaveButtonClick()
{
    // Discovery runs only when the list is empty, and a failed discovery stops the save. A
    // discovery that finds no book leaves the index at -1, which the next check stops.
    if (books->count() == 0 && !FindBooks())
        return;
    if (books->currentIndex() < 0)
        return;
    const QString typed = server->text().trimmed();
    SyncState::SetUp({typed, user->text(), books->currentData().toString(), books->currentText(), {}});
    for (const QString& t : trusted_)
        SyncState::Trust(t.section(QLatin1Char(' '), 0, 0), t.section(QLatin1Char(' '), 1));
    Keyring::Write(PasswordKey(user->text(), typed), password->text());
    accept();
}
