/*
 * Turns a voucher type's stored counter into number texts and back again. Proposing starts at the
 * counter and steps past numbers that are used or pending, refusing tests a typed number with the
 * same two lookups, and advancing parses a posted number and raises the counter if that number
 * went further. Proposing writes nothing, so a proposed number may be gone by the time it is
 * posted and has to be tested again then.
 */
#include "data/repositories/voucher_numbering.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/repositories/voucher_key_index.h"
#include "data/repositories/voucher_posting_exceptions.h"

#include <limits>
#include <optional>

namespace {

// A stored row with an empty prefix counts as having none, so the type's default applies.
QString effectivePrefix(const std::optional<VoucherNumberSequence>& row, VoucherType type) {
    if (row && !row->prefix.isEmpty()) return row->prefix;
    return VoucherNumbering::defaultPrefix(type);
}

// Pads to at least four digits and never cuts: 7 gives "SO-0007", 12345 gives "SO-12345".
QString formatNumber(const QString& prefix, std::int64_t counter) {
    return prefix + QString::number(counter).rightJustified(4, u'0');
}

// A whole decimal number with an optional sign, as the counter part of a number.
std::optional<std::int64_t> parseCounter(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // toLongLong skips white space around the digits, so "SO- 12" would otherwise count as 12.
    // Empty text fails the conversion, which ends the test before front() is reached.
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace

QString VoucherNumbering::defaultPrefix(VoucherType type) {
    switch (type) {
    case VoucherType::salesOrder:
        return QStringLiteral("SO-");
    case VoucherType::purchaseOrder:
        return QStringLiteral("PO-");
    case VoucherType::deliveryNote:
        return QStringLiteral("DN-");
    case VoucherType::receiptNote:
        return QStringLiteral("RN-");
    default:
        return enumName(type).toUpper() + u'-';
    }
}

QString VoucherNumbering::next(VoucherType type) {
    const auto row = db_.voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = ?"), {enumName(type)});
    const QString prefix = effectivePrefix(row, type);
    // With the counter at 7, 0007 used and 0008 pending, the result is 0009.
    for (std::int64_t counter = row ? row->nextNumber : 1;; ++counter) {
        const QString candidate = formatNumber(prefix, counter);
        const QString key = numberKey(candidate);
        if (!isTaken(type, key) && !isAwaitingApproval(type, key)) return candidate;
    }
}

void VoucherNumbering::refuseIfUnusable(const QString& voucherNumber, VoucherType type, bool includeAwaitingApproval) {
    const QString trimmed = voucherNumber.trimmed();
    if (trimmed.isEmpty()) throw VoucherNumberRequiredException();
    // Stands after the blank test: a purchase may repeat a number but still needs one.
    if (type == VoucherType::purchase) return;
    const QString key = numberKey(voucherNumber);
    if (isTaken(type, key)) throw DuplicateVoucherNumberException(type, trimmed);
    if (includeAwaitingApproval && isAwaitingApproval(type, key)) throw DuplicateVoucherNumberException(type, trimmed);
}

void VoucherNumbering::advancePast(VoucherType type, const QString& voucherNumber) {
    const auto row = db_.voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = ?"), {enumName(type)});
    const QString prefix = effectivePrefix(row, type);
    const QString trimmed = voucherNumber.trimmed();
    // The prefix matches in any letter case: "so-0012" under "SO-" leaves "0012", and the next
    // number becomes 13.
    if (!trimmed.toLower().startsWith(prefix.toLower())) return;
    const auto counter = parseCounter(trimmed.mid(prefix.size()));
    // A negative count would make the counter propose numbers like "PAYMENT-00-4".
    if (!counter || *counter < 0 || *counter == std::numeric_limits<std::int64_t>::max()) return;
    // The largest 64-bit value was turned away above, so adding one cannot overflow.
    const std::int64_t nextNumber = *counter + 1;
    if (row && row->nextNumber >= nextNumber) return;

    VoucherNumberSequencesCompanion insert =
        VoucherNumberSequencesCompanion::insert(type, row ? row->resetPolicy : SequenceResetPolicy::none);
    insert.prefix = prefix;
    insert.nextNumber = nextNumber;
    // On conflict just the counter is written: a row that exists keeps its prefix, even an empty
    // one, and its reset policy.
    VoucherNumberSequencesCompanion onConflict;
    onConflict.nextNumber = nextNumber;
    db_.voucherNumberSequences().upsert(insert, {QStringLiteral("voucher_type")}, onConflict);
}

bool VoucherNumbering::isTaken(VoucherType type, const QString& numberKey) {
    return VoucherKeyIndex::isNumberTaken(db_, type, numberKey);
}

bool VoucherNumbering::isAwaitingApproval(VoucherType type, const QString& numberKey) {
    return !db_.customSelect(QStringLiteral("SELECT 1 FROM approval_requests WHERE voucher_type = ? AND status = ? AND "
                                            "lower(trim(voucher_number)) = ? LIMIT 1"),
                             {enumName(type), enumName(ApprovalStatus::pending), numberKey})
                .empty();
}
