/*
 * Runs payroll and end-of-service accruals against a real set of books and checks the rows,
 * balances and refusals they leave. The first tests cover how a period is cut into month slices
 * and how a monthly amount is shared over days; the run tests then build on that arithmetic. A run
 * ends in one of three ways: posted with a journal, held with its lines and an approval request,
 * or refused with nothing written. Later tests follow held and reversed runs to see when a period
 * and a voucher number become free again. Refusals are turned into short strings, so one
 * comparison covers both the reason and the employees named.
 */
#include "data/hr/payroll_repository.h"

#include "data/hr/eosb_calculation_engine.h"
#include "data/hr/hr_books.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/approval_repository.h"
#include "data/repositories/approval_required_exception.h"

#include <gtest/gtest.h>

namespace {

// Handlers are tried from top to bottom, so Refusal stands last and cannot catch a more specific
// type before its own handler. A payroll refusal also lists its employee ids in the order given,
// for example "alreadyRun:1:2". An exception of another type passes through and fails the test.
std::string outcomeOf(const std::function<void()>& call) {
    try {
        call();
        return "ok";
    } catch (const PayrollRefusedException& e) {
        std::string text = enumName(e.reason()).toStdString();
        for (const std::int64_t id : e.employeeIds()) text += ":" + std::to_string(id);
        return text;
    } catch (const ApprovalRequiredException&) {
        return "held";
    } catch (const PermissionDeniedException&) {
        return "denied";
    } catch (const Refusal& e) {
        return enumName(e.reason()).toStdString();
    }
}

// A slice holds the year, the month, its first and last paid day and the length of the month. From
// 20 December to 10 February with a join date of 5 January, December drops out, January starts on
// the 5th and February covers 10 of 28 days. Joining after the period gives no slices at all.
TEST(PayMonth, SlicesAPeriodIntoCalendarMonthsFromTheJoinDate) {
    const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
    struct Case {
        QDate start, end, joined;
        std::vector<PayMonth> expected;
    };
    const Case cases[] = {
        {d(2025, 1, 1), d(2025, 1, 31), d(2020, 1, 1), {{2025, 1, 1, 31, 31}}},
        {d(2025, 1, 1), d(2025, 1, 31), d(2025, 1, 16), {{2025, 1, 16, 31, 31}}},
        {d(2025, 2, 15), d(2025, 3, 14), d(2020, 1, 1), {{2025, 2, 15, 28, 28}, {2025, 3, 1, 14, 31}}},
        {d(2024, 12, 20), d(2025, 2, 10), d(2025, 1, 5), {{2025, 1, 5, 31, 31}, {2025, 2, 1, 10, 28}}},
        {d(2024, 2, 1), d(2024, 2, 29), d(2020, 1, 1), {{2024, 2, 1, 29, 29}}},
        {d(2025, 1, 1), d(2025, 1, 31), d(2025, 2, 1), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PayMonth::of(c.start, c.end, c.joined), c.expected) << c.start.toString(Qt::ISODate).toStdString();
}

TEST(PayMonth, SharesOfAdjacentDaysAddUpToTheWholeMonth) {
    const PayMonth january{2025, 1, 16, 31, 31};
    // 1,000,000 - half-up(15 x 1,000,000 / 31) = 1,000,000 - 483,871
    EXPECT_EQ(january.share(1000000), 516129);
    const PayMonth firstHalf{2025, 1, 1, 15, 31};
    // The first half is the rounded total up to day 15, 483,871, and the second half is the whole
    // month less that same number. The rounding at the boundary cancels out, so no unit is lost or
    // gained.
    EXPECT_EQ(firstHalf.share(1000000) + january.share(1000000), 1000000);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((PayMonth{2025, 1, 1, 31, 31}.share(777777)), 777777);
}

class PayrollRepositoryTest : public ::testing::Test {
protected:
    PayrollRepositoryTest() {
        // The Saudi employee has every part of pay, including 2.5 % commission. The joiner starts
        // in the middle of the tested period and has basic pay only, which shows the effect of the
        // join date by itself.
        saudi = books.employee("Saudi", 1000000, QDate(2020, 1, 1), GosiCategory::saudiBefore2024, 250000, 50000, 2.5);
        joiner = books.employee("Joiner", 620000, QDate(2025, 2, 20), GosiCategory::nonSaudi);
        // Sales of 100,000 by the Saudi employee in the period, and a reversed one that earns nothing.
        sale(QDate(2025, 3, 1), 100000);
        const std::int64_t reversed = sale(QDate(2025, 3, 2), 700000);
        // The reversal points at the sale it cancels. Commission therefore comes from the first
        // sale alone: 2.5 % of 100,000 is 2,500.
        sale(QDate(2025, 3, 3), -700000, reversed);
    }

    // Writes straight to the tables, so neither the signed-in operator nor an approval threshold
    // plays a part. The two entries cancel out, which keeps the books balanced, and each sale is
    // credited to the Saudi employee.
    std::int64_t sale(const QDate& day, std::int64_t income, std::optional<std::int64_t> reverses = {}) {
        auto row = VouchersCompanion::insert(VoucherType::sales, QStringLiteral("S-%1").arg(++sales), QDateTime(day, QTime(11, 0)),
                                             VoucherStatus::posted);
        row.employeeId = saudi;
        row.reversalOfVoucherId = reverses;
        const std::int64_t id = books.db().vouchers().insert(row);
        books.db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, books.customer, income, books.currency));
        books.db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, books.sales, -income, books.currency));
        return id;
    }

    // The 30,000 deduction applies to the Saudi employee only; the joiner has no entry in the map.
    PayrollRunRequest twoMonths() const {
        PayrollRunRequest r = books.request({saudi, joiner}, QDate(2025, 2, 15), QDate(2025, 3, 14));
        r.otherDeductions[saudi] = 30000;
        return r;
    }

    HrBooks books;
    std::int64_t saudi = 0, joiner = 0;
    int sales = 0;
};

TEST_F(PayrollRepositoryTest, ARunAcrossTwoMonthsPostsOneJournalEqualToItsLines) {
    const std::int64_t runId = books.payroll.runPayroll(twoMonths());

    const auto lines = books.payroll.linesFor(runId);
    ASSERT_EQ(lines.size(), 2u);
    // Worked by hand: 15-28 February of 28 days and 1-14 March of 31, GOSI per month slice.
    const PayrollRunLine& s = lines[0];
    EXPECT_EQ(s.employeeId, saudi);
    // February gives 14 of 28 days, 500,000, and March 14 of 31, 451,613. Each slice is rounded
    // before they are added.
    EXPECT_EQ(s.baseSalaryMinor, 951613);
    EXPECT_EQ(s.housingMinor, 237903);
    EXPECT_EQ(s.otherAllowancesMinor, 47581);
    EXPECT_EQ(s.commissionMinor, 2500);
    EXPECT_EQ(s.grossPayMinor, 1239597);
    // This is the full monthly wage of basic plus housing, neither cut to the days worked nor
    // added up over the two months.
    EXPECT_EQ(s.gosiBaseMinor, 1250000);
    // A month costs the employee 121,875. February is the month less its first 14 days, 121,875 -
    // 60,938 = 60,937, and March is 55,040. Rounding February's half directly would give 60,938
    // and a total one too high.
    EXPECT_EQ(s.gosiEmployeeMinor, 115977);
    // The employer's month is 146,875 with hazards included: 73,437 for February plus 66,331 for
    // March. The share is taken of the monthly total; sharing each contribution separately would
    // come to 139,767.
    EXPECT_EQ(s.gosiEmployerMinor, 139768);
    EXPECT_EQ(s.otherDeductionsMinor, 30000);
    // Gross less the employee's GOSI and the deduction: 1,239,597 - 115,977 - 30,000. The
    // employer's part does not reduce it.
    EXPECT_EQ(s.netPayMinor, BigInt(1093620));
    const PayrollRunLine& j = lines[1];
    // Nine of 28 days give 620,000 - 420,714 = 199,286, and 14 of 31 days in March give 280,000.
    EXPECT_EQ(j.baseSalaryMinor, 479286);  // from the join date, 20 February
    EXPECT_EQ(j.gosiEmployeeMinor, 0);
    EXPECT_EQ(j.gosiEmployerMinor, 9586);  // hazards only
    EXPECT_EQ(j.netPayMinor, BigInt(479286));

    const PayrollRun run = books.db().payrollRuns().selectSingle(QStringLiteral("WHERE id = ?"), {runId});
    // Stops the test here if there is no voucher, because the id is dereferenced just below.
    ASSERT_TRUE(run.resultingVoucherId.has_value());
    EXPECT_EQ(run.createdByOperatorId, books.manager);
    const Voucher voucher = books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {*run.resultingVoucherId});
    EXPECT_EQ(voucher.voucherNumber, QStringLiteral("PAYROLL-Feb-Mar"));
    EXPECT_EQ(voucher.voucherType, VoucherType::journal);
    EXPECT_EQ(voucher.narration, QStringLiteral("Payroll — Feb-Mar"));
    EXPECT_EQ(voucher.voucherDate.date(), QDate(2025, 3, 14));

    // Debits are positive and credits negative. GOSI payable takes both sides' contributions,
    // 115,977 + 149,354 = 265,331, and salaries payable the two net amounts. The five balances add
    // up to zero: 1,718,883 + 149,354 against 265,331 + 30,000 + 1,572,906.
    EXPECT_EQ(books.balanceOf(books.salaryExpense), 1718883);
    EXPECT_EQ(books.balanceOf(books.gosiExpense), 149354);
    EXPECT_EQ(books.balanceOf(books.gosiPayable), -265331);
    EXPECT_EQ(books.balanceOf(books.advances), -30000);
    EXPECT_EQ(books.balanceOf(books.salaryPayable), -1572906);
    // The six entries taken off are the two sides of the three sales made by the fixture.
    EXPECT_EQ(books.count("voucher_entries") - 6, 5) << "one journal of five lines beside the sales";
}

// Most requests break several rules at once, and the expected string names the rule that has to be
// reported first. Moving a check in the run therefore shows up here even when each check still
// works by itself.
TEST_F(PayrollRepositoryTest, ARefusalFollowsTheOrderOfTheRunsStepsAndWritesNothing) {
    const std::int64_t unpaid = books.employee("Unpaid", 0, QDate(2020, 1, 1));
    const std::int64_t late = books.employee("Late", 500000, QDate(2025, 6, 1));
    const std::int64_t gone = books.employee("Gone", 500000, QDate(2020, 1, 1));
    books.db().customStatement(QStringLiteral("UPDATE employees SET is_active = 0 WHERE id = ?"), {gone});
    // This posted run covers all of January for the Saudi employee, so the later requests for 10
    // to 20 January overlap it.
    books.payroll.runPayroll(books.request({saudi}, QDate(2025, 1, 1), QDate(2025, 1, 31), QStringLiteral("January")));

    const auto jan = [&](std::vector<std::int64_t> ids) { return books.request(std::move(ids), QDate(2025, 1, 10), QDate(2025, 1, 20)); };
    const auto feb = [&](std::vector<std::int64_t> ids) { return books.request(std::move(ids), QDate(2025, 2, 1), QDate(2025, 2, 28)); };
    const auto id = [](std::int64_t v) { return ":" + std::to_string(v); };
    struct Case {
        PayrollRunRequest request;
        std::string winner;
    };
    std::vector<Case> cases;
    // The change is made before the request is moved into the list; afterwards the local copy may
    // no longer be used.
    const auto add = [&](PayrollRunRequest r, auto change, std::string winner) {
        change(r);
        cases.push_back({std::move(r), std::move(winner)});
    };
    add(feb({}), [&](auto& r) { r.otherDeductions[joiner] = -1; r.periodEnd = r.periodStart.addDays(-1); }, "noEmployees");
    // The negative deduction belongs to an employee who is not in the request, so the whole map
    // has to be checked, not just the people being paid.
    add(feb({joiner, joiner}), [&](auto& r) { r.otherDeductions[unpaid] = -1; r.periodEnd = r.periodStart.addDays(-1); }, "negativeDeduction");
    add(jan({saudi, saudi}), [&](auto& r) { r.periodEnd = r.periodStart.addDays(-1); }, "periodEndsBeforeItStarts");
    add(jan({saudi, gone, saudi}), [](auto&) {}, "employeeNotPayable" + id(saudi) + id(gone));
    // Repeated employees are named before the inactive one, although that one was asked for first.
    // They follow their first appearance and come up once each; the joiner is both repeated and
    // not yet employed in January, and still appears once.
    add(jan({gone, joiner, saudi, saudi, joiner}), [](auto&) {}, "employeeNotPayable" + id(joiner) + id(saudi) + id(gone));
    // An overlap is reported before a join date after the period, while repeated and inactive
    // employees above were reported before the overlap. The same reason, employeeNotPayable, thus
    // comes from two different steps.
    add(jan({saudi, late}), [](auto& r) { r.gosiExpenseLedgerId.reset(); }, "alreadyRun" + id(saudi));
    add(feb({late, joiner}), [&](auto& r) { r.otherDeductions[joiner] = 99999999; }, "employeeNotPayable" + id(late));
    // Pay is worked out before the ledgers are looked at, so the negative net pay wins over the
    // missing GOSI ledger.
    add(feb({unpaid, joiner}), [&](auto& r) { r.otherDeductions[joiner] = 99999999; r.gosiExpenseLedgerId.reset(); },
        "negativeNetPay" + id(joiner));
    add(feb({unpaid}), [](auto& r) { r.deductionsLedgerId.reset(); r.gosiPayableLedgerId.reset(); }, "nothingToPay");
    add(feb({joiner}), [&](auto& r) { r.otherDeductions[joiner] = 100; r.deductionsLedgerId.reset(); r.gosiPayableLedgerId.reset(); },
        "gosiLedgersNeeded");
    add(feb({joiner}), [&](auto& r) { r.otherDeductions[joiner] = 100; r.deductionsLedgerId.reset(); }, "deductionsLedgerNeeded");
    // The date lies outside the 2025 books, but a run with nothing to pay is refused before
    // posting gets to look at it. The end is set first because the start is copied from it.
    add(feb({unpaid}), [](auto& r) { r.periodEnd = QDateTime(QDate(2026, 2, 1), QTime(0, 0)); r.periodStart = r.periodEnd; }, "nothingToPay");

    for (const Case& c : cases) {
        const auto before = books.counts();
        EXPECT_EQ(outcomeOf([&] { books.payroll.runPayroll(c.request); }), c.winner);
        // The counts include the audit log, so a refusal must not leave a row there either.
        EXPECT_EQ(books.counts(), before) << c.winner;
    }

    // A posting refusal inside the transaction takes the run and its lines with it.
    const auto before = books.counts();
    PayrollRunRequest outside = books.request({joiner}, QDate(2026, 1, 1), QDate(2026, 1, 31));
    // Accepts whichever exception the posting raises; what matters is the unchanged counts
    // afterwards.
    EXPECT_THROW(books.payroll.runPayroll(outside), std::exception);
    EXPECT_EQ(books.counts(), before);

    books.signedIn = books.accountant;
    // The request itself breaks none of the rules above, so the operator's role is the only ground
    // left for refusing it.
    EXPECT_EQ(outcomeOf([&] { books.payroll.runPayroll(feb({joiner})); }), "denied");
    EXPECT_EQ(books.counts(), before);
}

TEST_F(PayrollRepositoryTest, AHeldRunBlocksThePeriodUntilItsRequestIsRejectedAndAReversedOneFreesIt) {
    // The threshold equals the salary expense of the run, 1,239,597 + 479,286, and the journal is
    // held.
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::journal, 1718883));
    const auto before = books.counts();
    EXPECT_EQ(outcomeOf([&] { books.payroll.runPayroll(twoMonths()); }), "held");
    const auto after = books.counts();
    // Unlike a refusal, a held run is kept: its row, its two lines and the request are stored, and
    // only the voucher is absent.
    EXPECT_EQ(after.runs, before.runs + 1);
    EXPECT_EQ(after.lines, before.lines + 2);
    EXPECT_EQ(after.requests, before.requests + 1);
    EXPECT_EQ(after.vouchers, before.vouchers);
    auto runs = books.payroll.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().state, PayrollRunState::pendingApproval);
    EXPECT_FALSE(runs.front().run.resultingVoucherId.has_value());

    PayrollRunRequest again = twoMonths();
    // The new period shares a single day, 14 March, with the held run. Both ends of a period count
    // as inside it, so that one day is enough to block both employees.
    again.periodStart = QDateTime(QDate(2025, 3, 14), QTime(0, 0));
    again.periodEnd = QDateTime(QDate(2025, 3, 31), QTime(0, 0));
    EXPECT_EQ(outcomeOf([&] { books.payroll.runPayroll(again); }), "alreadyRun:" + std::to_string(saudi) + ":" + std::to_string(joiner));

    ApprovalRepository approvals(books.db(), books.vouchers, &books.guard, [this] { return books.now; });
    const std::int64_t requestId = approvals.pending().front().id;
    // The decision is made by the owner, who has to be signed in as well as named in the call. The
    // owner stays signed in for the rest of the test.
    books.signedIn = books.owner;
    approvals.decide(requestId, QStringLiteral("not this month"), ApprovalDecision::rejected, books.owner);
    EXPECT_EQ(books.payroll.runs().front().state, PayrollRunState::rejected);

    // Without a threshold the next run posts at once instead of being held again.
    books.db().customStatement(QStringLiteral("DELETE FROM approval_thresholds"));
    const std::int64_t second = books.payroll.runPayroll(again);
    const PayrollRun run = books.db().payrollRuns().selectSingle(QStringLiteral("WHERE id = ?"), {second});
    EXPECT_EQ(books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {*run.resultingVoucherId}).voucherNumber,
              QStringLiteral("PAYROLL-Feb-Mar")) << "a rejected request no longer holds the number";
    // Two runs exist by now, and the newer one comes first in the list.
    EXPECT_EQ(books.payroll.runs().front().state, PayrollRunState::posted);

    EXPECT_EQ(outcomeOf([&] { books.payroll.runPayroll(again); }), "alreadyRun:" + std::to_string(saudi) + ":" + std::to_string(joiner));
    // Reversing the journal makes the period payable again, but the reversed voucher still exists
    // and keeps its number.
    books.vouchers.reverseVoucher(books.owner, *run.resultingVoucherId, QDateTime(QDate(2025, 4, 1), QTime(9, 0)), QStringLiteral("REV-1"));
    const std::int64_t third = books.payroll.runPayroll(again);
    const PayrollRun thirdRun = books.db().payrollRuns().selectSingle(QStringLiteral("WHERE id = ?"), {third});
    EXPECT_EQ(books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {*thirdRun.resultingVoucherId}).voucherNumber,
              QStringLiteral("PAYROLL-Feb-Mar-%1").arg(third)) << "the label's number is taken, so the run id is added";
}

TEST_F(PayrollRepositoryTest, AnApprovedHeldRunShowsTheJournalItsApprovalPosted) {
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::journal, 1));
    EXPECT_EQ(outcomeOf([&] { books.payroll.runPayroll(twoMonths()); }), "held");
    ApprovalRepository approvals(books.db(), books.vouchers, &books.guard, [this] { return books.now; });
    books.signedIn = books.owner;
    approvals.decide(approvals.pending().front().id, std::nullopt, ApprovalDecision::approved, books.owner);
    const auto item = books.payroll.runs().front();
    EXPECT_EQ(item.state, PayrollRunState::posted);
    // After approval the voucher is found on the list item, while the run's own row stays without
    // one. Code that needs the journal of a held run has to read the item's field.
    ASSERT_TRUE(item.voucherId.has_value());
    EXPECT_FALSE(item.run.resultingVoucherId.has_value());
    EXPECT_EQ(books.balanceOf(books.salaryExpense), 1718883);
}

// Each accrual posts the difference between today's award and what has been accrued so far, so the
// liability ends up equal to the award however often it is called. The expected award comes from
// the calculation itself, which leaves only the posting under test here.
TEST_F(PayrollRepositoryTest, EndOfServiceAccrualsPostOnlyWhatIsNewOnTheChosenLiability) {
    // Joined 1 January 2020, on 15 June 2025: 5 years and 165 of 366 days at 1,300,000 a month.
    const Employee e = books.employeeRow(saudi);
    const BigInt award = EosbCalculationEngine::calculate(e, books.now).awardMinor;
    const std::int64_t first = books.payroll.postEosbAccrual(books.currency, e, books.eosbExpense, books.eosbLiability);
    EXPECT_EQ(books.balanceOf(books.eosbLiability), -award);
    const Voucher v = books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {first});
    EXPECT_EQ(v.voucherNumber, QStringLiteral("EOSB-%1-2025-06-15").arg(saudi));
    EXPECT_EQ(books.count("eosb_accrual_postings"), 1);

    // Same day and same pay leave a difference of zero, which is refused instead of posted as an
    // empty journal.
    EXPECT_EQ(outcomeOf([&] { books.payroll.postEosbAccrual(books.currency, e, books.eosbExpense, books.eosbLiability); }), "noNewEosb");

    // A pay cut the same day: the liability comes down under the next number.
    books.db().customStatement(QStringLiteral("UPDATE employees SET base_salary_minor = 900000 WHERE id = ?"), {saudi});
    const BigInt lower = EosbCalculationEngine::calculate(books.employeeRow(saudi), books.now).awardMinor;
    // The employee passed in still has the old salary. The balance below nevertheless matches the
    // reduced award, so the pay must be read from the database and not from this argument.
    const std::int64_t second = books.payroll.postEosbAccrual(books.currency, e, books.eosbExpense, books.eosbLiability);
    EXPECT_EQ(books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {second}).voucherNumber,
              QStringLiteral("EOSB-%1-2025-06-15-2").arg(saudi));
    // The second journal carries only the decrease, the lower award less the first one, and the
    // two together leave the lower award on both ledgers.
    EXPECT_EQ(books.balanceOf(books.eosbLiability), -lower);
    EXPECT_EQ(books.balanceOf(books.eosbExpense), lower);

    // Another employee's accruals (id 1 against 12 and the like) never count.
    EXPECT_EQ(outcomeOf([&] { books.payroll.postEosbAccrual(books.currency, books.employeeRow(joiner), books.eosbExpense, books.eosbLiability); }),
              "ok");

    // Reversing an accrual puts it back into what is still to accrue.
    books.vouchers.reverseVoucher(books.manager, second, books.now, QStringLiteral("REV-EOSB"));
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::journal, 1));
    // Taken after the reversal, so that only the held attempt can change the counts.
    const auto before = books.counts();
    EXPECT_EQ(outcomeOf([&] { books.payroll.postEosbAccrual(books.currency, e, books.eosbExpense, books.eosbLiability); }), "held");
    // An accrual waiting for approval is not recorded as accrued, so it is the pending request
    // that stops the next attempt from asking for the same amount again.
    EXPECT_EQ(books.counts().accruals, before.accruals);
    EXPECT_EQ(outcomeOf([&] { books.payroll.postEosbAccrual(books.currency, e, books.eosbExpense, books.eosbLiability); }),
              "eosbAwaitingApproval");
    books.signedIn = books.accountant;
    // The request is still pending, yet the answer is "denied": permission is checked before the
    // waiting approval.
    EXPECT_EQ(outcomeOf([&] { books.payroll.postEosbAccrual(books.currency, e, books.eosbExpense, books.eosbLiability); }), "denied");
}

}  // namespace
