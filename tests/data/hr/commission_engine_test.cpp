/*
 * Checks how a salesperson's commission is worked out from the vouchers attributed to them. The
 * fixture sets up a VAT ledger and two employees at 2.5 and 5 percent, and the tests write sales
 * with an income and a VAT line and compare the commission in minor units. The base is the income
 * of posted sales less credit notes within whole days, without reversal pairs, and it never yields
 * less than zero. A batch calculation has to agree with the single one.
 */
#include "data/hr/commission_engine.h"

#include "data/hr/hr_books.h"

#include <gtest/gtest.h>

namespace {

class CommissionEngineTest : public ::testing::Test {
protected:
    // The VAT ledger is placed under the Liabilities group, which the books must already hold, so
    // that its credits can be told apart from income.
    CommissionEngineTest() {
        const auto liabilities =
            books.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = 'Liabilities'")).front().at(0).integer();
        vat = books.ledger("VAT output", liabilities);
        seller = books.employee("Seller", 0, QDate(2020, 1, 1), {}, 0, 0, 2.5);
        other = books.employee("Other", 0, QDate(2020, 1, 1), {}, 0, 0, 5);
    }

    // A voucher written straight into the file, attributed to a salesperson: customer, income and VAT.
    std::int64_t sale(std::optional<std::int64_t> employee, const QDateTime& date, std::int64_t income,
                      VoucherType type = VoucherType::sales, VoucherStatus status = VoucherStatus::posted,
                      std::optional<std::int64_t> reverses = {}) {
        auto row = VouchersCompanion::insert(type, QStringLiteral("V-%1").arg(++number), date, status);
        row.employeeId = employee;
        row.reversalOfVoucherId = reverses;
        const std::int64_t id = books.db().vouchers().insert(row);
        // Integer division drops the fraction: an income of 4,001 gives 600 VAT. The customer line
        // is income plus that same VAT, so the three entries sum to zero whatever the rounding. A
        // negative income flips all signs, which is how the tests write reversals and credit
        // notes.
        const std::int64_t vatAmount = income * 15 / 100;
        for (const auto& [ledger, amount] : {std::pair{books.customer, income + vatAmount}, std::pair{books.sales, -income},
                                             std::pair{vat, -vatAmount}}) {
            books.db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, ledger, amount, books.currency));
        }
        return id;
    }

    // The period runs from 15:00 on the 1st to 09:00 on the 31st on purpose: sales outside those
    // hours on the two end days must still count, which shows that the times are ignored.
    BigInt commission(std::int64_t employee) {
        return CommissionEngine::calculate(books.db(), books.employeeRow(employee), march(1, 15), march(31, 9)).commissionMinor;
    }
    static QDateTime march(int day, int hour = 0) { return QDateTime(QDate(2025, 3, day), QTime(hour, 0)); }

    HrBooks books;
    std::int64_t vat = 0, seller = 0, other = 0;
    int number = 0;
};

// Two sales count, 6,000 and 4,001. The ones that must stay out are 900,000 each, so a single leak
// would add 22,500 to the result. Had the VAT of 900 and 600 been included, the base would be
// 11,501 and the commission about 287.
TEST_F(CommissionEngineTest, CountsIncomeOfTheSellersPostedSalesInTheWholeDaysOfThePeriod) {
    sale(seller, march(1, 0), 6000);                // the first day, at midnight
    sale(seller, march(31, 23), 4001);              // the last day counts whatever the time
    sale(seller, QDateTime(QDate(2025, 4, 1), QTime(0, 0)), 900000);  // the next day does not
    sale(seller, QDateTime(QDate(2025, 2, 28), QTime(23, 59)), 900000);
    sale(other, march(10), 900000);                 // another salesperson's
    sale(std::nullopt, march(10), 900000);          // nobody's
    sale(seller, march(10), 900000, VoucherType::sales, VoucherStatus::draft);
    sale(seller, march(10), 900000, VoucherType::purchase);
    // Base 10,001 at 2.5 % = 250.025; the VAT credited on a liability ledger stays out.
    EXPECT_EQ(commission(seller), 250);
}

TEST_F(CommissionEngineTest, LeavesReversedSalesAndTheirReversalsOutAndLetsCreditNotesReduceTheBase) {
    sale(seller, march(3), 20000);
    // The reversed sale and its reversal are both left out, so the base is 20,000 less the credit
    // note of 4,000.
    const std::int64_t reversed = sale(seller, march(4), 500000);
    sale(seller, march(5), -500000, VoucherType::sales, VoucherStatus::posted, reversed);
    sale(seller, march(6), -4000, VoucherType::creditNote);
    EXPECT_EQ(commission(seller), 400);  // 16,000 at 2.5 %

    // The base is now 16,000 less 30,000, or -14,000, which would give -350 without the floor at
    // zero.
    sale(seller, march(7), -30000, VoucherType::creditNote);
    EXPECT_EQ(commission(seller), 0) << "more credit notes than sales earn nothing, never a negative commission";
}

TEST_F(CommissionEngineTest, PaysNothingWithoutAPositiveRate) {
    sale(seller, march(3), 20000);
    for (const std::optional<double> rate : {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-1.0)}) {
        // The rate is changed on a copy in memory, so the stored 2.5 percent stays and the engine
        // has to use the employee it is given. At that stored rate the sale would earn 500.
        Employee e = books.employeeRow(seller);
        e.commissionRatePercent = rate;
        EXPECT_EQ(CommissionEngine::calculate(books.db(), e, march(1), march(31)).commissionMinor, 0);
    }
}

TEST_F(CommissionEngineTest, ReadsManyEmployeesAtOnceWithTheSameResultsAsOneByOne) {
    sale(seller, march(3), 20000);
    sale(other, march(3), 30000);
    // Results are keyed by employee id. The seller earns 500 on 20,000 at 2.5 percent and the
    // other 1,500 on 30,000 at 5 percent, so mixing up sales or rates would show.
    const auto all = CommissionEngine::calculateAll(books.db(), {books.employeeRow(seller), books.employeeRow(other)}, march(1), march(31));
    EXPECT_EQ(all.at(seller).commissionMinor, commission(seller));
    EXPECT_EQ(all.at(other).commissionMinor, 1500);
}

}  // namespace
