#pragma once
// Where the file dialogs open, and what a name typed into a save dialog becomes: the user's
// documents folder the first time, then the folder where the user last chose a file; never the
// program folder, which lies hidden where the user would not find a file again.
#include <QList>
#include <QString>

namespace FilePlaces {

// A kind of file a save dialog offers: its name in the filter list and its extension.
struct FileType {
    QString name;            // "CSV"
    QString extension;       // "csv", without the dot
    QString Filter() const;  // "CSV (*.csv)"
};

// The user's documents folder (XDG user-dirs), else the home folder.
QString DocumentsFolder();
// Where the next file dialog opens.
QString StartFolder();
// The folder of a file the user chose becomes the next start folder (the program folder never).
void Remember(const QString& file);
// Forgets the remembered folder (a new run, or a test).
void Forget();

// The type a save dialog's answer is written as: the type whose extension the name ends in,
// when it ends in one of them; else the type of the filter chosen. -1 when there is none.
int TypeOf(const QString& file, const QList<FileType>& types, int chosenFilter);
// name with the extension of type added when the name has none.
QString WithExtension(const QString& name, const FileType& type);

}  // namespace FilePlaces
