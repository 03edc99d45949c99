/*
 * Lets a file be rewritten whole. The constructor creates and locks a temporary file beside the
 * target (target + ".tmp-" + six characters), and the caller writes it by its path. Commit then
 * flushes it, renames it onto the target and flushes the folder; without Commit, Discard or the
 * destructor removes it together with any SQLite journal, WAL or shared-memory file beside it.
 * Each construction first runs RemoveLeftovers, which deletes the temporary files of runs that are
 * gone, told apart from live ones by the exclusive flock each live one holds until it commits or
 * discards.
 */
#include "store/file_replacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kTempMark[] = ".tmp-";
const char* const kSidecars[] = {"-journal", "-wal", "-shm"};  // what SQLite may put beside a file

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "address.db" gives ".", "/address.db" gives "/", and "/data/address.db" gives "/data".
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is the name.
    return path.mid(path.lastIndexOf('/') + 1);
}

// The six characters mkstemp puts in place of XXXXXX.
bool IsTempStem(const QByteArray& stem)
{
    // A name such as "address.db.tmp-notes" fails here and is left alone.
    if (stem.size() != 6)
        return false;
    for (const char c : stem)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

void RemoveWithSidecars(const QByteArray& path)
{
    ::unlink(path.constData());
    for (const char* sidecar : kSidecars)
        ::unlink((path + sidecar).constData());
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void FileReplacement::RemoveLeftovers(const QString& target)
{
    const QByteArray path = QFile::encodeName(target);
    const QByteArray folder = FolderOf(path);
    const QByteArray prefix = NameOf(path) + kTempMark;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    // Names are gathered first and the folder is closed before anything is unlinked, so no removal
    // happens during the readdir walk.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix))
            names << name;
    }
    ::closedir(dir);

    for (const QByteArray& name : names) {
        QByteArray stem = name.mid(prefix.size());
        bool sidecar = false;
        for (const char* suffix : kSidecars)
            if (stem.endsWith(suffix)) {
                // "Ab12cd-wal" becomes the stem "Ab12cd", flagged as a sidecar.
                stem.chop(qsizetype(std::strlen(suffix)));
                sidecar = true;
            }
        if (!IsTempStem(stem))
            continue;
        const QByteArray full = folder + '/' + name;
        struct stat st { };
        if (sidecar) {
            // Beside a live temporary file it is that file's; alone it is a leftover.
            if (::lstat((folder + '/' + prefix + stem).constData(), &st) != 0 && errno == ENOENT)
                ::unlink(full.constData());
            continue;
        }
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of that name from
        // blocking the open.
        const int fd = ::open(full.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A run that is still writing holds the lock; the lock of a dead one is gone with it.
        struct stat held { };
        // The lstat comparison makes sure the name still refers to the file just locked, so a file
        // put under that name meanwhile is not removed; only regular files are removed.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(full.constData(), &st) == 0 && SameFile(held, st))
            RemoveWithSidecars(full);
        ::close(fd);
    }
}

FileReplacement::FileReplacement(const QString& target, const QString& failure) : target_(target), failure_(failure)
{
    RemoveLeftovers(target);

    const QByteArray path = QFile::encodeName(target);
    mode_t mode;
    struct stat st { };
    // A replacement keeps the target's permission bits. For a new target the mode is 0666 less the
    // umask, which can only be read by setting it, so it is put straight back. fchmod applies the
    // mode below, since mkostemp creates the file for its owner only.
    if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // Each attempt makes a fresh name; sixteen lost races in a row end in an error.
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray name = path + kTempMark + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            throw EError(failure_ + QStringLiteral("cannot create a file beside ") + target_ + QStringLiteral(": ") +
                         Reason(error));
        }
        struct stat own { };
        // The lock is blocking: if a cleaning run locked this new file first, this waits until
        // that run lets go.
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &own) != 0) {
            const int error = errno;
            ::unlink(name.constData());
            ::close(fd);
            throw EError(failure_ + QStringLiteral("cannot lock ") + QFile::decodeName(name) + QStringLiteral(": ") +
                         Reason(error));
        }
        if (own.st_nlink == 0) {
            // Another run cleaning up took the file for a leftover before it was locked.
            ::close(fd);
            continue;
        }
        ::fchmod(fd, mode);
        fd_ = fd;
        temp_ = QFile::decodeName(name);
        return;
    }
    throw EError(failure_ + QStringLiteral("cannot create a file beside ") + target_);
}

FileReplacement::~FileReplacement()
{
    Discard();
}

void FileReplacement::Discard() noexcept
{
    if (fd_ < 0)
        return;
    RemoveWithSidecars(QFile::encodeName(temp_));  // while still locked, so no one else takes it
    ::close(fd_);
    fd_ = -1;
}

void FileReplacement::Commit(Existing existing)
{
    if (fd_ < 0)
        throw EError(failure_ + QStringLiteral("the new file is gone"));
    const QByteArray from = QFile::encodeName(temp_);
    const QByteArray to = QFile::encodeName(target_);
    // Data goes to disk before the rename, so the target name never points at a file whose pages
    // are still only in memory.
    if (::fsync(fd_) != 0) {
        const int error = errno;
        throw EError(failure_ + QStringLiteral("cannot write ") + temp_ + QStringLiteral(" to disk: ") + Reason(error));
    }
    int moved = 0;
    // Replace overwrites by rename; otherwise renameat2 with RENAME_NOREPLACE fails with EEXIST
    // when the target exists.
    if (existing == Existing::Replace) {
        if (::rename(from.constData(), to.constData()) != 0)
            moved = errno;
    } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        moved = errno;
        if (moved == EINVAL || moved == ENOSYS || moved == ENOTSUP) {
            // A file system without RENAME_NOREPLACE: link() refuses an existing name just the same.
            moved = ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
            if (moved == 0)
                ::unlink(from.constData());
        }
    }
    if (moved == EEXIST && existing == Existing::KeepExisting)
        throw EError(failure_ + target_ + QStringLiteral(" already exists; it was left as it is"));
    // On any throw here fd_ stays open, so the destructor still discards the temporary file.
    if (moved != 0)
        throw EError(failure_ + QStringLiteral("cannot put the new file in place of ") + target_ +
                     QStringLiteral(": ") + Reason(moved));
    ::close(fd_);
    // With fd_ at -1 the destructor's Discard does nothing, leaving the renamed file alone.
    fd_ = -1;
    // The rename itself goes to disk with the folder. Should this fail, a power cut could only
    // bring back the previous file, still whole: nothing to report.
    const int folder = ::open(FolderOf(to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
