/*
 * Presents the profit and loss statement as one flat list of entries, each tagged with a section.
 * entries() builds that list from the held result, and three users share it: drawBody() draws it
 * section by section, figureRows() describes it for an update in place, and exportTable() writes
 * it to a table. Its order therefore has to match the order in which the sections are drawn.
 * entries() and stockLines() read the result without a test, so callers make sure first that it is
 * there.
 */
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
    // The query captures the repository and not the view, because it runs on the database's
    // worker.
    ReportsRepository& reports = scope.reports();
    statement_ = watchReport<ProfitAndLossResult>([&reports] { return reports.profitAndLoss(); });
}

// Costs keep their sign, while amounts moved into stock are negated because they lower the
// expenses. With 5000 of purchases taken into stock, 3000 of cost of goods sold and the other two
// figures at zero, the result is two lines, -5000 and 3000.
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

namespace {

// The values tag the entries and are passed as plain numbers to drawEntries() and addEntries().
enum Section { income, expenses, net };

}  // namespace

std::vector<StatementEntry> ProfitAndLossView::entries() const {
    const AppLocalizations& l = l10n();
    const ProfitAndLossResult& r = *statement_->value();
    std::vector<StatementEntry> out;
    // Besides the ledger lines there are at most seven entries: four stock lines, two section
    // totals and the net line. The 8 covers them without a second allocation.
    out.reserve(r.incomeLines.size() + r.expenseLines.size() + 8);
    const auto ledgerLine = [&](Section section, const ReportLineItem& line) {
        out.push_back({section, line.ledgerId, {line.ledgerName, money(line.amountMinor), false, false, drillAction(onDrillToLedger_, line)}});
    };
    for (const ReportLineItem& line : r.incomeLines) ledgerLine(income, line);
    // Ledger id 0 and no drill action mark a line that opens nothing, such as a total or a stock
    // line.
    out.push_back({income, 0, {l.text("Total Income", "إجمالي الإيرادات"), money(r.totalIncomeMinor), true}});
    for (const ReportLineItem& line : r.expenseLines) ledgerLine(expenses, line);
    for (const auto& [label, amount] : stockLines()) out.push_back({expenses, 0, {label, money(amount)}});
    out.push_back({expenses, 0, {l.text("Total Expenses", "إجمالي المصروفات"), money(r.totalExpenseMinor), true}});
    const QString netText = r.isProfit() ? l.text("Net Profit", "صافي الربح") : l.text("Net Loss", "صافي الخسارة");
    // The label names profit or loss, the amount keeps its own sign, and this is the one line
    // coloured by it.
    out.push_back({net, 0, {netText, money(r.profitMinor), true, true}});
    return out;
}

std::optional<std::vector<KeptFigureRows::Row>> ProfitAndLossView::figureRows() const {
    // Without figures there are no rows to compare, and redraw() in the base then rebuilds the
    // whole body.
    if (!hasFigures(statement_->value())) return std::nullopt;
    return keptRowsOf(entries());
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
    const std::vector<StatementEntry> lines = entries();
    column->addWidget(heading(l.text("Income", "الإيرادات"), list));
    column->addWidget(divider(list));
    drawEntries(column, lines, income);
    column->addSpacing(24);
    column->addWidget(heading(l.text("Expenses", "المصروفات"), list));
    column->addWidget(divider(list));
    drawEntries(column, lines, expenses);
    column->addSpacing(24);
    column->addWidget(divider(list));
    drawEntries(column, lines, net);
    column->addStretch();
    layout->addWidget(scrolling(list, layout->parentWidget()), 1);
}

ReportTable ProfitAndLossView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(l.text("Profit & Loss", "الأرباح والخسائر"), asOfToday(), {l.text("Line", "البند"), l.text("Amount", "المبلغ")});
    // entries() needs a loaded result, so until then the export has its headings and no lines.
    if (!statement_->value().isLoaded()) return table;
    // The net profit or loss closes the table as its totals row.
    addEntries(table, entries(), net);
    return table;
}
