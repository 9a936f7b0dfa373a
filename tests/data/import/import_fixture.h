#pragma once

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/import/data_import_service.h"
#include "data/import/import_workbook.h"
#include "data/repositories/fiscal_period.h"
#include "support/test_company.h"

#include <QDate>
#include <QStringList>

#include <initializer_list>
#include <vector>

// One sheet of a workbook as a test writes it: the column keys, then the data rows, numbered from
// row 2 as under a header in row 1. An empty text leaves the cell out.
struct SheetRows {
    ImportSheet sheet;
    QStringList keys;
    std::vector<QStringList> rows;
};

inline ImportWorkbook workbookOf(std::initializer_list<SheetRows> sheets) {
    std::map<ImportSheet, std::vector<ImportRow>> rowsBySheet;
    for (const SheetRows& sheet : sheets) {
        int number = 1;
        for (const QStringList& cells : sheet.rows) {
            ImportRow row{++number, {}};
            for (int i = 0; i < cells.size() && i < sheet.keys.size(); ++i) {
                if (!cells[i].isEmpty()) row.values.insert(sheet.keys[i], cells[i]);
            }
            rowsBySheet[sheet.sheet].push_back(row);
        }
    }
    return ImportWorkbook(rowsBySheet, {});
}

// A fresh company as the company gateway makes it: the base currency SAR with two decimals and
// the five system groups, plus one operator of each role. The open year is 2026.
class ImportCompany {
public:
    ImportCompany() {
        seedDefaultChartOfAccountsIfEmpty(db(), 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        baseCurrency = db().currencies().selectOne()->id;
        owner = operatorWith("Owner", OperatorRole::owner);
        manager = operatorWith("Manager", OperatorRole::manager);
        accountant = operatorWith("Accountant", OperatorRole::accountant);
        viewer = operatorWith("Viewer", OperatorRole::viewer);
    }

    AppDatabase& db() { return company_.db(); }
    TestCompany& company() { return company_; }

    static FiscalPeriod year2026() {
        return FiscalPeriod{QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(0, 0))};
    }
    DataImportService service() { return DataImportService(db(), year2026(), [] { return QDateTime(QDate(2026, 6, 1), QTime(9, 0)); }); }
    ImportPlan plan(const ImportWorkbook& workbook) { return service().plan(workbook); }

    std::int64_t operatorWith(const char* name, OperatorRole role, bool active = true) {
        auto holder = OperatorsCompanion::insert(QString::fromUtf8(name), QStringLiteral("hash"), QStringLiteral("salt"));
        holder.role = role;
        holder.isActive = active;
        return db().operators().insert(holder);
    }

    std::int64_t groupId(const QString& name) {
        return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    }

    std::int64_t count(const char* table) {
        return db().customSelect(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).front().at(0).integer();
    }

    std::int64_t baseCurrency = 0;
    std::int64_t owner = 0, manager = 0, accountant = 0, viewer = 0;

private:
    TestCompany company_;
};

// A problem as the tests name it: code, sheet, row, column and arguments.
inline ImportProblem problemOf(ImportProblemCode code, std::optional<ImportSheet> sheet, std::optional<int> row,
                               std::optional<QString> column = std::nullopt, QMap<QString, QString> arguments = {}) {
    return ImportProblem{sheet, row, std::move(column), code, std::move(arguments)};
}

inline void PrintTo(const ImportProblem& problem, std::ostream* os) { *os << problem.toString().toStdString(); }
