/*
 * Builds the CREATE INDEX statements for the report indexes and hands them to the schema
 * additions, which create those a file lacks. Each accessor builds its entity on the first call
 * and returns a reference that stays valid until the program ends. The full list is put together
 * from these accessors, and addMissing passes that list on.
 */
#include "data/db/report_indexes.h"

#include "data/db/schema_additions.h"

namespace report_indexes {

namespace {

// The name goes both into the entity and into its SQL. A file is searched by the entity's name, so
// if the two differed the index would look missing even after it was created.
SchemaEntity index(const QString& name, const QString& table, const QString& columns) {
    return {SchemaEntity::Kind::index, name, QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, columns)};
}

}  // namespace

// voucher_id leads, so the lines of one voucher lie together in the index; the columns after it
// are there to be read from the index.
const SchemaEntity& voucherLines() {
    static const SchemaEntity entity =
        index(QStringLiteral("idx_voucher_entries_voucher_lines"), QStringLiteral("voucher_entries"),
              QStringLiteral("voucher_id, ledger_id, amount_minor, cost_centre_id"));
    return entity;
}

// vat_role stands second, so a search by ledger and role narrows on both before it reaches the
// vouchers.
const SchemaEntity& ledgerLines() {
    static const SchemaEntity entity =
        index(QStringLiteral("idx_voucher_entries_ledger_lines"), QStringLiteral("voucher_entries"),
              QStringLiteral("ledger_id, vat_role, voucher_id, amount_minor"));
    return entity;
}

const SchemaEntity& eInvoiceStatus() {
    static const SchemaEntity entity = index(QStringLiteral("idx_zatca_invoices_voucher_status"), QStringLiteral("zatca_invoices"),
                                             QStringLiteral("voucher_id, clearance_status"));
    return entity;
}

// Starts with the same three columns as voucherLines, but carries the VAT columns where that one
// has the cost centre.
const SchemaEntity& vatLines() {
    static const SchemaEntity entity =
        index(QStringLiteral("idx_voucher_entries_vat_lines"), QStringLiteral("voucher_entries"),
              QStringLiteral("voucher_id, ledger_id, amount_minor, vat_role, vat_treatment, vat_rate_percent"));
    return entity;
}

// Equality on status and voucher_type leaves the matching entries sorted by date, then by number.
const SchemaEntity& voucherHeaders() {
    static const SchemaEntity entity =
        index(QStringLiteral("idx_vouchers_status_headers"), QStringLiteral("vouchers"),
              QStringLiteral("status, voucher_type, voucher_date, voucher_number, party_ledger_id, posted_at, reversal_of_voucher_id, "
                             "reversal_of_voucher_number"));
    return entity;
}

// Spelled out in full because index() has no place for a WHERE clause; the name in the SQL must
// match the entity's name. SQLite uses such a partial index only for queries whose own conditions
// imply its WHERE clause.
const SchemaEntity& reversals() {
    static const SchemaEntity entity{SchemaEntity::Kind::index, QStringLiteral("idx_vouchers_reversals"),
                                     QStringLiteral("CREATE INDEX idx_vouchers_reversals ON vouchers (status, reversal_of_voucher_id, "
                                                    "reversal_of_voucher_number) WHERE reversal_of_voucher_id IS NOT NULL OR "
                                                    "reversal_of_voucher_number IS NOT NULL")};
    return entity;
}

// Partial like reversals: a query has to ask for amount_minor > 0 itself before SQLite can use it.
const SchemaEntity& debitLines() {
    static const SchemaEntity entity{SchemaEntity::Kind::index, QStringLiteral("idx_voucher_entries_debit_lines"),
                                     QStringLiteral("CREATE INDEX idx_voucher_entries_debit_lines ON voucher_entries (voucher_id, amount_minor) "
                                                    "WHERE amount_minor > 0")};
    return entity;
}

const std::vector<SchemaEntity>& all() {
    static const std::vector<SchemaEntity> entities = {voucherLines(), ledgerLines(), eInvoiceStatus(), vatLines(), voucherHeaders(),
                                                       reversals(),    debitLines()};
    return entities;
}

// Only names are compared here: an index already stored under its name is kept whatever its
// columns, so a changed column list reaches existing files only under a new name.
void addMissing(SqliteConnection& connection) { addMissingEntities(connection, all()); }

}  // namespace report_indexes
