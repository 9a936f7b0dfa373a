/*
 * Tests how recurring voucher templates are created, fall due and are posted. A table test checks
 * the date arithmetic alone; the other tests share a fixture with one set of books, an access
 * guard, a voucher repository and the recurring repository built on top of it. Refusals, warnings
 * and approval holds come out of postFromTemplate as exceptions, and the tests then read the due
 * date and the audit log to see what was left behind. The clock and the signed-in operator are
 * fixture fields that a test may change between calls.
 */
#include "data/repositories/recurring_voucher_repository.h"

#include "data/fraud/possible_duplicate_voucher_exception.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/voucher_repository.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

QDateTime at(int y, int m, int d, int hour = 0) { return QDateTime(QDate(y, m, d), QTime(hour, 0)); }

TEST(AdvanceDueDateTest, MonthEndsAndLeapYearsForEveryFrequency) {
    using F = RecurrenceFrequency;
    // next lists the due dates expected when each result is fed back in as the following input.
    struct Case {
        F frequency;
        QDateTime from;
        std::optional<std::int64_t> anchor;
        std::vector<QDateTime> next;
    };
    // With anchor 31 the monthly date runs 31 January, 28 February, 31 March: a short month
    // shortens one date and the anchor restores the day afterwards. Without an anchor, 28 February
    // leads to 28 March. Monthly and yearly steps drop the time of day, while weekly steps add
    // seven days and keep it, so 10 March 10:00 becomes 17 March 10:00.
    const Case cases[] = {
        {F::monthly, at(2025, 1, 31), 31, {at(2025, 2, 28), at(2025, 3, 31), at(2025, 4, 30)}},
        {F::monthly, at(2024, 1, 30), 30, {at(2024, 2, 29), at(2024, 3, 30)}},
        {F::monthly, at(2025, 12, 15), 15, {at(2026, 1, 15)}},
        {F::monthly, at(2025, 2, 28), std::nullopt, {at(2025, 3, 28), at(2025, 4, 28)}},
        {F::monthly, at(2025, 3, 10, 10), 10, {at(2025, 4, 10)}},
        {F::quarterly, at(2023, 11, 30), 30, {at(2024, 2, 29), at(2024, 5, 30)}},
        {F::quarterly, at(2025, 11, 30), 31, {at(2026, 2, 28), at(2026, 5, 31)}},
        {F::yearly, at(2024, 2, 29), 29, {at(2025, 2, 28), at(2026, 2, 28), at(2027, 2, 28), at(2028, 2, 29)}},
        {F::yearly, at(2025, 6, 30, 9), 30, {at(2026, 6, 30)}},
        {F::weekly, at(2025, 3, 10, 10), 10, {at(2025, 3, 17, 10), at(2025, 3, 24, 10)}},
        {F::weekly, at(2025, 12, 29), 29, {at(2026, 1, 5)}},
        {F::weekly, at(2024, 2, 26), 26, {at(2024, 3, 4)}},
    };
    for (const Case& c : cases) {
        QDateTime due = c.from;
        for (const QDateTime& expected : c.next) {
            due = RecurringVoucherRepository::advanceDueDate(due, c.frequency, c.anchor);
            EXPECT_EQ(due, expected) << enumName(c.frequency).toStdString() << " from " << c.from.toString(Qt::ISODate).toStdString();
        }
    }
}

class RecurringVoucherRepositoryTest : public ::testing::Test {
protected:
    // The two lines sum to zero, 500000 debit against -500000 credit, as create demands. The
    // anchor day is not passed: create takes it from due.
    std::int64_t rent(const QDateTime& due, VoucherType type = VoucherType::payment) {
        return repo.create(RecurrenceFrequency::monthly,
                           {{.ledgerId = books.purchases, .amountMinor = 500000, .currencyId = books.currency},
                            {.ledgerId = books.cash, .amountMinor = -500000, .currencyId = books.currency}},
                           QStringLiteral("Rent"), QStringLiteral("Monthly rent"), due, type);
    }

    QDateTime dueOf(std::int64_t id) {
        return books.db().recurringVoucherTemplates().selectSingle(QStringLiteral("WHERE id = ?"), {id}).nextDueDate;
    }

    std::vector<std::string> auditActions() {
        std::vector<std::string> actions;
        for (const auto& row : books.db().customSelect(QStringLiteral("SELECT action FROM audit_compliance_log ORDER BY id"))) {
            actions.push_back(row.at(0).text().toStdString());
        }
        return actions;
    }

    // front() needs a row, so call this after something has been audited.
    nlohmann::json lastSnapshot() {
        return nlohmann::json::parse(books.db()
                                         .customSelect(QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log "
                                                                      "ORDER BY id DESC LIMIT 1"))
                                         .front()
                                         .at(0)
                                         .text()
                                         .toStdString());
    }

    BooksFixture books;
    QDateTime now = BooksFixture::day(100, 8);  // 11 April 2025, 08:00
    // The lambdas below capture this and read signedIn and now at call time, so an assignment in a
    // test takes effect on the next call. Members are built in declared order: books must come
    // first, and vouchers before repo, which is given it.
    std::optional<std::int64_t> signedIn = books.owner;
    AccessGuard guard{books.db(), [this] { return signedIn; }};
    VoucherRepository vouchers{books.db(), BooksFixture::year2025(), &guard, [this] { return now; }};
    RecurringVoucherRepository repo{books.db(), vouchers, &guard, [this] { return now; }};
};

TEST_F(RecurringVoucherRepositoryTest, CreateRefusesBeforeWritingAndRecordsTheAnchorDay) {
    // 10000 and -9999 leave a difference of 1, the smallest imbalance the check has to catch.
    const RecurringVoucherLineInput debit{.ledgerId = books.purchases, .amountMinor = 10000, .currencyId = books.currency};
    const RecurringVoucherLineInput credit{.ledgerId = books.cash, .amountMinor = -9999, .currencyId = books.currency};
    const auto reasonOf = [&](const std::vector<RecurringVoucherLineInput>& lines) -> std::string {
        try {
            repo.create(RecurrenceFrequency::monthly, lines, QStringLiteral("X"), std::nullopt, now, VoucherType::journal);
        } catch (const PermissionDeniedException& e) {
            return "denied " + enumName(e.action()).toStdString();
        } catch (const RefusedArgument& e) {
            return enumName(e.reason()).toStdString();
        }
        return "created";
    };
    EXPECT_EQ(reasonOf({debit, credit}), "templateUnbalanced");
    EXPECT_EQ(reasonOf({}), "templateNeedsLines");
    // The viewer sends the same empty lines that were just refused as templateNeedsLines; getting
    // the denial instead shows that the role is checked before the lines.
    signedIn = books.viewer;
    EXPECT_EQ(reasonOf({}), "denied createRecurringVouchers") << "the role comes first";
    EXPECT_THROW(repo.setActive(false, 1), PermissionDeniedException);
    EXPECT_EQ(books.count("recurring_voucher_templates"), 0);
    EXPECT_EQ(books.count("audit_compliance_log"), 0);

    signedIn = books.accountant;
    const std::int64_t id = rent(at(2025, 1, 31, 9));
    const auto row = books.db().recurringVoucherTemplates().selectSingle(QStringLiteral("WHERE id = ?"), {id});
    // Taken from the due date, 31 January, and stored apart from it, because the due date itself
    // moves to 28 February after one posting.
    EXPECT_EQ(row.anchorDay, 31);
    EXPECT_TRUE(row.isActive);
    const auto lines = repo.linesFor(id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].amountMinor, BigInt(-500000));
    EXPECT_EQ(lines[1].lineOrder, 1);
    EXPECT_EQ(auditActions(), (std::vector<std::string>{"create"}));
    EXPECT_EQ(lastSnapshot()["frequency"], "monthly");
    EXPECT_EQ(lastSnapshot()["lines"], 2);
}

TEST_F(RecurringVoucherRepositoryTest, AnOverdueTemplatePostsOnePeriodAtATimeAndStaysDue) {
    const std::int64_t id = rent(at(2025, 1, 31));
    // The template is due on 31 January and the clock stands at 11 April, yet one call posts one
    // voucher and moves the due date by one month.
    const std::int64_t voucherId = repo.postFromTemplate({}, books.owner, id);

    const Voucher v = books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId});
    EXPECT_EQ(v.voucherDate, now) << "dated when posted";
    EXPECT_EQ(v.voucherNumber, "PAYMENT-0001");
    EXPECT_EQ(v.narration, QStringLiteral("Monthly rent"));
    EXPECT_EQ(books.balanceOf(books.cash), BigInt(-500000));
    EXPECT_EQ(dueOf(id), at(2025, 2, 28)) << "one period on from the old due date, not from today";

    const QDateTime endOfToday(now.date(), QTime(23, 59, 59));
    // 28 February and 31 March are both past, but dueBy lists templates, not periods, so the size
    // is 1.
    ASSERT_EQ(repo.dueBy(endOfToday).size(), 1u) << "still two periods behind";
    EXPECT_EQ(auditActions().back(), "posted_from_template");
    EXPECT_EQ(lastSnapshot()["resultingVoucherId"], voucherId);
    EXPECT_EQ(lastSnapshot()["templateName"], "Rent");

    repo.setActive(false, id);
    EXPECT_TRUE(repo.dueBy(endOfToday).empty()) << "a switched-off template is not offered";
    EXPECT_EQ(dueOf(id), at(2025, 2, 28));
    EXPECT_EQ(repo.all().size(), 1u);
}

TEST_F(RecurringVoucherRepositoryTest, DueTodayIncludesMidnightTodayAndNotTomorrow) {
    // now is 08:00 and the bound is 23:59:59 the same day: a due date of 11 April 00:00 falls
    // inside it, 12 April 00:00 just outside.
    const std::int64_t today = rent(at(2025, 4, 11));
    rent(at(2025, 4, 12));
    const auto due = repo.dueBy(QDateTime(now.date(), QTime(23, 59, 59)));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due.front().id, today);
}

TEST_F(RecurringVoucherRepositoryTest, AHeldVoucherStillMovesTheDueDateAndIsAudited) {
    // With this row in place the payment needs approval, so posting raises an approval request
    // instead of writing a voucher.
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::payment, 1));
    const std::int64_t id = rent(at(2025, 4, 1));
    try {
        repo.postFromTemplate({}, books.owner, id);
        FAIL() << "the voucher should have been held";
    } catch (const ApprovalRequiredException& e) {
        EXPECT_EQ(lastSnapshot()["approvalRequestId"], e.approvalRequestId());
    }
    // The template counts as handled although postFromTemplate threw: due moves from 1 April to 1
    // May, which keeps the same period from being submitted twice.
    EXPECT_EQ(dueOf(id), at(2025, 5, 1));
    EXPECT_EQ(auditActions().back(), "submitted_from_template");
    EXPECT_FALSE(lastSnapshot().contains("resultingVoucherId"));
    EXPECT_EQ(books.count("approval_requests"), 1);
    EXPECT_EQ(books.count("vouchers"), 0);
}

TEST_F(RecurringVoucherRepositoryTest, RefusalsAndWarningsLeaveTheTemplateAsItWas) {
    const std::int64_t id = rent(at(2025, 4, 1));
    const std::int64_t twin = rent(at(2025, 4, 1));
    repo.postFromTemplate({}, books.owner, id);
    const std::int64_t auditRows = books.count("audit_compliance_log");

    // The same amounts on the same ledgers the same day look like a duplicate.
    EXPECT_THROW(repo.postFromTemplate({}, books.owner, twin), PossibleDuplicateVoucherException);
    EXPECT_EQ(dueOf(twin), at(2025, 4, 1));
    EXPECT_EQ(books.count("audit_compliance_log"), auditRows);
    // Accepting the warning lets the same posting through. It gets PAYMENT-0002, so the refused
    // attempt used up no number.
    const std::int64_t accepted = repo.postFromTemplate({.duplicateWarning = true}, books.owner, twin);
    EXPECT_EQ(books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {accepted}).voucherNumber, "PAYMENT-0002");
    EXPECT_EQ(dueOf(twin), at(2025, 5, 1));

    // The voucher is dated from the clock, so moving it to January 2026 puts the date outside the
    // 2025 fiscal year without touching the template.
    now = QDateTime(QDate(2026, 1, 2), QTime(9, 0));
    EXPECT_THROW(repo.postFromTemplate({}, books.owner, id), VoucherDateOutsideFiscalYearException);
    signedIn = books.viewer;
    // The clock goes back inside the year and the duplicate warning is accepted, which leaves the
    // viewer's role as the reason for the refusal.
    now = BooksFixture::day(100, 8);
    EXPECT_THROW(repo.postFromTemplate({.duplicateWarning = true}, books.viewer, id), PermissionDeniedException);
    EXPECT_EQ(dueOf(id), at(2025, 5, 1));
    EXPECT_EQ(books.count("vouchers"), 2);
}

}  // namespace
