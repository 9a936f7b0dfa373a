/*
 * Tests that reports built from figures kept in memory equal figures read straight from the
 * database file. The first test runs a chain of writes against one ReportsRepository and after
 * each step compares it with a fresh reader on its own connection; both are reduced to one text by
 * figuresOf. The second drives the two memories directly and measures which writes make them read
 * the file again, and the third checks which months the sums can serve. Writes come through the
 * voucher repository or by direct inserts and raw SQL, since the memories have to cope with both.
 */
#include "data/repositories/ledger_month_sums_memory.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/stock_totals_memory.h"

#include "data/repositories/books_fixture.h"
#include "data/repositories/fake_commercial_checks.h"
#include "data/repositories/voucher_repository.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Entries = std::vector<std::pair<std::int64_t, std::int64_t>>;

// 17 significant digits are enough to tell any two different finite doubles apart, so equal texts
// mean equal values. A ratio that has no value becomes "-", which cannot be taken for 0.
QString text(const std::optional<double>& value) { return value ? QString::number(*value, 'g', 17) : QStringLiteral("-"); }

// Every figure of the profit and loss account, the balance sheet, the ratios and the monthly
// series, as one text: two readings compare whole, and a difference shows where it lies.
std::string figuresOf(ReportsRepository& reports) {
    QStringList parts;
    // Each entry gets its section's name as a prefix, so a ledger that moves from expense to
    // income changes the text even when its amount stays the same.
    const auto lines = [&](const char* name, const std::vector<ReportLineItem>& items) {
        for (const ReportLineItem& item : items) parts << QStringLiteral("%1 %2=%3").arg(QLatin1String(name), item.ledgerName, bigIntToString(item.amountMinor));
    };
    const ProfitAndLossResult pl = reports.profitAndLoss();
    lines("income", pl.incomeLines);
    lines("expense", pl.expenseLines);
    for (const BigInt* figure : {&pl.totalIncomeMinor, &pl.totalExpenseMinor, &pl.profitMinor, &pl.cogsMinor, &pl.countLossMinor,
                                 &pl.absorbedMinor, &pl.purchasesIntoStockMinor}) {
        parts << bigIntToString(*figure);
    }
    const BalanceSheetResult bs = reports.balanceSheet();
    lines("asset", bs.assetLines);
    lines("liability", bs.liabilityLines);
    parts << QStringLiteral("stock %1 assets %2 total %3 profit %4")
                 .arg(bigIntToString(bs.stockInHandMinor), bigIntToString(bs.totalAssetsMinor),
                      bigIntToString(bs.totalLiabilitiesAndEquityMinor), bigIntToString(bs.currentProfitMinor));
    const RatioAnalysisResult ratios = reports.ratioAnalysis();
    for (const auto& ratio : {ratios.currentRatio, ratios.quickRatio, ratios.debtToEquityRatio, ratios.grossMarginPercent,
                              ratios.netMarginPercent, ratios.returnOnEquityPercent}) {
        parts << text(ratio);
    }
    for (const MonthlyIncomeExpenseRow& month : reports.monthlyIncomeExpenseSummary()) {
        parts << QStringLiteral("%1: %2 / %3")
                     .arg(month.monthStart.toString(Qt::ISODate), bigIntToString(month.incomeMinor), bigIntToString(month.expenseMinor));
    }
    return parts.join(u'\n').toStdString();
}

// A voucher written straight into a file through any connection, with its lines and stock lines.
std::int64_t writeVoucher(AppDatabase& db, std::int64_t currency, VoucherType type, const QString& number, const QDateTime& date,
                          const Entries& entries, const std::vector<std::array<std::int64_t, 3>>& stock = {},
                          VoucherStatus status = VoucherStatus::posted) {
    // Goes past VoucherRepository and opens no transaction, so a caller can place it inside one of
    // its own, on this or another connection.
    const std::int64_t id = db.vouchers().insert(VouchersCompanion::insert(type, number, date, status));
    for (const auto& [ledgerId, amount] : entries) db.voucherEntries().insert(VoucherEntriesCompanion::insert(id, ledgerId, amount, currency));
    for (const auto& [item, godown, quantity] : stock) {
        // The quantity keeps its sign, while the last value is its size times 100: -3 gives 300.
        db.voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(id, item, godown, quantity, 100, BigInt(std::abs(quantity)) * 100));
    }
    return id;
}

class ReportsMemoryTest : public ::testing::Test {
protected:
    ReportsMemoryTest() {
        books.allowNegativeStock();
        incomeGroup = groupNamed("Income");
        expenseGroup = groupNamed("Expenses");
        rent = books.ledger("Rent", expenseGroup);
        // The starting position is some stock and a cash sale of 900 in March. reports is already
        // built at this point but has not been asked for anything, so its first reading includes
        // all of it.
        books.rawStock(VoucherType::purchase, BooksFixture::day(0), books.widget, books.mainStore, 50);
        books.rawStock(VoucherType::purchase, BooksFixture::day(0), books.gadget, books.branch, 20, 300);
        books.rawVoucher(VoucherType::sales, QStringLiteral("OPEN-S"), at(3, 2), {{books.cash, 900}, {books.sales, -900}});
    }

    std::int64_t groupNamed(const char* name) {
        return books.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {QString::fromLatin1(name)}).front().at(0).integer();
    }
    static QDateTime at(int month, int day, QTime time = QTime(11, 0)) { return QDateTime(QDate(2025, month, day), time); }

    std::unique_ptr<AppDatabase> anotherConnection() {
        // Opens the same file by its folder and base name. The callers here close the connection
        // when they are done.
        return AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName());
    }

    // The same figures from a report reader that holds nothing, on a connection of its own.
    std::string plainFigures() {
        // Using the same now matters: the monthly series depends on the clock, and a different one
        // could give different months.
        auto db = anotherConnection();
        ReportsRepository fresh(*db, [this] { return now; });
        const std::string figures = figuresOf(fresh);
        db->close();
        return figures;
    }

    std::int64_t post(VoucherType type, const QDateTime& date, const Entries& entries, std::vector<VoucherInventoryLineInput> stock = {}) {
        // The counter gives every call in a test a new number, M-1, M-2 and so on, and the three
        // acknowledgements keep a credit or duplicate warning from stopping the posting.
        NewVoucher voucher{.voucherType = type, .voucherNumber = QStringLiteral("M-%1").arg(++number), .voucherDate = date,
                           .operatorId = books.owner, .acknowledgeDuplicateWarning = true, .acknowledgeCreditWarning = true,
                           .acknowledgeDuplicateInvoiceWarning = true, .inventoryLines = std::move(stock)};
        for (const auto& [ledgerId, amount] : entries) voucher.lines.push_back(books.line(ledgerId, amount));
        return gate.postVoucher(voucher);
    }

    BooksFixture books;
    std::int64_t incomeGroup = 0, expenseGroup = 0, rent = 0;
    int number = 0;
    QDateTime now = at(6, 15);
    std::shared_ptr<FakeCommercialChecks> checks = std::make_shared<FakeCommercialChecks>();
    // The gate's clock stands at 31 December whatever now says; changing now moves the reports
    // alone.
    VoucherRepository gate{books.db(), BooksFixture::year2025(), nullptr, [] { return at(12, 31); }, checks};
    ReportsRepository reports{books.db(), [this] { return now; }};
};

}  // namespace

// After every kind of write, the statements and the series read from what the reports keep in
// memory equal a reading of the file by a reader that holds nothing.
TEST_F(ReportsMemoryTest, FiguresKeptBetweenCallsEqualAPlainReadingAfterEveryKindOfWrite) {
    auto& b = books;
    std::int64_t sale = 0;
    std::string seenInsideRolledBack;
    struct Step {
        const char* name;
        std::function<void()> write;
    };
    // The steps run in order on the same books and build on each other: the reversal needs the id
    // that the sale stored. Moving a step changes what the reports hold when it runs.
    const Step steps[] = {
        {"nothing written yet", [] {}},
        {"a journal through the gate", [&] { post(VoucherType::journal, at(6, 10), {{rent, 250}, {b.cash, -250}}); }},
        {"a sale dated last month", [&] { sale = post(VoucherType::sales, at(5, 20), {{b.cash, 400}, {b.sales, -400}}); }},
        {"the sale reversed", [&] { gate.reverseVoucher(b.owner, sale, at(6, 9), QStringLiteral("REV-M-SALE")); }},
        {"a purchase with stock lines", [&] {
             post(VoucherType::purchase, at(6, 11), {{b.purchases, 1000}, {b.cash, -1000}}, {BooksFixture::stock(b.widget, b.mainStore, 10, 100)});
         }},
        {"a sale of stock", [&] {
             post(VoucherType::sales, at(6, 12), {{b.cash, 900}, {b.sales, -900}}, {BooksFixture::stock(b.widget, b.mainStore, -6, 150)});
         }},
        {"a draft with stock posted by changing its status", [&] {
             const auto draft = writeVoucher(b.db(), b.currency, VoucherType::sales, QStringLiteral("DRAFT-1"), at(6, 14),
                                             {{b.cash, 77}, {b.sales, -77}}, {{b.gadget, b.branch, -3}}, VoucherStatus::draft);
             figuresOf(reports);  // held while still a draft
             // The voucher's lines do not change here, only its status, so the reports have to
             // notice an update that adds no row.
             b.db().customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {draft});
         }},
        {"a rollback after the reports read the uncommitted writes", [&] {
             // The reports share the connection, so they see the uncommitted purchase and may keep
             // it. After the rollback those figures must go, although the file is back to what it
             // was before.
             EXPECT_THROW(b.db().transaction([&] {
                 writeVoucher(b.db(), b.currency, VoucherType::purchase, QStringLiteral("UNDONE"), at(6, 14), {{rent, 5000}, {b.cash, -5000}},
                              {{b.widget, b.branch, 40}});
                 seenInsideRolledBack = figuresOf(reports);
                 throw std::runtime_error("undo");
             }), std::runtime_error);
         }},
        {"a commit by another connection", [&] {
             // This write does not pass through the connection the reports read on, so nothing
             // done on that connection announces it.
             auto other = anotherConnection();
             other->transaction([&] {
                 writeVoucher(*other, b.currency, VoucherType::purchase, QStringLiteral("OTHER-1"), at(6, 14), {{rent, 31}, {b.cash, -31}},
                              {{b.gadget, b.mainStore, 8}});
             });
             other->close();
         }},
        {"vouchers on both sides of a month boundary as the clock enters the new month", [&] {
             // 23:59:59 on 30 June and 00:00 on 1 July are neighbouring seconds in different
             // months. The clock moves between the two postings, so 13 must land in June and 17 in
             // July.
             post(VoucherType::journal, at(6, 30, QTime(23, 59, 59)), {{rent, 13}, {b.cash, -13}});
             now = at(7, 1, QTime(0, 0));
             post(VoucherType::journal, at(7, 1, QTime(0, 0)), {{rent, 17}, {b.cash, -17}});
         }},
        {"a voucher dated before the months shown", [&] { post(VoucherType::journal, at(1, 5), {{rent, 19}, {b.cash, -19}}); }},
        {"an expense ledger moved to an income group", [&] {
             // No voucher changes, but rent moves from the expense lines to the income lines, so
             // sums kept per ledger have to be matched with the current group.
             b.db().customStatement(QStringLiteral("UPDATE ledgers SET group_id = ? WHERE id = ?"), {incomeGroup, rent});
         }},
        {"an item's opening stock changed", [&] {
             b.db().customStatement(QStringLiteral("UPDATE stock_items SET opening_qty_minor = 5, opening_value_minor = 450 WHERE id = ?"),
                                    {b.gadget});
         }},
        {"the clock moved back before the months held", [&] { now = at(2, 10); }},
        {"the clock moved on again", [&] {
             // The clock passes from February to just after midnight on 1 September, and the
             // posting falls one hour before that month begins, so it belongs to August.
             now = at(9, 1, QTime(0, 0, 1));
             post(VoucherType::journal, at(8, 31, QTime(23, 0)), {{rent, 23}, {b.cash, -23}});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        const std::string kept = figuresOf(reports);
        EXPECT_EQ(kept, plainFigures());
        // A second call on what is now held gives the same again.
        EXPECT_EQ(figuresOf(reports), kept);
    }
    // Without this the next check could pass merely because the string had never been filled.
    EXPECT_NE(seenInsideRolledBack, "") << "the reports read inside the transaction that was undone";
    EXPECT_NE(seenInsideRolledBack, figuresOf(reports)) << "what was read inside the undone transaction is not what the file holds";
}

// Which writes make each memory read the file again: a journal posting leaves both as they are, so a
// regression to reading everything after each posting is caught; anything that may have changed
// what they hold makes them read afresh.
TEST_F(ReportsMemoryTest, OnlyWritesThatMayChangeWhatIsHeldMakeItReadAfresh) {
    auto& b = books;
    StockTotalsMemory stock;
    LedgerMonthSumsMemory months;
    const QDate firstMonth(2025, 1, 1);
    AppDatabase& db = b.db();
    // The statements the stock memory ran for one call, and whether the months were read afresh.
    struct Reading {
        std::uint64_t stockStatements = 0;
        bool monthsReadAfresh = false;
    };
    const auto read = [&] {
        Reading reading;
        // The counter belongs to the connection, which is reached through onWorker. It runs around
        // totals alone, so that the checking queries further down are not counted.
        db.onWorker([&] { db.connection().startCounting(); });
        const StockTotals totals = stock.totals(db);
        reading.stockStatements = db.onWorker([&] {
            const auto counted = db.connection().counted().statements;
            db.connection().stopCounting();
            return counted;
        });
        const int before = months.freshReads();
        const auto sums = months.sums(db, firstMonth, 12);
        reading.monthsReadAfresh = months.freshReads() != before;

        // Whatever path was taken, the figures are those of the file.
        EXPECT_EQ(bigIntToString(totals.closingValueMinor), bigIntToString(InventoryValuationEngine::totalsMinor(db).closingValueMinor));
        // Each month runs from its first midnight up to, but not including, the next month's, so
        // an entry at the boundary is counted once. Month 0 is January 2025.
        for (int month = 0; month < 12; ++month) {
            const auto plain = db.customSelect(
                QStringLiteral("SELECT e.ledger_id, SUM(e.amount_minor) FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                               "WHERE v.status = 'posted' AND v.voucher_date >= ? AND v.voucher_date < ? GROUP BY e.ledger_id"),
                {dateTimeToUnixSeconds(QDateTime(firstMonth.addMonths(month), QTime(0, 0))),
                 dateTimeToUnixSeconds(QDateTime(firstMonth.addMonths(month + 1), QTime(0, 0)))});
            std::unordered_map<std::int64_t, BigInt> expected;
            for (const ResultRow& row : plain) expected.emplace(row.at(0).integer(), BigInt(row.at(1).integer()));
            EXPECT_EQ(sums[std::size_t(month)], expected) << "month " << month;
        }
        return reading;
    };
    // The stamp's own checks are statements too: a replay is what runs more than a call with
    // nothing written since.
    const Reading first = read();
    // Nothing was written since the first call, so this count is the cost of a quiet call and the
    // base for the cases below.
    const Reading held = read();
    // If a replay cost no more than a quiet call, stockReplayed could not be measured, so the test
    // stops here.
    ASSERT_GT(first.stockStatements, held.stockStatements);
    EXPECT_TRUE(first.monthsReadAfresh);
    EXPECT_FALSE(held.monthsReadAfresh);

    struct Case {
        const char* name;
        std::function<void()> write;
        bool stockReplayed;
        bool monthsReadAfresh;
    };
    // read() after each case brings both memories up to date, so the next case is measured by
    // itself.
    const Case cases[] = {
        {"nothing written", [] {}, false, false},
        {"a journal through the gate", [&] { post(VoucherType::journal, at(4, 2), {{rent, 60}, {b.cash, -60}}); }, false, false},
        {"a sale without stock through the gate", [&] { post(VoucherType::sales, at(4, 3), {{b.cash, 80}, {b.sales, -80}}); }, false, false},
        {"a ledger renamed", [&] { b.db().customStatement(QStringLiteral("UPDATE ledgers SET name = 'Rent paid' WHERE id = ?"), {rent}); },
         false, false},
        {"a purchase with stock lines through the gate", [&] {
             // Stock lines force a replay of the stock totals, while the month sums take in a
             // posting through the gate without a fresh read.
             post(VoucherType::purchase, at(4, 4), {{b.purchases, 500}, {b.cash, -500}}, {BooksFixture::stock(b.widget, b.mainStore, 5, 100)});
         }, true, false},
        {"a stock transfer", [&] {
             b.db().stockTransfers().insert(StockTransfersCompanion::insert(b.widget, b.mainStore, b.branch, 2, at(4, 5), QStringLiteral("T-1"), b.owner));
         }, true, false},
        {"a draft's status changed", [&] {
             // The journal has no stock lines, yet the stock totals are replayed too: after such a
             // change both memories start afresh, whatever the voucher contained.
             const auto draft = writeVoucher(db, b.currency, VoucherType::journal, QStringLiteral("DRAFT-2"), at(4, 6), {{rent, 3}, {b.cash, -3}}, {},
                                             VoucherStatus::draft);
             db.customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {draft});
         }, true, true},
        {"a rolled-back transaction", [&] {
             // The file ends up as it was, but both memories read again, since a rollback may have
             // undone something they had taken in.
             EXPECT_THROW(db.transaction([&] {
                 writeVoucher(db, b.currency, VoucherType::journal, QStringLiteral("UNDONE-2"), at(4, 7), {{rent, 9}, {b.cash, -9}});
                 throw std::runtime_error("undo");
             }), std::runtime_error);
         }, true, true},
        {"a commit by another connection", [&] {
             auto other = anotherConnection();
             writeVoucher(*other, b.currency, VoucherType::journal, QStringLiteral("OTHER-2"), at(4, 8), {{rent, 4}, {b.cash, -4}});
             other->close();
         }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        const Reading reading = read();
        EXPECT_EQ(reading.stockStatements > held.stockStatements, c.stockReplayed) << reading.stockStatements << " statements";
        EXPECT_EQ(reading.monthsReadAfresh, c.monthsReadAfresh);
    }
}

// Months asked for before the first one held are read afresh; later ones, even years ahead of
// the searched bounds, come from what is held.
TEST_F(ReportsMemoryTest, MonthSumsCoverAnyMonthFromTheFirstHeldOn) {
    LedgerMonthSumsMemory months;
    AppDatabase& db = books.db();
    // Midnight on the first is the earliest moment of February 2031, so this entry tests the
    // month's lower bound as well as the distance.
    writeVoucher(db, books.currency, VoucherType::journal, QStringLiteral("FAR"), QDateTime(QDate(2031, 2, 1), QTime(0, 0)),
                 {{rent, 41}, {books.cash, -41}});
    // A day inside the month stands for the whole month: asked for 9 March, the result includes
    // the sale of 2 March. This first call makes March 2025 the first month held.
    EXPECT_EQ(months.sums(db, QDate(2025, 3, 9), 1).front(), (std::unordered_map<std::int64_t, BigInt>{{books.cash, 900}, {books.sales, -900}}));
    // Begins after March 2025, so it is answered from what is held and freshReads stays at 1.
    // January 2031 is empty and February has the entry.
    const auto far = months.sums(db, QDate(2031, 1, 1), 2);
    EXPECT_TRUE(far[0].empty());
    EXPECT_EQ(far[1], (std::unordered_map<std::int64_t, BigInt>{{rent, 41}, {books.cash, -41}}));
    EXPECT_EQ(months.freshReads(), 1);
    // February 2025 lies before the first month held, which forces the second fresh read even
    // though the month turns out empty.
    EXPECT_TRUE(months.sums(db, QDate(2025, 2, 1), 1).front().empty());
    EXPECT_EQ(months.freshReads(), 2);
}
