#pragma once

#include "support/test_company.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>

// A real company file for the financial engines, written the way posting writes it: vouchers
// with their entries moving each ledger's running balance, bills on the bill-wise ledgers and
// the allocations set against them, stock lines, reconciled statement lines and recurring
// templates. Cash sits under a group flagged cash-or-bank; customers and suppliers under their
// own asset and liability groups. Days count from 1 January 2025, local time.
class FinanceBooks {
public:
    FinanceBooks() {
        currency_ = db().currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
        auto bank = LedgerGroupsCompanion::insert(QStringLiteral("Cash and bank"), LedgerNature::asset);
        bank.isCashOrBank = true;
        bankGroup = db().ledgerGroups().insert(bank);
        receivablesGroup = group(QStringLiteral("Debtors"), LedgerNature::asset);
        payablesGroup = group(QStringLiteral("Creditors"), LedgerNature::liability);
        incomeGroup = group(QStringLiteral("Income"), LedgerNature::income);
        expenseGroup = group(QStringLiteral("Expenses"), LedgerNature::expense);
        equityGroup = group(QStringLiteral("Capital"), LedgerNature::equity);
        cash = ledger(QStringLiteral("Cash"), bankGroup);
        sales = ledger(QStringLiteral("Sales"), incomeGroup);
        purchases = ledger(QStringLiteral("Purchases"), expenseGroup);
        capital = ledger(QStringLiteral("Capital"), equityGroup);
        unit_ = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        godown_ = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
    }

    static QDateTime day(int n, int hour = 10) { return QDateTime(QDate(2025, 1, 1).addDays(n), QTime(hour, 0)); }

    AppDatabase& db() { return company_.db(); }

    std::int64_t group(const QString& name, LedgerNature nature) {
        return db().ledgerGroups().insert(LedgerGroupsCompanion::insert(name, nature));
    }

    std::int64_t ledger(const QString& name, std::int64_t groupId, bool billWise = false) {
        auto holder = LedgersCompanion::insert(name, groupId, currency_);
        holder.maintainBillWise = billWise;
        return db().ledgers().insert(holder);
    }

    std::int64_t customer(const QString& name, bool billWise = true) { return ledger(name, receivablesGroup, billWise); }
    std::int64_t supplier(const QString& name, bool billWise = true) { return ledger(name, payablesGroup, billWise); }

    std::int64_t voucher(VoucherType type, const QDateTime& date, std::optional<std::int64_t> party = std::nullopt,
                         VoucherStatus status = VoucherStatus::posted) {
        auto holder = VouchersCompanion::insert(type, QStringLiteral("V-%1").arg(++vouchers_), date, status);
        holder.partyLedgerId = party;
        return db().vouchers().insert(holder);
    }

    // An entry, moving the ledger's running balance as posting does (posted vouchers only).
    void entry(std::int64_t voucherId, std::int64_t ledgerId, const BigInt& amount, bool moveBalance = true) {
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(voucherId, ledgerId, amount, currency_));
        if (!moveBalance) return;
        db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + ? WHERE id = ?"),
                             {amount.convert_to<std::int64_t>(), ledgerId});
    }

    // Two entries on a posted voucher: `amount` debited to `debit` and credited to `credit`.
    std::int64_t transfer(VoucherType type, const QDateTime& date, std::int64_t debit, std::int64_t credit, std::int64_t amount,
                          std::optional<std::int64_t> party = std::nullopt) {
        const auto id = voucher(type, date, party);
        entry(id, debit, amount);
        entry(id, credit, -amount);
        return id;
    }

    // Money paid in by the owner.
    std::int64_t payIn(std::int64_t amount, const QDateTime& date) {
        return transfer(VoucherType::journal, date, cash, capital, amount);
    }

    struct Bill {
        std::int64_t voucherId;
        std::int64_t billId;
    };

    std::int64_t bill(std::int64_t ledgerId, std::int64_t voucherId, const QDateTime& date, std::int64_t amount,
                      std::optional<QDateTime> due) {
        auto holder = BillReferencesCompanion::insert(ledgerId, voucherId, QStringLiteral("B-%1").arg(++bills_), date, amount);
        holder.dueDate = due;
        return db().billReferences().insert(holder);
    }

    // A sale on credit that opens a bill on the customer.
    Bill sale(std::int64_t customerId, const QDateTime& date, std::int64_t amount, std::optional<QDateTime> due = std::nullopt) {
        const auto id = transfer(VoucherType::sales, date, customerId, sales, amount, customerId);
        return {id, bill(customerId, id, date, amount, due)};
    }

    // A purchase on credit that opens a bill (a credit) on the supplier.
    Bill purchase(std::int64_t supplierId, const QDateTime& date, std::int64_t amount, std::optional<QDateTime> due = std::nullopt) {
        const auto id = transfer(VoucherType::purchase, date, purchases, supplierId, amount, supplierId);
        return {id, bill(supplierId, id, date, -amount, due)};
    }

    // Money received from a customer, set against a bill when one is given.
    std::int64_t receipt(std::int64_t customerId, const QDateTime& date, std::int64_t amount, std::optional<std::int64_t> billId = std::nullopt) {
        const auto id = transfer(VoucherType::receipt, date, cash, customerId, amount, customerId);
        if (billId) db().billAllocations().insert(BillAllocationsCompanion::insert(id, *billId, -amount));
        return id;
    }

    // Money paid to a supplier, set against a bill when one is given.
    std::int64_t payment(std::int64_t supplierId, const QDateTime& date, std::int64_t amount, std::optional<std::int64_t> billId = std::nullopt) {
        const auto id = transfer(VoucherType::payment, date, supplierId, cash, amount, supplierId);
        if (billId) db().billAllocations().insert(BillAllocationsCompanion::insert(id, *billId, amount));
        return id;
    }

    std::int64_t stockItem(const QString& name) { return db().stockItems().insert(StockItemsCompanion::insert(name, unit_)); }

    // A stock line: quantity positive into stock, negative out; the amount is |quantity| × rate.
    void stockLine(std::int64_t voucherId, std::int64_t itemId, std::int64_t quantity, std::int64_t rate) {
        const std::int64_t amount = (quantity < 0 ? -quantity : quantity) * rate;
        db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(voucherId, itemId, godown_, quantity, rate, amount));
    }

    // A stock line whose amount is given apart from its quantity and rate, as a line whose value
    // was typed over can carry.
    void stockLineWorth(std::int64_t voucherId, std::int64_t itemId, std::int64_t quantity, std::int64_t rate, const BigInt& amount) {
        db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(voucherId, itemId, godown_, quantity, rate, amount));
    }

    // Goods bought for cash.
    std::int64_t buyStock(std::int64_t itemId, std::int64_t quantity, std::int64_t rate, const QDateTime& date) {
        const auto id = transfer(VoucherType::purchase, date, purchases, cash, quantity * rate);
        stockLine(id, itemId, quantity, rate);
        return id;
    }

    // Goods sold, to a customer on credit when one is given, else for cash.
    std::int64_t sellStock(std::int64_t itemId, std::int64_t quantity, std::int64_t rate, const QDateTime& date,
                           std::optional<std::int64_t> customerId = std::nullopt, VoucherType type = VoucherType::sales) {
        const std::int64_t amount = quantity * rate;
        const bool isReturn = type == VoucherType::creditNote;
        const std::int64_t party = customerId.value_or(cash);
        const auto id = isReturn ? transfer(type, date, sales, party, amount, customerId) : transfer(type, date, party, sales, amount, customerId);
        stockLine(id, itemId, isReturn ? quantity : -quantity, rate);
        return id;
    }

    std::int64_t operatorId() {
        if (operator_ == 0) {
            operator_ = db().operators().insert(OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("h"), QStringLiteral("s")));
        }
        return operator_;
    }

    // A statement line with a stored decision, linked to a voucher when one is given.
    std::int64_t statementLine(std::int64_t amount, const QDateTime& date, std::optional<std::int64_t> linkedVoucher) {
        const auto id = db().reconciledBankLines().insert(ReconciledBankLinesCompanion::insert(
            cash, date, QStringLiteral("line"), amount, ReconciliationDecision::accepted, operatorId()));
        if (linkedVoucher) db().reconciledBankLineVouchers().insert(ReconciledBankLineVouchersCompanion::insert(id, *linkedVoucher, amount));
        return id;
    }

    std::int64_t currency() const { return currency_; }

    std::int64_t bankGroup = 0;
    std::int64_t receivablesGroup = 0;
    std::int64_t payablesGroup = 0;
    std::int64_t incomeGroup = 0;
    std::int64_t expenseGroup = 0;
    std::int64_t equityGroup = 0;
    std::int64_t cash = 0;
    std::int64_t sales = 0;
    std::int64_t purchases = 0;
    std::int64_t capital = 0;

private:
    TestCompany company_;
    std::int64_t currency_ = 0;
    std::int64_t unit_ = 0;
    std::int64_t godown_ = 0;
    std::int64_t operator_ = 0;
    int vouchers_ = 0;
    int bills_ = 0;
};
