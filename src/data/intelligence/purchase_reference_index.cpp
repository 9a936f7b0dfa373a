/*
 * Finds purchase vouchers by reference, or by supplier with a date window and an optional stock
 * total. Lookups on the index table first bring it up to date, then query it in the same worker
 * call, using the schema name that step returns. A reference search on a read-only file scans the
 * purchase vouchers instead.
 */
#include "data/intelligence/purchase_reference_index.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/intelligence/duplicate_invoice_detector.h"
#include "data/repositories/voucher_lookup_store.h"

#include <set>

std::vector<std::int64_t> PurchaseReferenceIndex::purchasesWithReference(AppDatabase& db, const QString& referenceKey) {
    std::vector<std::int64_t> ids;
    if (db.isReadOnly()) {
        // The stored number is not normalised, so SQL cannot compare it with the key; each
        // purchase's number is normalised here instead. Ordering by id matches the indexed path.
        db.customSelectEach(QStringLiteral("SELECT id, voucher_number FROM vouchers WHERE voucher_type = ? ORDER BY id"),
                            {enumName(VoucherType::purchase)}, [&](const ResultRow& row) {
                                if (DuplicateInvoiceDetector::normaliseReference(row.at(1).text()) == referenceKey) {
                                    ids.push_back(row.at(0).integer());
                                }
                            });
        return ids;
    }
    db.onWorker([&] {
        const QString schema = VoucherLookupStore::catchUp(db);
        db.connection().queryEach(
            QStringLiteral("SELECT id FROM %1.purchase_reference_index WHERE reference_key = ? ORDER BY id").arg(schema), {referenceKey},
            [&ids](const ResultRow& row) { ids.push_back(row.at(0).integer()); });
    });
    return ids;
}

std::vector<std::int64_t> PurchaseReferenceIndex::partyPurchases(AppDatabase& db, std::int64_t partyLedgerId, std::int64_t closeFrom,
                                                                 std::int64_t closeTo, const std::optional<QString>& stockTotal,
                                                                 std::int64_t from, std::int64_t to) {
    // A purchase can match both queries below; the set keeps its id once and gives the ascending
    // order the result promises.
    std::set<std::int64_t> ids;
    db.onWorker([&] {
        const QString schema = VoucherLookupStore::catchUp(db);
        const auto collect = [&ids](const ResultRow& row) { ids.insert(row.at(0).integer()); };
        SqliteConnection& connection = db.connection();
        // The schema name goes in as text because SQL parameters can stand only for values, not
        // for identifiers. BETWEEN includes both bounds.
        connection.queryEach(QStringLiteral("SELECT id FROM %1.purchase_reference_index WHERE party_ledger_id = ? "
                                            "AND voucher_date BETWEEN ? AND ?")
                                 .arg(schema),
                             {partyLedgerId, closeFrom, closeTo}, collect);
        if (stockTotal) {
            // By amount first: the date window is half a year either side.
            connection.queryEach(QStringLiteral("SELECT id FROM %1.purchase_reference_index INDEXED BY purchase_reference_index_party_total "
                                                "WHERE party_ledger_id = ? AND stock_total = ? AND voucher_date BETWEEN ? AND ?")
                                     .arg(schema),
                                 {partyLedgerId, *stockTotal, from, to}, collect);
        }
    });
    return {ids.begin(), ids.end()};
}
