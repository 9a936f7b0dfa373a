#pragma once

#include "core/money/money.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/ledgers/masters_screens_fixture.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>

// The owner's open year (today is 15 June 2025, 10:00) with a chart for the analysis screens:
// cash under a cash-or-bank group, debtors and creditors kept bill by bill, sales, purchases and
// capital. Every voucher is posted through the voucher repository as the entry screens post it,
// so bills, their due dates (from each party's credit period) and allocations are the real ones.
class IntelligenceScreensFixture : public MastersScreensFixture {
protected:
    IntelligenceScreensFixture() {
        currency_ = db().currencies().selectOne()->id;
        auto bank = LedgerGroupsCompanion::insert(QStringLiteral("Cash and bank"), LedgerNature::asset);
        bank.isCashOrBank = true;
        const std::int64_t bankGroup = db().ledgerGroups().insert(bank);
        debtors_ = db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Debtors"), LedgerNature::asset));
        creditors_ = db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Creditors"), LedgerNature::liability));
        cash_ = ledger(QStringLiteral("Cash"), bankGroup);
        sales_ = ledger(QStringLiteral("Sales"), db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Revenue"), LedgerNature::income)));
        purchases_ = ledger(QStringLiteral("Purchases"),
                            db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Costs"), LedgerNature::expense)));
        capital_ = ledger(QStringLiteral("Capital"),
                          db().ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Owners"), LedgerNature::equity)));
    }

    static QDateTime on(int month, int day) { return QDateTime(QDate(2025, month, day), QTime(10, 0)); }

    std::int64_t ledger(const QString& name, std::int64_t group, bool billWise = false) {
        auto holder = LedgersCompanion::insert(name, group, currency_);
        holder.maintainBillWise = billWise;
        return db().ledgers().insert(holder);
    }

    // A party kept bill by bill whose bills fall due `creditDays` after their date.
    std::int64_t party(const QString& name, std::int64_t group, std::int64_t creditDays, std::optional<std::int64_t> limitMinor = std::nullopt) {
        const std::int64_t id = ledger(name, group, true);
        auto profile = PartyTaxProfilesCompanion::insert(id);
        profile.creditPeriodDays = creditDays;
        profile.creditLimitMinor = limitMinor ? std::optional<BigInt>(*limitMinor) : std::nullopt;
        db().partyTaxProfiles().insert(profile);
        return id;
    }
    std::int64_t customer(const QString& name, std::int64_t creditDays, std::optional<std::int64_t> limitMinor = std::nullopt) {
        return party(name, debtors_, creditDays, limitMinor);
    }
    std::int64_t supplier(const QString& name, std::int64_t creditDays) { return party(name, creditors_, creditDays); }

    // Posts `amount` debited to `debit` and credited to `credit`; the credit line may settle a bill.
    std::int64_t post(VoucherType type, const QDateTime& date, std::int64_t debit, std::int64_t credit, std::int64_t amount,
                      std::optional<std::int64_t> debitBill = std::nullopt, std::optional<std::int64_t> creditBill = std::nullopt) {
        VoucherLineInput debitLine{.ledgerId = debit, .amountMinor = amount, .currencyId = currency_};
        if (debitBill) debitLine.billAllocations = {BillAllocationInput{*debitBill, amount}};
        VoucherLineInput creditLine{.ledgerId = credit, .amountMinor = -amount, .currencyId = currency_, .lineOrder = 1};
        if (creditBill) creditLine.billAllocations = {BillAllocationInput{*creditBill, -amount}};
        return scope().vouchers().postVoucher(NewVoucher{.voucherType = type,
                                                          .voucherNumber = QStringLiteral("V-%1").arg(++numbers_),
                                                          .voucherDate = date,
                                                          .lines = {debitLine, creditLine},
                                                          .operatorId = owner_,
                                                          .acknowledgeDuplicateWarning = true,
                                                          .acknowledgeCreditWarning = true,
                                                          .acknowledgeDuplicateInvoiceWarning = true});
    }

    std::int64_t billOf(std::int64_t voucherId) {
        return db().customSelect(QStringLiteral("SELECT id FROM bill_references WHERE voucher_id = ?"), {voucherId}).front().at(0).integer();
    }

    // A sale on credit; gives the bill it opens.
    std::int64_t sale(std::int64_t customerId, const QDateTime& date, std::int64_t amount) {
        return billOf(post(VoucherType::sales, date, customerId, sales_, amount));
    }
    // A purchase on credit; gives the bill it opens.
    std::int64_t purchase(std::int64_t supplierId, const QDateTime& date, std::int64_t amount) {
        return billOf(post(VoucherType::purchase, date, purchases_, supplierId, amount));
    }
    // Money received from a customer against one of their bills.
    void receive(std::int64_t customerId, std::int64_t billId, const QDateTime& date, std::int64_t amount) {
        post(VoucherType::receipt, date, cash_, customerId, amount, std::nullopt, billId);
    }
    void payIn(std::int64_t amount, const QDateTime& date) { post(VoucherType::journal, date, cash_, capital_, amount); }

    // Presses a key as a keyboard would: at the active window, which hands it to the focused control.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QTest::sendKeyEvent(QTest::Click, target->windowHandle(), key, QString(), modifiers);
    }
    // Moves the keyboard focus with Tab until it rests on `widget`.
    static bool tabTo(QWidget* widget) {
        for (int i = 0; i < 120 && !widget->hasFocus(); ++i) press(Qt::Key_Tab);
        return widget->hasFocus();
    }

    std::int64_t currency_ = 0, debtors_ = 0, creditors_ = 0, cash_ = 0, sales_ = 0, purchases_ = 0, capital_ = 0;
    int numbers_ = 0;
};
