/*
 * Checks where the cash forecast places money that is still to come in or go out. Each database
 * test posts sales, receipts, purchases or recurring templates into fresh books, runs the engine
 * on a fixed clock and compares the dated lines, the concerns or the day the cash runs short.
 * Customers are shifted by a delay drawn from how they paid before, which depends on the scenario;
 * suppliers are taken on their due dates. The last test feeds a forecast to the scenario
 * simulator.
 */
#include "data/intelligence/cash_forecast_engine.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "data/intelligence/scenario_simulator.h"
#include "finance_books.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Books = FinanceBooks;
using Code = EngineMessageCode;
using S = ForecastScenario;

// The engine's clock is fixed to this moment, and expected days are counted from it. Postings on
// book days below 100 therefore lie in the past.
const QDateTime now = Books::day(100, 15);

// Adds whole days of 86,400 seconds, the same unit `linesOf` divides by, so a bill due
// `inDays(10)` comes back as day 10 exactly.
QDateTime inDays(std::int64_t days) { return now.addSecs(days * 86400); }

// Settled bills of the customer, each paid the given number of days after its due date.
void settledHistory(Books& books, std::int64_t customer, const std::vector<int>& daysLate) {
    // Bills fall due on days 20, 25, 30 and so on, each sold ten days before. With {3, 4, 8} they
    // are paid on days 23, 29 and 38. Each receipt covers its bill in full, so the history leaves
    // nothing open to appear in the forecast.
    int due = 20;
    for (const int late : daysLate) {
        const auto bill = books.sale(customer, Books::day(due - 10, 15), 1'000, Books::day(due, 15));
        books.receipt(customer, Books::day(due + late, 15), 1'000, bill.billId);
        due += 5;
    }
}

// Brings the cash to the given figure with the owner's money.
void cashAt(Books& books, std::int64_t target) {
    const auto rows = books.db().customSelect(QStringLiteral("SELECT current_balance_minor FROM ledgers WHERE id = ?"), {books.cash});
    const std::int64_t balance = rows.front().at(0).integer();
    // Only the difference is paid in, because earlier receipts may already have moved the balance.
    // Call this after the other cash postings, or they will push the figure off its target.
    if (balance != target) books.payIn(target - balance, Books::day(99));
}

CashForecast forecastOf(Books& books, S scenario, OperatorRole role = OperatorRole::accountant) {
    return CashForecastEngine(books.db(), [] { return now; }).forecast(role, scenario);
}

struct Placed {
    // Kept as a fraction so that a line placed at another time of day shows up as a mismatch
    // instead of being cut to the same whole day.
    double day;  // from now
    std::int64_t amount;
    bool estimated;

    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) { return out << "{day " << p.day << ", " << p.amount << ", " << p.estimated << "}"; }

// Picks one party's lines by label and keeps the forecast's own order, which the comparisons rely
// on. No line at all gives an empty list, the expected result for money left out of a scenario.
std::vector<Placed> linesOf(const CashForecast& forecast, const QString& label) {
    std::vector<Placed> placed;
    for (const ForecastLine& line : forecast.lines) {
        if (line.label != label) continue;
        placed.push_back({static_cast<double>(now.secsTo(line.date)) / 86400, line.amountMinor.convert_to<std::int64_t>(), line.timingEstimated});
    }
    return placed;
}

TEST(CashForecastEngineTest, CustomersArePlacedByHowTheyPayInEachScenario) {
    Books books;
    const auto prompt = books.customer(QStringLiteral("Pays 3, 4 and 8 days late"));
    // Three settled bills average (3 + 4 + 8) / 3 = 5 days late and reach 8 at worst. A bill due
    // on day 10 is therefore expected on day 15 and, conservatively, on day 18.
    settledHistory(books, prompt, {3, 4, 8});
    books.sale(prompt, Books::day(95), 100'000, inDays(10));
    const auto fresh = books.customer(QStringLiteral("No history"));
    books.sale(fresh, Books::day(95), 200'000, inDays(10));
    books.sale(fresh, Books::day(96), 50'000, inDays(70));
    const auto late = books.customer(QStringLiteral("Overdue"));
    // Already 20 days past due. Without a delay it is placed today, not in the past; with the
    // conservative 30 days it lands on day -20 + 30 = 10.
    books.sale(late, Books::day(60), 70'000, inDays(-20));
    const auto onAccount = books.customer(QStringLiteral("Balance without bills"));
    books.transfer(VoucherType::journal, Books::day(50), onAccount, books.sales, 9'000);
    const auto undated = books.customer(QStringLiteral("Undated"));
    books.sale(undated, Books::day(90), 4'000);
    // An early payer's lateness counts as none.
    const auto early = books.customer(QStringLiteral("Early"));
    settledHistory(books, early, {-5, -2});
    books.sale(early, Books::day(97), 1'000, inDays(1));

    // The label is also the customer's name, which `linesOf` searches for, so the two texts must
    // stay identical.
    struct Case {
        const char* label;
        std::vector<Placed> optimistic;
        std::vector<Placed> expected;
        std::vector<Placed> conservative;
    };
    const std::vector<Case> cases{
        {"Pays 3, 4 and 8 days late", {{10, 100'000, true}}, {{15, 100'000, true}}, {{18, 100'000, true}}},
        // Without history: no delay when expected, 30 days when conservative, which takes the
        // bill due in 70 days past the horizon.
        {"No history", {{10, 200'000, true}, {70, 50'000, true}}, {{10, 200'000, true}, {70, 50'000, true}}, {{40, 200'000, true}}},
        {"Overdue", {{0, 70'000, true}}, {{0, 70'000, true}}, {{10, 70'000, true}}},
        // A balance beyond the bills is placed at the horizon only when there is no delay.
        {"Balance without bills", {{90, 9'000, true}}, {{90, 9'000, true}}, {}},
        {"Undated", {{90, 4'000, true}}, {{90, 4'000, true}}, {}},
        {"Early", {{1, 1'000, true}}, {{1, 1'000, true}}, {{1, 1'000, true}}},
    };
    const CashForecast optimistic = forecastOf(books, S::optimistic);
    const CashForecast expected = forecastOf(books, S::expected);
    const CashForecast conservative = forecastOf(books, S::conservative);
    for (const Case& c : cases) {
        const QString label = QString::fromLatin1(c.label);
        EXPECT_EQ(linesOf(optimistic, label), c.optimistic) << c.label << " optimistic";
        EXPECT_EQ(linesOf(expected, label), c.expected) << c.label << " expected";
        EXPECT_EQ(linesOf(conservative, label), c.conservative) << c.label << " conservative";
    }

    // The undated bill is a concern in every scenario; two of six customers have no history.
    for (const CashForecast* forecast : {&optimistic, &conservative}) {
        // Only two of the six customers have settled bills, so four count as without history. The
        // unmet weights 1 + 2 + 1 = 4 bring the level down to low.
        EXPECT_EQ(forecast->confidence.concerns(),
                  (QList<ConfidenceFactor>{
                      {QStringLiteral("bank_reconciled"), EngineMessage{Code::bankNeverReconciled, {}}, false, 1},
                      {QStringLiteral("payment_history"),
                       EngineMessage{Code::customersWithoutPaymentHistory,
                                     {{QStringLiteral("without"), std::int64_t{4}}, {QStringLiteral("total"), std::int64_t{6}}}},
                       false, 2},
                      {QStringLiteral("due_dates"), EngineMessage{Code::undatedBillsNotPlaced, {{QStringLiteral("count"), std::int64_t{1}}}},
                       false, 1}}));
        EXPECT_EQ(forecast->confidence.level(), ConfidenceLevel::low);
    }
    EXPECT_EQ(conservative.assumptions,
              (QList<EngineMessage>{{Code::assumeConservative, {{QStringLiteral("days"), std::int64_t{30}}}},
                                    {Code::assumeSupplierBillsOnDueDate, {}},
                                    {Code::assumeUninvoicedOrdersExcluded, {}}}));
    EXPECT_EQ(optimistic.assumptions.front(), (EngineMessage{Code::assumeOptimistic, {}}));
    EXPECT_EQ(expected.assumptions.front(), (EngineMessage{Code::assumeExpected, {}}));
}

TEST(CashForecastEngineTest, DelaysAreHeldToAYear) {
    // Makes a history from days late alone; an empty value stands for a settled bill that had no
    // due date.
    const auto history = [](std::vector<std::optional<std::int64_t>> late) {
        QList<SettledBill> bills;
        for (const auto& days : late) bills << SettledBill{now, days, false};
        return bills;
    };
    struct Case {
        const char* name;
        QList<SettledBill> history;
        std::int64_t optimistic;
        std::int64_t expected;
        std::int64_t conservative;
    };
    // The expected delay is the average rounded up to a whole day, kept between 0 and 365. Undated
    // settlements do not count: 52 days over five bills give 10.4 and so 11, where dividing by six
    // would give 9. A history with nothing but undated bills is treated like no history, and an
    // average of -0.5 stays at 0.
    const std::vector<Case> cases{
        {"no history", {}, 0, 0, 30},
        {"only undated settlements", history({std::nullopt, std::nullopt}), 0, 0, 30},
        {"10.4 days late on average", history({10, 10, 10, 11, 11, std::nullopt}), 0, 11, 11},
        {"exactly 5 days", history({3, 4, 8}), 0, 5, 8},
        {"early payers", history({-4, -1}), 0, 0, 0},
        {"half a day early on average", history({0, -1}), 0, 0, 0},
        {"a year and more", history({400, 500}), 0, 365, 365},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CashForecastEngine::delayFor(S::optimistic, c.history), c.optimistic) << c.name;
        EXPECT_EQ(CashForecastEngine::delayFor(S::expected, c.history), c.expected) << c.name;
        EXPECT_EQ(CashForecastEngine::delayFor(S::conservative, c.history), c.conservative) << c.name;
    }
}

TEST(CashForecastEngineTest, CreditSettlesTheOldestBillsFirst) {
    Books books;
    const auto customer = books.customer(QStringLiteral("Al Noor"));
    books.sale(customer, Books::day(60), 200, inDays(5));
    books.sale(customer, Books::day(80), 500, inDays(20));
    books.receipt(customer, Books::day(90), 300);  // on account, set against no bill
    // The 300 on account clears the bill of 200 and takes 100 off the next, leaving 400 on day 20.
    // The optimistic scenario adds no delay, so the due dates show unchanged.
    EXPECT_EQ(linesOf(forecastOf(books, S::optimistic), QStringLiteral("Al Noor")), (std::vector<Placed>{{20, 400, true}}));

    // A credit note kept as a bill of its own is credit too.
    const auto other = books.customer(QStringLiteral("Gulf"));
    books.sale(other, Books::day(61), 700, inDays(3));
    books.sale(other, Books::day(62), 300, inDays(4));
    const auto note = books.transfer(VoucherType::creditNote, Books::day(90), books.sales, other, 800, other);
    books.bill(other, note, Books::day(90), -800, std::nullopt);
    // The credit of 800 uses up the 700 bill and takes 100 off the 300, so 200 remains on day 4.
    EXPECT_EQ(linesOf(forecastOf(books, S::optimistic), QStringLiteral("Gulf")), (std::vector<Placed>{{4, 200, true}}));
}

TEST(CashForecastEngineTest, SuppliersArePaidOnTheirDueDates) {
    Books books;
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    books.purchase(supplier, Books::day(90), 60'000, inDays(5));
    books.purchase(supplier, Books::day(91), 7'000);
    // One day past the 90-day horizon, so this bill must not appear among the lines below.
    books.purchase(supplier, Books::day(92), 1'000, inDays(91));
    // Owed beyond its bills: an opening balance with no bill behind it.
    books.transfer(VoucherType::journal, Books::day(93), books.purchases, supplier, 2'500);
    // The undated bill is aged from its bill date, so it is the oldest. An advance to a supplier
    // spends itself on the oldest bill.
    const auto advanced = books.supplier(QStringLiteral("Paid ahead"));
    books.purchase(advanced, Books::day(90), 3'000, inDays(8));
    books.payment(advanced, Books::day(95), 1'000);

    const CashForecast forecast = forecastOf(books, S::expected);
    // The supplier is owed 70'500 and its bills add up to 68'000; the 2'500 beyond them goes to
    // the horizon as an estimate. The undated bill falls back on its bill date, which has passed,
    // so it is placed today. Bills count as certain in timing, unlike those of customers.
    EXPECT_EQ(linesOf(forecast, QStringLiteral("Gulf Supplies")),
              (std::vector<Placed>{{90, -2'500, true}, {0, -7'000, false}, {5, -60'000, false}}));
    EXPECT_EQ(linesOf(forecast, QStringLiteral("Paid ahead")), (std::vector<Placed>{{8, -2'000, false}}));
    EXPECT_EQ(forecast.confidence.concerns().back().key, QStringLiteral("due_dates"));
}

TEST(CashForecastEngineTest, RecurringTemplatesThatMoveCashAreIncluded) {
    Books books;
    const auto rent = books.db().recurringVoucherTemplates().insert(
        RecurringVoucherTemplatesCompanion::insert(QStringLiteral("Shop rent"), VoucherType::payment, RecurrenceFrequency::monthly, inDays(-3)));
    books.db().recurringVoucherTemplateLines().insert(RecurringVoucherTemplateLinesCompanion::insert(rent, books.purchases, 200'000, books.currency()));
    books.db().recurringVoucherTemplateLines().insert(RecurringVoucherTemplateLinesCompanion::insert(rent, books.cash, -200'000, books.currency()));
    // Neither leg of this template touches cash, so it must add nothing to the forecast even
    // though it is active and due tomorrow.
    const auto accrual = books.db().recurringVoucherTemplates().insert(
        RecurringVoucherTemplatesCompanion::insert(QStringLiteral("Accrual"), VoucherType::journal, RecurrenceFrequency::weekly, inDays(1)));
    books.db().recurringVoucherTemplateLines().insert(RecurringVoucherTemplateLinesCompanion::insert(accrual, books.purchases, 5'000, books.currency()));
    books.db().recurringVoucherTemplateLines().insert(RecurringVoucherTemplateLinesCompanion::insert(accrual, books.capital, -5'000, books.currency()));
    auto paused = RecurringVoucherTemplatesCompanion::insert(QStringLiteral("Paused"), VoucherType::payment, RecurrenceFrequency::weekly, inDays(1));
    paused.isActive = false;
    const auto pausedId = books.db().recurringVoucherTemplates().insert(paused);
    // A cash leg of -1 is enough to reveal the template if inactive ones were ever included.
    books.db().recurringVoucherTemplateLines().insert(RecurringVoucherTemplateLinesCompanion::insert(pausedId, books.cash, -1, books.currency()));

    const CashForecast forecast = forecastOf(books, S::optimistic);
    // Due three days ago: one line today, then on the 8th of each month at midnight while within 90 days.
    std::vector<QDateTime> dates;
    // Every line must belong to the rent, so a line from either of the other templates fails here.
    for (const ForecastLine& line : forecast.lines) {
        EXPECT_EQ(line.label, QStringLiteral("Shop rent"));
        EXPECT_EQ(line.amountMinor, -200'000);
        EXPECT_FALSE(line.timingEstimated);
        EXPECT_EQ(line.source, (SourceReference{SourceKind::voucher, rent, QStringLiteral("Shop rent"), -200'000}));
        dates.push_back(line.date);
    }
    // The overdue turn moves to now, but later ones keep the template's own day of the month. The
    // horizon ends on 10 July, which lets 8 July in and leaves 8 August out.
    EXPECT_EQ(dates, (std::vector<QDateTime>{now, QDateTime(QDate(2025, 5, 8), QTime(0, 0)), QDateTime(QDate(2025, 6, 8), QTime(0, 0)),
                                             QDateTime(QDate(2025, 7, 8), QTime(0, 0))}));
    // Counts the four payments placed, not the single template behind them.
    EXPECT_EQ(forecast.assumptions[2], (EngineMessage{Code::assumeRecurringIncluded, {{QStringLiteral("count"), std::int64_t{4}}}}));
}

TEST(CashForecastEngineTest, WithoutCashLedgersTheOpeningIsZeroAndNothingIsTrusted) {
    Books books;
    books.payIn(5'000, Books::day(10));
    // With the flag cleared on all groups no ledger counts as cash, so the 5'000 just paid in must
    // not show in the opening figure.
    books.db().customStatement(QStringLiteral("UPDATE ledger_groups SET is_cash_or_bank = 0"));
    const CashForecast forecast = forecastOf(books, S::expected);
    EXPECT_EQ(forecast.openingCashMinor, 0);
    EXPECT_TRUE(forecast.lines.isEmpty());
    EXPECT_EQ(forecast.confidence.level(), ConfidenceLevel::insufficientData);
    EXPECT_EQ(forecast.asOf, now);
    // A viewer gets an exception and not an empty forecast, which could be mistaken for books
    // without cash.
    EXPECT_THROW(forecastOf(books, S::expected, OperatorRole::viewer), IntelligenceAccessDenied);
}

TEST(CashForecastEngineTest, EachScenarioCrossesZeroOnTheDayWorkedOutByHand) {
    Books books;
    const auto late = books.customer(QStringLiteral("Late"));
    settledHistory(books, late, {10, 10, 10, 11, 11});  // 10.4 days on average, 11 at worst
    books.sale(late, Books::day(90), 800'000, inDays(3));
    const auto punctual = books.customer(QStringLiteral("Punctual"));
    settledHistory(books, punctual, {0, 0});
    books.sale(punctual, Books::day(90), 300'000, inDays(10));
    const auto fresh = books.customer(QStringLiteral("New"));
    books.sale(fresh, Books::day(90), 200'000, inDays(2));
    books.purchase(books.supplier(QStringLiteral("S1")), Books::day(90), 1'100'000, inDays(5));
    books.purchase(books.supplier(QStringLiteral("S2")), Books::day(90), 500'000, inDays(12));
    books.purchase(books.supplier(QStringLiteral("S3")), Books::day(90), 800'000, inDays(25));
    // Comes last, since the settled histories above have already posted receipts.
    cashAt(books, 1'000'000);

    // Optimistic: +200k on day 2, +800k on 3, −1.1M on 5, +300k on 10, −500k on 12, −800k on 25.
    // Expected: the late customer on day 14. Conservative: the new customer on day 32 as well.
    struct Case {
        S scenario;
        int day;
    };
    // Optimistic, in thousands: 1,000 + 200 + 800 - 1,100 + 300 - 500 - 800 = -100 on day 25.
    // Expected: the 800 waits until day 14, so 1,000 + 200 - 1,100 + 300 - 500 = -100 on day 12.
    // Conservative: nothing arrives before the first supplier, so 1,000 - 1,100 = -100 on day 5.
    // All three end at the same figure, and only the day tells them apart.
    for (const Case& c : {Case{S::optimistic, 25}, Case{S::expected, 12}, Case{S::conservative, 5}}) {
        const CashForecast forecast = forecastOf(books, c.scenario);
        EXPECT_EQ(forecast.openingCashMinor, 1'000'000);
        const auto shortfall = forecast.shortfall(0);
        // Fatal, because the optional is dereferenced on the next lines.
        ASSERT_TRUE(shortfall) << enumName(c.scenario).toStdString();
        EXPECT_EQ(shortfall->date, inDays(c.day)) << enumName(c.scenario).toStdString();
        EXPECT_EQ(shortfall->projectedBalanceMinor, -100'000) << enumName(c.scenario).toStdString();
    }

    // Half as much again from every customer: the 30-day balance moves by exactly half of what
    // they pay within 30 days, and the expected shortfall is gone.
    const CashForecast expected = forecastOf(books, S::expected);
    const ScenarioResult what = ScenarioSimulator::run({InflowScaleAdjustment{1.5}}, expected);
    EXPECT_EQ(what.baselineAt(), 1'000'000 + 1'300'000 - 2'400'000);
    // Customers pay 1,300,000 within 30 days and half of that is 650,000; supplier payments are
    // not scaled. The lowest point is then day 12, in thousands: 1,000 + 300 - 1,100 + 450 - 500 =
    // 150, still above zero.
    EXPECT_EQ(what.differenceAt(), 650'000);
    EXPECT_FALSE(what.scenario.shortfall(0));
}

}  // namespace
