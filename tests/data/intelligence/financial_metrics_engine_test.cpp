/*
 * Checks the headline figures worked out from the books: cash, open and overdue bills on both
 * sides, and net profit. The tests post into a fresh company, ask an engine with a fixed clock for
 * a metric, then compare its value, sources, calculation message and confidence factors. Several
 * tests then change the books and ask again, to show which fact moves the confidence level.
 * Missing groundwork must give an unavailable metric rather than a zero, and a role without access
 * is refused or has the figure left out.
 */
#include "data/intelligence/financial_metrics_engine.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "finance_books.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Books = FinanceBooks;
using Code = EngineMessageCode;

// The hour matters: at 15:00 on day 200, a bill due at 23:00 the same day is still ahead by the
// clock, yet the tests count it as overdue.
const QDateTime now = Books::day(200, 15);

FinancialMetricsEngine engineOver(Books& books) {
    return FinancialMetricsEngine(books.db(), [] { return now; });
}

// The parameters run in a different order from the fields they fill, so that the message can be
// left out for a factor that is met.
ConfidenceFactor factor(const char* key, bool met, int weight, std::optional<EngineMessage> message = std::nullopt) {
    return {QString::fromLatin1(key), std::move(message), met, weight};
}

// Expected calculation message for a figure taken at the fixed clock; a call that passes its own
// moment has to carry that date instead.
EngineMessage dated(Code code) { return {code, {{QStringLiteral("date"), now}}}; }

TEST(FinancialMetricsEngineTest, CashIsTheClosingBalanceOfTheCashAndBankLedgers) {
    Books books;
    const auto bank = books.ledger(QStringLiteral("Al Rajhi current"), books.bankGroup);
    books.payIn(1'500'000, Books::day(10));
    // Moves money between two counted ledgers, so the total stays at 1,500,000 while the split
    // becomes 1,100,000 cash and 400,000 bank.
    books.transfer(VoucherType::contra, Books::day(20), bank, books.cash, 400'000);
    // After the moment asked about: not in the figure as at now, in the figure as at later.
    books.payIn(99, Books::day(201));

    const auto metric = engineOver(books).cashPosition(OperatorRole::viewer);
    EXPECT_EQ(metric.valueMinor, 1'500'000);
    // List equality includes order: the bank ledger comes first although its balance is the
    // smaller one.
    EXPECT_EQ(metric.sources, (QList<SourceReference>{{SourceKind::ledger, bank, QStringLiteral("Al Rajhi current"), 400'000},
                                                      {SourceKind::ledger, books.cash, QStringLiteral("Cash"), 1'100'000}}));
    EXPECT_EQ(metric.calculation, dated(Code::cashPositionCalculation));
    // Never checked against a statement: medium, with the reason.
    EXPECT_EQ(metric.confidence.level(), ConfidenceLevel::medium);
    EXPECT_EQ(metric.confidence.factors(),
              (QList<ConfidenceFactor>{factor("cash_ledgers_flagged", true, 3),
                                       factor("bank_reconciled", false, 1, EngineMessage{Code::bankNeverReconciled, {}})}));

    // With a statement line present, the unmet reconciliation factor no longer holds the level at
    // medium.
    books.statementLine(400'000, Books::day(21), std::nullopt);
    // The explicit moment overrides the clock, so the 99 paid in on day 201 now counts: 1,500,000
    // + 99.
    const auto later = engineOver(books).cashPosition(OperatorRole::viewer, Books::day(250));
    EXPECT_EQ(later.valueMinor, 1'500'099);
    EXPECT_EQ(later.confidence.level(), ConfidenceLevel::high);
    EXPECT_EQ(later.calculation, (EngineMessage{Code::cashPositionCalculation, {{QStringLiteral("date"), Books::day(250)}}}));
}

TEST(FinancialMetricsEngineTest, WithoutACashOrBankGroupTheCashCannotBeWorkedOut) {
    Books books;
    books.payIn(1'000, Books::day(10));
    // The money is still in the books; only the flag that marks groups as cash or bank is cleared,
    // so the result must be unavailable and not a balance of zero.
    books.db().customStatement(QStringLiteral("UPDATE ledger_groups SET is_cash_or_bank = 0"));
    const auto metric = engineOver(books).cashPosition(OperatorRole::owner);
    EXPECT_EQ(metric, FinancialMetric::unavailable(QStringLiteral("cash_position"), {Code::cashNoGroupFlagged, {}}));
}

TEST(FinancialMetricsEngineTest, OpenBillsSumWhatIsStillOwedAndABillDueTodayIsOverdue) {
    Books books;
    const auto noor = books.customer(QStringLiteral("Al Noor"));
    // This bill and the next one straddle midnight at the end of day 200, one hour apart, to pin
    // the overdue boundary to the calendar day.
    const auto dueToday = books.sale(noor, Books::day(150), 300'000, Books::day(200, 23));
    const auto dueTomorrow = books.sale(noor, Books::day(160), 200'000, Books::day(201, 0));
    const auto partlyPaid = books.sale(noor, Books::day(100), 500'000, Books::day(130));
    // The amount comes before the bill id here, the reverse of the order in
    // IntelligenceBooks::receipt.
    books.receipt(noor, Books::day(140), 150'000, partlyPaid.billId);
    const auto settled = books.sale(noor, Books::day(90), 80'000, Books::day(120));
    books.receipt(noor, Books::day(119), 80'000, settled.billId);
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    const auto owed = books.purchase(supplier, Books::day(170), 700'000, Books::day(230));

    const auto engine = engineOver(books);
    const auto receivables = engine.receivables(OperatorRole::viewer);
    // 300,000 + 200,000 + (500,000 - 150,000) = 850,000. The bill paid in full leaves nothing and
    // must not appear among the three sources.
    EXPECT_EQ(receivables.valueMinor, 850'000);
    EXPECT_EQ(receivables.sourceCount(), 3);
    EXPECT_EQ(receivables.calculation, dated(Code::receivablesCalculation));
    // Collected into a set so that this check does not depend on the order of the sources.
    QSet<std::int64_t> billIds;
    for (const auto& s : receivables.sources) billIds.insert(s.id);
    EXPECT_EQ(billIds, (QSet<std::int64_t>{dueToday.billId, dueTomorrow.billId, partlyPaid.billId}));

    const auto overdue = engine.overdueReceivables(OperatorRole::viewer);
    EXPECT_EQ(overdue.valueMinor, 300'000 + 350'000);
    for (const auto& s : overdue.sources) EXPECT_NE(s.id, dueTomorrow.billId);
    EXPECT_EQ(overdue.calculation, dated(Code::overdueReceivablesCalculation));

    const auto payables = engine.payables(OperatorRole::viewer);
    // What is owed to suppliers keeps its credit sign, so the figure and its source are negative.
    // B-5 is the fifth bill opened, after the four sales.
    EXPECT_EQ(payables.valueMinor, -700'000);
    EXPECT_EQ(payables.sources, (QList<SourceReference>{{SourceKind::bill, owed.billId, QStringLiteral("B-5"), -700'000}}));
    const auto overduePayables = engine.overduePayables(OperatorRole::viewer);
    // The only purchase falls due on day 230. Nothing overdue is a real zero with its calculation,
    // not an unavailable metric.
    EXPECT_EQ(overduePayables.valueMinor, 0);
    EXPECT_EQ(overduePayables.calculation, dated(Code::overduePayablesCalculation));
}

TEST(FinancialMetricsEngineTest, ConfidenceFollowsHowManyLedgersTrackBillsAndWhichBillsHaveDueDates) {
    Books books;
    // The cash ledger is an asset ledger too and keeps no bills.
    const auto message = [](Code code, std::vector<std::pair<const char*, std::int64_t>> args) {
        EngineMessage m{code, {}};
        for (const auto& [name, value] : args) m.args.emplace(QString::fromLatin1(name), value);
        return m;
    };
    const auto plain = books.customer(QStringLiteral("Walk-in"), false);
    books.sale(plain, Books::day(100), 10'000, Books::day(110));
    {
        const auto receivables = engineOver(books).receivables(OperatorRole::owner);
        EXPECT_EQ(receivables.confidence.level(), ConfidenceLevel::insufficientData);
        // The total of 2 is the cash ledger plus Walk-in, neither of which tracks bills.
        EXPECT_EQ(receivables.confidence.concerns().front(),
                  factor("billwise_coverage", false, 3, message(Code::noCustomerLedgersTrackBills, {{"total", 2}})));
        EXPECT_FALSE(receivables.isAvailable());
        // No supplier ledger at all.
        EXPECT_EQ(engineOver(books).payables(OperatorRole::owner).confidence.concerns().front(),
                  factor("billwise_coverage", false, 3, EngineMessage{Code::noSupplierLedgers, {}}));
    }

    const auto tracked = books.customer(QStringLiteral("Al Noor"));
    books.sale(tracked, Books::day(120), 20'000);  // no due date: aged from its bill date
    // One of three asset ledgers now tracks bills, which lifts receivables from insufficient data
    // to medium.
    const auto engine = engineOver(books);
    const auto receivables = engine.receivables(OperatorRole::owner);
    EXPECT_EQ(receivables.confidence.level(), ConfidenceLevel::medium);
    EXPECT_EQ(receivables.confidence.factors(),
              (QList<ConfidenceFactor>{factor("billwise_coverage", false, 2,
                                              message(Code::someCustomerLedgersTrackBills, {{"tracked", 1}, {"total", 3}}))}));
    const auto overdue = engine.overdueReceivables(OperatorRole::owner);
    // 10,000 due on day 110 plus 20,000 aged from day 120. The bill on the ledger that does not
    // track bills is included in the sum.
    EXPECT_EQ(overdue.valueMinor, 30'000);
    // Lower than the medium for receivables, because the missing due date adds a second unmet
    // factor that matters only when bills are aged.
    EXPECT_EQ(overdue.confidence.level(), ConfidenceLevel::low);
    EXPECT_EQ(overdue.confidence.factors().back(),
              factor("due_dates_present", false, 2, message(Code::undatedBillsAgedFromBillDate, {{"count", 1}})));

    // Switches on tracking for the cash ledger too, since it counts in the total; leaving it out
    // would keep coverage partial at two of three.
    books.db().customStatement(QStringLiteral("UPDATE ledgers SET maintain_bill_wise = 1 WHERE group_id IN (SELECT id FROM ledger_groups WHERE nature_type = 'asset')"));
    EXPECT_EQ(engineOver(books).receivables(OperatorRole::owner).confidence.level(), ConfidenceLevel::high);
}

TEST(FinancialMetricsEngineTest, NetProfitNeedsActivityInTheLastSixMonths) {
    {
        Books books;
        // Only long before the six months up to now (July 2025): nothing to report.
        books.transfer(VoucherType::sales, Books::day(10), books.cash, books.sales, 50'000);
        EXPECT_EQ(engineOver(books).netProfit(OperatorRole::accountant),
                  FinancialMetric::unavailable(QStringLiteral("net_profit"), {Code::noProfitToReport, {}}));
    }
    Books books;
    books.transfer(VoucherType::sales, Books::day(150), books.cash, books.sales, 90'000);
    books.transfer(VoucherType::payment, Books::day(190), books.purchases, books.cash, 30'000);
    const auto metric = engineOver(books).netProfit(OperatorRole::accountant);
    // 90,000 of sales less 30,000 of purchases. The two postings fall in different months, hence
    // the count of 2 in the message.
    EXPECT_EQ(metric.valueMinor, 60'000);
    EXPECT_EQ(metric.confidence.level(), ConfidenceLevel::medium);
    EXPECT_EQ(metric.confidence.factors(),
              (QList<ConfidenceFactor>{factor("posted_only", true, 1),
                                       factor("months_of_history", false, 2,
                                              EngineMessage{Code::fewMonthsOfActivity, {{QStringLiteral("months"), std::int64_t{2}}}})}));
    // Net profit names no individual ledgers or vouchers as its sources, unlike the cash and bill
    // figures.
    EXPECT_TRUE(metric.sources.isEmpty());
    EXPECT_EQ(metric.calculation, dated(Code::netProfitCalculation));

    // Falls between the two earlier dates and adds a third active month, which is enough for high
    // confidence.
    books.transfer(VoucherType::sales, Books::day(170), books.cash, books.sales, 10'000);
    EXPECT_EQ(engineOver(books).netProfit(OperatorRole::accountant).confidence.level(), ConfidenceLevel::high);
}

TEST(FinancialMetricsEngineTest, HeadlinesLeaveOutWhatTheRoleMayNotSee) {
    Books books;
    books.payIn(1'000, Books::day(190));
    // Gathers the keys in the order returned, so the comparisons below check the sequence of the
    // headlines as well as their presence.
    const auto keys = [&books](OperatorRole role) {
        QStringList found;
        for (const auto& metric : engineOver(books).headlines(role)) found << metric.key;
        return found;
    };
    const QStringList all{"cash_position", "receivables", "overdue_receivables", "payables", "overdue_payables", "net_profit"};
    // The viewer gets the first five; net profit, the last key, is dropped silently here, whereas
    // asking for it directly throws.
    EXPECT_EQ(keys(OperatorRole::viewer), all.mid(0, 5));
    EXPECT_EQ(keys(OperatorRole::accountant), all);
    EXPECT_EQ(keys(OperatorRole::owner), all);
    EXPECT_THROW(engineOver(books).netProfit(OperatorRole::viewer), IntelligenceAccessDenied);
}

}  // namespace
