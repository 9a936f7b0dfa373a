/*
 * Checks the insight rules by writing vouchers, stock movements, balances and audit rows into a
 * real company file and evaluating the feed at a fixed moment. Ledger balances and stock on hand
 * are set apart from the postings, so a case for a rule that weighs one against the other has to
 * supply both. Most tests put figures just inside and just outside a limit; others compare the
 * feed with a plain ordered query, with the rules run singly, or with figures worked out by
 * Python. Expected lists are compared in order, so they fix the ranking as well as the content.
 */
#include "data/insights/insights_engine.h"

#include "data/db/sql/sql_errors.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/books_fixture.h"
#include "support/external_tool.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// Now is 2025-06-15 10:00 local time; the open year began on 1 January 2025.
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 0));

// Fractions count: 1.5 days is 129,600,000 milliseconds, which gives 13 June at 22:00. A negative
// argument gives a time after now.
QDateTime daysAgo(double days) { return kNow.addMSecs(-qint64(days * 86'400'000)); }

// Feed order and repeats are kept, so comparing the result with a list also checks the ranking.
QStringList ids(const std::vector<Insight>& insights) {
    QStringList list;
    for (const Insight& i : insights) list << i.id;
    return list;
}

std::vector<InsightKind> kinds(const std::vector<Insight>& insights) {
    std::vector<InsightKind> list;
    for (const Insight& i : insights) list.push_back(i.kind);
    return list;
}

// A company file with the helpers the rules' cases need; every row goes into the real file.
class RuleBooks {
public:
    RuleBooks() = default;

    AppDatabase& db() { return books.db(); }

    std::vector<Insight> feed(OperatorRole role = OperatorRole::owner) {
        // The open year starts on 1 January, well before the ninety-day window's start on 17
        // March, so with this moment the year does not shorten that window.
        return InsightsEngine::evaluateAll(db(), role, InsightMoment(kNow, BooksFixture::year2025().firstDay));
    }
    // Evaluates the role's whole feed and then filters it, keeping the order. An error in another
    // rule the role may run therefore comes through here too.
    std::vector<Insight> feedOf(InsightKind kind, OperatorRole role = OperatorRole::owner) {
        std::vector<Insight> of;
        for (Insight& insight : feed(role)) {
            if (insight.kind == kind) of.push_back(std::move(insight));
        }
        return of;
    }

    // A posted voucher with one line per entry, straight into the file.
    std::int64_t posting(const QString& number, const QDateTime& date, std::vector<std::pair<std::int64_t, std::int64_t>> entries,
                         VoucherType type = VoucherType::journal) {
        // Positive amounts are debits and negative ones credits. The entries need not add up to
        // zero: several cases post a single line so that just one ledger moves.
        return books.rawVoucher(type, number, date, entries);
    }
    // A posted payment "REV-1" reversing `paid` (fuel debited, bank credited by `amount`) on `date`.
    void reversal(std::int64_t paid, std::int64_t fuel, std::int64_t amount, const QDateTime& date) {
        // The voucher goes in first because its lines need its id. The link to the paid voucher is
        // what marks it as a reversal; the lines merely mirror the payment, with fuel credited and
        // the bank debited.
        auto reversal = VouchersCompanion::insert(VoucherType::payment, QStringLiteral("REV-1"), date, VoucherStatus::posted);
        reversal.reversalOfVoucherId = std::optional<std::int64_t>(paid);
        const std::int64_t reversalId = db().vouchers().insert(reversal);
        for (const auto& [ledger, signedAmount] : {std::pair{fuel, -amount}, std::pair{books.bank, amount}}) {
            db().voucherEntries().insert(VoucherEntriesCompanion::insert(reversalId, ledger, signedAmount, books.currency));
        }
    }
    void setBalance(std::int64_t ledger, std::int64_t balance) {
        // Overwrites the stored balance without posting anything, so a case can combine a given
        // burn with whatever balance it needs.
        db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = ? WHERE id = ?"), {balance, ledger});
    }
    void setStock(std::int64_t item, std::int64_t quantity, std::optional<std::int64_t> reorderLevel = std::nullopt) {
        // The reorder level is written on each call. Leaving the argument out stores NULL and so
        // clears a level set before.
        db().customStatement(QStringLiteral("UPDATE stock_items SET current_qty_minor = ?, reorder_level_minor = ? WHERE id = ?"),
                             {quantity, reorderLevel ? SqlValue(*reorderLevel) : SqlValue(nullptr), item});
    }
    std::int64_t expenseLedger(const char* name) {
        // Reading the first row relies on the fixture having a group named Expenses.
        return books.ledger(name, db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = 'Expenses'")).front().at(0).integer());
    }

    BooksFixture books;
};

}  // namespace

TEST(InsightRules, TheRecentLinesComeInDateVoucherAndLineOrderEachLedgerWithASlotOfItsOwn) {
    // The window's lines are read in stretches of dates at once: what they give together must be
    // what one ordered read gives.
    RuleBooks b;
    std::vector<std::int64_t> ledgers;
    for (const char* name : {"Fuel", "Rent", "Power", "Water", "Post", "Fees"}) ledgers.push_back(b.expenseLedger(name));
    // This is the window's first whole second. Now has no fraction of a second, so it falls
    // exactly ninety days back.
    const std::int64_t from = insight_values::firstSecondAtOrAfter(daysAgo(90));
    // Vouchers written out of date order, several on one day, some after now, the first at the
    // window's first second and one a second before it; each with its lines out of ledger order.
    for (int i = 0; i < 80; ++i) {
        // Vouchers 0 and 1 sit on the two sides of the window's edge. The others run from four
        // days after now to at most 88 days ago, jumping about: voucher 2 gives 74 - 4 = 70 days
        // ago, voucher 3 gives 18 - 4 = 14. Only voucher 1 is outside.
        const QDateTime date = i == 0 ? QDateTime::fromSecsSinceEpoch(from) : i == 1 ? QDateTime::fromSecsSinceEpoch(from - 1)
                                                                                      : daysAgo((i * 37 % 93) - 4);
        // The two picks are the same ledger whenever i is a multiple of three, which puts two
        // lines of one voucher on one ledger. Otherwise the higher id is written first and the
        // lower one last, so an order by ledger would differ from the order by line.
        const std::int64_t first = ledgers[static_cast<std::size_t>(i * 5 % 6)];
        const std::int64_t second = ledgers[static_cast<std::size_t>(i * 7 % 6)];
        b.posting(QStringLiteral("J-%1").arg(i), date, {{std::max(first, second), 100 + i}, {b.books.bank, -300 - 2 * i}, {std::min(first, second), 200 + i}});
    }
    // This draft lies inside the window. The query below filters on status, so the comparison
    // fails if the reader lets the draft's lines in.
    b.books.rawVoucher(VoucherType::journal, QStringLiteral("DRAFT"), daysAgo(3), {{ledgers[0], 5}, {b.books.bank, -5}}, VoucherStatus::draft);

    struct Line {
        std::int64_t date, voucher, line, ledger, amount;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> expected;
    std::set<std::int64_t> named;
    // One statement with a full ordering serves as the reference, and the ledgers it meets are
    // collected for the slot count at the end.
    b.db().customSelectEach(QStringLiteral("SELECT v.voucher_date, e.voucher_id, e.id, e.ledger_id, e.amount_minor FROM vouchers v "
                                           "JOIN voucher_entries e ON e.voucher_id = v.id WHERE v.status = 'posted' AND v.voucher_date >= ? "
                                           "ORDER BY v.voucher_date, e.voucher_id, e.id"),
                            {from}, [&](const ResultRow& row) {
                                named.insert(row.at(3).integer());
                                expected.push_back({row.at(0).integer(), row.at(1).integer(), row.at(2).integer(), row.at(3).integer(), row.at(4).integer()});
                            });
    ASSERT_EQ(expected.size(), 79u * 3) << "every posted voucher but the one before the window";

    const PostedLines lines = PostedLines::read(b.db(), from);
    std::vector<Line> read;
    // Each ledger has one slot and each slot one ledger, every slot below the count.
    std::map<std::int64_t, std::uint32_t> slotOf;
    std::map<std::uint32_t, std::int64_t> ledgerIn;
    for (const PostedLine& l : lines.since(from)) {
        read.push_back({l.date, l.voucherId, l.lineId, l.ledgerId, l.amount});
        // try_emplace leaves an existing entry alone, so each later line is compared with the slot
        // its ledger had first. The second map checks the opposite direction and would catch two
        // ledgers sharing a slot.
        EXPECT_EQ(slotOf.try_emplace(l.ledgerId, l.ledgerSlot).first->second, l.ledgerSlot) << "ledger " << l.ledgerId;
        EXPECT_EQ(ledgerIn.try_emplace(l.ledgerSlot, l.ledgerId).first->second, l.ledgerId) << "slot " << l.ledgerSlot;
        EXPECT_LT(l.ledgerSlot, lines.ledgerCount());
    }
    EXPECT_EQ(read, expected);
    // Six expense ledgers and the bank make seven. Seven different slots, all below seven, leave
    // no number unused.
    EXPECT_EQ(lines.ledgerCount(), named.size());
}

TEST(InsightRules, CashRunningDryWithinThirtyDaysAtTheNinetyDayBurn) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::int64_t>> lines;  // days ago, amount on the bank ledger
        std::int64_t balance;
        std::optional<QString> date;
    };
    // 9,000.00 out over the last 90 days is 100.00 a day, however many days saw a posting.
    const std::vector<std::pair<double, std::int64_t>> burn = {{80, -300000}, {45, -300000}, {3, -300000}};
    // The limits show in pairs. 3,000.00 at 100.00 a day lasts 30 days and warns, while 3,100.00
    // lasts 31 and does not. 2,950.00 lasts 29.5 days, which rounds to 30. Two lines with the same
    // total burn are too few, where three are enough. A balance of zero gives no warning, nor does
    // a net inflow.
    const std::vector<Case> cases = {
        {"30 days left", burn, 300000, QStringLiteral("2025-07-15")},
        {"31 days left", burn, 310000, std::nullopt},
        {"29.5 days round away from zero", burn, 295000, QStringLiteral("2025-07-15")},
        {"already overdrawn", burn, 0, std::nullopt},
        {"only two lines", {{80, -450000}, {3, -450000}}, 300000, std::nullopt},
        {"money coming in", {{80, 300000}, {45, -100000}, {3, -100000}}, 300000, std::nullopt},
        // A line 91 days back is outside the window: the burn is 6,000.00 / 90 and 3,000.00 lasts 45 days.
        {"outside the window", {{91, -300000}, {45, -200000}, {20, -200000}, {3, -200000}}, 300000, std::nullopt},
        // Receipts net against payments: 9,000.00 out and 1,800.00 in is 80.00 a day, 24 days for 1,920.00.
        {"net of receipts", {{80, -450000}, {60, 180000}, {45, -450000}, {3, 0}}, 192000, QStringLiteral("2025-07-09")},
    };
    for (const Case& c : cases) {
        RuleBooks b;
        int n = 0;
        for (const auto& [ago, amount] : c.lines) b.posting(QStringLiteral("B-%1").arg(++n), daysAgo(ago), {{b.books.bank, amount}});
        // Set after the postings, so the balance is the case's own figure and not the sum of its
        // lines.
        b.setBalance(b.books.bank, c.balance);
        const std::vector<Insight> found = b.feedOf(InsightKind::cashFlowWarning);
        if (!c.date) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        // Stops the test when nothing was found, because the checks below index the first element.
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].id, QStringLiteral("cashflow-%1").arg(b.books.bank)) << c.name;
        EXPECT_EQ(found[0].severity, InsightSeverity::critical) << c.name;
        EXPECT_EQ(found[0].args, (QMap<QString, QString>{{"ledger", "Bank"}, {"date", *c.date}})) << c.name;
        EXPECT_EQ(found[0].ledgerId, b.books.bank) << c.name;
        EXPECT_EQ(found[0].ledgerName, "Bank") << c.name;
    }
}

TEST(InsightRules, CashRunningDryIsFoundAmongMoreBankLedgersThanOneStatementBinds) {
    // Six hundred bank ledgers: the one burning its balance is read in a later batch than the first.
    RuleBooks b;
    // The new ledgers join the group of the fixture's own bank ledger, so the rule takes them for
    // bank accounts as well.
    const std::int64_t bankGroup =
        b.db().customSelect(QStringLiteral("SELECT group_id FROM ledgers WHERE id = ?"), {b.books.bank}).front().at(0).integer();
    std::int64_t last = 0;
    // The loop leaves the id of the account created last, number 599, which is the one that gets
    // postings and a balance.
    for (int i = 0; i < 600; ++i) last = b.books.ledger(QStringLiteral("Branch account %1").arg(i).toUtf8().constData(), bankGroup);
    int n = 0;
    for (const double ago : {80.0, 45.0, 3.0}) b.posting(QStringLiteral("B-%1").arg(++n), daysAgo(ago), {{last, -300000}, {b.books.sales, 300000}});
    b.setBalance(last, 300000);
    const std::vector<Insight> found = b.feedOf(InsightKind::cashFlowWarning);
    // The other 599 branch accounts have no lines, so a second warning would mean that lines had
    // been credited to the wrong ledger.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ledgerId, last);
    EXPECT_EQ(found[0].args, (QMap<QString, QString>{{"ledger", "Branch account 599"}, {"date", "2025-07-15"}}));
}

TEST(InsightRules, WindowsStopAtTheStartOfTheOpenYear) {
    // Evaluated on 20 January: the window reaches back into December, which is not this year's.
    RuleBooks b;
    const QDateTime now(QDate(2025, 1, 20), QTime(10, 0));
    b.posting("B-1", QDateTime(QDate(2024, 12, 20), QTime(10, 0)), {{b.books.bank, -900000}});
    b.posting("B-2", QDateTime(QDate(2025, 1, 5), QTime(10, 0)), {{b.books.bank, -300000}});
    b.posting("B-3", QDateTime(QDate(2025, 1, 10), QTime(10, 0)), {{b.books.bank, -300000}});
    b.posting("B-4", QDateTime(QDate(2025, 1, 15), QTime(10, 0)), {{b.books.bank, -300000}});
    b.setBalance(b.books.bank, 300000);
    // Evaluates directly instead of through the feed helper, which fixes now in June. Passing no
    // year start lifts the cut, so the same book can be read both ways.
    const auto cashWarnings = [&](std::optional<QDateTime> yearStart) {
        std::vector<Insight> found;
        for (const Insight& i : InsightsEngine::evaluateAll(b.db(), OperatorRole::owner, InsightMoment(now, yearStart))) {
            if (i.kind == InsightKind::cashFlowWarning) found.push_back(i);
        }
        return found;
    };
    // Within the year: 9,000.00 out, 100.00 a day, 30 days left.
    ASSERT_EQ(cashWarnings(BooksFixture::year2025().firstDay).size(), 1u);
    EXPECT_EQ(cashWarnings(BooksFixture::year2025().firstDay)[0].arg("date"), "2025-02-19");
    // Counting December too the burn is 200.00 a day: 15 days left.
    ASSERT_EQ(cashWarnings(std::nullopt).size(), 1u);
    EXPECT_EQ(cashWarnings(std::nullopt)[0].arg("date"), "2025-02-04");
}

TEST(InsightRules, TheFeedFindsWhatEachRuleFindsReadingAlone) {
    // The feed reads the recent lines once for all its rules; each rule on its own reads its own
    // window. A book that trips every line rule, with the open year begun twenty days ago: the
    // 90- and 30-day windows stop there while the 45 quiet days reach back before it.
    RuleBooks b;
    const QDateTime yearStart = daysAgo(20);
    const std::int64_t rent = b.expenseLedger("Rent");
    const std::int64_t fuel = b.expenseLedger("Fuel");
    int n = 0;
    // The numbers come from one running counter, and the expected ids below name them. Adding or
    // moving a posting shifts V-7 to V-10.
    const auto next = [&] { return QStringLiteral("V-%1").arg(++n); };
    // Amounts that never repeat, so the habit itself pairs no duplicates.
    for (const std::int64_t amount : {1000, 2000, 1100, 2100, 1200, 1500}) b.posting(next(), daysAgo(19 - n), {{rent, amount}, {b.books.cash, -amount}});
    b.posting(next(), daysAgo(1), {{rent, 90000}, {b.books.cash, -90000}});
    // These three lie 24 and 12 hours apart. The first and last are only 36 hours apart, yet the
    // expected list has no pair V-8 and V-10, because a debit pairs with the next one only.
    b.posting(next(), daysAgo(3), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    b.posting(next(), daysAgo(2), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    b.posting(next(), daysAgo(1.5), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    // 1,500.00 out of the bank in the window: 16.67 a day, 400.00 lasts 24 days.
    b.setBalance(b.books.bank, 40000);
    // Customer A last moved thirty days ago, before the year's start but inside the quiet days;
    // Customer B sixty days ago.
    b.posting(next(), daysAgo(30), {{b.books.customer, 70000}, {b.books.sales, -70000}}, VoucherType::sales);
    b.posting(next(), daysAgo(60), {{b.books.customer2, 80000}, {b.books.sales, -80000}}, VoucherType::sales);
    b.setBalance(b.books.customer, 70000);
    b.setBalance(b.books.customer2, 80000);

    const InsightMoment moment(kNow, yearStart);
    std::vector<Insight> alone;
    // Here each rule gets no shared lines and reads what it needs itself, in the order the engine
    // lists the rules.
    for (const auto& rule : InsightsEngine::rules()) {
        for (Insight& insight : rule->evaluate(b.db(), moment)) alone.push_back(std::move(insight));
    }
    const std::vector<Insight> feed = InsightsEngine::evaluateAll(b.db(), OperatorRole::owner, moment);
    // The rent and its cash credit this week stand out; only Customer B is quiet; the fuel paid
    // three times within two days pairs twice.
    EXPECT_EQ(ids(feed), QStringList({QStringLiteral("cashflow-%1").arg(b.books.bank), "anomaly-V-7-Rent", "anomaly-V-7-Cash",
                                      QStringLiteral("collections-%1").arg(b.books.customer2), "duplicate-V-8-V-9",
                                      "duplicate-V-9-V-10"}));
    // Comparing ids covers which insights come and their order; the arguments are compared further
    // down because equal ids could still carry different dates or amounts.
    EXPECT_EQ(ids(feed), ids(alone));
    ASSERT_EQ(feed.size(), alone.size());
    for (std::size_t i = 0; i < feed.size(); ++i) EXPECT_EQ(feed[i].args, alone[i].args) << feed[i].id.toStdString();
}

TEST(InsightRules, AnomalyIsStrictlyAboveThreeStandardDeviationsOfTheBaseline) {
    // The baseline as sizes (credits count by their size); Python's statistics give the ceiling.
    const std::vector<std::int64_t> baseline = {200000, -400000, 400000, 400000, 500000, -500000, 700000, 900000};
    QStringList values;
    for (const std::int64_t v : baseline) values << QString::number(v < 0 ? -v : v);
    // pstdev divides by the number of entries. The sample form would divide by seven here and lift
    // the ceiling to about 1,141,000, so the case one unit above would no longer be flagged.
    const ToolResult python = runTool(QStringLiteral("python3"),
                                      {QStringLiteral("-c"), QStringLiteral("import statistics as s; d=[%1]; print(s.fmean(d) + 3 * s.pstdev(d)); "
                                                                            "print(round(s.fmean(d)))")
                                                                 .arg(values.join(QLatin1Char(',')))});
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    const QList<QByteArray> answer = python.out.trimmed().split('\n');
    ASSERT_EQ(answer.size(), 2);
    const double ceiling = answer[0].trimmed().toDouble();
    // The cases one unit apart only mean something if the cast to an integer loses nothing.
    ASSERT_EQ(ceiling, std::floor(ceiling)) << "the fixture's ceiling is a whole number of minor units";
    const auto atCeiling = static_cast<std::int64_t>(ceiling);
    const QString average = InsightsEngine::wholeMajorUnits(answer[1].trimmed().toLongLong(), 2);

    struct Case {
        const char* name;
        std::size_t baselineEntries;
        std::int64_t recent;
        bool flagged;
    };
    // The last case goes ten times over the ceiling and is still not flagged, because four entries
    // are too few for a baseline.
    for (const Case& c : {Case{"exactly at the ceiling", baseline.size(), atCeiling, false},
                          Case{"one minor unit above", baseline.size(), atCeiling + 1, true},
                          Case{"a credit one minor unit above", baseline.size(), -(atCeiling + 1), true},
                          Case{"four baseline entries", 4, atCeiling * 10, false}}) {
        RuleBooks b;
        const std::int64_t rent = b.expenseLedger("Rent");
        for (std::size_t i = 0; i < c.baselineEntries; ++i) {
            // The baseline entries run from 80 days ago to at most 24 days ago, inside the window
            // but well apart from the posting under test two days ago.
            b.posting(QStringLiteral("J-%1").arg(i + 1), daysAgo(80 - double(i) * 8), {{rent, baseline[i]}});
        }
        b.posting("J-X", daysAgo(2), {{rent, c.recent}});
        const std::vector<Insight> found = b.feedOf(InsightKind::unusualAmount, OperatorRole::viewer);
        if (!c.flagged) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].id, "anomaly-J-X-Rent") << c.name;
        EXPECT_EQ(found[0].severity, InsightSeverity::warning) << c.name;
        // The sign is dropped because a large credit is reported by its size, as the baseline
        // counts it.
        const BigInt size = c.recent < 0 ? -c.recent : c.recent;
        EXPECT_EQ(found[0].args, (QMap<QString, QString>{{"ledger", "Rent"},
                                                         {"voucher", "J-X"},
                                                         {"amount", InsightsEngine::wholeMajorUnits(size, 2)},
                                                         {"average", average}}))
            << c.name;
        EXPECT_FALSE(found[0].ledgerId.has_value()) << c.name;
    }
}

TEST(InsightRules, AnomaliesKeepTheThreeFirstVoucherNumbersAsText) {
    RuleBooks b;
    // Four ledgers with the same habit and one far larger posting each this week.
    const std::vector<std::pair<const char*, const char*>> recent = {{"Rent", "V-9"}, {"Fuel", "V-10"}, {"Water", "V-100"}, {"Phone", "V-8"}};
    // The counter runs on across the ledgers, so the habits fill days 49 to 30 without sharing a
    // voucher number. Five entries per ledger are enough for a baseline, and its ceiling of about
    // 2,870 is far below 90,000.
    int n = 0;
    for (const auto& [name, number] : recent) {
        const std::int64_t ledger = b.expenseLedger(name);
        for (const std::int64_t amount : {1000, 2000, 1000, 2000, 1000}) {
            ++n;
            b.posting(QStringLiteral("B-%1").arg(n), daysAgo(50 - n), {{ledger, amount}});
        }
        b.posting(number, daysAgo(1), {{ledger, 90000}});
    }
    QStringList vouchers;
    for (const Insight& insight : b.feedOf(InsightKind::unusualAmount)) vouchers << insight.arg("voucher");
    // Four anomalies qualify and three are kept. As text V-10 and V-100 come before V-8, and V-9
    // is the one dropped; by number V-100 would go instead.
    EXPECT_EQ(vouchers, QStringList({"V-10", "V-100", "V-8"}));
}

TEST(InsightRules, DuplicateDebitsWithinFortyEightWholeHours) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::int64_t>> debits;  // hours ago, amount debited to the ledger
        QStringList expected;
    };
    // The gap is cut to whole hours, so 48 hours and 59 minutes still count as 48. In the run of
    // three, the outer two are exactly 48 hours apart and still form no pair of their own. The
    // last two debits are 23 hours apart and would pair, but both are over thirty days old.
    const std::vector<Case> cases = {
        {"two days apart", {{100, 50000}, {52, 50000}}, {"duplicate-P-1-P-2"}},
        {"three days apart", {{100, 50000}, {28, 50000}}, {}},
        {"48 hours and 59 minutes drop the minutes", {{100, 50000}, {100 - 48 - 59.0 / 60, 50000}}, {"duplicate-P-1-P-2"}},
        {"49 hours", {{100, 50000}, {51, 50000}}, {}},
        {"different amounts", {{100, 50000}, {90, 50001}}, {}},
        {"three on consecutive days pair with their neighbours", {{100, 50000}, {76, 50000}, {52, 50000}},
         {"duplicate-P-1-P-2", "duplicate-P-2-P-3"}},
        {"older than thirty days", {{31 * 24, 50000}, {30 * 24 + 1, 50000}}, {}},
    };
    for (const Case& c : cases) {
        RuleBooks b;
        const std::int64_t fuel = b.expenseLedger("Fuel");
        int n = 0;
        // Each payment credits the bank: credit lines never pair, however equal.
        for (const auto& [hours, amount] : c.debits) {
            b.posting(QStringLiteral("P-%1").arg(++n), kNow.addSecs(-qint64(hours * 3600)), {{fuel, amount}, {b.books.bank, -amount}},
                      VoucherType::payment);
        }
        const std::vector<Insight> found = b.feedOf(InsightKind::possibleDuplicate, OperatorRole::viewer);
        EXPECT_EQ(ids(found), c.expected) << c.name;
        if (!found.empty()) {
            // Only the first pair is checked, and in each case that finds one it is P-1 with P-2.
            // The amount of 50000 minor units appears as 500 whole units.
            EXPECT_EQ(found[0].args, (QMap<QString, QString>{{"ledger", "Fuel"}, {"first", "P-1"}, {"second", "P-2"}, {"amount", "500"}}))
                << c.name;
            EXPECT_EQ(found[0].severity, InsightSeverity::warning) << c.name;
        }
    }
}

TEST(InsightRules, DuplicatesComeInTheOrderEachLedgerAndAmountWasFirstPostedUpToFive) {
    // Six ledgers each debited twice with the same amount within 48 hours; the second debits come
    // in the reverse order of the first ones, so the pair completed first is the last ledger's.
    RuleBooks b;
    const std::vector<const char*> names = {"Rent", "Fuel", "Water", "Phone", "Power", "Post"};
    std::vector<std::int64_t> ledgers;
    for (const char* name : names) ledgers.push_back(b.expenseLedger(name));
    for (std::size_t i = 0; i < ledgers.size(); ++i) {
        b.posting(QStringLiteral("V-%1").arg(i + 1), kNow.addSecs(-qint64(100 - i) * 3600), {{ledgers[i], 50000}, {b.books.cash, -50000}});
    }
    for (std::size_t i = 0; i < ledgers.size(); ++i) {
        // W-1 goes to the last ledger and W-6 to the first. Rent is debited 100 and 55 hours ago,
        // 45 hours apart, and Post 95 and 60 hours ago, 35 apart, so all six pairs are within the
        // limit.
        const std::size_t ledger = ledgers.size() - 1 - i;
        b.posting(QStringLiteral("W-%1").arg(i + 1), kNow.addSecs(-qint64(60 - i) * 3600), {{ledgers[ledger], 50000}, {b.books.cash, -50000}});
    }
    const std::vector<Insight> found = b.feedOf(InsightKind::possibleDuplicate);
    // Six pairs exist and five are kept. Ranking by completion would put the Post pair, V-6 with
    // W-1, first; ranking by first debit makes it the one left out.
    EXPECT_EQ(ids(found), QStringList({"duplicate-V-1-W-6", "duplicate-V-2-W-5", "duplicate-V-3-W-4", "duplicate-V-4-W-3", "duplicate-V-5-W-2"}));
    QStringList ledgerNames;
    for (const Insight& insight : found) ledgerNames << insight.arg("ledger");
    EXPECT_EQ(ledgerNames, QStringList({"Rent", "Fuel", "Water", "Phone", "Power"}));
}

TEST(InsightRules, DuplicatesLeaveReversalsOutAndNameOneVoucherTwice) {
    RuleBooks b;
    const std::int64_t fuel = b.expenseLedger("Fuel");
    // Paid, reversed and paid again the same day.
    const std::int64_t paid = b.posting("P-1", daysAgo(2), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    // If the reversed payment still counted, P-1 and P-2 would pair, being equal debits at the
    // same moment.
    b.reversal(paid, fuel, 50000, daysAgo(2));
    b.posting("P-2", daysAgo(2), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    // Two equal debit lines inside one voucher.
    b.posting("J-7", daysAgo(1), {{b.books.purchases, 7000}, {b.books.purchases, 7000}, {b.books.cash, -14000}});
    // Pairs are made of debit lines, not of vouchers, so two equal lines in J-7 give an id that
    // names it on both sides.
    EXPECT_EQ(ids(b.feedOf(InsightKind::possibleDuplicate)), QStringList({"duplicate-J-7-J-7"}));
}

TEST(InsightRules, DuplicatesAreOrderedByTheirFirstDebitOnceReversedVouchersAreLeftOut) {
    // The fuel debits are first read on a payment that was later reversed; left out, the fuel pair
    // is first met after the water pair has begun, so the water pair comes first.
    RuleBooks b;
    const std::int64_t fuel = b.expenseLedger("Fuel");
    const std::int64_t water = b.expenseLedger("Water");
    const auto hoursAgo = [](qint64 hours) { return kNow.addSecs(-hours * 3600); };
    // Left in, this debit would pair with F-1 twenty hours later and put fuel ahead of water,
    // since it is the oldest debit in the book.
    const std::int64_t paid = b.posting("R-1", hoursAgo(100), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    b.reversal(paid, fuel, 50000, hoursAgo(99));
    b.posting("W-1", hoursAgo(90), {{water, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    b.posting("F-1", hoursAgo(80), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    b.posting("W-2", hoursAgo(70), {{water, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    b.posting("F-2", hoursAgo(60), {{fuel, 50000}, {b.books.bank, -50000}}, VoucherType::payment);
    EXPECT_EQ(ids(b.feedOf(InsightKind::possibleDuplicate)), QStringList({"duplicate-W-1-W-2", "duplicate-F-1-F-2"}));
}

TEST(InsightRules, StockRunningOutWithinFourteenDays) {
    struct Case {
        const char* name;
        std::int64_t onHand;
        std::vector<std::int64_t> movements;  // quantities, 60 days ago
        std::optional<QString> date;
    };
    // 180 out over the last 90 days is 2 a day.
    const std::vector<Case> cases = {
        {"14 days left", 28, {-100, -80}, QStringLiteral("2025-06-29")},
        {"15 days left", 30, {-100, -80}, std::nullopt},
        {"receipts do not offset", 28, {-100, 500, -80}, QStringLiteral("2025-06-29")},
        {"nothing on hand", 0, {-180}, std::nullopt},
        {"negative stock", -5, {-180}, std::nullopt},
        {"nothing consumed", 1, {400}, std::nullopt},
    };
    for (const Case& c : cases) {
        RuleBooks b;
        for (const std::int64_t quantity : c.movements) {
            b.books.rawStock(quantity < 0 ? VoucherType::sales : VoucherType::purchase, daysAgo(60), b.books.widget, b.books.mainStore, quantity);
        }
        // Consumption before the window does not count.
        b.books.rawStock(VoucherType::sales, daysAgo(91), b.books.widget, b.books.mainStore, -10000);
        // Stock on hand is set after the movements and need not match their sum; the rule takes
        // the two as separate figures.
        b.setStock(b.books.widget, c.onHand);
        const std::vector<Insight> found = b.feedOf(InsightKind::stockDepletion, OperatorRole::viewer);
        if (!c.date) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].id, QStringLiteral("stock-depletion-%1").arg(b.books.widget)) << c.name;
        EXPECT_EQ(found[0].severity, InsightSeverity::warning) << c.name;
        EXPECT_EQ(found[0].args, (QMap<QString, QString>{{"item", "Widget"}, {"date", *c.date}, {"qty", QString::number(c.onHand)}})) << c.name;
    }
}

TEST(InsightRules, StockConsumptionSumsAsFarAsSixtyFourBitsReachAndFailsTheFeedBeyond) {
    // The database's own sum holds the least 64-bit value and refuses anything further; the feed
    // follows it either way.
    constexpr std::int64_t kHalfway = std::int64_t(1) << 62;
    struct Case {
        const char* name;
        std::vector<std::int64_t> issues;
        bool fails;
    };
    // Twice minus 2^62 is exactly minus 2^63, the least value 64 bits can hold. One unit more
    // overflows the sum.
    for (const Case& c : {Case{"down to the least 64-bit value", {-kHalfway, -kHalfway}, false},
                          Case{"one beyond it", {-kHalfway, -kHalfway - 1}, true}}) {
        RuleBooks b;
        for (const std::int64_t quantity : c.issues) {
            b.books.rawStock(VoucherType::sales, daysAgo(10), b.books.widget, b.books.mainStore, quantity, 1);
        }
        b.setStock(b.books.widget, 5);
        if (c.fails) {
            // The error leaves the evaluation as an exception, so the caller gets no partial list
            // with just the depletion rule missing.
            EXPECT_THROW(b.feed(OperatorRole::viewer), DatabaseException) << c.name;
            continue;
        }
        const std::vector<Insight> found = b.feedOf(InsightKind::stockDepletion, OperatorRole::viewer);
        ASSERT_EQ(found.size(), 1u) << c.name;
        // Five on hand at more than 10^16 a day run out today.
        EXPECT_EQ(found[0].args, (QMap<QString, QString>{{"item", "Widget"}, {"date", "2025-06-15"}, {"qty", "5"}})) << c.name;
    }
}

TEST(InsightRules, ReorderLevelsWarnAndTurnCriticalAtNothingLeft) {
    RuleBooks b;
    // Stock equal to its level already warns, while Bolt below, one above its level, does not.
    b.setStock(b.books.widget, 50, 50);
    b.setStock(b.books.gadget, 0, 10);
    const std::int64_t unit = b.db().units().selectOne()->id;
    // The item is inserted directly because the fixture's own two, Widget and Gadget, are taken by
    // the reported cases.
    const std::int64_t spare = b.db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Spare"), unit));
    b.setStock(spare, 0);  // no level set: never reported
    const std::int64_t bolt = b.db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Bolt"), unit));
    b.setStock(bolt, 51, 50);
    const std::vector<Insight> found = b.feedOf(InsightKind::reorderLevel, OperatorRole::viewer);
    ASSERT_EQ(ids(found), QStringList({QStringLiteral("reorder-level-%1").arg(b.books.widget), QStringLiteral("reorder-level-%1").arg(b.books.gadget)}));
    EXPECT_EQ(found[0].severity, InsightSeverity::warning);
    EXPECT_EQ(found[0].args, (QMap<QString, QString>{{"item", "Widget"}, {"qty", "50"}, {"level", "50"}}));
    // With nothing left the severity rises from warning to critical, whatever the level is.
    EXPECT_EQ(found[1].severity, InsightSeverity::critical);
    EXPECT_EQ(found[1].args, (QMap<QString, QString>{{"item", "Gadget"}, {"qty", "0"}, {"level", "10"}}));
}

TEST(InsightRules, WorkflowOverridesOfTheLastFortnightNewestFirst) {
    RuleBooks b;
    QDateTime at;
    // The repository asks this clock for the time of a row. It reads the variable by reference, so
    // changing the variable before a call dates the row that call writes.
    AuditComplianceRepository audit(b.db(), [&at] { return at; });
    const auto log = [&](const char* action, double ago, std::int64_t entity, std::int64_t op) {
        at = daysAgo(ago);
        return audit.logAction(QString::fromLatin1(action), Json::object(), entity, QStringLiteral("approval_request"), op);
    };
    log("approval_rejected", 15, 1, b.books.manager);  // a day too old
    std::vector<std::int64_t> rows;
    // The six rejections run from 13 to 8 days ago, so the last row written is the newest, and all
    // are within the fortnight.
    for (int i = 0; i < 6; ++i) rows.push_back(log("approval_rejected", 13 - i, 10 + i, b.books.manager));
    log("post", 0.5, 99, b.books.owner);  // other actions say nothing
    log("approval_finalized_and_posted", 0.4, 98, b.books.owner);
    const std::int64_t overridden = log("duplicate_warning_overridden", 0.25, 42, b.books.accountant);

    const std::vector<Insight> found = b.feedOf(InsightKind::duplicateWarningOverridden);
    // These insights come in two kinds, overridden warnings and rejections. Filtering by the
    // shared id prefix keeps both and their order, which a filter by kind could not.
    const std::vector<Insight> all = [&] {
        std::vector<Insight> list;
        for (const Insight& i : b.feed()) {
            if (i.id.startsWith(QStringLiteral("workflow-override-"))) list.push_back(i);
        }
        return list;
    }();
    // Seven rows are recent enough and five are kept, newest first. The two oldest rejections,
    // rows 0 and 1, fall off.
    ASSERT_EQ(ids(all), QStringList({QStringLiteral("workflow-override-%1").arg(overridden), QStringLiteral("workflow-override-%1").arg(rows[5]),
                                     QStringLiteral("workflow-override-%1").arg(rows[4]), QStringLiteral("workflow-override-%1").arg(rows[3]),
                                     QStringLiteral("workflow-override-%1").arg(rows[2])}));
    EXPECT_EQ(all[0].kind, InsightKind::duplicateWarningOverridden);
    EXPECT_EQ(all[0].severity, InsightSeverity::warning);
    EXPECT_EQ(all[0].args, (QMap<QString, QString>{{"entity", "42"},
                                                   {"action", "duplicate_warning_overridden"},
                                                   {"operator", QString::number(b.books.accountant)},
                                                   {"date", "2025-06-15"}}));
    EXPECT_EQ(all[1].kind, InsightKind::approvalRejected);
    // The newest rejection was logged 8 days before 15 June.
    EXPECT_EQ(all[1].args.value("date"), "2025-06-07");
    EXPECT_EQ(found.size(), 1u);
}

TEST(InsightRules, EachRoleSeesTheRulesItsCapabilitiesAllowInTheRulesOrder) {
    // One book that trips every rule.
    RuleBooks b;
    for (const auto& [ago, amount] : std::vector<std::pair<double, std::int64_t>>{{80, -300000}, {45, -300000}, {3, -300000}}) {
        b.posting(QStringLiteral("B-%1").arg(ago), daysAgo(ago), {{b.books.bank, amount}});
    }
    b.setBalance(b.books.bank, 300000);
    const std::int64_t rent = b.expenseLedger("Rent");
    int n = 0;
    // These fall 59 to 55 days ago. The first and third are equal and 48 hours apart, but too old
    // for the thirty-day duplicate window, so they add no second pair.
    for (const std::int64_t amount : {1000, 2000, 1000, 2000, 1000}) {
        ++n;
        b.posting(QStringLiteral("R-%1").arg(n), daysAgo(60 - n), {{rent, amount}});
    }
    b.posting("R-9", daysAgo(1), {{rent, 90000}});
    // The customer has a balance and no postings at all, which is what the overdue-since-opening
    // insight reports.
    b.setBalance(b.books.customer, 5000);
    const std::int64_t fuel = b.expenseLedger("Fuel");
    b.posting("F-1", daysAgo(3), {{fuel, 700}});
    b.posting("F-2", daysAgo(2), {{fuel, 700}});
    b.books.rawStock(VoucherType::sales, daysAgo(60), b.books.widget, b.books.mainStore, -180);
    // 180 out in ninety days is 2 a day, so 20 on hand lasts 10 days. No level is given, so Widget
    // adds no reorder insight and Gadget gives the only one.
    b.setStock(b.books.widget, 20);
    b.setStock(b.books.gadget, 0, 5);
    QDateTime at = daysAgo(1);
    AuditComplianceRepository(b.db(), [&at] { return at; })
        .logAction(QStringLiteral("approval_rejected"), Json::object(), 3, QStringLiteral("approval_request"), b.books.owner);

    using K = InsightKind;
    // The viewer's five kinds are the common core. The accountant also gets the cash warning,
    // which comes first, and the manager and owner get the audit insight at the end.
    const std::vector<K> positions = {K::unusualAmount, K::possibleOverdueSinceOpening, K::possibleDuplicate, K::stockDepletion, K::reorderLevel};
    std::vector<K> forecasting = {K::cashFlowWarning};
    forecasting.insert(forecasting.end(), positions.begin(), positions.end());
    std::vector<K> everything = forecasting;
    everything.push_back(K::approvalRejected);
    EXPECT_EQ(kinds(b.feed(OperatorRole::viewer)), positions);
    EXPECT_EQ(kinds(b.feed(OperatorRole::accountant)), forecasting);
    EXPECT_EQ(kinds(b.feed(OperatorRole::manager)), everything);
    EXPECT_EQ(kinds(b.feed(OperatorRole::owner)), everything);

    // A rule that fails fails the whole feed, but only for the roles that run it.
    b.db().customStatement(QStringLiteral("ALTER TABLE audit_compliance_log RENAME TO audit_compliance_log_away"));
    EXPECT_EQ(kinds(b.feed(OperatorRole::accountant)), forecasting);
    EXPECT_ANY_THROW(b.feed(OperatorRole::owner));
}
