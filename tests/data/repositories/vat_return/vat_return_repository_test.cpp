/*
 * Checks how posted vouchers of a period become the boxes of a VAT return, which vouchers are set
 * aside for review, and how the result compares with the movement on the VAT ledgers. Each fixture
 * test writes vouchers and their entries straight into the tables, then runs the repository over a
 * period and reads the result. Entries are signed, debits positive and credits negative, while the
 * boxes show ordinary sales and purchases both as positive. Amounts are in minor units, so 15000
 * stands for 150.00. Two plain tests cover the period bounds and the box numbering without a
 * database.
 */
#include "data/repositories/books_fixture.h"
#include "data/repositories/vat_return/vat_return_repository.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using T = VatTreatment;
using F = VatReturnField;
constexpr auto Tx = VatLineRole::taxable;
constexpr auto Vt = VatLineRole::vat;

// One voucher line as a test states it. The three optional fields stay empty for lines without VAT
// meaning, such as the customer's side of a sale; a taxable line that lacks its rate is a case of
// its own, which the review test uses.
struct Entry {
    std::int64_t ledger;
    std::int64_t amount;
    std::optional<VatLineRole> role = std::nullopt;
    std::optional<VatTreatment> treatment = std::nullopt;
    std::optional<double> rate = std::nullopt;
};

// Gives local time, as the period bounds are. The default of ten o'clock keeps a voucher well
// inside its day; the boundary test passes the hour itself.
QDateTime at(int year, int month, int day, int hour = 10) { return QDateTime(QDate(year, month, day), QTime(hour, 0)); }

class VatReturnTest : public ::testing::Test {
protected:
    // Must stay declared before the two ledger ids, since their initializers already call into
    // books, directly and through groupOf.
    BooksFixture books;
    std::int64_t outputVat = books.ledger("VAT output", groupOf(books.supplier));
    std::int64_t inputVat = books.ledger("VAT input", groupOf(books.customer));

    std::int64_t groupOf(std::int64_t ledger) { return books.db().ledgers().selectSingle("WHERE id = ?", {ledger}).groupId; }

    // Writes a voucher and its entries as given, without checking that they balance, and returns
    // the new id. An empty list is allowed and leaves a voucher with no lines. With detail set to
    // false the entries may still carry roles and treatments; only the voucher's flag says that
    // they were not recorded.
    std::int64_t voucher(VoucherType type, QDateTime date, const std::vector<Entry>& entries, bool detail = true,
                         VoucherStatus status = VoucherStatus::posted) {
        auto holder = VouchersCompanion::insert(type, QStringLiteral("V-%1").arg(++count_), date, status);
        holder.vatDetailRecorded = detail;
        const std::int64_t id = books.db().vouchers().insert(holder);
        int order = 0;
        for (const auto& e : entries) {
            auto entry = VoucherEntriesCompanion::insert(id, e.ledger, e.amount, books.currency);
            entry.vatRole = e.role;
            entry.vatTreatment = e.treatment;
            entry.vatRatePercent = e.rate;
            entry.lineOrder = order++;
            books.db().voucherEntries().insert(entry);
        }
        return id;
    }
    // A balanced sale: net 100000 and VAT 15000 debit the customer 115000 and credit sales and
    // output VAT. The rate stays 15 whatever the treatment, so a zero-rated sale made here has
    // rate 15 and a VAT line of 0, and the return is still expected to accept it.
    std::vector<Entry> sale(std::int64_t net, std::int64_t vat, T treatment = T::standardRated) {
        return {{books.customer, net + vat}, {books.sales, -net, Tx, treatment, 15.0}, {outputVat, -vat, Vt, treatment, 15.0}};
    }
    // The mirror image of sale: purchases and input VAT are debited, and the supplier is credited
    // with the sum of both.
    std::vector<Entry> purchase(std::int64_t net, std::int64_t vat, T treatment = T::standardRated) {
        return {{books.purchases, net, Tx, treatment, 15.0}, {inputVat, vat, Vt, treatment, 15.0}, {books.supplier, -(net + vat)}};
    }
    VatReturnResult january() { return VatReturnRepository(books.db()).vatReturn(VatPeriod::month(2025, 1)); }

private:
    // Counts up for the voucher numbers. Each test has a fresh fixture, so its first voucher is
    // V-1, which the review test relies on.
    int count_ = 0;
};

// The end is exclusive, so the fourth quarter of 2024 ends at midnight on 1 January 2025, while
// to() still falls on 31 December. The cases include both year ends and the 29 days of February
// 2024.
TEST(VatPeriod, MonthsAndQuartersRunFromLocalMidnightToTheFirstDayAfter) {
    const auto q4 = VatPeriod::quarter(2024, 4);
    EXPECT_EQ(q4.from(), QDateTime(QDate(2024, 10, 1), QTime(0, 0)));
    EXPECT_EQ(q4.endExclusive(), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(q4.to().date(), QDate(2024, 12, 31));
    EXPECT_EQ(VatPeriod::quarter(2025, 1).endExclusive().date(), QDate(2025, 4, 1));
    EXPECT_EQ(VatPeriod::month(2024, 2).to().date(), QDate(2024, 2, 29));
    EXPECT_EQ(VatPeriod::month(2024, 12).endExclusive().date(), QDate(2025, 1, 1));
    EXPECT_EQ(VatPeriod::month(2025, 3), VatPeriod::month(2025, 3));
    EXPECT_FALSE(VatPeriod::month(2025, 3) == VatPeriod::month(2025, 4));
    // Equal periods must hash alike to work as keys in a hash container. Nothing is asked of the
    // hashes of different periods.
    EXPECT_EQ(qHash(VatPeriod::month(2025, 3)), qHash(VatPeriod::month(2025, 3)));
    // The values lie just outside the range on both sides, plus a negative one. The message has to
    // repeat the rejected number as well as the allowed range.
    for (const int bad : {0, 5, -1}) {
        try {
            VatPeriod::quarter(2025, bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("quarter"), std::string::npos);
            EXPECT_NE(message.find("must be 1 to 4"), std::string::npos);
            EXPECT_NE(message.find(std::to_string(bad)), std::string::npos);
        }
    }
}

TEST(VatReturnField, BoxNumbersAndSides) {
    // There is no box 6, so a box number cannot be had from the index: index 4 is box 5, but index
    // 5 is box 7. The list runs parallel to kVatReturnFields and needs one number for each field
    // there, in the same order.
    const int boxes[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    for (std::size_t i = 0; i < kVatReturnFields.size(); ++i) {
        EXPECT_EQ(boxOf(kVatReturnFields[i]), boxes[i]);
        EXPECT_EQ(isSalesField(kVatReturnFields[i]), boxes[i] < 6);
    }
    // The text starts with the enum type's own name, not with the short alias F used here.
    EXPECT_EQ(enumTextForm(F::exports), "VatReturnField.exports");
    EXPECT_EQ(enumTextForm(VatReviewReason::notRecorded), "VatReviewReason.notRecorded");
}

TEST_F(VatReturnTest, AnEmptyPeriodIsZeroEverywhereButAJournalStillMovesTheVatLedger) {
    // The sales ledger names the output VAT ledger as its tax ledger; no VAT line exists anywhere.
    books.db().customStatement("UPDATE ledgers SET tax_ledger_id = ? WHERE id = ?", {outputVat, books.sales});
    voucher(VoucherType::journal, at(2025, 1, 20), {{outputVat, -4000}, {books.cash, 4000}});
    const auto r = january();
    for (const auto& line : r.lines) {
        EXPECT_EQ(line.amountMinor, 0);
        EXPECT_EQ(line.adjustmentMinor, 0);
        EXPECT_EQ(line.vatMinor, 0);
    }
    EXPECT_TRUE(r.reviewItems.empty());
    EXPECT_EQ(r.totalVatDueMinor(), 0);
    EXPECT_EQ(r.vatLedgerMovementMinor, 4000);
    // Movement less VAT due, here 4000 - 0.
    EXPECT_EQ(r.unreconciledVatMinor(), 4000);
}

TEST_F(VatReturnTest, SalesNotesPurchasesAndReverseChargeFillTheirBoxesWithEachSidesSign) {
    // Invoices fill the amount column and notes the adjustment column with the opposite sign,
    // while VAT is netted in one figure: 15000 - 7500 leaves 7500 for standard-rated sales.
    voucher(VoucherType::sales, at(2025, 1, 5), sale(100000, 15000));
    // A credit note returning half of it.
    voucher(VoucherType::creditNote, at(2025, 1, 6),
            {{books.customer, -57500}, {books.sales, 50000, Tx, T::standardRated, 15.0}, {outputVat, 7500, Vt, T::standardRated, 15.0}});
    voucher(VoucherType::sales, at(2025, 1, 7), sale(30000, 0, T::zeroRated));
    voucher(VoucherType::sales, at(2025, 1, 7), sale(20000, 0, T::export_));
    voucher(VoucherType::purchase, at(2025, 1, 8), purchase(40000, 6000));
    // A debit note giving back a quarter of that purchase.
    voucher(VoucherType::debitNote, at(2025, 1, 9),
            {{books.supplier, 11500}, {books.purchases, -10000, Tx, T::standardRated, 15.0}, {inputVat, -1500, Vt, T::standardRated, 15.0}});
    // Reverse charge: its own VAT line of 999 is passed over, box 9 takes 15 % of 2,000.00.
    voucher(VoucherType::purchase, at(2025, 1, 10),
            {{books.purchases, 200000, Tx, T::reverseCharge, 15.0}, {inputVat, 999, Vt, T::reverseCharge, 15.0},
             {books.supplier, -200999}});
    voucher(VoucherType::purchase, at(2025, 1, 11), purchase(5000, 0, T::exempt));
    // Out of scope: counted apart, in no box.
    voucher(VoucherType::sales, at(2025, 1, 12), {{books.customer, 500}, {books.sales, -500, Tx, T::outOfScope, {}}});
    voucher(VoucherType::purchase, at(2025, 1, 12), {{books.purchases, 700, Tx, T::outOfScope, {}}, {books.supplier, -700}});
    // Not posted, and of a type the return does not read: nothing.
    voucher(VoucherType::sales, at(2025, 1, 13), sale(900000, 135000), true, VoucherStatus::draft);
    voucher(VoucherType::receipt, at(2025, 1, 13), {{books.cash, 115000}, {books.customer, -115000}});

    const auto r = january();
    struct Expected {
        F field;
        std::int64_t amount, adjustment, vat;
    };
    // The reverse charge VAT of 30000 is worked out from the rate, 15 % of 200000, and not taken
    // from the posted 999. Purchase VAT of 4500 is 6000 less the 1500 given back. Fields without a
    // voucher must still be there, with zeros.
    const Expected expected[] = {
        {F::standardRatedSales, 100000, -50000, 7500},
        {F::citizenHealthOrEducationSales, 0, 0, 0},
        {F::zeroRatedDomesticSales, 30000, 0, 0},
        {F::exports, 20000, 0, 0},
        {F::exemptSales, 0, 0, 0},
        {F::standardRatedDomesticPurchases, 40000, -10000, 4500},
        {F::importsVatPaidAtCustoms, 0, 0, 0},
        {F::importsReverseCharge, 200000, 0, 30000},
        {F::zeroRatedPurchases, 0, 0, 0},
        {F::exemptPurchases, 5000, 0, 0},
    };
    for (const auto& e : expected) {
        const auto& line = r.line(e.field);
        EXPECT_EQ(line.field, e.field);
        EXPECT_EQ(line.amountMinor, e.amount) << enumTextForm(e.field).toStdString();
        EXPECT_EQ(line.adjustmentMinor, e.adjustment) << enumTextForm(e.field).toStdString();
        EXPECT_EQ(line.vatMinor, e.vat) << enumTextForm(e.field).toStdString();
    }
    EXPECT_TRUE(r.reviewItems.empty());
    // Sales add up as 100000 + 30000 + 20000, and purchases below as 40000 + 200000 + 5000. The
    // out-of-scope 500 and 700 are in neither total.
    EXPECT_EQ(r.totalSalesAmountMinor(), 150000);
    EXPECT_EQ(r.totalSalesAdjustmentMinor(), -50000);
    EXPECT_EQ(r.totalSalesVatMinor(), 7500);
    EXPECT_EQ(r.totalPurchasesAmountMinor(), 245000);
    EXPECT_EQ(r.totalPurchasesAdjustmentMinor(), -10000);
    EXPECT_EQ(r.totalPurchasesVatMinor(), 34500);
    EXPECT_EQ(r.reverseChargeVatMinor(), 30000);
    EXPECT_EQ(r.totalVatDueMinor(), 3000);  // 7,500 + 30,000 − 34,500: reverse charge nets out
    // The first argument is added to the VAT due and the second taken off: 3000 + 1000 - 5000 =
    // -1000, so the result may go below zero.
    EXPECT_EQ(r.netVatDueMinor(1000, 5000), -1000);
    EXPECT_EQ(r.outOfScopeSalesMinor, 500);
    EXPECT_EQ(r.outOfScopePurchasesMinor, 700);
    // Output 15,000 − 7,500 credited; input 6,000 − 1,500 + 999 debited.
    EXPECT_EQ(r.vatLedgerMovementMinor, 7500 - 5499);
    // The gap of -999 is exactly the VAT line posted on the reverse charge purchase: it moved the
    // input ledger, but the boxes passed it over.
    EXPECT_EQ(r.unreconciledVatMinor(), 2001 - 3000);
}

TEST_F(VatReturnTest, VouchersItCannotPlaceAreListedWithTheirReasonInVoucherOrderAndAddNothing) {
    // Dated out of id order on purpose: the list follows the date, then the id.
    const auto noDetail = voucher(VoucherType::sales, at(2025, 1, 9), sale(1000, 150), false);
    // This voucher and the next three are refused for their treatment alone: each is valid on the
    // other side only, or not on this one. A debit note is held to the purchase rules and a credit
    // note to the sales rules.
    const auto importOnSale = voucher(VoucherType::sales, at(2025, 1, 3), sale(1000, 150, T::importPaidAtCustoms));
    const auto exportOnPurchase = voucher(VoucherType::purchase, at(2025, 1, 3), purchase(1000, 0, T::export_));
    const auto citizenOnPurchase = voucher(VoucherType::debitNote, at(2025, 1, 4), purchase(1000, 0, T::citizenHealthOrEducation));
    const auto reverseOnSale = voucher(VoucherType::creditNote, at(2025, 1, 4), sale(1000, 0, T::reverseCharge));
    // A second credit without a VAT role on a sale's taxable side.
    const auto untreated = voucher(VoucherType::sales, at(2025, 1, 5),
                                   {{books.customer, 1150}, {books.sales, -600, Tx, T::standardRated, 15.0},
                                    {books.capital, -400}, {outputVat, -150, Vt, T::standardRated, 15.0}});
    // Two lines of 333.33 expect 50.00 each: 100.02 passes, 100.03 does not.
    const auto twoLines = [&](std::int64_t vat) {
        // Each line is rounded by itself: 15 % of 33333 is 4999.95, so 5000, and two lines expect
        // 10000. A VAT of 10002 is two units off and still accepted, while 10003 is three off and
        // goes to review.
        return std::vector<Entry>{{books.customer, 66666 + vat}, {books.sales, -33333, Tx, T::standardRated, 15.0},
                                  {books.sales, -33333, Tx, T::standardRated, 15.0}, {outputVat, -vat, Vt, T::standardRated, 15.0}};
    };
    voucher(VoucherType::sales, at(2025, 1, 6), twoLines(10002));
    const auto offRate = voucher(VoucherType::sales, at(2025, 1, 6), twoLines(10003));
    // Without a rate there is no expected VAT to compare with, and this is reported as a mismatch
    // even though the voucher has no VAT line at all.
    const auto noRate = voucher(VoucherType::sales, at(2025, 1, 7),
                                {{books.customer, 1000}, {books.sales, -1000, Tx, T::standardRated, {}}});
    // Reverse charge VAT is computed from the rate, so a missing rate leaves nothing to put in the
    // box, and the voucher is listed instead.
    const auto reverseNoRate = voucher(VoucherType::purchase, at(2025, 1, 8),
                                       {{books.purchases, 1000, Tx, T::reverseCharge, {}}, {books.supplier, -1000}});
    // Taxable lines netting to zero skip the untreated-lines check.
    voucher(VoucherType::sales, at(2025, 1, 8),
            {{books.sales, -1000, Tx, T::zeroRated, 0.0}, {books.sales, 1000, Tx, T::zeroRated, 0.0}, {books.capital, 5}, {books.cash, -5}});

    const auto r = january();
    using R = VatReviewReason;
    // A voucher is listed once, with one reason. The untreated one would also miss its rate, as 15
    // % of 600 is 90 and it carries 150, so lines without treatment must be tested before the
    // rate.
    const std::pair<std::int64_t, R> expected[] = {
        {importOnSale, R::treatmentNotValidForSales},   {exportOnPurchase, R::treatmentNotValidForPurchases},
        {citizenOnPurchase, R::treatmentNotValidForPurchases}, {reverseOnSale, R::treatmentNotValidForSales},
        {untreated, R::linesWithoutTreatment},          {offRate, R::vatDoesNotMatchRate},
        {noRate, R::vatDoesNotMatchRate},               {reverseNoRate, R::vatDoesNotMatchRate},
        {noDetail, R::notRecorded},
    };
    // An ASSERT, since the loop below indexes reviewItems by the expected count and must not run
    // on a shorter list.
    ASSERT_EQ(r.reviewItems.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(r.reviewItems[i].voucherId, expected[i].first) << i;
        EXPECT_EQ(r.reviewItems[i].reason, expected[i].second) << i;
    }
    // The voucher without detail was written first, hence V-1, but has the latest date and so
    // comes last.
    EXPECT_EQ(r.reviewItems.back().voucherNumber, "V-1");
    EXPECT_EQ(r.reviewItems.back().voucherType, VoucherType::sales);
    EXPECT_EQ(r.reviewItems.back().voucherDate, QDate(2025, 1, 9));
    // Only the 100.02 voucher reached the boxes.
    EXPECT_EQ(r.line(F::standardRatedSales).amountMinor, 66666);
    // The box takes the posted VAT of 10002, not the 10000 worked out from the rate.
    EXPECT_EQ(r.line(F::standardRatedSales).vatMinor, 10002);
    EXPECT_EQ(r.totalSalesAmountMinor(), 66666);
    EXPECT_EQ(r.totalPurchasesAmountMinor(), 0);
    EXPECT_EQ(r.outOfScopeSalesMinor, 0);
}

// One pass reads the period's lines of every voucher type: each line must reach its own voucher,
// whatever lies between them in date order.
TEST_F(VatReturnTest, EveryPostedVoucherMovesTheVatLedgersAndEachLineStaysWithItsVoucher) {
    // This voucher and the next four share one timestamp, so the date alone cannot keep their
    // lines apart.
    voucher(VoucherType::sales, at(2025, 1, 5), sale(100000, 15000));
    // Same day, between two sales: a journal to the output VAT ledger and a receipt.
    voucher(VoucherType::journal, at(2025, 1, 5), {{outputVat, 300}, {books.cash, -300}});
    voucher(VoucherType::receipt, at(2025, 1, 5), {{books.cash, 115000}, {books.customer, -115000}});
    // Its amounts match the rate and its treatment is valid, so the missing detail is the only
    // reason for review. The 2000 must not show up in the standard-rated box.
    const auto noDetail = voucher(VoucherType::sales, at(2025, 1, 5), sale(2000, 300), false);
    voucher(VoucherType::sales, at(2025, 1, 5), sale(40000, 0, T::zeroRated));
    // Detail recorded but no lines at all: nothing to place and nothing to review.
    voucher(VoucherType::purchase, at(2025, 1, 6), {});
    voucher(VoucherType::purchase, at(2025, 1, 6), purchase(8000, 1200));
    // Neither a draft nor another month counts.
    voucher(VoucherType::journal, at(2025, 1, 7), {{outputVat, 5}, {books.cash, -5}}, true, VoucherStatus::draft);
    // The period ends at the first midnight of February, so this voucher must add neither to the
    // boxes nor to the ledger movement.
    voucher(VoucherType::sales, at(2025, 2, 1), sale(7000, 1050));

    const auto r = january();
    EXPECT_EQ(r.line(F::standardRatedSales).amountMinor, 100000);
    EXPECT_EQ(r.line(F::standardRatedSales).vatMinor, 15000);
    EXPECT_EQ(r.line(F::zeroRatedDomesticSales).amountMinor, 40000);
    EXPECT_EQ(r.line(F::standardRatedDomesticPurchases).amountMinor, 8000);
    EXPECT_EQ(r.line(F::standardRatedDomesticPurchases).vatMinor, 1200);
    // Only the voucher without detail is listed. The journal and the receipt have no treatment
    // either, but they are not of a type that the return places in boxes.
    ASSERT_EQ(r.reviewItems.size(), 1u);
    EXPECT_EQ(r.reviewItems[0].voucherId, noDetail);
    // Output: 15,000 + 300 (the unplaced sale's VAT still moved the ledger) − 300 (the journal);
    // input: 1,200 debited.
    EXPECT_EQ(r.vatLedgerMovementMinor, 15000 + 300 - 300 - 1200);
}

// The amounts are powers of ten, so each total shows which vouchers were counted: 110 for the
// first quarter is 10 from its first midnight plus 100 from its last evening.
TEST_F(VatReturnTest, APeriodHoldsItsFirstMidnightAndNotTheFirstMidnightAfter) {
    voucher(VoucherType::sales, at(2024, 12, 31, 23), sale(1, 0, T::zeroRated));
    voucher(VoucherType::sales, at(2025, 1, 1, 0), sale(10, 0, T::zeroRated));
    voucher(VoucherType::sales, at(2025, 3, 31, 23), sale(100, 0, T::zeroRated));
    voucher(VoucherType::sales, at(2025, 4, 1, 0), sale(1000, 0, T::zeroRated));
    VatReturnRepository repository(books.db());
    const auto amount = [&](const VatPeriod& p) { return repository.vatReturn(p).line(F::zeroRatedDomesticSales).amountMinor; };
    EXPECT_EQ(amount(VatPeriod::month(2025, 1)), 10);
    EXPECT_EQ(amount(VatPeriod::quarter(2025, 1)), 110);
    EXPECT_EQ(amount(VatPeriod::quarter(2025, 2)), 1000);
    // The sale at 23:00 on 31 December belongs to the old quarter, and the one an hour later does
    // not.
    EXPECT_EQ(amount(VatPeriod::quarter(2024, 4)), 1);
}

}  // namespace
