#pragma once

#include "data/db/sql/enum_traits.h"

#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

class AuditComplianceRepository;

// The checks of the data-integrity audit, in the order they run.
enum class IntegrityCheck {
    trialBalance, ledgerBalanceReconciliation, voucherBalance, stockQuantityReconciliation, negativeStock,
    duplicateVoucherNumber, orphanedBillAllocation, auditLogChain
};

template <>
struct EnumTraits<IntegrityCheck> {
    static constexpr std::string_view typeName = "IntegrityCheck";
    static constexpr auto names = std::to_array<std::string_view>({
        "trialBalance", "ledgerBalanceReconciliation", "voucherBalance", "stockQuantityReconciliation",
        "negativeStock", "duplicateVoucherNumber", "orphanedBillAllocation", "auditLogChain"});
};

// The check's fixed key text, such as "trial_balance".
constexpr std::string_view integrityCheckKey(IntegrityCheck check) {
    constexpr auto keys = std::to_array<std::string_view>({
        "trial_balance", "ledger_balance_reconciliation", "voucher_balance", "stock_quantity_reconciliation",
        "negative_stock", "duplicate_voucher_number", "orphaned_bill_allocation", "audit_log_chain"});
    static_assert(keys.size() == EnumTraits<IntegrityCheck>::names.size());
    return keys[static_cast<std::size_t>(check)];
}

enum class IntegritySeverity { critical, warning, info };

template <>
struct EnumTraits<IntegritySeverity> {
    static constexpr std::string_view typeName = "IntegritySeverity";
    static constexpr auto names = std::to_array<std::string_view>({"critical", "warning", "info"});
};

// One disagreement the integrity audit found. The texts shown for it are made from its check and
// its arguments, which the audit has already formatted.
struct IntegrityFinding {
    // Rewrites the stored figure from its recomputation, recording the repair as the operator.
    using Fix = std::function<void(AuditComplianceRepository& auditRepository, std::int64_t operatorId)>;

    IntegrityCheck check = IntegrityCheck::trialBalance;
    IntegritySeverity severity = IntegritySeverity::critical;
    QMap<QString, QString> args;
    Fix fix;  // empty when the finding has no automatic fix

    // The argument under `key`, or the empty text: a missing argument prints as nothing.
    QString arg(const QString& key) const { return args.value(key); }
};
