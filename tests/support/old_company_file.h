/*
 * Builds SQLite company files with an older layout by filtering today's schema. `write` walks the
 * entities that `AppDatabase` declares, skips tables and indexes newer than the wanted version,
 * and has each remaining table's create statement cut into pieces and joined again without the
 * newer columns and constraints. The decisions rest on two lookup tables of arrival versions, one
 * for tables and columns and one for indexes, so a schema change has to be entered there as well.
 * `execute` can then put rows into the finished file.
 */
#pragma once

#include "data/db/app_database.h"
#include "data/db/sql/sqlite_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

// Company files as earlier versions of the program left them. Old files cannot be had any more, so
// they are made from today's layout by taking away what arrived after the wanted version.
namespace old_company_file {

// A table (no column) or a column that a file has from `version` on.
struct Arrival {
    // The first version that has it: `operators.role` carries 8, so a file at 8 has the column and
    // a file at 7 does not.
    int version;
    const char* table;
    const char* column = nullptr;
};

// A column needs its own entry only when it came later than its table: `approval_thresholds` is
// listed at 7 and its `minimum_approver_role` at 8. Version 22 is absent because what it brought
// is listed in `indexArrivals`.
inline const std::vector<Arrival>& arrivals() {
    static const std::vector<Arrival> list = {
        {6, "stock_items", "opening_value_minor"},
        {7, "stock_transfers"}, {7, "approval_thresholds"}, {7, "approval_requests"}, {7, "approval_actions"},
        {8, "operators", "role"},
        {8, "approval_thresholds", "minimum_approver_role"}, {8, "approval_requests", "minimum_approver_role"},
        {9, "employees"}, {9, "payroll_runs"}, {9, "payroll_run_lines"}, {9, "eosb_accrual_postings"},
        {9, "vouchers", "employee_id"},
        {10, "ledgers", "maintain_bill_wise"}, {10, "ledgers", "tax_rate_percent"}, {10, "ledgers", "tax_ledger_id"},
        {10, "party_tax_profiles", "phone_number"}, {10, "party_tax_profiles", "email"},
        {10, "party_tax_profiles", "credit_limit_minor"}, {10, "party_tax_profiles", "credit_period_days"},
        {10, "bill_references"}, {10, "bill_allocations"},
        {11, "company_profile"},
        {12, "ledger_groups", "is_current"}, {12, "ledger_groups", "is_cash_or_bank"},
        {13, "vouchers", "party_ledger_id"}, {13, "reference_voucher_lines"},
        {14, "cost_centres"}, {14, "voucher_entries", "cost_centre_id"}, {14, "stock_items", "maintain_batches"},
        {14, "voucher_inventory_lines", "batch_number"}, {14, "voucher_inventory_lines", "expiry_date"},
        {15, "reconciled_bank_lines"},
        {16, "recurring_voucher_templates"}, {16, "recurring_voucher_template_lines"},
        {17, "budgets"},
        {18, "fixed_assets"}, {18, "asset_depreciation_postings"},
        {19, "voucher_attachments"},
        {20, "stock_items", "reorder_level_minor"},
        {21, "reconciled_bank_line_vouchers"},
        {23, "voucher_entries", "vat_role"}, {23, "voucher_entries", "vat_treatment"},
        {23, "voucher_entries", "vat_rate_percent"}, {23, "vouchers", "vat_detail_recorded"},
        {23, "ledgers", "default_vat_treatment"},
        {24, "party_tax_profiles", "building_number"}, {24, "party_tax_profiles", "district"},
        {24, "party_tax_profiles", "national_id"},
        {25, "stock_items", "opening_godown_id"}, {25, "physical_stock_counts"}, {25, "physical_stock_count_lines"},
        {26, "bills_of_materials"}, {26, "bom_components"}, {26, "production_runs"}, {26, "production_run_components"},
        {27, "employees", "gosi_category"}, {27, "employees", "gosi_number"}, {27, "employees", "housing_allowance_minor"},
        {27, "employees", "housing_in_kind"}, {27, "employees", "other_allowances_minor"}, {27, "employees", "iban"},
        {27, "payroll_run_lines", "housing_minor"}, {27, "payroll_run_lines", "other_allowances_minor"},
        {27, "payroll_run_lines", "gosi_base_minor"}, {27, "payroll_run_lines", "gosi_employee_minor"},
        {27, "payroll_run_lines", "gosi_employer_minor"}, {27, "payroll_run_lines", "other_deductions_minor"},
        {27, "payroll_run_lines", "net_pay_minor"},
        {28, "employees", "gosi_custom_employee_basis_points"}, {28, "employees", "gosi_custom_employer_basis_points"},
        {29, "employees", "national_id"}, {29, "company_profile", "mol_establishment_id"},
        {29, "company_profile", "wps_establishment_id"}, {29, "company_profile", "wps_bank_code"},
        {30, "company_profile", "allow_negative_stock"},
        {31, "employees", "eosb_brought_forward_minor"}, {31, "fixed_assets", "depreciation_brought_forward_minor"},
        {32, "operators", "failed_pin_attempts"}, {32, "operators", "locked_until"},
        {33, "stock_opening_layers"},
        {34, "order_fulfilments"}, {34, "brought_forward_bank_items"}, {34, "reconciled_bank_lines", "occurrence"},
        {35, "zatca_invoice_counter", "environment"}, {35, "recurring_voucher_templates", "anchor_day"},
        {35, "zatca_invoices", "environment"},
    };
    return list;
}

// Unlike `arrivalOf`, the lookup here has no default: `write` reads it with `at`, which throws for
// an index that is not listed. An index's version must not be lower than that of its table or of
// the columns it covers, since SQLite cannot index what does not exist.
inline const std::map<QString, int>& indexArrivals() {
    static const std::map<QString, int> list = {
        {"idx_vouchers_status_date", 22}, {"idx_voucher_entries_voucher", 22}, {"idx_voucher_entries_ledger", 22},
        {"idx_bill_references_ledger", 22}, {"idx_bill_allocations_bill", 22}, {"idx_bill_allocations_voucher", 22},
        {"idx_voucher_inventory_lines_voucher", 22}, {"idx_voucher_inventory_lines_item", 22},
        {"idx_physical_stock_count_lines_item", 25}, {"idx_bom_components_bom", 26},
        {"idx_production_run_components_run", 26}, {"idx_production_run_components_item", 26},
        {"idx_stock_opening_layers_item", 33},
    };
    return list;
}

// 1 for what every file has had.
inline int arrivalOf(const QString& table, const QString& column = {}) {
    for (const Arrival& a : arrivals()) {
        // With no column given, only whole-table entries match, so the later columns of
        // `approval_thresholds` do not hide the 7 of the table itself.
        if (table == QLatin1String(a.table) && (column.isEmpty() ? a.column == nullptr : column == QLatin1String(a.column))) {
            return a.version;
        }
    }
    // A name missing from the list also ends here, so a new column that nobody entered would
    // appear in every old file. A column that came with its table gets 1 too, which does no harm
    // because `write` skips the table first.
    return 1;
}

// The pieces between the outer parentheses of a create statement: column definitions and table
// constraints, split at the commas that stand outside any parentheses.
inline QStringList definitionPieces(const QString& createSql) {
    const auto open = createSql.indexOf(u'(');
    const auto close = createSql.lastIndexOf(u')');
    QStringList pieces;
    QString current;
    int depth = 0;
    for (auto i = open + 1; i < close; ++i) {
        const QChar ch = createSql[i];
        if (ch == u'(') ++depth;
        if (ch == u')') --depth;
        // Depth is updated before this test, so in `"a" INTEGER CHECK ("a" IN (0, 1)), "b" TEXT`
        // the comma between 0 and 1 is met at depth 2 and kept, and only the one before `"b"`
        // splits.
        if (ch == u',' && depth == 0) {
            pieces << current.trimmed();
            current.clear();
            continue;
        }
        current += ch;
    }
    // No comma follows the last definition, so it is added after the loop.
    if (!current.trimmed().isEmpty()) pieces << current.trimmed();
    return pieces;
}

// Gives `role` for `"role" TEXT`, and an empty string for a piece that opens with a keyword, which
// is how `oldCreateStatement` tells a constraint from a column.
inline QString quotedName(const QString& piece) {
    return piece.startsWith(u'"') ? piece.section(u'"', 1, 1) : QString();
}

// The create statement of `table` as a file at `version` had it.
inline QString oldCreateStatement(const QString& table, const QString& currentSql, int version) {
    QStringList kept;
    for (const QString& piece : definitionPieces(currentSql)) {
        const QString column = quotedName(piece);
        if (!column.isEmpty()) {
            if (arrivalOf(table, column) > version) continue;
            kept << piece;
            // Before its link table existed, a reconciled line named its one voucher itself.
            if (table == QLatin1String("reconciled_bank_lines") && column == QLatin1String("ledger_id") && version < 21) {
                // Applies to versions 15 to 20, as the table itself arrived at 15. Added right
                // after `ledger_id`, it stays ahead of the table constraints, where SQL wants
                // every column.
                kept << QStringLiteral(R"("voucher_id" INTEGER NULL REFERENCES vouchers (id))");
            }
            continue;
        }
        // A table constraint over a column the file did not have yet did not exist either.
        bool current = true;
        // Splitting `("ledger_id", "occurrence")` at the quotes leaves the names and the
        // punctuation between them; the letter test passes over the punctuation. `front` needs a
        // non-empty string, hence `SkipEmptyParts`. As `occurrence` arrived at 34, a file at 33
        // would lose this constraint whole.
        for (const QString& name : piece.mid(piece.indexOf(u'(')).split(u'"', Qt::SkipEmptyParts)) {
            if (name.front().isLetter() && arrivalOf(table, name) > version) current = false;
        }
        if (current) kept << piece;
    }
    // Both values go into one `arg` call, so a percent sign within a definition is not taken for a
    // placeholder.
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, kept.join(QStringLiteral(", ")));
}

// Writes an empty company file at `version` (1 to 34) to `path`.
inline void write(const QString& path, int version) {
    // SQLite creates a missing file but not its folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SqliteConnection connection;
    connection.open(path);
    connection.begin(true);
    for (const SchemaEntity& entity : AppDatabase::allSchemaEntities()) {
        switch (entity.kind) {
        case SchemaEntity::Kind::table:
            // Leaves the switch, not the loop: the next entity follows.
            if (arrivalOf(entity.name) > version) break;
            connection.execute(oldCreateStatement(entity.name, entity.sql, version));
            break;
        case SchemaEntity::Kind::trigger:
            // The posted-voucher guards are as old as the vouchers themselves.
            connection.execute(entity.sql);
            break;
        case SchemaEntity::Kind::index:
            if (indexArrivals().at(entity.name) <= version) connection.execute(entity.sql);
            break;
        }
    }
    // Set before the commit, so the layout and its version number reach the file together.
    connection.setUserVersion(version);
    connection.commit();
    connection.close();
}

// Runs statements on a file through a connection of its own, as an earlier program would.
inline void execute(const QString& path, const QStringList& statements) {
    SqliteConnection connection;
    connection.open(path);
    connection.begin(true);
    // Run in the order given, so a row that others refer to should come first.
    for (const QString& sql : statements) connection.execute(sql);
    connection.commit();
    connection.close();
}

}  // namespace old_company_file
