/*
 * Reads one contacts file into a FileResult. ReadFile loads the bytes, and ReadBytes tells the
 * kind from them and hands them to the Excel, vCard or CSV reader. Each reader passes its values
 * through TakeRecord, which keeps a record or adds a reject, and rejects and warnings are sorted
 * by line at the end. The fault texts turn rejects into English or Korean lines, while WriteVCard
 * and FormatOf serve export.
 */
#include "formats/contacts_file.h"

#include "formats/contacts_csv.h"
#include "formats/contacts_xlsx.h"
#include "formats/text_decoder.h"
#include "formats/vcard_contact.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Contacts {

namespace {

// What a reading of a vCard file met besides cards.
void TakeIssues(const std::vector<VCard::Issue>& issues, FileResult& result)
{
    for (const VCard::Issue& issue : issues) {
        switch (issue.kind) {
        case VCard::Issue::OutsideCard:
            // Card-level issues become rejects; NotAProperty is only a warning, because the card
            // is still read.
            result.rejects.push_back({result.file, issue.line, Fault::OutsideCard, {}});
            break;
        case VCard::Issue::CardNotEnded:
            result.rejects.push_back({result.file, issue.line, Fault::CardNotEnded, {}});
            break;
        case VCard::Issue::NotAProperty:
            result.warnings.push_back({result.file, issue.line, Fault::NotAProperty, {}});
            break;
        }
    }
}

// A record of a card, or a reject when it cannot be read.
void TakeCard(const VCard::Card& card, FileResult& result)
{
    VCard::Mapped m = VCard::ValuesOf(card);
    // A card with a value that cannot be decoded is rejected whole. The detail is the property
    // name in upper case plus its charset, so property fn with CHARSET=BIG5 gives "FN (BIG5)".
    if (m.undecodable) {
        const VCard::Property& p = *m.undecodable;
        const QByteArray charset = p.Param("CHARSET").value_or(QByteArray());
        result.rejects.push_back(
            {result.file, p.line, Fault::BadEncoding,
             QString::fromUtf8(p.Name()).toUpper() +
                 (charset.isEmpty() ? QString()
                                    : QStringLiteral(" (") + QString::fromUtf8(charset) + QStringLiteral(")"))});
        return;
    }
    TakeRecord(result, std::move(m.values), card.line);
}

bool Blank(const QString& s)
{
    // A value of only whitespace counts as empty.
    return s.trimmed().isEmpty();
}

}  // namespace

void TakeRecord(FileResult& result, ContactValues entry, int line)
{
    // Only name, telephone and mobile count, so a row holding just an address or a category is
    // rejected.
    if (Blank(entry.name) && Blank(entry.tel) && Blank(entry.cell)) {
        result.rejects.push_back({result.file, line, Fault::NoNameNoNumber, {}});
        return;
    }
    result.records.push_back({std::move(entry), line});
}

QString FaultText(Fault fault)
{
    switch (fault) {
    case Fault::Unreadable: return QStringLiteral("cannot read the file");
    case Fault::NotText: return QStringLiteral("not a text file in UTF-8, UTF-16 or CP949");
    case Fault::NoKnownColumn: return QStringLiteral("the header line names no known column");
    case Fault::UnclosedQuote: return QStringLiteral("a quoted field is never closed");
    case Fault::CardNotEnded: return QStringLiteral("card without END:VCARD");
    case Fault::OutsideCard: return QStringLiteral("text outside a card");
    case Fault::NotAProperty: return QStringLiteral("line is not NAME:VALUE");
    case Fault::BadEncoding: return QStringLiteral("value cannot be decoded");
    case Fault::NoNameNoNumber: return QStringLiteral("no name and no telephone number");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QString FaultTextKorean(Fault fault)
{
    switch (fault) {
    case Fault::Unreadable: return QStringLiteral("파일을 읽을 수 없습니다");
    case Fault::NotText: return QStringLiteral("UTF-8, UTF-16, CP949 텍스트 파일이 아닙니다");
    case Fault::NoKnownColumn: return QStringLiteral("첫 줄에 알아볼 수 있는 열 이름이 없습니다");
    case Fault::UnclosedQuote: return QStringLiteral("따옴표가 닫히지 않았습니다");
    case Fault::CardNotEnded: return QStringLiteral("END:VCARD가 없는 카드입니다");
    case Fault::OutsideCard: return QStringLiteral("카드 밖의 내용입니다");
    case Fault::NotAProperty: return QStringLiteral("속성 줄이 아닙니다");
    case Fault::BadEncoding: return QStringLiteral("값을 해독할 수 없습니다");
    case Fault::NoNameNoNumber: return QStringLiteral("이름도 전화번호도 없습니다");
    }
    return {};
}

QString RejectLine(const Reject& r)
{
    QString text = r.file + QLatin1Char(':');
    if (r.line > 0)
        text += QString::number(r.line) + QLatin1Char(':');
    text += QLatin1Char(' ') + FaultText(r.fault);
    if (!r.detail.isEmpty())
        text += QStringLiteral(": ") + r.detail;
    return text;
}

QString RejectLineKorean(const Reject& r)
{
    // Uses the file name alone, without folders, as in "a.csv 3행: 이름도 전화번호도 없습니다".
    QString text = QFileInfo(r.file).fileName();
    if (r.line > 0)
        text += QLatin1Char(' ') + QString::number(r.line) + QStringLiteral("행");
    text += QStringLiteral(": ") + FaultTextKorean(r.fault);
    if (!r.detail.isEmpty())
        text += QStringLiteral(" (") + r.detail + QLatin1Char(')');
    return text;
}

FileResult ReadBytes(QByteArray bytes, const QString& name)
{
    FileResult result;
    result.file = name;
    // A ZIP archive is taken for an Excel workbook; a file with a line that opens a card is a
    // vCard file; anything else CSV.
    if (bytes.startsWith("PK\x03\x04")) {
        result.kind = QStringLiteral("Excel");
        result.encoding = QStringLiteral("xlsx");
        ReadXlsx(std::move(bytes), result);
    } else if (VCard::LooksLikeVCard(bytes)) {
        result.kind = QStringLiteral("vCard");
        std::vector<VCard::Issue> issues;
        const std::optional<QString> encoding = VCard::ReadEach(
            bytes, [&](const VCard::Card& card) { TakeCard(card, result); }, issues);
        // The cards have already been taken, so the bytes are freed before the issues are added.
        bytes = QByteArray();
        if (!encoding) {
            result.kind.clear();
            result.rejects.push_back({name, 0, Fault::NotText, {}});
            return result;
        }
        result.encoding = *encoding;
        TakeIssues(issues, result);
    } else {
        std::optional<Text::DecodedText> decoded = Text::DecodeText(bytes);
        bytes = QByteArray();  // the text is all that is needed from here on
        if (!decoded) {
            result.rejects.push_back({name, 0, Fault::NotText, {}});
            return result;
        }
        result.encoding = Text::EncodingName(decoded->encoding);
        result.kind = QStringLiteral("CSV");
        ReadCsv(decoded->text, result);
    }
    const auto byLine = [](const Reject& a, const Reject& b) { return a.line < b.line; };
    std::stable_sort(result.rejects.begin(), result.rejects.end(), byLine);
    std::stable_sort(result.warnings.begin(), result.warnings.end(), byLine);
    return result;
}

FileResult ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FileResult result;
        result.file = path;
        result.rejects.push_back({path, 0, Fault::Unreadable, file.errorString()});
        return result;
    }
    QByteArray bytes = file.readAll();
    // A read that fails partway is also an Unreadable reject, with the system's reason as detail.
    if (file.error() != QFileDevice::NoError) {
        FileResult result;
        result.file = path;
        result.rejects.push_back({path, 0, Fault::Unreadable, file.errorString()});
        return result;
    }
    file.close();
    return ReadBytes(std::move(bytes), path);
}

QByteArray WriteVCard(const std::vector<ContactValues>& entries)
{
    QByteArray out;
    out.reserve(qsizetype(entries.size()) * 200);
    for (const ContactValues& e : entries)
        VCard::Write(VCard::NewCard(e), out);
    return out;
}

std::optional<Format> FormatOf(const QString& path)
{
    // suffix() is the part after the last dot, lowercased here, so "Book.VCF" is VCard and a name
    // without a dot gives nullopt.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard"))
        return Format::VCard;
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return Format::Csv;
    if (suffix == QLatin1String("xlsx"))
        return Format::Xlsx;
    return std::nullopt;
}

}  // namespace Contacts
