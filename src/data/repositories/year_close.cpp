#include "data/repositories/year_close.h"

#include "data/db/app_database.h"

namespace {

std::string refusalName(YearCloseRefusal refusal) {
    static const char* const kNames[] = {"alreadyClosed",     "notYetEnded",          "newYearMustFollow",
                                         "newYearEndsBeforeItStarts", "draftVouchers", "approvalsPending",
                                         "ledgerBalanceMismatch", "booksDoNotBalance", "stockOversold",
                                         "eInvoicesUnsent",   "salesWithoutEInvoice"};
    return kNames[static_cast<int>(refusal)];
}

}  // namespace

YearCloseRefusedException::YearCloseRefusedException(YearCloseRefusal refusal, int count)
    : std::runtime_error("The year cannot be closed: " + refusalName(refusal)), refusal_(refusal), count_(count) {}

YearFileMissingException::YearFileMissingException(const QString& stem)
    : std::runtime_error("The year's company file is missing: " + stem.toStdString()) {}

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
