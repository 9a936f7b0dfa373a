/*
 * Lists cost centres with their debit, credit and net, on screen and as an exportable table. The
 * constructor registers the query with watchReport; drawBody and exportTable both read its latest
 * result from summary_ and share headers(), so the two outputs carry the same columns.
 */
#include "features/reports/presentation/cost_centre_summary_view.h"

#include "data/providers/company_scope.h"
#include "data/repositories/reports_repository.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

using namespace report_parts;

CostCentreSummaryView::CostCentreSummaryView(AppContext& context, CompanyScope& scope, QWidget* parent)
    : ReportViewBase(context, scope, parent) {
    setObjectName(QStringLiteral("costCentreSummaryView"));
    ReportsRepository& reports = scope.reports();
    // The repository is captured by reference and called again at each recomputation, so it has to
    // outlive the watch.
    summary_ = watchReport<std::vector<CostCentreSummaryRow>>([&reports] { return reports.costCentreSummary(); });
}

// The order here is a contract: the cells built in drawBody and in exportTable must follow it,
// since they are matched to headings by position alone.
QStringList CostCentreSummaryView::headers() const {
    const AppLocalizations& l = l10n();
    return {l.text("Cost Centre", "مركز التكلفة"), l.text("Debit", "مدين"), l.text("Credit", "دائن"), l.text("Net", "الصافي")};
}

void CostCentreSummaryView::drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) {
    const AppLocalizations& l = l10n();
    if (!base) return showCentredText(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), layout);
    const WatchedValue<std::vector<CostCentreSummaryRow>>& result = summary_->value();
    if (showState(result, layout)) return;
    if (result->empty()) {
        return showCentredText(
            l.text(QStringLiteral("No voucher line has been tagged with a cost centre yet — pick one on a voucher entry line's \"Cost centre\" "
                                  "field to start seeing totals here."),
                   QStringLiteral("لم يُربط أي سطر مستند بمركز تكلفة بعد — اختر مركزاً في حقل \"مركز التكلفة\" على سطر إدخال المستند لتبدأ "
                                  "الإجماليات بالظهور هنا.")),
            layout);
    }
    // Added after the checks above, so the toolbar is there only when at least one row can be
    // shown.
    addToolbar(layout);
    std::vector<std::vector<SummaryCell>> rows;
    for (const CostCentreSummaryRow& row : *result) {
        rows.push_back({SummaryCell(row.costCentreName), {money(row.debitMinor)}, {money(row.creditMinor)}, {money(row.netMinor), true}});
    }
    addSummaryTable(layout, headers(), rows, std::nullopt);
}

ReportTable CostCentreSummaryView::exportTable() const {
    const AppLocalizations& l = l10n();
    ReportTable table = newTable(l.text("Cost Centre Summary", "ملخص مراكز التكلفة"), l.text("All time", "كل الفترات"), headers());
    const WatchedValue<std::vector<CostCentreSummaryRow>>& result = summary_->value();
    // Without a loaded result the table still has its title and headings, just no rows.
    if (!result.isLoaded()) return table;
    for (const CostCentreSummaryRow& row : *result) {
        // The export takes finished text, so the amounts are formatted here, while drawBody hands
        // over the money values themselves.
        table.rows.push_back({row.costCentreName, money(row.debitMinor).format(), money(row.creditMinor).format(), money(row.netMinor).format()});
    }
    return table;
}
