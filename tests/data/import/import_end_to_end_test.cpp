#include "data/import/import_refused_exception.h"
#include "data/import/import_workbook.h"
#include "import_fixture.h"
#include "import_workbook_writer.h"

#include <gtest/gtest.h>

namespace {

using Code = ImportProblemCode;
using S = ImportSheet;

// The ledgers sheet with its headers as a user might retype them, and one journal whose two rows
// spell its number differently.
QByteArray workbook(const QString& cashSide, const QString& creditLedger, const QString& capitalOpening) {
    return textWorkbook({
        {"Ledgers",
         {{"name", "GROUP", "  opening   BALANCE", QString::fromUtf8("مدين أو دائن")},
          {"Cash", "Assets", "500", cashSide},
          {"Capital", "Equity", capitalOpening, capitalOpening.isEmpty() ? QString() : QStringLiteral("Cr")}}},
        {"Vouchers",
         {{"Voucher number / رقم السند", "Date", "type", "Ledger", "Debit", "Credit"},
          {"JV-1", "2026-04-01", "Journal", "Capital", "100", ""},
          {"jv-1 ", "1/4/2026", "journal", creditLedger, "", "100"}}},
    });
}

TEST(ImportEndToEnd, AWorkbookIsFixedStepByStepThenImportedOnceAndOnlyOnce) {
    ImportCompany company;
    const DataImportService service = company.service();
    const auto read = [](const QByteArray& bytes) { return ImportWorkbook::read(bytes); };

    ImportPlan plan = service.plan(read(workbook("", "Bank", "")));
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::drCrNeeded, S::ledgers, 2, "drCr"),
                                 problemOf(Code::unknownLedger, S::vouchers, 3, "ledger", {{"name", "Bank"}})}));
    EXPECT_FALSE(plan.canImport());

    plan = service.plan(read(workbook("Dr", "Bank", "")));
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::unknownLedger, S::vouchers, 3, "ledger", {{"name", "Bank"}}),
                                 problemOf(Code::openingBalancesUnbalanced, std::nullopt, std::nullopt, std::nullopt,
                                           {{"difference", "50000"}, {"before", "0"}})}));

    plan = service.plan(read(workbook("Dr", "cash", "")));
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{problemOf(Code::openingBalancesUnbalanced, std::nullopt, std::nullopt,
                                                                   std::nullopt, {{"difference", "50000"}, {"before", "0"}})}));
    EXPECT_EQ(plan.openingDifference, BigInt(50000));

    const ImportWorkbook balanced = read(workbook("Dr", "cash", "500"));
    plan = service.plan(balanced);
    ASSERT_TRUE(plan.canImport());
    EXPECT_EQ(plan.openingDifference, BigInt(0));
    ASSERT_EQ(plan.vouchers.size(), 1u);
    EXPECT_EQ(plan.vouchers[0].number, "JV-1");

    const std::int64_t ledgersBefore = company.count("ledgers");
    const std::int64_t vouchersBefore = company.count("vouchers");
    const std::int64_t entriesBefore = company.count("voucher_entries");
    const ImportResult result = service.apply(balanced, company.owner);
    EXPECT_EQ(result, (ImportResult{0, 0, 0, 2, 0, 0, 1}));
    EXPECT_EQ(company.count("ledgers"), ledgersBefore + 2);
    EXPECT_EQ(company.count("vouchers"), vouchersBefore + 1);
    EXPECT_EQ(company.count("voucher_entries"), entriesBefore + 2);
    const auto cash = company.db().ledgers().selectSingle(QStringLiteral("WHERE name = 'Cash'"));
    EXPECT_EQ(cash.currentBalanceMinor, BigInt(50000 - 10000));

    try {
        service.apply(balanced, company.owner);
        FAIL() << "the same file imported twice";
    } catch (const ImportRefusedException& refusal) {
        EXPECT_EQ(refusal.problems(), (std::vector<ImportProblem>{
                                          problemOf(Code::alreadyExists, S::ledgers, 2, "name", {{"name", "Cash"}}),
                                          problemOf(Code::alreadyExists, S::ledgers, 3, "name", {{"name", "Capital"}}),
                                          problemOf(Code::voucherNumberExists, S::vouchers, 2, "number", {{"number", "JV-1"}})}));
    }
    EXPECT_EQ(company.count("vouchers"), vouchersBefore + 1);
}

}  // namespace
