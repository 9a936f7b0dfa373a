#pragma once

#include "data/db/enums.h"
#include "data/intelligence/continuous_audit_report.h"

#include <QTimeZone>

#include <optional>

class AppDatabase;

// Reviews the posted vouchers of the open year for patterns that deserve a second look: vouchers
// split to stay just under an approval limit, large journals in exact round figures, vouchers
// entered long after their date, postings at night or at the weekend (Friday and Saturday), runs
// of credit notes to one party and the same payment made twice. Every pattern has innocent
// explanations, so it grades a risk and names the vouchers, never a verdict. It only reads.
//
// Vouchers brought in by the spreadsheet import keep the dates and times they were entered with
// elsewhere, so they take no part in the back-dating and posting-time checks.
class ContinuousAuditEngine {
public:
    static constexpr std::int64_t kSplittingWindowDays = 7;
    static constexpr std::int64_t kBackdatedDays = 30;
    static constexpr std::int64_t kBackdatedHighRiskDays = 90;
    static constexpr std::int64_t kCreditNoteWindowDays = 30;
    static constexpr std::int64_t kDuplicatePaymentDays = 5;

    // Managers and owners only: any other role gets IntelligenceAccessDenied before anything is
    // read. Hours and weekdays are those of `zone`, by default the computer's local time. The
    // whole review runs as one job of the database's worker, over one state of the books.
    static ContinuousAuditReport run(AppDatabase& db, OperatorRole role, const std::optional<QTimeZone>& zone = std::nullopt);
};
