#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <string_view>

// The program-wide list of business-rule refusals. The user's sentence depends on the reason
// alone; never stored, so only the order of the sentences depends on the order here.
enum class RefusalReason {
    approvalTiersTooFew,
    requestAlreadyDecided,
    operatorAlreadyActed,
    straightLineNeedsLife,
    writtenDownNeedsRate,
    assetDisposed,
    depreciationAwaitingApproval,  // details: the asset's name
    noNewDepreciation,
    invoiceNeedsSalesVoucher,
    invoiceNeedsPostedVoucher,
    groupNatureMismatch,
    eosbAwaitingApproval,  // details: the employee's name
    noNewEosb,
    templateNeedsLines,
    templateUnbalanced,
    referenceVoucherNeedsLines,
    notAnOrder,
    transferSameLocation,
    transferQuantityNotPositive,
    attachmentEmpty,
    attachmentTooLarge,  // details: the file's size in MB with one decimal, the limit in MB
    voucherNeedsLines,
    stockLineNeedsQuantity,
    billAllocationsDoNotAddUp,
    billOnAnotherLedger,
    eInvoiceUnsigned,
    eInvoiceAlreadySubmitted,
    eInvoiceAlreadyMade,
    eInvoiceOtherOnboarding,
    eInvoiceNeedsOnboarding,
    eInvoiceNoteNeedsInvoice,
    eInvoiceNoteNeedsReason,
    eInvoiceLineTakesNoReason,  // details: the line number, counted from 1
    eInvoiceLineNeedsReason,  // details: the line number
    eInvoiceLineCarriesVat,  // details: the line number
    eInvoiceLineNeedsReasonText,  // details: the line number
    eInvoiceLineNeedsBuyerId,  // details: the line number
    eInvoiceValueTooLong,
    eInvoiceNeedsNumber,
    eInvoiceLineNeedsDescription,  // details: the line number
    eInvoiceLineZeroNeedsReason,  // details: the line number
    eInvoiceTypeNotOnboarded,
};

template <>
struct EnumTraits<RefusalReason> {
    static constexpr std::string_view typeName = "RefusalReason";
    static constexpr auto names = std::to_array<std::string_view>({
        "approvalTiersTooFew", "requestAlreadyDecided", "operatorAlreadyActed", "straightLineNeedsLife",
        "writtenDownNeedsRate", "assetDisposed", "depreciationAwaitingApproval", "noNewDepreciation",
        "invoiceNeedsSalesVoucher", "invoiceNeedsPostedVoucher", "groupNatureMismatch", "eosbAwaitingApproval",
        "noNewEosb", "templateNeedsLines", "templateUnbalanced", "referenceVoucherNeedsLines", "notAnOrder",
        "transferSameLocation", "transferQuantityNotPositive", "attachmentEmpty", "attachmentTooLarge",
        "voucherNeedsLines", "stockLineNeedsQuantity", "billAllocationsDoNotAddUp", "billOnAnotherLedger",
        "eInvoiceUnsigned", "eInvoiceAlreadySubmitted", "eInvoiceAlreadyMade", "eInvoiceOtherOnboarding",
        "eInvoiceNeedsOnboarding", "eInvoiceNoteNeedsInvoice", "eInvoiceNoteNeedsReason",
        "eInvoiceLineTakesNoReason", "eInvoiceLineNeedsReason", "eInvoiceLineCarriesVat",
        "eInvoiceLineNeedsReasonText", "eInvoiceLineNeedsBuyerId", "eInvoiceValueTooLong", "eInvoiceNeedsNumber",
        "eInvoiceLineNeedsDescription", "eInvoiceLineZeroNeedsReason", "eInvoiceTypeNotOnboarded"});
};

static_assert(EnumTraits<RefusalReason>::names.size() == 42);
static_assert(static_cast<std::size_t>(RefusalReason::eInvoiceTypeNotOnboarded) + 1 == EnumTraits<RefusalReason>::names.size());
