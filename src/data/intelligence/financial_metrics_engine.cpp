/*
 * Works out the headline figures from ledger balances, open bills and the profit and loss report.
 * Each figure first checks the role, then reads the clock and the books, and returns its value
 * with a confidence built from factors that are met or carry a concern. The receivable and payable
 * figures share one method that differs by ledger nature and by whether only overdue bills count.
 * Running all the headlines together leaves out the figures the role is refused, while a direct
 * call lets the refusal through.
 */
#include "data/intelligence/financial_metrics_engine.h"

#include "data/db/app_database.h"
#include "data/intelligence/intelligence_access_denied.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/repositories/bill_repository.h"
#include "data/repositories/reports_repository.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

EngineMessage dated(EngineMessageCode code, const QDateTime& date) { return {code, {{QStringLiteral("date"), date}}}; }

// Fixes the argument to the 64-bit alternative, which message equality and hashing tell apart from
// a double.
EngineMessageArg whole(std::int64_t value) { return value; }

struct CashClosing {
    std::int64_t ledgerId = 0;
    QString name;
    BigInt closingMinor;
};

// Each cash and bank ledger's balance at the end of `at`, by name (equal names in id order). A
// ledger's running balance is its opening balance plus every posted line, kept by posting, so
// the balance at a moment is the running balance less the posted lines dated after it: those are
// the few lines of the days ahead, read through the date index, instead of the ledgers' whole
// year.
std::vector<CashClosing> cashClosings(AppDatabase& db, const QDateTime& at) {
    std::vector<CashClosing> rows;
    const std::set<std::int64_t> ids = ReportsRepository(db).cashOrBankLedgerIds();
    // An empty result is what the caller reads as no cash or bank group being flagged.
    if (ids.empty()) return rows;
    // Holds positions instead of pointers, because rows may move in memory while it grows.
    std::map<std::int64_t, std::size_t> rowOf;
    for (const Ledger& ledger : db.ledgers().select(QStringLiteral("ORDER BY id"))) {
        if (!ids.contains(ledger.id)) continue;
        rowOf.emplace(ledger.id, rows.size());
        // Starts from the running balance; the loop below takes the later lines back out.
        rows.push_back({ledger.id, ledger.name, ledger.currentBalanceMinor});
    }
    // SQLite keeps the written order of a CROSS JOIN, so the vouchers are narrowed by date before
    // their entries are read. The comparison is strict, so a voucher dated exactly at the moment
    // stays in the balance.
    db.customSelectEachInPlace(QStringLiteral("SELECT e.ledger_id, e.amount_minor FROM vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
                                              "WHERE v.status = ? AND v.voucher_date > ?"),
                               {enumName(VoucherStatus::posted), ColumnTraits<QDateTime>::write(at)}, [&](const RowCursor& row) {
                                   const auto found = rowOf.find(row.integer(0));
                                   // A running balance of 5000 with later posted lines of 1200 and
                                   // -300 closes at 5000 - 1200 + 300 = 4100. Lines of other
                                   // ledgers are skipped.
                                   if (found != rowOf.end()) rows[found->second].closingMinor -= row.integer(1);
                               });
    // Must come after the subtraction, since sorting makes the positions in rowOf stale.
    std::stable_sort(rows.begin(), rows.end(), [](const CashClosing& a, const CashClosing& b) { return a.name < b.name; });
    return rows;
}

}  // namespace

FinancialMetricsEngine::FinancialMetricsEngine(AppDatabase& db, Clock clock) : db_(db), clock_(std::move(clock)) {}

std::vector<FinancialMetric> FinancialMetricsEngine::headlines(OperatorRole role) const {
    // Wrapped as callables so that each figure runs inside its own try below. Their order here is
    // the order of the result.
    const std::vector<std::function<FinancialMetric()>> figures = {
        [&] { return cashPosition(role); },  [&] { return receivables(role); }, [&] { return overdueReceivables(role); },
        [&] { return payables(role); },      [&] { return overduePayables(role); }, [&] { return netProfit(role); },
    };
    std::vector<FinancialMetric> metrics;
    for (const auto& figure : figures) {
        // Only a refused role is swallowed; any other exception ends the whole call. A figure that
        // is merely unavailable is still added, with its reason.
        try {
            metrics.push_back(figure());
        } catch (const IntelligenceAccessDenied&) {
            // Left out: the role may not see this figure, which is no error of the others.
        }
    }
    return metrics;
}

FinancialMetric FinancialMetricsEngine::cashPosition(OperatorRole role, const std::optional<QDateTime>& asOf) const {
    IntelligencePermissions::require(role, FinancialCapability::positions);
    const QDateTime at = asOf.value_or(clock_());
    // The rows come back as a value, and the later reads use them without touching the ledgers
    // again.
    const std::vector<CashClosing> closings = db_.onWorker([&] { return cashClosings(db_, at); });
    const QString key = QStringLiteral("cash_position");
    if (closings.empty()) return FinancialMetric::unavailable(key, {EngineMessageCode::cashNoGroupFlagged, {}});

    QList<SourceReference> sources;
    BigInt total = 0;
    for (const CashClosing& row : closings) {
        sources << SourceReference{SourceKind::ledger, row.ledgerId, row.name, row.closingMinor};
        total += row.closingMinor;
    }
    // One reconciled line anywhere in the books is enough; it is not tied to a ledger or to the
    // date asked for.
    const bool everReconciled = !db_.customSelect(QStringLiteral("SELECT 1 FROM reconciled_bank_lines LIMIT 1")).empty();
    // Met by the time this is reached, because the case without flagged ledgers has already
    // returned.
    QList<ConfidenceFactor> factors{{QStringLiteral("cash_ledgers_flagged"), std::nullopt, true, 3}};
    factors << (everReconciled ? ConfidenceFactor{QStringLiteral("bank_reconciled"), std::nullopt, true, 1}
                               : ConfidenceFactor{QStringLiteral("bank_reconciled"),
                                                  EngineMessage{EngineMessageCode::bankNeverReconciled, {}}, false, 1});
    return {key, std::move(total), std::move(sources), DataConfidence::from(std::move(factors)),
            dated(EngineMessageCode::cashPositionCalculation, at)};
}

FinancialMetric FinancialMetricsEngine::receivables(OperatorRole role) const {
    return openBills(role, QStringLiteral("receivables"), LedgerNature::asset, false);
}

FinancialMetric FinancialMetricsEngine::overdueReceivables(OperatorRole role) const {
    return openBills(role, QStringLiteral("overdue_receivables"), LedgerNature::asset, true);
}

FinancialMetric FinancialMetricsEngine::payables(OperatorRole role) const {
    return openBills(role, QStringLiteral("payables"), LedgerNature::liability, false);
}

FinancialMetric FinancialMetricsEngine::overduePayables(OperatorRole role) const {
    return openBills(role, QStringLiteral("overdue_payables"), LedgerNature::liability, true);
}

// Sums the open bills of one nature, each bill becoming a source. Without matching bills the value
// is zero with no sources, and the confidence still comes from the factors, so an empty result is
// not by itself unavailable.
FinancialMetric FinancialMetricsEngine::openBills(OperatorRole role, const QString& key, LedgerNature nature, bool overdueOnly) const {
    IntelligencePermissions::require(role, FinancialCapability::positions);
    // Read once and passed on as the repository's clock, so the ageing and the date in the
    // explanation agree even if midnight passes meanwhile.
    const QDateTime now = clock_();
    BigInt total = 0;
    QList<SourceReference> sources;
    std::int64_t undated = 0;
    for (const OutstandingBill& bill : BillRepository(db_, [now] { return now; }).outstandingBills(now)) {
        if (bill.nature != nature) continue;
        // Aged by calendar day, so a bill due today is already past due.
        if (overdueOnly && bill.bucket == AgeingBucket::notYetDue) continue;
        total += bill.openAmountMinor;
        sources << SourceReference{SourceKind::bill, bill.billReferenceId, bill.billReference, bill.openAmountMinor};
        // Counts only bills that got past both filters, so the concern speaks of bills inside this
        // figure.
        if (!bill.dueDate) ++undated;
    }

    QList<ConfidenceFactor> factors{billWiseCoverage(nature)};
    // Due dates decide which bills enter the overdue figures alone; the full totals include a bill
    // with or without one, so they carry no such factor.
    if (overdueOnly) {
        factors << (undated == 0 ? ConfidenceFactor{QStringLiteral("due_dates_present"), std::nullopt, true, 2}
                                 : ConfidenceFactor{QStringLiteral("due_dates_present"),
                                                    EngineMessage{EngineMessageCode::undatedBillsAgedFromBillDate,
                                                                  {{QStringLiteral("count"), whole(undated)}}},
                                                    false, 2});
    }
    const bool isAsset = nature == LedgerNature::asset;
    const EngineMessageCode code = isAsset ? (overdueOnly ? EngineMessageCode::overdueReceivablesCalculation
                                                          : EngineMessageCode::receivablesCalculation)
                                           : (overdueOnly ? EngineMessageCode::overduePayablesCalculation
                                                          : EngineMessageCode::payablesCalculation);
    return {key, std::move(total), std::move(sources), DataConfidence::from(std::move(factors)), dated(code, now)};
}

// Rates how many ledgers of the nature track bills. Of 4 ledgers, 4 tracked gives a met factor, 1
// tracked gives a concern naming 1 and 4, and 0 tracked gives a concern with the higher number 3
// in place of 2.
ConfidenceFactor FinancialMetricsEngine::billWiseCoverage(LedgerNature nature) const {
    // Every ledger of the nature counts, not only those with a party profile.
    const auto rows = db_.customSelect(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN l.maintain_bill_wise THEN 1 ELSE 0 END), 0)"
                       " FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id WHERE g.nature_type = ?"),
        {enumName(nature)});
    // A COUNT without GROUP BY returns one row even when nothing matches, so there is a front row
    // to read. COALESCE covers the SUM, which would be null in that case.
    const std::int64_t total = rows.front().at(0).integer();
    const std::int64_t tracked = rows.front().at(1).integer();
    const bool isAsset = nature == LedgerNature::asset;
    const QString key = QStringLiteral("billwise_coverage");
    // Has to precede the test for full coverage: with no ledgers both counts are 0 and would pass
    // as equal.
    if (total == 0) {
        return {key, EngineMessage{isAsset ? EngineMessageCode::noCustomerLedgers : EngineMessageCode::noSupplierLedgers, {}}, false, 3};
    }
    if (tracked == 0) {
        return {key,
                EngineMessage{isAsset ? EngineMessageCode::noCustomerLedgersTrackBills : EngineMessageCode::noSupplierLedgersTrackBills,
                              {{QStringLiteral("total"), whole(total)}}},
                false, 3};
    }
    if (tracked == total) return {key, std::nullopt, true, 2};
    return {key,
            EngineMessage{isAsset ? EngineMessageCode::someCustomerLedgersTrackBills : EngineMessageCode::someSupplierLedgersTrackBills,
                          {{QStringLiteral("tracked"), whole(tracked)}, {QStringLiteral("total"), whole(total)}}},
            false, 2};
}

// Needs a different capability from the other figures, so a role may see positions and be refused
// this one. The profit comes from the report as a finished total, which is why the list of sources
// is empty.
FinancialMetric FinancialMetricsEngine::netProfit(OperatorRole role) const {
    IntelligencePermissions::require(role, FinancialCapability::profitability);
    const QDateTime now = clock_();
    const QString key = QStringLiteral("net_profit");
    // Frozen at the moment used in the explanation, so both report calls see the same time.
    ReportsRepository reports(db_, [now] { return now; });
    // Of the six months only whether none, one, two or three or more are active changes the figure.
    const std::int64_t active = reports.activeIncomeExpenseMonths(3);
    // Returns before the profit and loss report is run, as there is nothing for it to show.
    if (active == 0) return FinancialMetric::unavailable(key, {EngineMessageCode::noProfitToReport, {}});
    const ProfitAndLossResult profitAndLoss = reports.profitAndLoss();

    QList<ConfidenceFactor> factors{{QStringLiteral("posted_only"), std::nullopt, true, 1}};
    // Two active months give a concern carrying months = 2; at three the factor is met and no
    // count is given, so the cap of 3 in the call above never reaches a message.
    factors << (active >= 3 ? ConfidenceFactor{QStringLiteral("months_of_history"), std::nullopt, true, 2}
                            : ConfidenceFactor{QStringLiteral("months_of_history"),
                                               EngineMessage{EngineMessageCode::fewMonthsOfActivity, {{QStringLiteral("months"), whole(active)}}},
                                               false, 2});
    return {key, profitAndLoss.profitMinor, {}, DataConfidence::from(std::move(factors)),
            dated(EngineMessageCode::netProfitCalculation, now)};
}
