/*
 * Checks how voucher numbers are suggested, counted and refused. For each voucher type a stored
 * row holds a prefix and the next number: next proposes from it without moving it, and advancePast
 * moves it once a number has been used. refuseIfUnusable is the separate check for a number
 * somebody typed, and throws when it is blank or taken. The tests set up vouchers and approval
 * requests directly, because both can occupy a number.
 */
#include "data/repositories/voucher_numbering.h"

#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

namespace {

class VoucherNumberingTest : public ::testing::Test {
protected:
    // Returns -1 when the type has no row yet, which sets "not counted so far" apart from a real
    // counter value.
    std::int64_t nextNumberOf(VoucherType type) {
        const auto row = books.db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = ?"), {enumName(type)});
        return row ? row->nextNumber : -1;
    }

    // Stores an approval request that claims the number. The payload and the amount are fillers;
    // type, number and status are what the numbering tests depend on.
    void holdRequest(VoucherType type, const QString& number, ApprovalStatus status = ApprovalStatus::pending) {
        books.db().approvalRequests().insert(
            ApprovalRequestsCompanion::insert(type, number, QStringLiteral("{}"), 100, books.owner, 1, status));
    }

    BooksFixture books;
    VoucherNumbering numbering{books.db()};
};

TEST_F(VoucherNumberingTest, DefaultPrefixesPerType) {
    EXPECT_EQ(VoucherNumbering::defaultPrefix(VoucherType::payment), "PAYMENT-");
    EXPECT_EQ(VoucherNumbering::defaultPrefix(VoucherType::creditNote), "CREDITNOTE-");
    EXPECT_EQ(VoucherNumbering::defaultPrefix(VoucherType::salesOrder), "SO-");
    EXPECT_EQ(VoucherNumbering::defaultPrefix(VoucherType::purchaseOrder), "PO-");
    EXPECT_EQ(VoucherNumbering::defaultPrefix(VoucherType::deliveryNote), "DN-");
    EXPECT_EQ(VoucherNumbering::defaultPrefix(VoucherType::receiptNote), "RN-");
}

TEST_F(VoucherNumberingTest, FirstNumberOfANewCompanyAndTheRowItsPostingCreates) {
    // No row exists yet, so the default prefix is used and counting starts at 1, padded to four
    // digits. The row itself is written by advancePast, with 2 as the next number.
    EXPECT_EQ(numbering.next(VoucherType::payment), "PAYMENT-0001");
    numbering.advancePast(VoucherType::payment, QStringLiteral("PAYMENT-0001"));
    const auto row = books.db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = 'payment'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->prefix, "PAYMENT-");
    EXPECT_EQ(row->nextNumber, 2);
    EXPECT_EQ(row->resetPolicy, SequenceResetPolicy::none);
}

TEST_F(VoucherNumberingTest, TheCounterOnlyMovesForwardAndOnlyForNumbersOfThePrefixForm) {
    struct Step {
        const char* posted;
        std::int64_t counterAfter;
    };
    // The steps share one counter, so their order matters. 0010 sets it to 11, and the lower 0005
    // leaves it there. Prefix case and outer spaces are ignored, so "payment-0012" gives 13 and "
    // PAYMENT-0020 " gives 21. What follows the prefix has to read as a positive number: "12A",
    // "-5" and " 40" change nothing, while "+30" counts as 30 and gives 31.
    const Step steps[] = {
        {"PAYMENT-0010", 11}, {"PAYMENT-0005", 11}, {"payment-0012", 13}, {"INV-77", 13},      {"  PAYMENT-0020 ", 21},
        {"PAYMENT-12A", 21},  {"PAYMENT--5", 21},   {"PAYMENT- 40", 21},  {"PAYMENT-+30", 31}, {"PAYMENT-", 31},
    };
    for (const Step& step : steps) {
        numbering.advancePast(VoucherType::payment, QString::fromUtf8(step.posted));
        EXPECT_EQ(nextNumberOf(VoucherType::payment), step.counterAfter) << step.posted;
    }
    EXPECT_EQ(nextNumberOf(VoucherType::receipt), -1) << "other types keep their own counter";
}

TEST_F(VoucherNumberingTest, AStoredPrefixAndPolicyAreHonoured) {
    auto holder = VoucherNumberSequencesCompanion::insert(VoucherType::sales, SequenceResetPolicy::yearly);
    holder.prefix = QStringLiteral("INV/");
    holder.nextNumber = std::int64_t{9999};
    books.db().voucherNumberSequences().insert(holder);

    EXPECT_EQ(numbering.next(VoucherType::sales), "INV/9999");
    // The stored prefix replaces the default one, so a number in the default form does not move
    // this counter, however high it is.
    numbering.advancePast(VoucherType::sales, QStringLiteral("SALES-50000"));
    EXPECT_EQ(nextNumberOf(VoucherType::sales), 9999);
    numbering.advancePast(VoucherType::sales, QStringLiteral("inv/9999"));
    // Four digits are a minimum width: after 9999 the number simply grows to five.
    EXPECT_EQ(numbering.next(VoucherType::sales), "INV/10000");
    const auto row = books.db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = 'sales'"));
    EXPECT_EQ(row->resetPolicy, SequenceResetPolicy::yearly);
}

TEST_F(VoucherNumberingTest, NextSkipsNumbersUsedByTheTypeOrHeldByPendingRequests) {
    // The counter now stands at 8. A draft has 0008 and a pending request holds 0009, both found
    // despite spaces or lower case. The receipt numbered PAYMENT-0010 is of another type and does
    // not block it, so 0010 is the answer.
    numbering.advancePast(VoucherType::payment, QStringLiteral("PAYMENT-0007"));
    books.rawVoucher(VoucherType::payment, QStringLiteral(" payment-0008"), BooksFixture::day(1), {}, VoucherStatus::draft);
    holdRequest(VoucherType::payment, QStringLiteral("PAYMENT-0009 "));
    holdRequest(VoucherType::payment, QStringLiteral("PAYMENT-0011"), ApprovalStatus::rejected);
    books.rawVoucher(VoucherType::receipt, QStringLiteral("PAYMENT-0010"), BooksFixture::day(1));
    EXPECT_EQ(numbering.next(VoucherType::payment), "PAYMENT-0010");
}

TEST_F(VoucherNumberingTest, RefusalsOfUnusableNumbers) {
    books.rawVoucher(VoucherType::payment, QStringLiteral("PAYMENT-0003"), BooksFixture::day(1));
    books.rawVoucher(VoucherType::purchase, QStringLiteral("INV-1"), BooksFixture::day(1));
    holdRequest(VoucherType::payment, QStringLiteral("PAYMENT-0004"));

    enum class Outcome { accepted, required, duplicate };
    struct Case {
        const char* number;
        VoucherType type;
        bool includeAwaitingApproval;
        Outcome outcome;
    };
    // The order of the fields is number, type, whether pending requests count, and result. A
    // purchase may repeat INV-1 although a purchase already has it, but it may not be blank.
    // PAYMENT-0004 is held by a request alone, so the flag decides. PAYMENT-00030 differs from
    // PAYMENT-0003 as a whole text, and sharing its beginning does not matter.
    const Case cases[] = {
        {"", VoucherType::payment, true, Outcome::required},
        {" \t ", VoucherType::purchase, true, Outcome::required},
        {"PAYMENT-0003", VoucherType::payment, true, Outcome::duplicate},
        {"  payment-0003 ", VoucherType::payment, true, Outcome::duplicate},
        {"PAYMENT-0003", VoucherType::receipt, true, Outcome::accepted},
        {"inv-1", VoucherType::purchase, true, Outcome::accepted},
        {"payment-0004", VoucherType::payment, true, Outcome::duplicate},
        {"payment-0004", VoucherType::payment, false, Outcome::accepted},
        {"PAYMENT-00030", VoucherType::payment, true, Outcome::accepted},
    };
    for (const Case& c : cases) {
        const QString number = QString::fromUtf8(c.number);
        try {
            numbering.refuseIfUnusable(number, c.type, c.includeAwaitingApproval);
            EXPECT_EQ(c.outcome, Outcome::accepted) << c.number;
        } catch (const VoucherNumberRequiredException&) {
            EXPECT_EQ(c.outcome, Outcome::required) << c.number;
        } catch (const DuplicateVoucherNumberException& e) {
            EXPECT_EQ(c.outcome, Outcome::duplicate) << c.number;
            // The exception carries the number without its outer spaces but in the letter case
            // that was typed.
            EXPECT_EQ(e.number(), number.trimmed());
            EXPECT_EQ(e.type(), c.type);
        }
    }
}

}  // namespace
