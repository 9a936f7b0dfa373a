/*
 * Tests the day book, voucher search, sales and purchase registers, ledger postings, cash and bank
 * summary, cost centres and monthly series against small books with hand-worked totals. The tests
 * write vouchers, lines and held requests straight into the fixture's database, then ask a
 * ReportsRepository on the same database for a report and compare whole rows or voucher numbers in
 * order. Amounts are signed minor units: a positive line is a debit, a negative one a credit.
 * Since posting is bypassed, stored ledger balances have to be settled by hand before a test that
 * depends on them. Tests that depend on the current month build their own repository with a fixed
 * clock.
 */
#include "data/repositories/reports_repository.h"

#include "data/repositories/approval_payload.h"
#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Members are protected, not private, because each TEST_F body runs in a class derived from this
// one.
class ReportsRegistersTest : public ::testing::Test {
protected:
    // Returns the new voucher's id, which later inserts use to attach lines or brought-forward
    // items. The entries are pairs of ledger id and signed amount. They may be left out, giving a
    // voucher without lines, and need not balance.
    std::int64_t posted(VoucherType type, const char* number, const QDateTime& date,
                        const std::vector<std::pair<std::int64_t, std::int64_t>>& entries = {}) {
        return books.rawVoucher(type, QString::fromUtf8(number), date, entries);
    }

    // Ties an amount on the bank ledger to a voucher without adding a line to it. The sign is
    // stored as given, so a test can check that the day book shows -750 as 750.
    void broughtForward(std::int64_t voucherId, std::int64_t amount) {
        auto holder = BroughtForwardBankItemsCompanion::insert(books.bank, amount);
        holder.voucherId = voucherId;
        books.db().broughtForwardBankItems().insert(holder);
    }

    // A held request carries two dates: the voucher's own, found only inside the payload, and
    // createdAt on the request row. Type, number and magnitude are also on the row, so the payload
    // is written from a voucher that has nothing but its date set.
    void hold(VoucherType type, const char* number, const QDateTime& voucherDate, std::int64_t magnitude, const QDateTime& createdAt,
              ApprovalStatus status = ApprovalStatus::pending) {
        NewVoucher voucher;
        voucher.voucherDate = voucherDate;
        auto holder = ApprovalRequestsCompanion::insert(type, QString::fromUtf8(number), ApprovalPayload::write(voucher), magnitude,
                                                        books.owner, 1, status);
        holder.createdAt = createdAt;
        books.db().approvalRequests().insert(holder);
    }

    // The running balances as posting keeps them, for vouchers written straight into the file.
    void settleBalances() {
        // Each balance is worked out afresh from the opening balance, so running this twice does
        // no harm, but it must come after the last voucher and any change to an opening balance.
        // COALESCE is needed because SUM over no lines is NULL, which would otherwise wipe out the
        // opening balance of an unused ledger.
        books.db().customStatement(QStringLiteral(
            "UPDATE ledgers SET current_balance_minor = opening_balance_minor + COALESCE((SELECT SUM(e.amount_minor) FROM voucher_entries e "
            "JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = ledgers.id AND v.status = 'posted'), 0)"));
    }

    // Must stay declared before the repository: members are built in declaration order, and the
    // repository's initialiser calls books.db().
    BooksFixture books;
    // Built without a clock, so it suits only reports whose expected result does not hang on
    // today's date.
    ReportsRepository reports{books.db()};
};

// Keeps the report's order and any duplicates, so comparing the result checks the sorting and the
// number of rows as well as which vouchers were found.
std::vector<QString> numbersOf(const std::vector<VoucherMatch>& matches) {
    std::vector<QString> numbers;
    for (const auto& match : matches) numbers.push_back(match.voucherNumber);
    return numbers;
}

std::vector<QString> numbersOf(const std::vector<DayBookEntry>& entries) {
    std::vector<QString> numbers;
    for (const auto& entry : entries) numbers.push_back(entry.voucherNumber);
    return numbers;
}

using Numbers = std::vector<QString>;

}  // namespace

// The total is the sum of a voucher's lines above zero. The brought-forward amount, without its
// sign, stands in only when there are no lines, while the brought-forward mark is set in either
// case.
TEST_F(ReportsRegistersTest, TheDayBookListsPostedVouchersNewestFirstWithTheirDebitSide) {
    const auto& b = books;
    const auto journal = posted(VoucherType::journal, "J-1", BooksFixture::day(3), {{b.cash, 500}, {b.capital, -500}});
    // One credit of 20 and one line of zero: nothing is above zero, so the total is 0 and not 20.
    posted(VoucherType::journal, "J-ALLCREDIT", BooksFixture::day(1), {{b.cash, -20}, {b.capital, 0}});
    // Numbered and written before the one of a later date: the date alone decides the order.
    posted(VoucherType::receipt, "R-9", BooksFixture::day(2), {{b.cash, 300}, {b.customer, -100}, {b.customer, -200}});
    // An order has neither lines nor a brought-forward item, yet it is still listed, with a total
    // of 0.
    posted(VoucherType::salesOrder, "SO-1", BooksFixture::day(4));
    // Has no lines, so its total can come only from the brought-forward item: -750 is shown as
    // 750.
    const auto carried = posted(VoucherType::journal, "BANK-7", BooksFixture::day(0));
    broughtForward(carried, -750);
    // Has both sources with different amounts, 90 on the debit line and 60 brought forward, so the
    // expected 90 shows which one was used.
    const auto both = posted(VoucherType::payment, "P-1", BooksFixture::day(5), {{b.supplier, 90}, {b.bank, -90}});
    broughtForward(both, -60);
    // The draft and the cancelled voucher carry the latest date, so either would head the list if
    // its status were ignored.
    books.rawVoucher(VoucherType::journal, QStringLiteral("DRAFT"), BooksFixture::day(6), {{b.cash, 1}, {b.capital, -1}}, VoucherStatus::draft);
    books.rawVoucher(VoucherType::journal, QStringLiteral("GONE"), BooksFixture::day(6), {{b.cash, 1}, {b.capital, -1}},
                     VoucherStatus::cancelled);

    const std::vector<DayBookEntry> dayBook = reports.dayBook();
    // ASSERT rather than EXPECT, because the checks below index into the list and would read past
    // its end if rows were missing.
    ASSERT_EQ(numbersOf(dayBook), (Numbers{"P-1", "SO-1", "J-1", "R-9", "J-ALLCREDIT", "BANK-7"}));
    EXPECT_EQ(dayBook[0].totalMinor, 90) << "the lines win over the brought-forward amount";
    EXPECT_TRUE(dayBook[0].isBroughtForward);
    EXPECT_EQ(dayBook[1].totalMinor, 0);
    EXPECT_FALSE(dayBook[1].isBroughtForward);
    EXPECT_EQ(dayBook[1].voucherType, VoucherType::salesOrder);
    // Comparing the whole row also pins the fields not checked elsewhere. A debit of 500 against a
    // credit of 500 totals 500, neither 0 nor 1000.
    EXPECT_EQ(dayBook[2], (DayBookEntry{journal, VoucherType::journal, QStringLiteral("J-1"), BooksFixture::day(3), std::nullopt, 500, false}));
    EXPECT_EQ(dayBook[3].totalMinor, 300);
    EXPECT_EQ(dayBook[4].totalMinor, 0) << "no line above zero";
    EXPECT_EQ(dayBook[5].totalMinor, 750);
    EXPECT_TRUE(dayBook[5].isBroughtForward);
}

// The first argument of dayBook is the number of vouchers and the second how many to skip, counted
// over the newest-first order.
TEST_F(ReportsRegistersTest, ADayBookPageReadsOnlyItsVouchers) {
    const auto& b = books;
    for (int day = 1; day <= 5; ++day) {
        // The temporary byte array behind constData() lives until the end of this full statement,
        // long enough for posted to turn the pointer into a QString.
        posted(VoucherType::receipt, QStringLiteral("R-%1").arg(day).toUtf8().constData(), BooksFixture::day(day), {{b.cash, day * 100}, {b.customer, -day * 100}});
    }
    // A voucher without lines in the middle of the page: it must take up one place like the others
    // and still get its amount from the brought-forward item.
    const auto carried = posted(VoucherType::journal, "BANK-1", BooksFixture::day(4, 9));
    broughtForward(carried, -750);
    // The full order is R-5, R-4, BANK-1, R-3, R-2, R-1. Skipping one and taking three leaves R-4,
    // BANK-1 and R-3.
    const auto page = reports.dayBook(3, 1);
    EXPECT_EQ(numbersOf(page), (Numbers{"R-4", "BANK-1", "R-3"}));
    EXPECT_EQ(page[0].totalMinor, 400);
    EXPECT_EQ(page[1].totalMinor, 750);
    EXPECT_TRUE(page[1].isBroughtForward);
    EXPECT_EQ(numbersOf(reports.dayBook(2)), (Numbers{"R-5", "R-4"}));
    // Skipping ten of six vouchers is an empty page, not an error.
    EXPECT_TRUE(reports.dayBook(5, 10).empty());
}

TEST_F(ReportsRegistersTest, TheDayBookOfABookWithoutPostedVouchersIsEmpty) {
    books.rawVoucher(VoucherType::journal, QStringLiteral("DRAFT"), BooksFixture::day(1), {{books.cash, 5}}, VoucherStatus::draft);
    EXPECT_TRUE(reports.dayBook().empty());
    EXPECT_TRUE(reports.vouchersMatching().empty());
}

// The bound belongs to both sides: a voucher of exactly 1000 is found by "over 1000" and by "not
// over 1000".
TEST_F(ReportsRegistersTest, TheVoucherSearchFiltersPostedVouchersByTypeAndInclusiveBound) {
    const auto& b = books;
    posted(VoucherType::sales, "S-1000", BooksFixture::day(1), {{b.customer, 1000}, {b.sales, -1000}});
    posted(VoucherType::sales, "S-999", BooksFixture::day(2), {{b.customer, 999}, {b.sales, -999}});
    posted(VoucherType::sales, "S-1001", BooksFixture::day(3), {{b.customer, 1001}, {b.sales, -1001}});
    posted(VoucherType::payment, "P-5000", BooksFixture::day(4), {{b.supplier, 5000}, {b.bank, -5000}});
    posted(VoucherType::salesOrder, "SO-1", BooksFixture::day(5));
    // Matches the sales type and the bound of 1000, and has the latest date, so it would show up
    // first if the posted search read held requests.
    hold(VoucherType::sales, "S-HELD", BooksFixture::day(9), 2000, BooksFixture::day(9));

    // The table below fills these members by position, so their order must match its columns.
    struct Case {
        std::optional<bool> over;
        std::optional<std::int64_t> bound;
        std::optional<VoucherType> type;
        Numbers expected;
    };
    // A bound without a direction acts as a minimum, as the fourth row shows: 1000 gives S-1001
    // and S-1000 but not S-999. SO-1 counts as an amount of 0, so a maximum of 1000 or 0 keeps it
    // and a minimum of 1 drops it.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, {"SO-1", "P-5000", "S-1001", "S-999", "S-1000"}},
        {std::nullopt, std::nullopt, VoucherType::sales, {"S-1001", "S-999", "S-1000"}},
        {std::nullopt, std::nullopt, VoucherType::salesOrder, {"SO-1"}},
        {std::nullopt, 1000, VoucherType::sales, {"S-1001", "S-1000"}},
        {true, 1000, std::nullopt, {"P-5000", "S-1001", "S-1000"}},
        {false, 1000, VoucherType::sales, {"S-999", "S-1000"}},
        {false, 1000, std::nullopt, {"SO-1", "S-999", "S-1000"}},
        {std::nullopt, 1, VoucherType::salesOrder, {}},
        {false, 0, VoucherType::salesOrder, {"SO-1"}},
        {std::nullopt, std::nullopt, VoucherType::receipt, {}},
    };
    for (const Case& c : cases) {
        // Converted by hand so that a missing bound stays missing and does not turn into a bound
        // of zero.
        const std::optional<BigInt> bound = c.bound ? std::optional<BigInt>(*c.bound) : std::nullopt;
        const auto matches = reports.vouchersMatching(c.over, bound, false, c.type);
        // In the failure message -1 stands for no bound, and a missing direction prints the same
        // as true.
        EXPECT_EQ(numbersOf(matches), c.expected) << "bound " << c.bound.value_or(-1) << " over " << c.over.value_or(true)
                                                  << " type " << (c.type ? enumName(*c.type).toStdString() : "any");
        for (const auto& match : matches) EXPECT_FALSE(match.isPendingApproval);
    }
    const auto payment = reports.vouchersMatching(std::nullopt, std::nullopt, false, VoucherType::payment);
    ASSERT_EQ(payment.size(), 1u);
    EXPECT_EQ(payment[0], (VoucherMatch{VoucherType::payment, QStringLiteral("P-5000"), BooksFixture::day(4), 5000, false}));
}

TEST_F(ReportsRegistersTest, ThePendingSearchListsHeldRequestsNewestRequestFirst) {
    // The largest payment in the book, but already posted, so it must not turn up among the
    // pending ones.
    posted(VoucherType::payment, "P-1", BooksFixture::day(1), {{books.supplier, 9000}, {books.bank, -9000}});
    // The latest voucher date but the earliest request. It comes last in the result, which shows
    // that the sort uses the time of the request.
    hold(VoucherType::payment, "P-OLD", BooksFixture::day(20), 3000, BooksFixture::day(2));
    hold(VoucherType::payment, "P-NEW", BooksFixture::day(1), 800, BooksFixture::day(5));
    hold(VoucherType::payment, "P-SAME-TIME", BooksFixture::day(3), 1500, BooksFixture::day(5));  // a later id at the same time
    hold(VoucherType::journal, "J-HELD", BooksFixture::day(4), 4000, BooksFixture::day(3));
    // These two have the newest requests of the test, so either would lead the list if decided
    // requests were not left out.
    hold(VoucherType::payment, "P-APPROVED", BooksFixture::day(4), 4000, BooksFixture::day(6), ApprovalStatus::approved);
    hold(VoucherType::payment, "P-REJECTED", BooksFixture::day(4), 4000, BooksFixture::day(6), ApprovalStatus::rejected);

    const auto all = reports.vouchersMatching(std::nullopt, std::nullopt, true);
    // Requests made at the same time are ordered by id, the later one first, so P-SAME-TIME comes
    // before P-NEW.
    EXPECT_EQ(numbersOf(all), (Numbers{"P-SAME-TIME", "P-NEW", "J-HELD", "P-OLD"}));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1], (VoucherMatch{VoucherType::payment, QStringLiteral("P-NEW"), BooksFixture::day(1), 800, true}))
        << "the date comes from the held voucher, not from the request";

    // Type and bound apply together: 3000 and 1500 pass, 800 is too small, and J-HELD is dropped
    // for its type despite its 4000.
    EXPECT_EQ(numbersOf(reports.vouchersMatching(std::nullopt, BigInt(1500), true, VoucherType::payment)),
              (Numbers{"P-SAME-TIME", "P-OLD"}));
    // As a maximum, 1500 keeps the request of exactly 1500 and the one of 800. The limit is
    // inclusive here too.
    EXPECT_EQ(numbersOf(reports.vouchersMatching(false, BigInt(1500), true)), (Numbers{"P-SAME-TIME", "P-NEW"}));
}

// The payloads are in turn a missing date, text that is no date, a number in place of text, and
// something that is not JSON. One such request makes the whole search throw; the row is not
// quietly skipped.
TEST_F(ReportsRegistersTest, AHeldRequestWithoutAReadableVoucherDateFailsThePendingSearch) {
    for (const char* payload : {"{}", "{\"voucherDate\": \"last Tuesday\"}", "{\"voucherDate\": 20250101}", "not json"}) {
        // Clears the request of the previous round, so that each payload has to cause the error by
        // itself.
        books.db().customStatement(QStringLiteral("DELETE FROM approval_requests"));
        // Inserted directly because hold writes its payload through ApprovalPayload, which would
        // give a readable date.
        books.db().approvalRequests().insert(ApprovalRequestsCompanion::insert(
            VoucherType::payment, QStringLiteral("P-1"), QString::fromUtf8(payload), 10, books.owner, 1, ApprovalStatus::pending));
        EXPECT_THROW(reports.vouchersMatching(std::nullopt, std::nullopt, true), ApprovalPayload::ReadError) << payload;
        EXPECT_NO_THROW(reports.vouchersMatching()) << "the posted search does not read held requests";
    }
}

TEST_F(ReportsRegistersTest, ThePurchaseRegisterSplitsTaxAndNegatesAReversal) {
    auto& b = books;
    const auto vatInput = b.ledger("VAT input", b.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = 'Assets'")).front().at(0).integer());
    // This link is what makes VAT input a tax ledger for the register: a line on it counts as tax,
    // not as part of the taxable amount.
    b.db().customStatement(QStringLiteral("UPDATE ledgers SET tax_ledger_id = ? WHERE id = ?"), {vatInput, b.purchases});
    const auto bill = posted(VoucherType::purchase, "PUR-1", BooksFixture::day(2), {{b.purchases, 1000}, {vatInput, 150}, {b.supplier, -1150}});
    // Two credits, 100 from cash and 300 from the supplier. The larger one gives the party name,
    // while the total is the full 400.
    const auto untaxed = posted(VoucherType::purchase, "PUR-0", BooksFixture::day(1), {{b.purchases, 400}, {b.cash, -100}, {b.supplier, -300}});
    auto reversal = VouchersCompanion::insert(VoucherType::purchase, QStringLiteral("PUR-1-R"), BooksFixture::day(3), VoucherStatus::posted);
    reversal.reversalOfVoucherId = bill;
    const auto reversalId = b.db().vouchers().insert(reversal);
    // The bill's lines with their signs turned. The supplier's line is a debit here, yet the
    // expected row still names the supplier and shows -1000, -150 and -1150.
    for (const auto& [ledger, amount] : std::vector<std::pair<std::int64_t, std::int64_t>>{{b.purchases, -1000}, {vatInput, -150}, {b.supplier, 1150}}) {
        b.db().voucherEntries().insert(VoucherEntriesCompanion::insert(reversalId, ledger, amount, b.currency));
    }
    // A reversal of last year's voucher is known by its number alone.
    auto carried = VouchersCompanion::insert(VoucherType::purchase, QStringLiteral("PUR-OLD-R"), BooksFixture::day(4), VoucherStatus::posted);
    carried.reversalOfVoucherNumber = QStringLiteral("PUR-OLD");
    b.db().vouchers().insert(carried);
    // Falls on the same day as PUR-0, so only its type keeps it out of the four expected rows.
    posted(VoucherType::sales, "S-1", BooksFixture::day(1), {{b.customer, 50}, {b.sales, -50}});

    // A register runs from the oldest voucher to the newest, the opposite of the day book.
    const auto rows = reports.voucherRegister(VoucherType::purchase);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (VoucherRegisterEntry{untaxed, QStringLiteral("PUR-0"), BooksFixture::day(1), QStringLiteral("Supplier"), 400, 0, 400}))
        << "the largest credit names the supplier; no line on a tax ledger means no tax";
    EXPECT_EQ(rows[1], (VoucherRegisterEntry{bill, QStringLiteral("PUR-1"), BooksFixture::day(2), QStringLiteral("Supplier"), 1000, 150, 1150}));
    EXPECT_EQ(rows[2], (VoucherRegisterEntry{reversalId, QStringLiteral("PUR-1-R"), BooksFixture::day(3), QStringLiteral("Supplier"), -1000, -150, -1150}));
    EXPECT_EQ(rows[3].partyName, QStringLiteral("—")) << "a voucher without lines names no party";
    EXPECT_EQ(rows[3].totalMinor, 0);
}

TEST_F(ReportsRegistersTest, TheSalesRegisterNamesTheLargestDebitAndARegisterOfTheOtherNetsToZero) {
    auto& b = books;
    // Paid partly in cash: the customer's debit of 1000 outweighs the 200 in cash, so the customer
    // is the party, and the total is the whole 1200.
    const auto sale = posted(VoucherType::sales, "S-1", BooksFixture::day(1), {{b.cash, 200}, {b.customer, 1000}, {b.sales, -1200}});
    auto reversal = VouchersCompanion::insert(VoucherType::sales, QStringLiteral("S-1-R"), BooksFixture::day(2), VoucherStatus::posted);
    reversal.reversalOfVoucherId = sale;
    const auto reversalId = b.db().vouchers().insert(reversal);
    for (const auto& [ledger, amount] : std::vector<std::pair<std::int64_t, std::int64_t>>{{b.cash, -200}, {b.customer, -1000}, {b.sales, 1200}}) {
        b.db().voucherEntries().insert(VoucherEntriesCompanion::insert(reversalId, ledger, amount, b.currency));
    }
    const auto rows = reports.voucherRegister(VoucherType::sales);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].partyName, QStringLiteral("Customer A"));
    EXPECT_EQ(rows[1].partyName, QStringLiteral("Customer A")) << "the reversal's lines are turned before the party is sought";
    EXPECT_EQ(rows[0].totalMinor + rows[1].totalMinor, 0);
    EXPECT_EQ(rows[0].taxableMinor + rows[1].taxableMinor, 0);
    EXPECT_EQ(rows[1].totalMinor, -1200);

    for (const VoucherType type : {VoucherType::journal, VoucherType::receipt, VoucherType::salesOrder}) {
        try {
            reports.voucherRegister(type);
            // Reached only when no exception came. ADD_FAILURE records the failure without
            // throwing, so the handler below cannot swallow it.
            ADD_FAILURE() << "a register of " << enumName(type).toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Only Sales or Purchase vouchers have a register");
        }
    }
}

TEST_F(ReportsRegistersTest, LedgerPostingsRunFromTheOpeningBalanceInDateThenVoucherOrder) {
    auto& b = books;
    b.db().customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = 100 WHERE id = ?"), {b.cash});
    const QDateTime march1(QDate(2025, 3, 1), QTime(9, 0));
    const QDateTime march2(QDate(2025, 3, 2), QTime(9, 0));
    // Written first but dated after R-1, so an order by id alone would put it in the wrong place.
    // It shares its time with R-2, where the earlier voucher goes first.
    const auto later = posted(VoucherType::payment, "P-1", march2, {{b.supplier, 30}, {b.cash, -30}});
    const auto first = posted(VoucherType::receipt, "R-1", march1, {{b.cash, 50}, {b.customer, -50}});
    // Two lines on the same ledger in one voucher stay two postings, each with its own running
    // balance.
    const auto sameDay = posted(VoucherType::receipt, "R-2", march2, {{b.cash, 5}, {b.cash, 7}, {b.customer, -12}});
    b.rawVoucher(VoucherType::receipt, QStringLiteral("R-DRAFT"), march1, {{b.cash, 999}}, VoucherStatus::draft);

    const auto postings = reports.ledgerVouchers(b.cash);
    // The last column runs on from the opening 100: plus 50 is 150, minus 30 is 120, plus 5 is
    // 125, plus 7 is 132. The draft's 999 does not enter.
    const std::vector<LedgerVoucherEntry> expected = {
        {first, VoucherType::receipt, QStringLiteral("R-1"), march1, 50, 150},
        {later, VoucherType::payment, QStringLiteral("P-1"), march2, -30, 120},
        {sameDay, VoucherType::receipt, QStringLiteral("R-2"), march2, 5, 125},
        {sameDay, VoucherType::receipt, QStringLiteral("R-2"), march2, 7, 132},
    };
    EXPECT_EQ(postings, expected);
    // A ledger that exists but has no postings gives an empty list, while an unknown id is an
    // error.
    EXPECT_TRUE(reports.ledgerVouchers(b.capital).empty());
    EXPECT_THROW(reports.ledgerVouchers(999999), MissingRowException);
}

TEST_F(ReportsRegistersTest, TheCashAndBankSummaryCountsLinesByTheirInstantAgainstTheRange) {
    auto& b = books;
    b.db().customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = 1000 WHERE id = ?"), {b.cash});
    // The hour defaults to midnight, so a range ending at(3, 31) stops at the first moment of that
    // day.
    const auto at = [](int month, int day, int hour = 0) { return QDateTime(QDate(2025, month, day), QTime(hour, 0)); };
    posted(VoucherType::receipt, "R-FEB", at(2, 28, 23), {{b.cash, 400}, {b.customer, -400}});
    posted(VoucherType::receipt, "R-MAR1", at(3, 1), {{b.cash, 250}, {b.customer, -250}});
    posted(VoucherType::payment, "P-MAR", at(3, 10), {{b.supplier, 100}, {b.cash, -100}});
    posted(VoucherType::contra, "C-MAR", at(3, 12), {{b.bank, 600}, {b.cash, -600}});
    posted(VoucherType::receipt, "R-MAR31", at(3, 31, 15), {{b.bank, 70}, {b.customer, -70}});
    b.rawVoucher(VoucherType::receipt, QStringLiteral("DRAFT"), at(3, 5), {{b.cash, 5000}}, VoucherStatus::draft);
    // Has to follow the opening balance and the vouchers above, since it computes the stored
    // balances from both.
    settleBalances();

    // Cash opens at 1000 plus February's 400, receives 250, pays 100 and 600, and closes at 950.
    // Bank receives 600; its 70 at 15:00 on the 31st comes after the end of the range.
    const CashBankSummaryResult ranged = reports.cashBankSummary(at(3, 1), at(3, 31));
    const std::vector<CashBankLedgerSummary> expectedRanged = {
        {b.bank, QStringLiteral("Bank"), 0, 600, 0, 600},
        {b.cash, QStringLiteral("Cash"), 1400, 250, 700, 950},
    };
    EXPECT_EQ(ranged.rows, expectedRanged) << "a line later on the last day is outside the range";
    // The totals add up the rows, and a transfer between the two ledgers is not netted: its 600 is
    // in both received and paid. 1400 plus 850 minus 700 is 1550.
    EXPECT_EQ(ranged.totalOpeningMinor, 1400);
    EXPECT_EQ(ranged.totalReceivedMinor, 850);
    EXPECT_EQ(ranged.totalPaidMinor, 700);
    EXPECT_EQ(ranged.totalClosingMinor, 1550);

    const CashBankSummaryResult whole = reports.cashBankSummary();
    const std::vector<CashBankLedgerSummary> expectedWhole = {
        {b.bank, QStringLiteral("Bank"), 0, 670, 0, 670},
        {b.cash, QStringLiteral("Cash"), 1000, 650, 700, 950},
    };
    EXPECT_EQ(whole.rows, expectedWhole);

    // R-MAR1 lies exactly on the end and is counted, so cash receives 400 plus 250. Without a
    // start, the opening is the ledger's own 1000.
    const CashBankSummaryResult upToNow = reports.cashBankSummary(std::nullopt, at(3, 1));
    EXPECT_EQ(upToNow.rows[1], (CashBankLedgerSummary{b.cash, QStringLiteral("Cash"), 1000, 650, 0, 1650}));

    // This month: no line from the start on leaves a ledger at its balance; one later line counts nowhere.
    const CashBankSummaryResult april = reports.cashBankSummary(at(4, 1), at(4, 30));
    EXPECT_EQ(april.rows[1], (CashBankLedgerSummary{b.cash, QStringLiteral("Cash"), 950, 0, 0, 950}));
    const CashBankSummaryResult lastDay = reports.cashBankSummary(at(3, 31), at(3, 31, 12));
    EXPECT_EQ(lastDay.rows[0], (CashBankLedgerSummary{b.bank, QStringLiteral("Bank"), 600, 0, 0, 600}))
        << "the line later that day is after the range and not in the opening";

    // Which ledgers belong in the summary is decided by this flag on their group, so clearing it
    // empties the report and leaves totals of zero.
    b.db().customStatement(QStringLiteral("UPDATE ledger_groups SET is_cash_or_bank = 0"));
    const CashBankSummaryResult none = reports.cashBankSummary();
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.totalClosingMinor, 0);
}

TEST_F(ReportsRegistersTest, TheCostCentreSummarySumsTaggedLinesByCentre) {
    auto& b = books;
    const auto centre = [&](const char* name) { return b.db().costCentres().insert(CostCentresCompanion::insert(QString::fromUtf8(name))); };
    const auto shop = centre("Shop");
    const auto branch = centre("Branch");
    // Never gets a line, and the expected result has no row for it.
    centre("Idle");
    // Lines are inserted one at a time here because the entry pairs taken by posted have no place
    // for a cost centre.
    const auto tagged = [&](std::int64_t voucherId, std::int64_t ledger, std::int64_t amount, std::int64_t costCentre) {
        auto holder = VoucherEntriesCompanion::insert(voucherId, ledger, amount, b.currency);
        holder.costCentreId = costCentre;
        b.db().voucherEntries().insert(holder);
    };
    const auto one = posted(VoucherType::journal, "J-1", BooksFixture::day(1));
    tagged(one, b.purchases, 300, shop);
    tagged(one, b.sales, -100, shop);
    tagged(one, b.sales, -40, branch);
    tagged(one, b.purchases, 0, branch);
    const auto draft = b.rawVoucher(VoucherType::journal, QStringLiteral("DRAFT"), BooksFixture::day(1), {}, VoucherStatus::draft);
    tagged(draft, b.purchases, 5000, shop);

    // The columns are debits, credits as a positive number, and debits less credits: Shop has 300,
    // 100 and 200. The zero line adds nothing to Branch, and the draft's 5000 is left out of Shop.
    // Branch comes first although it was created second.
    const std::vector<CostCentreSummaryRow> expected = {
        {QStringLiteral("Branch"), 0, 40, -40},
        {QStringLiteral("Shop"), 300, 100, 200},
    };
    EXPECT_EQ(reports.costCentreSummary(), expected);
}

TEST_F(ReportsRegistersTest, TheMonthlySeriesHoldsTheSixMonthsEndingWithTheCurrentOne) {
    auto& b = books;
    const auto at = [](int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(12, 0)); };
    const auto rent = b.ledger("Rent", b.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = 'Expenses'")).front().at(0).integer());
    posted(VoucherType::sales, "S-JUL", at(2025, 7, 31), {{b.customer, 9}, {b.sales, -9}});
    // Dated at the very first moment of the window's first month, which must count, while the July
    // sale before it must not.
    posted(VoucherType::sales, "S-AUG", QDateTime(QDate(2025, 8, 1), QTime(0, 0)), {{b.customer, 1200}, {b.sales, -1200}});
    posted(VoucherType::payment, "P-NOV", at(2025, 11, 30), {{rent, 300}, {b.cash, -300}});
    // A debit on the sales ledger lowers income and is not an expense, so November shows -100
    // beside the 300 of rent.
    posted(VoucherType::sales, "S-NOV-RETURN", at(2025, 11, 2), {{b.sales, 100}, {b.customer, -100}});
    posted(VoucherType::sales, "S-JAN", at(2026, 1, 20), {{b.customer, 75}, {b.sales, -75}});
    posted(VoucherType::sales, "S-FEB", at(2026, 2, 1), {{b.customer, 11}, {b.sales, -11}});
    b.rawVoucher(VoucherType::payment, QStringLiteral("DRAFT"), at(2025, 9, 1), {{rent, 5}}, VoucherStatus::draft);

    // The fixed clock gives a window from August 2025 to January 2026. The sale of 20 January is
    // after this moment but still counts, because the current month is taken whole; the February
    // one is outside.
    ReportsRepository january(b.db(), [] { return QDateTime(QDate(2026, 1, 15), QTime(10, 0)); });
    const auto month = [](int year, int m) { return QDateTime(QDate(year, m, 1), QTime(0, 0)); };
    // Months without movement still get a row of zeros, so the series keeps its six entries.
    const std::vector<MonthlyIncomeExpenseRow> expected = {
        {month(2025, 8), 1200, 0}, {month(2025, 9), 0, 0},   {month(2025, 10), 0, 0},
        {month(2025, 11), -100, 300}, {month(2025, 12), 0, 0}, {month(2026, 1), 75, 0},
    };
    EXPECT_EQ(january.monthlyIncomeExpenseSummary(), expected);

    ReportsRepository march(b.db(), [] { return QDateTime(QDate(2026, 3, 1), QTime(0, 0)); });
    const auto rows = march.monthlyIncomeExpenseSummary();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.front().monthStart, month(2025, 10)) << "the start carries back into the previous year";
    EXPECT_EQ(rows[4], (MonthlyIncomeExpenseRow{month(2026, 2), 11, 0}));
    EXPECT_EQ(rows.back(), (MonthlyIncomeExpenseRow{month(2026, 3), 0, 0}));
}

// The months with income or expense are those the series shows as not zero, however many are
// asked for: a month whose sales were all returned, or that moved only money between asset
// ledgers, or holds only a draft, is not active, and the months are bounded by local midnight of
// the first day.
TEST_F(ReportsRegistersTest, TheActiveMonthsAreTheSeriesMonthsWithIncomeOrExpenseCountedUpToTheNumberAsked) {
    auto& b = books;
    const auto rent = b.ledger("Rent", b.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = 'Expenses'")).front().at(0).integer());
    const auto at = [](int year, int month, int day, QTime time = QTime(12, 0)) { return QDateTime(QDate(year, month, day), time); };
    const QTime lastSecond(23, 59, 59);
    posted(VoucherType::sales, "S-JUL", at(2025, 7, 31, lastSecond), {{b.customer, 9}, {b.sales, -9}});
    posted(VoucherType::sales, "S-AUG", at(2025, 8, 1, QTime(0, 0)), {{b.customer, 1200}, {b.sales, -1200}});
    posted(VoucherType::sales, "S-SEP", at(2025, 9, 3), {{b.customer, 500}, {b.sales, -500}});
    // Brings September back to zero, 500 less 500, so that month has postings but is not active.
    posted(VoucherType::sales, "S-SEP-RETURN", at(2025, 9, 20), {{b.sales, 500}, {b.customer, -500}});
    posted(VoucherType::contra, "C-OCT", at(2025, 10, 7), {{b.bank, 70}, {b.cash, -70}});
    posted(VoucherType::payment, "P-NOV", at(2025, 11, 30, lastSecond), {{rent, 300}, {b.cash, -300}});
    b.rawVoucher(VoucherType::payment, QStringLiteral("DRAFT"), at(2025, 12, 1), {{rent, 5}, {b.cash, -5}}, VoucherStatus::draft);
    posted(VoucherType::sales, "S-JAN", at(2026, 1, 31, lastSecond), {{b.customer, 75}, {b.sales, -75}});
    posted(VoucherType::sales, "S-FEB", at(2026, 2, 1, QTime(0, 0)), {{b.customer, 11}, {b.sales, -11}});

    struct Case {
        QDateTime now;
        int active;
    };
    // Each moment looks at its own six months. December covers July to December, active in July,
    // August and November; October covers May to October, active in July and August; June covers
    // January to June, before the first voucher.
    const Case cases[] = {
        {at(2026, 1, 15), 3},  // August, November and January, whose sale is dated after the moment
        {at(2025, 12, 10), 3},
        {at(2025, 10, 5), 2},  // July's last second and August's first
        {at(2025, 6, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // Hides the fixture's repository of the same name so that each case gets its own clock.
        // The lambda refers to the case in the table, which outlives this repository.
        ReportsRepository reports(b.db(), [&c] { return c.now; });
        const auto series = reports.monthlyIncomeExpenseSummary();
        // Counts the active months from the series itself, so both reports are held to the same
        // hand-written number.
        EXPECT_EQ(std::count_if(series.cbegin(), series.cend(), [](const MonthlyIncomeExpenseRow& row) {
                      return !row.incomeMinor.is_zero() || !row.expenseMinor.is_zero();
                  }),
                  c.active);
        // The answer stops at the number asked for: with three active months, asking for 1 to 6
        // gives 1, 2, 3, 3, 3, 3.
        for (int enough = 1; enough <= 6; ++enough) EXPECT_EQ(reports.activeIncomeExpenseMonths(enough), std::min(c.active, enough)) << enough;
    }
}
