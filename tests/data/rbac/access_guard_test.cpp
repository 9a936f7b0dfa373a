/*
 * Holds the guard to a written table of the least role for each action, in a test company. The
 * fixture's guard asks a callback who is signed in, so a test changes the session by assigning
 * signedIn and then tries actions through refusedRole or require. The role comes from the
 * operator's stored row, and a refusal carries the role the guard counted, which is how the tests
 * tell a viewer fallback from a plain lack of rank. The last test turns to the audit log, which
 * depends on someone being signed in and not on the role.
 */
#include "data/rbac/access_guard.h"

#include "data/rbac/permission_denied_exception.h"
#include "support/test_company.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using A = GuardedAction;
using R = OperatorRole;

// Who may do what, as the role table of the product states it; nullopt: no role at all.
const std::vector<std::pair<GuardedAction, std::optional<OperatorRole>>> kLeastRole = {
    {A::addCurrencies, R::accountant},         {A::addEmployees, R::manager},
    {A::addFirstOperator, std::nullopt},       {A::addFixedAssets, R::accountant},
    {A::addOperators, R::owner},               {A::attachFiles, R::accountant},
    {A::backUpBooks, R::manager},              {A::changeApprovalLimits, R::manager},
    {A::changeBillsOfMaterials, R::accountant}, {A::changeCompanySettings, R::manager},
    {A::changeCostCentres, R::accountant},     {A::changeCurrencies, R::accountant},
    {A::changeLedgerGroups, R::accountant},    {A::changeOperatorRoles, R::owner},
    {A::changePartyDetails, R::accountant},    {A::changePay, R::manager},
    {A::changeRecurringVouchers, R::accountant}, {A::changeStockItems, R::accountant},
    {A::closeFiscalYear, R::manager},          {A::createCostCentres, R::accountant},
    {A::createLedgerGroups, R::accountant},    {A::createLedgers, R::accountant},
    {A::createLocations, R::accountant},       {A::createRecurringVouchers, R::accountant},
    {A::createStockItems, R::accountant},      {A::createUnits, R::accountant},
    {A::deactivateEmployees, R::manager},      {A::deactivateOperators, R::owner},
    {A::deleteAttachments, R::accountant},     {A::deleteBudgets, R::accountant},
    {A::deleteStockItems, R::accountant},      {A::disposeFixedAssets, R::accountant},
    {A::importData, R::manager},               {A::issueEInvoices, R::accountant},
    {A::manageEInvoiceOnboarding, R::manager}, {A::markOrdersFulfilled, R::accountant},
    {A::postEosbAccruals, R::manager},         {A::postOrders, R::accountant},
    {A::postVouchers, R::accountant},          {A::reactivateOperators, R::owner},
    {A::reconcileBank, R::accountant},         {A::recordExchangeRates, R::accountant},
    {A::recordProduction, R::accountant},      {A::recordStockCounts, R::accountant},
    {A::renameCostCentres, R::accountant},     {A::renameLedgers, R::accountant},
    {A::renameStockItems, R::accountant},      {A::repairStoredFigures, R::manager},
    {A::resetPins, R::owner},                  {A::restoreBackup, R::manager},
    {A::restoreClosedYear, R::manager},        {A::reverseVouchers, R::accountant},
    {A::runPayroll, R::manager},               {A::setBudgets, R::accountant},
    {A::transferStock, R::accountant},
};

// Returns the new row's id, which the tests use as the signed-in operator. The hash and salt are
// filler, as no test here reads them.
std::int64_t addOperator(AppDatabase& db, const QString& name, OperatorRole role, bool active = true) {
    OperatorsCompanion row = OperatorsCompanion::insert(name, QStringLiteral("hash"), QStringLiteral("salt"));
    row.role = role;
    row.isActive = active;
    return db.operators().insert(row);
}

// The role named by the refusal, or nothing when the guard let the action through.
std::optional<OperatorRole> refusedRole(const AccessGuard& guard, GuardedAction action) {
    try {
        guard.require(OperatorPermissions::requiredFor(action), action);
        return std::nullopt;
    } catch (const PermissionDeniedException& refusal) {
        // Checked here so that each caller also proves the refusal names the action it was asked
        // about, not just some role.
        EXPECT_EQ(refusal.action(), action);
        return refusal.role();
    }
}

class AccessGuardTest : public ::testing::Test {
protected:
    TestCompany company;
    std::optional<std::int64_t> signedIn;
    // The lambda reads signedIn at each call and keeps no copy, so an assignment in a test takes
    // effect at the guard's next check. company is declared above because the guard is built from
    // its database.
    AccessGuard guard{company.db(), [this] { return signedIn; }};
};

TEST_F(AccessGuardTest, EveryRoleAndActionFollowsTheRoleTable) {
    std::set<GuardedAction> covered;
    for (const auto& [action, least] : kLeastRole) covered.insert(action);
    // The set drops repeats, so its size can reach the number of enumerators only when the table
    // names each action; a newly added action fails here until it gets a row.
    ASSERT_EQ(covered.size(), enumCount<GuardedAction>());

    for (const OperatorRole role : enumValues<OperatorRole>()) {
        signedIn = addOperator(company.db(), enumName(role), role);
        ASSERT_EQ(guard.role(), role);
        for (const auto& [action, least] : kLeastRole) {
            // An empty least role refuses everyone, the owner too. For addEmployees, whose least
            // role is manager, the accountant is refused as accountant while manager and owner
            // pass and give nullopt.
            const bool allowed = least && meetsMinimumRole(role, *least);
            EXPECT_EQ(refusedRole(guard, action), allowed ? std::nullopt : std::optional(role))
                << enumName(role).toStdString() << " " << enumName(action).toStdString();
        }
    }
}

TEST_F(AccessGuardTest, NobodyAMissingOrDeactivatedOperatorAndAClosedYearCountAsViewer) {
    const auto owner = addOperator(company.db(), QStringLiteral("Owner"), R::owner);
    const auto former = addOperator(company.db(), QStringLiteral("Former owner"), R::owner, false);
    // An id that matches no row and an owner whose row is inactive must both fall to viewer,
    // although the second still has the owner role stored.
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> sessions = {
        {"nobody", std::nullopt}, {"missing", owner + 100}, {"deactivated", former}};
    for (const auto& [name, session] : sessions) {
        signedIn = session;
        EXPECT_EQ(guard.role(), R::viewer) << name;
        for (const auto& [action, least] : kLeastRole) EXPECT_EQ(refusedRole(guard, action), R::viewer) << name;
    }

    signedIn = owner;
    // Shows that this id does count as owner while the year is open, so the viewer below can only
    // come from reopening the company as closed.
    ASSERT_EQ(guard.role(), R::owner);
    company.reopen(true);
    AccessGuard closedYear(company.db(), [owner] { return std::optional(owner); });
    EXPECT_EQ(closedYear.role(), R::viewer);
    for (const auto& [action, least] : kLeastRole) EXPECT_EQ(refusedRole(closedYear, action), R::viewer);
    // Recording must not throw in a closed year; whether a row is written is left open here.
    EXPECT_NO_THROW(closedYear.record(QStringLiteral("backup"), 0, QStringLiteral("create_backup"), Json::object()));
}

TEST_F(AccessGuardTest, TheRoleIsReadAgainAtEveryCheck) {
    signedIn = addOperator(company.db(), QStringLiteral("Sara"), R::manager);
    EXPECT_NO_THROW(guard.require(OperatorPermissions::canManagePayroll, A::runPayroll));
    OperatorsCompanion demote;
    demote.role = R::accountant;
    // Only role is set in the companion and the session stays the same, so the refusal that
    // follows shows that the guard read the row anew.
    company.db().operators().update(demote, QStringLiteral("WHERE id = ?"), {*signedIn});
    EXPECT_EQ(refusedRole(guard, A::runPayroll), R::accountant);
    signedIn.reset();
    EXPECT_EQ(refusedRole(guard, A::postVouchers), R::viewer);
}

TEST_F(AccessGuardTest, AnActingOperatorOtherThanTheSignedInOneIsRefusedAsViewer) {
    const auto owner = addOperator(company.db(), QStringLiteral("Owner"), R::owner);
    // Both are active owners, so the role cannot explain the refusal; only the mismatch with the
    // signed-in id can.
    const auto other = addOperator(company.db(), QStringLiteral("Other owner"), R::owner);
    signedIn = owner;
    EXPECT_NO_THROW(guard.requireActing(owner, OperatorPermissions::canManageOperators, A::addOperators));
    try {
        guard.requireActing(other, OperatorPermissions::canManageOperators, A::addOperators);
        FAIL() << "an acting operator who is not signed in was let through";
    } catch (const PermissionDeniedException& refusal) {
        EXPECT_EQ(refusal.action(), A::addOperators);
        EXPECT_EQ(refusal.role(), R::viewer);
    }
    signedIn.reset();
    EXPECT_THROW(guard.requireActing(owner, OperatorPermissions::canManageOperators, A::addOperators), PermissionDeniedException);
}

TEST_F(AccessGuardTest, RecordsForTheSignedInOperatorOnlyWhileSomeoneIsSignedIn) {
    guard.record(QStringLiteral("company_profile"), 1, QStringLiteral("save"), Json::object({{"name", "x"}}));
    EXPECT_TRUE(company.db().auditComplianceLog().select().empty());

    // Recording does not test the role: a viewer's own actions (a backup, say) are still recorded.
    signedIn = addOperator(company.db(), QStringLiteral("Viewer"), R::viewer);
    guard.record(QStringLiteral("company_profile"), 1, QStringLiteral("set_allow_negative_stock"),
                 Json::object({{"value", true}, {"at", "2024-01-01T00:00:00"}}));
    const auto rows = company.db().auditComplianceLog().select();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operatorId, *signedIn);
    EXPECT_EQ(rows[0].entityType, QStringLiteral("company_profile"));
    EXPECT_EQ(rows[0].entityId, 1);
    EXPECT_EQ(rows[0].action, QStringLiteral("set_allow_negative_stock"));
    // The keys went in as value, then at, and are stored with at first and no spaces, so the text
    // does not depend on the order in which the caller built the object.
    EXPECT_EQ(rows[0].canonicalSnapshotJson, QStringLiteral("{\"at\":\"2024-01-01T00:00:00\",\"value\":true}"));
    EXPECT_EQ(rows[0].changeDetailJson, std::nullopt);
}

}  // namespace
