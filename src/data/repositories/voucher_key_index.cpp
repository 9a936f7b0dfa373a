/*
 * Answers questions about voucher numbers, reversals and entries, each in two forms chosen by
 * whether the database is read-only. On a writable one, VoucherLookupStore::catchUp first brings
 * the lookup tables up to date and returns the schema that holds them, which is then put into the
 * SQL. On a read-only one the same question is put to the file's own tables. The two forms must
 * keep giving the same answer, so a change to one condition belongs in both.
 */
#include "data/repositories/voucher_key_index.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/repositories/voucher_lookup_store.h"

namespace {

const QString kPosted = enumName(VoucherStatus::posted);

}  // namespace

bool VoucherKeyIndex::isNumberTaken(AppDatabase& db, VoucherType type, const QString& numberKey) {
    if (db.isReadOnly()) {
        // The expression matches the one that fills number_key in the lookup table: a stored "
        // INV-7 " is compared as "inv-7" in both forms.
        return !db.customSelect(QStringLiteral("SELECT 1 FROM vouchers WHERE voucher_type = ? AND "
                                               "lower(trim(voucher_number)) = ? LIMIT 1"),
                                {enumName(type), numberKey})
                    .empty();
    }
    return db.onWorker([&] {
        // The schema is "lookup" or "temp" and can differ between sessions, and a schema name
        // cannot be bound as a parameter, so it is asked for each time.
        const QString schema = VoucherLookupStore::catchUp(db);
        return !db.connection()
                    .query(QStringLiteral("SELECT 1 FROM %1.voucher_key_index WHERE voucher_type = ? AND number_key = ? LIMIT 1").arg(schema),
                           {enumName(type), numberKey})
                    .empty();
    });
}

std::set<std::int64_t> VoucherKeyIndex::reversalPairMembers(AppDatabase& db, const std::set<std::int64_t>& candidates) {
    std::set<std::int64_t> members;
    if (candidates.empty()) return members;
    // is_reversal exists only in the lookup table, where it is filled from this same pair of null
    // tests.
    const QString isReversal = db.isReadOnly()
                                   ? QStringLiteral("(reversal_of_voucher_id IS NOT NULL OR reversal_of_voucher_number IS NOT NULL)")
                                   : QStringLiteral("is_reversal = 1");
    db.onWorker([&] {
        // One catch-up serves the whole set of candidates.
        const QString table = db.isReadOnly() ? QStringLiteral("main.vouchers")
                                              : VoucherLookupStore::catchUp(db) + QStringLiteral(".voucher_key_index");
        const QString ownRow = QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND status = ? AND %2").arg(table, isReversal);
        const QString reversedBy = QStringLiteral("SELECT 1 FROM %1 WHERE reversal_of_voucher_id = ? AND status = ? LIMIT 1").arg(table);
        SqliteConnection& connection = db.connection();
        for (const std::int64_t id : candidates) {
            // The first query tests the candidate's own status, the second that of the voucher
            // naming it. If posted voucher 9 reverses 4 by id, candidates 4, 9 and 12 give 4 and
            // 9; were 9 not posted, neither would be found through that link.
            if (!connection.query(ownRow, {id, kPosted}).empty() || !connection.query(reversedBy, {id, kPosted}).empty()) {
                members.insert(id);
            }
        }
    });
    return members;
}

bool VoucherKeyIndex::isNamedAsReversed(AppDatabase& db, std::int64_t voucherId) {
    return db.onWorker([&] {
        // Unlike reversalPairMembers, no status is tested, so an unposted reversal counts too.
        const QString table = db.isReadOnly() ? QStringLiteral("main.vouchers")
                                              : VoucherLookupStore::catchUp(db) + QStringLiteral(".voucher_key_index");
        return !db.connection()
                    .query(QStringLiteral("SELECT 1 FROM %1 WHERE reversal_of_voucher_id = ? LIMIT 1").arg(table), {voucherId})
                    .empty();
    });
}

std::vector<std::int64_t> VoucherKeyIndex::postedVouchersWithEntry(AppDatabase& db, std::int64_t ledgerId, std::int64_t amountMinor,
                                                                   std::int64_t fromSeconds, std::int64_t toSeconds) {
    // On a read-only file the date window bounds the read: the vouchers of those days through the
    // status and date index, then their entries by voucher.
    const auto sqlFor = [&db](const QString& schema) {
        // In SQLite a CROSS JOIN fixes the left table as the outer loop, and a unary plus keeps a
        // column's condition from using an index. The writable form starts from the ledger and
        // amount index instead, then takes status and date from the vouchers. DISTINCT is needed
        // because one voucher can hold two entries of the same ledger and amount.
        return db.isReadOnly()
            ? QStringLiteral("SELECT DISTINCT v.id FROM vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
                             "WHERE +e.ledger_id = ? AND +e.amount_minor = ? AND v.status = ? AND v.voucher_date BETWEEN ? AND ? "
                             "ORDER BY v.id")
            : QStringLiteral("SELECT DISTINCT k.voucher_id FROM %1.entry_key_index k CROSS JOIN main.vouchers v ON v.id = k.voucher_id "
                             "WHERE k.ledger_id = ? AND k.amount_minor = ? AND v.status = ? AND v.voucher_date BETWEEN ? AND ? "
                             "ORDER BY k.voucher_id").arg(schema);
    };
    std::vector<std::int64_t> ids;
    db.onWorker([&] {
        const QString sql = sqlFor(db.isReadOnly() ? QString() : VoucherLookupStore::catchUp(db));
        // Both forms take their five values in this order, so the placeholders must stay aligned.
        db.connection().queryEach(sql, {ledgerId, amountMinor, kPosted, fromSeconds, toSeconds},
                                  [&ids](const ResultRow& row) { ids.push_back(row.at(0).integer()); });
    });
    return ids;
}
