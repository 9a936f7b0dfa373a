#include "data/fraud/duplicate_voucher_guard.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"
#include "data/fraud/reversed_vouchers.h"
#include "data/repositories/voucher_key_index.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace {

QString signatureOf(std::vector<QString> parts) {
    std::sort(parts.begin(), parts.end());
    return QStringList(parts.begin(), parts.end()).join(u'|');
}

QString part(std::int64_t ledgerId, const QString& amount) { return QString::number(ledgerId) + u':' + amount; }

}  // namespace

std::optional<DuplicateVoucherWarning> DuplicateVoucherGuard::check(AppDatabase& db, const std::vector<VoucherLineInput>& lines,
                                                                    const QDateTime& voucherDate) {
    if (lines.empty()) return std::nullopt;
    std::vector<QString> parts;
    for (const VoucherLineInput& line : lines) parts.push_back(part(line.ledgerId, bigIntToString(line.amountMinor)));
    const QString signature = signatureOf(parts);

    // A voucher with exactly these entries has an entry like the first line, so the vouchers found
    // through the first line are the only ones that can match, in the order every line's search
    // would meet them first. An amount beyond 64 bits cannot be stored: nothing can match.
    const auto firstAmount = toInt64IfFits(lines.front().amountMinor);
    if (!firstAmount) return std::nullopt;
    const std::int64_t at = dateTimeToUnixSeconds(voucherDate);
    const std::vector<std::int64_t> candidates =
        VoucherKeyIndex::postedVouchersWithEntry(db, lines.front().ledgerId, *firstAmount, at - kWindowSeconds, at + kWindowSeconds);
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
