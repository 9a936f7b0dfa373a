/*
 * Declares the widgets that take a payroll run from its form to its results: one gathers the
 * period, ledgers and employees and lists runs, one shows a run's lines, and one saves its wages
 * file. All three keep a reference to the same HrContext, which must therefore outlive them. The
 * section and the run lines hold their data in WatchedValue members, while form input stays in the
 * section's own fields. The section's form pointers start null, so callers check isReady() before
 * using the field accessors.
 */
#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/employees_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/db/tables/payroll_run_lines_table.h"
#include "data/hr/payroll_repository.h"
#include "features/hr/presentation/hr_context.h"

#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class ChoiceBox;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// Saves one run's bank wages file where the user picks.
class WagesFileButton : public QWidget {
public:
    WagesFileButton(HrContext& hr, PayrollRun run, Currency currency, QWidget* parent);
    QPushButton* button() const { return button_; }

protected:
    bool event(QEvent* event) override;

private:
    void save();
    void setSaving(bool saving);

    HrContext& hr_;
    // Run and currency are held by value, so the button does not depend on the caller's objects
    // staying alive.
    PayrollRun run_;
    Currency currency_;
    bool saving_ = false;
    QPushButton* button_;
};

// The lines of one open run, each with its net pay and payslip; they follow the books.
class RunLines : public QWidget {
public:
    RunLines(HrContext& hr, PayrollRun run, Currency currency, QWidget* parent);

private:
    void showLines();

    HrContext& hr_;
    PayrollRun run_;
    Currency currency_;
    // Lines and employees travel as one pair, so a line can be matched to its employee by id.
    // payslipTable accepts a missing employee: a line with employeeId 7 and no match is titled
    // with "#7" in place of the name.
    WatchedValue<std::pair<std::vector<PayrollRunLine>, std::vector<Employee>>> data_;
    QVBoxLayout* list_;
};

// Runs payroll for a period and lists the runs made so far.
class PayrollSection : public QWidget {
public:
    PayrollSection(HrContext& hr, QWidget* parent);

    QLineEdit* labelField() const { return label_; }
    QDateEdit* startField() const { return start_; }
    QDateEdit* endField() const { return end_; }
    // The index must be 0 to 4, the bounds of pickers_; it is not checked here.
    ChoiceBox* ledgerPicker(int index) const { return pickers_[index]; }
    QCheckBox* includeBox(std::int64_t employeeId) const;
    QLineEdit* deductionField(std::int64_t employeeId) const;
    QPushButton* runButton() const { return run_; }
    QString message() const { return message_; }
    bool isReady() const { return form_ != nullptr; }

protected:
    bool event(QEvent* event) override;

private:
    void resolve();
    void buildForm();
    void showEmployees();
    void showLedgers();
    void showRuns();
    void retranslate();
    void runPayroll();
    void setRunning(bool running);
    void setMessage(const QString& text);
    // An empty result keeps "nothing picked" apart from every possible id, 0 included.
    std::optional<std::int64_t> pickedLedger(int index) const;

    HrContext& hr_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<Employee>> employees_;
    WatchedValue<std::vector<PayrollRunListItem>> runs_;
    std::optional<Currency> base_;
    std::vector<std::int64_t> ticked_;
    // Keyed by employee id. The map does not own the fields, so an entry must go when its widget
    // is destroyed, or it dangles.
    std::map<std::int64_t, QLineEdit*> deductions_;
    // Holds one id at most, so a second run cannot be recorded as open beside the first.
    std::optional<std::int64_t> openRunId_;
    bool running_ = false;
    QString message_;

    // Has no default, unlike the pointers below, so the constructor must set it before anything
    // reads it.
    QVBoxLayout* layout_;
    QWidget* status_ = nullptr;
    QWidget* form_ = nullptr;
    QLineEdit* label_ = nullptr;
    QDateEdit* start_ = nullptr;
    QDateEdit* end_ = nullptr;
    ChoiceBox* pickers_[5] = {};
    QWidget* pickerBoxes_[5] = {};
    StyledLabel* employeesHeading_ = nullptr;
    QVBoxLayout* employeeList_ = nullptr;
    StyledLabel* messageLabel_ = nullptr;
    QPushButton* run_ = nullptr;
    StyledLabel* runsHeading_ = nullptr;
    QVBoxLayout* runList_ = nullptr;
    QWidget* labelBox_ = nullptr;
    QWidget* startBox_ = nullptr;
    QWidget* endBox_ = nullptr;
};
