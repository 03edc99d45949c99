#pragma once
// The sync settings dialog: server, user name, password and the address book to keep in step
// with; "연결 확인" tries them and says plainly what failed.
#include "sync/carddav.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TSyncSetup : public QDialog {
    Q_OBJECT
public:
    explicit TSyncSetup(QWidget* parent);

    // Fills the fields from the book's sync settings and the keyring, and shows the dialog;
    // true when the user saved.
    bool Edit();

    void TestButtonClick();  // "연결 확인"
    void SaveButtonClick();  // "저장"

    QLineEdit* server = nullptr;
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QComboBox* books = nullptr;
    QLabel* result = nullptr;
    QPushButton* TestButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    bool FindBooks();      // false (and the reason shown) when the server could not be used
    QStringList trusted_;  // certificates the user said to trust in this dialog
};

// The question for a certificate nobody vouches for; true when the user trusts it.
bool AskTrustCertificate(const QString& host, const QString& fingerprint);
// The keyring's key of a server's password.
QString PasswordKey(const QString& user, const QString& server);
