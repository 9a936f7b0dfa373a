#include "data/db/report_indexes.h"

namespace report_indexes {

namespace {

SchemaEntity index(const QString& name, const QString& table, const QString& columns) {
    return {SchemaEntity::Kind::index, name, QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, columns)};
}

std::vector<SchemaEntity> missingFrom(SqliteConnection& connection) {
    std::vector<SchemaEntity> missing;
    for (const SchemaEntity& entity : all()) {
        if (connection.query(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'index' AND name = ?"), {entity.name}).empty()) {
            missing.push_back(entity);
        }
    }
    return missing;
}

}  // namespace

const SchemaEntity& voucherLines() {
    static const SchemaEntity entity =
        index(QStringLiteral("idx_voucher_entries_voucher_lines"), QStringLiteral("voucher_entries"),
              QStringLiteral("voucher_id, ledger_id, amount_minor, cost_centre_id"));
    return entity;
}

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

const SchemaEntity& vatLines() {
    static const SchemaEntity entity =
        index(QStringLiteral("idx_voucher_entries_vat_lines"), QStringLiteral("voucher_entries"),
              QStringLiteral("voucher_id, ledger_id, amount_minor, vat_role, vat_treatment, vat_rate_percent"));
    return entity;
}

const std::vector<SchemaEntity>& all() {
    static const std::vector<SchemaEntity> entities = {voucherLines(), ledgerLines(), eInvoiceStatus(), vatLines()};
    return entities;
}

void addMissing(SqliteConnection& connection) {
    // Looked at first without a lock; again under it, as another connection may have built them
    // in the meantime.
    if (missingFrom(connection).empty()) return;
    connection.begin(true);
    try {
        createAllEntities(connection, missingFrom(connection));
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

}  // namespace report_indexes
