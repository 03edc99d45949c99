#pragma once
// The postal code directory, ExeFolder() + "zipcode.db", only ever read.
#include "store/errors.h"
#include "store/result_rows.h"

#include <QString>
#include <QStringList>
#include <vector>

struct ZipcodeRow {
    QString zipcode, sido, gugun, dong, ri, bldg, bunji;

    // The columns a search result is read by, in reading order.
    enum Field { Zipcode, Sido, Gugun, Dong, Ri, Bldg, Bunji };
    static constexpr const char* kColumns[] = {"zipcode", "sido", "gugun", "dong", "ri", "bldg", "bunji"};
    template <class Cells> static ZipcodeRow FromCells(Cells cell)
    {
        return {cell(Zipcode), cell(Sido), cell(Gugun), cell(Dong), cell(Ri), cell(Bldg), cell(Bunji)};
    }
};
// The rows of a search, kept as read; a row becomes a ZipcodeRow when asked for.
using ZipcodeRows = ResultRows<ZipcodeRow>;

// Where the directory's rows came from, as its table zipcode_source records it.
struct ZipcodeSource {
    enum class Kind { Missing, Unrecorded, Sample, KoreaPost };
    Kind kind = Kind::Unrecorded;  // Missing: no zipcode.db; Unrecorded: built without a record
    QStringList files;             // the source files' names
    QString dataDate;              // the date of the data as far as the file names tell it (YYYY-MM-DD or YYYY-MM)
    QString loadedAt;              // when the directory was built, local time "YYYY-MM-DD HH:MM"
    qint64 rows = 0;
};

namespace ZipcodeDirectory {
ZipcodeRows FindByDong(const QString& keyword);
ZipcodeRows FindByZipcode(const QString& zip);
QString LocalAddress(const ZipcodeRow& row);  // gugun dong ri bldg bunji, single blanks
QString FullAddress(const ZipcodeRow& row);   // sido + " " + LocalAddress
// The record of where the rows came from; never creates zipcode.db, and a record that cannot be
// read is Unrecorded.
ZipcodeSource Source();
QString SourceKindText(ZipcodeSource::Kind kind);  // as stored: "sample", "koreapost"
ZipcodeSource::Kind SourceKindOf(const QString& text);
}  // namespace ZipcodeDirectory
