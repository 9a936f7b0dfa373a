#pragma once

#include <QString>

#include <array>
#include <vector>

// One column of a template sheet: its stable key (what planning and every problem name it by),
// its two headers and whether a filled-in sheet must carry it.
struct ImportColumn {
    QString key;
    QString englishHeader;
    QString arabicHeader;
    bool required = false;

    // "Opening balance / الرصيد الافتتاحي": what the template writes and the reader prefers.
    QString joinedHeader() const { return englishHeader + QStringLiteral(" / ") + arabicHeader; }

    bool operator==(const ImportColumn&) const = default;
};

// The data sheets of the import workbook, in the order they are written, read and planned.
enum class ImportSheet { units, godowns, groups, ledgers, parties, stockItems, vouchers };

inline constexpr std::array<ImportSheet, 7> kImportSheets{ImportSheet::units,   ImportSheet::godowns,    ImportSheet::groups,
                                                          ImportSheet::ledgers, ImportSheet::parties,    ImportSheet::stockItems,
                                                          ImportSheet::vouchers};

QString importSheetEnglishName(ImportSheet sheet);
QString importSheetArabicName(ImportSheet sheet);
// The sheet's columns in template order.
const std::vector<ImportColumn>& importSheetColumns(ImportSheet sheet);
// The column of `sheet` keyed `key`, or nullptr.
const ImportColumn* importSheetColumn(ImportSheet sheet, const QString& key);
