#include "data/repositories/year_close.h"

#include "data/db/app_database.h"

YearCloseRefusedException::YearCloseRefusedException(YearCloseRefusal refusal, int count)
    : std::runtime_error("The fiscal year cannot be closed yet"), refusal_(refusal), count_(count) {}

std::int64_t draftVoucherCount(AppDatabase& db) {
    return db.customSelect(QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE status = ?"), {QStringLiteral("draft")})
        .front()
        .at(0)
        .integer();
}

NextYear nextFiscalYear(QDate lastDay) {
    const QDate start = lastDay.addDays(1);
    // The same day a year on, less one, counted from the first of that month so that a start on
    // 29 February still ends on the 28th: 1 March 2024 runs to 28 February 2025.
    return {start, QDate(start.year() + 1, start.month(), 1).addDays(start.day() - 2)};
}
