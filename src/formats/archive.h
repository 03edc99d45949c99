#pragma once
// ZIP archives read through libarchive: the entries listed, and an entry's bytes read in blocks
// or whole. Knows nothing of what the entries hold.
//
// Entry names: UTF-8 when the entry's UTF-8 flag (general purpose bit 11) is set; otherwise
// CP949, as Korean Windows tools write them (never CP437), or UTF-8 when a name is not CP949 (as
// tools on other systems write them without the flag). The result does not depend on the
// process's locale. Folders stored in the archive are listed as entries of their own; a name
// never ends in '/'.
//
// Every failure is an EError with a Korean text naming the archive (and the entry, if any).
#include "error.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct ArchiveEntry {
    QString name;  // path inside the archive, '/'-separated, no trailing '/'
    bool folder = false;
    qint64 size = -1;  // unpacked size in bytes; -1 when the archive does not tell it
};

// One pass over an archive, entry by entry, in the order they are stored:
//
//     ArchiveReader zip(path);
//     while (zip.Next())
//         if (zip.Entry().name == "a.txt")
//             while (qsizetype n = zip.Read(buffer, sizeof buffer)) ...;
//
// The bytes of the current entry are read only when asked for; Next() skips what is left.
class ArchiveReader {
public:
    explicit ArchiveReader(const QString& path);                         // a ZIP file on disk
    explicit ArchiveReader(QByteArray bytes, const QString& shownName);  // a ZIP held in memory
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Moves to the next entry; false at the end of the archive.
    bool Next();
    const ArchiveEntry& Entry() const { return entry_; }

    // Up to size bytes of the current entry into buffer; 0 at the entry's end.
    qsizetype Read(char* buffer, qsizetype size);
    // The rest of the current entry; refuses an entry over limit bytes (unpacked) with an error.
    QByteArray ReadAll(qint64 limit = qint64(1) << 31);

    // Bytes of the archive file consumed so far (for progress over a large archive).
    qint64 Consumed() const;
    const QString& ShownName() const { return shown_; }

private:
    struct State;
    void Open();
    struct archive* NewArchive(bool cp949Names) const;
    QString StoredName(int index);
    [[noreturn]] void Fail(const QString& what) const;

    std::unique_ptr<State> state_;
    QString shown_;
    ArchiveEntry entry_;
};

namespace Archive {
// Every entry, folders included, in stored order.
std::vector<ArchiveEntry> List(const QString& path);
// The whole of one entry, found by its name; an error when the archive has no such entry.
QByteArray ReadEntry(const QString& path, const QString& name);
// Whether the file starts like a ZIP archive (a local header or an empty archive's end record).
bool LooksLikeZip(const QString& path);
}  // namespace Archive
