#pragma once

#include "support/test_company.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>

// Books written straight into a real company file for the analysis engines: customers with bills,
// receipts set against them, suppliers with purchases, and reversals that mirror what posting and
// reversal write. Days count from 1 January 2025, local time.
class IntelligenceBooks {
public:
    IntelligenceBooks() {
        currency_ = db().currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
        assets_ = db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Assets"), LedgerNature::asset));
        liabilities_ =
            db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Liabilities"), LedgerNature::liability));
        const auto income = db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Income"), LedgerNature::income));
        const auto expense =
            db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Expenses"), LedgerNature::expense));
        cash = ledger(QStringLiteral("Cash"), assets_);
        sales = ledger(QStringLiteral("Sales"), income);
        purchases = ledger(QStringLiteral("Purchases"), expense);
        const auto unit = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        item_ = db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit));
        godown_ = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
    }

    static QDateTime day(int n, int hour = 10) { return QDateTime(QDate(2025, 1, 1).addDays(n), QTime(hour, 0)); }

    AppDatabase& db() { return company_.db(); }
    TestCompany& company() { return company_; }

    std::int64_t ledger(const QString& name, std::int64_t groupId) {
        return db().ledgers().insert(LedgersCompanion::insert(name, groupId, currency_));
    }

    // A customer ledger; a limit writes its party profile.
    std::int64_t customer(const QString& name, std::optional<BigInt> creditLimit = std::nullopt) {
        const auto id = ledger(name, assets_);
        if (creditLimit) {
            auto profile = PartyTaxProfilesCompanion::insert(id);
            profile.creditLimitMinor = std::optional<BigInt>(*creditLimit);
            db().partyTaxProfiles().insert(profile);
        }
        return id;
    }

    std::int64_t supplier(const QString& name) { return ledger(name, liabilities_); }

    // A voucher row with no lines yet.
    std::int64_t voucher(VoucherType type, const QString& number, const QDateTime& date,
                         std::optional<std::int64_t> party = std::nullopt, VoucherStatus status = VoucherStatus::posted,
                         std::optional<std::int64_t> reverses = std::nullopt) {
        auto holder = VouchersCompanion::insert(type, number, date, status);
        holder.partyLedgerId = party;
        holder.reversalOfVoucherId = reverses;
        return db().vouchers().insert(holder);
    }

    // An entry, moving the ledger's running balance as posting does.
    void entry(std::int64_t voucherId, std::int64_t ledgerId, const BigInt& amount) {
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(voucherId, ledgerId, amount, currency_));
        db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + ? WHERE id = ?"),
                             {amount.convert_to<std::int64_t>(), ledgerId});
    }

    struct Bill {
        std::int64_t voucherId;
        std::int64_t billId;
    };

    // A sale that opens a bill on the customer.
    Bill sale(std::int64_t customerId, const QString& number, const QDateTime& date, std::int64_t amount,
              std::optional<QDateTime> due = std::nullopt) {
        const auto id = voucher(VoucherType::sales, number, date, customerId);
        entry(id, customerId, amount);
        entry(id, sales, -amount);
        auto bill = BillReferencesCompanion::insert(customerId, id, number, date, amount);
        bill.dueDate = due;
        return {id, db().billReferences().insert(bill)};
    }

    // A receipt of `amount` set against one of the customer's bills.
    std::int64_t receipt(std::int64_t customerId, const QString& number, const QDateTime& date, std::int64_t billId,
                         std::int64_t amount) {
        const auto id = voucher(VoucherType::receipt, number, date, customerId);
        entry(id, cash, amount);
        entry(id, customerId, -amount);
        db().billAllocations().insert(BillAllocationsCompanion::insert(id, billId, -amount));
        return id;
    }

    // A purchase credited to the supplier; with stock, one stock line carries the whole amount.
    std::int64_t purchase(std::optional<std::int64_t> supplierId, const QString& number, const QDateTime& date,
                          std::int64_t amount, bool withStock = true, VoucherStatus status = VoucherStatus::posted) {
        const auto id = voucher(VoucherType::purchase, number, date, supplierId, status);
        entry(id, purchases, amount);
        if (supplierId) entry(id, *supplierId, -amount);
        if (withStock) stockLine(id, amount);
        return id;
    }

    // One stock line of `amount` on the voucher.
    void stockLine(std::int64_t voucherId, std::int64_t amount) {
        db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(voucherId, item_, godown_, 1, amount, amount));
    }

    // The mirror voucher reversal writes: negated entries, every bill the voucher opened closed
    // off, and every allocation it made turned back.
    std::int64_t reverse(std::int64_t voucherId, const QDateTime& date) {
        const Voucher original = *db().vouchers().selectOne(QStringLiteral("WHERE id = ?"), {voucherId});
        const auto id = voucher(original.voucherType, QStringLiteral("REV-") + original.voucherNumber, date, std::nullopt,
                                VoucherStatus::posted, voucherId);
        for (const VoucherEntry& e : db().voucherEntries().select(QStringLiteral("WHERE voucher_id = ?"), {voucherId})) {
            entry(id, e.ledgerId, -e.amountMinor);
        }
        for (const BillReference& b : db().billReferences().select(QStringLiteral("WHERE voucher_id = ?"), {voucherId})) {
            db().billAllocations().insert(BillAllocationsCompanion::insert(id, b.id, -b.originalAmountMinor));
        }
        for (const BillAllocation& a : db().billAllocations().select(QStringLiteral("WHERE voucher_id = ?"), {voucherId})) {
            db().billAllocations().insert(BillAllocationsCompanion::insert(id, a.billReferenceId, -a.allocatedAmountMinor));
        }
        return id;
    }

    std::int64_t cash = 0;
    std::int64_t sales = 0;
    std::int64_t purchases = 0;

private:
    TestCompany company_;
    std::int64_t currency_ = 0;
    std::int64_t assets_ = 0;
    std::int64_t liabilities_ = 0;
    std::int64_t item_ = 0;
    std::int64_t godown_ = 0;
};
