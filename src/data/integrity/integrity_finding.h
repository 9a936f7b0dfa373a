#pragma once

#include "data/db/sql/enum_traits.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class AccessGuard;

// The checks of the data-integrity audit, in the order they run. SQLite's own check of the file
// comes first: on a damaged file every figure read from it is in doubt.
//
// A posted voucher that disagrees with the compliance log's record of its posting
// (postedVoucherRecord) has the argument `problem`: "unrecorded" (posted, with no record),
// "notPosted" (recorded, but no longer posted), "gone" (recorded, and no longer in the file),
// "number" or "total" (recorded with another number or total, given as `recorded` beside the
// `stored` one); `voucher` is its number (as stored, or as recorded when it is gone) and `id` its id.
enum class IntegrityCheck {
    damagedFile, trialBalance, ledgerBalanceReconciliation, voucherBalance, stockQuantityReconciliation, negativeStock,
    duplicateVoucherNumber, orphanedBillAllocation, auditLogChain, postedVoucherRecord
};

template <>
struct EnumTraits<IntegrityCheck> {
    static constexpr std::string_view typeName = "IntegrityCheck";
    static constexpr auto names = std::to_array<std::string_view>({
        "damagedFile", "trialBalance", "ledgerBalanceReconciliation", "voucherBalance", "stockQuantityReconciliation",
        "negativeStock", "duplicateVoucherNumber", "orphanedBillAllocation", "auditLogChain", "postedVoucherRecord"});
};

// The check's fixed key text, such as "trial_balance".
constexpr std::string_view integrityCheckKey(IntegrityCheck check) {
    constexpr auto keys = std::to_array<std::string_view>({
        "damaged_file", "trial_balance", "ledger_balance_reconciliation", "voucher_balance", "stock_quantity_reconciliation",
        "negative_stock", "duplicate_voucher_number", "orphaned_bill_allocation", "audit_log_chain", "posted_voucher_record"});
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
    // Rewrites the stored figure from its recomputation and records the repair for the operator
    // signed in at `guard`, who must be an active manager or owner (PermissionDeniedException
    // otherwise, with nothing written). A figure that already agrees, or a row that has gone, is
    // left alone and nothing is recorded.
    using Fix = std::function<void(const AccessGuard& guard)>;

    IntegrityCheck check = IntegrityCheck::damagedFile;
    IntegritySeverity severity = IntegritySeverity::critical;
    QMap<QString, QString> args;
    Fix fix;  // empty when the finding has no automatic fix
    // The vouchers the finding names, by id, so that the user can open them; empty for findings
    // about ledgers, items, the whole books or the audit log.
    std::vector<std::int64_t> voucherIds;
    // The number and date of each of those vouchers, in the same order: what the user knows a
    // voucher by, since two vouchers that share a number differ only by their ids otherwise. A
    // voucher no longer on file has an empty number.
    struct VoucherName {
        QString number;
        QDate date;
    };
    std::vector<VoucherName> voucherNames;

    // The argument under `key`, or the empty text: a missing argument prints as nothing.
    QString arg(const QString& key) const { return args.value(key); }
};
