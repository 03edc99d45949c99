/*
 * Chooses where the file dialogs open and completes the names typed into save dialogs. One
 * remembered folder, held in a function-local static, is set by Remember and cleared by Forget.
 * StartFolder returns that folder while it exists and lies outside the program folder; otherwise
 * it falls back to the documents folder, then to the home folder. TypeOf and WithExtension match a
 * typed name to one of the offered file types.
 */
#include "ui/file_places.h"

#include "store/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace FilePlaces {

namespace {

QString& Last()
{
    static QString last;
    return last;
}

// True when folder is the program folder or lies inside it.
bool InProgramFolder(const QString& folder)
{
    // Canonical paths resolve links; a folder that does not exist gives an empty path and counts
    // as outside.
    const QString program = QFileInfo(ExeFolder()).canonicalFilePath();
    const QString here = QFileInfo(folder).canonicalFilePath();
    if (program.isEmpty() || here.isEmpty())
        return false;
    // The slash keeps a sibling such as /opt/app2 from matching /opt/app.
    return here == program || here.startsWith(program + QLatin1Char('/'));
}

}  // namespace

QString FileType::Filter() const
{
    return name + QStringLiteral(" (*.") + extension + QLatin1Char(')');
}

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && !InProgramFolder(documents))
        return documents;
    return QDir::homePath();
}

QString StartFolder()
{
    const QString last = Last();
    // A remembered folder that has since been deleted is passed over in favour of the documents
    // folder.
    if (!last.isEmpty() && QFileInfo(last).isDir() && !InProgramFolder(last))
        return last;
    return DocumentsFolder();
}

void Remember(const QString& file)
{
    if (file.isEmpty())
        return;
    // The folder is remembered even when the file itself does not exist yet, as with a save.
    const QString folder = QFileInfo(file).absolutePath();
    if (!InProgramFolder(folder))
        Last() = folder;
}

void Forget()
{
    Last().clear();
}

int TypeOf(const QString& file, const QList<FileType>& types, int chosenFilter)
{
    const QString suffix = QFileInfo(file).suffix();
    // The first type whose extension matches wins, ignoring case, so "report.CSV" matches "csv".
    for (int i = 0; i < types.size(); ++i)
        if (!suffix.isEmpty() && suffix.compare(types[i].extension, Qt::CaseInsensitive) == 0)
            return i;
    // For "data" with two types: chosenFilter 1 gives 1, -1 gives 0, and an empty type list gives
    // -1.
    return chosenFilter >= 0 && chosenFilter < types.size() ? chosenFilter : (types.isEmpty() ? -1 : 0);
}

QString WithExtension(const QString& name, const FileType& type)
{
    // Any suffix is kept as typed, even one not offered: "a.txt" stays as it is, while "a" becomes
    // "a.csv".
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + type.extension;
}

}  // namespace FilePlaces
