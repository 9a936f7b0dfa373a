#include "data/import/import_refused_exception.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "import_fixture.h"
#include "support/external_tool.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using Code = ImportProblemCode;
using S = ImportSheet;

const QStringList kUnitKeys{"name", "symbol"};
const QStringList kLocationKeys{"name", "parent"};
const QStringList kGroupKeys{"name", "parent", "nature", "cashOrBank", "current"};
const QStringList kLedgerKeys{"name", "group", "opening", "drCr", "vatRate", "taxLedger", "vatTreatment"};
const QStringList kPartyKeys{"name", "group", "opening", "drCr", "billWise", "vatNumber", "creditDays"};
const QStringList kItemKeys{"name", "unit", "openingQty", "openingValue", "location"};
const QStringList kVoucherKeys{"number", "date", "type", "ledger", "debit", "credit", "item", "quantity", "rate", "location", "bill",
                               "vatRole", "vatTreatment", "vatRate"};

// A whole small company on every sheet: a sale opening a bill, a receipt settling it, and a last
// sale taking out stock that the opening brought in.
ImportWorkbook companyWorkbook(const QString& lastSaleQuantity = QStringLiteral("2")) {
    return workbookOf({
        {S::units, kUnitKeys, {{"Piece", "pc"}}},
        {S::godowns, kLocationKeys, {{"Shelf", "Store"}, {"Store", ""}}},
        {S::groups, kGroupKeys, {{"Customers", "Assets"}, {"Bank accounts", "Assets", "", "Yes"}}},
        {S::ledgers,
         kLedgerKeys,
         {{"Bank", "Bank accounts", "1,000", "Dr"},
          {"Capital", "Equity", "1,200", "Cr"},
          {"Sales", "Income", "", "", "15", "Output VAT", "Standard rated"},
          {"Output VAT", "Liabilities"}}},
        {S::parties, kPartyKeys, {{"Acme", "Customers", "", "", "Yes", "300000000000003", "30"}, {"Beta", "customers"}}},
        {S::stockItems, kItemKeys, {{"Bolt", "PC", "10", "200", "shelf"}}},
        {S::vouchers,
         kVoucherKeys,
         {{"INV-1", "2026-04-01", "Sales", "Acme", "115", "", "", "", "", "", "New"},
          {"INV-1", "2026-04-01", "Sales", "Sales", "", "100", "", "", "", "", "", "Taxable", "Standard rated", "15"},
          {"INV-1", "2026-04-01", "Sales", "Output VAT", "", "15", "", "", "", "", "", "VAT", "Standard rated", "15"},
          {"RC-1", "2026-04-09", "Receipt", "Bank", "115"},
          {"RC-1", "2026-04-09", "Receipt", "Acme", "", "115", "", "", "", "", "inv-1"},
          {"INV-2", "2026-04-20", "Sales", "Beta", "40"},
          {"INV-2", "2026-04-20", "Sales", "Sales", "", "40"},
          {"INV-2", "2026-04-20", "Sales", "", "", "", "Bolt", lastSaleQuantity, "20", "Shelf"}}},
    });
}

// Every row of every table as the sqlite3 program prints it, hashed.
QByteArray fileDigest(const QString& path) {
    const ToolResult dump = runTool(QStringLiteral("sqlite3"), {path, QStringLiteral(".dump")});
    EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.out.contains("CREATE TABLE"));
    return QCryptographicHash::hash(dump.out, QCryptographicHash::Sha256).toHex();
}

class DataImportApplyTest : public ::testing::Test {
protected:
    ImportCompany company;
};

TEST_F(DataImportApplyTest, AWholeCompanyIsImportedThroughTheRepositoriesAndThePostingGate) {
    const ImportResult result = company.service().apply(companyWorkbook(), company.manager);
    EXPECT_EQ(result, (ImportResult{1, 2, 2, 4, 2, 1, 3}));

    AppDatabase& db = company.db();
    const auto ledger = [&](const char* name) { return *db.ledgers().selectOne(QStringLiteral("WHERE name = ?"), {QString::fromUtf8(name)}); };
    const auto shelf = db.godowns().selectSingle(QStringLiteral("WHERE name = 'Shelf'"));
    const auto store = db.godowns().selectSingle(QStringLiteral("WHERE name = 'Store'"));
    EXPECT_EQ(shelf.parentGodownId, store.id);
    EXPECT_EQ(db.ledgerGroups().selectSingle(QStringLiteral("WHERE name = 'Bank accounts'")).isCashOrBank, true);
    EXPECT_EQ(ledger("Capital").openingBalanceMinor, BigInt(-120000));
    // The VAT ledger named by Sales is created by the same import.
    EXPECT_EQ(ledger("Sales").taxLedgerId, ledger("Output VAT").id);
    EXPECT_EQ(ledger("Sales").taxRatePercent, 15.0);
    EXPECT_TRUE(ledger("Acme").maintainBillWise);
    const auto profile = db.partyTaxProfiles().selectSingle(QStringLiteral("WHERE ledger_id = ?"), {ledger("Acme").id});
    EXPECT_EQ(profile.vatRegistrationNumber, QString("300000000000003"));
    EXPECT_EQ(profile.creditPeriodDays, 30);

    // The receipt settled the bill the sale opened within the same import.
    EXPECT_EQ(ledger("Acme").currentBalanceMinor, BigInt(0));
    EXPECT_EQ(ledger("Bank").currentBalanceMinor, BigInt(100000 + 11500));
    const auto bill = db.billReferences().selectSingle(QStringLiteral("WHERE ledger_id = ?"), {ledger("Acme").id});
    const auto allocation = db.billAllocations().selectSingle(QStringLiteral("WHERE bill_reference_id = ?"), {bill.id});
    EXPECT_EQ(allocation.allocatedAmountMinor, BigInt(-11500));
    const auto bolt = db.stockItems().selectSingle(QStringLiteral("WHERE name = 'Bolt'"));
    EXPECT_EQ(bolt.currentQtyMinor, BigInt(8));
    EXPECT_EQ(bolt.openingGodownId, shelf.id);

    const auto sale = db.vouchers().selectSingle(QStringLiteral("WHERE voucher_number = 'INV-1'"));
    const auto receipt = db.vouchers().selectSingle(QStringLiteral("WHERE voucher_number = 'RC-1'"));
    const auto lastSale = db.vouchers().selectSingle(QStringLiteral("WHERE voucher_number = 'INV-2'"));
    EXPECT_EQ(sale.status, VoucherStatus::posted);
    const auto audit = db.auditComplianceLog().selectSingle(QStringLiteral("WHERE action = 'import'"));
    EXPECT_EQ(audit.entityType, "data_import");
    EXPECT_EQ(audit.entityId, 0);
    EXPECT_EQ(audit.operatorId, company.manager);
    const auto snapshot = nlohmann::json::parse(audit.canonicalSnapshotJson.toStdString());
    EXPECT_EQ(snapshot, nlohmann::json::parse(QStringLiteral(R"({"groups":2,"ledgers":4,"locations":2,"parties":2,"stockItems":1,)"
                                                             R"("units":1,"voucherIds":[%1,%2,%3],"vouchers":3})")
                                                  .arg(sale.id)
                                                  .arg(receipt.id)
                                                  .arg(lastSale.id)
                                                  .toStdString()));
}

TEST_F(DataImportApplyTest, ASecondImportOfTheSameFileFindsEveryNameAndNumberTaken) {
    company.service().apply(companyWorkbook(), company.owner);
    try {
        company.service().apply(companyWorkbook(), company.owner);
        FAIL() << "imported twice";
    } catch (const ImportRefusedException& refusal) {
        std::vector<Code> codes;
        for (const ImportProblem& problem : refusal.problems()) codes.push_back(problem.code);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), Code::alreadyExists), 1 + 2 + 2 + 4 + 2 + 1);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), Code::voucherNumberExists), 3);
        EXPECT_EQ(refusal.problems().back(), problemOf(Code::voucherNumberExists, S::vouchers, 7, "number", {{"number", "INV-2"}}));
    }
}

TEST_F(DataImportApplyTest, OnlyAnActiveManagerOrOwnerMayImportAndARefusalWritesNothing) {
    const std::int64_t retired = company.operatorWith("Retired", OperatorRole::owner, false);
    const QByteArray before = fileDigest(company.company().filePath());
    const std::vector<std::pair<std::int64_t, OperatorRole>> refused{
        {company.accountant, OperatorRole::accountant}, {company.viewer, OperatorRole::viewer}, {retired, OperatorRole::viewer}, {9999, OperatorRole::viewer}};
    for (const auto& [operatorId, role] : refused) {
        try {
            company.service().apply(companyWorkbook(), operatorId);
            ADD_FAILURE() << "operator " << operatorId << " imported";
        } catch (const PermissionDeniedException& denied) {
            EXPECT_EQ(denied.action(), GuardedAction::importData);
            EXPECT_EQ(denied.role(), role) << operatorId;
        }
    }
    EXPECT_EQ(fileDigest(company.company().filePath()), before);
}

TEST_F(DataImportApplyTest, AStockShortfallInTheLastVoucherUndoesTheWholeImport) {
    const QByteArray before = fileDigest(company.company().filePath());
    const std::int64_t outboxBefore = company.count("delta_sync_queue");
    const std::int64_t auditBefore = company.count("audit_compliance_log");
    EXPECT_THROW(company.service().apply(companyWorkbook(QStringLiteral("11")), company.owner), StockLineRefusedException);
    EXPECT_EQ(fileDigest(company.company().filePath()), before);
    EXPECT_EQ(company.count("delta_sync_queue"), outboxBefore);
    EXPECT_EQ(company.count("audit_compliance_log"), auditBefore);

    auto profile = CompanyProfileCompanion::insert();
    profile.allowNegativeStock = true;
    company.db().companyProfile().insert(profile);
    EXPECT_EQ(company.service().apply(companyWorkbook(QStringLiteral("11")), company.owner).vouchers, 3u);
    EXPECT_EQ(company.db().stockItems().selectSingle(QStringLiteral("WHERE name = 'Bolt'")).currentQtyMinor, BigInt(-1));
}

TEST_F(DataImportApplyTest, APostingRefusalRollsBackMastersOutboxAndAuditRows) {
    // The second voucher falls outside the open year: the gate refuses it after the masters and the
    // first voucher were written.
    const ImportWorkbook workbook = workbookOf({
        {S::ledgers, kLedgerKeys, {{"Bank", "Assets"}, {"Sales", "Income"}}},
        {S::vouchers,
         kVoucherKeys,
         {{"R-1", "2026-04-01", "Receipt", "Bank", "5"},
          {"R-1", "2026-04-01", "Receipt", "Sales", "", "5"},
          {"R-2", "2027-01-01", "Receipt", "Bank", "5"},
          {"R-2", "2027-01-01", "Receipt", "Sales", "", "5"}}},
    });
    const QByteArray before = fileDigest(company.company().filePath());
    EXPECT_ANY_THROW(company.service().apply(workbook, company.owner));
    EXPECT_EQ(fileDigest(company.company().filePath()), before);
}

TEST_F(DataImportApplyTest, TheBooksChangingAfterThePreviewRefuseTheImportWithTheFreshProblems) {
    const ImportWorkbook workbook = workbookOf({{S::ledgers, kLedgerKeys, {{"Bank", "Assets"}, {"Rent", "Expenses"}}}});
    ASSERT_TRUE(company.plan(workbook).canImport());
    company.db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("RENT"), company.groupId("Expenses"), company.baseCurrency));
    try {
        company.service().apply(workbook, company.owner);
        FAIL() << "imported over an existing name";
    } catch (const ImportRefusedException& refusal) {
        EXPECT_EQ(refusal.problems(),
                  std::vector<ImportProblem>{problemOf(Code::alreadyExists, S::ledgers, 3, "name", {{"name", "Rent"}})});
        EXPECT_EQ(std::string(refusal.what()), "The import was refused with 1 problem(s)");
    }
    EXPECT_EQ(company.count("ledgers"), 1);
    EXPECT_THROW(company.service().apply(ImportWorkbook(), company.owner), ImportRefusedException);
}

TEST_F(DataImportApplyTest, ImportedVouchersPassApprovalThresholdsAndWarnings) {
    auto threshold = ApprovalThresholdsCompanion::insert(VoucherType::receipt, 1);
    threshold.isActive = true;
    company.db().approvalThresholds().insert(threshold);
    const ImportWorkbook workbook = workbookOf({
        {S::ledgers, kLedgerKeys, {{"Bank", "Assets"}, {"Sales", "Income"}}},
        {S::vouchers,
         kVoucherKeys,
         {{"R-1", "2026-04-01", "Receipt", "Bank", "500"},
          {"R-1", "2026-04-01", "Receipt", "Sales", "", "500"},
          {"R-2", "2026-04-01", "Receipt", "Bank", "500"},
          {"R-2", "2026-04-01", "Receipt", "Sales", "", "500"}}},
    });
    EXPECT_EQ(company.service().apply(workbook, company.manager).vouchers, 2u);
    EXPECT_EQ(company.count("approval_requests"), 0);
    EXPECT_EQ(company.count("vouchers"), 2);
}

}  // namespace
