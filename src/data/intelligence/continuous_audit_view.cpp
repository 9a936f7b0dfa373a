/*
 * Builds the audit screen's data in two steps: the engine produces the report, then the vouchers
 * its findings name are looked up for their numbers. A denied role ends the work before the
 * lookup. The numbers come from separate queries made after the engine returns.
 */
#include "data/intelligence/continuous_audit_view.h"

#include "data/db/app_database.h"
#include "data/intelligence/continuous_audit_engine.h"
#include "data/intelligence/intelligence_access_denied.h"

#include <QStringList>

#include <set>
#include <vector>

namespace {

// Well below SQLite's limit on bound values.
constexpr std::size_t kIdsPerStatement = 500;

}  // namespace

std::optional<ContinuousAuditView> ContinuousAuditView::compute(AppDatabase& db, OperatorRole role) {
    ContinuousAuditView view;
    try {
        view.report = ContinuousAuditEngine::run(db, role);
    } catch (const IntelligenceAccessDenied&) {
        return std::nullopt;
    }
    // Several findings can name the same voucher; the set makes sure its id is bound only once.
    std::set<std::int64_t> named;
    for (const ContinuousFinding& finding : view.report.findings) named.insert(finding.voucherIds.begin(), finding.voucherIds.end());
    const std::vector<std::int64_t> ids(named.begin(), named.end());
    // For example, 1,200 ids take three statements of 500, 500 and 200; a report without findings
    // takes none.
    for (std::size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
        SqlParams params;
        QStringList marks;
        for (std::size_t i = start; i < std::min(ids.size(), start + kIdsPerStatement); ++i) {
            params.push_back(ids[i]);
            marks << QStringLiteral("?");
        }
        db.customSelectEach(QStringLiteral("SELECT id, voucher_number FROM vouchers WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))), params,
                            [&](const ResultRow& row) { view.voucherNumbers[row.at(0).integer()] = row.at(1).text(); });
    }
    return view;
}
