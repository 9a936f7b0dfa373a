#include "features/reports/presentation/balance_sheet_view.h"

#include "core/widgets/styled_label.h"
#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace report_parts;

BalanceSheetView::BalanceSheetView(AppContext& context, CompanyScope& scope, DrillToLedger onDrillToLedger, QWidget* parent)
    : ReportViewBase(context, scope, parent), onDrillToLedger_(std::move(onDrillToLedger)) {
    setObjectName(QStringLiteral("balanceSheetView"));
    ReportsRepository& reports = scope.reports();
    statement_ = watchReport<BalanceSheetResult>([&reports] { return reports.balanceSheet(); });
}

void BalanceSheetView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    if (!base) return showCentredText(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), layout);
    const WatchedValue<BalanceSheetResult>& result = statement_->value();
    if (showState(result, layout)) return;
    QWidget* owner = layout->parentWidget();
    addToolbar(layout);

    const auto drill = [this](const ReportLineItem& line) { return drillAction(onDrillToLedger_, line); };
    const auto newColumn = [owner](QVBoxLayout*& column) {
        auto* content = new QWidget(owner);
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        return content;
    };
    QVBoxLayout* left = nullptr;
    QVBoxLayout* right = nullptr;
    QWidget* assets = newColumn(left);
    QWidget* claims = newColumn(right);

    left->addWidget(heading(l.text("Assets", "الأصول"), assets));
    left->addWidget(divider(assets));
    for (const ReportLineItem& line : result->assetLines) {
        left->addWidget(statementLine({line.ledgerName, money(line.amountMinor), false, false, drill(line)}, assets));
    }
    if (result->stockInHandMinor != 0) {
        left->addWidget(statementLine({l.text("Stock-in-Hand", "المخزون المتوفر"), money(result->stockInHandMinor)}, assets));
    }
    left->addWidget(divider(assets));
    left->addWidget(statementLine({l.text("Total Assets", "إجمالي الأصول"), money(result->totalAssetsMinor), true}, assets));
    left->addStretch();

    right->addWidget(heading(l.text("Liabilities", "الخصوم"), claims));
    right->addWidget(divider(claims));
    for (const ReportLineItem& line : result->liabilityLines) {
        right->addWidget(statementLine({line.ledgerName, money(line.amountMinor), false, false, drill(line)}, claims));
    }
    right->addSpacing(16);
    right->addWidget(heading(l.text("Equity", "حقوق الملكية"), claims));
    right->addWidget(divider(claims));
    for (const ReportLineItem& line : result->equityLines) {
        right->addWidget(statementLine({line.ledgerName, money(line.amountMinor), false, false, drill(line)}, claims));
    }
    right->addWidget(statementLine({l.text("Current Period Profit/Loss", "ربح/خسارة الفترة الحالية"), money(result->currentProfitMinor)}, claims));
    right->addWidget(divider(claims));
    right->addWidget(statementLine(
        {l.text("Total Liabilities & Equity", "إجمالي الخصوم وحقوق الملكية"), money(result->totalLiabilitiesAndEquityMinor), true}, claims));
    right->addStretch();

    auto* sides = new QHBoxLayout;
    sides->setSpacing(32);
    sides->addWidget(scrolling(assets, owner), 1, Qt::AlignTop);
    sides->addWidget(scrolling(claims, owner), 1, Qt::AlignTop);
    layout->addLayout(sides, 1);
}

ReportTable BalanceSheetView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(l.text("Balance Sheet", "الميزانية العمومية"), asOfToday(), {l.text("Line", "البند"), l.text("Amount", "المبلغ")});
    const WatchedValue<BalanceSheetResult>& result = statement_->value();
    if (!result.isLoaded()) return table;
    const auto add = [&](const QString& label, const BigInt& amount) { table.rows.push_back({label, money(amount).format()}); };
    for (const ReportLineItem& line : result->assetLines) add(line.ledgerName, line.amountMinor);
    if (result->stockInHandMinor != 0) add(l.text("Stock-in-Hand", "المخزون المتوفر"), result->stockInHandMinor);
    add(l.text("Total Assets", "إجمالي الأصول"), result->totalAssetsMinor);
    for (const ReportLineItem& line : result->liabilityLines) add(line.ledgerName, line.amountMinor);
    for (const ReportLineItem& line : result->equityLines) add(line.ledgerName, line.amountMinor);
    add(l.text("Current Period Profit/Loss", "ربح/خسارة الفترة الحالية"), result->currentProfitMinor);
    table.totals = QStringList{l.text("Total Liabilities & Equity", "إجمالي الخصوم وحقوق الملكية"),
                               money(result->totalLiabilitiesAndEquityMinor).format()};
    return table;
}
