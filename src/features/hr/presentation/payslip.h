#pragma once

#include "core/export/report_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/employees_table.h"
#include "data/db/tables/payroll_run_lines_table.h"
#include "data/db/tables/payroll_runs_table.h"
#include "features/hr/presentation/hr_context.h"

#include <QDialog>

#include <optional>

class AppLocalizations;

// One employee's payslip for a run as a table of items and amounts: earnings, gross, deductions
// (as negative amounts), what the employer paid to GOSI and the wage it was worked on, and the
// employee's current GOSI number and IBAN; net pay is the total.
ReportTable payslipTable(const AppLocalizations& l, const QString& companyName, const PayrollRun& run, const PayrollRunLine& line,
                         const std::optional<Employee>& employee, const Currency& currency);

class PayslipDialog : public QDialog {
public:
    PayslipDialog(HrContext& hr, PayrollRun run, PayrollRunLine line, std::optional<Employee> employee, Currency currency, QWidget* parent);

    const ReportTable& table() const { return table_; }

private:
    ReportTable table_;
};
