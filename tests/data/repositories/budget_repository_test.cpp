/*
 * Vouchers and budgets written into one set of books are read back through budgetVsActual, to
 * check which postings count toward a group's month and with which sign. The fixture builds a
 * small group tree below Income and writes vouchers directly, so a test can also place drafts,
 * cancelled vouchers and postings on the edges of a month. The last test leaves the report aside:
 * it follows setBudget and deleteBudget through changing signed-in operators, and its steps build
 * on the rows left by the steps before.
 */
#include "data/repositories/budget_repository.h"

#include "data/repositories/asset_books.h"

#include <gtest/gtest.h>

namespace {

class BudgetRepositoryTest : public ::testing::Test {
protected:
    BudgetRepositoryTest() {
        // Parents come before children, since each subgroup stores the id returned for its parent.
        // The result is Income > Services > Consulting, with the asset group beside Consulting
        // under Services.
        income = group("Income");
        expenses = group("Expenses");
        services = subgroup("Services", income, LedgerNature::income);
        consulting = subgroup("Consulting", services, LedgerNature::income);
        // An asset group filed under income never counts toward it.
        deposits = subgroup("Customer deposits", services, LedgerNature::asset);
        advice = books.ledger("Advice fees", consulting);
        deposit = books.ledger("Deposits held", deposits);
    }

    std::int64_t group(const char* name) {
        // The name must be that of a group the new books already hold, as front() needs a row.
        return books.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    }
    std::int64_t subgroup(const char* name, std::int64_t parent, LedgerNature nature) {
        auto row = LedgerGroupsCompanion::insert(QString::fromUtf8(name), nature);
        // The nature is passed in by the caller and not taken from the parent, which is what lets
        // an asset group sit below Income.
        row.parentGroupId = parent;
        return books.db().ledgerGroups().insert(row);
    }
    void voucher(const QDateTime& at, std::int64_t debit, std::int64_t credit, std::int64_t amount, VoucherStatus status = VoucherStatus::posted) {
        // The two lines cancel out: the debit is stored as a positive amount and the credit as a
        // negative one. Numbers run J-1, J-2 and so on within a test.
        books.rawVoucher(VoucherType::journal, QStringLiteral("J-%1").arg(++numbers), at, {{debit, amount}, {credit, -amount}}, status);
    }

    AssetBooks books;
    std::int64_t income = 0, expenses = 0, services = 0, consulting = 0, deposits = 0, advice = 0, deposit = 0;
    int numbers = 0;
};

TEST_F(BudgetRepositoryTest, ComparesTheMonthsPostingsWithEveryBudgetOfTheMonth) {
    const QDateTime march1(QDate(2025, 3, 1), QTime(0, 0));
    const QDateTime april1(QDate(2025, 4, 1), QTime(0, 0));
    // One millisecond before April, so the last moment that must still count as March.
    const QDateTime lastInstant = april1.addMSecs(-1);
    // Sales of 1,000.00 on the first instant, 200.00 of it debited back on the last.
    voucher(march1, books.cash, books.sales, 100000);
    voucher(lastInstant, books.sales, books.cash, 20000);
    // 300.00 of advice two levels below Income, and a deposit under it that is no income.
    voucher(march1.addDays(9), books.bank, advice, 30000);
    // If this counted, Services would show 75000 instead of 30000, and Income 155000 instead of
    // 110000.
    voucher(march1.addDays(9), books.bank, deposit, 45000);
    // Purchases of 600.00; a draft, a cancelled voucher and the months either side never count.
    voucher(march1.addDays(3), books.purchases, books.cash, 60000);
    voucher(march1.addDays(4), books.purchases, books.cash, 99900, VoucherStatus::draft);
    voucher(march1.addDays(5), books.purchases, books.cash, 88800, VoucherStatus::cancelled);
    // The start of April is already outside March, so the end of the range is exclusive.
    voucher(april1, books.purchases, books.cash, 77700);
    voucher(march1.addMSecs(-1), books.cash, books.sales, 66600);

    // Rows come from budgets, not from postings: the vouchers above yield nothing until a budget
    // is set.
    EXPECT_TRUE(books.budgets.budgetVsActual(3, 2025).empty());

    books.budgets.setBudget(120000, income, 3, 2025);
    books.budgets.setBudget(50000, expenses, 3, 2025);
    books.budgets.setBudget(25000, services, 3, 2025);
    // An April budget, which must stay out of the March rows below.
    books.budgets.setBudget(10000, consulting, 4, 2025);

    const std::vector<BudgetVsActualRow> rows = books.budgets.budgetVsActual(3, 2025);
    // Income is 100000 - 20000 + 30000 = 110000, with credits turned positive for an income group.
    // The 30000 of advice counts twice over, once for Services and once for Income above it. The
    // comparison also fixes the order of the rows.
    const std::vector<BudgetVsActualRow> expected = {
        {income, QStringLiteral("Income"), LedgerNature::income, 120000, 110000},
        {expenses, QStringLiteral("Expenses"), LedgerNature::expense, 50000, 60000},
        {services, QStringLiteral("Services"), LedgerNature::income, 25000, 30000},
    };
    EXPECT_EQ(rows, expected);
    // Income 100.00 short and expense 100.00 over are adverse; income 50.00 over is not.
    ASSERT_EQ(rows.size(), 3u);
    // Variance is actual minus budget: 110000 - 120000 = -10000.
    EXPECT_EQ(rows[0].varianceMinor(), -10000);
    EXPECT_TRUE(rows[0].isAdverse());
    EXPECT_EQ(rows[1].varianceMinor(), 10000);
    EXPECT_TRUE(rows[1].isAdverse());
    EXPECT_FALSE(rows[2].isAdverse());
    // Exactly on budget is not adverse.
    EXPECT_FALSE((BudgetVsActualRow{expenses, {}, LedgerNature::expense, 500, 500}.isAdverse()));
    EXPECT_TRUE((BudgetVsActualRow{expenses, {}, LedgerNature::income, 500, 0}.isAdverse()));

    // A month with budgets but no postings, for a group whose ledger saw nothing.
    EXPECT_EQ(books.budgets.budgetVsActual(4, 2025),
              (std::vector<BudgetVsActualRow>{{consulting, QStringLiteral("Consulting"), LedgerNature::income, 10000, 0}}));
}

TEST_F(BudgetRepositoryTest, AGroupTreeWithALoopIsWalkedOnce) {
    const std::int64_t a = subgroup("Loop A", income, LedgerNature::expense);
    const std::int64_t b = subgroup("Loop B", a, LedgerNature::expense);
    // Neither insert could make the loop, because B needs A's id first. Afterwards A and B are
    // each other's parent and no longer hang below Income.
    books.db().customStatement(QStringLiteral("UPDATE ledger_groups SET parent_group_id = ? WHERE id = ?"), {b, a});
    const std::int64_t fuel = books.ledger("Fuel", b);
    // An hour before the year ends, so the range for month 12 has to reach up to January of the
    // next year.
    voucher(QDateTime(QDate(2025, 12, 31), QTime(23, 0)), fuel, books.cash, 4000);
    books.budgets.setBudget(3000, a, 12, 2025);
    const auto rows = books.budgets.budgetVsActual(12, 2025);
    ASSERT_EQ(rows.size(), 1u);
    // The walk goes from A to B and back to A. Counting B's ledger on a second round would give
    // 8000.
    EXPECT_EQ(rows[0].actualMinor, 4000);
}

TEST_F(BudgetRepositoryTest, SettingAgainReplacesAndOnlyManagersAndOwnersDelete) {
    books.budgets.setBudget(10000, expenses, 6, 2025);
    // Same group and month as the line above, so the stored amount is replaced and no second row
    // appears.
    books.budgets.setBudget(25000, expenses, 6, 2025);
    const std::vector<Budget> stored = books.budgets.budgetsFor(6, 2025);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].amountMinor, 25000);
    EXPECT_EQ(books.lastAudit()["wasMinor"], "10000");
    EXPECT_EQ(books.lastAudit()["amountMinor"], "25000");

    struct Case {
        const char* name;
        std::optional<std::int64_t> signedIn;
        std::string setOutcome, deleteOutcome;
    };
    const Case cases[] = {
        {"nobody", std::nullopt, "denied", "denied"},
        {"viewer", books.viewer, "denied", "denied"},
        {"accountant", books.accountant, "ok", "denied"},
    };
    // The cases share the books and run in order. Only the accountant's setBudget gets through,
    // adding an Income budget, so the count goes from 1 to 2. The Expenses budget has to survive
    // all three, as it is deleted further down.
    for (const Case& c : cases) {
        books.signedIn = c.signedIn;
        EXPECT_EQ(AssetBooks::outcomeOf([&] { books.budgets.setBudget(1, income, 6, 2025); }), c.setOutcome) << c.name;
        EXPECT_EQ(AssetBooks::outcomeOf([&] { books.budgets.deleteBudget(stored[0].id); }), c.deleteOutcome) << c.name;
        EXPECT_EQ(books.count("budgets"), c.setOutcome == "ok" ? 2 : 1) << c.name;
    }
    books.signedIn = books.manager;
    books.budgets.deleteBudget(stored[0].id);
    // The deletion's audit entry carries the amount that was removed.
    EXPECT_EQ(books.lastAudit()["amountMinor"], "25000");
    const auto audits = books.count("audit_compliance_log");
    // Deleting an id that is already gone is quietly accepted and leaves no audit entry.
    books.budgets.deleteBudget(stored[0].id);
    EXPECT_EQ(books.count("audit_compliance_log"), audits);
    // What remains is the accountant's Income budget.
    EXPECT_EQ(books.budgets.budgetsFor(6, 2025).size(), 1u);
}

}  // namespace
