#include "features/hr/presentation/payslip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/keyboard_scrolled_area.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "features/hr/presentation/hr_formats.h"
#include "l10n/app_localizations.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString isoDay(const QDateTime& value) { return value.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

ReportTable payslipTable(const AppLocalizations& l, const QString& companyName, const PayrollRun& run, const PayrollRunLine& line,
                         const std::optional<Employee>& employee, const Currency& currency) {
    const auto money = [&currency](const BigInt& amount) { return hr_formats::money(amount, currency); };
    const QString name = employee ? employee->name : QStringLiteral("#%1").arg(line.employeeId);
    ReportTable table;
    table.language = l.language();
    table.companyName = companyName;
    table.title = l.text("Payslip: ", "قسيمة الراتب: ") + name;
    table.periodText = run.periodLabel + QStringLiteral(" (") + isoDay(run.periodStart) + QStringLiteral(" – ") + isoDay(run.periodEnd) + u')';
    table.headers = {l.text("Item", "البند"), l.text("Amount", "المبلغ")};
    const auto add = [&](const QString& label, const BigInt& amount) { table.rows.push_back({label, money(amount)}); };
    add(l.text("Basic salary", "الراتب الأساسي"), line.baseSalaryMinor);
    if (line.housingMinor != 0) add(l.text("Housing allowance", "بدل السكن"), line.housingMinor);
    if (line.otherAllowancesMinor != 0) add(l.text("Other allowances", "بدلات أخرى"), line.otherAllowancesMinor);
    if (line.commissionMinor != 0) add(l.text("Commission", "العمولة"), line.commissionMinor);
    add(l.text("Gross pay", "إجمالي الأجر"), line.grossPayMinor);
    if (line.gosiEmployeeMinor != 0) add(l.text("GOSI, employee share", "التأمينات، حصة الموظف"), -line.gosiEmployeeMinor);
    if (line.otherDeductionsMinor != 0) add(l.text("Other deductions", "استقطاعات أخرى"), -line.otherDeductionsMinor);
    if (line.gosiEmployerMinor != 0) add(l.text("GOSI paid by the employer", "التأمينات المدفوعة من صاحب العمل"), line.gosiEmployerMinor);
    if (line.gosiBaseMinor != 0) add(l.text("GOSI contributory wage", "الأجر الخاضع للتأمينات"), line.gosiBaseMinor);
    if (employee && employee->gosiNumber) table.rows.push_back({l.text("GOSI number", "رقم الاشتراك في التأمينات"), *employee->gosiNumber});
    if (employee && employee->iban) table.rows.push_back({l.text("IBAN", "رقم الآيبان"), *employee->iban});
    table.totals = QStringList{l.text("Net pay", "صافي الأجر"), money(line.netPayMinor.value_or(line.grossPayMinor))};
    return table;
}

PayslipDialog::PayslipDialog(HrContext& hr, PayrollRun run, PayrollRunLine line, std::optional<Employee> employee, Currency currency,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("payslipDialog"));
    const AppLocalizations& l = AppLocalizations::require(parent);
    const QString company = hr.scope.state().companyName.value_or(QString());
    table_ = payslipTable(l, company, run, line, employee, currency);
    setWindowTitle(literal_text::windowTitle(table_.title));
    setLayoutDirection(parent->layoutDirection());

    // The payslip's rows are text alone: the keyboard scrolls them, and the ring that shows it lies
    // in the dialog's margin, outside the column the title and the rows share.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(layout->contentsMargins() - KeyboardScrolledArea::besideRing());
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(KeyboardScrolledArea::besideRing());
    heading->addWidget(new StyledLabel(table_.title, [](const AppTheme& t) { return t.textTheme().titleMedium; }, this));
    layout->addLayout(heading);
    auto* scroll = new KeyboardScrolledArea(this);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    // The dialog's own margin is the inset: the rows start where the title starts.
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StyledLabel(table_.periodText, TextStyles::labelMedium(), content));
    auto* grid = new QGridLayout;
    int r = 0;
    for (const QStringList& row : table_.rows) {
        grid->addWidget(new StyledLabel(row[0], TextStyles::body(), content), r, 0);
        auto* amount = new StyledLabel(row[1], TextStyles::body(), content);
        amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        grid->addWidget(amount, r++, 1);
    }
    grid->setColumnStretch(0, 1);
    column->addLayout(grid);
    auto* divider = new QFrame(content);
    divider->setProperty("divider", true);
    column->addWidget(divider);
    auto* totals = new QHBoxLayout;
    const auto titleSmall = [](const AppTheme& t) { return t.textTheme().titleSmall; };
    totals->addWidget(new StyledLabel((*table_.totals)[0], titleSmall, content), 1);
    totals->addWidget(new StyledLabel((*table_.totals)[1], titleSmall, content));
    column->addLayout(totals);
    if (!line.netPayMinor) {
        auto* note = new StyledLabel(l.text("Paid before deductions were recorded: net pay equals gross pay.",
                                            "دُفع قبل تسجيل الاستقطاعات: صافي الأجر يساوي الإجمالي."),
                                     TextStyles::labelMedium(), content);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (hr.payslipExports) {
        const ReportTable built = table_;
        column->addWidget(new ReportExportToolbar([built] { return built; }, *hr.payslipExports, content));
    }
    column->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setContentsMargins(KeyboardScrolledArea::besideRing());
    QPushButton* close = buttons->addButton(l.text("Close", "إغلاق"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closePayslip"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // As tall as what it shows: a fixed height left an empty band above Close on a short payslip.
    // A screen too small for it still gets the scroll bar.
    resize(std::max(520, sizeHint().width()), sizeHint().height());
}
