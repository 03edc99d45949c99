#pragma once
// "우편번호 자료 가져오기…": Korea Post's files, as the user downloaded them, made into the program's
// postal code directory. Offered by the postal code search window and by the main list.
#include "exchange/postal_import.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress dialog of one import. The import runs on a thread of its own, so the windows
// keep answering; the dialog shows the file being read, the rows so far and the time left, and
// its "취소" stops the import, leaving the directory in use as it was.
class PostalImportDialog : public QDialog {
    Q_OBJECT
public:
    PostalImportDialog(QWidget* owner, std::vector<PostalImport::SourceFile> files, QString target);
    ~PostalImportDialog() override;

    // Runs the import while the dialog is shown; returns its report, or throws its error
    // (PostalImport::Cancelled when the user cancelled).
    PostalImport::Report Run();

    QLabel* fileLabel = nullptr;
    QLabel* rowsLabel = nullptr;
    QLabel* timeLabel = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CancelClick();
    void ShowProgress();

    std::vector<PostalImport::SourceFile> files_;
    QString target_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    PostalImport::Progress progress_;  // under mutex_
    PostalImport::Report report_;
    std::exception_ptr error_;
    std::thread worker_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
};

namespace PostalImportAction {
// The whole action: asks what to read, runs the import with its progress dialog, reports.
// Returns true when the directory was replaced.
bool Run();
// The report's text as the user reads it.
QString ReportText(const PostalImport::Report& report);
}  // namespace PostalImportAction
