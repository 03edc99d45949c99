#pragma once
// The tables as the set-up creates them, shared by the tools, the tests and the benchmarks.

#include <QString>

namespace Schema {

// The address book. num is the key SQLite assigns; the other columns keep text as written.
inline constexpr const char* kAddressList =
    "CREATE TABLE ADDRESS_LIST (num INTEGER PRIMARY KEY AUTOINCREMENT, unit TEXT, name TEXT,"
    " tel TEXT, cell TEXT, zip TEXT, address1 TEXT, address2 TEXT)";
// Lets "group by unit" walk the categories in order instead of sorting the whole book.
inline constexpr const char* kAddressListUnitIndex =
    "CREATE INDEX IF NOT EXISTS ADDRESS_LIST_unit ON ADDRESS_LIST (unit)";

// The postal code directory, and the index of its postal code lookup.
inline constexpr const char* kZipcode =
    "CREATE TABLE zipcode (zipcode TEXT, sido TEXT, gugun TEXT, dong TEXT, ri TEXT, bldg TEXT, bunji TEXT)";
inline constexpr const char* kZipcodeIndex = "CREATE INDEX zipcode_zipcode ON zipcode (zipcode)";

// Where the directory's rows came from: one row written when the directory is built.
inline constexpr const char* kZipcodeSource =
    "CREATE TABLE zipcode_source (kind TEXT, files TEXT, data_date TEXT, loaded_at TEXT, row_count INTEGER)";
// The old six-digit codes (before August 2015) beside the new codes of the same buildings, as
// Korea Post's building file pairs them: one row per distinct pair. Only the update of old
// codes reads it.
inline constexpr const char* kZipcodeOld = "CREATE TABLE zipcode_old (old TEXT, zipcode TEXT)";
inline constexpr const char* kZipcodeOldIndex = "CREATE INDEX zipcode_old_old ON zipcode_old (old)";
// The tables a postal code directory may hold.
inline bool IsZipcodeTable(const QString& name)
{
    return name.compare(QLatin1String("zipcode"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("zipcode_source"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("zipcode_old"), Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("sqlite_"));
}

}  // namespace Schema
