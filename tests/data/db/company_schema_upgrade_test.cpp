/*
 * Opens company files of older layouts and checks that they reach the current layout with their
 * rows carried over, and that a refused or failed upgrade leaves the old file behind.
 * OldCompanyFile writes a file at a chosen version and adds rows to it; the first statement sent
 * through its database then opens the file and runs the upgrade. The result is compared with the
 * schema of a newly made company before single rows are looked at. Where a file has to be seen as
 * it lies on disk, the tests use a raw SqliteConnection or a digest of its bytes, since
 * AppDatabase would upgrade it first.
 */
#include "data/db/books_year.h"
#include "data/db/posted_voucher_guards.h"
#include "data/db/report_indexes.h"
#include "data/db/sql/sql_errors.h"
#include "support/old_company_file.h"
#include "support/test_company.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

using old_company_file::execute;

// Hashes every byte of the file, so a write that changes no row, such as a new version number in
// the header, still shows. A file that cannot be opened gives an empty array instead of a 32-byte
// digest.
QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Each row becomes its values joined by a bar, with NULL written out, as in "2|NULL". The rows are
// sorted as text and not as numbers, so "10|x" comes before "9|x"; an expected list has to be
// written in that order.
QStringList sortedRows(Database& db, const QString& sql, const SqlParams& params = {}) {
    QStringList rows;
    for (const ResultRow& row : db.customSelect(sql, params)) {
        QStringList values;
        for (const SqlValue& value : row.values()) values << value.debugText();
        rows << values.join(u'|');
    }
    rows.sort();
    return rows;
}

// Every object of the file as something comparable across files whose columns were added in a
// different order: a table by its column definitions and table constraints (as a set), its columns
// as SQLite reports them, its keys and references; an index or trigger by its stored text.
std::map<QString, QString> schemaOf(Database& db) {
    std::map<QString, QString> objects;
    // The underscore is a wildcard in LIKE, so it is escaped to match only names that really begin
    // with sqlite_. Those are SQLite's own objects, among them the automatic indexes behind UNIQUE
    // and PRIMARY KEY, which have no stored text to compare; the key list below covers them
    // instead.
    for (const ResultRow& row : db.customSelect(
             "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")) {
        const QString type = row.at(0).text();
        const QString name = row.at(1).text();
        if (type != QLatin1String("table")) {
            objects[type + u' ' + name] = row.at(2).text();
            continue;
        }
        QStringList definitions = old_company_file::definitionPieces(row.at(2).text());
        definitions.sort();
        QStringList keys;
        // This list includes the automatic indexes skipped above. Their names carry a running
        // number, so the name serves only to look up the columns and stays out of the text: a
        // UNIQUE constraint over a and b becomes "1 u (a,b)" whatever its index is called.
        for (const ResultRow& index : db.customSelect("SELECT \"unique\", origin, name FROM pragma_index_list(?)", {name})) {
            QStringList columns;
            // The columns keep their order within the index, because a key over (a,b) is not the
            // same as one over (b,a). Only the finished key texts are sorted.
            for (const ResultRow& column : db.customSelect("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {index.at(2)})) {
                columns << column.at(0).text();
            }
            keys << QStringLiteral("%1 %2 (%3)").arg(index.at(0).debugText(), index.at(1).text(), columns.join(u','));
        }
        keys.sort();
        // The position of a column is left out of the query, since a column added by an upgrade
        // stands at the end while a new file may have it in the middle. Type, NOT NULL, default
        // and primary key must still agree.
        objects[QStringLiteral("table ") + name] =
            definitions.join(u'\n') + QStringLiteral("\n-- columns\n") +
            sortedRows(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {name})
                .join(u'\n') +
            QStringLiteral("\n-- keys\n") + keys.join(u'\n') + QStringLiteral("\n-- references\n") +
            sortedRows(db, "SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?)", {name})
                .join(u'\n');
    }
    return objects;
}

// The reference schema is built once, at the first call, and kept for the whole run, as it is
// needed again for each upgraded file. The company it is read from goes away when the lambda
// returns; only the texts stay.
const std::map<QString, QString>& freshSchema() {
    static const std::map<QString, QString> schema = [] {
        TestCompany fresh;
        return schemaOf(fresh.db());
    }();
    return schema;
}

// The version query comes first and is often the first statement on the database, so it is also
// what sets off the upgrade. The two loops look in both directions: the first finds objects that
// are missing or differ, the second finds objects a new file does not have. None of the checks
// stops the test, so one run reports all differences. The version number is written out here, so a
// new schema version means changing it.
void expectCurrentLayout(Database& db) {
    EXPECT_EQ(db.customSelect("PRAGMA user_version").at(0).at(0).integer(), 35);
    const auto upgraded = schemaOf(db);
    for (const auto& [name, text] : freshSchema()) {
        const auto found = upgraded.find(name);
        if (found == upgraded.end()) {
            ADD_FAILURE() << "missing " << name.toStdString();
        } else {
            EXPECT_EQ(found->second.toStdString(), text.toStdString()) << name.toStdString();
        }
    }
    for (const auto& [name, text] : upgraded) {
        EXPECT_TRUE(freshSchema().count(name)) << "left over: " << name.toStdString();
    }
}

// A company file written at `version` by an earlier program, opened by this one.
class OldCompanyFile {
public:
    // The old file is put in place before any statement goes through company_, which opens its
    // file only at the first one. The rows are inserted into the old layout, so they may name only
    // tables and columns that the given version already had.
    explicit OldCompanyFile(int version, const QStringList& rows = {}) {
        old_company_file::write(company_.filePath(), version);
        if (!rows.isEmpty()) execute(company_.filePath(), rows);
    }

    AppDatabase& db() { return company_.db(); }
    QString path() const { return company_.filePath(); }
    void reopen(bool readOnly = false) { company_.reopen(readOnly); }

    // Reads the version over a raw connection, because asking through db() would start the upgrade
    // and change the number being asked for.
    int storedVersion() {
        SqliteConnection raw;
        raw.open(path());
        const int version = raw.userVersion();
        raw.close();
        return version;
    }

private:
    TestCompany company_;
};

TEST(CompanySchemaUpgradeTest, EveryEarlierVersionEndsWithTheLayoutOfANewFile) {
    // Each round starts from an empty file of one version and runs all the steps from there to the
    // current one. The upper bound is the version before the current one and has to grow with it.
    for (int version = 1; version <= 34; ++version) {
        SCOPED_TRACE(version);
        OldCompanyFile file(version);
        expectCurrentLayout(file.db());
    }
}

TEST(CompanySchemaUpgradeTest, ReconciledLinesOfVersion15To20GiveTheirVoucherToTheLinkTable) {
    OldCompanyFile file(20, {
        "INSERT INTO reconciled_bank_lines (id, ledger_id, voucher_id, statement_date, statement_description, "
        "statement_amount_minor, decision, reviewed_by_operator_id, reviewed_at) VALUES "
        "(4, 11, 70, 1700000000, 'Transfer in', 1500, 'accepted', 1, 1700000100), "
        "(5, 11, NULL, 1700000200, 'Bank charge', -300, 'rejected', 1, 1700000300), "
        "(9, 12, 71, 1700000400, 'Cheque 12', -250, 'accepted', 2, 1700000500)",
    });
    expectCurrentLayout(file.db());

    EXPECT_EQ(sortedRows(file.db(), "SELECT reconciled_bank_line_id, voucher_id, applied_amount_minor FROM reconciled_bank_line_vouchers"),
              (QStringList{"4|70|1500", "9|71|-250"}));
    const auto lines = file.db().reconciledBankLines().select("ORDER BY id");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].id, 4);
    EXPECT_EQ(lines[0].statementDescription, "Transfer in");
    EXPECT_EQ(lines[0].statementAmountMinor, 1500);
    EXPECT_EQ(lines[0].reviewedAt.toSecsSinceEpoch(), 1700000100);
    EXPECT_EQ(lines[1].decision, ReconciliationDecision::rejected);
    EXPECT_EQ(lines[2].id, 9);
    EXPECT_EQ(lines[2].reviewedByOperatorId, 2);
    // The old rows had no occurrence to carry over, so each must come out as the first one.
    for (const auto& line : lines) EXPECT_EQ(line.occurrence, 1);
    // The next line continues after the highest id the old table had handed out.
    EXPECT_EQ(file.db().customInsert("INSERT INTO reconciled_bank_lines (ledger_id, statement_date, statement_description, "
                                     "statement_amount_minor, decision, reviewed_by_operator_id) VALUES (11, 1, 'x', 1, 'accepted', 1)"),
              10);
}

TEST(CompanySchemaUpgradeTest, TablesCreatedDuringTheUpgradeHoldNothingToMove) {
    // The stock item is the only row, so nothing may turn up in the reconciliation tables. The
    // step that moves vouchers into the link table must cope with a source table that the same
    // upgrade has only just made and that is still empty.
    OldCompanyFile file(14, {"INSERT INTO stock_items (id, name, unit_id, opening_qty_minor) VALUES (1, 'Cement', 1, 0)"});
    expectCurrentLayout(file.db());
    EXPECT_TRUE(file.db().reconciledBankLines().select().empty());
    EXPECT_TRUE(file.db().reconciledBankLineVouchers().select().empty());
}

TEST(CompanySchemaUpgradeTest, OperatorsAndApprovalsOfVersions6And7) {
    const QString operatorRow =
        "INSERT INTO operators (id, name, pin_hash, pin_salt) VALUES (3, 'Huda', 'hash', 'salt')";
    {
        OldCompanyFile file(6, {operatorRow});
        expectCurrentLayout(file.db());
        const Operator op = file.db().operators().selectSingle("WHERE id = 3");
        EXPECT_EQ(op.role, OperatorRole::owner) << "earlier operators become owners";
        EXPECT_EQ(op.failedPinAttempts, 0);
        EXPECT_FALSE(op.lockedUntil.has_value());
    }
    // A version 7 file can hold an approval threshold as well. The tier count of 2 must be kept,
    // while the approver role, for which the old row has no value, stays unset instead of being
    // given a default.
    OldCompanyFile file(7, {operatorRow,
                            "INSERT INTO approval_thresholds (id, voucher_type, threshold_amount_minor, required_tier_count) "
                            "VALUES (1, 'payment', 100000, 2)"});
    expectCurrentLayout(file.db());
    EXPECT_EQ(file.db().operators().selectSingle("WHERE id = 3").role, OperatorRole::owner);
    const auto thresholds = file.db().approvalThresholds().select();
    ASSERT_EQ(thresholds.size(), 1u);
    EXPECT_FALSE(thresholds[0].minimumApproverRole.has_value());
    EXPECT_EQ(thresholds[0].requiredTierCount, 2);
}

TEST(CompanySchemaUpgradeTest, OpeningStockOfOlderFilesGoesToTheFirstLocation) {
    const QString items =
        "INSERT INTO stock_items (id, name, unit_id, opening_qty_minor) VALUES (1, 'Cement', 1, 40), (2, 'Sand', 1, 0), "
        "(3, 'Lime', 1, -5)";
    {
        // Location 3 is expected although 7 is inserted before it, so insertion order does not
        // decide. Items 1 and 3 have opening stock, 40 and -5, and both get the location: a
        // negative quantity counts as stock too. Item 2 has zero and stays without one.
        OldCompanyFile file(24, {"INSERT INTO godowns (id, name) VALUES (7, 'Yard'), (3, 'Main')", items});
        expectCurrentLayout(file.db());
        EXPECT_EQ(sortedRows(file.db(), "SELECT id, opening_godown_id FROM stock_items"),
                  (QStringList{"1|3", "2|NULL", "3|3"}));
    }
    {
        OldCompanyFile file(20, {items});
        expectCurrentLayout(file.db());
        EXPECT_EQ(sortedRows(file.db(), "SELECT id, opening_godown_id FROM stock_items"),
                  (QStringList{"1|NULL", "2|NULL", "3|NULL"}))
            << "without a location the opening stock belongs to none";
    }
    // From version 25 on, items already had their opening location chosen; the upgrade leaves them.
    OldCompanyFile file(25, {"INSERT INTO godowns (id, name) VALUES (3, 'Main')", items});
    expectCurrentLayout(file.db());
    EXPECT_EQ(sortedRows(file.db(), "SELECT id, opening_godown_id FROM stock_items"),
              (QStringList{"1|NULL", "2|NULL", "3|NULL"}));
}

TEST(CompanySchemaUpgradeTest, BooksWithStockLinesKeepAllowingNegativeStock) {
    const QString stockLine =
        "INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, rate_minor, amount_minor) "
        "VALUES (1, 1, 1, 1000, 250, 250)";
    const QString profile = "INSERT INTO company_profile (id, legal_name) VALUES (2, 'Kelvaro Trading')";
    struct Case {
        const char* name;
        QStringList rows;
        QStringList expected;
    };
    // A stock line in the old books turns the permission on, and without one it is 0. If there are
    // stock lines but no profile to hold the permission, the upgrade has to add a row, which gets
    // id 1, no name and country SA. With neither, no profile may appear. The existing profile has
    // id 2, so the upgrade cannot pass by assuming that the row is number 1.
    const Case cases[] = {
        {"stock lines, no profile", {stockLine}, {"1|NULL|SA|1"}},
        {"stock lines and a profile", {stockLine, profile}, {"2|Kelvaro Trading|SA|1"}},
        {"a profile, no stock line", {profile}, {"2|Kelvaro Trading|SA|0"}},
        {"neither", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OldCompanyFile file(29, c.rows);
        expectCurrentLayout(file.db());
        EXPECT_EQ(sortedRows(file.db(), "SELECT id, legal_name, country_code, allow_negative_stock FROM company_profile"),
                  c.expected);
    }
}

TEST(CompanySchemaUpgradeTest, PayrollRecordsOfVersion26TakeTheirDefaults) {
    OldCompanyFile file(26, {
        "INSERT INTO employees (id, name, position, base_salary_minor, join_date) VALUES (1, 'Omar', 'Driver', 400000, 1600000000)",
        "INSERT INTO payroll_runs (id, period_label, period_start, period_end, created_by_operator_id) "
        "VALUES (1, 'November', 1700000000, 1702000000, 1)",
        "INSERT INTO payroll_run_lines (id, payroll_run_id, employee_id, base_salary_minor, commission_minor, gross_pay_minor) "
        "VALUES (1, 1, 1, 400000, 0, 400000)",
    });
    expectCurrentLayout(file.db());
    const Employee employee = file.db().employees().selectSingle("WHERE id = 1");
    EXPECT_EQ(employee.baseSalaryMinor, 400000);
    // Added amounts start at zero so that sums over old records keep their value. Facts that the
    // old file never held, such as the national id or the net pay of a finished run, stay unset,
    // which keeps "not known" apart from a real zero.
    EXPECT_EQ(employee.housingAllowanceMinor, 0);
    EXPECT_FALSE(employee.housingInKind);
    EXPECT_EQ(employee.otherAllowancesMinor, 0);
    EXPECT_EQ(employee.eosbBroughtForwardMinor, 0);
    EXPECT_FALSE(employee.gosiCategory.has_value());
    EXPECT_FALSE(employee.nationalId.has_value());
    const PayrollRunLine line = file.db().payrollRunLines().selectSingle("WHERE id = 1");
    EXPECT_EQ(line.grossPayMinor, 400000);
    EXPECT_EQ(line.gosiEmployeeMinor, 0);
    EXPECT_FALSE(line.netPayMinor.has_value());
}

TEST(CompanySchemaUpgradeTest, InvoicesOfVersion34FormTheUnrecordedChain) {
    OldCompanyFile file(34, {
        "INSERT INTO zatca_invoices (id, voucher_id, icv, invoice_uuid, previous_invoice_hash, invoice_hash, ubl_xml, "
        "clearance_status, generated_at) VALUES (5, 20, 1, 'u-1', 'h0', 'h1', '<Invoice/>', 'reported', 1700000000), "
        "(6, 21, 2, 'u-2', 'h1', 'h2', '<Invoice/>', 'cleared', 1700000100)",
        "INSERT INTO zatca_invoice_counter (id, last_icv, last_invoice_hash) VALUES (1, 2, 'h2')",
        "INSERT INTO recurring_voucher_templates (id, name, voucher_type, frequency, next_due_date) "
        "VALUES (1, 'Rent', 'payment', 'monthly', 1700000000)",
    });
    expectCurrentLayout(file.db());
    const auto invoices = file.db().zatcaInvoices().select("ORDER BY id");
    ASSERT_EQ(invoices.size(), 2u);
    EXPECT_EQ(invoices[0].id, 5);
    // Both invoices get the same environment, so they still form one chain: the second keeps "h1"
    // as its previous hash, which is the hash of the first. Ids, status and time must come through
    // the rebuild of the table unchanged.
    EXPECT_EQ(invoices[0].environment, "unrecorded");
    EXPECT_EQ(invoices[1].environment, "unrecorded");
    EXPECT_EQ(invoices[1].previousInvoiceHash, "h1");
    EXPECT_EQ(invoices[1].clearanceStatus, ZatcaClearanceStatus::cleared);
    EXPECT_EQ(invoices[1].generatedAt.toSecsSinceEpoch(), 1700000100);
    // The counter is treated differently from the invoices: its environment stays unset instead of
    // becoming "unrecorded".
    EXPECT_FALSE(file.db().zatcaInvoiceCounter().selectSingle("WHERE id = 1").environment.has_value());
    EXPECT_FALSE(file.db().recurringVoucherTemplates().selectSingle("WHERE id = 1").anchorDay.has_value());
}

TEST(CompanySchemaUpgradeTest, AnUpgradedFilePassesSqlitesOwnIntegrityCheck) {
    OldCompanyFile file(6, {
        "INSERT INTO stock_items (id, name, unit_id, opening_qty_minor) VALUES (1, 'Cement', 1, 40)",
        "INSERT INTO zatca_invoices (id, voucher_id, icv, invoice_uuid, previous_invoice_hash, invoice_hash, ubl_xml, "
        "clearance_status) VALUES (1, 1, 1, 'u-1', 'h0', 'h1', '<Invoice/>', 'reported')",
    });
    expectCurrentLayout(file.db());
    // The connection is closed first, so that the separate program reads a finished file that
    // nobody else holds open.
    file.db().close();

    QProcess sqlite;
    // The sqlite3 program has to be on the search path. Its three statements print one line each,
    // which gives the three expected texts; the last one also shows that a program other than this
    // one can read the rebuilt invoice table.
    sqlite.start("sqlite3", {file.path(), "PRAGMA integrity_check; PRAGMA user_version; SELECT environment FROM zatca_invoices;"});
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"ok", "35", "unrecorded"}));
}

TEST(CompanySchemaUpgradeTest, AnOlderFileOpenedReadOnlyIsRefusedAndStaysAsItWas) {
    for (const int version : {6, 20, 34}) {
        SCOPED_TRACE(version);
        OldCompanyFile file(version, {"INSERT INTO stock_items (id, name, unit_id, opening_qty_minor) VALUES (1, 'Cement', 1, 40)"});
        // The digest has to be taken before any statement runs through db(), since the file is
        // still in its old layout only until then.
        const QByteArray before = fileDigest(file.path());
        // Reopening alone does not fail. The error comes with the first statement, when the
        // upgrade tries to write to a connection that may only read.
        file.reopen(true);
        try {
            file.db().stockItems().select();
            ADD_FAILURE() << "an older file was opened read-only";
        } catch (const SqliteException& error) {
            EXPECT_TRUE(error.message().contains("readonly database")) << error.message().toStdString();
        }
        // The database is closed before the bytes are compared, so that whatever closing might
        // write is part of the comparison.
        file.db().close();
        EXPECT_EQ(fileDigest(file.path()), before);

        file.reopen(false);
        EXPECT_EQ(file.db().stockItems().select().size(), 1u) << "a writable opening upgrades it";
        expectCurrentLayout(file.db());
    }
}

// A failure at any step, even after the rebuilt tables, leaves the whole file as it was; once the
// cause is gone the next opening runs every step again and completes.
TEST(CompanySchemaUpgradeTest, AnInterruptedUpgradeLeavesTheOldFileAndIsCompletedByTheNextOpening) {
    // The cause is put into the old file and makes a certain step fail, message is a piece of the
    // error that step must give, and remedy removes the cause from the old file before the second
    // attempt.
    struct Case {
        const char* name;
        QStringList cause;
        const char* message;
        QStringList remedy;
    };
    // In the first case both invoices have counter value 7, which the key of the rebuilt table
    // refuses. In the second, a stock line without a profile makes the upgrade insert a profile
    // row, and the trigger rejects exactly that insert. The remedy must also remove the trigger,
    // or the layout check would report it as left over.
    const Case cases[] = {
        {"two old invoices share a counter value: the invoice rebuild breaks its key",
         {"INSERT INTO zatca_invoices (id, voucher_id, icv, invoice_uuid, previous_invoice_hash, invoice_hash, ubl_xml, "
          "clearance_status) VALUES (1, 1, 7, 'u-1', 'h0', 'h1', '<a/>', 'rejected'), (2, 2, 7, 'u-2', 'h0', 'h2', '<b/>', 'reported')"},
         "UNIQUE constraint failed",
         {"DELETE FROM zatca_invoices WHERE id = 1"}},
        {"the last step's insert is refused",
         {"INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, rate_minor, amount_minor) "
          "VALUES (1, 1, 1, 1000, 250, 250)",
          "CREATE TRIGGER refuse_profile BEFORE INSERT ON company_profile BEGIN SELECT RAISE (ABORT, 'disk unplugged'); END"},
         "disk unplugged",
         {"DROP TRIGGER refuse_profile"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases also get a reconciled line with a voucher. If the failed attempt left its
        // link behind, the second attempt would meet it again; the final check for the single row
        // "1|70|1500" would then fail.
        OldCompanyFile file(20, c.cause + QStringList{
            "INSERT INTO reconciled_bank_lines (id, ledger_id, voucher_id, statement_date, statement_description, "
            "statement_amount_minor, decision, reviewed_by_operator_id) VALUES (1, 11, 70, 1, 'Transfer in', 1500, 'accepted', 1)"});
        const auto before = [&] {
            SqliteConnection raw;
            raw.open(file.path());
            QStringList schema;
            for (const ResultRow& row : raw.query("SELECT type, name, sql FROM sqlite_master ORDER BY name")) {
                // Automatic indexes have NULL in the sql column, so this column goes through
                // debugText, which can show a NULL, while the other two are read as text.
                schema << row.at(0).text() + u' ' + row.at(1).text() + u' ' + row.at(2).debugText();
            }
            raw.close();
            return schema;
        };
        const QStringList oldSchema = before();
        try {
            file.db().stockItems().select();
            ADD_FAILURE() << "the upgrade went through";
        } catch (const SqliteException& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
        // The failed database lets go of the file before the raw connections read the version and
        // the schema, so they see what is really stored.
        file.db().close();
        EXPECT_EQ(file.storedVersion(), 20);
        EXPECT_EQ(before(), oldSchema);

        execute(file.path(), c.remedy);
        file.reopen();
        expectCurrentLayout(file.db());
        EXPECT_EQ(sortedRows(file.db(), "SELECT reconciled_bank_line_id, voucher_id, applied_amount_minor FROM reconciled_bank_line_vouchers"),
                  (QStringList{"1|70|1500"}))
            << "the link is moved once";
    }
}

}  // namespace

// A file of the current version written before the report indexes, the guards against replacing
// posted rows and the year's record existed gains them at its first writable opening, and nothing else changes: not the version, not any stored text, not a row. A
// read-only opening leaves the file as it is and still answers.
TEST(CompanySchemaUpgradeTest, ACurrentFileWithoutTheReportIndexesOrGuardsGainsThemAndNothingElse) {
    TestCompany company;
    old_company_file::write(company.filePath(), AppDatabase::kSchemaVersion);
    execute(company.filePath(), {
        "INSERT INTO currencies (id, iso_code, symbol) VALUES (1, 'SAR', 'SR')",
        "INSERT INTO ledger_groups (id, sync_uuid, name, nature_type) VALUES (1, 'g-1', 'Assets', 'asset')",
        "INSERT INTO ledgers (id, sync_uuid, name, group_id, currency_id) VALUES (1, 'l-1', 'Cash', 1, 1), (2, 'l-2', 'Bank', 1, 1)",
        "INSERT INTO vouchers (id, sync_uuid, voucher_type, voucher_number, voucher_date, status) "
        "VALUES (1, 'u-1', 'contra', 'CONTRA-1', 1735718400, 'posted')",
        "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (1, 1, 700, 1), (1, 2, -700, 1)",
    });
    // Gives the schema in order of creation, then the voucher entries, then the version, all in
    // one list. The last three rows are therefore two entries and one version; the insertions
    // further down count on that.
    const auto snapshot = [&] {
        SqliteConnection raw;
        raw.open(company.filePath());
        QStringList rows;
        for (const char* sql : {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid",
                                "SELECT * FROM voucher_entries ORDER BY id", "PRAGMA user_version"}) {
            for (const ResultRow& row : raw.query(QString::fromLatin1(sql))) {
                QStringList values;
                for (const SqlValue& value : row.values()) values << value.debugText();
                rows << values.join(u'|');
            }
        }
        raw.close();
        return rows;
    };
    const QStringList before = snapshot();
    // Makes sure the starting file really lacks the indexes and guards. Otherwise their presence
    // after the opening would prove nothing.
    for (const auto& added : {report_indexes::all(), posted_voucher_guards::all()}) {
        for (const SchemaEntity& entity : added) EXPECT_FALSE(before.join(u'\n').contains(entity.name)) << entity.name.toStdString();
    }

    company.reopen(true);
    const QByteArray digest = fileDigest(company.filePath());
    EXPECT_EQ(company.db().customSelect("SELECT SUM(amount_minor) FROM voucher_entries WHERE amount_minor > 0").at(0).at(0).integer(), 700);
    company.db().close();
    EXPECT_EQ(fileDigest(company.filePath()), digest) << "a read-only opening writes nothing";

    company.reopen(false);
    // Any statement will do here: the file is opened, and the missing objects are added, only when
    // the first one runs.
    company.db().customSelect("SELECT 1");
    company.db().close();
    QStringList expected = before;
    // The new indexes and guards come last, with their own stored texts; everything before them is as it was.
    for (const SchemaEntity& entity : report_indexes::all()) {
        // The snapshot also shows the table an object belongs to, which is taken from the word
        // after ON: "CREATE INDEX x ON voucher_entries (..." gives voucher_entries.
        const QString table = QRegularExpression(QStringLiteral(" ON (\\w+) ")).match(entity.sql).captured(1);
        // Inserting three places before the end puts the text after the last schema row and before
        // the two entries and the version. With 10 rows it lands at index 7 and the next one at 8,
        // so the list keeps the order of creation. Another voucher entry in the setup would change
        // the 3.
        expected.insert(expected.size() - 3, QStringLiteral("index|%1|%2|%3").arg(entity.name, table, entity.sql));
    }
    for (const SchemaEntity& entity : posted_voucher_guards::all()) {
        const QString table = QRegularExpression(QStringLiteral(" ON (\\w+) ")).match(entity.sql).captured(1);
        expected.insert(expected.size() - 3, QStringLiteral("trigger|%1|%2|%3").arg(entity.name, table, entity.sql));
    }
    // And the year's record, as SQLite keeps a table's text: without "IF NOT EXISTS" and the semicolon.
    const SchemaEntity& record = books_year::table();
    // For a table SQLite reports its own name as the table it belongs to, so the name is used
    // twice.
    expected.insert(expected.size() - 3, QStringLiteral("table|%1|%1|%2").arg(record.name, QString(record.sql).replace("IF NOT EXISTS ", "").chopped(1)));
    EXPECT_EQ(snapshot(), expected);
    // The expected snapshot takes its texts from report_indexes itself and would follow a changed
    // column list without complaint. The texts spelled out here pin the columns and their order,
    // and also the position of each index in the list.
    EXPECT_EQ(report_indexes::all().at(0).sql,
              "CREATE INDEX idx_voucher_entries_voucher_lines ON voucher_entries (voucher_id, ledger_id, amount_minor, cost_centre_id)");
    EXPECT_EQ(report_indexes::all().at(1).sql,
              "CREATE INDEX idx_voucher_entries_ledger_lines ON voucher_entries (ledger_id, vat_role, voucher_id, amount_minor)");
    EXPECT_EQ(report_indexes::all().at(2).sql,
              "CREATE INDEX idx_zatca_invoices_voucher_status ON zatca_invoices (voucher_id, clearance_status)");
    EXPECT_EQ(report_indexes::all().at(3).sql,
              "CREATE INDEX idx_voucher_entries_vat_lines ON voucher_entries "
              "(voucher_id, ledger_id, amount_minor, vat_role, vat_treatment, vat_rate_percent)");

    // A later opening finds them and writes nothing.
    const QByteArray settled = fileDigest(company.filePath());
    company.reopen(false);
    company.db().customSelect("SELECT 1");
    company.db().close();
    EXPECT_EQ(fileDigest(company.filePath()), settled);
}
