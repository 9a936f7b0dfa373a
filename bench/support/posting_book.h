#pragma once

// Postings into the make-believe company of reports_company.h: the ledgers a journal uses, the
// journal itself, and a copy of the big book to post into, so that the shared file stays as the
// report benchmarks expect it.

#include "data/db/app_database.h"
#include "data/repositories/fiscal_period.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "support/reports_company.h"
#include "support/temp_folders.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

#include <cstdint>
#include <memory>

namespace reports_company {

// Who posts a bench journal and the two ledgers it moves money between.
struct JournalParties {
    std::int64_t owner = 0;
    std::int64_t currency = 0;
    std::int64_t expense = 0;  // an indirect expense
    std::int64_t cash = 0;     // a cash or bank ledger
};

inline JournalParties journalPartiesOf(AppDatabase& books) {
    const auto first = [&](const char* sql) { return books.customSelect(QString::fromLatin1(sql)).front().at(0).integer(); };
    JournalParties parties;
    parties.owner = first("SELECT id FROM operators ORDER BY id LIMIT 1");
    parties.currency = first("SELECT id FROM currencies ORDER BY id LIMIT 1");
    parties.expense = first("SELECT l.id FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id WHERE g.name = 'Indirect expenses' "
                            "ORDER BY l.id LIMIT 1");
    parties.cash = first("SELECT l.id FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id WHERE g.is_cash_or_bank = 1 "
                         "ORDER BY l.id LIMIT 1");
    return parties;
}

// A two-line journal from cash to an expense: no stock, no bills.
inline NewVoucher benchJournal(const JournalParties& parties, const QString& number, const QDateTime& date, std::int64_t amountMinor) {
    return NewVoucher{.voucherType = VoucherType::journal, .voucherNumber = number, .voucherDate = date,
                      .lines = {VoucherLineInput{.ledgerId = parties.expense, .amountMinor = amountMinor, .currencyId = parties.currency},
                                VoucherLineInput{.ledgerId = parties.cash, .amountMinor = -amountMinor, .currencyId = parties.currency,
                                                 .lineOrder = 1}},
                      .operatorId = parties.owner, .acknowledgeDuplicateWarning = true};
}

// Writes a copy of the big book, as it stands, to `path`.
inline void copyBigBook(const QString& path) {
    ReportsCompany::instance().db().customStatement(QStringLiteral("VACUUM INTO ?"), {path});
}

// A copy of the big book in a temporary folder, open on a connection of its own, with the posting
// gate of its year.
class PostingCopy {
public:
    explicit PostingCopy(const QString& name = QStringLiteral("company_7e5e0002")) {
        QDir().mkpath(temp_.folders().documents);
        copyBigBook(QDir(temp_.folders().documents).filePath(name + QStringLiteral(".sqlite")));
        db_ = AppDatabase::forFile(temp_.folders(), name);
        parties_ = journalPartiesOf(*db_);
        gate_ = std::make_unique<VoucherRepository>(
            *db_, FiscalPeriod{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0))}, nullptr,
            [] { return QDateTime(QDate(2025, 12, 31), QTime(18, 0)); });
    }
    ~PostingCopy() {
        gate_.reset();
        db_->close();
    }

    AppDatabase& db() { return *db_; }
    // Posts one journal dated in the last month of the year through the posting gate.
    void postJournal() {
        ++posted_;
        gate_->postVoucher(benchJournal(parties_, QStringLiteral("BENCH-J-%1").arg(posted_), QDateTime(QDate(2025, 12, 20), QTime(9, 0)),
                                        1000 + posted_));
    }

private:
    TempFolders temp_;
    std::unique_ptr<AppDatabase> db_;
    JournalParties parties_;
    std::unique_ptr<VoucherRepository> gate_;
    int posted_ = 0;
};

}  // namespace reports_company
