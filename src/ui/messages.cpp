#include "ui/messages.h"

#include "error.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QAbstractButton>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

namespace Messages {

namespace {

// The window a box belongs to: the modal dialog in front, else the active window. A box with
// an owner stacks above it, also above a window that stays on top.
QWidget* Owner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The box is at least as wide as its caption needs, with room for the title bar's icon and
// buttons, so that the caption is not cut.
void FitCaption(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 140;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void ShowModalBox(QMessageBox::Icon icon, const QString& caption, const QString& text, const QString& okText = {})
{
    // On the heap: the owner may go away while the box waits, and takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(icon, caption, text, QMessageBox::Ok, Owner());
    box->setTextFormat(Qt::PlainText);  // a text from the database is never markup
    if (!okText.isEmpty())
        box->button(QMessageBox::Ok)->setText(okText);
    FitCaption(*box);
    box->exec();
    delete box.data();
}

}  // namespace

QString TitleOf(const QString& fileName)
{
    // The first character stays as it is: "addressbook" reads "addressbook".
    const QString name = fileName.section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return TitleOf(QFileInfo(path).fileName());
}

QString WithFullStop(const QString& text)
{
    // An empty text stays empty: there is no last character to judge.
    if (!text.isEmpty() && text.back().unicode() > 46)
        return text + QLatin1Char('.');
    return text;
}

void ShowError(const QString& text, const QString& button)
{
    ShowModalBox(QMessageBox::Critical, ApplicationTitle(), WithLineFeeds(WithFullStop(text)), button);
}

void ShowPlain(const QString& text)
{
    ShowModalBox(QMessageBox::NoIcon, ApplicationTitle(), WithLineFeeds(text));
}

void ShowInformation(const QString& text)
{
    ShowModalBox(QMessageBox::Information, QStringLiteral("Information"), WithLineFeeds(text), QStringLiteral("OK"));
}

bool AskYesNo(const QString& text, const QString& caption)
{

    // No owner and no modality: the other windows stay usable while the question waits, so the
    // caller waits in a loop of its own instead of exec().
    QPointer<QMessageBox> question =
        new QMessageBox(QMessageBox::NoIcon, caption, WithLineFeeds(text), QMessageBox::Yes | QMessageBox::No);
    question->setTextFormat(Qt::PlainText);
    question->setWindowModality(Qt::NonModal);
    question->setAttribute(Qt::WA_DeleteOnClose, false);
    QEventLoop loop;
    QObject::connect(question.data(), &QMessageBox::finished, &loop, &QEventLoop::quit);
    question->show();
    question->raise();
    question->activateWindow();
    loop.exec();
    // The loop also ends when the application quits while the question is open: no answer.
    bool yes = false;
    if (question) {
        yes = question->clickedButton() && question->standardButton(question->clickedButton()) == QMessageBox::Yes;
        delete question.data();
    }
    return yes;
}

bool AskConfirm(const QString& text, const QString& yes, const QString& no)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, ApplicationTitle(), WithLineFeeds(text),
                                                QMessageBox::Yes | QMessageBox::No, Owner());
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Yes)->setText(yes);
    box->button(QMessageBox::No)->setText(no);
    box->setDefaultButton(QMessageBox::No);
    FitCaption(*box);
    const bool answer = box->exec() == QMessageBox::Yes;
    delete box.data();
    return answer;
}

bool AskQuestion(const QString& text)
{
    return AskConfirm(text, QStringLiteral("예"), QStringLiteral("아니요"));
}

std::optional<QString> AskPassword(const QString& text)
{
    QPointer<QInputDialog> box = new QInputDialog(Owner());
    box->setWindowTitle(ApplicationTitle());
    box->setLabelText(text);
    box->setTextEchoMode(QLineEdit::Password);
    box->setOkButtonText(QStringLiteral("확인"));
    box->setCancelButtonText(QStringLiteral("취소"));
    const bool ok = box->exec() == QDialog::Accepted;
    std::optional<QString> password;
    if (box) {
        if (ok)
            password = box->textValue();
        delete box.data();
    }
    return password;
}

QStringList AskOpenFiles(const QString& caption, const QString& filter, QWidget* owner)
{
    const QStringList files =
        QFileDialog::getOpenFileNames(owner ? owner : Owner(), caption, FilePlaces::StartFolder(), filter);
    if (!files.isEmpty())
        FilePlaces::Remember(files.front());
    return files;
}

QString AskSaveFile(const QString& caption, const QList<FilePlaces::FileType>& types, const QString& suggestedName,
                    int* chosenType, QWidget* owner)
{
    QStringList filters;
    for (const FilePlaces::FileType& type : types)
        filters << type.Filter();
    QPointer<QFileDialog> dialog = new QFileDialog(owner ? owner : Owner(), caption, FilePlaces::StartFolder());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    // The dialog adds the suffix before it asks about replacing a file, so that the file it asks
    // about is the one written: the suffix follows the filter the user picks.
    if (!types.isEmpty())
        dialog->setDefaultSuffix(types.front().extension);
    QObject::connect(dialog.data(), &QFileDialog::filterSelected, dialog.data(),
                     [dialog, filters, types](const QString& filter) {
                         const qsizetype i = filters.indexOf(filter);
                         if (i >= 0)
                             dialog->setDefaultSuffix(types[i].extension);
                     });
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    QString file = accepted ? dialog->selectedFiles().value(0) : QString();
    const int filter = int(filters.indexOf(dialog->selectedNameFilter()));
    delete dialog.data();
    if (file.isEmpty())
        return {};
    const int type = FilePlaces::TypeOf(file, types, filter);
    if (type >= 0)
        file = FilePlaces::WithExtension(file, types[type]);
    if (chosenType)
        *chosenType = type;
    FilePlaces::Remember(file);
    return file;
}

QString AskOpenFolder(const QString& caption)
{
    return QFileDialog::getExistingDirectory(Owner(), caption);
}

int AskChoice(const QString& text, const QStringList& choices)
{
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), WithLineFeeds(text), QMessageBox::NoButton, Owner());
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
    QAbstractButton* cancel = box.addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    FitCaption(box);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return int(i);
    return -1;
}

}  // namespace Messages
