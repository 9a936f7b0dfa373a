#include "data/repositories/voucher_lookup_store.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/intelligence/duplicate_invoice_detector.h"

#include <QFile>
#include <QHash>

#include <map>

namespace {

// Raised whenever the layout of the lookup tables changes: a lookup file of another layout is
// emptied and built again.
constexpr int kLayoutVersion = 1;

const QString kPurchase = enumName(VoucherType::purchase);

const QStringList kTables = {QStringLiteral("voucher_key_index"),       QStringLiteral("entry_key_index"),
                             QStringLiteral("purchase_reference_index"), QStringLiteral("purchase_reference_read"),
                             QStringLiteral("purchase_reference_stale"), QStringLiteral("lookup_anchor")};

QString createTable(const QString& s, const char* table, const char* columns) {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (%3)").arg(s, QLatin1String(table), QLatin1String(columns));
}

QString createIndex(const QString& s, const char* index, const char* table, const char* columns) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4)").arg(s, QLatin1String(index), QLatin1String(table), QLatin1String(columns));
}

// The tables of schema `s`, created when missing.
QStringList tableStatements(const QString& s) {
    return {
        createTable(s, "voucher_key_index",
                    "id INTEGER PRIMARY KEY, voucher_type TEXT, number_key TEXT, status TEXT, reversal_of_voucher_id INTEGER, "
                    "is_reversal INTEGER NOT NULL"),
        createTable(s, "entry_key_index", "id INTEGER PRIMARY KEY, voucher_id INTEGER, ledger_id INTEGER, amount_minor INTEGER"),
        // Purchases by normalised invoice number, by supplier and date, and by supplier and stock
        // amount (the sum of the absolute amounts of the stock lines, as decimal text; null without
        // stock lines).
        createTable(s, "purchase_reference_index",
                    "id INTEGER PRIMARY KEY, reference_key TEXT NOT NULL, party_ledger_id INTEGER, voucher_date INTEGER, status TEXT, "
                    "stock_total TEXT"),
        createTable(s, "purchase_reference_read", "last_id INTEGER NOT NULL"),
        createTable(s, "purchase_reference_stale", "id INTEGER PRIMARY KEY"),
        // The newest voucher and entry read, as read: the proof that the tables belong to the file.
        createTable(s, "lookup_anchor",
                    "voucher_id INTEGER NOT NULL, voucher_uuid TEXT, entry_id INTEGER NOT NULL, entry_voucher_id INTEGER, "
                    "entry_ledger_id INTEGER, entry_amount INTEGER"),
    };
}

// Their indexes. Tables filled from a whole file get them afterwards, built in one sort each,
// which is many times faster than keeping them up row by row.
QStringList indexStatements(const QString& s) {
    return {
        createIndex(s, "voucher_key_index_number", "voucher_key_index", "voucher_type, number_key"),
        createIndex(s, "voucher_key_index_reversed", "voucher_key_index", "reversal_of_voucher_id"),
        createIndex(s, "entry_key_index_amount", "entry_key_index", "ledger_id, amount_minor"),
        createIndex(s, "purchase_reference_index_key", "purchase_reference_index", "reference_key"),
        createIndex(s, "purchase_reference_index_party_date", "purchase_reference_index", "party_ledger_id, voucher_date"),
        createIndex(s, "purchase_reference_index_party_total", "purchase_reference_index", "party_ledger_id, stock_total"),
    };
}

// Temporary triggers that carry this connection's changes to unposted rows into the tables.
// Trigger bodies may not qualify table names; inside a temporary trigger an unqualified name finds
// the temporary table first, then the attached one.
const QStringList& triggerStatements() {
    static const QStringList statements = {
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS voucher_key_index_update AFTER UPDATE ON main.vouchers BEGIN "
                       "UPDATE voucher_key_index SET voucher_type = new.voucher_type, "
                       "number_key = lower(trim(new.voucher_number)), status = new.status, "
                       "reversal_of_voucher_id = new.reversal_of_voucher_id, "
                       "is_reversal = (new.reversal_of_voucher_id IS NOT NULL OR new.reversal_of_voucher_number IS NOT NULL) "
                       "WHERE id = old.id; "
                       "DELETE FROM purchase_reference_index WHERE id = old.id; "
                       "INSERT OR IGNORE INTO purchase_reference_stale (id) VALUES (old.id); END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS voucher_key_index_delete AFTER DELETE ON main.vouchers BEGIN "
                       "DELETE FROM voucher_key_index WHERE id = old.id; "
                       "DELETE FROM purchase_reference_index WHERE id = old.id; END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS entry_key_index_update AFTER UPDATE ON main.voucher_entries BEGIN "
                       "UPDATE entry_key_index SET voucher_id = new.voucher_id, ledger_id = new.ledger_id, "
                       "amount_minor = new.amount_minor WHERE id = old.id; END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS entry_key_index_delete AFTER DELETE ON main.voucher_entries BEGIN "
                       "DELETE FROM entry_key_index WHERE id = old.id; END"),
        // A purchase already read gets its stock amount again when its stock lines change.
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS purchase_stock_insert AFTER INSERT ON main.voucher_inventory_lines "
                       "WHEN EXISTS (SELECT 1 FROM purchase_reference_index WHERE id = new.voucher_id) BEGIN "
                       "INSERT OR IGNORE INTO purchase_reference_stale (id) VALUES (new.voucher_id); END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS purchase_stock_update AFTER UPDATE ON main.voucher_inventory_lines BEGIN "
                       "INSERT OR IGNORE INTO purchase_reference_stale (id) VALUES (old.voucher_id); "
                       "INSERT OR IGNORE INTO purchase_reference_stale (id) VALUES (new.voucher_id); END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS purchase_stock_delete AFTER DELETE ON main.voucher_inventory_lines BEGIN "
                       "INSERT OR IGNORE INTO purchase_reference_stale (id) VALUES (old.voucher_id); END"),
    };
    return statements;
}

// Made once per connection, in its temporary schema, named after the schema chosen for the lookup
// tables: "voucher_lookup_session_lookup" or "voucher_lookup_session_temp".
const QString kSessionPrefix = QStringLiteral("voucher_lookup_session_");

bool isAttached(SqliteConnection& connection) {
    return !connection.query(QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = 'lookup'")).empty();
}

bool hasSession(SqliteConnection& connection, const QString& schema) {
    return !connection.query(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE name = ?"), {kSessionPrefix + schema}).empty();
}

// Whether the lookup file's tables were read from this company file: its layout is current and
// the newest voucher and entry it has read are still in the file, unchanged.
bool belongsToFile(SqliteConnection& connection) {
    if (connection.query(QStringLiteral("PRAGMA lookup.user_version")).front().at(0).integer() != kLayoutVersion) return false;
    if (connection.query(QStringLiteral("SELECT 1 FROM lookup.sqlite_master WHERE name = 'lookup_anchor'")).empty()) return false;
    const auto anchors = connection.query(QStringLiteral("SELECT voucher_id, voucher_uuid, entry_id, entry_voucher_id, entry_ledger_id, "
                                                         "entry_amount FROM lookup.lookup_anchor"));
    if (anchors.size() != 1) return false;
    const ResultRow& a = anchors.front();
    const std::int64_t voucherId = a.at(0).integer();
    const std::int64_t entryId = a.at(2).integer();
    if (voucherId != 0 && connection.query(QStringLiteral("SELECT 1 FROM main.vouchers WHERE id = ? AND sync_uuid = ?"),
                                           {voucherId, a.at(1).text()})
                              .empty()) {
        return false;
    }
    if (entryId != 0 && connection.query(QStringLiteral("SELECT 1 FROM main.voucher_entries WHERE id = ? AND voucher_id = ? AND "
                                                        "ledger_id = ? AND amount_minor = ?"),
                                         {entryId, a.at(3).integer(), a.at(4).integer(), a.at(5).integer()})
                            .empty()) {
        return false;
    }
    // Nothing may have been read beyond the anchor (a lookup file ahead of its company file).
    return connection.query(QStringLiteral("SELECT 1 WHERE (SELECT coalesce(max(id), 0) FROM lookup.voucher_key_index) = ? "
                                           "AND (SELECT coalesce(max(id), 0) FROM lookup.entry_key_index) = ?"),
                            {voucherId, entryId})
        .size() == 1;
}

struct Session {
    QString schema;
    // The tables are empty and have no indexes yet: the caller fills them, then indexes them.
    bool fresh = false;
};

// `fileUsable` false keeps the tables in the temporary schema even where the lookup file is attached.
Session openSession(SqliteConnection& connection, bool fileUsable) {
    const auto chosen = connection.query(QStringLiteral("SELECT substr(name, ?) FROM sqlite_temp_master WHERE name IN (?, ?)"),
                                         {static_cast<std::int64_t>(kSessionPrefix.size() + 1), kSessionPrefix + QStringLiteral("lookup"),
                                          kSessionPrefix + QStringLiteral("temp")});
    if (!chosen.empty()) return {chosen.front().at(0).text(), false};

    const bool usable = fileUsable && isAttached(connection);
    const QString schema = usable ? QStringLiteral("lookup") : QStringLiteral("temp");
    bool fresh = false;
    // Built whole or not at all: inside the caller's transaction this is a savepoint.
    connection.begin(true);
    try {
        if (usable && !belongsToFile(connection)) {
            for (const QString& table : kTables) connection.execute(QStringLiteral("DROP TABLE IF EXISTS lookup.%1").arg(table));
            connection.execute(QStringLiteral("PRAGMA lookup.user_version = %1").arg(kLayoutVersion));
        }
        for (const QString& statement : tableStatements(schema)) connection.execute(statement);
        fresh = connection.query(QStringLiteral("SELECT 1 FROM %1.voucher_key_index LIMIT 1").arg(schema)).empty() &&
                connection.query(QStringLiteral("SELECT 1 FROM %1.entry_key_index LIMIT 1").arg(schema)).empty();
        if (!fresh) {
            for (const QString& statement : indexStatements(schema)) connection.execute(statement);
        }
        for (const QString& statement : triggerStatements()) connection.execute(statement);
        connection.execute(QStringLiteral("CREATE TEMP TABLE %1%2 (unused INTEGER)").arg(kSessionPrefix, schema));
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return {schema, fresh};
}

// New purchases by a range read on the primary key, and every purchase marked stale again.
void catchUpPurchases(SqliteConnection& connection, const QString& s) {
    const std::int64_t read = connection.query(QStringLiteral("SELECT coalesce(max(last_id), 0) FROM %1.purchase_reference_read").arg(s))
                                  .front()
                                  .at(0)
                                  .integer();
    const std::int64_t top = connection.query(QStringLiteral("SELECT coalesce(max(id), 0) FROM main.vouchers")).front().at(0).integer();
    const bool anyStale =
        !connection.query(QStringLiteral("SELECT 1 FROM %1.purchase_reference_stale LIMIT 1").arg(s)).empty();
    if (top == read && !anyStale) return;

    struct Purchase {
        QString number;
        SqlValue party;
        std::int64_t date = 0;
        QString status;
        BigInt stock;
        bool hasStock = false;
        bool isPurchase = false;
    };
    std::map<std::int64_t, Purchase> purchases;
    const QString columns = QStringLiteral("SELECT id, voucher_type, voucher_number, party_ledger_id, voucher_date, status FROM main.vouchers ");
    const auto collect = [&purchases](const ResultRow& row) {
        Purchase& p = purchases[row.at(0).integer()];
        p.isPurchase = row.at(1).text() == kPurchase;
        p.number = row.at(2).text();
        p.party = row.at(3);
        p.date = row.at(4).integer();
        p.status = row.at(5).text();
    };
    const auto addStock = [&purchases](const ResultRow& row) {
        const auto found = purchases.find(row.at(0).integer());
        if (found == purchases.end()) return;
        found->second.stock += abs(ColumnTraits<BigInt>::read(row.at(1)));
        found->second.hasStock = true;
    };
    if (top > read) {
        connection.queryEach(columns + QStringLiteral("WHERE id > ? AND id <= ? AND voucher_type = ?"), {read, top, kPurchase}, collect);
        connection.queryEach(QStringLiteral("SELECT voucher_id, amount_minor FROM main.voucher_inventory_lines "
                                            "WHERE voucher_id > ? AND voucher_id <= ?"),
                             {read, top}, addStock);
    }
    std::vector<std::int64_t> stale;
    if (anyStale) {
        connection.queryEach(QStringLiteral("SELECT id FROM %1.purchase_reference_stale").arg(s), {},
                             [&stale](const ResultRow& row) { stale.push_back(row.at(0).integer()); });
        for (const std::int64_t id : stale) {
            purchases.erase(id);
            connection.queryEach(columns + QStringLiteral("WHERE id = ?"), {id}, collect);
            connection.queryEach(QStringLiteral("SELECT voucher_id, amount_minor FROM main.voucher_inventory_lines WHERE voucher_id = ?"),
                                 {id}, addStock);
        }
    }

    connection.begin(true);
    try {
        // Rows are deleted one by one: deleting a whole table inside a savepoint makes SQLite open a
        // temporary file for it.
        for (const std::int64_t id : stale) {
            connection.execute(QStringLiteral("DELETE FROM %1.purchase_reference_index WHERE id = ?").arg(s), {id});
            connection.execute(QStringLiteral("DELETE FROM %1.purchase_reference_stale WHERE id = ?").arg(s), {id});
        }
        const QString insert = QStringLiteral("INSERT OR REPLACE INTO %1.purchase_reference_index (id, reference_key, party_ledger_id, "
                                              "voucher_date, status, stock_total) VALUES (?, ?, ?, ?, ?, ?)")
                                   .arg(s);
        for (const auto& [id, p] : purchases) {
            if (!p.isPurchase) continue;
            connection.execute(insert, {id, DuplicateInvoiceDetector::normaliseReference(p.number),
                                        p.party, p.date, p.status,
                                        p.hasStock ? SqlValue(bigIntToString(p.stock)) : SqlValue()});
        }
        if (top != read) {
            connection.execute(QStringLiteral("INSERT OR REPLACE INTO %1.purchase_reference_read (rowid, last_id) VALUES (1, ?)").arg(s), {top});
        }
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

// Moves the anchor to the newest voucher and entry now read.
void moveAnchor(SqliteConnection& connection, const QString& s) {
    const auto tops = connection.query(QStringLiteral("SELECT (SELECT coalesce(max(id), 0) FROM %1.voucher_key_index), "
                                                      "(SELECT coalesce(max(id), 0) FROM %1.entry_key_index), "
                                                      "(SELECT voucher_id FROM %1.lookup_anchor), (SELECT entry_id FROM %1.lookup_anchor)")
                                           .arg(s));
    const ResultRow& t = tops.front();
    if (!t.at(2).isNull() && t.at(0).integer() == t.at(2).integer() && t.at(1).integer() == t.at(3).integer()) return;
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO %1.lookup_anchor (rowid, voucher_id, voucher_uuid, entry_id, entry_voucher_id, entry_ledger_id, "
                                      "entry_amount) SELECT 1, ?1, (SELECT sync_uuid FROM main.vouchers WHERE id = ?1), ?2, "
                                      "e.voucher_id, e.ledger_id, e.amount_minor FROM (SELECT 1) "
                                      "LEFT JOIN main.voucher_entries e ON e.id = ?2")
                           .arg(s),
                       {t.at(0).integer(), t.at(1).integer()});
}

// What the last catch-up on this worker's connection saw. Each database has a worker thread of
// its own, and a connection closed and opened again counts as a change (its write serial moves).
struct LastCatchUp {
    const SqliteConnection* connection = nullptr;
    std::uint64_t writeSerial = 0;
    std::int64_t dataVersion = 0;
    QString schema;
};
thread_local LastCatchUp lastCatchUp;

// Brings the tables of the connection's session up to the rows of the file; gives their schema.
QString catchUpSession(SqliteConnection& connection, bool fileUsable) {
    const Session session = openSession(connection, fileUsable);
    const QString& s = session.schema;
    // Immediate: the lookup file is shared with other connections to the same company file.
    connection.begin(true);
    try {
        connection.execute(
            QStringLiteral("INSERT INTO %1.voucher_key_index (id, voucher_type, number_key, status, reversal_of_voucher_id, is_reversal) "
                           "SELECT id, voucher_type, lower(trim(voucher_number)), status, reversal_of_voucher_id, "
                           "(reversal_of_voucher_id IS NOT NULL OR reversal_of_voucher_number IS NOT NULL) FROM main.vouchers "
                           "WHERE id > (SELECT coalesce(max(id), 0) FROM %1.voucher_key_index)")
                .arg(s));
        connection.execute(QStringLiteral("INSERT INTO %1.entry_key_index (id, voucher_id, ledger_id, amount_minor) "
                                              "SELECT id, voucher_id, ledger_id, amount_minor FROM main.voucher_entries "
                                              "WHERE id > (SELECT coalesce(max(id), 0) FROM %1.entry_key_index)")
                                   .arg(s));
        catchUpPurchases(connection, s);
        if (session.fresh) {
            for (const QString& statement : indexStatements(s)) connection.execute(statement);
        }
        moveAnchor(connection, s);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return s;
}

}  // namespace

void VoucherLookupStore::forgetSession(SqliteConnection& connection) {
    static const QStringList kTriggers = {QStringLiteral("voucher_key_index_update"), QStringLiteral("voucher_key_index_delete"),
                                          QStringLiteral("entry_key_index_update"),   QStringLiteral("entry_key_index_delete"),
                                          QStringLiteral("purchase_stock_insert"),    QStringLiteral("purchase_stock_update"),
                                          QStringLiteral("purchase_stock_delete")};
    // Without the tables they write to, the triggers would fail every change of a voucher.
    for (const QString& trigger : kTriggers) connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(trigger));
    for (const QString& schema : {QStringLiteral("lookup"), QStringLiteral("temp")}) {
        connection.execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1%2").arg(kSessionPrefix, schema));
    }
    for (const QString& table : kTables) connection.execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table));
    lastCatchUp = LastCatchUp();
}

void VoucherLookupStore::removeFile(const QString& lookupPath) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(lookupPath + suffix);
}

QString VoucherLookupStore::catchUp(AppDatabase& db) {
    return db.onWorker([&db] {
        SqliteConnection& connection = db.connection();
        // Nothing to read while neither this connection wrote nor rolled back (its write serial)
        // nor any other connection committed (the data version) since the last catch-up.
        const std::int64_t dataVersion = connection.dataVersion();
        if (lastCatchUp.connection == &connection && lastCatchUp.writeSerial == connection.writeSerial() &&
            lastCatchUp.dataVersion == dataVersion) {
            return lastCatchUp.schema;
        }
        QString s;
        try {
            s = catchUpSession(connection, true);
        } catch (const DatabaseException&) {
            // After some failures SQLite ends the caller's whole transaction: that failure is the caller's.
            if (!connection.isTransactionIntact()) throw;
            // A session that fails is built whole or not at all, so what stands now is what stood
            // before the attempt: only a failure of the lookup file is answered from memory.
            if (!isAttached(connection) || hasSession(connection, QStringLiteral("temp"))) throw;
            // The lookup file could not take the rows (a full disk, a damaged copy). It is only a
            // copy, so what the caller asked is answered all the same, from tables in memory built
            // from the books, and the file, which misses this connection's changes from now on,
            // is made anew once the books next commit.
            connection.execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1lookup").arg(kSessionPrefix));
            connection.markAttachedLeftBehind();
            s = catchUpSession(connection, false);
        }
        lastCatchUp = LastCatchUp{&connection, connection.writeSerial(), dataVersion, s};
        return s;
    });
}
