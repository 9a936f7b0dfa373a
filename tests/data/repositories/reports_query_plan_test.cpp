#include "data/repositories/reports_repository.h"

#include "data/db/report_indexes.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/vat_return/vat_return_repository.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Each statement the connection has prepared that reads the lines, with SQLite's plan for it, one
// step a line. The connection keeps what it prepared, so after a report has run this is what
// that report asked of the file.
std::map<QString, QString> linePlans(AppDatabase& db) {
    std::map<QString, QString> plans;
    for (const ResultRow& row : db.customSelect(QStringLiteral(
             "SELECT sql FROM sqlite_stmt WHERE sql LIKE '%voucher_entries%' AND sql NOT LIKE '%sqlite_stmt%'"))) {
        const QString sql = row.at(0).text();
        const SqlParams unbound(static_cast<std::size_t>(sql.count(u'?')), SqlValue());
        QStringList steps;
        for (const ResultRow& step : db.customSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, unbound)) {
            steps << step.value(QStringLiteral("detail")).text();
        }
        plans[sql] = steps.join(u'\n');
    }
    return plans;
}

}  // namespace

// Every report that reads lines reaches them through one of the two indexes that hold the columns
// it needs, so no line's own row is fetched: on a book of a million lines that fetch, one index
// look-up per line, was most of each report's time.
TEST(ReportsQueryPlanTest, ReportsReadTheLinesOnlyFromTheIndexesThatHoldThem) {
    BooksFixture books;
    const auto& b = books;
    books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(3), {{b.customer, 1150}, {b.sales, -1150}});
    // Tagged while a draft: the lines of a posted voucher cannot change.
    const auto payment = books.rawVoucher(VoucherType::payment, QStringLiteral("P-1"), BooksFixture::day(4),
                                          {{b.supplier, 90}, {b.bank, -90}}, VoucherStatus::draft);
    books.db().customStatement(QStringLiteral("INSERT INTO cost_centres (name) VALUES ('Shop')"));
    books.db().customStatement(QStringLiteral("UPDATE voucher_entries SET cost_centre_id = 1 WHERE voucher_id = ?"), {payment});
    books.db().customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {payment});

    const QString byVoucher = report_indexes::voucherLines().name;
    const QString byLedger = report_indexes::ledgerLines().name;
    struct Case {
        const char* name;
        std::function<void(ReportsRepository&)> run;
        QString index;
    };
    const Case cases[] = {
        {"day book", [](ReportsRepository& r) { r.dayBook(); }, byVoucher},
        {"day book page", [](ReportsRepository& r) { r.dayBook(20); }, byVoucher},
        {"search by type", [](ReportsRepository& r) { r.vouchersMatching(std::nullopt, std::nullopt, false, VoucherType::payment); },
         byVoucher},
        {"sales register", [](ReportsRepository& r) { r.voucherRegister(VoucherType::sales); }, byVoucher},
        {"cost centres", [](ReportsRepository& r) { r.costCentreSummary(); }, byVoucher},
        {"monthly series", [](ReportsRepository& r) { r.monthlyIncomeExpenseSummary(); }, byVoucher},
        {"active months", [](ReportsRepository& r) { r.activeIncomeExpenseMonths(6); }, byVoucher},
        {"ledger postings", [&b](ReportsRepository& r) { r.ledgerVouchers(b.bank); }, byLedger},
        {"cash and bank", [](ReportsRepository& r) { r.cashBankSummary(); }, byLedger},
        {"cash and bank from a date", [](ReportsRepository& r) { r.cashBankSummary(BooksFixture::day(2), BooksFixture::day(9)); },
         byVoucher},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        books.company().reopen();  // a connection that has prepared nothing yet
        ReportsRepository reports(books.db(), [] { return BooksFixture::day(30); });
        c.run(reports);
        const auto plans = linePlans(books.db());
        ASSERT_FALSE(plans.empty());
        for (const auto& [sql, plan] : plans) {
            const std::string shown = (sql + QStringLiteral("\n") + plan).toStdString();
            EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX ") + c.index)) << shown;
            EXPECT_FALSE(plan.contains(QStringLiteral("USING INDEX idx_voucher_entries"))) << "a line's row fetched:\n" << shown;
            EXPECT_FALSE(plan.contains(QRegularExpression(QStringLiteral("SCAN (e|voucher_entries)$"), QRegularExpression::MultilineOption)))
                << "every line read:\n" << shown;
        }
    }
}

// The VAT return reads a period's lines from the lines' VAT index alone, and which ledgers carry
// VAT is one look into each ledger's lines, not a pass over every line of the book.
TEST(ReportsQueryPlanTest, TheVatReturnReadsLinesOnlyFromIndexesAndFindsTheVatLedgersWithoutReadingEveryLine) {
    BooksFixture books;
    books.company().reopen();
    VatReturnRepository(books.db()).vatReturn(VatPeriod::month(2025, 1));
    bool ledgersSeen = false;
    bool linesSeen = false;
    for (const auto& [sql, plan] : linePlans(books.db())) {
        const std::string shown = (sql + QStringLiteral("\n") + plan).toStdString();
        EXPECT_FALSE(plan.contains(QRegularExpression(QStringLiteral("SCAN (x|e|voucher_entries)$"), QRegularExpression::MultilineOption)))
            << shown;
        EXPECT_FALSE(plan.contains(QStringLiteral("USING INDEX idx_voucher_entries"))) << "a line's row fetched:\n" << shown;
        if (sql.contains(QStringLiteral("vat_role = ?)"))) {
            ledgersSeen = true;
            EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH x USING COVERING INDEX ") + report_indexes::ledgerLines().name +
                                      QStringLiteral(" (ledger_id=? AND vat_role=?)")))
                << shown;
        } else {
            linesSeen = true;
            EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH e USING COVERING INDEX ") + report_indexes::vatLines().name)) << shown;
        }
    }
    EXPECT_TRUE(ledgersSeen);
    EXPECT_TRUE(linesSeen);
}
