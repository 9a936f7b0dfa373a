/*
 * Checks the price histories and price alerts that SupplierIntelligence draws from purchase
 * vouchers. buy writes the purchases, and the tests read them back through priceHistory and
 * priceAlerts, first on small books with known answers for thresholds, ranking, filtering and
 * access. The last test fills a pseudo-random book and compares the service with sqlite3 reading
 * the same file and with Python's fractions, so both programs must be runnable. The order of lines
 * given to buy is the order of entry, which matters wherever two purchases share a date.
 */
#include "data/intelligence/supplier_intelligence.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "finance_books.h"
#include "support/external_tool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace {

using Books = FinanceBooks;
using Code = EngineMessageCode;

// One purchase to be written by buy. The day sets its date, while its place in the list sets when
// it is entered; the two may disagree.
struct Line {
    int day;
    std::int64_t rate;
    std::int64_t quantity;
    // Setting it apart from rate and quantity lets a case move the line's worth across the alert
    // threshold without touching the price: 10 at 1100 can be worth 9999.
    std::int64_t amount = -1;  // -1: |quantity| × rate
};

// One voucher per line, all from one supplier for one item.
void buy(Books& books, std::int64_t supplier, std::int64_t item, const std::vector<Line>& lines) {
    for (const Line& l : lines) {
        const auto id = books.voucher(VoucherType::purchase, Books::day(l.day), supplier);
        // A correction with a negative quantity still gets a positive worth: -10 at 1500 is
        // written as 15000.
        books.stockLineWorth(id, item, l.quantity, l.rate, l.amount < 0 ? (l.quantity < 0 ? -l.quantity : l.quantity) * l.rate : l.amount);
    }
}

// Keeps the order in which the concerns are listed, so the comparisons below check that order as
// well.
QList<std::optional<EngineMessage>> concernsOf(const DataConfidence& confidence) {
    QList<std::optional<EngineMessage>> messages;
    for (const ConfidenceFactor& f : confidence.concerns()) messages << f.message;
    return messages;
}

// The fields after alerts are read only when an alert is expected; a case without one leaves them
// at their defaults.
struct AlertCase {
    const char* name;
    std::vector<Line> lines;
    bool alerts;
    // 1000 stands for 10.00 %.
    BigInt hundredthsOfPercent = 0;
    ConfidenceLevel level = ConfidenceLevel::low;
    QList<std::optional<EngineMessage>> concerns = {};
};

const EngineMessage single{Code::singleEarlierPurchase, {}};
const EngineMessage identical{Code::identicalEarlierRates, {}};

// An alert needs a latest rate at least 10 % above the average of the earlier purchases and a
// latest line worth at least 10000. The average is weighted by quantity and leaves the latest
// purchase out. Confidence falls with few earlier purchases and with identical earlier rates: four
// varied ones give high, four equal ones medium, two varied ones medium, two equal ones low.
TEST(SupplierIntelligenceTest, AlertsOnAMaterialRiseOverTheSuppliersEarlierAverage) {
    // Each threshold is met exactly or just missed: 1100 over 1000 is 10 % and alerts, 1099 does
    // not, though its line is worth 109,900. Earlier purchases at no cost average 0, over which no
    // rise can be worked out, so they give no alert.
    const AlertCase cases[] = {
        {"10.00 then 11.00 on a line worth 110.00", {{1, 1000, 10}, {2, 1100, 10, 11000}}, true, 1000, ConfidenceLevel::low, {single, identical}},
        {"the same on a line worth 99.99", {{1, 1000, 10}, {2, 1100, 10, 9999}}, false},
        {"a rise just under 10 %", {{1, 1000, 10}, {2, 1099, 100}}, false},
        {"four at 10.00, then 12.00", {{1, 1000, 5}, {2, 1000, 5}, {3, 1000, 5}, {4, 1000, 5}, {5, 1200, 10}}, true, 2000,
         ConfidenceLevel::medium, {identical}},
        {"varied earlier rates", {{1, 1000, 5}, {2, 1050, 5}, {3, 1000, 5}, {4, 1050, 5}, {5, 1200, 10}}, true,
         // 1200 over an average of 1025: 17.073…%
         1707, ConfidenceLevel::high, {}},
        {"two earlier purchases", {{1, 1000, 5}, {2, 1100, 5}, {3, 1300, 10}}, true,
         // 1300 over 1050: 23.809…%
         2381, ConfidenceLevel::medium, {EngineMessage{Code::fewEarlierPurchases, {{QStringLiteral("count"), std::int64_t{2}}}}}},
        {"a cheaper latest price", {{1, 1000, 10}, {2, 900, 20}}, false},
        {"bought once", {{1, 1000, 100}}, false},
        {"earlier purchases at no cost", {{1, 0, 10}, {2, 1000, 20}}, false},
        // The latest of two lines on one day is the one entered last; the other joins the average:
        // 12.00 over (10.00 + 15.00) / 2 is a fall, 15.00 over (10.00 + 12.00) / 2 a rise of 36.36 %.
        {"two purchases on the latest day, the dearer first", {{1, 1000, 10}, {3, 1500, 10}, {3, 1200, 10}}, false},
        {"two purchases on the latest day, the dearer last", {{1, 1000, 10}, {3, 1200, 10}, {3, 1500, 10}}, true, 3636,
         ConfidenceLevel::medium, {EngineMessage{Code::fewEarlierPurchases, {{QStringLiteral("count"), std::int64_t{2}}}}}},
        // Entered first, dated last: still the latest.
        {"the latest purchase entered first", {{9, 1300, 10}, {1, 1000, 10}, {2, 1000, 10}}, true, 3000, ConfidenceLevel::low,
         {EngineMessage{Code::fewEarlierPurchases, {{QStringLiteral("count"), std::int64_t{2}}}}, identical}},
        // A quantity stored negative (a correction) counts by its size.
        {"quantities by their size", {{1, 1000, -4}, {2, 1000, 4}, {3, 1000, 2}, {4, 1500, -10}}, true, 5000, ConfidenceLevel::medium,
         {identical}},
    };
    for (const AlertCase& c : cases) {
        // A new book for each case keeps the history of the supplier and item to that case's
        // lines.
        Books books;
        const auto supplier = books.supplier(QStringLiteral("Gulf Foods"));
        const auto item = books.stockItem(QStringLiteral("Rice 5kg"));
        buy(books, supplier, item, c.lines);
        const QList<PriceAlert> alerts = SupplierIntelligence(books.db()).priceAlerts(OperatorRole::accountant);
        // Stops the test on a wrong count, since the alert is taken with front() below.
        ASSERT_EQ(alerts.size(), c.alerts ? 1 : 0) << c.name;
        if (!c.alerts) continue;
        const PriceAlert& alert = alerts.front();
        EXPECT_EQ(alert.changeHundredthsOfPercent(), c.hundredthsOfPercent) << c.name;
        // The ratio is not rounded to hundredths of a percent, so it may differ from the expected
        // figure by half a unit, 0.00005. For 1200 over 1025 it is 0.170732 against 0.1707.
        EXPECT_NEAR(alert.changeRatio, c.hundredthsOfPercent.convert_to<double>() / 10000, 0.00005) << c.name;
        EXPECT_EQ(alert.confidence.level(), c.level) << c.name;
        EXPECT_EQ(concernsOf(alert.confidence), c.concerns) << c.name;
    }
}

// Three suppliers of rice, one of sugar; alerts come largest rise first with the other suppliers
// of the same item, and the cheapest of them may be dearer than the one alerting.
TEST(SupplierIntelligenceTest, AlertsRankByRiseAndNameTheCheapestOtherSupplier) {
    Books books;
    const auto gulf = books.supplier(QStringLiteral("Gulf Foods"));
    const auto najd = books.supplier(QStringLiteral("Najd Wholesale"));
    const auto hijaz = books.supplier(QStringLiteral("Hijaz Traders"));
    const auto rice = books.stockItem(QStringLiteral("Rice 5kg"));
    const auto sugar = books.stockItem(QStringLiteral("Sugar"));
    buy(books, gulf, rice, {{1, 1000, 10}, {20, 1100, 10}});   // +10 %
    // Equal rates mean no rise, so Najd raises no alert of its own and appears only as an
    // alternative to Gulf.
    buy(books, najd, rice, {{2, 1300, 10}, {3, 1300, 5}});     // average 13.00, dearer than Gulf
    // A single purchase has nothing earlier to be compared with, yet it is enough to make Hijaz an
    // alternative.
    buy(books, hijaz, rice, {{4, 1300, 15}});                  // the same average, met later
    buy(books, gulf, sugar, {{5, 500, 100}, {21, 750, 100}});  // +50 %, bought from Gulf only

    const QList<PriceAlert> alerts = SupplierIntelligence(books.db()).priceAlerts(OperatorRole::owner);
    ASSERT_EQ(alerts.size(), 2);
    // Sugar's rise of 250 over 500 puts it ahead of rice, although the rice supplier and item were
    // entered first.
    EXPECT_EQ(alerts[0].history.stockItemName, QStringLiteral("Sugar"));
    EXPECT_EQ(alerts[0].changeHundredthsOfPercent(), BigInt(5000));
    EXPECT_TRUE(alerts[0].alternatives.isEmpty());
    EXPECT_FALSE(alerts[0].cheapestAlternative().has_value());

    EXPECT_EQ(alerts[1].history.supplierName, QStringLiteral("Gulf Foods"));
    // The alerting supplier is not among its own alternatives.
    ASSERT_EQ(alerts[1].alternatives.size(), 2);
    const auto cheapest = alerts[1].cheapestAlternative();
    ASSERT_TRUE(cheapest.has_value());
    // Najd and Hijaz both average 13.00: the first in the list wins.
    EXPECT_EQ(cheapest->supplierName, QStringLiteral("Najd Wholesale"));
    // 13.00 is above the 11.00 Gulf now asks: the cheapest alternative is chosen among the others
    // only, and need not be a saving.
    EXPECT_EQ(cheapest->roundedWeightedAverageRate(), BigInt(1300));
}

TEST(SupplierIntelligenceTest, HistoriesKeepOnlyPostedPurchasesFromASupplier) {
    Books books;
    const auto gulf = books.supplier(QStringLiteral("Gulf Foods"));
    const auto rice = books.stockItem(QStringLiteral("Rice 5kg"));
    // Entered later but dated earlier; then a draft, a cancelled one, a cash purchase with no
    // party, a zero-quantity line, and a sale to the same ledger: none of those counts.
    buy(books, gulf, rice, {{30, 1200, 2}, {10, 1000, 4}});
    // The rates of the lines that must not count are chosen to show: a rate of 1 would pull the
    // minimum below 1000, and 1500 or 5000 would push the maximum above 1200.
    books.stockLine(books.voucher(VoucherType::purchase, Books::day(11), gulf, VoucherStatus::draft), rice, 1, 1);
    books.stockLine(books.voucher(VoucherType::purchase, Books::day(12), gulf, VoucherStatus::cancelled), rice, 1, 1);
    books.buyStock(rice, 9, 1, Books::day(13));
    books.stockLine(books.voucher(VoucherType::purchase, Books::day(14), gulf), rice, 0, 1500);
    books.stockLine(books.voucher(VoucherType::sales, Books::day(15), gulf), rice, -1, 5000);
    // A ledger deleted under its lines: the history names it by its id.
    const auto gone = books.supplier(QStringLiteral("Gone"));
    buy(books, gone, rice, {{16, 900, 1}});
    // With foreign keys enforced, SQLite would refuse to delete a ledger that a voucher still
    // references.
    books.db().customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    books.db().customStatement(QStringLiteral("DELETE FROM ledgers WHERE id = ?"), {gone});

    const QList<SupplierItemPrice> histories = SupplierIntelligence(books.db()).priceHistory(OperatorRole::accountant);
    ASSERT_EQ(histories.size(), 2);
    const SupplierItemPrice& h = histories[0];
    EXPECT_EQ(h.supplierName, QStringLiteral("Gulf Foods"));
    EXPECT_EQ(h.stockItemName, QStringLiteral("Rice 5kg"));
    ASSERT_EQ(h.purchaseCount(), 2);
    // The observations run by date, not by entry: the purchase of day 10 was written second and
    // comes first.
    EXPECT_EQ(h.observations[0].date, Books::day(10));
    EXPECT_EQ(h.observations[1].rateMinor, BigInt(1200));
    EXPECT_EQ(h.totalQuantityMinor(), BigInt(6));
    EXPECT_EQ(h.minimumRateMinor(), BigInt(1000));
    EXPECT_EQ(h.maximumRateMinor(), BigInt(1200));
    EXPECT_EQ(h.latest()->date, Books::day(30));
    // Only the purchase of day 10 is earlier than the latest, so the average is its own rate. Over
    // both purchases it would be (4 × 1000 + 2 × 1200) / 6 = 1066.67.
    EXPECT_DOUBLE_EQ(*h.priorWeightedAverageRate(), 1000.0);
    EXPECT_EQ(histories[1].supplierName, u'#' + QString::number(gone));
}

TEST(SupplierIntelligenceTest, ARoleWithoutCounterpartyRiskIsRefusedBeforeAnythingIsRead) {
    Books books;
    // With the table renamed, a query on vouchers would fail with an error of its own. Getting
    // IntelligenceAccessDenied instead shows that the role is checked first.
    books.db().customStatement(QStringLiteral("ALTER TABLE vouchers RENAME TO vouchers_hidden"));
    const SupplierIntelligence service(books.db());
    EXPECT_THROW(service.priceHistory(OperatorRole::viewer), IntelligenceAccessDenied);
    EXPECT_THROW(service.priceAlerts(OperatorRole::viewer), IntelligenceAccessDenied);
}

TEST(SupplierIntelligenceTest, AnEmptyBookHasNoHistoryAndNoAlert) {
    Books books;
    // A purchase without a supplier belongs to no history, so the book counts as empty here
    // although it holds a voucher.
    books.buyStock(books.stockItem(QStringLiteral("Cash only")), 1, 100, Books::day(1));
    EXPECT_TRUE(SupplierIntelligence(books.db()).priceHistory(OperatorRole::owner).isEmpty());
    EXPECT_TRUE(SupplierIntelligence(books.db()).priceAlerts(OperatorRole::owner).isEmpty());
}

// A book of many purchases: the sums per supplier and item agree with sqlite3 reading the same
// file, and the averages and rises with Python's exact fractions rounded halves away from zero.
TEST(SupplierIntelligenceTest, SumsAgreeWithSqliteAndRatiosWithExactFractions) {
    Books books;
    std::vector<std::int64_t> suppliers;
    std::vector<std::int64_t> items;
    for (int i = 0; i < 4; ++i) suppliers.push_back(books.supplier(QStringLiteral("Supplier %1").arg(i)));
    for (int i = 0; i < 5; ++i) items.push_back(books.stockItem(QStringLiteral("Item %1").arg(i)));
    std::uint32_t seed = 12345;
    // A linear congruential generator, whose unsigned arithmetic wraps by definition, so the fixed
    // seed gives the same book on each platform. The shift drops the lowest bits, which repeat
    // after very short cycles.
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int n = 0; n < 160; ++n) {
        // The draws are taken in separate statements so that their order is fixed; as arguments of
        // one call they could be evaluated in a different order, and the book would change with
        // the compiler.
        const auto supplier = suppliers[next(4)];
        const auto item = items[next(5)];
        const std::int64_t rate = 900 + static_cast<std::int64_t>(next(700));
        const std::int64_t quantity = 1 + static_cast<std::int64_t>(next(23));
        // Several lines share a day so that ties are exercised.
        buy(books, supplier, item, {{static_cast<int>(next(40)), rate, quantity}});
    }
    const QList<SupplierItemPrice> histories = SupplierIntelligence(books.db()).priceHistory(OperatorRole::owner);
    // There are 20 possible pairs of supplier and item; a book that reached only a few would prove
    // little.
    ASSERT_GE(histories.size(), 15);

    // The query repeats the service's filters in plain SQL: posted purchases with a party and a
    // quantity other than zero. It runs in another process, so the purchases must already be
    // committed to the file.
    const ToolResult sums = runTool(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-json"), books.db().filePath(),
         QStringLiteral("SELECT v.party_ledger_id AS s, l.stock_item_id AS i, COUNT(*) AS n, SUM(ABS(l.quantity_minor)) AS q,"
                        " SUM(l.rate_minor * ABS(l.quantity_minor)) AS rq, MIN(l.rate_minor) AS lo, MAX(l.rate_minor) AS hi"
                        " FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id"
                        " WHERE v.status = 'posted' AND v.voucher_type = 'purchase' AND v.party_ledger_id IS NOT NULL"
                        " AND l.quantity_minor <> 0 GROUP BY 1, 2")});
    ASSERT_EQ(sums.exitCode, 0) << sums.err.toStdString();
    std::map<std::pair<std::int64_t, std::int64_t>, QJsonObject> byPair;
    for (const QJsonValue& row : QJsonDocument::fromJson(sums.out).array()) {
        const QJsonObject o = row.toObject();
        byPair[{o[QStringLiteral("s")].toInteger(), o[QStringLiteral("i")].toInteger()}] = o;
    }
    // Equal counts here, and at() below throwing on an unknown pair, together show that both sides
    // found the same pairs.
    ASSERT_EQ(byPair.size(), static_cast<std::size_t>(histories.size()));
    QJsonArray input;
    for (const SupplierItemPrice& h : histories) {
        const QJsonObject o = byPair.at({h.supplierLedgerId, h.stockItemId});
        EXPECT_EQ(h.purchaseCount(), o[QStringLiteral("n")].toInteger());
        EXPECT_EQ(h.totalQuantityMinor(), BigInt(o[QStringLiteral("q")].toInteger()));
        EXPECT_EQ(h.rateQuantitySumMinor(), BigInt(o[QStringLiteral("rq")].toInteger()));
        EXPECT_EQ(h.minimumRateMinor(), BigInt(o[QStringLiteral("lo")].toInteger()));
        EXPECT_EQ(h.maximumRateMinor(), BigInt(o[QStringLiteral("hi")].toInteger()));
        QJsonArray lines;
        for (const PurchaseObservation& p : h.observations) {
            // The script reads these four by position: date, rate, quantity, amount. The lines
            // keep the service's order, and the script takes the highest index among equal dates
            // as the latest.
            lines.append(QJsonArray{p.date.toSecsSinceEpoch(), p.rateMinor.convert_to<qint64>(), p.quantityMinor.convert_to<qint64>(),
                                    p.amountMinor.convert_to<qint64>()});
        }
        input.append(lines);
    }
    // The oracle picks the latest purchase itself (the last of the latest date, in the order
    // sqlite3 keeps the lines) and decides the alert from the exact fractions.
    const char* script = R"(
import json, sys
from fractions import Fraction as F
def away(x):
    q = (abs(x.numerator) * 2 + x.denominator) // (2 * x.denominator)
    return q if x >= 0 else -q
out = []
for lines in json.load(sys.stdin):
    avg = away(F(sum(r * abs(q) for _, r, q, _ in lines), sum(abs(q) for _, _, q, _ in lines)))
    last = max(range(len(lines)), key=lambda i: (lines[i][0], i))
    rest = [l for i, l in enumerate(lines) if i != last]
    prior = F(sum(r * abs(q) for _, r, q, _ in rest), sum(abs(q) for _, _, q, _ in rest)) if rest else None
    rise = None
    if prior:
        ratio = (lines[last][1] - prior) / prior
        if ratio >= F(1, 10) and abs(lines[last][3]) >= 10000:
            rise = away(ratio * 10000)
    out.append([avg, None if prior is None else away(prior), rise])
print(json.dumps(out))
)";
    // away rounds without leaving whole numbers: it doubles the numerator, adds the denominator
    // and divides by twice the denominator. For 25/2 that is (50 + 2) // 4 = 13, and -25/2 gives
    // -13.
    const ToolResult oracle = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)},
                                      QJsonDocument(input).toJson(QJsonDocument::Compact));
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(oracle.out).array();
    ASSERT_EQ(expected.size(), histories.size());
    const QList<PriceAlert> alerts = SupplierIntelligence(books.db()).priceAlerts(OperatorRole::owner);
    std::map<std::pair<std::int64_t, std::int64_t>, BigInt> rises;
    for (const PriceAlert& a : alerts) rises[{a.history.supplierLedgerId, a.history.stockItemId}] = a.changeHundredthsOfPercent();
    int expectedAlerts = 0;
    for (qsizetype i = 0; i < histories.size(); ++i) {
        const SupplierItemPrice& h = histories[i];
        const QJsonArray e = expected[i].toArray();
        const std::string name = (h.supplierName + u'/' + h.stockItemName).toStdString();
        EXPECT_EQ(h.roundedWeightedAverageRate(), BigInt(e[0].toInteger())) << name;
        // Null means the pair was bought once, so there is no earlier average.
        if (e[1].isNull()) {
            EXPECT_FALSE(h.roundedPriorWeightedAverageRate().has_value()) << name;
        } else {
            EXPECT_EQ(h.roundedPriorWeightedAverageRate(), BigInt(e[1].toInteger())) << name;
        }
        const auto found = rises.find({h.supplierLedgerId, h.stockItemId});
        // A null rise stands for no earlier purchase, an average of zero, a rise under 10 % or a
        // line worth under 10000. The service must then give no alert for the pair.
        if (e[2].isNull()) {
            EXPECT_EQ(found, rises.end()) << name;
        } else {
            ++expectedAlerts;
            // Must stop the test, because the iterator is dereferenced next.
            ASSERT_NE(found, rises.end()) << name;
            EXPECT_EQ(found->second, BigInt(e[2].toInteger())) << name;
        }
    }
    // Without this the loop could pass on a book where neither side finds an alert.
    EXPECT_GT(expectedAlerts, 0) << "the book should raise some alerts";
    // Neighbours may be equal; the order of ties is left open.
    for (qsizetype i = 1; i < alerts.size(); ++i) EXPECT_GE(alerts[i - 1].changeRatio, alerts[i].changeRatio);
}

}  // namespace
