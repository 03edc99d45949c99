// labels: address labels or envelopes of a book's entries into a PDF file, without a window.
//
//   labels [options] BOOK OUT.pdf
//
// The pages are the ones the program's label preview makes for the same list and options.
//   --category NAME     the entries of one category (as the main window's 분류 box lists them)
//   --field FIELD       search: name, tel, cell or address1 (default name) ...
//   --keyword TEXT      ... for entries containing TEXT (as 검색 does; with --category, within it)
//   --start N           the first label of the first sheet to use, 1 to 16 (default 1)
//   --offset-x MM       move everything across, -5.0 to +5.0 mm (default 0)
//   --offset-y MM       move everything down, -5.0 to +5.0 mm (default 0)
//   --envelope WxH      one envelope a page of W x H mm (소형 규격봉투: 220x105) instead of labels
//   --sender-file FILE  the sender's block on envelopes: UTF-8 text, the name on the first line,
//                       the address on the second, the postal code on the third
//   --honorific TEXT    after the recipient's name on envelopes: 귀하 (default), 님 or 귀중
//
// OUT.pdf is written whole or not at all. Exit status: 0 written, 1 failed, 2 wrong arguments.
#include "report/label_painter.h"
#include "report/print_job.h"
#include "store/address_store.h"
#include "store/paths.h"
#include "tool_support.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringBuilder>
#include <cstdio>
#include <optional>

namespace {

using tool::Print;

int Usage(const QString& why = {})
{
    if (!why.isEmpty())
        Print(stderr, QStringLiteral("labels: ") + why);
    Print(stderr, QStringLiteral("usage: labels [--category NAME] [--field name|tel|cell|address1] [--keyword TEXT]\n"
                                 "              [--start N] [--offset-x MM] [--offset-y MM]\n"
                                 "              [--envelope WxH] [--sender-file FILE] [--honorific 귀하|님|귀중]\n"
                                 "              BOOK OUT.pdf"));
    return 2;
}

// The book's rows as the main window's list shows them.
class EntryRows : public LabelSource {
public:
    explicit EntryRows(const AddressList& entries) : entries_(entries) { }
    int RowCount() const override { return int(entries_.size()) + 1; }
    QString Cell(int column, int row) const override
    {
        if (row < 1 || row > int(entries_.size()))
            return {};
        // Only the cell asked for is read out of the result.
        const size_t r = size_t(row - 1);
        switch (column) {
        case 2: return entries_.Text(r, AddressEntry::Name);
        case 5: return entries_.Text(r, AddressEntry::Zip);
        case 6:
            return QString(entries_.Text(r, AddressEntry::Address1) % QLatin1Char(' ') %
                           entries_.Text(r, AddressEntry::Address2));
        default: return {};
        }
    }

private:
    const AddressList& entries_;
};

// A list with one blank row, as the main window shows an empty result.
class BlankRow : public LabelSource {
public:
    int RowCount() const override { return 2; }
    QString Cell(int, int) const override { return {}; }
};

struct Arguments {
    std::optional<QString> category;
    std::optional<SearchField> field;
    std::optional<QString> keyword;
    report::PrintOptions options;
    QString senderFile;
    QString book, out;
};

std::optional<double> Millimetres(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);  // C locale: a decimal point
    return ok ? std::optional(v) : std::nullopt;
}

// Parses the arguments; an empty text when they are good, otherwise why not.
QString Parse(const QStringList& args, Arguments& a)
{
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--")) {
            paths += args.mid(i + 1);
            break;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            paths << arg;
            continue;
        }
        if (i + 1 >= args.size())
            return QStringLiteral("%1 다음에 값이 없습니다").arg(arg);
        const QString value = args[++i];
        if (arg == QLatin1String("--category")) {
            a.category = value;
        } else if (arg == QLatin1String("--field")) {
            static const QStringList names = {"name", "tel", "cell", "address1"};
            if (!names.contains(value))
                return QStringLiteral("--field는 name, tel, cell, address1 중 하나입니다: %1").arg(value);
            a.field = SearchField(names.indexOf(value));
        } else if (arg == QLatin1String("--keyword")) {
            a.keyword = value;
        } else if (arg == QLatin1String("--start")) {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok || n < 1 || n > report::PrintOptions::kLabelsPerSheet)
                return QStringLiteral("--start는 1에서 16까지입니다: %1").arg(value);
            a.options.startLabel = n;
        } else if (arg == QLatin1String("--offset-x") || arg == QLatin1String("--offset-y")) {
            const auto mm = Millimetres(value);
            if (!mm || std::abs(*mm) > report::PrintOptions::kMaxOffsetMm + 1e-9)
                return QStringLiteral("%1은 -5.0에서 +5.0 mm까지입니다: %2").arg(arg, value);
            (arg.endsWith(QLatin1Char('x')) ? a.options.offsetXMm : a.options.offsetYMm) = *mm;
        } else if (arg == QLatin1String("--envelope")) {
            static const QRegularExpression size(QStringLiteral(R"(^\s*([0-9.]+)\s*[xX×]\s*([0-9.]+)\s*$)"));
            const auto m = size.match(value);
            bool okW = false, okH = false;
            const double w = m.hasMatch() ? m.captured(1).toDouble(&okW) : 0;
            const double h = m.hasMatch() ? m.captured(2).toDouble(&okH) : 0;
            if (!okW || !okH || w < report::kMinEnvelopeWidthMm || w > report::kMaxEnvelopeWidthMm ||
                h < report::kMinEnvelopeHeightMm || h > report::kMaxEnvelopeHeightMm)
                return QStringLiteral("--envelope는 가로x세로 mm입니다 (가로 %1–%2, 세로 %3–%4, 예: 220x105): %5")
                    .arg(report::kMinEnvelopeWidthMm)
                    .arg(report::kMaxEnvelopeWidthMm)
                    .arg(report::kMinEnvelopeHeightMm)
                    .arg(report::kMaxEnvelopeHeightMm)
                    .arg(value);
            a.options.envelopes = true;
            a.options.envelopeWidthMm = w;
            a.options.envelopeHeightMm = h;
        } else if (arg == QLatin1String("--sender-file")) {
            a.senderFile = value;
        } else if (arg == QLatin1String("--honorific")) {
            if (!report::Honorifics().contains(value))
                return QStringLiteral("--honorific는 %1 중 하나입니다: %2")
                    .arg(report::Honorifics().join(QStringLiteral(", ")), value);
            a.options.honorific = value;
        } else {
            return QStringLiteral("모르는 옵션입니다: %1").arg(arg);
        }
    }
    if (paths.size() != 2)
        return QStringLiteral("주소록 파일과 PDF 파일을 하나씩 주십시오");
    if ((!a.senderFile.isEmpty() || a.options.honorific != report::Honorifics().first()) && !a.options.envelopes)
        return QStringLiteral("--sender-file과 --honorific은 --envelope와 함께 씁니다");
    a.book = paths[0];
    a.out = paths[1];
    return {};
}

report::SenderBlock ReadSender(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(QStringLiteral("보내는 사람 파일을 읽지 못했습니다: %1 (%2)").arg(path, file.errorString()));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    while (lines.size() < 3)
        lines << QString();
    return {lines[0], lines[1], lines[2]};
}

AddressList Entries(const Arguments& a)
{
    if (a.field || a.keyword)
        return AddressStore::SearchEntries(a.category, a.field.value_or(SearchField::name),
                                           a.keyword.value_or(QString()));
    if (a.category)
        return AddressStore::ListByCategory(*a.category);
    return AddressStore::ListAll();
}

int Write(const Arguments& a)
{
    const QFileInfo book(a.book);
    if (!book.isFile())
        throw EError(QStringLiteral("주소록 파일이 없습니다: %1").arg(a.book));
    SetDatabasePath(book.absoluteFilePath());
    report::PrintOptions options = a.options;
    if (!a.senderFile.isEmpty())
        options.sender = ReadSender(a.senderFile);

    const AddressList entries = Entries(a);
    const EntryRows rows(entries);
    const BlankRow blank;
    report::PrintJob job(options);
    job.Use(entries.size() > 0 ? static_cast<const LabelSource&>(rows) : blank);
    const int pages = job.PageCount();

    QSaveFile file(a.out);
    if (!file.open(QIODevice::WriteOnly))
        throw EError(QStringLiteral("PDF 파일을 만들지 못했습니다: %1 (%2)").arg(a.out, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("labels"));
        writer.setTitle(options.envelopes ? QStringLiteral("봉투") : QStringLiteral("주소 라벨"));
        // Each page is made as it is painted, as the preview makes the pages in view.
        report::PaintPages(
            pages, [&](int page) { return job.MakePage(page); }, job.Page(), writer,
            QStringLiteral("PDF 파일에 쓰지 못했습니다: %1").arg(a.out));
    }
    if (!file.commit())
        throw EError(QStringLiteral("PDF 파일에 쓰지 못했습니다: %1 (%2)").arg(a.out, file.errorString()));
    Print(stdout, QStringLiteral("labels: %1 entries, %2 pages to %3").arg(entries.size()).arg(pages).arg(a.out));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Pages are made without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments().mid(1);
    Arguments a;
    if (const QString why = Parse(args, a); !why.isEmpty())
        return Usage(why);
    try {
        return Write(a);
    } catch (const EError& e) {
        tool::Fail("labels", e.Message());
        return tool::Fail("labels", QStringLiteral("nothing was written"));
    }
}
