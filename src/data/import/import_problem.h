#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/import/import_sheet.h"

#include <QMap>
#include <QString>

#include <optional>

// Every problem the import can find in a workbook, one list for the reader and the planner.
enum class ImportProblemCode {
    unknownColumn, missingColumn, duplicateColumn, blankRequired, duplicateInFile, alreadyExists, unknownGroup,
    unknownLedger, unknownUnit, unknownLocation, unknownItem, unknownCurrency, invalidNature, natureNeeded,
    natureDiffersFromParent, groupCycle, invalidYesNo, invalidAmount, invalidWholeNumber, invalidDrCr, drCrNeeded,
    invalidPercent, invalidVatTreatment, invalidCostingMethod, invalidDate, invalidVoucherType,
    partyGroupNotAssetOrLiability, openingLocationNeeded, openingValueWithoutQuantity, voucherLineNeedsDebitOrCredit,
    voucherLineMixed, voucherStockNotAllowed, voucherStockIncomplete, voucherDatesDiffer, voucherUnbalanced,
    voucherHasNoLedgerLine, voucherForeignCurrencyLedger, voucherNumberExists, voucherNumberReserved, invalidVatRole,
    vatNotAllowedOnType, vatRateNeeded, vatLineNeedsRatedTreatment, billNotBillWise, billNotFound, billAmbiguous,
    billOverSettled, openingBalancesUnbalanced, nothingToImport
};

template <>
struct EnumTraits<ImportProblemCode> {
    static constexpr std::string_view typeName = "ImportProblemCode";
    static constexpr auto names = std::to_array<std::string_view>({
        "unknownColumn", "missingColumn", "duplicateColumn", "blankRequired", "duplicateInFile", "alreadyExists",
        "unknownGroup", "unknownLedger", "unknownUnit", "unknownLocation", "unknownItem", "unknownCurrency",
        "invalidNature", "natureNeeded", "natureDiffersFromParent", "groupCycle", "invalidYesNo", "invalidAmount",
        "invalidWholeNumber", "invalidDrCr", "drCrNeeded", "invalidPercent", "invalidVatTreatment",
        "invalidCostingMethod", "invalidDate", "invalidVoucherType", "partyGroupNotAssetOrLiability",
        "openingLocationNeeded", "openingValueWithoutQuantity", "voucherLineNeedsDebitOrCredit", "voucherLineMixed",
        "voucherStockNotAllowed", "voucherStockIncomplete", "voucherDatesDiffer", "voucherUnbalanced",
        "voucherHasNoLedgerLine", "voucherForeignCurrencyLedger", "voucherNumberExists", "voucherNumberReserved",
        "invalidVatRole", "vatNotAllowedOnType", "vatRateNeeded", "vatLineNeedsRatedTreatment", "billNotBillWise",
        "billNotFound", "billAmbiguous", "billOverSettled", "openingBalancesUnbalanced", "nothingToImport"});
};

static_assert(static_cast<std::size_t>(ImportProblemCode::nothingToImport) + 1 == EnumTraits<ImportProblemCode>::names.size());

// One problem of an import, tied to the sheet, row and column it concerns where it has them.
// Amount arguments are minor units in decimal; the others are texts as the file wrote them.
struct ImportProblem {
    std::optional<ImportSheet> sheet;
    std::optional<int> row;
    std::optional<QString> column;
    ImportProblemCode code = ImportProblemCode::nothingToImport;
    QMap<QString, QString> arguments;

    // The argument `key`, or an empty text.
    QString argument(const QString& key) const { return arguments.value(key); }

    // "Units row 3 symbol: blankRequired {}": for diagnostics only.
    QString toString() const;

    bool operator==(const ImportProblem&) const = default;
};
