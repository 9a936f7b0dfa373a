#include "data/fraud/duplicate_voucher_guard.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/fraud/reversed_vouchers.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace {

QString signatureOf(std::vector<QString> parts) {
    std::sort(parts.begin(), parts.end());
    return QStringList(parts.begin(), parts.end()).join(u'|');
}

QString part(std::int64_t ledgerId, const QString& amount) { return QString::number(ledgerId) + u':' + amount; }

// Driven from the vouchers of the window (status and date index), then their entries by voucher:
// the unary plus keeps the planner off the ledger index, which can hold every entry of a bank.
const QString kCandidates = QStringLiteral(
    "SELECT DISTINCT v.id FROM vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
    "WHERE v.status = ? AND v.voucher_date BETWEEN ? AND ? AND +e.ledger_id = ? AND +e.amount_minor = ? ORDER BY v.id");

}  // namespace

std::optional<DuplicateVoucherWarning> DuplicateVoucherGuard::check(AppDatabase& db, const std::vector<VoucherLineInput>& lines,
                                                                    const QDateTime& voucherDate) {
    if (lines.empty()) return std::nullopt;
    std::vector<QString> parts;
    for (const VoucherLineInput& line : lines) parts.push_back(part(line.ledgerId, bigIntToString(line.amountMinor)));
    const QString signature = signatureOf(parts);
    const std::int64_t at = dateTimeToUnixSeconds(voucherDate);

    std::vector<std::int64_t> candidates;
    for (const VoucherLineInput& line : lines) {
        // An amount beyond 64 bits cannot be stored, so no entry can carry it.
        const auto amount = toInt64IfFits(line.amountMinor);
        if (!amount) continue;
        db.customSelectEach(kCandidates, {enumName(VoucherStatus::posted), at - kWindowSeconds, at + kWindowSeconds, line.ledgerId, *amount},
                            [&candidates](const ResultRow& row) {
                                const std::int64_t id = row.at(0).integer();
                                if (std::find(candidates.begin(), candidates.end(), id) == candidates.end()) candidates.push_back(id);
                            });
    }
    if (candidates.empty()) return std::nullopt;

    const std::set<std::int64_t> reversalPairs = ReversedVouchers::among(db, std::set<std::int64_t>(candidates.begin(), candidates.end()));
    for (const std::int64_t candidate : candidates) {
        if (reversalPairs.contains(candidate)) continue;
        std::vector<QString> entryParts;
        db.customSelectEach(QStringLiteral("SELECT ledger_id, amount_minor FROM voucher_entries WHERE voucher_id = ?"), {candidate},
                            [&entryParts](const ResultRow& row) {
                                entryParts.push_back(part(row.at(0).integer(), bigIntToString(ColumnTraits<BigInt>::read(row.at(1)))));
                            });
        if (signatureOf(std::move(entryParts)) != signature) continue;
        const Voucher voucher = db.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {candidate});
        return DuplicateVoucherWarning{voucher.id, voucher.voucherNumber, voucher.voucherDate};
    }
    return std::nullopt;
}
