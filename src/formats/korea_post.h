#pragma once
// Postal code directory files as Korea Post publishes them, read into the directory's rows:
// the five-digit road-name range, lot-number range and full building files, and the older
// six-digit layout. Only text work: reading bytes that the caller holds, nothing is written.
//
// A file is one header line naming the columns, then one row per line; separated by '|', tabs
// or commas (told from the header); fields optionally in double quotes; UTF-8 with or without
// a BOM, or CP949 (a file that is not valid UTF-8); CRLF or LF. Columns are found by meaning:
// each has a table of the spellings that releases and exporters have used. Each layout is a
// table of the columns it needs beside the one function that builds a row from them.
#include "error.h"
#include "formats/text_decoder.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace PostalSource {

// A building's lot-number address, as the full building file gives it beside the road address.
struct Lot {
    QString dong, ri;       // 법정동 (the 읍/면 when the file names none), 리
    bool mountain = false;  // 산
    int main = 0, sub = 0;  // main 0: the file gives no lot number
    int oldZip = -1;        // the six-digit code before August 2015 as a number (135080); -1 when unknown
};

// One row of the directory, as the zipcode table holds it. lot is filled for the full building
// file only.
struct Row {
    QString zipcode, sido, gugun, dong, ri, bldg, bunji;
    Lot lot;
};

enum class Layout { Building, RoadRange, LotRange, SixDigit };
QString LayoutName(Layout layout);        // "road-name range" ..., for the command's log
QString LayoutNameKorean(Layout layout);  // "도로명주소 범위" ..., for messages

// What a column holds, whatever its header calls it.
enum Meaning {
    Zip,
    Province,
    ProvinceLatin,
    District,
    DistrictLatin,
    EupMyeon,
    EupMyeonLatin,
    EupMyeonDong,
    EupMyeonDongLatin,
    Ri,
    Mountain,
    AdminDong,
    LotFirstMain,
    LotFirstSub,
    LotLastMain,
    LotLastSub,
    RoadCode,
    Road,
    RoadLatin,
    Underground,
    BldgFirstMain,
    BldgFirstSub,
    BldgLastMain,
    BldgLastSub,
    RangeKind,
    BldgMain,
    BldgSub,
    BldgManageNo,
    BulkName,
    DistrictBldgName,
    LegalDongCode,
    LegalDong,
    LotMain,
    LotSub,
    EmdSerial,
    OldZip,
    ZipSerial,
    Bldg,
    Bunji,
    BunjiFirst,
    BunjiLast,
    Seq,
    MeaningCount
};

// The meaning of a header name, or MeaningCount when it is none known.
Meaning MeaningOf(const QString& headerName);

// The fields of one data line, by meaning; a row builder reads them. Problems with a value
// go to the first reason kept (later ones are dropped: one reason per line).
class Fields {
public:
    Fields(const std::vector<QStringView>& fields, const std::array<int, MeaningCount>& index, const QStringList& names)
        : fields_(fields), index_(index), names_(names)
    { }
    QStringView View(Meaning m) const;  // trimmed; empty when the column is absent
    QString Value(Meaning m) const { return View(m).toString(); }
    bool Has(Meaning m) const { return index_[m] >= 0; }
    int Number(Meaning m);             // a number column; empty reads as 0
    bool Flag(Meaning m);              // a column of 0 or 1; empty reads as 0
    void Fail(const QString& reason);  // keeps the first reason
    const QString& Why() const { return why_; }
    QString Name(Meaning m) const;  // the column's header name

private:
    const std::vector<QStringView>& fields_;
    const std::array<int, MeaningCount>& index_;
    const QStringList& names_;
    QString why_;
};

// One directory file held in memory by the caller for as long as this object lives.
// The constructor reads the encoding and the header; it throws EError with the reason in
// Korean ("N번째 줄: ..." where a line is at fault) when the file cannot be read as a
// directory file at all.
//
// A later piece of a large file, read with its header line before it, may be given as CP949 when
// the first piece was found to be CP949: it is then not examined as a whole again (that would
// decode every byte twice), and a line that is not valid CP949 is rejected on its own.
class File {
public:
    explicit File(QByteArrayView data, bool knownCp949 = false);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    QString Encoding() const { return encoding_; }  // "UTF-8", "UTF-8 with BOM", "CP949"
    bool IsCp949() const { return cp949_ != nullptr; }
    QChar Separator() const { return separator_; }
    Layout FileLayout() const { return layout_; }
    QStringList IgnoredColumns() const { return ignored_; }  // header names of no known meaning

    // Reads every data line after the header: each row that can be read goes to `accept`, as
    // the seven directory values; each that cannot goes to `reject` with its line number and
    // the reason, in Korean. Blank lines are not rows. Returns the number of rows read.
    int ReadRows(const std::function<void(const Row&)>& accept,
                 const std::function<void(int line, const QString& reason)>& reject) const;

private:
    std::optional<QString> LineText(qsizetype from, qsizetype to) const;  // none: not valid CP949

    QByteArrayView data_;
    qsizetype headerEnd_ = 0;  // offset just past the header line
    int headerLine_ = 1;
    QString encoding_;
    std::unique_ptr<LegacyDecoder> cp949_;  // set when the lines are CP949
    QChar separator_;
    Layout layout_ = Layout::SixDigit;
    int layoutIndex_ = 0;
    int fieldCount_ = 0;
    std::array<int, MeaningCount> index_{};  // field index per meaning, -1: absent
    QStringList names_;                      // the header's names, by field index
    QStringList ignored_;
};

// Number texts as addresses write them: "12", "12-3" (a sub-number of 0 is none); a range
// "first∼last", one number when both ends are equal.
QString LotNumber(int main, int sub);
QString NumberRange(int firstMain, int firstSub, int lastMain, int lastSub);

}  // namespace PostalSource
