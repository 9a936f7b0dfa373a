/*
 * Stores vouchers in the fixture's database and checks what ZatcaVoucherInvoiceMapper drafts from
 * them: the lines, their VAT and the buyer, or the reason for a refusal. Entry amounts are signed
 * minor units, debit positive and credit negative, while the lines of a draft come out positive
 * for a sale and for a credit note alike. One test carries its draft on through toInput and the
 * document assembler to the UBL text. The two tests at the end work without a database and pin the
 * rounding of percentOf and the agreement rules of VatReturnRepository::detailProblem.
 */
#include "data/db/sql/sql_errors.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/vat_return/percent_of.h"
#include "data/repositories/vat_return/vat_return_repository.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_voucher_invoice_mapper.h"

#include <gtest/gtest.h>

namespace {

// One ledger posting, written as a brace list, so the order of the fields matters. A posting that
// stops after the amount carries no VAT detail, as the customer's side does.
struct Entry {
    std::int64_t ledger;
    std::int64_t amount;
    std::optional<VatLineRole> role = std::nullopt;
    std::optional<VatTreatment> treatment = std::nullopt;
    std::optional<double> rate = std::nullopt;
    std::optional<QString> narration = std::nullopt;
};

class ZatcaVoucherInvoiceMapperTest : public ::testing::Test {
protected:
    BooksFixture books;

    // Inserts the voucher before its entries, because they need its id. Entries go in by list
    // order, and the tests find draft lines by index in that order. Nothing here balances the
    // amounts, so the caller must pass a set that adds up to zero.
    std::int64_t voucher(VoucherType type, const std::vector<Entry>& entries, bool posted = true, bool detail = true,
                         std::optional<std::int64_t> party = std::nullopt) {
        // The counter gives the vouchers of one test different numbers. The buyer test later
        // expects day 3 as the issue time of the invoice.
        auto holder = VouchersCompanion::insert(type, QStringLiteral("V-%1").arg(++count_), BooksFixture::day(3),
                                                posted ? VoucherStatus::posted : VoucherStatus::draft);
        holder.vatDetailRecorded = detail;
        // Without a party the voucher belongs to books.customer. A test that posts to another
        // customer has to pass that ledger here too, or the party and the entries would name
        // different buyers.
        holder.partyLedgerId = party ? party : std::optional<std::int64_t>(books.customer);
        const std::int64_t id = books.db().vouchers().insert(holder);
        for (const auto& e : entries) {
            auto entry = VoucherEntriesCompanion::insert(id, e.ledger, e.amount, books.currency);
            entry.vatRole = e.role;
            entry.vatTreatment = e.treatment;
            entry.vatRatePercent = e.rate;
            entry.narration = e.narration;
            books.db().voucherEntries().insert(entry);
        }
        return id;
    }
    // Adds goods to a stored voucher, so it must run before the draft is taken. Goods sold have a
    // negative quantity and amount but a positive rate: two pieces at 5000 are -2, 5000 and
    // -10000.
    void stockLine(std::int64_t voucherId, std::int64_t item, std::int64_t quantity, std::int64_t rate, std::int64_t amount) {
        books.db().voucherInventoryLines().insert(
            VoucherInventoryLinesCompanion::insert(voucherId, item, books.mainStore, quantity, rate, amount));
    }
    // A sale of `net` at 15 % with its VAT, the customer debited.
    std::vector<Entry> standardSale(std::int64_t net, std::int64_t vat) {
        // The VAT is passed in and not worked out from the net, so a test can break the rate on
        // purpose. A net of 100000 with 15000 gives entries of 115000, -100000 and -15000.
        return {{books.customer, net + vat},
                {books.sales, -net, VatLineRole::taxable, VatTreatment::standardRated, 15.0},
                {vatLedger(), -vat, VatLineRole::vat, VatTreatment::standardRated, 15.0}};
    }
    // Creates the VAT ledger on first use and then returns the same id, so a second sale in one
    // test does not add a second ledger. The group is borrowed from the supplier's ledger.
    std::int64_t vatLedger() {
        if (!vat_) vat_ = books.ledger("VAT output", books.db().ledgers().selectSingle("WHERE id = ?", {books.supplier}).groupId);
        return *vat_;
    }
    ZatcaVoucherDraft draft(std::int64_t id) { return ZatcaVoucherInvoiceMapper(books.db()).draft(id); }
    // Turns a refusal into a value that can be compared; nullopt means the draft succeeded. Other
    // exceptions pass through, so a missing voucher is not mistaken for a refusal.
    std::optional<ZatcaDraftRefusal> refusalOf(std::int64_t id) {
        try {
            draft(id);
        } catch (const ZatcaDraftRefusedException& refused) {
            return refused.refusal();
        }
        return std::nullopt;
    }

private:
    int count_ = 0;
    // GoogleTest builds a new fixture object for each test, so neither this id nor the counter
    // carries over to the next one.
    std::optional<std::int64_t> vat_;
};

TEST_F(ZatcaVoucherInvoiceMapperTest, StandardSaleBecomesOneLineWithItsVat) {
    const auto d = draft(voucher(VoucherType::sales, standardSale(100000, 15000)));
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].description, "Sales");
    // With no stock lines the sale has no quantity of its own, so it is stated as one unit priced
    // at the whole net amount.
    EXPECT_EQ(d.lines[0].quantity, 1);
    EXPECT_EQ(d.lines[0].unitPriceMinor, 100000);
    EXPECT_EQ(d.lines[0].lineTotalMinor, 100000);
    EXPECT_EQ(d.lines[0].vatMinor, 15000);
    EXPECT_EQ(d.lines[0].category, ZatcaVatCategory::standard);
    EXPECT_TRUE(d.lines[0].allowedReasons.isEmpty());
    EXPECT_EQ(d.taxExclusiveMinor(), 100000);
    EXPECT_EQ(d.vatTotalMinor(), 15000);
    EXPECT_EQ(d.buyerName, "Customer A");
    EXPECT_TRUE(d.isSimplified());
}

TEST_F(ZatcaVoucherInvoiceMapperTest, RefusalsComeInTheOrderOfTheChecks) {
    // The entries balance and the VAT is 15 % of the sale, but the sale is marked zero rated. The
    // standard rated VAT therefore has no taxable line with its own treatment to belong to.
    const auto zeroWithStandardVat = std::vector<Entry>{
        {books.customer, 115000},
        {books.sales, -100000, VatLineRole::taxable, VatTreatment::zeroRated, 0.0},
        {vatLedger(), -15000, VatLineRole::vat, VatTreatment::standardRated, 15.0}};
    struct Case {
        const char* name;
        std::int64_t voucherId;
        ZatcaDraftRefusal refusal;
    };
    // Several vouchers break more than one rule, which is what fixes the order. The first is
    // unposted and also lacks VAT detail, yet the refusal about its kind wins. The fifth has a
    // purchase treatment but no taxable line, and the missing line is reported first.
    const std::vector<Case> cases{
        {"draft sale without detail", voucher(VoucherType::sales, standardSale(100, 15), false, false),
         ZatcaDraftRefusal::notASaleOrCreditNote},
        {"purchase", voucher(VoucherType::purchase, standardSale(100, 15)), ZatcaDraftRefusal::notASaleOrCreditNote},
        {"debit note", voucher(VoucherType::debitNote, standardSale(100, 15)), ZatcaDraftRefusal::notASaleOrCreditNote},
        {"no VAT detail", voucher(VoucherType::sales, standardSale(100, 15), true, false), ZatcaDraftRefusal::vatDetailNotRecorded},
        {"nothing taxable before a purchase treatment",
         voucher(VoucherType::sales, {{books.customer, 15}, {vatLedger(), -15, VatLineRole::vat, VatTreatment::importPaidAtCustoms, 15.0}}),
         ZatcaDraftRefusal::nothingTaxable},
        {"reverse charge", voucher(VoucherType::sales, {{books.customer, 100}, {books.sales, -100, VatLineRole::taxable, VatTreatment::reverseCharge, 15.0}}),
         ZatcaDraftRefusal::purchaseTreatmentOnSale},
        {"taxable without treatment", voucher(VoucherType::sales, {{books.customer, 100}, {books.sales, -100, VatLineRole::taxable}}),
         ZatcaDraftRefusal::purchaseTreatmentOnSale},
        {"VAT off its rate", voucher(VoucherType::sales, standardSale(100000, 14000)), ZatcaDraftRefusal::linesDoNotAgree},
        {"VAT without a taxable line", voucher(VoucherType::sales, zeroWithStandardVat), ZatcaDraftRefusal::vatWithoutTaxableLine},
    };
    for (const auto& c : cases) EXPECT_EQ(refusalOf(c.voucherId), c.refusal) << c.name;
    // An unknown id is an error of the caller and not a refusal, so it has its own exception.
    EXPECT_THROW(draft(999999), MissingRowException);
    EXPECT_STREQ(ZatcaDraftRefusedException(ZatcaDraftRefusal::nothingTaxable).what(),
                 "This voucher cannot be e-invoiced from its posted lines: nothingTaxable");
}

TEST_F(ZatcaVoucherInvoiceMapperTest, LargestRemainderSplit) {
    using V = std::vector<BigInt>;
    const auto allocate = &ZatcaVoucherInvoiceMapper::allocate;
    // The exact share is 33.33 for each weight. Rounding down hands out 99, and the one left over
    // goes to the first of the equal shares, so the parts still add up to 100.
    EXPECT_EQ(allocate(100, {1, 1, 1}), (V{34, 33, 33}));
    // The shares are 3.33 and 6.67. After 3 and 6 the missing unit goes to the larger remainder,
    // the second.
    EXPECT_EQ(allocate(10, {1, 2}), (V{3, 7}));
    // The weights add up to zero, so no proportion exists; the whole amount lands on the first
    // share instead of dividing by zero.
    EXPECT_EQ(allocate(10, {100, -100}), (V{10, 0}));
    // The result fits cutting to -3 and -6 and giving the missing -1 to the first share. Going by
    // the size of the remainder would give -3 and -7, so a rewrite of the split must keep the
    // signed comparison.
    EXPECT_EQ(allocate(-10, {1, 2}), (V{-4, -6}));
    EXPECT_EQ(allocate(7, {}), V{});
    EXPECT_EQ(allocate(0, {5, 5}), (V{0, 0}));
}

TEST_F(ZatcaVoucherInvoiceMapperTest, GroupsSplitTheirVatAndZeroRatedGroupsCarryNone) {
    // The two standard rated lines form one group of 1007, whose 15 % is 151.05, posted as 151.
    // The zero rated line is a group of its own and has no VAT entry.
    const std::int64_t id = voucher(
        VoucherType::sales,
        {{books.customer, 500 + 507 + 500 + 151},
         {books.sales, -500, VatLineRole::taxable, VatTreatment::standardRated, 15.0, QStringLiteral("   ")},
         {books.sales, -507, VatLineRole::taxable, VatTreatment::standardRated, 15.0, QStringLiteral(" Consulting ")},
         {books.sales, -500, VatLineRole::taxable, VatTreatment::zeroRated, 0.0},
         {vatLedger(), -151, VatLineRole::vat, VatTreatment::standardRated, 15.0}});
    const auto d = draft(id);
    ASSERT_EQ(d.lines.size(), 3);
    // A narration of blanks counts as none, so the ledger's name is used; a real narration is
    // trimmed.
    EXPECT_EQ(d.lines[0].description, "Sales");
    EXPECT_EQ(d.lines[1].description, "Consulting");
    EXPECT_EQ(d.lines[0].vatMinor + d.lines[1].vatMinor, 151);
    // 151 × 500 / 1007 is 74.98 and 151 × 507 / 1007 is 76.02. Rounding down leaves one unit,
    // which goes to the first line: 75 and 76.
    EXPECT_EQ(d.lines[0].vatMinor, 75);
    EXPECT_EQ(d.lines[2].vatMinor, 0);
    EXPECT_EQ(d.lines[2].category, ZatcaVatCategory::zeroRated);
    EXPECT_EQ(d.lines[2].allowedReasons.size(), 8);
}

TEST_F(ZatcaVoucherInvoiceMapperTest, StockLinesReplaceTheLedgerLineOnlyWhenTheyAddUp) {
    // The stock amounts of 10000 and 20000 add up to the taxable 30000, so they take the place of
    // the ledger line. The VAT of 4500 is split one to two between them.
    const std::int64_t matching = voucher(VoucherType::sales, standardSale(30000, 4500));
    stockLine(matching, books.widget, -2, 5000, -10000);
    stockLine(matching, books.gadget, -4, 5000, -20000);
    const auto d = draft(matching);
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[0].description, "Widget");
    EXPECT_EQ(d.lines[0].quantity, 2);
    EXPECT_EQ(d.lines[0].unitPriceMinor, 5000);
    EXPECT_EQ(d.lines[0].lineTotalMinor, 10000);
    EXPECT_EQ(d.lines[0].vatMinor, 1500);
    EXPECT_EQ(d.lines[1].vatMinor, 3000);

    // The stock lines come to 29999, one short of the ledger. Using them would change the invoiced
    // total, so the single ledger line stays.
    const std::int64_t offByOne = voucher(VoucherType::sales, standardSale(30000, 4500));
    stockLine(offByOne, books.widget, -2, 5000, -10000);
    stockLine(offByOne, books.gadget, -4, 5000, -19999);
    EXPECT_EQ(draft(offByOne).lines.size(), 1);

    auto twoLines = standardSale(30000, 4500);
    twoLines[1].amount = -10000;
    // Splits the sale into 10000 and 20000, placed before the VAT entry. The stock line still
    // matches the sum of 30000, but with two taxable entries the ledger lines are kept.
    twoLines.insert(twoLines.begin() + 2, {books.sales, -20000, VatLineRole::taxable, VatTreatment::standardRated, 15.0});
    const std::int64_t twoTaxable = voucher(VoucherType::sales, twoLines);
    stockLine(twoTaxable, books.widget, -6, 5000, -30000);
    EXPECT_EQ(draft(twoTaxable).lines.size(), 2);
    EXPECT_EQ(draft(twoTaxable).lines[0].description, "Sales");
}

TEST_F(ZatcaVoucherInvoiceMapperTest, BuyerProfileAndTheInvoiceModel) {
    auto profile = PartyTaxProfilesCompanion::insert(books.customer2);
    profile.buyerLegalName = QStringLiteral("Customer B Legal");
    // A VAT number of blanks counts as missing, which keeps the invoice simplified although a
    // national id is given.
    profile.vatRegistrationNumber = QStringLiteral("  ");
    profile.nationalId = QStringLiteral("1000000001");
    profile.addressLine1 = QStringLiteral(" Tahlia ");
    profile.city = QStringLiteral("Riyadh");
    profile.district = QStringLiteral("Olaya");
    profile.postalCode = QStringLiteral("12211");
    books.db().partyTaxProfiles().insert(profile);
    // A credit note turns the signs round: the customer is credited and sales are debited. The
    // draft still shows 600 and 400 as positive totals, and the missing rate of the first line
    // becomes 0.
    const std::int64_t credit = voucher(
        VoucherType::creditNote,
        {{books.customer2, -1000},
         {books.sales, 600, VatLineRole::taxable, VatTreatment::outOfScope, std::nullopt},
         {books.sales, 400, VatLineRole::taxable, VatTreatment::exempt, 0.0}},
        true, true, books.customer2);
    const auto d = draft(credit);
    EXPECT_EQ(d.buyerName, "Customer B Legal");
    EXPECT_FALSE(d.buyerAddress.has_value());  // no building number
    EXPECT_TRUE(d.isSimplified());
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[0].lineTotalMinor, 600);
    EXPECT_EQ(d.lines[0].vatRatePercent, 0);

    ZatcaVoucherDraft::Seller seller;
    seller.invoiceNumber = "CN-1";
    seller.sellerName = "Kelvaro";
    seller.sellerVatNumber = "300000000000003";
    seller.billingReferenceId = "INV-1";
    seller.adjustmentReason = "Returned";
    // The key is the index of the line in the draft, as it is for reasonChoices below.
    seller.outOfScopeTexts = {{0, "Not a supply"}};
    ZatcaInvoiceInput input = d.toInput(seller);
    EXPECT_EQ(input.documentType, ZatcaDocumentType::creditNote);
    EXPECT_FALSE(input.buyerVatNumber.has_value());
    EXPECT_EQ(input.lines[0].exemptionReason, ZatcaExemptionReason::outOfScope);
    EXPECT_EQ(input.lines[0].exemptionReasonText, "Not a supply");
    EXPECT_FALSE(input.lines[1].exemptionReason.has_value());  // three reasons allowed, none chosen
    EXPECT_EQ(input.taxInclusiveMinor, 1000);
    EXPECT_EQ(input.issueDateTime, BooksFixture::day(3));

    // The draft stays unchanged, so the same one can be turned into an input again once the seller
    // has picked a reason for the exempt line.
    seller.reasonChoices = {{1, ZatcaExemptionReason::realEstate}};
    input = d.toInput(seller);
    EXPECT_EQ(input.lines[1].exemptionReason, ZatcaExemptionReason::realEstate);
    const auto document = ZatcaDocumentAssembler::assemble(1, input, ZatcaHashChain::genesisHash(), std::nullopt,
                                                           QDateTime::currentDateTimeUtc(), "u");
    // 381 is the invoice type code of a credit note.
    EXPECT_TRUE(document.ublXml.contains(">381</cbc:InvoiceTypeCode>"));
    EXPECT_TRUE(document.ublXml.contains("<cbc:TaxExemptionReason>Not a supply</cbc:TaxExemptionReason>"));
}

TEST(VatDetailCheckTest, PercentOfRoundsHalvesAwayFromZero) {
    EXPECT_EQ(percentOf(100000, 15), 15000);
    EXPECT_EQ(percentOf(10, 15), 2);    // 1.5
    EXPECT_EQ(percentOf(-10, 15), -2);  // -1.5
    EXPECT_EQ(percentOf(13, 15), 2);    // 1.95
    EXPECT_EQ(percentOf(3, 15), 0);     // 0.45
    EXPECT_EQ(percentOf(1000, 12.5), 125);
    // This amount is beyond the range of a 64-bit integer, so the percentage has to be worked out
    // in BigInt throughout.
    EXPECT_EQ(percentOf(BigInt("100000000000000000000"), 15), BigInt("15000000000000000000"));
}

TEST(VatDetailCheckTest, FindsUntreatedLinesAndVatOffItsRate) {
    // Builds an entry in memory with just the four fields the check is given here; the rest keep
    // their zero or empty values.
    const auto entry = [](std::int64_t amount, std::optional<VatLineRole> role, std::optional<VatTreatment> treatment,
                          std::optional<double> rate) {
        VoucherEntry e{};
        e.amountMinor = amount;
        e.vatRole = role;
        e.vatTreatment = treatment;
        e.vatRatePercent = rate;
        return e;
    };
    const auto S = VatTreatment::standardRated;
    const auto T = VatLineRole::taxable;
    const auto V = VatLineRole::vat;
    using R = std::optional<VatReviewReason>;
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(115, std::nullopt, {}, {}), entry(-100, T, S, 15.0), entry(-15, V, S, 15.0)}), R{});
    // VAT may differ from the rate by one minor unit: 16 against 15 passes, while 17 in the next
    // check does not.
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(115, std::nullopt, {}, {}), entry(-100, T, S, 15.0), entry(-16, V, S, 15.0)}), R{});
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(-100, T, S, 15.0), entry(-17, V, S, 15.0)}), VatReviewReason::vatDoesNotMatchRate);
    // The VAT agrees with the taxable line, so the complaint comes from the extra credit of 5 that
    // has no role. The customer's debit of 115 above also has no role and is accepted.
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(-100, T, S, 15.0), entry(-5, std::nullopt, {}, {}), entry(-15, V, S, 15.0)}),
              VatReviewReason::linesWithoutTreatment);
    // Without a rate a standard rated or reverse charge line cannot be checked, and that is
    // reported as a mismatch. An exempt line needs no rate.
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(-100, T, S, std::nullopt)}), VatReviewReason::vatDoesNotMatchRate);
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(-100, T, VatTreatment::reverseCharge, std::nullopt)}),
              VatReviewReason::vatDoesNotMatchRate);
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(-100, T, VatTreatment::exempt, std::nullopt)}), R{});
    EXPECT_EQ(VatReturnRepository::detailProblem({entry(5, std::nullopt, {}, {})}), R{});
}

}  // namespace
