#include "data/import/import_values.h"
#include "import_fixture.h"

#include <gtest/gtest.h>

namespace {

using Code = ImportProblemCode;
using S = ImportSheet;

const QStringList kUnitKeys{"name", "symbol"};
const QStringList kLocationKeys{"name", "parent"};
const QStringList kGroupKeys{"name", "parent", "nature", "cashOrBank", "current"};
const QStringList kLedgerKeys{"name", "group", "currency", "opening", "drCr", "vatRate", "taxLedger", "vatTreatment"};
const QStringList kPartyKeys{"name", "group", "opening", "drCr", "billWise", "country", "creditLimit", "creditDays"};
const QStringList kItemKeys{"name", "unit", "costing", "openingQty", "openingValue", "location", "batches", "reorder"};
const QStringList kVoucherKeys{"number", "date", "type", "ledger", "debit", "credit", "item", "quantity", "rate", "location",
                               "narration", "bill", "vatRole", "vatTreatment", "vatRate", "exchangeRate"};

// A voucher row by the columns a test cares about; the rest stay blank.
QStringList voucherRow(std::initializer_list<std::pair<const char*, QString>> cells) {
    QStringList row;
    for (int i = 0; i < kVoucherKeys.size(); ++i) row << QString();
    for (const auto& [key, value] : cells) row[kVoucherKeys.indexOf(QString::fromLatin1(key))] = value;
    return row;
}

class ImportPlannerTest : public ::testing::Test {
protected:
    ImportCompany company;
};

TEST_F(ImportPlannerTest, AnEmptyWorkbookHasNothingToImportAndCannotBeImported) {
    const ImportPlan plan = company.plan(ImportWorkbook());
    EXPECT_EQ(plan.problems, std::vector<ImportProblem>{problemOf(Code::nothingToImport, std::nullopt, std::nullopt)});
    EXPECT_FALSE(plan.canImport());
    EXPECT_TRUE(plan.isEmpty());
    EXPECT_FALSE(plan.openingDifference.has_value());
}

TEST_F(ImportPlannerTest, UnitNamesAndSymbolsShareOneNamespace) {
    const ImportPlan plan = company.plan(workbookOf({{S::units,
                                                      kUnitKeys,
                                                      {{"Piece", "pc"},       // row 2
                                                       {"Box", "BOX"},        // row 3: name and symbol differ only in case
                                                       {"PC", "pcs"},         // row 4: name repeats row 2's symbol
                                                       {"", ""},              // row 5
                                                       {"Dozen", "box"}}}})); // row 6: symbol repeats row 3's
    EXPECT_EQ(plan.units, (std::vector<PlannedUnit>{{"Piece", "pc"}, {"Box", "BOX"}, {"PC", "pcs"}}));
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::duplicateInFile, S::units, 4, "name", {{"name", "PC"}, {"row", "2"}}),
                                 problemOf(Code::blankRequired, S::units, 5, "name"),
                                 problemOf(Code::blankRequired, S::units, 5, "symbol"),
                                 problemOf(Code::duplicateInFile, S::units, 6, "name", {{"name", "box"}, {"row", "3"}})}));
}

TEST_F(ImportPlannerTest, GroupsArePlannedParentsFirstAndLoopsAreReportedOnceEach) {
    const ImportPlan plan = company.plan(workbookOf({{S::groups,
                                                      kGroupKeys,
                                                      {{"Child", "Current assets", "", "", ""},    // row 2
                                                       {"Current assets", "assets", "", "yes", "Y"},  // row 3: under a seeded group
                                                       {"Loose", "", "", "", ""},                  // row 4
                                                       {"Odd", "Assets", "Expense", "", ""},       // row 5
                                                       {"A", "B", "", "", ""},                     // row 6
                                                       {"B", "A", "", "", ""},                     // row 7
                                                       {"C", "A", "", "", ""},                     // row 8
                                                       {"Self", "self", "", "", ""},               // row 9
                                                       {"Orphan", "Nowhere", "", "", ""},          // row 10
                                                       {"Bank", "", "Assets", "maybe", ""}}}}));   // row 11
    ASSERT_EQ(plan.groups.size(), 2u);
    EXPECT_EQ(plan.groups[0], (PlannedGroup{"Current assets", QString("assets"), LedgerNature::asset, true, true}));
    EXPECT_EQ(plan.groups[1], (PlannedGroup{"Child", QString("Current assets"), LedgerNature::asset, false, false}));
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::groupCycle, S::groups, 6, "parent", {{"name", "A"}}),
                                 problemOf(Code::groupCycle, S::groups, 7, "parent", {{"name", "B"}}),
                                 problemOf(Code::groupCycle, S::groups, 9, "parent", {{"name", "Self"}}),
                                 problemOf(Code::unknownGroup, S::groups, 10, "parent", {{"name", "Nowhere"}}),
                                 problemOf(Code::natureNeeded, S::groups, 4, "nature"),
                                 problemOf(Code::natureDiffersFromParent, S::groups, 5, "nature", {{"parent", "Assets"}}),
                                 problemOf(Code::invalidYesNo, S::groups, 11, "cashOrBank", {{"value", "maybe"}})}));
}

TEST_F(ImportPlannerTest, ALongChainOfLocationsIsOrderedWithoutRecursion) {
    std::vector<QStringList> rows;
    const int depth = 20000;
    for (int i = depth; i > 0; --i) rows.push_back({QStringLiteral("L%1").arg(i), i == 1 ? QString() : QStringLiteral("L%1").arg(i - 1)});
    const ImportPlan plan = company.plan(workbookOf({{S::godowns, kLocationKeys, rows}}));
    ASSERT_EQ(plan.locations.size(), static_cast<std::size_t>(depth));
    EXPECT_EQ(plan.locations.front().name, "L1");
    EXPECT_EQ(plan.locations.back().name, QStringLiteral("L%1").arg(depth));
    EXPECT_TRUE(plan.problems.empty());
}

TEST_F(ImportPlannerTest, LocationsMayHangUnderExistingOnesAndLoopsFailWithEveryMember) {
    company.db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
    const ImportPlan plan = company.plan(workbookOf({{S::godowns,
                                                      kLocationKeys,
                                                      {{"Lead", "X"},      // row 2: leads into the loop, fails silently
                                                       {"X", "Y"},         // row 3
                                                       {"Y", "Z"},         // row 4
                                                       {"Z", "x"},         // row 5
                                                       {"Shelf", "MAIN"},  // row 6
                                                       {"main", ""}}}}));  // row 7
    EXPECT_EQ(plan.locations, (std::vector<PlannedGodown>{{6, "Shelf", QString("MAIN")}}));
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::alreadyExists, S::godowns, 7, "name", {{"name", "main"}}),
                                 problemOf(Code::groupCycle, S::godowns, 3, "parent", {{"name", "X"}}),
                                 problemOf(Code::groupCycle, S::godowns, 5, "parent", {{"name", "Z"}}),
                                 problemOf(Code::groupCycle, S::godowns, 4, "parent", {{"name", "Y"}})}));
}

TEST_F(ImportPlannerTest, LedgersAndPartiesAreCheckedStepByStep) {
    const ImportPlan plan = company.plan(workbookOf({
        {S::groups, kGroupKeys, {{"A", "B"}, {"B", "A"}, {"C", "A"}}},
        {S::ledgers,
         kLedgerKeys,
         {{"Capital", "Equity", "", "100", "Cr"},               // row 2
          {"Cash", "assets", "sar", "100", "D.R."},             // row 3
          {"Zero", "Assets", "", "0", "nonsense"},              // row 4
          {"Sideless", "Assets", "", "100", ""},                // row 5
          {"In C", "C", "", "", ""},                            // row 6
          {"Dollars", "Assets", "USD", "", ""},                 // row 7
          {"VAT out", "Liabilities", "", "", "", "15%", "", "Standard rated"},  // row 8
          {"Bad VAT", "Income", "", "", "", "0.5", "", "luxury"},               // row 9
          {"cash", "Assets"}}},                                 // row 10
        {S::parties,
         kPartyKeys,
         {{"Acme", "Income"},                                          // row 2
          {"Supplier", "Liabilities", "", "", "yes", "ae", "1,000", "30"},  // row 3
          {"CASH", "Assets"},                                          // row 4
          {"Buyer", "Assets", "", "", "", "", "", "-3"}}},             // row 5
    }));
    ASSERT_EQ(plan.ledgers.size(), 5u);
    EXPECT_EQ(plan.ledgers[0].openingBalanceMinor, BigInt(-10000));
    EXPECT_EQ(plan.ledgers[1].openingBalanceMinor, BigInt(10000));
    EXPECT_EQ(plan.ledgers[2].openingBalanceMinor, BigInt(0));
    EXPECT_EQ(plan.ledgers[3].name, "VAT out");
    ASSERT_TRUE(plan.ledgers[3].partyDetails);
    EXPECT_EQ(plan.ledgers[3].partyDetails->taxRatePercent, 15.0);
    EXPECT_EQ(plan.ledgers[3].partyDetails->defaultVatTreatment, VatTreatment::standardRated);
    EXPECT_EQ(plan.ledgers[3].partyDetails->countryCode, "SA");
    EXPECT_FALSE(plan.ledgers[0].partyDetails);
    const PlannedLedger& supplier = plan.ledgers[4];
    EXPECT_EQ(supplier.sheet, S::parties);
    ASSERT_TRUE(supplier.partyDetails);
    EXPECT_TRUE(supplier.partyDetails->maintainBillWise);
    EXPECT_EQ(supplier.partyDetails->countryCode, "AE");
    EXPECT_EQ(supplier.partyDetails->creditLimitMinor, BigInt(100000));
    EXPECT_EQ(supplier.partyDetails->creditPeriodDays, 30);
    EXPECT_EQ(plan.ledgerCount(), 4u);
    EXPECT_EQ(plan.partyCount(), 1u);

    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::groupCycle, S::groups, 2, "parent", {{"name", "A"}}),
                                 problemOf(Code::groupCycle, S::groups, 3, "parent", {{"name", "B"}}),
                                 problemOf(Code::drCrNeeded, S::ledgers, 5, "drCr"),
                                 problemOf(Code::unknownGroup, S::ledgers, 6, "group", {{"name", "C"}}),
                                 problemOf(Code::unknownCurrency, S::ledgers, 7, "currency", {{"value", "USD"}}),
                                 problemOf(Code::invalidPercent, S::ledgers, 9, "vatRate", {{"value", "0.5"}}),
                                 problemOf(Code::invalidVatTreatment, S::ledgers, 9, "vatTreatment", {{"value", "luxury"}}),
                                 problemOf(Code::duplicateInFile, S::ledgers, 10, "name", {{"name", "cash"}, {"row", "3"}}),
                                 problemOf(Code::partyGroupNotAssetOrLiability, S::parties, 2, "group", {{"name", "Income"}}),
                                 problemOf(Code::duplicateInFile, S::parties, 4, "name", {{"name", "CASH"}, {"row", "3"}}),
                                 problemOf(Code::invalidWholeNumber, S::parties, 5, "creditDays", {{"value", "-3"}})}));
    EXPECT_EQ(plan.openingDifference, BigInt(0));
}

TEST_F(ImportPlannerTest, StockItemsNeedAKnownUnitAndALocationWhereAnyExists) {
    const ImportWorkbook withoutLocations = workbookOf({
        {S::units, kUnitKeys, {{"Piece", "pc"}}},
        {S::stockItems,
         kItemKeys,
         {{"Bolt", "PC", "FIFO", "10", "50", "", "", ""},   // row 2
          {"Nut", "kg"},                                    // row 3
          {"Washer", "piece", "LIFO"},                      // row 4
          {"Screw", "pc", "weighted-average", "0", "5"},    // row 5
          {"Rivet", "pc", "", "1.5", "", "", "maybe", ""},  // row 6
          {"Pin", "pc", "", "", "", "", "", "7"}}},          // row 7
    });
    ImportPlan plan = company.plan(withoutLocations);
    ASSERT_EQ(plan.stockItems.size(), 2u);
    EXPECT_EQ(plan.stockItems[0], (PlannedItem{"Bolt", "PC", CostingMethod::fifo, 10, 5000, std::nullopt, false, std::nullopt}));
    EXPECT_EQ(plan.stockItems[1].reorderLevel, BigInt(7));
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::unknownUnit, S::stockItems, 3, "unit", {{"name", "kg"}}),
                                 problemOf(Code::invalidCostingMethod, S::stockItems, 4, "costing", {{"value", "LIFO"}}),
                                 problemOf(Code::openingValueWithoutQuantity, S::stockItems, 5, "openingValue"),
                                 problemOf(Code::invalidWholeNumber, S::stockItems, 6, "openingQty", {{"value", "1.5"}}),
                                 problemOf(Code::invalidYesNo, S::stockItems, 6, "batches", {{"value", "maybe"}}),
                                 problemOf(Code::openingBalancesUnbalanced, std::nullopt, std::nullopt, std::nullopt,
                                           {{"difference", "5000"}, {"before", "0"}})}));

    company.db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
    plan = company.plan(withoutLocations);
    EXPECT_EQ(plan.problems.front(), problemOf(Code::openingLocationNeeded, S::stockItems, 2, "location"));
}

TEST_F(ImportPlannerTest, FiguresTooLargeForTheBooksOrNotFiniteAreProblems) {
    const QString huge = QStringLiteral("18446744073709551616");
    const ImportPlan plan = company.plan(workbookOf({
        {S::units, kUnitKeys, {{"Piece", "pc"}}},
        {S::ledgers,
         kLedgerKeys,
         {{"Big", "Assets", "", "99999999999999999999", "Dr"},  // row 2
          {"Inf", "Liabilities", "", "", "", "inf"},           // row 3
          {"Huge rate", "Liabilities", "", "", "", "1e999"},   // row 4
          {"NaN", "Liabilities", "", "", "", "nan"}}},         // row 5
        {S::stockItems, kItemKeys, {{"Bolt", "pc", "", "", "", "", "", huge}}},
    }));
    EXPECT_TRUE(plan.ledgers.empty());
    EXPECT_TRUE(plan.stockItems.empty());
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::invalidAmount, S::ledgers, 2, "opening", {{"value", "99999999999999999999"}}),
                                 problemOf(Code::invalidPercent, S::ledgers, 3, "vatRate", {{"value", "inf"}}),
                                 problemOf(Code::invalidPercent, S::ledgers, 4, "vatRate", {{"value", "1e999"}}),
                                 problemOf(Code::invalidPercent, S::ledgers, 5, "vatRate", {{"value", "nan"}}),
                                 problemOf(Code::invalidWholeNumber, S::stockItems, 2, "reorder", {{"value", huge}})}));
}

// An opening amount and a reorder level as a file may write them: the digits are counted before
// anything converts them, so a million of them are refused at once with the field's own problem,
// while leading zeros, however many, still leave a small figure.
TEST_F(ImportPlannerTest, FiguresAreReadByTheirDigitsWhateverTheirLength) {
    const QString million = QString(1'000'000, u'9');
    const QString zeros = QString(1'000'000, u'0');
    struct Case {
        QString text;
        std::optional<BigInt> openingMinor;
        std::optional<BigInt> reorder;
    };
    const std::vector<Case> cases{
        {million, std::nullopt, std::nullopt},
        {zeros + u'5', BigInt(500), BigInt(5)},
        {QStringLiteral("0010"), BigInt(1000), BigInt(10)},
        {QStringLiteral("09"), BigInt(900), BigInt(9)},
        {QString::fromUtf8("٠٠١٢"), BigInt(1200), BigInt(12)},
        {QStringLiteral("92233720368547758.07"), BigInt("9223372036854775807"), std::nullopt},
        {QStringLiteral("9223372036854775807"), std::nullopt, BigInt("9223372036854775807")},
        {QStringLiteral("100000000000000000"), std::nullopt, BigInt("100000000000000000")},
    };
    for (const Case& c : cases) {
        const ImportPlan plan = company.plan(workbookOf({
            {S::units, kUnitKeys, {{"Piece", "pc"}}},
            {S::ledgers, kLedgerKeys, {{"Big", "Assets", "", c.text, "Dr"}, {"Other", "Liabilities", "", c.text, "Cr"}}},
            {S::stockItems, kItemKeys, {{"Bolt", "pc", "", "", "", "", "", c.text}}},
        }));
        std::vector<ImportProblem> expected;
        if (!c.openingMinor) {
            for (const int row : {2, 3}) expected.push_back(problemOf(Code::invalidAmount, S::ledgers, row, "opening", {{"value", c.text}}));
        }
        if (!c.reorder) expected.push_back(problemOf(Code::invalidWholeNumber, S::stockItems, 2, "reorder", {{"value", c.text}}));
        EXPECT_EQ(plan.problems, expected) << c.text.left(40).toStdString();
        if (c.openingMinor) {
            ASSERT_EQ(plan.ledgers.size(), 2u) << c.text.left(40).toStdString();
            EXPECT_EQ(plan.ledgers.front().openingBalanceMinor, *c.openingMinor) << c.text.left(40).toStdString();
        }
        if (c.reorder) {
            ASSERT_EQ(plan.stockItems.size(), 1u) << c.text.left(40).toStdString();
            EXPECT_EQ(plan.stockItems.front().reorderLevel, c.reorder) << c.text.left(40).toStdString();
        }
    }
}

class ImportVoucherPlanTest : public ImportPlannerTest {
protected:
    void SetUp() override {
        const auto ledger = [&](const char* name, const char* group, bool billWise = false) {
            auto holder = LedgersCompanion::insert(QString::fromUtf8(name), company.groupId(QString::fromUtf8(group)), company.baseCurrency);
            holder.maintainBillWise = billWise;
            return company.db().ledgers().insert(holder);
        };
        cash = ledger("Cash", "Assets");
        ledger("Sales", "Income");
        customer = ledger("Customer", "Assets", true);
        ledger("Output VAT", "Liabilities");
        const std::int64_t usd = company.db().currencies().insert(CurrenciesCompanion::insert(QStringLiteral("USD"), QStringLiteral("$")));
        auto dollars = LedgersCompanion::insert(QStringLiteral("Dollar bank"), company.groupId("Assets"), usd);
        company.db().ledgers().insert(dollars);
        const std::int64_t eur = company.db().currencies().insert(CurrenciesCompanion::insert(QStringLiteral("EUR"), QStringLiteral("€")));
        company.db().ledgers().insert(LedgersCompanion::insert(QStringLiteral("Euro bank"), company.groupId("Assets"), eur));
        company.db().exchangeRates().insert(ExchangeRatesCompanion::insert(usd, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 3.75));
        company.db().exchangeRates().insert(ExchangeRatesCompanion::insert(usd, QDateTime(QDate(2026, 5, 1), QTime(0, 0)), 3.76));
        const std::int64_t unit = company.db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        company.db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
        company.db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit));
    }

    ImportPlan planVouchers(std::vector<QStringList> rows) { return company.plan(workbookOf({{S::vouchers, kVoucherKeys, std::move(rows)}})); }

    std::int64_t cash = 0, customer = 0;
};

TEST_F(ImportVoucherPlanTest, RowsGroupByTypeAndNumberWhateverTheirCaseAndBlanks) {
    const ImportPlan plan = planVouchers({
        voucherRow({{"number", "JV-1"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Cash"}, {"debit", "100"}}),
        voucherRow({{"number", "X-1"}, {"date", "1/4/2026"}, {"type", "receipt"}, {"ledger", "Cash"}, {"debit", "5"}}),
        voucherRow({{"number", "jv-1 "}, {"date", "01.04.2026"}, {"type", "journal"}, {"ledger", "sales"}, {"credit", "100"},
                    {"narration", "Opening sale"}}),
        voucherRow({{"number", "X-1"}, {"date", "1-Apr-26"}, {"type", "Receipt"}, {"ledger", "Sales"}, {"credit", "5"}}),
        voucherRow({{"number", "X-1"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"narration", "only words"}}),
    });
    ASSERT_EQ(plan.vouchers.size(), 2u);
    EXPECT_EQ(plan.vouchers[0].number, "JV-1");
    EXPECT_EQ(plan.vouchers[0].voucherType, VoucherType::journal);
    EXPECT_EQ(plan.vouchers[0].narration, QString("Opening sale"));
    EXPECT_EQ(plan.vouchers[0].lines.size(), 2u);
    EXPECT_EQ(plan.vouchers[1].voucherType, VoucherType::receipt);
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::voucherHasNoLedgerLine, S::vouchers, 6, "number", {{"number", "X-1"}})}));
}

TEST_F(ImportVoucherPlanTest, EveryLineRuleRaisesItsProblemAndDropsTheWholeVoucher) {
    struct Case {
        const char* what;
        std::vector<QStringList> rows;
        ImportProblem expected;
    };
    const std::vector<Case> cases{
        {"dates differ",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Cash"}, {"debit", "1"}}),
          voucherRow({{"number", "A"}, {"date", "2026-04-02"}, {"type", "Journal"}, {"ledger", "Sales"}, {"credit", "1"}})},
         problemOf(Code::voucherDatesDiffer, S::vouchers, 3, "date", {{"number", "A"}})},
        {"31 April",
         {voucherRow({{"number", "A"}, {"date", "31/04/2026"}, {"type", "Journal"}})},
         problemOf(Code::invalidDate, S::vouchers, 2, "date", {{"value", "31/04/2026"}})},
        {"an order type",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Sales order"}})},
         problemOf(Code::invalidVoucherType, S::vouchers, 2, "type", {{"value", "Sales order"}})},
        {"blank type",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}})},
         problemOf(Code::blankRequired, S::vouchers, 2, "type")},
        {"mixed",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Sales"}, {"ledger", "Cash"}, {"item", "Widget"}})},
         problemOf(Code::voucherLineMixed, S::vouchers, 2)},
        {"debit zero",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Cash"}, {"debit", "0"}})},
         problemOf(Code::invalidAmount, S::vouchers, 2, "debit", {{"value", "0"}})},
        {"both sides",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Cash"}, {"debit", "1"}, {"credit", "1"}})},
         problemOf(Code::voucherLineNeedsDebitOrCredit, S::vouchers, 2)},
        {"unknown ledger",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Nobody"}, {"debit", "1"}})},
         problemOf(Code::unknownLedger, S::vouchers, 2, "ledger", {{"name", "Nobody"}})},
        {"stock on a journal",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"item", "Widget"}})},
         problemOf(Code::voucherStockNotAllowed, S::vouchers, 2, "item")},
        {"incomplete stock",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Sales"}, {"item", "Widget"}, {"quantity", "1"}})},
         problemOf(Code::voucherStockIncomplete, S::vouchers, 2)},
        {"quantity zero",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Sales"}, {"item", "Widget"}, {"quantity", "0"}, {"rate", "1"},
                      {"location", "Main"}})},
         problemOf(Code::invalidWholeNumber, S::vouchers, 2, "quantity", {{"value", "0"}})},
        {"exempt VAT line",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Sales"}, {"ledger", "Output VAT"}, {"credit", "1"},
                      {"vatRole", "VAT"}, {"vatTreatment", "Exempt"}})},
         problemOf(Code::vatLineNeedsRatedTreatment, S::vouchers, 2, "vatTreatment")},
        {"standard rated without rate",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Sales"}, {"ledger", "Sales"}, {"credit", "1"},
                      {"vatTreatment", "standard_rated"}})},
         problemOf(Code::vatRateNeeded, S::vouchers, 2, "vatRate")},
        {"VAT on a payment",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Payment"}, {"ledger", "Cash"}, {"credit", "1"}, {"vatRate", "15"}})},
         problemOf(Code::vatNotAllowedOnType, S::vouchers, 2, "vatRole")},
        {"VAT treatment missing",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Sales"}, {"ledger", "Sales"}, {"credit", "1"}, {"vatRole", "Taxable"}})},
         problemOf(Code::blankRequired, S::vouchers, 2, "vatTreatment")},
        {"a negative exchange rate",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Dollar bank"}, {"debit", "1"},
                      {"exchangeRate", "-2"}})},
         problemOf(Code::invalidAmount, S::vouchers, 2, "exchangeRate", {{"value", "-2"}})},
        {"a foreign ledger whose currency has no rate",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Euro bank"}, {"debit", "1"}})},
         problemOf(Code::voucherForeignCurrencyLedger, S::vouchers, 2, "exchangeRate", {{"name", "Euro bank"}})},
        {"an exchange rate of 0",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Dollar bank"}, {"debit", "1"},
                      {"exchangeRate", "0"}})},
         problemOf(Code::invalidAmount, S::vouchers, 2, "exchangeRate", {{"value", "0"}})},
        {"unbalanced",
         {voucherRow({{"number", "A"}, {"date", "2026-04-01"}, {"type", "Journal"}, {"ledger", "Cash"}, {"debit", "1.50"}})},
         problemOf(Code::voucherUnbalanced, S::vouchers, 2, "number", {{"number", "A"}, {"difference", "150"}})},
    };
    for (const Case& c : cases) {
        const ImportPlan plan = planVouchers(c.rows);
        EXPECT_TRUE(plan.vouchers.empty()) << c.what;
        EXPECT_EQ(plan.problems, std::vector<ImportProblem>{c.expected}) << c.what;
    }
}

TEST_F(ImportVoucherPlanTest, VatRatesStockLinesAndForeignRatesArePlannedAsTheLinesSay) {
    const ImportPlan plan = planVouchers({
        voucherRow({{"number", "S-1"}, {"date", "2026-02-01"}, {"type", "Sales"}, {"ledger", "Cash"}, {"debit", "115"}}),
        voucherRow({{"number", "S-1"}, {"date", "2026-02-01"}, {"type", "Sales"}, {"ledger", "Sales"}, {"credit", "100"},
                    {"vatTreatment", "Zero rated"}, {"vatRate", "15"}}),
        voucherRow({{"number", "S-1"}, {"date", "2026-02-01"}, {"type", "Sales"}, {"ledger", "Output VAT"}, {"credit", "15"},
                    {"vatRole", "vat"}, {"vatTreatment", "Standard Rated"}, {"vatRate", "١٥%"}}),
        voucherRow({{"number", "S-1"}, {"date", "2026-02-01"}, {"type", "Sales"}, {"item", "Widget"}, {"quantity", "2"}, {"rate", "0"},
                    {"location", "main"}}),
        voucherRow({{"number", "CN-1"}, {"date", "2026-02-01"}, {"type", "credit-note"}, {"ledger", "Sales"}, {"debit", "1"}}),
        voucherRow({{"number", "CN-1"}, {"date", "2026-02-01"}, {"type", "CreditNote"}, {"ledger", "Dollar bank"}, {"credit", "1"}}),
        voucherRow({{"number", "CN-1"}, {"date", "2026-02-01"}, {"type", "Credit note"}, {"item", "Widget"}, {"quantity", "1"},
                    {"rate", "3"}, {"location", "Main"}}),
        voucherRow({{"number", "J-9"}, {"date", "2026-01-15"}, {"type", "Journal"}, {"ledger", "Dollar bank"}, {"debit", "1"},
                    {"exchangeRate", "3.7"}}),
        voucherRow({{"number", "J-9"}, {"date", "2026-01-15"}, {"type", "Journal"}, {"ledger", "Cash"}, {"credit", "1"}}),
        voucherRow({{"number", "J-10"}, {"date", "2026-06-15"}, {"type", "Journal"}, {"ledger", "Dollar bank"}, {"debit", "1"}}),
        voucherRow({{"number", "J-10"}, {"date", "2026-06-15"}, {"type", "Journal"}, {"ledger", "Cash"}, {"credit", "1"}}),
    });
    ASSERT_TRUE(plan.problems.empty()) << plan.problems.front().toString().toStdString();
    ASSERT_EQ(plan.vouchers.size(), 4u);
    // By date, then first row.
    EXPECT_EQ(plan.vouchers[0].number, "J-9");
    EXPECT_EQ(plan.vouchers[1].number, "S-1");
    EXPECT_EQ(plan.vouchers[2].number, "CN-1");
    EXPECT_EQ(plan.vouchers[3].number, "J-10");
    EXPECT_EQ(plan.vouchers[0].lines[0].exchangeRate, 3.7);
    EXPECT_EQ(plan.vouchers[2].lines[1].exchangeRate, 3.75);  // before the first rate: the first rate
    EXPECT_EQ(plan.vouchers[3].lines[0].exchangeRate, 3.76);
    const PlannedVoucher& sale = plan.vouchers[1];
    EXPECT_FALSE(sale.lines[0].vatRole.has_value());
    EXPECT_EQ(sale.lines[1].vatRole, VatLineRole::taxable);
    EXPECT_EQ(sale.lines[1].vatRatePercent, 0.0);
    EXPECT_EQ(sale.lines[2].vatRole, VatLineRole::vat);
    EXPECT_EQ(sale.lines[2].vatRatePercent, 15.0);
    EXPECT_EQ(sale.stockLines, (std::vector<PlannedStockLine>{{"Widget", 2, 0, "main"}}));
    EXPECT_EQ(plan.vouchers[2].voucherType, VoucherType::creditNote);
}

TEST_F(ImportVoucherPlanTest, BillsOpenedInTheFileAreSettledByLaterVouchersOnly) {
    const auto row = [](const char* number, const char* date, const char* ledger, const char* side, const char* amount,
                        const char* bill = "") {
        return voucherRow({{"number", number}, {"date", date}, {"type", "Journal"}, {"ledger", ledger}, {side, amount}, {"bill", bill}});
    };
    const ImportPlan plan = planVouchers({
        row("B", "2026-04-05", "Customer", "credit", "400", "a"),    // 2: settles A, which is dated earlier
        row("B", "2026-04-05", "Cash", "debit", "400"),              // 3
        row("A", "2026-04-01", "Customer", "debit", "1000", " New "),  // 4
        row("A", "2026-04-01", "Sales", "credit", "1000"),            // 5
        row("C", "2026-04-06", "Customer", "credit", "700", "A"),    // 6: more than the 600 left
        row("C", "2026-04-06", "Cash", "debit", "700"),              // 7
        row("D", "2026-04-07", "Customer", "debit", "10", "A"),      // 8: the wrong side
        row("D", "2026-04-07", "Cash", "credit", "10"),              // 9
        row("E", "2026-04-08", "Cash", "debit", "10", "new"),        // 10: not bill-wise
        row("E", "2026-04-08", "Customer", "credit", "10", "Z-9"),   // 11: no such bill
    });
    EXPECT_EQ(plan.vouchers.size(), 5u);
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::billOverSettled, S::vouchers, 6, "bill", {{"bill", "A"}, {"name", "Customer"}, {"open", "60000"}}),
                                 problemOf(Code::billOverSettled, S::vouchers, 8, "bill", {{"bill", "A"}, {"name", "Customer"}, {"open", "60000"}}),
                                 problemOf(Code::billNotBillWise, S::vouchers, 10, "bill", {{"name", "Cash"}}),
                                 problemOf(Code::billNotFound, S::vouchers, 11, "bill", {{"bill", "Z-9"}, {"name", "Customer"}})}));
}

TEST_F(ImportVoucherPlanTest, NumbersTakenInTheBooksOrReservedAreRefusedExceptForPurchases) {
    company.db().vouchers().insert(VouchersCompanion::insert(VoucherType::sales, QStringLiteral("INV-1"),
                                                             QDateTime(QDate(2026, 1, 2), QTime(0, 0)), VoucherStatus::cancelled));
    company.db().vouchers().insert(VouchersCompanion::insert(VoucherType::purchase, QStringLiteral("P-1"),
                                                             QDateTime(QDate(2026, 1, 2), QTime(0, 0)), VoucherStatus::posted));
    company.db().approvalRequests().insert(ApprovalRequestsCompanion::insert(VoucherType::sales, QStringLiteral("INV-2"),
                                                                             QStringLiteral("{}"), 100, company.owner, 1,
                                                                             ApprovalStatus::pending));
    company.db().approvalRequests().insert(ApprovalRequestsCompanion::insert(VoucherType::receipt, QStringLiteral("R-3"),
                                                                             QStringLiteral("{}"), 100, company.owner, 1,
                                                                             ApprovalStatus::rejected));
    const auto pair = [](const char* number, const char* type) {
        return std::vector<QStringList>{
            voucherRow({{"number", number}, {"date", "2026-04-01"}, {"type", type}, {"ledger", "Cash"}, {"debit", "1"}}),
            voucherRow({{"number", number}, {"date", "2026-04-01"}, {"type", type}, {"ledger", "Sales"}, {"credit", "1"}})};
    };
    std::vector<QStringList> rows;
    for (const auto& [number, type] : std::vector<std::pair<const char*, const char*>>{
             {"inv-1 ", "Sales"}, {"INV-2", "Sales"}, {"P-1", "Purchase"}, {"rev-7", "Receipt"}, {"INV-1", "Receipt"}, {"R-3", "Receipt"}}) {
        for (const QStringList& row : pair(number, type)) rows.push_back(row);
    }
    const ImportPlan plan = planVouchers(rows);
    EXPECT_EQ(plan.vouchers.size(), 6u);
    EXPECT_EQ(plan.problems, (std::vector<ImportProblem>{
                                 problemOf(Code::voucherNumberReserved, S::vouchers, 8, "number", {{"number", "rev-7"}}),
                                 problemOf(Code::voucherNumberExists, S::vouchers, 2, "number", {{"number", "inv-1"}}),
                                 problemOf(Code::voucherNumberExists, S::vouchers, 4, "number", {{"number", "INV-2"}})}));
}

TEST_F(ImportPlannerTest, TheOpeningCheckCountsWhatTheBooksAlreadyHold) {
    const auto plan = [&](std::vector<QStringList> ledgers, std::vector<QStringList> items = {}) {
        return company.plan(workbookOf({{S::units, kUnitKeys, {{"Piece", "pc"}}},
                                        {S::ledgers, kLedgerKeys, std::move(ledgers)},
                                        {S::stockItems, kItemKeys, std::move(items)}}));
    };
    ImportPlan one = plan({{"Cash", "Assets", "", "5", "Dr"}});
    EXPECT_EQ(one.openingDifference, BigInt(500));
    EXPECT_EQ(one.problems, (std::vector<ImportProblem>{problemOf(Code::openingBalancesUnbalanced, std::nullopt, std::nullopt,
                                                                  std::nullopt, {{"difference", "500"}, {"before", "0"}})}));
    EXPECT_EQ(plan({{"Cash", "Assets", "", "5", "Dr"}, {"Capital", "Equity", "", "5", "Cr"}}).openingDifference, BigInt(0));
    EXPECT_TRUE(plan({{"Capital", "Equity", "", "5", "Cr"}}, {{"Bolt", "pc", "", "1", "5"}}).canImport());
    EXPECT_FALSE(plan({{"Cash", "Assets", "", "0", ""}}).openingDifference.has_value());

    auto out = LedgersCompanion::insert(QStringLiteral("Old cash"), company.groupId("Assets"), company.baseCurrency);
    out.openingBalanceMinor = BigInt(-200);
    company.db().ledgers().insert(out);
    const ImportPlan correcting = plan({{"Cash", "Assets", "", "3", "Dr"}});
    EXPECT_EQ(correcting.problems, (std::vector<ImportProblem>{problemOf(Code::openingBalancesUnbalanced, std::nullopt, std::nullopt,
                                                                         std::nullopt, {{"difference", "100"}, {"before", "-200"}})}));
}

}  // namespace
