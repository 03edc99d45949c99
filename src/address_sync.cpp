// The main list's sync with a CardDAV server: its settings and "지금 동기화" (also F5). The
// sync runs in a thread of its own; the windows stay usable, the status bar shows how far it
// is, and the list is refreshed when it ends.
#include "address.h"

#include "store/sync_state.h"
#include "sync/sync_engine.h"
#include "sync/sync_error.h"
#include "syncsetup.h"
#include "ui/background.h"
#include "ui/guard.h"
#include "ui/keyring.h"
#include "ui/messages.h"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>

namespace {

QString PlanText(const SyncPlan& plan)
{
    // Shown only before a first sync (the plan's first flag). It counts the entries paired on both
    // sides, those coming into the book and those going to the server, and says that nothing has
    // been written to either side yet.
    return QStringLiteral("처음으로 동기화합니다. 아직 어느 쪽에도 쓰지 않았습니다.\n\n"
                          "양쪽에 있는 같은 사람: %1명 (하나로 연결)\n"
                          "서버에서 주소록으로 들어올 항목: %2명\n"
                          "주소록에서 서버로 나갈 항목: %3명\n\n"
                          "이대로 동기화할까요?")
        .arg(plan.pairs.size())
        .arg(plan.in.size())
        .arg(plan.out.size());
}

}  // namespace

void TForm1::SyncSetupItemClick()
{
    if (!syncSetup_)
        syncSetup_ = new TSyncSetup(this);
    syncSetup_->Edit();
}

void TForm1::SyncNowItemClick()
{
    // A second F5 or menu click while a sync runs does nothing, since the windows stay usable
    // during the run.
    if (syncBusy_)
        return;
    // When sync is not set up, the settings dialog opens first. The state is checked again
    // afterwards, so closing the dialog without finishing it ends here.
    if (!SyncState::IsSetUp()) {
        SyncSetupItemClick();
        if (!SyncState::IsSetUp())
            return;
    }
    const SyncAccount account = *SyncState::Account();
    const QString key = PasswordKey(account.user, account.server);
    // A password missing from the keyring is asked for and stored. Cancelling the question ends
    // the sync before anything is shown in the status bar.
    std::optional<QString> password = Keyring::Read(key);
    if (!password) {
        password = Messages::AskPassword(
            QStringLiteral("%1 서버의 %2 비밀번호").arg(QUrl::fromUserInput(account.server).host(), account.user));
        if (!password)
            return;
        Keyring::Write(key, *password);  // kept for this run at least
    }

    syncBusy_ = true;
    if (!syncStatus_) {
        syncStatus_ = new QLabel(stbar);
        stbar->addPermanentWidget(syncStatus_);
    }
    syncStatus_->setText(QStringLiteral("동기화 중…"));
    syncStatus_->show();
    // On every way out, the early returns and thrown errors included, the busy flag is cleared and
    // the status label hidden.
    const auto done = qScopeGuard([this] {
        syncBusy_ = false;
        syncStatus_->hide();
    });
    // The progress callback runs in the sync thread and hands each update to the window thread.
    // The QPointer lets that update skip a label that no longer exists.
    QPointer<QLabel> status = syncStatus_;
    const SyncEngine::Progress progress = [status](const QString& what, int n, int total) {
        InWindowThread(status, [status, what, n, total] {
            if (status)
                status->setText(total > 0 ? QStringLiteral("동기화: %1 %2/%3").arg(what).arg(n).arg(total)
                                          : QStringLiteral("동기화: %1").arg(what));
        });
    };

    SyncPlan plan;
    // Prepare is retried after the user trusts a server certificate. The account is rebuilt on
    // each pass, so the retry carries the newly trusted fingerprint. Declining the certificate
    // ends the sync.
    for (;;) {
        const DavAccount dav{account.user, *password, SyncState::TrustedCertificates(), 30000};
        try {
            plan = RunInBackground<SyncPlan>([=] {
                SyncEngine engine(dav);
                engine.SetProgress(progress);
                return engine.Prepare();
            });
            break;
        } catch (const ESyncError& e) {
            if (e.GetKind() == ESyncError::Kind::Certificate && !e.fingerprint.isEmpty()) {
                if (!AskTrustCertificate(e.host, e.fingerprint))
                    return;
                SyncState::Trust(e.host, e.fingerprint);
                continue;
            }
            // A rejected password is dropped for this run, so the next sync asks again. The error
            // then goes on to the caller.
            if (e.GetKind() == ESyncError::Kind::WrongPassword)
                Keyring::ForgetForRun(key);
            throw;
        }
    }
    if (plan.first && !Messages::AskConfirm(PlanText(plan), QStringLiteral("동기화"), QStringLiteral("취소")))
        return;
    const DavAccount dav{account.user, *password, SyncState::TrustedCertificates(), 30000};
    SyncReport report;
    try {
        report = RunInBackground<SyncReport>([=] {
            SyncEngine engine(dav);
            engine.SetProgress(progress);
            return engine.Apply(plan);
        });
    } catch (...) {
        // Apply may have written part of the incoming entries before failing, so the list is
        // refreshed before the error is passed on.
        RefreshList(Search);  // what came in before the failure is in the book
        throw;
    }
    syncStatus_->hide();
    RefreshList(Search);
    Messages::ShowPlain(QStringLiteral("동기화를 마쳤습니다.\n") + report.Lines().join(QLatin1Char('\n')));
}
