/*
 * Checks how a voucher in the books becomes the document of a printed invoice. Vouchers are
 * inserted directly with signed entries, debits positive and credits negative, and the repository
 * derives lines, tax, buyer, totals and QR data from them. Stock lines supply the invoice lines
 * when there are some; otherwise the credits do, and a credit counts as tax only if a sales ledger
 * on the voucher names its ledger as the tax ledger. The remaining tests cover the refusals and
 * the step that fills in the seller's profile.
 */
#include "core/money/money.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/invoice/invoice_repository.h"

#include <gtest/gtest.h>

namespace {

// A positive amount is a debit and a negative one a credit, in minor units.
struct Entry {
    std::int64_t ledger;
    std::int64_t amount;
    std::optional<QString> narration = std::nullopt;
};

class InvoiceRepositoryTest : public ::testing::Test {
protected:
    // Declared first because the two ledgers below are created in it while the members are
    // initialised.
    BooksFixture books;
    std::int64_t outputVat = books.ledger("VAT output", groupOf(books.supplier));
    std::int64_t otherIncome = books.ledger("Other income", groupOf(books.sales));

    // This link is what turns a credit on the VAT ledger into the tax of a sale. Without it the
    // VAT would come out as an ordinary invoice line.
    InvoiceRepositoryTest() {
        // The sales ledger names its VAT ledger.
        books.db().customStatement("UPDATE ledgers SET tax_ledger_id = ? WHERE id = ?", {outputVat, books.sales});
    }

    std::int64_t groupOf(std::int64_t ledger) { return books.db().ledgers().selectSingle("WHERE id = ?", {ledger}).groupId; }

    // Writes the voucher and its entries straight to the tables, so drafts and vouchers that do
    // not balance can be set up too. Numbers count up from INV/2025/1 within a test, and the date
    // is 64 days after 1 January, which is 6 March.
    std::int64_t voucher(VoucherType type, const std::vector<Entry>& entries, VoucherStatus status = VoucherStatus::posted,
                         std::optional<QString> narration = std::nullopt) {
        auto holder = VouchersCompanion::insert(type, QStringLiteral("INV/2025/%1").arg(++count_), BooksFixture::day(64, 23), status);
        holder.narration = narration;
        const std::int64_t id = books.db().vouchers().insert(holder);
        int order = 0;
        for (const auto& e : entries) {
            auto entry = VoucherEntriesCompanion::insert(id, e.ledger, e.amount, books.currency);
            entry.narration = e.narration;
            // Keeps the entries in the order the test lists them.
            entry.lineOrder = order++;
            books.db().voucherEntries().insert(entry);
        }
        return id;
    }
    InvoicePdfDocument build(std::int64_t id) { return InvoiceRepository(books.db()).buildInvoiceForVoucher(id, "Kelvaro Trading"); }
    static QString sar(std::int64_t minor) { return Money(minor, 2, QStringLiteral("SAR")).format(); }

private:
    int count_ = 0;
};

// Stock lines add up to 10000 + 12000 = 22000, and the VAT of 3300 makes 25300. The 500 credited
// to other income is neither a line nor part of the total, so the total is less than the 25800
// debited to the customer.
TEST_F(InvoiceRepositoryTest, StockLinesWithTheirUnitsAreTheLinesAndOtherCreditsStayOff) {
    const auto box = books.db().units().insert(UnitsCompanion::insert("Box", "box"));
    const auto carton = books.db().stockItems().insert(StockItemsCompanion::insert("Carton of tea", box));
    const auto id = voucher(VoucherType::sales,
                            {{books.customer, 25800}, {books.sales, -22000}, {otherIncome, -500}, {outputVat, -3300}},
                            VoucherStatus::posted, QStringLiteral("Delivered to the Riyadh branch"));
    books.db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(id, books.widget, books.mainStore, -2, 5000, -10000));
    books.db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(id, carton, books.mainStore, -1, 12000, -12000));
    const auto d = build(id);
    // Stock going out is stored with negative quantity and value, and the invoice shows both as
    // positive.
    const std::vector<InvoicePdfLine> expected = {{"Widget", 2.0, QStringLiteral("pc"), sar(5000), sar(10000)},
                                                  {"Carton of tea", 1.0, QStringLiteral("box"), sar(12000), sar(12000)}};
    EXPECT_EQ(d.lines, expected);
    EXPECT_EQ(d.subtotal, sar(22000));
    EXPECT_EQ(d.tax, sar(3300));
    EXPECT_EQ(d.total, sar(25300));
    EXPECT_EQ(d.buyerName, "Customer A");
    EXPECT_EQ(d.invoiceNumber, "INV/2025/1");
    EXPECT_EQ(d.invoiceDate, "2025-03-06");
    EXPECT_EQ(d.notes, "Delivered to the Riyadh branch");
    EXPECT_EQ(d.sellerName, "Kelvaro Trading");
    // No e-invoice row exists for this voucher, so there is no QR data.
    EXPECT_FALSE(d.qrData);
}

TEST_F(InvoiceRepositoryTest, AServiceSaleIsOneLinePerCreditWithTheBuyersTaxProfile) {
    auto profile = PartyTaxProfilesCompanion::insert(books.customer);
    profile.vatRegistrationNumber = QStringLiteral("300000000000003");
    profile.addressLine1 = QStringLiteral("طريق الملك فهد");
    profile.city = QStringLiteral("الرياض");
    profile.postalCode = QStringLiteral("12345");
    profile.email = QStringLiteral("buyer@example.com");
    books.db().partyTaxProfiles().insert(profile);
    const auto d = build(voucher(VoucherType::sales, {{books.customer, 115000}, {books.sales, -100000}, {outputVat, -15000}}));
    ASSERT_EQ(d.lines.size(), 1);
    // Without stock lines the ledger's name describes the line, quantity and unit stay empty, and
    // the amount serves as the unit price as well.
    EXPECT_EQ(d.lines[0], (InvoicePdfLine{"Sales", std::nullopt, std::nullopt, sar(100000), sar(100000)}));
    EXPECT_EQ(d.tax, sar(15000));
    EXPECT_EQ(d.total, sar(115000));
    // The address lines hold the street and the city. The postal code set above is not among them.
    EXPECT_EQ(d.buyerAddressLines, QStringList({QStringLiteral("طريق الملك فهد"), QStringLiteral("الرياض")}));
    EXPECT_EQ(d.buyerVatNumber, "300000000000003");
    EXPECT_EQ(d.buyerEmail, "buyer@example.com");
    EXPECT_FALSE(d.buyerPhone);
}

TEST_F(InvoiceRepositoryTest, VatOnALedgerNoLineNamesIsALineAndTheBuyerIsTheLargestDebit) {
    // No ledger refers to this one as its tax ledger, so its credit is treated like any other,
    // whatever its name says.
    const auto strayVat = books.ledger("VAT suspense", groupOf(books.supplier));
    // Cash takes the larger debit; no tax ledger is involved, so there is no tax row.
    const auto d = build(voucher(VoucherType::sales, {{books.customer2, 15000}, {books.cash, 100000}, {otherIncome, -100000},
                                                      {strayVat, -15000}}));
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[1].description, "VAT suspense");
    EXPECT_FALSE(d.tax);
    EXPECT_EQ(d.total, d.subtotal);
    // 100000 + 15000, both taken as lines, and with no tax the total is the same.
    EXPECT_EQ(d.subtotal, sar(115000));
    // Cash is listed second but debited 100000 against 15000, so the size of the debit decides and
    // not the order.
    EXPECT_EQ(d.buyerName, "Cash");
    // No debit at all: a cash sale.
    EXPECT_EQ(build(voucher(VoucherType::sales, {{otherIncome, -100, QStringLiteral("Tea")}})).buyerName, "Cash Sale");
}

TEST_F(InvoiceRepositoryTest, TheQrIsThatOfTheEInvoiceNotRejected) {
    // One voucher with two e-invoice rows, the first rejected and the second reported. Each has
    // its own QR text, so the result tells which row was used.
    const auto id = voucher(VoucherType::sales, {{books.customer, 115000}, {books.sales, -100000}, {outputVat, -15000}});
    auto rejected = ZatcaInvoicesCompanion::insert(id, 1, "u1", "h0", "h1", "<x/>", ZatcaClearanceStatus::rejected);
    rejected.qrCodeBase64 = QStringLiteral("OLD");
    books.db().zatcaInvoices().insert(rejected);
    auto remade = ZatcaInvoicesCompanion::insert(id, 2, "u2", "h1", "h2", "<x/>", ZatcaClearanceStatus::reported);
    remade.qrCodeBase64 = QStringLiteral("NEW");
    books.db().zatcaInvoices().insert(remade);
    EXPECT_EQ(build(id).qrData, "NEW");
}

TEST_F(InvoiceRepositoryTest, OnlyAPostedSaleIsPrinted) {
    for (const auto type : {VoucherType::purchase, VoucherType::creditNote}) {
        try {
            // These vouchers are drafts as well as of the wrong type. The refusal names the type,
            // so the type is checked before the status.
            build(voucher(type, {{books.customer, 100}, {books.sales, -100}}, VoucherStatus::draft));
            ADD_FAILURE();
        } catch (const RefusedArgument& refused) {
            EXPECT_EQ(refused.reason(), RefusalReason::invoiceNeedsSalesVoucher);
            EXPECT_STREQ(refused.what(), "Only a Sales voucher can be printed as an invoice");
        }
    }
    try {
        build(voucher(VoucherType::sales, {{books.customer, 100}, {books.sales, -100}}, VoucherStatus::draft));
        // Reached only if no exception was thrown, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const RefusedState& refused) {
        EXPECT_EQ(refused.reason(), RefusalReason::invoiceNeedsPostedVoucher);
        EXPECT_STREQ(refused.what(), "Only a posted voucher can be printed as an invoice");
    }
}

// The profile is applied by a static function that works on a document alone, so no books are
// needed. Without a profile the document comes back unchanged.
TEST(InvoiceSellerProfile, FillsTheSellerAndBankBlocksKeepingTheGivenNameWhenTheLegalNameIsEmpty) {
    InvoicePdfDocument document;
    document.sellerName = "Kelvaro Trading";
    document.buyerName = "Customer A";
    EXPECT_EQ(InvoiceRepository::applySellerProfile(document, std::nullopt), document);

    CompanyProfileData profile{};
    // Set but empty, which must not replace the name the document already has.
    profile.legalName = QString();
    profile.addressLine1 = QStringLiteral("Olaya Street");
    profile.city = QStringLiteral("Riyadh");
    profile.vatRegistrationNumber = QStringLiteral("310000000000003");
    profile.bankName = QStringLiteral("Al Rajhi");
    profile.bankIban = QStringLiteral("SA0380000000608010167519");
    auto filled = InvoiceRepository::applySellerProfile(document, profile);
    EXPECT_EQ(filled.sellerName, "Kelvaro Trading");
    EXPECT_EQ(filled.sellerAddressLines, QStringList({"Olaya Street", "Riyadh"}));
    EXPECT_EQ(filled.sellerVatNumber, "310000000000003");
    // A profile field that was never set stays unset in the document instead of turning into empty
    // text.
    EXPECT_FALSE(filled.sellerCrNumber);
    EXPECT_EQ(filled.bankDetails, "Bank: Al Rajhi\nIBAN: SA0380000000608010167519");
    EXPECT_EQ(filled.buyerName, "Customer A");
    profile.legalName = QStringLiteral("شركة كلفارو للتجارة");
    profile.bankName.reset();
    profile.bankIban.reset();
    // Starts again from the original document, which the first call left as it was, so the bank
    // block filled before cannot linger. With neither bank name nor IBAN there is no block at all.
    filled = InvoiceRepository::applySellerProfile(document, profile);
    EXPECT_EQ(filled.sellerName, QStringLiteral("شركة كلفارو للتجارة"));
    EXPECT_FALSE(filled.bankDetails);
}

}  // namespace
