#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/db/sql/enum_traits.h"
#include "data/repositories/vat_return/vat_period.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// The boxes of the return that the books fill, in the order the form lists them.
enum class VatReturnField {
    standardRatedSales, citizenHealthOrEducationSales, zeroRatedDomesticSales, exports, exemptSales,
    standardRatedDomesticPurchases, importsVatPaidAtCustoms, importsReverseCharge, zeroRatedPurchases, exemptPurchases
};

template <>
struct EnumTraits<VatReturnField> {
    static constexpr std::string_view typeName = "VatReturnField";
    static constexpr auto names = std::to_array<std::string_view>({
        "standardRatedSales", "citizenHealthOrEducationSales", "zeroRatedDomesticSales", "exports", "exemptSales",
        "standardRatedDomesticPurchases", "importsVatPaidAtCustoms", "importsReverseCharge", "zeroRatedPurchases",
        "exemptPurchases"});
};

inline constexpr std::array<VatReturnField, 10> kVatReturnFields = {
    VatReturnField::standardRatedSales, VatReturnField::citizenHealthOrEducationSales,
    VatReturnField::zeroRatedDomesticSales, VatReturnField::exports, VatReturnField::exemptSales,
    VatReturnField::standardRatedDomesticPurchases, VatReturnField::importsVatPaidAtCustoms,
    VatReturnField::importsReverseCharge, VatReturnField::zeroRatedPurchases, VatReturnField::exemptPurchases};

// The box number on the form: 1 to 5 for sales, 7 to 11 for purchases (6 and 12 are totals).
constexpr int boxOf(VatReturnField field) {
    const int index = static_cast<int>(field);
    return index < 5 ? index + 1 : index + 2;
}
constexpr bool isSalesField(VatReturnField field) { return boxOf(field) < 6; }

// Why a voucher is left off the VAT return for review.
enum class VatReviewReason {
    notRecorded, treatmentNotValidForSales, treatmentNotValidForPurchases, linesWithoutTreatment, vatDoesNotMatchRate
};

template <>
struct EnumTraits<VatReviewReason> {
    static constexpr std::string_view typeName = "VatReviewReason";
    static constexpr auto names = std::to_array<std::string_view>({
        "notRecorded", "treatmentNotValidForSales", "treatmentNotValidForPurchases", "linesWithoutTreatment",
        "vatDoesNotMatchRate"});
};

// One box: the ordinary vouchers' net taxable amount, the notes' net taxable amount, and the VAT of both.
struct VatReturnLine {
    VatReturnField field{};
    BigInt amountMinor = 0;
    BigInt adjustmentMinor = 0;
    BigInt vatMinor = 0;
};

// A voucher the return could not place.
struct VatReviewItem {
    std::int64_t voucherId = 0;
    QString voucherNumber;
    VoucherType voucherType{};
    QDate voucherDate;
    VatReviewReason reason{};
};

struct VatReturnResult {
    VatPeriod period;
    std::array<VatReturnLine, 10> lines;  // one per field, in field order
    std::vector<VatReviewItem> reviewItems;  // in voucher order (date, then id)
    BigInt outOfScopeSalesMinor = 0;
    BigInt outOfScopePurchasesMinor = 0;
    // Net credit movement of the VAT ledgers over every posted voucher of the period.
    BigInt vatLedgerMovementMinor = 0;

    const VatReturnLine& line(VatReturnField field) const { return lines[static_cast<std::size_t>(field)]; }

    // Box 6.
    BigInt totalSalesAmountMinor() const { return sum(true, &VatReturnLine::amountMinor); }
    BigInt totalSalesAdjustmentMinor() const { return sum(true, &VatReturnLine::adjustmentMinor); }
    BigInt totalSalesVatMinor() const { return sum(true, &VatReturnLine::vatMinor); }
    // Box 12.
    BigInt totalPurchasesAmountMinor() const { return sum(false, &VatReturnLine::amountMinor); }
    BigInt totalPurchasesAdjustmentMinor() const { return sum(false, &VatReturnLine::adjustmentMinor); }
    BigInt totalPurchasesVatMinor() const { return sum(false, &VatReturnLine::vatMinor); }
    BigInt reverseChargeVatMinor() const { return line(VatReturnField::importsReverseCharge).vatMinor; }
    // Box 13: reverse-charge VAT is both due and deductible, so it nets to nothing.
    BigInt totalVatDueMinor() const {
        return totalSalesVatMinor() + reverseChargeVatMinor() - totalPurchasesVatMinor();
    }
    // What the VAT ledgers moved beyond box 13.
    BigInt unreconciledVatMinor() const { return vatLedgerMovementMinor - totalVatDueMinor(); }
    // Box 16 from the corrections of earlier periods (box 14) and the credit carried forward
    // (box 15); below zero it is a credit.
    BigInt netVatDueMinor(const BigInt& correctionsMinor, const BigInt& carriedForwardMinor) const {
        return totalVatDueMinor() + correctionsMinor - carriedForwardMinor;
    }

private:
    BigInt sum(bool sales, BigInt VatReturnLine::*column) const {
        BigInt total = 0;
        for (const auto& l : lines) {
            if (isSalesField(l.field) == sales) total += l.*column;
        }
        return total;
    }
};
