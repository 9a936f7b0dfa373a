#include "features/reports/presentation/profit_and_loss_view.h"

#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

using namespace report_parts;

ProfitAndLossView::ProfitAndLossView(AppContext& context, CompanyScope& scope, DrillToLedger onDrillToLedger, QWidget* parent)
    : ReportViewBase(context, scope, parent), onDrillToLedger_(std::move(onDrillToLedger)) {
    setObjectName(QStringLiteral("profitAndLossView"));
    ReportsRepository& reports = scope.reports();
    statement_ = watchReport<ProfitAndLossResult>([&reports] { return reports.profitAndLoss(); });
}

std::vector<std::pair<QString, BigInt>> ProfitAndLossView::stockLines() const {
    const AppLocalizations& l = l10n();
    const ProfitAndLossResult& r = *statement_->value();
    std::vector<std::pair<QString, BigInt>> lines;
    const auto add = [&lines](const QString& label, const BigInt& amount) {
        if (amount != 0) lines.emplace_back(label, amount);
    };
    add(l.text("Less: purchases taken into stock", "يُطرح: مشتريات أُدخلت في المخزون"), -r.purchasesIntoStockMinor);
    add(l.text("Cost of Goods Sold", "تكلفة البضاعة المباعة"), r.cogsMinor);
    add(l.text("Stock shortage (net of count excess)", "عجز المخزون (بعد خصم الزيادة في الجرد)"), r.countLossMinor);
    add(l.text("Production costs absorbed into stock", "تكاليف الإنتاج المحمّلة على المخزون"), -r.absorbedMinor);
    return lines;
}

void ProfitAndLossView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    if (!base) return showCentredText(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), layout);
    const WatchedValue<ProfitAndLossResult>& result = statement_->value();
    if (showState(result, layout)) return;

    auto* list = new QWidget(layout->parentWidget());
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addToolbar(column);
    const auto drill = [this](const ReportLineItem& line) { return drillAction(onDrillToLedger_, line); };
    column->addWidget(heading(l.text("Income", "الإيرادات"), list));
    column->addWidget(divider(list));
    for (const ReportLineItem& line : result->incomeLines) {
        column->addWidget(statementLine({line.ledgerName, money(line.amountMinor), false, false, drill(line)}, list));
    }
    column->addWidget(statementLine({l.text("Total Income", "إجمالي الإيرادات"), money(result->totalIncomeMinor), true}, list));
    column->addSpacing(24);
    column->addWidget(heading(l.text("Expenses", "المصروفات"), list));
    column->addWidget(divider(list));
    for (const ReportLineItem& line : result->expenseLines) {
        column->addWidget(statementLine({line.ledgerName, money(line.amountMinor), false, false, drill(line)}, list));
    }
    for (const auto& [label, amount] : stockLines()) column->addWidget(statementLine({label, money(amount)}, list));
    column->addWidget(statementLine({l.text("Total Expenses", "إجمالي المصروفات"), money(result->totalExpenseMinor), true}, list));
    column->addSpacing(24);
    column->addWidget(divider(list));
    const QString net = result->isProfit() ? l.text("Net Profit", "صافي الربح") : l.text("Net Loss", "صافي الخسارة");
    column->addWidget(statementLine({net, money(result->profitMinor), true, true}, list));
    column->addStretch();
    layout->addWidget(scrolling(list, layout->parentWidget()), 1);
}

ReportTable ProfitAndLossView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(l.text("Profit & Loss", "الأرباح والخسائر"), asOfToday(), {l.text("Line", "البند"), l.text("Amount", "المبلغ")});
    const WatchedValue<ProfitAndLossResult>& result = statement_->value();
    if (!result.isLoaded()) return table;
    for (const ReportLineItem& line : result->incomeLines) table.rows.push_back({line.ledgerName, money(line.amountMinor).format()});
    table.rows.push_back({l.text("Total Income", "إجمالي الإيرادات"), money(result->totalIncomeMinor).format()});
    for (const ReportLineItem& line : result->expenseLines) table.rows.push_back({line.ledgerName, money(line.amountMinor).format()});
    for (const auto& [label, amount] : stockLines()) table.rows.push_back({label, money(amount).format()});
    table.rows.push_back({l.text("Total Expenses", "إجمالي المصروفات"), money(result->totalExpenseMinor).format()});
    table.totals = QStringList{result->isProfit() ? l.text("Net Profit", "صافي الربح") : l.text("Net Loss", "صافي الخسارة"),
                               money(result->profitMinor).format()};
    return table;
}
