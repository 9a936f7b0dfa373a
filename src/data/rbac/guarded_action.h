/*
 * Lists the guarded actions and gives each its text through EnumTraits. The two lists are tied by
 * position alone: the name of an action is the array element at its enumerator's value. The
 * assertions at the end compare their lengths while compiling, so an edit to one list needs the
 * same edit at the same place in the other.
 */
#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <string_view>

// Every action the access guard protects. Not stored; the names serve developer messages, and
// the order is the one the labels follow.
enum class GuardedAction {
    // No enumerator has an explicit value, so they count from 0: addCurrencies is 0, addEmployees
    // is 1 and transferStock, the last, is 54.
    addCurrencies, addEmployees, addFirstOperator, addFixedAssets, addOperators, attachFiles, backUpBooks,
    changeApprovalLimits, changeBillsOfMaterials, changeCompanySettings, changeCostCentres, changeCurrencies,
    changeLedgerGroups, changeOperatorRoles, changePartyDetails, changePay, changeRecurringVouchers,
    changeStockItems, closeFiscalYear, createCostCentres, createLedgerGroups, createLedgers, createLocations,
    createRecurringVouchers, createStockItems, createUnits, deactivateEmployees, deactivateOperators,
    deleteAttachments, deleteBudgets, deleteStockItems, disposeFixedAssets, importData, issueEInvoices,
    manageEInvoiceOnboarding, markOrdersFulfilled, postEosbAccruals, postOrders, postVouchers,
    reactivateOperators, reconcileBank, recordExchangeRates, recordProduction, recordStockCounts,
    renameCostCentres, renameLedgers, renameStockItems, repairStoredFigures, resetPins, restoreBackup, restoreClosedYear,
    reverseVouchers, runPayroll, setBudgets, transferStock
};

template <>
struct EnumTraits<GuardedAction> {
    static constexpr std::string_view typeName = "GuardedAction";
    // Kept in the enumerators' order, which is alphabetical; two names swapped here would still
    // compile.
    static constexpr auto names = std::to_array<std::string_view>({
        "addCurrencies", "addEmployees", "addFirstOperator", "addFixedAssets", "addOperators", "attachFiles",
        "backUpBooks", "changeApprovalLimits", "changeBillsOfMaterials", "changeCompanySettings",
        "changeCostCentres", "changeCurrencies", "changeLedgerGroups", "changeOperatorRoles", "changePartyDetails",
        "changePay", "changeRecurringVouchers", "changeStockItems", "closeFiscalYear", "createCostCentres",
        "createLedgerGroups", "createLedgers", "createLocations", "createRecurringVouchers", "createStockItems",
        "createUnits", "deactivateEmployees", "deactivateOperators", "deleteAttachments", "deleteBudgets",
        "deleteStockItems", "disposeFixedAssets", "importData", "issueEInvoices", "manageEInvoiceOnboarding",
        "markOrdersFulfilled", "postEosbAccruals", "postOrders", "postVouchers", "reactivateOperators",
        "reconcileBank", "recordExchangeRates", "recordProduction", "recordStockCounts", "renameCostCentres",
        "renameLedgers", "renameStockItems", "repairStoredFigures", "resetPins", "restoreBackup", "restoreClosedYear", "reverseVouchers",
        "runPayroll", "setBudgets", "transferStock"});
};

// The array takes its length from its initialisers, so the expected count is written out here and
// changes with each action added or removed.
static_assert(EnumTraits<GuardedAction>::names.size() == 55);
// Ties the enum to the array through its last enumerator: 54 + 1 = 55.
static_assert(static_cast<std::size_t>(GuardedAction::transferStock) + 1 == EnumTraits<GuardedAction>::names.size());
