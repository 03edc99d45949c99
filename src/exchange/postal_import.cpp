/*
 * Builds a new postal code directory, an SQLite file, from text files given directly, found in
 * folders or stored inside zip archives. FilesOf turns the sources into a list of SourceFile.
 * Import then opens every file once just to read its header, so a bad file fails before anything
 * is written. It then streams each file through PieceReader over one shared BlockReader. Rows go
 * straight to DirectoryWriter, or through BuildingRuns when building rows are collapsed. The
 * writer keeps everything in one transaction in a scratch file, then Finish commits, indexes and
 * checks it, and FileReplacement puts it in place of the target only after the last cancel check.
 */
#include "exchange/postal_import.h"

#include "formats/archive.h"
#include "store/file_replacement.h"
#include "exchange/postal_runs.h"
#include "store/schema.h"
#include "store/sqlite_layer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <optional>

namespace PostalImport {

namespace {

const qsizetype kChunk = 4 << 20;         // bytes of whole lines handed to the reader at once
const qsizetype kLongestLine = 64 << 20;  // a "line" longer than this is not a directory file
// Progress is reported and cancellation checked at rows 8192, 16384 and so on, not on every row.
const qint64 kRowsBetweenLooks = 8192;    // rows between progress reports and cancel checks

bool IsDirectoryFileName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"txt" || suffix == u"csv" || suffix == u"tsv";
}

bool IsArchive(const QString& path)
{
    // A zip is recognised by its suffix or, failing that, by Archive::LooksLikeZip, so a renamed
    // archive is still opened as one.
    return QFileInfo(path).suffix().compare(u"zip", Qt::CaseInsensitive) == 0 || Archive::LooksLikeZip(path);
}

// The bytes of one source file, block by block. Consecutive entries of one archive are read in
// one pass over it.
class BlockReader {
public:
    void Open(const SourceFile& file)
    {
        file_ = file;
        if (file.entry.isEmpty()) {
            disk_.close();
            disk_.setFileName(file.path);
            if (!disk_.open(QIODevice::ReadOnly))
                throw EError(QStringLiteral("%1을(를) 읽을 수 없습니다: %2").arg(file.path, disk_.errorString()));
            return;
        }
        // The first pass continues the open archive from where it stopped, so entries asked for in
        // archive order need only one sweep. The second pass reopens the archive from its start,
        // for an entry already passed or another archive. If neither pass finds the entry, it
        // throws.
        for (int pass = 0; pass < 2; ++pass) {
            if (!zip_ || zipPath_ != file.path || pass == 1) {
                zip_ = std::make_unique<ArchiveReader>(file.path);
                zipPath_ = file.path;
            }
            while (zip_->Next())
                if (!zip_->Entry().folder && zip_->Entry().name == file.entry)
                    return;
        }
        throw EError(QStringLiteral("압축 파일 %1에 %2 항목이 없습니다").arg(file.path, file.entry));
    }

    qsizetype Read(char* buffer, qsizetype size)
    {
        // Reads from whichever source Open chose last; Fill treats 0 bytes as the end.
        if (!file_.entry.isEmpty())
            return zip_->Read(buffer, size);
        const qint64 n = disk_.read(buffer, size);
        if (n < 0)
            throw EError(QStringLiteral("%1을(를) 읽을 수 없습니다: %2").arg(file_.path, disk_.errorString()));
        return qsizetype(n);
    }

private:
    SourceFile file_;
    QFile disk_;
    std::unique_ptr<ArchiveReader> zip_;
    QString zipPath_;
};

// The header line's bytes (with its line end), the BOM and leading blank lines left out; and
// the number of lines up to and including it.
QByteArray HeaderBytes(const QByteArray& start, int& lines)
{
    // A UTF-8 byte order mark is skipped before lines are looked at.
    qsizetype from = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    lines = 0;
    while (from < start.size()) {
        const qsizetype nl = start.indexOf('\n', from);
        const qsizetype end = nl < 0 ? start.size() : nl + 1;
        ++lines;
        const QByteArray line = start.mid(from, end - from).trimmed();
        // Lines that are blank after trimming, or hold only the byte \x1A, are passed over. The
        // header keeps its original bytes, line end included.
        if (!line.isEmpty() && line != "\x1A")
            return start.mid(from, end - from);
        from = end;
    }
    // An empty result means the piece held no non-blank line.
    return {};
}

// A message of the reader about a piece of the file, with its line numbers ("N번째 줄") made
// the file's.
QString ShiftLines(const QString& message, qint64 shift)
{
    if (shift == 0)
        return message;
    static const QRegularExpression line(QStringLiteral("(\\d+)번째 줄"));
    QString out;
    qsizetype at = 0;
    for (auto it = line.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += message.mid(at, m.capturedStart() - at);
        // For example, with a shift of 999, "3번째 줄" becomes "1002번째 줄".
        out += QString::number(m.captured(1).toLongLong() + shift) + QStringLiteral("번째 줄");
        at = m.capturedEnd();
    }
    return out + message.mid(at);
}

// Reads one file's rows in pieces of whole lines, each read with the file's header line put
// before it, so no more than a piece is ever held.
class PieceReader {
public:
    PieceReader(BlockReader& blocks, const SourceFile& file) : blocks_(blocks), file_(file) { }

    // The first piece: the header is read from it. Throws the reader's error, naming the file.
    const PostalSource::File& Start()
    {
        blocks_.Open(file_);
        Fill();
        try {
            reader_ = std::make_unique<PostalSource::File>(piece_);
        } catch (const EError& e) {
            throw EError(file_.Shown() + ": " + e.Message());
        }
        int headerLines = 0;
        header_ = HeaderBytes(piece_, headerLines);
        // A header without a line end would run into the first row of every later piece it is put
        // before.
        if (!header_.endsWith('\n'))
            header_ += '\n';
        return *reader_;
    }

    // Every row of the file, the first piece's included; bytes reports how far it got.
    void ReadRows(const std::function<void(const PostalSource::Row&)>& accept,
                  const std::function<void(int, const QString&)>& reject, const std::function<void(qint64)>& bytes)
    {
        qint64 newlines = 0;                    // line ends of the file before the piece
        // Encoding detection happens once, and later pieces are read with the same encoding, since
        // a middle piece alone may not show it.
        const bool cp949 = reader_->IsCp949();  // as the first piece showed: later ones are not examined again
        for (bool first = true;; first = false) {
            // The reader counts the header put before a later piece as line 1.
            const qint64 shift = first ? 0 : newlines - 1;
            if (!first) {
                // A piece that is only the header means Fill found no more bytes, which ends the
                // file.
                if (piece_.size() == header_.size())
                    return;
                try {
                    reader_ = std::make_unique<PostalSource::File>(piece_, cp949);
                } catch (const EError& e) {
                    throw EError(file_.Shown() + ": " + ShiftLines(e.Message(), shift));
                }
            }
            reader_->ReadRows(accept, [&](int line, const QString& why) { reject(int(line + shift), why); });
            // Only the file's own bytes count towards progress; the repeated header is subtracted
            // for every piece after the first.
            done_ += piece_.size() - (first ? 0 : header_.size());
            bytes(done_);
            newlines += piece_.count('\n') - (first ? 0 : 1);
            reader_.reset();
            piece_ = header_;
            Fill();
        }
    }

private:
    // Appends whole lines (up to kChunk bytes, more for one long line) to piece_.
    void Fill()
    {
        QByteArray block(1 << 20, Qt::Uninitialized);
        // Reads 1 MiB blocks until kChunk bytes are waiting. Past that, it keeps reading only
        // while no line end has appeared, up to kLongestLine.
        while (!atEnd_ && (carry_.size() < kChunk || (carry_.lastIndexOf('\n') < 0 && carry_.size() < kLongestLine))) {
            const qsizetype n = blocks_.Read(block.data(), block.size());
            if (n == 0)
                atEnd_ = true;
            carry_.append(block.constData(), n);
        }
        // The piece ends after the last line end, and the partial line stays in carry_ for the
        // next piece. At end of file everything left is taken.
        qsizetype cut = atEnd_ ? carry_.size() : carry_.lastIndexOf('\n') + 1;
        // Without a line end below the limit, the loop can only have stopped at end of file with
        // carry_ empty, and nothing is appended.
        if (cut <= 0) {
            if (carry_.size() >= kLongestLine)
                throw EError(file_.Shown() + QStringLiteral(": 64 MB보다 긴 줄이 있어 우편번호 자료 파일이 아닙니다"));
            cut = carry_.size();
        }
        piece_.append(carry_.constData(), cut);
        carry_.remove(0, cut);
    }

    BlockReader& blocks_;
    SourceFile file_;
    std::unique_ptr<PostalSource::File> reader_;
    QByteArray header_;
    QByteArray piece_;
    QByteArray carry_;
    bool atEnd_ = false;
    qint64 done_ = 0;
};

// Writes rows into the empty file at path, one bound INSERT each, in one transaction; and the
// pairs of old and new codes, into a table of their own made at the first pair.
class DirectoryWriter {
public:
    // The function try block gives errors from opening the database the same prefix as all other
    // writing errors.
    explicit DirectoryWriter(const QString& path)
    try : db_(path, TSQLiteDatabase::OpenMode::ExistingOnly) {
        // The file is a scratch copy until it is renamed into place: no journal needed.
        db_.Query(QStringLiteral("PRAGMA journal_mode = OFF"));
        db_.Execute(QStringLiteral("PRAGMA synchronous = OFF"));
        db_.Execute(QString::fromLatin1(Schema::kZipcode));
        // Every insert stays in this one transaction until Finish commits.
        db_.Execute(QStringLiteral("BEGIN"));
        insert_.emplace(db_, QStringLiteral("INSERT INTO zipcode (zipcode, sido, gugun, dong, ri, bldg, bunji)"
                                            " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    } catch (const EError& e) {
        throw Failed(e);
    }

    void Add(const PostalSource::Row& row)
    {
        // values_ is reused for every row, in the INSERT's column order.
        values_[0] = row.zipcode, values_[1] = row.sido, values_[2] = row.gugun, values_[3] = row.dong;
        values_[4] = row.ri, values_[5] = row.bldg, values_[6] = row.bunji;
        try {
            insert_->Execute(values_);
        } catch (const EError& e) {
            throw Failed(e);
        }
        ++written_;
    }
    qint64 Written() const { return written_; }

    void AddOldCode(const QString& oldZip, const QString& zipcode)
    {
        try {
            // The old codes table and its statement are made only at the first pair, so a
            // directory without pairs has no such table, and Finish indexes it only if it was
            // made.
            if (!insertOld_) {
                db_.Execute(QString::fromLatin1(Schema::kZipcodeOld));
                insertOld_.emplace(db_, QStringLiteral("INSERT INTO zipcode_old (old, zipcode) VALUES (?, ?)"));
            }
            pair_[0] = oldZip, pair_[1] = zipcode;
            insertOld_->Execute(pair_);
        } catch (const EError& e) {
            throw Failed(e);
        }
    }

    // Commits the rows, records where they came from, indexes, and checks the whole file.
    void Finish(const Provenance& source, int& provinces, int& codes)
    {
        try {
            // Statements are finished before the commit and before the database is closed.
            insert_.reset();
            const bool oldCodes = insertOld_.has_value();
            insertOld_.reset();
            db_.Execute(QString::fromLatin1(Schema::kZipcodeSource));
            db_.Execute(QStringLiteral("INSERT INTO zipcode_source (kind, files, data_date, loaded_at, row_count)"
                                       " VALUES (?, ?, ?, ?, ?)"),
                        {ZipcodeDirectory::SourceKindText(source.kind), source.files.join(u'\n'), source.dataDate,
                         source.loadedAt, QVariant(qlonglong(written_))});
            db_.Execute(QStringLiteral("COMMIT"));
            // Indexes are built once over all the rows after the commit.
            db_.Execute(QString::fromLatin1(Schema::kZipcodeIndex));
            if (oldCodes)
                db_.Execute(QString::fromLatin1(Schema::kZipcodeOldIndex));
            const QString fault = db_.QuickCheck();
            if (!fault.isEmpty())
                throw EError(QStringLiteral("새 우편번호 자료가 검사를 통과하지 못했습니다: ") + fault);
            const TSQLiteTable counts = db_.Query(
                QStringLiteral("SELECT count(*), count(DISTINCT sido), count(DISTINCT zipcode) FROM zipcode"));
            // For example, writing 50000 rows and counting 49990 stops the import, and the file is
            // never put in place.
            if (counts.Text(0, 0).toLongLong() != written_)
                throw EError(QStringLiteral("새 우편번호 자료에 %1행을 썼는데 %2행이 있습니다")
                                 .arg(written_)
                                 .arg(counts.Text(0, 0)));
            provinces = counts.Text(0, 1).toInt();
            codes = counts.Text(0, 2).toInt();
            db_.Close();
        } catch (const EError& e) {
            throw Failed(e);
        }
    }

private:
    static EError Failed(const EError& e)
    {
        // Carriage returns from the database layer become spaces in the message.
        return EError(QStringLiteral("우편번호 자료를 쓸 수 없습니다: ") + QString(e.Message()).replace(u'\r', u' '));
    }

    TSQLiteDatabase db_;
    std::optional<TSQLiteStatement> insert_;
    std::optional<TSQLiteStatement> insertOld_;
    QVariantList values_ = QVariantList(7);
    QVariantList pair_ = QVariantList(2);
    qint64 written_ = 0;
};

void CheckCancel(const Options& options)
{
    // Options::cancel is optional; when present it is read with a relaxed atomic load, and a set
    // flag throws Cancelled.
    if (options.cancel && options.cancel->load(std::memory_order_relaxed))
        throw Cancelled();
}

}  // namespace

// Returns the latest date found in the names as yyyy-MM-dd or yyyy-MM, or empty when none has one.
// For example, "202312" and "x_20240115.txt" give "2024-01-15". String comparison works because
// every part is zero-padded.
QString DataDateOf(const QStringList& names)
{
    // 20240115, 2024-01-15, 2024.01.15, 202401: a year of this century and a real month.
    static const QRegularExpression date(
        QStringLiteral("(?<![0-9])(20[0-9]{2})[-._]?(0[1-9]|1[0-2])(?:[-._]?(0[1-9]|[12][0-9]|3[01]))?(?![0-9])"));
    QString best;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = date.match(QFileInfo(name).fileName().isEmpty() ? name : name);
        if (!m.hasMatch())
            continue;
        QString found = m.captured(1) + u'-' + m.captured(2);
        if (!m.captured(3).isEmpty())
            found += u'-' + m.captured(3);
        if (found > best)
            best = found;
    }
    return best;
}

// Folders are listed by name. Their directory files are taken, and archives inside them are
// expanded through the archive branch. Everything else goes to skipped, when given. A folder or
// archive that yields no file throws. Any other path is taken as one file whatever its suffix.
std::vector<SourceFile> FilesOf(const QStringList& sources, const std::function<void(const QString&)>& skipped)
{
    std::vector<SourceFile> files;
    for (const QString& source : sources) {
        const QFileInfo info(source);
        if (info.isDir()) {
            const QDir dir(source);
            const qsizetype before = qsizetype(files.size());
            for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
                if (entry.isFile() && IsDirectoryFileName(entry.fileName()))
                    files.push_back({dir.filePath(entry.fileName()), {}, entry.size()});
                else if (entry.isFile() && IsArchive(entry.filePath()))
                    for (SourceFile& f : FilesOf({entry.filePath()}, skipped))
                        files.push_back(std::move(f));
                else if (skipped)
                    skipped(dir.filePath(entry.fileName()));
            }
            if (qsizetype(files.size()) == before)
                throw EError(QStringLiteral("폴더 %1에 우편번호 자료 파일(.txt, .csv, .tsv)이 없습니다").arg(source));
        } else if (info.isFile() && IsArchive(source)) {
            const qsizetype before = qsizetype(files.size());
            for (const ArchiveEntry& e : Archive::List(source)) {
                if (!e.folder && IsDirectoryFileName(e.name))
                    files.push_back({source, e.name, e.size});
                else if (!e.folder && skipped)
                    skipped(source + ": " + e.name);
            }
            if (qsizetype(files.size()) == before)
                throw EError(
                    QStringLiteral("압축 파일 %1에 우편번호 자료 파일(.txt, .csv, .tsv)이 없습니다").arg(source));
        } else {
            files.push_back({source, {}, info.size()});
        }
    }
    return files;
}

// An empty result means the target may be replaced: it is missing, empty, or an SQLite file whose
// every table is a zipcode table. Otherwise the returned text says why not.
QString RefusalFor(const QString& target)
{
    const QFileInfo info(target);
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("%1은(는) 폴더입니다").arg(target);
    if (!info.isFile())
        return QStringLiteral("%1은(는) 보통 파일이 아닙니다").arg(target);
    if (info.size() == 0)
        return {};
    try {
        TSQLiteDatabase db(target, TSQLiteDatabase::OpenMode::ExistingOnly);
        const TSQLiteTable tables = db.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (int row = 0; row < tables.RowCount(); ++row)
            if (!Schema::IsZipcodeTable(tables.Text(row, 0)))
                return QStringLiteral("%1에는 %2 표가 있어 우편번호 자료가 아닙니다. 바꾸지 않았습니다")
                    .arg(target, tables.Text(row, 0));
    } catch (const ESQLiteException&) {
        return QStringLiteral(
                   "%1은(는) 우편번호 자료가 아닙니다(읽을 수 있는 SQLite 파일이 아닙니다). 바꾸지 않았습니다")
            .arg(target);
    }
    return {};
}

Report Import(const std::vector<SourceFile>& files, const QString& target, const Options& options)
{
    Report report;
    Progress progress;
    // Total bytes come from the sizes listed by FilesOf and drive the byte progress.
    for (const SourceFile& f : files)
        progress.bytesTotal += f.size;

    // Every file's header before anything is written.
    BlockReader blocks;
    // Each header is read before the target is touched, so a file that fails here leaves the old
    // directory in place.
    for (const SourceFile& f : files) {
        CheckCancel(options);
        PieceReader(blocks, f).Start();
    }

    FileReplacement::RemoveLeftovers(target);
    // An error of the file work carries its own detail after this Korean start.
    FileReplacement replacement(target, QStringLiteral("우편번호 자료 파일을 바꾸지 못했습니다: "));
    DirectoryWriter writer(replacement.Path());
    // BuildingRuns writes through the same writer; Flush after each file keeps its pending rows
    // from carrying over into the next file.
    BuildingRuns runs([&](const PostalSource::Row& row) { writer.Add(row); },
                      [&](const QString& oldZip, const QString& zipcode) { writer.AddOldCode(oldZip, zipcode); });
    qint64 bytesBefore = 0;
    for (const SourceFile& f : files) {
        PieceReader reader(blocks, f);
        const PostalSource::File& header = reader.Start();
        // Building rows are collapsed only when asked and only for files whose header shows the
        // building layout.
        const bool collapse = options.collapseBuildings && header.FileLayout() == PostalSource::Layout::Building;
        if (options.started)
            options.started(f, header);
        progress.file = f.Shown();
        if (options.progress)
            options.progress(progress);
        qint64 fileRead = 0;
        qint64 fileRejected = 0;
        reader.ReadRows(
            [&](const PostalSource::Row& row) {
                if (collapse)
                    runs.Add(row);
                else
                    writer.Add(row);
                if (++progress.rows % kRowsBetweenLooks == 0) {
                    CheckCancel(options);
                    if (options.progress)
                        options.progress(progress);
                }
                ++fileRead;
            },
            [&](int line, const QString& reason) {
                // A rejected row counts as read and as a row for progress.
                ++fileRead;
                ++fileRejected;
                ++progress.rows;
                const Rejection r{f.Shown(), line, reason};
                // Only the first kListedRejections are kept in the report; the rejected callback
                // sees every one.
                if (report.rejections.size() < size_t(kListedRejections))
                    report.rejections.push_back(r);
                if (options.rejected)
                    options.rejected(r);
            },
            [&](qint64 done) {
                // bytesBefore adds the listed sizes of files already done, so the total climbs
                // across files.
                progress.bytesDone = bytesBefore + done;
                CheckCancel(options);
                if (options.progress)
                    options.progress(progress);
            });
        runs.Flush();
        bytesBefore += f.size;
        report.read += fileRead;
        report.rejected += fileRejected;
        if (options.finished)
            options.finished(f, fileRead, fileRejected);
    }
    CheckCancel(options);
    // No written row means no replacement; the old directory stays and the scratch file is not
    // committed.
    if (writer.Written() == 0)
        throw NothingImported(QStringLiteral("읽을 수 있는 행이 하나도 없습니다"));

    Provenance& source = report.provenance;
    source.kind = options.sample ? Provenance::Kind::Sample : Provenance::Kind::KoreaPost;
    QStringList names;
    for (const SourceFile& f : files) {
        // Entries inside an archive are named archive/entry, and these names also feed DataDateOf.
        const QString name =
            f.entry.isEmpty() ? QFileInfo(f.path).fileName() : QFileInfo(f.path).fileName() + u'/' + f.entry;
        source.files << name;
    }
    source.dataDate = DataDateOf(source.files);
    source.loadedAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    source.rows = writer.Written();
    writer.Finish(source, report.provinces, report.codes);
    CheckCancel(options);  // the last moment at which the old directory stays
    // Only here does the new file take the target's place.
    replacement.Commit();
    report.written = source.rows;
    return report;
}

}  // namespace PostalImport
