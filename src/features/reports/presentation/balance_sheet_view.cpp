/*
 * Shows the balance sheet as two columns and supplies the same lines for export and for the kept
 * figure rows. The constructor sets up a watched computation, and its latest result is the one
 * source of figures. From it entries builds a flat list tagged by section; drawing picks sections
 * out of that list, so screen and export cannot drift apart. The list may be built once a result
 * is loaded, and its callers check for that first.
 */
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
    // The computation holds a reference to the repository, so the company scope must outlive it.
    statement_ = watchReport<BalanceSheetResult>([&reports] { return reports.balanceSheet(); });
}

namespace {

// Tags that say where a line belongs. The two totals have tags of their own so they can be drawn
// below a divider, apart from the lines they sum.
enum Section { assets, assetsTotal, liabilities, equity, claimsTotal };

}  // namespace

// Dereferences the result without a check, so a caller must first make sure that figures are
// there.
std::vector<StatementEntry> BalanceSheetView::entries() const {
    const AppLocalizations& l = l10n();
    const BalanceSheetResult& r = *statement_->value();
    std::vector<StatementEntry> out;
    // The extra four are the lines that are not ledgers: stock in hand, total assets, the period's
    // profit and the closing total.
    out.reserve(r.assetLines.size() + r.liabilityLines.size() + r.equityLines.size() + 4);
    const auto ledgerLines = [&](Section section, const std::vector<ReportLineItem>& lines) {
        for (const ReportLineItem& line : lines) {
            // Ledger lines carry their ledger id and a drill action; the computed lines below use
            // id 0 and have no action.
            out.push_back({section, line.ledgerId, {line.ledgerName, money(line.amountMinor), false, false, drillAction(onDrillToLedger_, line)}});
        }
    };
    ledgerLines(assets, r.assetLines);
    // A zero stock line is left out, whereas the profit line further down is kept even at zero.
    if (r.stockInHandMinor != 0) out.push_back({assets, 0, {l.text("Stock-in-Hand", "المخزون المتوفر"), money(r.stockInHandMinor)}});
    out.push_back({assetsTotal, 0, {l.text("Total Assets", "إجمالي الأصول"), money(r.totalAssetsMinor), true}});
    ledgerLines(liabilities, r.liabilityLines);
    ledgerLines(equity, r.equityLines);
    out.push_back({equity, 0, {l.text("Current Period Profit/Loss", "ربح/خسارة الفترة الحالية"), money(r.currentProfitMinor)}});
    out.push_back({claimsTotal, 0, {l.text("Total Liabilities & Equity", "إجمالي الخصوم وحقوق الملكية"), money(r.totalLiabilitiesAndEquityMinor), true}});
    return out;
}

std::optional<std::vector<KeptFigureRows::Row>> BalanceSheetView::figureRows() const {
    // Without figures there are no rows to keep, and entries must not be called.
    if (!hasFigures(statement_->value())) return std::nullopt;
    return keptRowsOf(entries());
}

void BalanceSheetView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    if (!base) return showCentredText(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), layout);
    const WatchedValue<BalanceSheetResult>& result = statement_->value();
    // A true result ends the drawing here, which keeps entries below from running without a loaded
    // result.
    if (showState(result, layout)) return;
    QWidget* owner = layout->parentWidget();
    addToolbar(layout);

    // Returns the column's widget and hands its layout back through the reference, since both are
    // needed: the layout to fill, the widget as parent and scroll content.
    const auto newColumn = [owner](QVBoxLayout*& column) {
        auto* content = new QWidget(owner);
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        return content;
    };
    QVBoxLayout* left = nullptr;
    QVBoxLayout* right = nullptr;
    QWidget* assetsSide = newColumn(left);
    QWidget* claimsSide = newColumn(right);
    // Built once and filtered by section in the calls that follow.
    const std::vector<StatementEntry> lines = entries();

    left->addWidget(heading(l.text("Assets", "الأصول"), assetsSide));
    left->addWidget(divider(assetsSide));
    drawEntries(left, lines, assets);
    left->addWidget(divider(assetsSide));
    drawEntries(left, lines, assetsTotal);
    left->addStretch();

    right->addWidget(heading(l.text("Liabilities", "الخصوم"), claimsSide));
    right->addWidget(divider(claimsSide));
    drawEntries(right, lines, liabilities);
    right->addSpacing(16);
    right->addWidget(heading(l.text("Equity", "حقوق الملكية"), claimsSide));
    right->addWidget(divider(claimsSide));
    drawEntries(right, lines, equity);
    right->addWidget(divider(claimsSide));
    drawEntries(right, lines, claimsTotal);
    right->addStretch();

    auto* sides = new QHBoxLayout;
    sides->setSpacing(32);
    // Equal stretch factors give both sides the same share of the width.
    sides->addWidget(scrolling(assetsSide, owner), 1, Qt::AlignTop);
    sides->addWidget(scrolling(claimsSide, owner), 1, Qt::AlignTop);
    layout->addLayout(sides, 1);
}

ReportTable BalanceSheetView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(l.text("Balance Sheet", "الميزانية العمومية"), asOfToday(), {l.text("Line", "البند"), l.text("Amount", "المبلغ")});
    // Before the figures arrive the table has its title and headers but no rows.
    if (!statement_->value().isLoaded()) return table;
    // The total of liabilities and equity closes the table as its totals row.
    addEntries(table, entries(), claimsTotal);
    return table;
}
