#include "data/intelligence/purchase_reference_index.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/intelligence/duplicate_invoice_detector.h"

namespace {

const QString kPurchase = enumName(VoucherType::purchase);

// The index's own objects. Trigger bodies may not qualify table names; inside a temporary trigger
// the unqualified name finds the temporary table first.
const QStringList& schemaStatements() {
    static const QStringList statements = {
        // reference_key is NULL for vouchers that are not purchases.
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS purchase_reference_index (id INTEGER PRIMARY KEY, reference_key TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS temp.purchase_reference_index_key ON purchase_reference_index (reference_key)"),
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS purchase_reference_stale (id INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS purchase_reference_index_update "
                       "AFTER UPDATE OF voucher_type, voucher_number ON main.vouchers BEGIN "
                       "INSERT OR IGNORE INTO purchase_reference_stale (id) VALUES (old.id); END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS purchase_reference_index_delete AFTER DELETE ON main.vouchers BEGIN "
                       "DELETE FROM purchase_reference_index WHERE id = old.id; END"),
    };
    return statements;
}

// What is new above the highest id held, and what changed since it was read.
const QString kUnread = QStringLiteral(
    "SELECT id, voucher_type, voucher_number FROM main.vouchers "
    "WHERE id > (SELECT coalesce(max(id), 0) FROM temp.purchase_reference_index) "
    "OR id IN (SELECT id FROM temp.purchase_reference_stale)");

}  // namespace

void PurchaseReferenceIndex::catchUp(AppDatabase& db) {
    db.onWorker([&db] {
        SqliteConnection& connection = db.connection();
        for (const QString& statement : schemaStatements()) connection.execute(statement);
        std::vector<std::pair<std::int64_t, SqlValue>> keys;
        connection.queryEach(kUnread, {}, [&keys](const ResultRow& row) {
            const bool isPurchase = row.at(1).text() == kPurchase;
            keys.emplace_back(row.at(0).integer(),
                              isPurchase ? SqlValue(DuplicateInvoiceDetector::normaliseReference(row.at(2).text())) : SqlValue());
        });
        if (keys.empty()) return;
        connection.begin(false);
        try {
            for (const auto& [id, key] : keys) {
                connection.execute(QStringLiteral("INSERT OR REPLACE INTO temp.purchase_reference_index (id, reference_key) VALUES (?, ?)"),
                                   {id, key});
            }
            connection.execute(QStringLiteral("DELETE FROM temp.purchase_reference_stale"));
            connection.commit();
        } catch (...) {
            connection.rollback();
            throw;
        }
    });
}

std::vector<std::int64_t> PurchaseReferenceIndex::purchasesWithReference(AppDatabase& db, const QString& referenceKey) {
    std::vector<std::int64_t> ids;
    if (db.isReadOnly()) {
        db.customSelectEach(QStringLiteral("SELECT id, voucher_number FROM vouchers WHERE voucher_type = ? ORDER BY id"), {kPurchase},
                            [&](const ResultRow& row) {
                                if (DuplicateInvoiceDetector::normaliseReference(row.at(1).text()) == referenceKey) {
                                    ids.push_back(row.at(0).integer());
                                }
                            });
        return ids;
    }
    catchUp(db);
    db.onWorker([&] {
        db.connection().queryEach(
            QStringLiteral("SELECT id FROM temp.purchase_reference_index WHERE reference_key = ? ORDER BY id"), {referenceKey},
            [&ids](const ResultRow& row) { ids.push_back(row.at(0).integer()); });
    });
    return ids;
}
