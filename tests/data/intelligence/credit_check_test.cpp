/*
 * Checks when posting an amount to a customer's account should raise a credit warning, and what
 * the resulting warnings say and how they can be caught. Two helpers build the input: one turns a
 * single settled bill into a payment score, the other wraps a balance, limit and score into a
 * check. A table then probes both sides of the limit and score boundaries, and the later tests
 * follow a check into a warning, its exception text and the shared exception base.
 */
#include "data/intelligence/commercial_warnings.h"
#include "data/intelligence/credit_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A customer whose score comes from one settled bill, late by `late` days in one or two payments.
CustomerPaymentScore scoreOf(std::optional<std::int64_t> late, bool partial) {
    // An empty history yields a customer with no score, which is a different state from a low
    // score.
    if (!late) return CustomerPaymentScore::fromHistory({});
    return CustomerPaymentScore::fromHistory({SettledBill{QDateTime(QDate(2025, 3, 1), QTime(9, 0)), late, partial}});
}

// The default score is the empty one, so rows that leave it out can warn only because of the
// limit.
CreditCheck check(std::int64_t balance, std::int64_t amount, std::optional<std::int64_t> limit,
                  const CustomerPaymentScore& score = CustomerPaymentScore::fromHistory({})) {
    // Fields are filled by position, so reordering the struct's members would silently shift these
    // values. A missing limit stays nullopt and is not turned into 0, which lets the table test
    // the two separately.
    CustomerCollections customer{7, QStringLiteral("Al Noor Trading"), balance, balance, 0, std::nullopt, score,
                                 limit ? std::optional<BigInt>(*limit) : std::nullopt, 0, {}, {}};
    return {customer, amount};
}

TEST(CreditCheckTest, WarnsOverTheLimitOrOnAPoorPayer) {
    struct Case {
        const char* name;
        CreditCheck check;
        bool exceedsLimit;
        bool shouldWarn;
    };
    // These two sit on either side of the score threshold: 49 warns and 50 does not. The
    // assertions stop the test early if scoring changes, because the rows that use them would then
    // prove nothing.
    const CustomerPaymentScore score49 = scoreOf(1, true);
    const CustomerPaymentScore score50 = scoreOf(11, false);
    ASSERT_EQ(score49.paymentScore, 49);
    ASSERT_EQ(score50.paymentScore, 50);
    // Exposure is balance plus amount: 900000 + 100000 equals the limit of 1000000 and passes,
    // while 100001 gives 1000001 and warns. With a balance of -50000, the amount 1040000 is over
    // the limit by itself but the exposure is only 990000.
    const std::vector<Case> cases = {
        {"exposure equal to the limit is allowed", check(900000, 100000, 1000000), false, false},
        {"one minor unit over the limit", check(900000, 100001, 1000000), true, true},
        {"a negative stored limit counts by its size", check(900000, 100001, -1000000), true, true},
        {"a negative stored limit, within it", check(900000, 100000, -1000000), false, false},
        {"a limit of 0 is no limit", check(900000, 100001, 0), false, false},
        {"no limit at all", check(900000, 100001, std::nullopt), false, false},
        {"a credit balance lowers the exposure", check(-50000, 1040000, 1000000), false, false},
        {"no limit and a score of 49", check(0, 100, std::nullopt, score49), false, true},
        {"no limit and a score of 50", check(0, 100, std::nullopt, score50), false, false},
        {"a customer without a score never warns on score", check(0, 100, std::nullopt), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.check.exceedsLimit(), c.exceedsLimit) << c.name;
        EXPECT_EQ(c.check.shouldWarn(), c.shouldWarn) << c.name;
    }
    EXPECT_EQ(check(900000, 100001, 1000000).potentialExposureMinor(), BigInt(1000001));
}

TEST(CreditCheckTest, WarningCarriesTheCustomerAndTheirStanding) {
    const auto warning = CreditLimitWarning::from(check(900000, 100001, -1000000, scoreOf(1, true)));
    // The limit keeps its stored minus sign here, although the comparison uses its size.
    EXPECT_EQ(warning, (CreditLimitWarning{QStringLiteral("Al Noor Trading"), 1000001, BigInt(-1000000), true, 49}));
}

TEST(CommercialWarningsTest, TextsNameWhatToAcknowledge) {
    const CreditLimitWarningException full(CreditLimitWarning{QStringLiteral("Al Noor"), 1000001, BigInt(1000000), true, 49});
    EXPECT_STREQ(full.what(),
                 "Credit warning for Al Noor: exposure 1000001, limit 1000000, payment score 49. "
                 "Pass acknowledgeCreditWarning: true to post anyway.");
    // Absent values are printed as null, and a negative exposure keeps its sign.
    const CreditLimitWarningException bare(CreditLimitWarning{QStringLiteral("#12"), -5, std::nullopt, false, std::nullopt});
    EXPECT_STREQ(bare.what(),
                 "Credit warning for #12: exposure -5, limit null, payment score null. "
                 "Pass acknowledgeCreditWarning: true to post anyway.");

    // The reason weights add up to 20 + 50 + 25 + 10 = 105, yet the expected text says risk 100,
    // so this also covers the cap.
    DuplicateInvoiceMatch match{41, QStringLiteral("INV-001"), QDateTime(QDate(2025, 2, 1), QTime(0, 0)),
                                {{QStringLiteral("same_supplier"), QStringLiteral("Same supplier."), 20},
                                 {QStringLiteral("exact_reference"), QStringLiteral("Identical invoice reference \"INV-001\"."), 50},
                                 {QStringLiteral("same_amount"), QStringLiteral("Same gross amount."), 25},
                                 {QStringLiteral("same_date"), QStringLiteral("Same invoice date."), 10}}};
    const DuplicateSupplierInvoiceException duplicate(match);
    EXPECT_STREQ(duplicate.what(),
                 "Possible duplicate of purchase INV-001 (risk 100). Pass acknowledgeDuplicateInvoiceWarning: true to post anyway.");
}

TEST(CommercialWarningsTest, BothAreOverridablePostingWarnings) {
    const auto raise = [](int which) {
        if (which == 0) throw CreditLimitWarningException(CreditLimitWarning{QStringLiteral("A"), 1, std::nullopt, false, 10});
        throw DuplicateSupplierInvoiceException(DuplicateInvoiceMatch{1, QStringLiteral("P-1"), {}, {}});
    };
    for (int which : {0, 1}) {
        try {
            raise(which);
            // Reached only if nothing was thrown. An exception outside the shared base would skip
            // the handler and fail the test as well.
            FAIL();
        } catch (const PostingWarningException& warning) {
            // Casting a pointer gives null on a mismatch instead of throwing, so the expectation
            // can report it.
            EXPECT_NE(dynamic_cast<const std::exception*>(&warning), nullptr);
        }
    }
}

}  // namespace
