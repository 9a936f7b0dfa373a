/*
 * Posts vouchers through a real repository with the commercial checks plugged in, and looks at
 * what is thrown, stored and audited. The helpers post two-line vouchers, purchases against one
 * supplier and sales against one customer, on a clock held at day 120. A warning leaves the
 * posting call as an exception with nothing stored; the same call with its acknowledge flag set
 * goes through and leaves an audit row, which is read back as JSON. Both checks compare a new
 * voucher with those posted earlier in the test, so the order of calls matters.
 */
#include "data/intelligence/commercial_warning_checks.h"

#include "data/intelligence/commercial_warnings.h"
#include "data/repositories/voucher_repository.h"
#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

// Posting through the real gate with the real checks.
class CommercialWarningChecksTest : public ::testing::Test {
protected:
    // Declared before the repository, whose initialiser calls books.db(), and so also destroyed
    // after it.
    BooksFixture books;
    VoucherRepository repository{books.db(), BooksFixture::year2025(), nullptr, [] { return BooksFixture::day(120); },
                                 std::make_shared<CommercialWarningChecks>([] { return BooksFixture::day(120); })};

    std::int64_t purchase(const QString& number, int day, std::int64_t amount, bool acknowledge = false) {
        return repository.postVoucher(NewVoucher{.voucherType = VoucherType::purchase,
                                                 .voucherNumber = number,
                                                 .voucherDate = BooksFixture::day(day),
                                                 .lines = {books.line(books.purchases, amount), books.line(books.supplier, -amount)},
                                                 .operatorId = books.accountant,
                                                 .acknowledgeDuplicateInvoiceWarning = acknowledge});
    }

    std::int64_t sale(std::int64_t amount, bool acknowledge = false) {
        // The counter moves on even when posting throws, so a refused sale uses up its number and
        // the next one cannot clash with it.
        return repository.postVoucher(NewVoucher{.voucherType = VoucherType::sales,
                                                 .voucherNumber = QStringLiteral("SAL-%1").arg(++sales_),
                                                 .voucherDate = BooksFixture::day(110),
                                                 .lines = {books.line(books.customer, amount), books.line(books.sales, -amount)},
                                                 .operatorId = books.accountant,
                                                 .acknowledgeCreditWarning = acknowledge});
    }

    // The snapshot of the newest audit row with `action`.
    nlohmann::json lastAudit(const char* action) {
        const auto rows = books.db().customSelect(
            QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log WHERE action = ? ORDER BY id DESC LIMIT 1"), {action});
        // JSON null stands for no such row, so a test has to check is_null() before it indexes the
        // result.
        if (rows.empty()) return nullptr;
        return nlohmann::json::parse(rows.front().at(0).text().toStdString());
    }

private:
    int sales_ = 0;
};

TEST_F(CommercialWarningChecksTest, ARepeatedSupplierInvoiceWarnsUntilTheFirstIsReversed) {
    const auto first = purchase(QStringLiteral("INV-100"), 10, 50000);
    const auto vouchers = books.count("vouchers");
    try {
        purchase(QStringLiteral("INV-100"), 100, 50000);
        FAIL() << "a repeated invoice number within 180 days must warn";
    } catch (const DuplicateSupplierInvoiceException& warning) {
        EXPECT_EQ(warning.match().matchedVoucherId, first);
        EXPECT_EQ(warning.match().riskScore(), 70);
    }
    // The refused purchase left no voucher row behind.
    EXPECT_EQ(books.count("vouchers"), vouchers);

    repository.reverseVoucher(books.accountant, first, BooksFixture::day(101), QStringLiteral("REV-INV-100"));
    // Day 102 is 92 days after the first, still within 180, so only the reversal makes the number
    // free again.
    EXPECT_NO_THROW(purchase(QStringLiteral("INV-100"), 102, 50000));
}

TEST_F(CommercialWarningChecksTest, AnAcknowledgedDuplicateInvoiceIsPostedAndAudited) {
    // Amounts differ by a unit so the lines are not the same voucher twice (that warning comes first).
    const auto first = purchase(QStringLiteral("INV-7"), 10, 50000);
    // Case and the separator are ignored when numbers are compared: inv 7 matches INV-7.
    EXPECT_THROW(purchase(QStringLiteral("inv 7"), 11, 50001), DuplicateSupplierInvoiceException);
    const auto second = purchase(QStringLiteral("INV-7"), 11, 50002, true);
    const auto audit = lastAudit("duplicate_invoice_warning_overridden");
    ASSERT_FALSE(audit.is_null());
    EXPECT_EQ(audit["voucherId"], second);
    EXPECT_EQ(audit["matchedVoucherId"], first);
    EXPECT_EQ(audit["matchedVoucherNumber"], "INV-7");
    EXPECT_EQ(audit["riskScore"], 75);
    EXPECT_EQ(audit["signals"], nlohmann::json::array({"same_supplier", "exact_reference", "close_date"}));
    // Another number far from the first is no duplicate.
    EXPECT_NO_THROW(purchase(QStringLiteral("INV-8"), 60, 50000));
}

TEST_F(CommercialWarningChecksTest, ASaleOverTheCreditLimitWarnsAndIsAuditedWhenAcknowledged) {
    // The limit is read from this profile row, so it has to exist before the first sale that
    // should be measured against it.
    auto profile = PartyTaxProfilesCompanion::insert(books.customer);
    profile.creditLimitMinor = std::optional<BigInt>(BigInt(100000));
    books.db().partyTaxProfiles().insert(profile);

    sale(60000);
    try {
        sale(40001);
        FAIL() << "a sale past the credit limit must warn";
    } catch (const CreditLimitWarningException& warning) {
        EXPECT_EQ(warning.warning().potentialExposureMinor, BigInt(100001));
        EXPECT_TRUE(warning.warning().exceedsLimit);
        EXPECT_STREQ(warning.what(), "Credit warning for Customer A: exposure 100001, limit 100000, payment score null. "
                                     "Pass acknowledgeCreditWarning: true to post anyway.");
    }
    // 60,000 + 40,000 lands exactly on the limit and passes, which also shows that the refused
    // 40,001 was not added to the balance.
    EXPECT_NO_THROW(sale(40000));
    EXPECT_THROW(sale(1), CreditLimitWarningException);
    const auto posted = sale(1, true);
    const auto audit = lastAudit("credit_warning_overridden");
    ASSERT_FALSE(audit.is_null());
    EXPECT_EQ(audit["voucherId"], posted);
    EXPECT_EQ(audit["customerLedgerId"], books.customer);
    // Amounts are stored as decimal strings and ids as numbers; 100,000 + 1 gives the exposure.
    EXPECT_EQ(audit["exposureMinor"], "100001");
    EXPECT_EQ(audit["creditLimitMinor"], "100000");
    EXPECT_TRUE(audit["paymentScore"].is_null());
}

}  // namespace
