#pragma once
#include <QString>

// The folder of the running executable, with a trailing separator.
// Tests point it at a temporary folder with SetExeFolder.
QString ExeFolder();
void SetExeFolder(const QString& folder);  // empty: back to the executable's folder

// The three database files, by name: the book, its backup copy and the postal code directory.
inline constexpr const char* kBookFileName = "address.db";
inline constexpr const char* kBackupFileName = "address_backup.db";
inline constexpr const char* kZipcodeFileName = "zipcode.db";
// Each in ExeFolder().
QString BookFilePath();
QString BackupFilePath();
QString ZipcodeFilePath();

// BookFilePath() once the splash window has found the file; empty before.
QString DatabasePath();
void SetDatabasePath(const QString& path);
