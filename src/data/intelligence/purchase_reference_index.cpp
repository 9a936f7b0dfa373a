#include "data/intelligence/purchase_reference_index.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/intelligence/duplicate_invoice_detector.h"

namespace {

const QString kPurchase = enumName(VoucherType::purchase);

// The index's own objects: the keys of purchases, the highest voucher id read so far, and the
// vouchers changed since they were read. Trigger bodies may not qualify table names; inside a
// temporary trigger the unqualified name finds the temporary table first.
const QStringList& schemaStatements() {
    static const QStringList statements = {
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS purchase_reference_index (id INTEGER PRIMARY KEY, reference_key TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS temp.purchase_reference_index_key ON purchase_reference_index (reference_key)"),
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS purchase_reference_read (last_id INTEGER NOT NULL)"),
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS purchase_reference_stale (id INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS purchase_reference_index_update "
                       "AFTER UPDATE OF voucher_type, voucher_number ON main.vouchers BEGIN "
                       "DELETE FROM purchase_reference_index WHERE id = old.id; "
                       "INSERT OR IGNORE INTO purchase_reference_stale (id) VALUES (old.id); END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS purchase_reference_index_delete AFTER DELETE ON main.vouchers BEGIN "
                       "DELETE FROM purchase_reference_index WHERE id = old.id; END"),
    };
    return statements;
}

}  // namespace

void PurchaseReferenceIndex::catchUp(AppDatabase& db) {
    db.onWorker([&db] {
        SqliteConnection& connection = db.connection();
        for (const QString& statement : schemaStatements()) connection.execute(statement);
        const std::int64_t read =
            connection.query(QStringLiteral("SELECT coalesce(max(last_id), 0) FROM temp.purchase_reference_read")).front().at(0).integer();
        const std::int64_t top = connection.query(QStringLiteral("SELECT coalesce(max(id), 0) FROM main.vouchers")).front().at(0).integer();
        // New purchases by a range read on the primary key, and every changed voucher again.
        std::vector<std::pair<std::int64_t, QString>> purchases;
        const auto collect = [&purchases](const ResultRow& row) {
            if (row.at(1).text() == kPurchase) purchases.emplace_back(row.at(0).integer(), row.at(2).text());
        };
        connection.queryEach(QStringLiteral("SELECT id, voucher_type, voucher_number FROM main.vouchers WHERE id > ? AND id <= ?"),
                             {read, top}, collect);
        bool anyStale = false;
        connection.queryEach(QStringLiteral("SELECT id, voucher_type, voucher_number FROM main.vouchers "
                                            "WHERE id IN (SELECT id FROM temp.purchase_reference_stale)"),
                             {}, [&](const ResultRow& row) {
                                 anyStale = true;
                                 collect(row);
                             });
        if (top == read && !anyStale) return;
        connection.begin(false);
        try {
            for (const auto& [id, number] : purchases) {
                connection.execute(QStringLiteral("INSERT OR REPLACE INTO temp.purchase_reference_index (id, reference_key) VALUES (?, ?)"),
                                   {id, DuplicateInvoiceDetector::normaliseReference(number)});
            }
            connection.execute(QStringLiteral("DELETE FROM temp.purchase_reference_stale"));
            connection.execute(QStringLiteral("DELETE FROM temp.purchase_reference_read"));
            connection.execute(QStringLiteral("INSERT INTO temp.purchase_reference_read (last_id) VALUES (?)"), {top});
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
