#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

class AppDatabase;

// Why the books of a year cannot be closed yet. `count` tells how many records stand in the way
// where that applies (drafts, approvals, ledgers, items, e-invoices).
enum class YearCloseRefusal {
    alreadyClosed,
    notYetEnded,
    newYearMustFollow,
    newYearEndsBeforeItStarts,
    draftVouchers,
    approvalsPending,
    ledgerBalanceMismatch,
    booksDoNotBalance,
    stockOversold,
    eInvoicesUnsent,
    salesWithoutEInvoice,
};

class YearCloseRefusedException : public std::runtime_error {
public:
    YearCloseRefusedException(YearCloseRefusal refusal, int count);
    YearCloseRefusal refusal() const { return refusal_; }
    int count() const { return count_; }

private:
    YearCloseRefusal refusal_;
    int count_;
};

// The file of the year to close is not where the registry says: a close never treats a missing
// file as an empty year.
class YearFileMissingException : public std::runtime_error {
public:
    explicit YearFileMissingException(const QString& stem);
};

// The year that closing opened: its file, already open, and its registry id.
struct OpenedYear {
    std::shared_ptr<AppDatabase> database;
    std::int64_t fiscalYearId = 0;
};

// Closes a company's open fiscal year into a new year file: checks every precondition, refusing
// with YearCloseRefusedException, builds the new file and records both years. With
// `leaveEInvoicesBehind` the two e-invoice refusals do not stop it.
class YearCloser {
public:
    virtual ~YearCloser() = default;
    virtual OpenedYear closeYear(std::int64_t companyId, std::int64_t fiscalYearId, bool leaveEInvoicesBehind,
                                 const QDateTime& newYearEnd, const QDateTime& newYearStart, std::int64_t operatorId) = 0;
};

// The draft vouchers of a company file, which must be posted or deleted before its year closes.
std::int64_t draftVoucherCount(AppDatabase& db);

// The year that follows a year ending on `lastDay`: from the next day to one year later less a day.
struct NextYear {
    QDate start;
    QDate end;
};
NextYear nextFiscalYear(QDate lastDay);
