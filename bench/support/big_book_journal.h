#pragma once

// The journal the benchmarks post into a copy of the big book (support/reports_company.h) to
// measure what follows a posting: an indirect expense paid in cash in the middle of the year.

#include "data/db/app_database.h"
#include "data/repositories/new_voucher.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>

class BigBookJournal {
public:
    explicit BigBookJournal(AppDatabase& books) {
        const auto first = [&](const char* sql) { return books.customSelect(QString::fromLatin1(sql)).front().at(0).integer(); };
        owner_ = first("SELECT id FROM operators ORDER BY id LIMIT 1");
        currency_ = first("SELECT id FROM currencies ORDER BY id LIMIT 1");
        expense_ = first("SELECT l.id FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id WHERE g.name = 'Indirect expenses' "
                         "ORDER BY l.id LIMIT 1");
        cash_ = first("SELECT l.id FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id WHERE g.is_cash_or_bank = 1 "
                      "ORDER BY l.id LIMIT 1");
    }

    std::int64_t owner() const { return owner_; }

    // The next journal, numbered "<prefix>-<n>" and of a slightly different amount each time.
    NewVoucher next(const QString& prefix) {
        ++posted_;
        return NewVoucher{
            .voucherType = VoucherType::journal, .voucherNumber = QStringLiteral("%1-%2").arg(prefix).arg(posted_),
            .voucherDate = QDateTime(QDate(2025, 6, 10), QTime(9, 0)),
            .lines = {VoucherLineInput{.ledgerId = expense_, .amountMinor = 1000 + posted_, .currencyId = currency_},
                      VoucherLineInput{.ledgerId = cash_, .amountMinor = -(1000 + posted_), .currencyId = currency_, .lineOrder = 1}},
            .operatorId = owner_, .acknowledgeDuplicateWarning = true};
    }

private:
    std::int64_t owner_ = 0, currency_ = 0, expense_ = 0, cash_ = 0;
    int posted_ = 0;
};
