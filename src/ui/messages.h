#pragma once
// Every message box of the program goes through here: one place for captions, icons, owners.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

#include "ui/file_places.h"

namespace Messages {

// The executable's file name up to its first dot, every character after the first lower-cased.
QString ApplicationTitle();
// The same rule for a given file name; the first character stays as it is ("addressbook" gives
// "addressbook", "ADDRESSBOOK" gives "Addressbook").
QString TitleOf(const QString& fileName);
// The error's text with a full stop appended when its last character's code is above 46.
QString WithFullStop(const QString& text);

// Every box but the delete question belongs to the program's active window (the modal dialog in
// front when there is one), stacks above it and blocks the other windows until it is answered.

// The default error display: caption ApplicationTitle(), error icon, one OK button.
// Carriage returns in text show as line breaks. button: the OK button's text when given.
void ShowError(const QString& text, const QString& button = {});
// The plain message: the text, one OK button, no icon, caption ApplicationTitle().
void ShowPlain(const QString& text);
// The information box: caption "Information", information icon, one "OK" button.
void ShowInformation(const QString& text);
// The delete question: a Yes/No box with its own caption, no owner window and no icon, which
// blocks no other window. Returns when answered; true for Yes.
bool AskYesNo(const QString& text, const QString& caption);

// A question that blocks the other windows until answered: the text, buttons "예" and "아니요"
// (Yes and No), a question icon, caption ApplicationTitle(). True for 예.
bool AskQuestion(const QString& text);
// A question owned by the window in front, with two buttons labelled yes and no (the caption is
// ApplicationTitle(), a question icon); blocks the other windows. True for yes.
bool AskConfirm(const QString& text, const QString& yes, const QString& no);
// A password asked for in a box owned by the window in front; none when cancelled.
std::optional<QString> AskPassword(const QString& text);

// File dialogs, owned by the window in front as the boxes are. They open in the user's documents
// folder the first time and then where a file was last chosen, never in the program folder
// (ui/file_places.h).
// The files chosen to read; empty when cancelled. filter as QFileDialog takes it. owner: the
// window the dialog belongs to, when not the one in front.
QStringList AskOpenFiles(const QString& caption, const QString& filter, QWidget* owner = nullptr);
// The file to write, offering types in that order; empty when cancelled. A name typed without an
// extension gets the chosen filter's, and the dialog has asked before replacing a file of the
// name it ends with. chosenType: the index in types of the type to write (FilePlaces::TypeOf).
// owner: the window the dialog belongs to, when not the one in front.
QString AskSaveFile(const QString& caption, const QList<FilePlaces::FileType>& types, const QString& suggestedName = {},
                    int* chosenType = nullptr, QWidget* owner = nullptr);
// A folder to read; empty when cancelled.
QString AskOpenFolder(const QString& caption);
// A question with a button per choice and "취소": the index of the choice, or -1.
int AskChoice(const QString& text, const QStringList& choices);

}  // namespace Messages
