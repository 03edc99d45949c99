#include "formats/archive.h"

#include <QFile>

#include <QStringDecoder>

#include <algorithm>
#include <optional>

#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <locale.h>

namespace {

// libarchive converts entry names into the charset of the calling thread's locale. Its calls
// run under a UTF-8 character type for this thread only, so names come out as UTF-8 whatever
// locale the program was started in.
class Utf8Names {
public:
    Utf8Names()
    {
        static const locale_t utf8 = [] {
            locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
            return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
        }();
        if (utf8)
            previous_ = uselocale(utf8);
    }
    ~Utf8Names()
    {
        if (previous_)
            uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t previous_ = locale_t(0);
};

QString Detail(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("알 수 없는 오류");
}

// Whether the archive ends with a ZIP end-of-central-directory record (its signature within
// the last 22 + 65535 bytes, where a comment may follow it).
bool HasEndRecord(const QString& path, const QByteArray& bytes)
{
    QByteArray tail;
    const qint64 span = 22 + 65535;
    if (path.isEmpty()) {
        tail = bytes.right(span);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return true;  // libarchive tells why it cannot be read
        file.seek(std::max<qint64>(0, file.size() - span));
        tail = file.readAll();
    }
    return tail.lastIndexOf(QByteArray("PK\x05\x06", 4)) >= 0;
}

}  // namespace

struct ArchiveReader::State {
    archive* a = nullptr;
    archive_entry* current = nullptr;
    QString path;      // on disk, or empty
    QByteArray bytes;  // in memory
    bool atEnd = false;
    int index = -1;                  // of the current entry, in stored order
    std::optional<QStringList> raw;  // every entry's name as stored, read when first needed
    ~State()
    {
        if (a)
            archive_read_free(a);
    }
};

ArchiveReader::ArchiveReader(const QString& path) : state_(std::make_unique<State>()), shown_(path)
{
    state_->path = path;
    Open();
}

ArchiveReader::ArchiveReader(QByteArray bytes, const QString& shownName)
    : state_(std::make_unique<State>()), shown_(shownName)
{
    state_->bytes = std::move(bytes);
    Open();
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::Fail(const QString& what) const
{
    throw EError(what);
}

archive* ArchiveReader::NewArchive(bool cp949Names) const
{
    const State& s = *state_;
    archive* a = archive_read_new();
    if (!a)
        Fail(QStringLiteral("압축 파일 %1을(를) 열 수 없습니다: 메모리가 부족합니다").arg(shown_));
    archive_read_support_format_zip(a);
    // Names without the UTF-8 flag are taken as CP949 (Korean Windows tools write them so).
    if (cp949Names && archive_read_set_format_option(a, "zip", "hdrcharset", "CP949") < ARCHIVE_WARN) {
        const QString detail = Detail(a);
        archive_read_free(a);
        Fail(QStringLiteral("압축 파일 %1을(를) 열 수 없습니다: CP949 이름을 읽을 변환기가 없습니다 (%2)")
                 .arg(shown_, detail));
    }
    const int r = s.path.isEmpty() ? archive_read_open_memory(a, s.bytes.constData(), size_t(s.bytes.size()))
                                   : archive_read_open_filename(a, QFile::encodeName(s.path).constData(), 64 * 1024);
    if (r < ARCHIVE_WARN) {
        const QString detail = Detail(a);
        archive_read_free(a);
        QFile readable(s.path);
        if (s.path.isEmpty() || readable.open(QIODevice::ReadOnly))  // there, readable: its content is at fault
            Fail(QStringLiteral("압축 파일 %1이(가) 손상되었거나 ZIP 파일이 아닙니다 (%2)").arg(shown_, detail));
        Fail(QStringLiteral("압축 파일 %1을(를) 열 수 없습니다: %2").arg(shown_, detail));
    }
    return a;
}

// A name stored without the UTF-8 flag that is not CP949 either: most often UTF-8 written by a
// tool that did not set the flag. The names as stored come from a second pass over the headers.
QString ArchiveReader::StoredName(int index)
{
    State& s = *state_;
    if (!s.raw) {
        s.raw.emplace();
        archive* a = NewArchive(false);
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) >= ARCHIVE_WARN) {
            const char* name = archive_entry_pathname(e);
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = utf8.decode(QByteArrayView(name ? name : ""));
            *s.raw << text;
        }
        archive_read_free(a);
    }
    return s.raw->value(index);
}

void ArchiveReader::Open()
{
    Utf8Names names;
    State& s = *state_;
    if (!s.path.isEmpty() && !QFile::exists(s.path))
        Fail(QStringLiteral("압축 파일 %1이(가) 없습니다").arg(shown_));
    // Without its end record an archive was cut short (a download that did not finish): the
    // entries before the cut could be read, the rest would be missing without a word.
    if (!HasEndRecord(s.path, s.bytes))
        Fail(QStringLiteral("압축 파일 %1이(가) 손상되었거나 ZIP 파일이 아닙니다 (끝부분이 없습니다: 내려받기가 덜 "
                            "끝났을 수 있습니다)")
                 .arg(shown_));
    s.a = NewArchive(true);
}

bool ArchiveReader::Next()
{
    State& s = *state_;
    if (s.atEnd)
        return false;
    Utf8Names names;
    const int r = archive_read_next_header(s.a, &s.current);
    if (r == ARCHIVE_EOF) {
        s.atEnd = true;
        s.current = nullptr;
        entry_ = {};
        return false;
    }
    if (r < ARCHIVE_WARN) {
        s.current = nullptr;
        Fail(QStringLiteral("압축 파일 %1이(가) 손상되었거나 ZIP 파일이 아닙니다 (%2)").arg(shown_, Detail(s.a)));
    }
    ++s.index;
    const char* utf8 = archive_entry_pathname_utf8(s.current);
    if (!utf8)
        utf8 = archive_entry_pathname(s.current);
    QString name = QString::fromUtf8(utf8 ? utf8 : "");
    if (r == ARCHIVE_WARN &&
        QByteArray(archive_error_string(s.a) ? archive_error_string(s.a) : "").contains("Pathname"))
        name = StoredName(s.index);
    entry_.folder = archive_entry_filetype(s.current) == AE_IFDIR || name.endsWith(u'/');
    while (name.endsWith(u'/'))
        name.chop(1);
    entry_.name = name;
    entry_.size = archive_entry_size_is_set(s.current) ? archive_entry_size(s.current) : -1;
    return true;
}

qsizetype ArchiveReader::Read(char* buffer, qsizetype size)
{
    State& s = *state_;
    if (!s.current || entry_.folder)
        return 0;
    Utf8Names names;
    const la_ssize_t n = archive_read_data(s.a, buffer, size_t(size));
    if (n < 0) {
        if (archive_entry_is_encrypted(s.current))
            Fail(QStringLiteral("압축 파일 %1의 %2 항목은 암호가 걸려 있어 읽을 수 없습니다").arg(shown_, entry_.name));
        Fail(QStringLiteral("압축 파일 %1의 %2 항목이 손상되어 읽을 수 없습니다 (%3)")
                 .arg(shown_, entry_.name, Detail(s.a)));
    }
    return qsizetype(n);
}

QByteArray ArchiveReader::ReadAll(qint64 limit)
{
    if (entry_.size > limit)
        Fail(QStringLiteral("압축 파일 %1의 %2 항목이 너무 커서 한꺼번에 읽을 수 없습니다").arg(shown_, entry_.name));
    QByteArray all;
    if (entry_.size > 0)
        all.reserve(qsizetype(entry_.size));
    char buffer[64 * 1024];
    while (const qsizetype n = Read(buffer, sizeof buffer)) {
        if (all.size() + n > limit)
            Fail(QStringLiteral("압축 파일 %1의 %2 항목이 너무 커서 한꺼번에 읽을 수 없습니다")
                     .arg(shown_, entry_.name));
        all.append(buffer, n);
    }
    return all;
}

qint64 ArchiveReader::Consumed() const
{
    return state_->a ? qint64(archive_filter_bytes(state_->a, -1)) : 0;
}

namespace Archive {

std::vector<ArchiveEntry> List(const QString& path)
{
    std::vector<ArchiveEntry> entries;
    ArchiveReader zip(path);
    while (zip.Next())
        entries.push_back(zip.Entry());
    return entries;
}

QByteArray ReadEntry(const QString& path, const QString& name)
{
    ArchiveReader zip(path);
    while (zip.Next())
        if (!zip.Entry().folder && zip.Entry().name == name)
            return zip.ReadAll();
    throw EError(QStringLiteral("압축 파일 %1에 %2 항목이 없습니다").arg(path, name));
}

bool LooksLikeZip(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4);
}

}  // namespace Archive
