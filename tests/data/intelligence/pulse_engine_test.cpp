/*
 * Checks PulseEngine::compute on books written through FinanceBooks. build turns a PulseFigures
 * into vouchers, stock and statement lines, oracle works out the same figures in a python3
 * process, and scoresOf lays the engine's answer out in the oracle's column order so that the two
 * compare directly. The remaining tests take the owner's book, or one with nothing to measure, and
 * check the weights, messages and reasons returned beside the scores.
 */
#include "data/intelligence/pulse_engine.h"

#include "finance_books.h"
#include "support/external_tool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Books = FinanceBooks;
using Code = EngineMessageCode;
using C = PulseComponent;

// Day 200 lies between the two due dates build gives to sales, day 190 and day 230, which makes
// one overdue and the other not yet due.
const QDateTime now = Books::day(200, 15);

// What a book for the score is made of, in minor units.
struct PulseFigures {
    const char* name;
    std::int64_t cash;
    std::vector<std::int64_t> supplierBills;
    std::int64_t quantitySold;  // of one item bought and sold in full; 0 sells nothing
    std::int64_t buyRate;
    std::int64_t sellRate;
    std::vector<std::pair<std::int64_t, std::int64_t>> customers;  // (not yet due, overdue)
    int otherItems;                                                // beside the item sold, held in stock
    int negativeItems;                                             // driven below zero by a return to a supplier
    int statementLines;
    // At most statementLines: build can match no more lines than it writes, while the oracle
    // divides this number as given.
    int matchedLines;
};

// Expects a fresh book. Zero counts and empty lists write nothing, which is how a case leaves a
// component with nothing to measure. The cash is set last, from the balance the other steps leave.
void build(Books& books, const PulseFigures& f) {
    // Bought and sold in full, the item ends at zero: it counts among the items but not among the
    // negative ones.
    if (f.quantitySold > 0) {
        const auto item = books.stockItem(QStringLiteral("Sold"));
        books.buyStock(item, f.quantitySold, f.buyRate, Books::day(50));
        books.sellStock(item, f.quantitySold, f.sellRate, Books::day(60));
    }
    for (int i = 0; i < f.otherItems; ++i) books.buyStock(books.stockItem(QStringLiteral("Held %1").arg(i)), 1, 100, Books::day(70));
    for (int i = 0; i < f.negativeItems; ++i) {
        // Returning one piece of an item that was never bought takes its quantity to -1.
        const auto refund = books.transfer(VoucherType::debitNote, Books::day(80), books.cash, books.purchases, 100);
        books.stockLine(refund, books.stockItem(QStringLiteral("Short %1").arg(i)), -1, 100);
    }
    int n = 0;
    for (const std::int64_t amount : f.supplierBills) {
        books.purchase(books.supplier(QStringLiteral("Supplier %1").arg(++n)), Books::day(150), amount, Books::day(230));
    }
    n = 0;
    for (const auto& [notDue, overdue] : f.customers) {
        const auto customer = books.customer(QStringLiteral("Customer %1").arg(++n));
        // One customer can get both sales: {1'000'000, 1'000'000} gives one due on day 230 and one
        // due on day 190, before now. A zero amount posts no sale.
        if (notDue > 0) books.sale(customer, Books::day(180), notDue, Books::day(230));
        if (overdue > 0) books.sale(customer, Books::day(150), overdue, Books::day(190));
    }
    for (int i = 0; i < f.statementLines; ++i) {
        // Each statement line gets a receipt of its own, but only the first matchedLines lines
        // carry the voucher. With 4 and 3, days 90 to 92 are matched and day 93 is not.
        const auto voucher = books.payIn(10, Books::day(90 + i));
        books.statementLine(10, Books::day(90 + i), i < f.matchedLines ? std::optional(voucher) : std::nullopt);
    }
    // Whatever the movements above did to the cash, it ends at the figure asked for.
    const auto balance = books.db().customSelect(QStringLiteral("SELECT current_balance_minor FROM ledgers WHERE id = ?"), {books.cash});
    const std::int64_t moved = balance.front().at(0).integer();
    // The difference is negative when the movements left more cash than asked for. Anything
    // written to cash after this line would spoil the figure.
    if (moved != f.cash) books.payIn(f.cash - moved, Books::day(199));
}

// Looks components up by name, so their order in subScores does not matter here. A component
// absent from subScores adds no entry, and the shorter list then fails the comparison instead of
// passing as unmeasured.
std::vector<std::optional<int>> scoresOf(const PulseScore& pulse) {
    std::vector<std::optional<int>> scores;
    for (const C component : {C::liquidity, C::profitability, C::receivablesHealth, C::customerConcentration, C::inventoryHealth,
                              C::bankReconciliation}) {
        for (const PulseSubScore& s : pulse.subScores) {
            if (s.component == component) scores.push_back(s.score);
        }
    }
    scores.push_back(pulse.score);
    return scores;
}

// The score worked out again by Python's decimal arithmetic, halves rounded up on magnitudes, in
// the steps the score is defined by: ratios first, then scaled, held and rounded.
std::vector<std::vector<std::optional<int>>> oracle(const std::vector<PulseFigures>& cases) {
    QJsonArray input;
    for (const PulseFigures& f : cases) {
        std::int64_t owed = 0;
        for (const auto amount : f.supplierBills) owed += amount;
        std::int64_t total = 0;
        std::int64_t overdue = 0;
        std::int64_t largest = 0;
        for (const auto& [notDue, late] : f.customers) {
            total += notDue + late;
            overdue += late;
            // A customer's whole debt counts, due or not: in the owner's book 3,000,000 against
            // 1,000,000 + 1,000,000.
            largest = std::max(largest, notDue + late);
        }
        const std::int64_t revenue = f.quantitySold * f.sellRate;
        // Amounts travel as strings, which Decimal reads digit for digit with no binary fraction
        // in between.
        input.append(QJsonObject{{"cash", QString::number(f.cash)},
                                 {"owed", QString::number(owed)},
                                 {"revenue", QString::number(revenue)},
                                 {"margin", QString::number(revenue - f.quantitySold * f.buyRate)},
                                 {"customers", static_cast<int>(f.customers.size())},
                                 {"total", QString::number(total)},
                                 {"overdue", QString::number(overdue)},
                                 {"largest", QString::number(largest)},
                                 {"items", (f.quantitySold > 0 ? 1 : 0) + f.otherItems + f.negativeItems},
                                 {"negative", f.negativeItems},
                                 {"lines", f.statementLines},
                                 {"matched", f.matchedLines}});
    }
    // Each component is rounded before it is weighted, so 12.5 enters the total as 13. W is the
    // weight of the measured components alone; dividing by it spreads the share of those without a
    // figure over the rest. With all six measured W is 0.8, not 1.
    const QByteArray script = R"(
import json, sys
from decimal import Decimal as D, getcontext, ROUND_HALF_UP
getcontext().prec = 60
def q(x): return int(x.quantize(D(1), rounding=ROUND_HALF_UP))
def held(x, lo, hi): return max(D(lo), min(D(hi), x))
out = []
for c in json.load(sys.stdin):
    cash, owed = D(c["cash"]), D(c["owed"])
    if owed <= 0: liq = 100 if cash > 0 else 50
    else: liq = q(held(cash / owed / 2 * 100, 0, 100))
    rev, gm = D(c["revenue"]), D(c["margin"])
    prof = None if rev == 0 else q(held(gm / rev * 100 / 40 * 100, 0, 100))
    total, overdue, largest = D(c["total"]), D(c["overdue"]), D(c["largest"])
    rec = None if c["customers"] == 0 or total <= 0 else q(held((total - overdue) / total * 100, 0, 100))
    if c["customers"] < 2 or total <= 0: conc = None
    else:
        e = held(largest / total - D("0.2"), 0, 1)
        conc = q(held((1 - e / D("0.8")) * 100, 0, 100))
    n, neg = c["items"], c["negative"]
    inv = None if n == 0 else (100 if neg == 0 else q(held(100 - D(neg) / D(n) * 100, 0, 100)))
    bank = None if c["lines"] == 0 else q(D(c["matched"]) / D(c["lines"]) * 100)
    parts = [(liq, D("0.2")), (prof, D("0.2")), (rec, D("0.15")), (conc, D("0.05")), (inv, D("0.1")), (bank, D("0.1"))]
    measured = [(s, w) for s, w in parts if s is not None]
    tot = None
    if measured:
        W = sum(w for _, w in measured)
        tot = q(held(sum(D(s) * w for s, w in measured) / W, 0, 100))
    out.append([liq, prof, rec, conc, inv, bank, tot])
print(json.dumps(out))
)";
    const ToolResult result = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)},
                                      QJsonDocument(input).toJson(QJsonDocument::Compact));
    // ASSERT_EQ needs a function returning void, so a failure here does not stop the run. If the
    // script printed nothing, no rows come back and the caller's size check ends the test.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    std::vector<std::vector<std::optional<int>>> expected;
    for (const QJsonValue& row : QJsonDocument::fromJson(result.out).array()) {
        std::vector<std::optional<int>> scores;
        for (const QJsonValue& v : row.toArray()) scores.push_back(v.isNull() ? std::nullopt : std::optional<int>(v.toInt()));
        expected.push_back(std::move(scores));
    }
    return expected;
}

// Liquidity is 10,000 / 40,000 / 2 = 12.5 %, so 13; profitability 25 / 40 = 62.5 %, so 63;
// receivables 40,000 of 50,000, so 80. The largest customer's 60 % is 40 points above the free 20,
// out of 80 possible, so 50. Stock has 3 of 12 items below zero and the bank 3 of 4 lines matched,
// 75 each. Three tests share this book and hold literals taken from it.
const PulseFigures ownerBook{"cash 10,000.00 against 40,000.00 owed, 25 % margin, 50,000.00 owed by two customers, 10,000.00 of it overdue",
                             1'000'000, {2'500'000, 1'500'000}, 100, 7'500, 10'000, {{3'000'000, 0}, {1'000'000, 1'000'000}}, 8, 3, 4, 3};

TEST(PulseEngineTest, ComponentsAndTotalsAgreeWithDecimalArithmetic) {
    // The cases sit on edges. 1,234,567 is a shade under 1.25 times 987,654, so liquidity is
    // 62.49997 and rounds to 62. The overdrawn book owes nothing and gets 50, while its margin of
    // -25 % is held at 0. Six equal customers have 16.7 % each, under the free 20 %, and score
    // 100. In the last case liquidity's 50 is the only score, and so the total.
    std::vector<PulseFigures> cases{
        ownerBook,
        {"no statement imported", 1'000'000, {2'500'000, 1'500'000}, 100, 7'500, 10'000, {{3'000'000, 0}, {1'000'000, 1'000'000}}, 8, 3, 0, 0},
        {"odd amounts", 1'234'567, {987'654}, 7, 1'111, 1'333, {{123'457, 0}, {0, 45'678}, {98'765, 1}}, 4, 2, 9, 4},
        {"cash exactly half of what is owed, margin of 40 %", 500'000, {1'000'000}, 10, 600, 1'000, {{100, 0}, {100, 0}}, 0, 0, 2, 1},
        {"overdrawn, selling at a loss, one customer", -50'000, {}, 3, 500, 400, {{70'000, 30'000}}, 0, 0, 3, 0},
        {"a largest customer of under a fifth", 300, {200}, 1, 10, 12, {{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}}, 1, 1, 0, 0},
        {"nothing but cash", 0, {}, 0, 0, 0, {}, 0, 0, 0, 0},
    };
    const auto expected = oracle(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // build adds to what it finds, so a shared book would carry balances from one case into
        // the next.
        Books books;
        build(books, cases[i]);
        EXPECT_EQ(scoresOf(PulseEngine::compute(books.db(), OperatorRole::owner, [] { return now; })), expected[i]) << cases[i].name;
    }
    // The figures the owner's book was made for.
    EXPECT_EQ(expected[0], (std::vector<std::optional<int>>{13, 63, 80, 50, 75, 75, 56}));
    // Without the bank's 7.5 and its weight: 37.2 / 0.7 = 53.14.
    EXPECT_EQ(expected[1].back(), 53);
}

TEST(PulseEngineTest, EachComponentSaysWhatItMeasuredInTheOrderItWasWorkedOut) {
    Books books;
    build(books, ownerBook);
    const PulseScore pulse = PulseEngine::compute(books.db(), OperatorRole::owner, [] { return now; });
    const auto percent = [](Code code, EngineMessageArg value) { return EngineMessage{code, {{QStringLiteral("percent"), value}}}; };
    // An applied weight is the base weight over the 0.8 measured: 0.2 / 0.8 = 0.25, 0.15 / 0.8 =
    // 0.1875. The message carries the measured figure, not the score: cash covers 25 % of the
    // bills, which scores 13. A component without a score has weight 0 and a reason in place of a
    // finding.
    const QList<PulseSubScore> expected{
        {C::liquidity, 13, 0.25, std::nullopt, percent(Code::pulseCashCoversPayables, std::int64_t{25})},
        {C::profitability, 63, 0.25, std::nullopt, percent(Code::pulseGrossMargin, 25.0)},
        {C::receivablesHealth, 80, 0.1875, std::nullopt, percent(Code::pulseReceivablesWithinTerms, std::int64_t{80})},
        {C::customerConcentration, 50, 0.0625, std::nullopt, percent(Code::pulseLargestCustomerShare, std::int64_t{60})},
        {C::inventoryHealth, 75, 0.125, std::nullopt,
         EngineMessage{Code::pulseNegativeStock, {{QStringLiteral("negative"), std::int64_t{3}}, {QStringLiteral("total"), std::int64_t{12}}}}},
        {C::bankReconciliation, 75, 0.125, std::nullopt,
         EngineMessage{Code::pulseStatementLinesMatched, {{QStringLiteral("matched"), std::int64_t{3}}, {QStringLiteral("total"), std::int64_t{4}}}}},
        {C::expenseControl, std::nullopt, 0, EngineMessage{Code::pulseExpenseNeedsBudget, {}}, std::nullopt},
        {C::payablesHealth, std::nullopt, 0, EngineMessage{Code::pulsePayablesNeedsTerms, {}}, std::nullopt},
    };
    EXPECT_EQ(pulse.subScores, expected);
    EXPECT_EQ(pulse.score, 56);
    EXPECT_EQ(pulse.excluded(), expected.mid(6));
}

TEST(PulseEngineTest, AViewerIsScoredOnWhatAViewerMaySee) {
    Books books;
    build(books, ownerBook);
    // What the role may not see is treated like something not measured: it leaves the total, and
    // its weight goes to the components that remain.
    const PulseScore pulse = PulseEngine::compute(books.db(), OperatorRole::viewer, [] { return now; });
    // (13 × 0.2 + 75 × 0.1 + 75 × 0.1) / 0.4 = 44.
    EXPECT_EQ(pulse.score, 44);
    QList<std::pair<PulseComponent, EngineMessage>> reasons;
    // The dereference relies on each excluded component carrying a reason.
    for (const PulseSubScore& s : pulse.excluded()) reasons << std::pair{s.component, *s.reason};
    EXPECT_EQ(reasons, (QList<std::pair<PulseComponent, EngineMessage>>{
                           {C::profitability, {Code::pulseProfitabilityNotVisible, {}}},
                           {C::receivablesHealth, {Code::pulseReceivablesNotVisible, {}}},
                           {C::customerConcentration, {Code::pulseCustomerBalancesNotVisible, {}}},
                           {C::expenseControl, {Code::pulseExpenseNeedsBudget, {}}},
                           {C::payablesHealth, {Code::pulsePayablesNeedsTerms, {}}},
                       }));
    // Excluded components keep their places in subScores, so inventory is still at index 4. The
    // weights are 0.2 / 0.4 and 0.1 / 0.4.
    EXPECT_DOUBLE_EQ(pulse.subScores[0].appliedWeight, 0.5);
    EXPECT_DOUBLE_EQ(pulse.subScores[4].appliedWeight, 0.25);
}

TEST(PulseEngineTest, NothingMeasurableGivesNoScoreAndEachReason) {
    Books books;
    // With no group marked as cash or bank, liquidity itself is unmeasured. Cash ledgers that
    // merely stand at zero would still score 50.
    books.db().customStatement(QStringLiteral("UPDATE ledger_groups SET is_cash_or_bank = 0"));
    const PulseScore pulse = PulseEngine::compute(books.db(), OperatorRole::owner, [] { return now; });
    EXPECT_FALSE(pulse.score);
    QList<EngineMessageCode> reasons;
    for (const PulseSubScore& s : pulse.excluded()) reasons << s.reason->code;
    EXPECT_EQ(reasons, (QList<EngineMessageCode>{Code::pulseNoCashLedgers, Code::pulseNothingSold, Code::pulseNothingOwed,
                                                 Code::pulseConcentrationNeedsTwoCustomers, Code::pulseNoStock,
                                                 Code::pulseNoStatementImported, Code::pulseExpenseNeedsBudget,
                                                 Code::pulsePayablesNeedsTerms}));
}

}  // namespace
