// zipimport [--sample] SOURCE... TARGET: builds the postal code directory TARGET (zipcode.db) from
// directory files: Korea Post's five-digit road-name range, lot-number range and full building
// files, or the older six-digit layout (formats/korea_post.h reads them). Each SOURCE is a file,
// a folder whose .txt, .csv and .tsv files are all read, in name order, or a ZIP archive of
// them as Korea Post publishes them (one file per province). exchange/postal_import.h does the
// work; this is its command line.
//
// Every file's header is read before anything is written: one file that cannot be read at all
// fails the whole import. Rows that cannot be read are rejected with their file, line number
// and reason; the others are written. The directory is built in a temporary file beside the
// target and replaces the target only when at least one row was written, so a bad source never
// damages a good directory. An existing target is replaced only when it is a postal code
// directory (or an empty file, as the program leaves behind when zipcode.db was missing): an
// address book or any other file is never touched.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "store/errors.h"
#include "store/file_replacement.h"
#include "store/paths.h"
#include "store/schema.h"
#include "store/sqlite_layer.h"
#include "exchange/postal_import.h"
#include "formats/korea_post.h"
#include "tool_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tool::ParentOf;
using tool::Print;

int Fail(const QString& message)
{
    return tool::Fail("zipimport", message);
}

QString Errno()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the file at path must not be replaced by a directory, or empty when it may.
QString RefusalFor(const std::string& path, const QString& shown, bool& exists, bool& empty)
{
    struct stat st { };
    exists = ::stat(path.c_str(), &st) == 0;
    empty = exists && st.st_size == 0;
    if (!exists)
        return errno == ENOENT ? QString() : "cannot check " + shown + ": " + Errno();
    if (S_ISDIR(st.st_mode))
        return shown + " is a folder";
    if (!S_ISREG(st.st_mode))
        return shown + " is not a regular file";
    if (st.st_size == 0)
        return {};
    try {
        TSQLiteDatabase db(QFile::decodeName(path.c_str()), TSQLiteDatabase::OpenMode::ExistingOnly);
        const TSQLiteTable tables = db.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (int row = 0; row < tables.RowCount(); ++row) {
            const QString table = tables.Text(row, 0);
            if (!Schema::IsZipcodeTable(table))
                return QString("%1 holds the table %2, so it is not a postal code directory; it was not replaced")
                    .arg(shown, table);
        }
    } catch (const ESQLiteException&) {
        return shown + " is not a postal code directory (not a readable SQLite database); it was not replaced";
    }
    return {};
}

QString FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return QFile::decodeName(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

QString SeparatorName(QChar sep)
{
    return sep == u'\t' ? "tab" : sep == u',' ? "comma" : "'|'";
}

int Import(const QStringList& sources, const std::string& target, bool sample)
{
    const QString shownTarget = QFile::decodeName(target.c_str());

    // The target first: nothing is read or built for a target that may not be replaced.
    const QString name = FileNameOf(target);
    if (name.compare(kBookFileName, Qt::CaseInsensitive) == 0 ||
        name.compare(kBackupFileName, Qt::CaseInsensitive) == 0)
        return Fail(shownTarget + " is the name of an address book; the postal code directory is zipcode.db");
    bool exists = false;
    bool empty = false;
    const QString refusal = RefusalFor(target, shownTarget, exists, empty);
    if (!refusal.isEmpty())
        return Fail(refusal);
    const std::string folder = ParentOf(target);
    struct stat st { };
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail("the folder " + QFile::decodeName(folder.c_str()) + " does not exist");

    const std::vector<PostalImport::SourceFile> files = PostalImport::FilesOf(sources, [](const QString& path) {
        Print(stdout, "zipimport: skipping " + path + " (not a .txt, .csv or .tsv file)");
    });

    PostalImport::Options options;
    options.sample = sample;
    options.started = [](const PostalImport::SourceFile& file, const PostalSource::File& reader) {
        Print(stdout, QString("zipimport: reading %1: %2 layout, %3, %4-separated")
                          .arg(file.Shown(), PostalSource::LayoutName(reader.FileLayout()), reader.Encoding(),
                               SeparatorName(reader.Separator())));
        if (!reader.IgnoredColumns().isEmpty())
            Print(stdout, "zipimport: ignoring the columns " + reader.IgnoredColumns().join(", "));
    };
    qint64 rejected = 0;
    options.rejected = [&](const PostalImport::Rejection& r) {
        if (++rejected <= PostalImport::kListedRejections)
            Print(stderr, QString("zipimport: %1: line %2: rejected: %3").arg(r.file).arg(r.line).arg(r.reason));
    };
    qint64 read = 0;
    options.finished = [&](const PostalImport::SourceFile& file, qint64 fileRead, qint64 fileRejected) {
        read += fileRead;
        if (files.size() > 1)
            Print(
                stdout,
                QString("zipimport: %1: %2 rows read, %3 rejected").arg(file.Shown()).arg(fileRead).arg(fileRejected));
    };
    auto summary = [&](qint64 written) {
        return QString("zipimport: %1 rows read, %2 rejected, %3 written").arg(read).arg(rejected).arg(written);
    };
    PostalImport::Report report;
    try {
        report = PostalImport::Import(files, shownTarget, options);
    } catch (const PostalImport::NothingImported&) {
        if (rejected > PostalImport::kListedRejections)
            Print(stderr, QString("zipimport: ... %1 further rejected rows not listed")
                              .arg(rejected - PostalImport::kListedRejections));
        Print(stdout, summary(0));
        return Fail(exists ? "no row could be imported; " + shownTarget + " was left as it was"
                           : "no row could be imported; " + shownTarget + " was not created");
    }
    if (rejected > PostalImport::kListedRejections)
        Print(stderr, QString("zipimport: ... %1 further rejected rows not listed")
                          .arg(rejected - PostalImport::kListedRejections));
    Print(stdout, summary(report.written) + " to " + shownTarget +
                      (!exists ? ""
                       : empty ? " (it replaced an empty file)"
                               : " (the previous directory was replaced)"));
    Print(stdout, QString("zipimport: %1 provinces, %2 postal codes").arg(report.provinces).arg(report.codes));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const bool sample = argc > 1 && std::strcmp(argv[1], "--sample") == 0;
    if (sample)
        ++first;
    bool usable = argc - first >= 2;
    for (int i = first; usable && i < argc; ++i)
        usable = argv[i][0] != '\0';
    if (!usable) {
        std::fprintf(stderr,
                     "usage: zipimport [--sample] SOURCE... TARGET\n"
                     "  SOURCE: a directory file, a folder of them, or a ZIP archive of them (as Korea Post\n"
                     "  publishes them); TARGET: the zipcode.db to build. --sample: the rows are the generated\n"
                     "  sample, not Korea Post's (the program then says so)\n");
        return 2;
    }
    QStringList sources;
    for (int i = first; i < argc - 1; ++i)
        sources << QFile::decodeName(argv[i]);
    try {
        return Import(sources, argv[argc - 1], sample);
    } catch (const EError& e) {
        return Fail(e.Message());
    }
}
