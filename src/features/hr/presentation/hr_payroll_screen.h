#pragma once

#include "features/hr/presentation/hr_context.h"

#include <QWidget>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The HR and payroll area: the employee register, payroll runs with their payslips and wages
// files, and the end-of-service figures with their accruals. One section shows at a time; leaving
// a section drops what was typed in it. Every change goes through the HR repositories of the
// company's scope, which its access guard gates.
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

    HrContext hr_;
    Section section_ = Section::employees;
    StyledLabel* title_;
    QPushButton* segments_[3];
    QVBoxLayout* body_;
    QWidget* current_ = nullptr;
};
