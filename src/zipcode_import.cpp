/*
 * Runs the postal code import from start to report. PostalImportAction::Run asks for files or a
 * folder, checks the target path, gathers the source files and hands them to PostalImportDialog.
 * The dialog's Run starts the import on a worker thread and spins a local event loop until the
 * worker queues its quit. Meanwhile the worker stores progress under mutex_, and a 200 ms timer
 * copies it into the labels and bar. Cancelling sets an atomic flag that the import receives
 * through its options; an exception caught on the worker is rethrown on the caller's thread after
 * the join.
 */
#include "zipcode_import.h"

#include "store/paths.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int kReportedRejections = 20;  // rejected rows listed in the report; the rest are counted

QString Count(qint64 n)
{
    return QLocale(QLocale::Korean).toString(n);
}

// Under a minute it shows at least one second, so 0 reads "1초". For example, 125 gives "2분 5초" and
// 3725 gives "1시간 2분".
QString TimeText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1초").arg(std::max<qint64>(seconds, 1));
    if (seconds < 3600)
        return QStringLiteral("%1분 %2초").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1시간 %2분").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// Prefers the active modal widget, so the progress dialog's owner is whichever window is in front
// even while a modal dialog runs.
QWidget* FrontWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

}  // namespace

PostalImportDialog::PostalImportDialog(QWidget* owner, std::vector<PostalImport::SourceFile> files, QString target)
    : QDialog(owner), files_(std::move(files)), target_(std::move(target))
{
    setWindowTitle(QStringLiteral("우편번호 자료 가져오기"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    setFont(TahomaPx(12));
    auto* layout = new QVBoxLayout(this);
    fileLabel = new QLabel(this);
    fileLabel->setTextFormat(Qt::PlainText);
    fileLabel->setWordWrap(true);
    fileLabel->setMinimumWidth(420);
    rowsLabel = new QLabel(this);
    timeLabel = new QLabel(this);
    bar = new QProgressBar(this);
    bar->setRange(0, 1000);
    cancelButton = new QPushButton(QStringLiteral("취소"), this);
    cancelButton->setAutoDefault(false);
    layout->addWidget(fileLabel);
    layout->addWidget(rowsLabel);
    layout->addWidget(timeLabel);
    layout->addWidget(bar);
    layout->addWidget(cancelButton, 0, Qt::AlignRight);
    ConnectGuarded(cancelButton, &QPushButton::clicked, this, &PostalImportDialog::CancelClick);
    timer_ = new QTimer(this);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

PostalImportDialog::~PostalImportDialog()
{
    // The worker captures this, so it must end before the members go; setting cancel_ first lets a
    // running import stop instead of being waited out.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

PostalImport::Report PostalImportDialog::Run()
{
    fileLabel->setText(QStringLiteral("읽는 파일: ") + QStringLiteral("준비 중"));
    rowsLabel->setText(QStringLiteral("읽은 행: 0"));
    timeLabel->setText(QStringLiteral("남은 시간: 계산 중"));
    clock_.start();
    QEventLoop loop;
    PostalImport::Options options;
    options.cancel = &cancel_;
    options.progress = [this](const PostalImport::Progress& p) {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_ = p;
    };
    // The loop is captured by reference; this holds because Run joins the thread before loop
    // leaves scope.
    worker_ = std::thread([this, options, &loop] {
        try {
            report_ = PostalImport::Import(files_, target_, options);
        } catch (...) {
            error_ = std::current_exception();
        }
        done_ = true;
        // Queued, so quit runs on the dialog's thread inside loop.exec rather than on the worker.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    timer_->start();
    show();
    raise();
    activateWindow();
    loop.exec();
    // done_ is set before the quit is queued, and the join waits for the worker's last steps
    // before report_ or error_ is read.
    worker_.join();
    timer_->stop();
    hide();
    // The worker's exception, such as PostalImport::Cancelled, reaches the caller here on the GUI
    // thread.
    if (error_)
        std::rethrow_exception(error_);
    return report_;
}

void PostalImportDialog::ShowProgress()
{
    PostalImport::Progress p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        p = progress_;
    }
    // Once cancelling, later progress is no longer shown; only the cancelling text stays.
    if (cancel_) {
        timeLabel->setText(QStringLiteral("취소하는 중…"));
        return;
    }
    if (!p.file.isEmpty())
        fileLabel->setText(QStringLiteral("읽는 파일: ") + p.file);
    rowsLabel->setText(QStringLiteral("읽은 행: ") + Count(p.rows));
    // The bar runs 0 to 1000, so the fraction is clamped to 1. For example, 250 of 1000 bytes sets
    // the bar to 250.
    if (p.bytesTotal > 0) {
        const double part = std::min(1.0, double(p.bytesDone) / double(p.bytesTotal));
        bar->setValue(int(part * 1000));
        const qint64 elapsed = clock_.elapsed();
        // No estimate before 1% and one second. For example, 20 s elapsed at part 0.25 gives 20000
        // × 0.75 / 0.25 / 1000 = 60 s, which shows as "1분 0초".
        if (part > 0.01 && elapsed > 1000)
            timeLabel->setText(QStringLiteral("남은 시간: 약 ") + TimeText(qint64(elapsed * (1 - part) / part / 1000)));
    }
}

void PostalImportDialog::CancelClick()
{
    cancel_ = true;
    // Disabled so the cancel is asked once; ShowProgress then shows the cancelling text at once
    // instead of at the next tick.
    cancelButton->setEnabled(false);
    ShowProgress();
}

void PostalImportDialog::closeEvent(QCloseEvent* event)
{
    // Closing means cancelling; the dialog goes once the import has stopped.
    event->ignore();
    // After the import is done the close is still ignored; Run hides the dialog itself.
    if (!done_)
        CancelClick();
}

void PostalImportDialog::keyPressEvent(QKeyEvent* event)
{
    // Accepted here so QDialog's own Escape handling does not reject the dialog while the worker
    // runs.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (!done_)
            CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace PostalImportAction {

QString ReportText(const PostalImport::Report& report)
{
    QString text = QStringLiteral("우편번호 자료를 가져왔습니다.\n\n");
    text += QStringLiteral("행: %1개 (원본 %2행)\n시도: %3곳\n우편번호: %4개\n")
                .arg(Count(report.written), Count(report.read))
                .arg(report.provinces)
                .arg(Count(report.codes));
    // The data date line appears only when the import found one.
    if (!report.provenance.dataDate.isEmpty())
        text += QStringLiteral("자료 기준일: %1\n").arg(report.provenance.dataDate);
    text += QStringLiteral("읽지 못한 행: %1개").arg(Count(report.rejected));
    int listed = 0;
    for (const PostalImport::Rejection& r : report.rejections) {
        if (listed++ == kReportedRejections)
            break;
        text += QStringLiteral("\n  %1 %2번째 줄: %3").arg(r.file).arg(r.line).arg(r.reason);
    }
    if (report.rejected > listed)
        text += QStringLiteral("\n  그 밖에 %1개").arg(Count(report.rejected - listed));
    return text;
}

bool Run()
{
    const int kind =
        Messages::AskChoice(QStringLiteral("우체국에서 내려받은 우편번호 자료를 가져옵니다.\n"
                                           "압축 파일(.zip)이나 텍스트 파일을 고르거나, 파일이 든 폴더를 고르세요."),
                            {QStringLiteral("파일 고르기…"), QStringLiteral("폴더 고르기…")});
    QStringList sources;
    // Choice 0 picks files and 1 a folder; any other answer leaves sources empty, and the action
    // returns false.
    if (kind == 0)
        sources = Messages::AskOpenFiles(QStringLiteral("우편번호 자료 가져오기"),
                                         QStringLiteral("우편번호 자료 (*.zip *.txt *.csv *.tsv);;모든 파일 (*)"));
    else if (kind == 1) {
        const QString folder = Messages::AskOpenFolder(QStringLiteral("우편번호 자료 가져오기"));
        if (!folder.isEmpty())
            sources << folder;
    }
    if (sources.isEmpty())
        return false;

    const QString target = ZipcodeFilePath();
    // The target is checked before any source is read, so a refused target stops the action before
    // the dialog opens.
    const QString refusal = PostalImport::RefusalFor(target);
    if (!refusal.isEmpty())
        throw EError(refusal);
    std::vector<PostalImport::SourceFile> files;
    try {
        files = PostalImport::FilesOf(sources);
    } catch (const EError& e) {
        throw EError(QStringLiteral("우편번호 자료를 가져오지 못했습니다. 지금의 자료는 그대로입니다.\r") +
                     e.Message());
    }

    PostalImportDialog dialog(FrontWindow(), std::move(files), target);
    PostalImport::Report report;
    try {
        report = dialog.Run();
    } catch (const PostalImport::Cancelled&) {
        Messages::ShowPlain(QStringLiteral("가져오기를 취소했습니다. 지금의 우편번호 자료는 그대로입니다."));
        return false;
    } catch (const PostalImport::NothingImported&) {
        QString text = QStringLiteral("우편번호 자료를 가져오지 못했습니다. 지금의 자료는 그대로입니다.\r"
                                      "고른 파일에서 읽을 수 있는 행이 하나도 없습니다.");
        throw EError(text);
    } catch (const EError& e) {
        throw EError(QStringLiteral("우편번호 자료를 가져오지 못했습니다. 지금의 자료는 그대로입니다.\r") +
                     e.Message());
    }
    Messages::ShowPlain(ReportText(report));
    return true;
}

}  // namespace PostalImportAction
