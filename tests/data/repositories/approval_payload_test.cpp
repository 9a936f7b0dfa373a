/*
 * Checks the JSON text in which a held voucher waits for approval. One test fixes the written form
 * byte by byte, one sends a rich voucher through write and read, and the last two mark the border
 * between input the reader tolerates and input it refuses with ReadError.
 */
#include "data/repositories/approval_payload.h"

#include <gtest/gtest.h>

namespace {

NewVoucher heldSale() {
    // The amount has 24 digits, far beyond 64 bits, so a writer or reader that went through int64
    // or double would lose digits. The sales line carries the exact opposite amount.
    VoucherLineInput customer{.ledgerId = 7, .amountMinor = BigInt("123456789012345678901234"), .currencyId = 1};
    customer.billAllocations = {{3, BigInt(-5)}, {4, BigInt(-6)}};
    customer.narration = QStringLiteral("«بيع» \"quoted\"");
    customer.costCentreId = 2;
    VoucherLineInput sales{.ledgerId = 9, .amountMinor = BigInt("-123456789012345678901234"), .currencyId = 1};
    sales.exchangeRateSnapshot = 3.75;
    sales.isNewBillReference = false;
    sales.vatRole = VatLineRole::taxable;
    sales.vatTreatment = VatTreatment::export_;
    sales.vatRatePercent = 0.0;
    VoucherInventoryLineInput stock{.stockItemId = 5, .godownId = 6, .quantityMinor = -2, .rateMinor = 150};
    stock.batchNumber = QStringLiteral("B-1");
    stock.expiryDate = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
    NewVoucher v;
    v.voucherDate = QDateTime(QDate(2025, 3, 5), QTime(14, 30, 15, 250));
    v.narration = QStringLiteral("Held");
    v.employeeId = 11;
    v.recordsVatDetail = true;
    v.lines = {customer, sales};
    v.inventoryLines = {stock};
    return v;
}

TEST(ApprovalPayloadTest, KeysStandInTheirFixedOrderAndAmountsAsText) {
    NewVoucher v;
    v.voucherDate = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    v.lines = {VoucherLineInput{.ledgerId = 1, .amountMinor = -500, .currencyId = 2}};
    // The whole text is compared, so key order counts as well as content. Unset optionals are
    // written as null rather than left out, and the amount is a quoted string while ids stay
    // numbers.
    EXPECT_EQ(ApprovalPayload::write(v),
              "{\"voucherDate\":\"2024-03-05T00:00:00.000\",\"narration\":null,\"employeeId\":null,\"recordsVatDetail\":false,"
              "\"lines\":[{\"ledgerId\":1,\"amountMinor\":\"-500\",\"currencyId\":2,\"exchangeRateSnapshot\":1.0,\"narration\":null,"
              "\"lineOrder\":0,\"billAllocations\":[],\"isNewBillReference\":true,\"costCentreId\":null,\"vatRole\":null,"
              "\"vatTreatment\":null,\"vatRatePercent\":null}],\"inventoryLines\":[]}");
}

TEST(ApprovalPayloadTest, WhatIsWrittenReadsBackTheSame) {
    const NewVoucher v = heldSale();
    const NewVoucher back = ApprovalPayload::read(ApprovalPayload::write(v));
    EXPECT_EQ(back.voucherDate, v.voucherDate);
    EXPECT_EQ(back.narration, v.narration);
    EXPECT_EQ(back.employeeId, v.employeeId);
    EXPECT_EQ(back.recordsVatDetail, v.recordsVatDetail);
    EXPECT_EQ(back.lines, v.lines);
    EXPECT_EQ(back.inventoryLines, v.inventoryLines);
}

TEST(ApprovalPayloadTest, LenientWhereTheFormatAllowsIt) {
    // The line has no isNewBillReference key, which reads as true, and its null billAllocations
    // reads as an empty list. "+10" is taken as 10, and whole numbers are accepted for the rate
    // and the VAT percentage.
    const NewVoucher v = ApprovalPayload::read(QStringLiteral(
        "{\"voucherDate\":\"2025-01-02T03:04:05.000\",\"narration\":null,\"employeeId\":null,\"recordsVatDetail\":1,"
        "\"lines\":[{\"ledgerId\":1,\"amountMinor\":\"+10\",\"currencyId\":2,\"exchangeRateSnapshot\":1,\"narration\":null,"
        "\"lineOrder\":0,\"billAllocations\":null,\"costCentreId\":null,\"vatRole\":null,\"vatTreatment\":null,\"vatRatePercent\":15}],"
        "\"inventoryLines\":[]}"));
    ASSERT_EQ(v.lines.size(), 1u);
    EXPECT_EQ(v.lines[0].amountMinor, 10);
    EXPECT_EQ(v.lines[0].exchangeRateSnapshot, 1.0);
    EXPECT_EQ(v.lines[0].vatRatePercent, 15.0);
    EXPECT_TRUE(v.lines[0].billAllocations.empty());
    EXPECT_TRUE(v.lines[0].isNewBillReference);
    EXPECT_FALSE(v.recordsVatDetail) << "only a JSON true sets it";
}

TEST(ApprovalPayloadTest, AMalformedPayloadIsRefusedByTheReader) {
    const QString good = ApprovalPayload::write(heldSale());
    // Each pair swaps one fragment of a good payload: a fractional amount, an amount as a number,
    // an unknown enum name, an unreadable date, a missing required key. The last two open a
    // bracket that is never closed, so the text is no longer JSON.
    const std::pair<const char*, const char*> breaks[] = {
        {"\"amountMinor\":\"123456789012345678901234\"", "\"amountMinor\":\"12.5\""},
        {"\"amountMinor\":\"123456789012345678901234\"", "\"amountMinor\":123"},
        {"\"vatTreatment\":\"export\"", "\"vatTreatment\":\"exported\""},
        {"\"voucherDate\":\"2025-03-05T14:30:15.250\"", "\"voucherDate\":\"5 March\""},
        {"\"ledgerId\":7,", ""},
        {"\"inventoryLines\":[", "\"inventoryLines\":{\"x\":["},
        {"{\"voucherDate\"", "[{\"voucherDate\""},
    };
    for (const auto& [from, to] : breaks) {
        QString broken = good;
        broken.replace(QString::fromUtf8(from), QString::fromUtf8(to));
        // Shows that the fragment was found. If the writer's format changes, the test stops here
        // and names the stale fragment instead of blaming the reader.
        ASSERT_NE(broken, good) << from;
        EXPECT_THROW(ApprovalPayload::read(broken), ApprovalPayload::ReadError) << to;
    }
}

}  // namespace
