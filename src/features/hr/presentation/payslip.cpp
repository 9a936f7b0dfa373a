#include "features/hr/presentation/payslip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/figure_text.h"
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
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QString isoDay(const QDateTime& value) { return value.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

namespace {

// One line of a payslip: an item and its amount, or an item and a text that is no amount (the
// GOSI number, the IBAN).
struct PayslipItem {
    QString label;
    std::optional<BigInt> amount;
    QString text;
};

std::vector<PayslipItem> payslipItems(const AppLocalizations& l, const PayrollRunLine& line, const std::optional<Employee>& employee) {
    std::vector<PayslipItem> items;
    const auto add = [&](const QString& label, const BigInt& amount) { items.push_back({label, amount, {}}); };
    add(l.text("Basic salary", "الراتب الأساسي"), line.baseSalaryMinor);
    if (line.housingMinor != 0) add(l.text("Housing allowance", "بدل السكن"), line.housingMinor);
    if (line.otherAllowancesMinor != 0) add(l.text("Other allowances", "بدلات أخرى"), line.otherAllowancesMinor);
    if (line.commissionMinor != 0) add(l.text("Commission", "العمولة"), line.commissionMinor);
    add(l.text("Gross pay", "إجمالي الأجر"), line.grossPayMinor);
    if (line.gosiEmployeeMinor != 0) add(l.text("GOSI, employee share", "التأمينات، حصة الموظف"), -line.gosiEmployeeMinor);
    if (line.otherDeductionsMinor != 0) add(l.text("Other deductions", "استقطاعات أخرى"), -line.otherDeductionsMinor);
    if (line.gosiEmployerMinor != 0) add(l.text("GOSI paid by the employer", "التأمينات المدفوعة من صاحب العمل"), line.gosiEmployerMinor);
    if (line.gosiBaseMinor != 0) add(l.text("GOSI contributory wage", "الأجر الخاضع للتأمينات"), line.gosiBaseMinor);
    if (employee && employee->gosiNumber) items.push_back({l.text("GOSI number", "رقم الاشتراك في التأمينات"), std::nullopt, *employee->gosiNumber});
    if (employee && employee->iban) items.push_back({l.text("IBAN", "رقم الآيبان"), std::nullopt, *employee->iban});
    return items;
}

BigInt netPayOf(const PayrollRunLine& line) { return line.netPayMinor.value_or(line.grossPayMinor); }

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
    for (const PayslipItem& item : payslipItems(l, line, employee)) table.rows.push_back({item.label, item.amount ? money(*item.amount) : item.text});
    table.totals = QStringList{l.text("Net pay", "صافي الأجر"), money(netPayOf(line))};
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
    // Amounts read left to right in both languages and end by their last digit on one edge, at the
    // row's end (its left in Arabic), as the program's other amount columns do; a minus sign stays
    // before its figure. The GOSI number and the IBAN are texts, at the same end.
    constexpr Qt::Alignment figureEnd = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    const auto money = [&currency](const BigInt& amount) { return Money(amount, currency.decimalPlaces, currency.symbol); };
    auto* grid = new QGridLayout;
    int r = 0;
    for (const PayslipItem& item : payslipItems(l, line, employee)) {
        grid->addWidget(new StyledLabel(item.label, TextStyles::body(), content), r, 0);
        if (item.amount) {
            grid->addWidget(new FigureText(money(*item.amount), content, std::nullopt, false, false, figureEnd), r++, 1,
                            Qt::AlignTrailing | Qt::AlignVCenter);
            continue;
        }
        auto* text = new StyledLabel(item.text, TextStyles::body(), content);
        text->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        grid->addWidget(text, r++, 1);
    }
    auto* divider = new QFrame(content);
    divider->setProperty("divider", true);
    grid->addWidget(divider, r++, 0, 1, 2);
    const auto titleSmall = [](const AppTheme& t) { return t.textTheme().titleSmall; };
    grid->addWidget(new StyledLabel((*table_.totals)[0], titleSmall, content), r, 0);
    grid->addWidget(new FigureText(money(netPayOf(line)), content, titleSmall(AppTheme::of(parent)), false, false, figureEnd), r, 1,
                    Qt::AlignTrailing | Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    column->addLayout(grid);
    FigureText::lineUpIn(content);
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
