#pragma once
// Builds a postal code directory (zipcode.db) from Korea Post's files as the user downloaded
// them: ZIP archives (folders inside them included), folders, or the text files themselves.
//
// The files are read in blocks, never whole: memory stays bounded whatever their size. The new
// directory is built in a temporary file beside the target, checked, and only then put in the
// target's place whole (FileReplacement); cancelling or any failure leaves the target as it was,
// byte for byte. The new file records where its rows came from in the table zipcode_source,
// and the old six-digit codes that the building file pairs with new ones in zipcode_old.
#include "store/errors.h"
#include "formats/korea_post.h"
#include "store/zipcode_directory.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace PostalImport {

// One directory file: on disk, or an entry of a ZIP archive.
struct SourceFile {
    QString path;     // the file on disk, or the archive
    QString entry;    // the entry inside the archive; empty for a file on disk
    qint64 size = 0;  // bytes (unpacked)
    QString Shown() const { return entry.isEmpty() ? path : path + QStringLiteral(": ") + entry; }
};

// What each SOURCE names: itself; the directory files of a folder in name order; or those of a
// ZIP archive in stored order. Files of other kinds are passed to skipped and left out.
// Throws when a folder or an archive holds no directory file at all.
std::vector<SourceFile> FilesOf(const QStringList& sources, const std::function<void(const QString&)>& skipped = {});

using Provenance = ZipcodeSource;

// The date of the data as Korea Post's file names tell it (20240115, 202401, 2024-01-15), or empty.
QString DataDateOf(const QStringList& names);

struct Rejection {
    QString file;
    int line = 0;
    QString reason;
};

struct Progress {
    QString file;          // being read
    qint64 rows = 0;       // read so far, all files
    qint64 bytesDone = 0;  // of all files together
    qint64 bytesTotal = 0;
};

struct Options {
    bool sample = false;  // the rows are the generated sample, not Korea Post's
    // Collapses runs of building numbers of the full building files into readable rows.
    bool collapseBuildings = true;
    std::function<void(const SourceFile&, const PostalSource::File& header)> started;  // a file is begun
    std::function<void(const Rejection&)> rejected;
    std::function<void(const SourceFile&, qint64 read, qint64 rejected)> finished;  // a file is done
    std::function<void(const Progress&)> progress;  // now and then, from the importing thread
    const std::atomic<bool>* cancel = nullptr;      // set from anywhere: the import stops soon
};

struct Report {
    qint64 read = 0;                    // data rows in the files
    qint64 rejected = 0;                // of them, not readable
    qint64 written = 0;                 // rows of the new directory (runs of buildings make one row each)
    int provinces = 0;                  // distinct sido
    int codes = 0;                      // distinct postal codes
    std::vector<Rejection> rejections;  // the first kListedRejections of them
    Provenance provenance;
};
inline constexpr int kListedRejections = 100;

// Raised when options.cancel was set; the target is untouched.
class Cancelled : public EError {
public:
    Cancelled() : EError(QStringLiteral("가져오기를 취소했습니다")) { }
};
// Raised when no row could be read; the target is untouched.
class NothingImported : public EError {
public:
    using EError::EError;
};

// Reads every file's header first (one that cannot be read fails the whole import before
// anything is written), then builds the directory. Errors name the file (and line) at fault.
Report Import(const std::vector<SourceFile>& files, const QString& target, const Options& options);

// Why the file at target must not be replaced by a directory, in Korean; empty when it may (it
// is missing, empty, or a postal code directory).
QString RefusalFor(const QString& target);

}  // namespace PostalImport
