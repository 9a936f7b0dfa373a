#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <string_view>

// The closed vocabularies that reach the database, stored by value name. Declaration order
// matters to callers (OperatorRole rises in rights; screens list values in this order).

#define KELVARO_STORED_ENUM(Name, ...)                                                       \
    template <>                                                                              \
    struct EnumTraits<Name> {                                                                \
        static constexpr std::string_view typeName = #Name;                                  \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});       \
    };

enum class VoucherType {
    contra, payment, receipt, journal, sales, purchase, creditNote, debitNote,
    salesOrder, purchaseOrder, deliveryNote, receiptNote
};
KELVARO_STORED_ENUM(VoucherType, "contra", "payment", "receipt", "journal", "sales", "purchase", "creditNote",
                    "debitNote", "salesOrder", "purchaseOrder", "deliveryNote", "receiptNote")

enum class VoucherStatus { draft, posted, cancelled };
KELVARO_STORED_ENUM(VoucherStatus, "draft", "posted", "cancelled")

enum class LedgerNature { asset, liability, income, expense, equity };
KELVARO_STORED_ENUM(LedgerNature, "asset", "liability", "income", "expense", "equity")

// `export` is a C++ keyword; its stored name stays "export".
enum class VatTreatment {
    standardRated, zeroRated, export_, citizenHealthOrEducation, exempt, importPaidAtCustoms, reverseCharge, outOfScope
};
KELVARO_STORED_ENUM(VatTreatment, "standardRated", "zeroRated", "export", "citizenHealthOrEducation", "exempt",
                    "importPaidAtCustoms", "reverseCharge", "outOfScope")

enum class VatLineRole { taxable, vat };
KELVARO_STORED_ENUM(VatLineRole, "taxable", "vat")

enum class SequenceResetPolicy { none, yearly };
KELVARO_STORED_ENUM(SequenceResetPolicy, "none", "yearly")

enum class OperatorRole { viewer, accountant, manager, owner };
KELVARO_STORED_ENUM(OperatorRole, "viewer", "accountant", "manager", "owner")

enum class CostingMethod { fifo, lifo, weightedAverage, standard };
KELVARO_STORED_ENUM(CostingMethod, "fifo", "lifo", "weightedAverage", "standard")

enum class ApprovalStatus { pending, approved, rejected };
KELVARO_STORED_ENUM(ApprovalStatus, "pending", "approved", "rejected")

enum class ApprovalDecision { approved, rejected };
KELVARO_STORED_ENUM(ApprovalDecision, "approved", "rejected")

enum class ZatcaClearanceStatus { notSubmitted, pendingClearance, cleared, rejected, reported };
KELVARO_STORED_ENUM(ZatcaClearanceStatus, "notSubmitted", "pendingClearance", "cleared", "rejected", "reported")

enum class GosiCategory { saudiBefore2024, saudiFrom2024, nonSaudi, customRates };
KELVARO_STORED_ENUM(GosiCategory, "saudiBefore2024", "saudiFrom2024", "nonSaudi", "customRates")

enum class RecurrenceFrequency { weekly, monthly, quarterly, yearly };
KELVARO_STORED_ENUM(RecurrenceFrequency, "weekly", "monthly", "quarterly", "yearly")

enum class DepreciationMethod { straightLine, writtenDownValue };
KELVARO_STORED_ENUM(DepreciationMethod, "straightLine", "writtenDownValue")

enum class ReconciliationDecision { accepted, rejected };
KELVARO_STORED_ENUM(ReconciliationDecision, "accepted", "rejected")

// A role meets a minimum role when it stands at or after it in the rising order of rights.
constexpr bool meetsMinimumRole(OperatorRole role, OperatorRole minimum) {
    return enumIndex(role) >= enumIndex(minimum);
}

// The first eight voucher types post ledger entries; the last four are reference vouchers.
constexpr bool isReferenceVoucherType(VoucherType type) { return enumIndex(type) >= enumIndex(VoucherType::salesOrder); }
