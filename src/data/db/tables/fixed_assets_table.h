/*
 * Keeps the shape of a fixed asset in one column list and expands it into the row, the companion
 * and the table type, so a column added to the list reaches them together. A companion carries the
 * values for an insert or a partial change, and copyWith joins it to a row. The insert factory
 * asks for the seven columns that have neither a default nor an optional type, id aside.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

// An entry gives the field name, C++ type, SQL name and column rules, in that order. Every line
// but the last must end in a backslash, and a line comment inside would swallow the entries after
// it. Useful life and depreciation rate are both optional, so the list does not tie either to a
// depreciation method.
#define KELVARO_FIXED_ASSETS_COLUMNS(C)                                                                                         \
    C(id, std::int64_t, "id", col::autoId())                                                                                    \
    C(name, QString, "name", col::plain())                                                                                      \
    C(assetLedgerId, std::int64_t, "asset_ledger_id", col::plain().references("ledgers"))                                       \
    C(depreciationExpenseLedgerId, std::int64_t, "depreciation_expense_ledger_id", col::plain().references("ledgers"))          \
    C(accumulatedDepreciationLedgerId, std::int64_t, "accumulated_depreciation_ledger_id", col::plain().references("ledgers"))  \
    C(acquisitionDate, QDateTime, "acquisition_date", col::plain())                                                             \
    C(acquisitionCostMinor, BigInt, "acquisition_cost_minor", col::plain())                                                     \
    C(salvageValueMinor, BigInt, "salvage_value_minor", col::plain().defaultValue(0))                                           \
    C(depreciationMethod, DepreciationMethod, "depreciation_method", col::plain())                                              \
    C(usefulLifeYears, std::optional<std::int64_t>, "useful_life_years", col::plain())                                          \
    C(depreciationRatePercent, std::optional<double>, "depreciation_rate_percent", col::plain())                                \
    C(disposalDate, std::optional<QDateTime>, "disposal_date", col::plain())                                                    \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())                                                            \
    C(depreciationBroughtForwardMinor, BigInt, "depreciation_brought_forward_minor", col::plain().defaultValue(0))

// The row's copyWith names the companion before the holder macro defines it; a reference parameter
// needs only this forward declaration.
struct FixedAssetsCompanion;
KELVARO_ROW(FixedAsset, KELVARO_FIXED_ASSETS_COLUMNS,
    // A copy with the present entries of `changes` put in place of the row's own values.
    FixedAsset copyWith(const FixedAssetsCompanion& changes) const;)
KELVARO_HOLDER(FixedAssetsCompanion, KELVARO_FIXED_ASSETS_COLUMNS,
    static FixedAssetsCompanion insert(QString name, std::int64_t assetLedgerId,
                                       std::int64_t depreciationExpenseLedgerId,
                                       std::int64_t accumulatedDepreciationLedgerId, QDateTime acquisitionDate,
                                       BigInt acquisitionCostMinor, DepreciationMethod depreciationMethod);)
KELVARO_TABLE(FixedAssetsTable, FixedAsset, FixedAssetsCompanion)
