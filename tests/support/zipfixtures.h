#pragma once
// ZIP archives made by other programs, as users receive them: Info-ZIP's `zip` writing names as
// raw CP949 bytes without the UTF-8 flag (as Korean Windows tools do), and Python's zipfile,
// which sets the flag for names that are not ASCII.
#include "processsupport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

using ZipFiles = std::vector<std::pair<QString, QByteArray>>;  // path inside, content

// Writes files (with '/'-separated folders) under root, their names encoded in CP949 bytes.
inline bool WriteCp949Tree(const QString& root, const ZipFiles& files)
{
    const QByteArray base = QFile::encodeName(root);
    for (const auto& [name, content] : files) {
        QByteArray path = base;
        const QStringList parts = name.split(u'/');
        for (int i = 0; i < parts.size(); ++i) {
            path += '/' + EncodeCp949(parts[i]);
            if (i + 1 < parts.size()) {
                ::mkdir(path.constData(), 0755);
                continue;
            }
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
            ::close(fd);
            if (!ok)
                return false;
        }
    }
    return true;
}

// Info-ZIP `zip -r` of everything in the folder tree into zipPath. The names are given as bytes
// through the shell's glob, in the C locale, so that zip adds no Unicode path field of its own.
// Returns zip's output on failure, empty on success.
inline QString ZipTree(const QString& tree, const QString& zipPath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    const Run run = RunProcess(QStringLiteral("sh"),
                               {QStringLiteral("-c"), QStringLiteral("zip -q -r \"$0\" -- *"), zipPath}, env, tree);
    return run.code == 0 ? QString() : run.out + run.err;
}

// An archive at zipPath made by Info-ZIP `zip -r` from a tree of CP949-named files (folders
// are stored as entries of their own). Returns zip's output on failure, empty on success.
inline QString MakeCp949Zip(const QString& zipPath, const ZipFiles& files)
{
    QTemporaryDir tree;
    if (!WriteCp949Tree(tree.path(), files))
        return QStringLiteral("cannot write the tree");
    const QString failure = ZipTree(tree.path(), zipPath);
    // QDir cannot name CP949 files in a UTF-8 locale, so the tree goes by its bytes.
    RunProcess(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), tree.path()});
    return failure;
}

// An archive written by Info-ZIP `zip` from UTF-8 names in the C locale: UTF-8 bytes without the
// UTF-8 flag, as tools on systems other than Korean Windows often leave them.
inline QString MakeUnflaggedUtf8Zip(const QString& zipPath, const ZipFiles& files)
{
    QTemporaryDir tree;
    for (const auto& [name, content] : files) {
        const QString path = tree.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return QStringLiteral("cannot write ") + path;
    }
    return ZipTree(tree.path(), zipPath);
}

// An archive written by Python's zipfile: UTF-8 names with the UTF-8 flag (bit 11) set.
inline QString MakeUtf8FlaggedZip(const QString& zipPath, const ZipFiles& files)
{
    QTemporaryDir dir;
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                    "for i in range(2, len(sys.argv), 2):\n"
                                    "    z.write(sys.argv[i + 1], sys.argv[i])\n"
                                    "z.close()\n"),
                     zipPath};
    int n = 0;
    for (const auto& [name, content] : files) {
        const QString local = dir.filePath(QString::number(n++));
        QFile f(local);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return QStringLiteral("cannot write ") + local;
        args << name << local;
    }
    const Run run = RunProcess(QStringLiteral("python3"), args);
    return run.code == 0 ? QString() : run.out + run.err;
}

}  // namespace testsupport
