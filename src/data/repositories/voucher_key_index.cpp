#include "data/repositories/voucher_key_index.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"

namespace {

const QString kPosted = enumName(VoucherStatus::posted);

// The index's own objects. Trigger bodies may not qualify table names; inside a temporary trigger
// the unqualified name finds the temporary table first.
const QStringList& schemaStatements() {
    static const QStringList statements = {
        QStringLiteral("CREATE TEMP TABLE voucher_key_index (id INTEGER PRIMARY KEY, voucher_type TEXT, number_key TEXT, "
                       "status TEXT, reversal_of_voucher_id INTEGER, is_reversal INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX temp.voucher_key_index_number ON voucher_key_index (voucher_type, number_key)"),
        QStringLiteral("CREATE INDEX temp.voucher_key_index_reversed ON voucher_key_index (reversal_of_voucher_id)"),
        QStringLiteral("CREATE TEMP TRIGGER voucher_key_index_update AFTER UPDATE ON main.vouchers BEGIN "
                       "UPDATE voucher_key_index SET voucher_type = new.voucher_type, "
                       "number_key = lower(trim(new.voucher_number)), status = new.status, "
                       "reversal_of_voucher_id = new.reversal_of_voucher_id, "
                       "is_reversal = (new.reversal_of_voucher_id IS NOT NULL OR new.reversal_of_voucher_number IS NOT NULL) "
                       "WHERE id = old.id; END"),
        QStringLiteral("CREATE TEMP TRIGGER voucher_key_index_delete AFTER DELETE ON main.vouchers BEGIN "
                       "DELETE FROM voucher_key_index WHERE id = old.id; END"),
        QStringLiteral("CREATE TEMP TABLE entry_key_index (id INTEGER PRIMARY KEY, voucher_id INTEGER, ledger_id INTEGER, "
                       "amount_minor INTEGER)"),
        QStringLiteral("CREATE INDEX temp.entry_key_index_amount ON entry_key_index (ledger_id, amount_minor)"),
        QStringLiteral("CREATE TEMP TRIGGER entry_key_index_update AFTER UPDATE ON main.voucher_entries BEGIN "
                       "UPDATE entry_key_index SET voucher_id = new.voucher_id, ledger_id = new.ledger_id, "
                       "amount_minor = new.amount_minor WHERE id = old.id; END"),
        QStringLiteral("CREATE TEMP TRIGGER entry_key_index_delete AFTER DELETE ON main.voucher_entries BEGIN "
                       "DELETE FROM entry_key_index WHERE id = old.id; END"),
    };
    return statements;
}

const QString kIsBuilt = QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE name = 'entry_key_index_delete'");

const QString kVoucherCatchUp = QStringLiteral(
    "INSERT INTO temp.voucher_key_index (id, voucher_type, number_key, status, reversal_of_voucher_id, is_reversal) "
    "SELECT id, voucher_type, lower(trim(voucher_number)), status, reversal_of_voucher_id, "
    "(reversal_of_voucher_id IS NOT NULL OR reversal_of_voucher_number IS NOT NULL) FROM main.vouchers "
    "WHERE id > (SELECT coalesce(max(id), 0) FROM temp.voucher_key_index)");

const QString kEntryCatchUp = QStringLiteral(
    "INSERT INTO temp.entry_key_index (id, voucher_id, ledger_id, amount_minor) "
    "SELECT id, voucher_id, ledger_id, amount_minor FROM main.voucher_entries "
    "WHERE id > (SELECT coalesce(max(id), 0) FROM temp.entry_key_index)");

}  // namespace

void VoucherKeyIndex::catchUp(AppDatabase& db) {
    db.onWorker([&db] {
        SqliteConnection& connection = db.connection();
        if (connection.query(kIsBuilt).empty()) {
            // Built whole or not at all: inside the caller's transaction this is a savepoint.
            connection.begin(false);
            try {
                for (const QString& statement : schemaStatements()) connection.execute(statement);
                connection.commit();
            } catch (...) {
                connection.rollback();
                throw;
            }
        }
        connection.execute(kVoucherCatchUp);
        connection.execute(kEntryCatchUp);
    });
}

bool VoucherKeyIndex::isNumberTaken(AppDatabase& db, VoucherType type, const QString& numberKey) {
    if (db.isReadOnly()) {
        return !db.customSelect(QStringLiteral("SELECT 1 FROM vouchers WHERE voucher_type = ? AND "
                                               "lower(trim(voucher_number)) = ? LIMIT 1"),
                                {enumName(type), numberKey})
                    .empty();
    }
    return db.onWorker([&] {
        catchUp(db);
        return !db.connection()
                    .query(QStringLiteral("SELECT 1 FROM temp.voucher_key_index WHERE voucher_type = ? AND number_key = ? LIMIT 1"),
                           {enumName(type), numberKey})
                    .empty();
    });
}

std::set<std::int64_t> VoucherKeyIndex::reversalPairMembers(AppDatabase& db, const std::set<std::int64_t>& candidates) {
    std::set<std::int64_t> members;
    if (candidates.empty()) return members;
    const QString table = db.isReadOnly() ? QStringLiteral("main.vouchers") : QStringLiteral("temp.voucher_key_index");
    const QString isReversal = db.isReadOnly()
                                   ? QStringLiteral("(reversal_of_voucher_id IS NOT NULL OR reversal_of_voucher_number IS NOT NULL)")
                                   : QStringLiteral("is_reversal = 1");
    const QString ownRow = QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND status = ? AND %2").arg(table, isReversal);
    const QString reversedBy = QStringLiteral("SELECT 1 FROM %1 WHERE reversal_of_voucher_id = ? AND status = ? LIMIT 1").arg(table);
    db.onWorker([&] {
        if (!db.isReadOnly()) catchUp(db);
        SqliteConnection& connection = db.connection();
        for (const std::int64_t id : candidates) {
            if (!connection.query(ownRow, {id, kPosted}).empty() || !connection.query(reversedBy, {id, kPosted}).empty()) {
                members.insert(id);
            }
        }
    });
    return members;
}

bool VoucherKeyIndex::isNamedAsReversed(AppDatabase& db, std::int64_t voucherId) {
    const QString table = db.isReadOnly() ? QStringLiteral("main.vouchers") : QStringLiteral("temp.voucher_key_index");
    return db.onWorker([&] {
        if (!db.isReadOnly()) catchUp(db);
        return !db.connection()
                    .query(QStringLiteral("SELECT 1 FROM %1 WHERE reversal_of_voucher_id = ? LIMIT 1").arg(table), {voucherId})
                    .empty();
    });
}

std::vector<std::int64_t> VoucherKeyIndex::postedVouchersWithEntry(AppDatabase& db, std::int64_t ledgerId, std::int64_t amountMinor,
                                                                   std::int64_t fromSeconds, std::int64_t toSeconds) {
    // On a read-only file the date window bounds the read: the vouchers of those days through the
    // status and date index, then their entries by voucher.
    const QString sql =
        db.isReadOnly()
            ? QStringLiteral("SELECT DISTINCT v.id FROM vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
                             "WHERE +e.ledger_id = ? AND +e.amount_minor = ? AND v.status = ? AND v.voucher_date BETWEEN ? AND ? "
                             "ORDER BY v.id")
            : QStringLiteral("SELECT DISTINCT k.voucher_id FROM temp.entry_key_index k CROSS JOIN main.vouchers v ON v.id = k.voucher_id "
                             "WHERE k.ledger_id = ? AND k.amount_minor = ? AND v.status = ? AND v.voucher_date BETWEEN ? AND ? "
                             "ORDER BY k.voucher_id");
    std::vector<std::int64_t> ids;
    db.onWorker([&] {
        if (!db.isReadOnly()) catchUp(db);
        db.connection().queryEach(sql, {ledgerId, amountMinor, kPosted, fromSeconds, toSeconds},
                                  [&ids](const ResultRow& row) { ids.push_back(row.at(0).integer()); });
    });
    return ids;
}
