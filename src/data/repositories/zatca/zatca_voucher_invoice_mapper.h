#pragma once

#include "core/money/big_int.h"
#include "data/db/tables/vouchers_table.h"
#include "data/repositories/zatca/zatca_invoice_input.h"

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

class AppDatabase;

// Why a posted voucher cannot be drafted as an e-invoice (declaration order, which the form's
// messages follow; the checks run in another order).
enum class ZatcaDraftRefusal {
    notASaleOrCreditNote, vatDetailNotRecorded, purchaseTreatmentOnSale, vatWithoutTaxableLine, nothingTaxable,
    linesDoNotAgree
};

template <>
struct EnumTraits<ZatcaDraftRefusal> {
    static constexpr std::string_view typeName = "ZatcaDraftRefusal";
    static constexpr auto names = std::to_array<std::string_view>({
        "notASaleOrCreditNote", "vatDetailNotRecorded", "purchaseTreatmentOnSale", "vatWithoutTaxableLine",
        "nothingTaxable", "linesDoNotAgree"});
};

class ZatcaDraftRefusedException : public std::runtime_error {
public:
    explicit ZatcaDraftRefusedException(ZatcaDraftRefusal refusal);
    ZatcaDraftRefusal refusal() const { return refusal_; }

private:
    ZatcaDraftRefusal refusal_;
};

struct ZatcaDraftLine {
    QString description;
    double quantity = 1;
    BigInt unitPriceMinor;
    BigInt lineTotalMinor;
    double vatRatePercent = 0;
    BigInt vatMinor;
    VatTreatment vatTreatment = VatTreatment::standardRated;
    ZatcaVatCategory category = ZatcaVatCategory::standard;
    QList<ZatcaExemptionReason> allowedReasons;

    std::optional<ZatcaExemptionReason> defaultReason() const {
        if (allowedReasons.size() == 1) return allowedReasons.front();
        return std::nullopt;
    }
};

// A posted sale or credit note read as invoice lines with their VAT, its buyer and totals.
struct ZatcaVoucherDraft {
    Voucher voucher;
    QList<ZatcaDraftLine> lines;
    std::optional<QString> buyerName;
    std::optional<QString> buyerVatNumber;
    std::optional<QString> buyerNationalId;
    std::optional<ZatcaPartyAddress> buyerAddress;

    BigInt vatTotalMinor() const;
    BigInt taxExclusiveMinor() const;
    // A buyer without a VAT number makes a simplified (business-to-consumer) invoice.
    bool isSimplified() const;

    struct Seller {
        QString invoiceNumber;
        QString sellerName;
        QString sellerVatNumber;
        std::optional<QString> sellerCrn;
        std::optional<ZatcaPartyAddress> sellerAddress;
        std::optional<QString> billingReferenceId;
        std::optional<QString> adjustmentReason;
        // Line index (from 0) to the reason the user chose, and to the out-of-scope text typed.
        QMap<int, ZatcaExemptionReason> reasonChoices;
        QMap<int, QString> outOfScopeTexts;
    };
    // The neutral invoice model; it tests nothing, the document builder refuses what is incomplete.
    ZatcaInvoiceInput toInput(const Seller& seller) const;
};

// Reads a posted voucher with its entries, stock lines and party into a draft. Keeps no state.
class ZatcaVoucherInvoiceMapper {
public:
    explicit ZatcaVoucherInvoiceMapper(AppDatabase& database) : db_(database) {}

    // Throws ZatcaDraftRefusedException, or MissingRowException for an unknown voucher id.
    ZatcaVoucherDraft draft(std::int64_t voucherId) const;

    static std::optional<std::pair<ZatcaVatCategory, QList<ZatcaExemptionReason>>> categoryFor(VatTreatment treatment);
    // Shares of `total` in proportion to `weights` by the largest-remainder rule.
    static std::vector<BigInt> allocate(const BigInt& total, const std::vector<BigInt>& weights);

private:
    AppDatabase& db_;
};
