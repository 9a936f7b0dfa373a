#pragma once

#include "features/hr/presentation/hr_context.h"

#include <QWidget>

#include <memory>

class AppContext;
class CompanyScope;
class EmployeeRepository;
class HrLookups;
class PayrollRepository;
class QPushButton;
class QVBoxLayout;
class StyledLabel;
class VoucherRepository;

// The HR and payroll area: the employee register, payroll runs with their payslips and wages
// files, and the end-of-service figures with their accruals. One section shows at a time; leaving
// a section drops what was typed in it. Every change goes through the HR repositories, which the
// access guard gates.
class HrPayrollScreen : public QWidget {
    Q_OBJECT

public:
    enum class Section { employees, payroll, eosb };

    HrPayrollScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~HrPayrollScreen() override;

    Section section() const { return section_; }
    void showSection(Section section);
    QWidget* currentSection() const { return current_; }
    QPushButton* segmentButton(Section section) const;

    // Where a wages file is saved; the platform's dialog unless a test puts another in its place.
    void setSaveAsDialog(SaveAsDialog dialog);
    // The payslip's PDF, print and spreadsheet exports.
    void setPayslipExports(ReportExportToolbar::Exports exports);

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void rebuildSection();

    std::unique_ptr<VoucherRepository> vouchers_;
    std::unique_ptr<EmployeeRepository> employees_;
    std::unique_ptr<PayrollRepository> payroll_;
    std::unique_ptr<HrLookups> lookups_;
    HrContext hr_;
    Section section_ = Section::employees;
    StyledLabel* title_;
    QPushButton* segments_[3];
    QVBoxLayout* body_;
    QWidget* current_ = nullptr;
};
