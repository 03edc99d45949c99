/*
 * Holds two process-wide settings in function-local statics: the folder override and the found
 * database path. The three database file paths are built from ExeFolder().
 */
#include "store/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& FolderOverride()
{
    static QString folder;
    return folder;
}
QString& DatabasePathValue()
{
    static QString path;
    return path;
}
}  // namespace

QString ExeFolder()
{
    QString folder = FolderOverride();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    // On Windows a folder given as "C:/app" comes back as "C:\app\", so file names can be appended
    // directly.
    folder = QDir::toNativeSeparators(folder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

void SetExeFolder(const QString& folder)
{
    FolderOverride() = folder;
}
QString DatabasePath()
{
    return DatabasePathValue();
}
void SetDatabasePath(const QString& path)
{
    DatabasePathValue() = path;
}
QString BookFilePath()
{
    return ExeFolder() + QLatin1String(kBookFileName);
}
QString BackupFilePath()
{
    return ExeFolder() + QLatin1String(kBackupFileName);
}
QString ZipcodeFilePath()
{
    return ExeFolder() + QLatin1String(kZipcodeFileName);
}
