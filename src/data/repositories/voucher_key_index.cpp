#include "data/repositories/voucher_key_index.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"

namespace {

const QString kPosted = enumName(VoucherStatus::posted);

// The index's own objects. Trigger bodies may not qualify table names; inside a temporary trigger
// the unqualified name finds the temporary table first.
const QStringList& schemaStatements() {
    static const QStringList statements = {
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS voucher_key_index (id INTEGER PRIMARY KEY, voucher_type TEXT, "
                       "number_key TEXT, status TEXT, reversal_of_voucher_id INTEGER, is_reversal INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS temp.voucher_key_index_number ON voucher_key_index (voucher_type, number_key)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS temp.voucher_key_index_reversed ON voucher_key_index (reversal_of_voucher_id)"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS voucher_key_index_update AFTER UPDATE ON main.vouchers BEGIN "
                       "UPDATE voucher_key_index SET voucher_type = new.voucher_type, "
                       "number_key = lower(trim(new.voucher_number)), status = new.status, "
                       "reversal_of_voucher_id = new.reversal_of_voucher_id, "
                       "is_reversal = (new.reversal_of_voucher_id IS NOT NULL OR new.reversal_of_voucher_number IS NOT NULL) "
                       "WHERE id = old.id; END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS voucher_key_index_delete AFTER DELETE ON main.vouchers BEGIN "
                       "DELETE FROM voucher_key_index WHERE id = old.id; END"),
    };
    return statements;
}

const QString kCatchUp = QStringLiteral(
    "INSERT INTO temp.voucher_key_index (id, voucher_type, number_key, status, reversal_of_voucher_id, is_reversal) "
    "SELECT id, voucher_type, lower(trim(voucher_number)), status, reversal_of_voucher_id, "
    "(reversal_of_voucher_id IS NOT NULL OR reversal_of_voucher_number IS NOT NULL) FROM main.vouchers "
    "WHERE id > (SELECT coalesce(max(id), 0) FROM temp.voucher_key_index)");

}  // namespace

void VoucherKeyIndex::catchUp(AppDatabase& db) {
    db.onWorker([&db] {
        SqliteConnection& connection = db.connection();
        for (const QString& statement : schemaStatements()) connection.execute(statement);
        connection.execute(kCatchUp);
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
