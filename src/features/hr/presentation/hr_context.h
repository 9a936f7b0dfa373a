#pragma once

#include "core/export/save_exported_file.h"
#include "core/widgets/report_export_toolbar.h"

#include <QString>

#include <cstdint>
#include <vector>

#include <exception>
#include <functional>
#include <optional>

class AppContext;
class ChoiceBox;
class CompanyScope;
class QDate;
class QDateEdit;
class QCheckBox;
class QLayout;
class StyledLabel;
struct Ledger;
class EmployeeRepository;
class HrLookups;
class PayrollRepository;
class QWidget;

// What every section of the HR screen works with: the open books, the HR repositories of the
// company's scope, and the two ways out to the user's files (the save-as dialog, the report
// exports).
struct HrContext {
    AppContext& app;
    CompanyScope& scope;
    EmployeeRepository& employees;
    PayrollRepository& payroll;
    HrLookups& lookups;
    SaveAsDialog saveAs;
    // Empty while no report export is wired: the payslip then shows no export toolbar.
    std::optional<ReportExportToolbar::Exports> payslipExports;
};

namespace hr_ui {
// The one sentence for an error the section does not word itself.
QString errorSentence(const QWidget* widget, std::exception_ptr error);
// A danger-coloured message line, hidden while empty.
void showMessage(QWidget* label, const QString& text);
// The window's snack bar.
void snack(const QWidget* widget, const QString& text);
// Empties a layout; its widgets go once the handler that asked for it has returned.
void clearLayout(QLayout* layout);
// Every ledger by name, valued by id, keeping the choice made while the ledger still exists.
void fillLedgerPicker(ChoiceBox* picker, const std::vector<Ledger>& ledgers);
// Puts what a section shows before its three lists are in (currencies, then ledgers, then
// employees: the first failure, "No currencies configured yet", or a progress ring) in place of
// `status`; true once the section can show itself.
bool resolveSection(QWidget* section, QLayout* layout, QWidget*& status, std::exception_ptr firstError, bool hasNoBaseCurrency,
                    bool isLoaded);
// A journal held for approval, with its request number.
QString heldForApproval(const QWidget* widget, std::int64_t approvalRequestId);
// A date field for a day between 2000 and 2100, typed or picked, year first in both languages.
QDateEdit* dateField(const QDate& date, const QString& name, QWidget* parent);
// A check box whose text is a themed label beside it, so it reads in the dark theme too.
QWidget* labelledCheckBox(QCheckBox* box, StyledLabel* label, QWidget* parent);
// A button's look from the theme: "text", "outlined", or empty for the filled one.
void setVariant(QWidget* button, const char* variant);
// An amount that could not be read.
QString amountsNotNumbers(const QWidget* widget);
}  // namespace hr_ui
