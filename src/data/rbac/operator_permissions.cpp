/*
 * Maps roles to permissions and guarded actions to the permission each one needs. The predicates
 * rest on two kinds of test, a minimum role or equality with owner, and some simply forward to
 * another so that both change together. requiredFor returns one of them as a plain function
 * pointer, which a caller then applies to the current role.
 */
#include "data/rbac/operator_permissions.h"

bool OperatorPermissions::canPostVouchers(OperatorRole role) { return meetsMinimumRole(role, OperatorRole::accountant); }

// Forwards to the posting test, so raising the minimum role for posting raises it here as well.
bool OperatorPermissions::canEditMasterData(OperatorRole role) { return canPostVouchers(role); }

bool OperatorPermissions::canManagePayroll(OperatorRole role) { return meetsMinimumRole(role, OperatorRole::manager); }

bool OperatorPermissions::canManageCompanySettings(OperatorRole role) { return canManagePayroll(role); }

bool OperatorPermissions::canManageOperators(OperatorRole role) { return role == OperatorRole::owner; }

namespace {

// Has the same minimum as canManagePayroll but does not forward to it, so a change to payroll
// rights leaves closing a year and importing data as they are.
bool isManagerOrOwner(OperatorRole role) { return meetsMinimumRole(role, OperatorRole::manager); }
// A real function that refuses everyone, so the result of requiredFor can be called without a null
// test.
bool noRole(OperatorRole) { return false; }

}  // namespace

OperatorPermissions::Predicate OperatorPermissions::requiredFor(GuardedAction action) {
    using A = GuardedAction;
    // There is no default label, which lets a compiler warn when a new action has no case.
    switch (action) {
        case A::addFirstOperator: return noRole;
        case A::addOperators:
        case A::changeOperatorRoles:
        case A::deactivateOperators:
        case A::reactivateOperators:
        case A::resetPins: return canManageOperators;
        case A::addEmployees:
        case A::changePay:
        case A::deactivateEmployees:
        case A::postEosbAccruals:
        case A::runPayroll: return canManagePayroll;
        case A::backUpBooks:
        case A::changeApprovalLimits:
        case A::changeCompanySettings:
        case A::manageEInvoiceOnboarding:
        case A::repairStoredFigures:
        case A::restoreBackup:
        case A::restoreClosedYear: return canManageCompanySettings;
        case A::closeFiscalYear:
        case A::importData: return isManagerOrOwner;
        case A::issueEInvoices: return canPostVouchers;
        case A::changeBillsOfMaterials:
        case A::markOrdersFulfilled:
        case A::postOrders:
        case A::postVouchers:
        case A::reconcileBank:
        case A::recordProduction:
        case A::recordStockCounts:
        case A::reverseVouchers:
        case A::transferStock: return canPostVouchers;
        // No operation names renaming a cost centre; it is kept with the other cost-centre changes.
        case A::renameCostCentres:
        case A::addCurrencies:
        case A::addFixedAssets:
        case A::attachFiles:
        case A::changeCostCentres:
        case A::changeCurrencies:
        case A::changeLedgerGroups:
        case A::changePartyDetails:
        case A::changeRecurringVouchers:
        case A::changeStockItems:
        case A::createCostCentres:
        case A::createLedgerGroups:
        case A::createLedgers:
        case A::createLocations:
        case A::createRecurringVouchers:
        case A::createStockItems:
        case A::createUnits:
        case A::deleteAttachments:
        case A::deleteBudgets:
        case A::deleteStockItems:
        case A::disposeFixedAssets:
        case A::recordExchangeRates:
        case A::renameLedgers:
        case A::renameStockItems:
        case A::setBudgets: return canEditMasterData;
    }
    // Reached only by a value outside the enumerators, which is then refused to every role.
    return noRole;
}
