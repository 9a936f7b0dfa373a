/*
 * Fills a test company's books by writing rows straight into the tables, then drives the
 * application window over them. `transfer` joins `voucher` and two `entry` calls into a balanced
 * posting, and the id it returns is what `bill` and `stockLine` hang their rows on. The
 * constructor finds the currency and top groups that later rows refer to. `buildOwnersBook` has to
 * run before `cashBalance` or `receiveOverdueBill`, because it stores the ledger and bill ids they
 * use. Amounts are whole minor units, so 1000000 means 10,000.00.
 */
#pragma once

#include "features/ledgers/masters_screens_fixture.h"
#include "features/shell/presentation/app_shell.h"

#include <QDialog>

#include <cstdint>
#include <optional>

// The open year of the owner's company, with a book built the way posting leaves it: vouchers
// whose entries move each ledger's running balance, bills on the bill-wise customers and
// suppliers, stock lines and reconciled statement lines. `buildOwnersBook` makes the company the
// health figures were worked out for by hand; the tests read "now" as 20 July 2025.
class FinancialScreensFixture : public MastersScreensFixture {
protected:
    FinancialScreensFixture() {
        window_.now_ = day(200, 15);
        currency_ = db().currencies().selectOne()->id;
        // The five top groups must already be in the database under these exact names; the id
        // comes from the first row found.
        const auto top = [this](const char* name) {
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        assets_ = top("Assets");
        liabilities_ = top("Liabilities");
        income_ = top("Income");
        expenses_ = top("Expenses");
        equity_ = top("Equity");
    }

    // Counts from zero at 1 January 2025, so `day(0)` is that date, `day(190)` is 10 July and
    // `day(200)` is 20 July.
    static QDateTime day(int n, int hour = 10) { return QDateTime(QDate(2025, 1, 1).addDays(n), QTime(hour, 0)); }

    std::int64_t ledger(const QString& name, std::int64_t groupId, bool billWise = false) {
        auto holder = LedgersCompanion::insert(name, groupId, currency_);
        holder.maintainBillWise = billWise;
        return db().ledgers().insert(holder);
    }

    // Goes directly into the table as already posted, with no entries and no effect on balances
    // until `entry` is called. The running counter gives each voucher of a fixture its own number.
    std::int64_t voucher(VoucherType type, const QDateTime& date, std::optional<std::int64_t> party = std::nullopt) {
        auto holder = VouchersCompanion::insert(type, QStringLiteral("V-%1").arg(++vouchers_), date, VoucherStatus::posted);
        holder.partyLedgerId = party;
        return db().vouchers().insert(holder);
    }

    // A positive amount is a debit and a negative one a credit. The ledger's stored balance must
    // move together with the entry, or screens reading one would disagree with those reading the
    // other.
    void entry(std::int64_t voucherId, std::int64_t ledgerId, std::int64_t amount) {
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(voucherId, ledgerId, amount, currency_));
        db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + ? WHERE id = ?"),
                             {amount, ledgerId});
    }

    // Writes the same amount with opposite signs, so the voucher's entries sum to zero. A negative
    // `amount` would swap the debit and credit sides.
    std::int64_t transfer(VoucherType type, const QDateTime& date, std::int64_t debit, std::int64_t credit, std::int64_t amount,
                          std::optional<std::int64_t> party = std::nullopt) {
        const auto id = voucher(type, date, party);
        entry(id, debit, amount);
        entry(id, credit, -amount);
        return id;
    }

    // The amount carries the sign of the party's own entry: positive for a customer's debt,
    // negative for what is owed to a supplier. It moves no balance itself; the voucher's entries
    // do that.
    std::int64_t bill(std::int64_t ledgerId, std::int64_t voucherId, const QDateTime& date, std::int64_t amount, const QDateTime& due) {
        auto holder = BillReferencesCompanion::insert(ledgerId, voucherId, QStringLiteral("B-%1").arg(++bills_), date, amount);
        holder.dueDate = due;
        return db().billReferences().insert(holder);
    }

    std::int64_t stockItem(const QString& name) { return db().stockItems().insert(StockItemsCompanion::insert(name, unit())); }

    // Quantity is signed, positive for stock coming in and negative for stock going out, while the
    // amount stays positive: -100 at 10000 gives 1000000.
    void stockLine(std::int64_t voucherId, std::int64_t itemId, std::int64_t quantity, std::int64_t rate) {
        const std::int64_t amount = (quantity < 0 ? -quantity : quantity) * rate;
        db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(voucherId, itemId, godown(), quantity, rate, amount));
    }

    std::int64_t cashBalance() {
        return db().customSelect(QStringLiteral("SELECT current_balance_minor FROM ledgers WHERE id = ?"), {cash_}).front().at(0).integer();
    }

    // Cash 10,000.00 against supplier bills of 40,000.00; 100 units bought at 75.00 and sold at
    // 100.00 (a 25 % margin); customers owing 30,000.00 and 20,000.00, 10,000.00 of it overdue;
    // 3 of 12 stock items below zero; 3 of 4 statement lines linked to a voucher. Beside it, rent
    // of 1,000.00, 1,200.00 and 800.00 in April to June and 1,600.00 this month, wages without a
    // change, and travel paid once last month.
    void buildOwnersBook() {
        auto bank = LedgerGroupsCompanion::insert(QStringLiteral("Cash and bank"), LedgerNature::asset);
        bank.isCashOrBank = true;
        bank.parentGroupId = assets_;
        const std::int64_t bankGroup = db().ledgerGroups().insert(bank);
        cash_ = ledger(QStringLiteral("Cash"), bankGroup);
        sales_ = ledger(QStringLiteral("Sales"), income_);
        purchases_ = ledger(QStringLiteral("Purchases"), expenses_);
        capital_ = ledger(QStringLiteral("Capital"), equity_);

        const std::int64_t sold = stockItem(QStringLiteral("Sold"));
        // Bought and sold quantities cancel to zero, so this item is not among those below zero.
        // The margin per unit is (10000 - 7500) / 10000, or 25 %.
        stockLine(transfer(VoucherType::purchase, day(50), purchases_, cash_, 750000), sold, 100, 7500);
        stockLine(transfer(VoucherType::sales, day(60), cash_, sales_, 1000000), sold, -100, 10000);
        // Eight items held at +1 and, from the next loop, three at -1 join the one sold out,
        // making 12. The supplier and customer vouchers further down add no stock lines, so this
        // count stands.
        for (int i = 0; i < 8; ++i) stockLine(transfer(VoucherType::purchase, day(70), purchases_, cash_, 100), stockItem(QStringLiteral("Held %1").arg(i)), 1, 100);
        for (int i = 0; i < 3; ++i) {
            stockLine(transfer(VoucherType::debitNote, day(80), cash_, purchases_, 100), stockItem(QStringLiteral("Short %1").arg(i)), -1, 100);
        }
        // The purchase credits the supplier, leaving a negative balance, and the bill repeats that
        // negative amount. Due on `day(230)`, 19 August, it is not yet overdue at the fixture's
        // "now".
        const auto supplierBill = [this](const QString& name, std::int64_t amount) {
            const std::int64_t supplier = ledger(name, liabilities_, true);
            bill(supplier, transfer(VoucherType::purchase, day(150), purchases_, supplier, amount, supplier), day(150), -amount, day(230));
        };
        supplierBill(QStringLiteral("Supplier 1"), 2500000);
        supplierBill(QStringLiteral("Supplier 2"), 1500000);
        const auto sale = [this](std::int64_t customer, const QDateTime& date, std::int64_t amount, const QDateTime& due) {
            return bill(customer, transfer(VoucherType::sales, date, customer, sales_, amount, customer), date, amount, due);
        };
        customer1_ = ledger(QStringLiteral("Customer 1"), assets_, true);
        sale(customer1_, day(180), 3000000, day(230));
        customer2_ = ledger(QStringLiteral("Customer 2"), assets_, true);
        sale(customer2_, day(180), 1000000, day(230));
        // Due on 10 July, ten days before "now", this is the one overdue bill: 1000000 of the
        // 5000000 customers owe. Its id is kept so that `receiveOverdueBill` can settle it.
        overdueBill_ = sale(customer2_, day(150), 1000000, day(190));
        // Each statement line has a matching pay-in voucher, but the last one is left without a
        // link, which gives the 3 of 4.
        for (int i = 0; i < 4; ++i) {
            const std::int64_t payIn = transfer(VoucherType::journal, day(90 + i), cash_, capital_, 10);
            const auto line = db().reconciledBankLines().insert(ReconciledBankLinesCompanion::insert(
                cash_, day(90 + i), QStringLiteral("line"), 10, ReconciliationDecision::accepted, owner_));
            if (i < 3) db().reconciledBankLineVouchers().insert(ReconciledBankLineVouchersCompanion::insert(line, payIn, 10));
        }

        rent_ = ledger(QStringLiteral("Rent"), expenses_);
        const std::int64_t wages = ledger(QStringLiteral("Wages"), expenses_);
        const std::int64_t travel = ledger(QStringLiteral("Travel"), expenses_);
        // April to June average (100000 + 120000 + 80000) / 3 = 100000, so July's 160000 stands 60
        // % above them.
        const std::int64_t rentByMonth[] = {100000, 120000, 80000, 160000};
        for (int m = 0; m < 4; ++m) {
            const QDateTime paid(QDate(2025, 4 + m, 5), QTime(9, 0));
            transfer(VoucherType::payment, paid, rent_, cash_, rentByMonth[m]);
            transfer(VoucherType::payment, paid, wages, cash_, 500000);
        }
        transfer(VoucherType::payment, QDateTime(QDate(2025, 6, 9), QTime(9, 0)), travel, cash_, 250000);
        // Whatever the movements above did to the cash, it ends at 10,000.00.
        transfer(VoucherType::journal, day(199), cash_, capital_, 1000000 - cashBalance());
    }

    // Money received from the second customer against the overdue bill, as posting records it.
    void receiveOverdueBill() {
        // Needs `buildOwnersBook` first. The allocation is negative, like the customer's credit
        // entry, and offsets the bill's +1000000 in full; the bill row itself is left untouched.
        // Cash rises from 1000000 to 2000000.
        const std::int64_t id = transfer(VoucherType::receipt, day(200, 9), cash_, customer2_, 1000000, customer2_);
        db().billAllocations().insert(BillAllocationsCompanion::insert(id, overdueBill_, -1000000));
    }

    // The name is built from the role, so operators added with different roles can be told apart.
    std::int64_t addOperatorWith(OperatorRole role) {
        return scope().operators().addOperator(owner_, QStringLiteral("Someone ") + enumName(role), QStringLiteral("1357"), role);
    }

    // Opens the tab through the shell's keyboard chord and waits until it has answered.
    template <class Screen>
    Screen* openTab(Qt::Key key) {
        // The chord is sent only once the shell has the focus. The active screen is looked up
        // afresh on each poll, and the cast gives null while a different kind of screen is in
        // front. A timeout records a failure but does not stop the test, so the result may be null
        // or not yet loaded.
        window_.show();
        shell_ = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell_->hasFocus(); }));
        window_.press(key, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        Screen* screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            screen = qobject_cast<Screen*>(shell_->activeScreen());
            return screen && screen->isLoaded();
        }, 10000));
        return screen;
    }
    template <class Dialog>
    Dialog* waitForDialog() {
        // A modal window of another type casts to null, so polling goes on until the wanted dialog
        // is visible or five seconds pass.
        Dialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) && dialog->isVisible(); },
                                    5000));
        return dialog;
    }

    // Null until `openTab` has found the shell.
    AppShell* shell_ = nullptr;
    std::int64_t currency_ = 0;
    std::int64_t assets_ = 0, liabilities_ = 0, income_ = 0, expenses_ = 0, equity_ = 0;
    // These ids, and the customer and bill ids below, stay 0 until `buildOwnersBook` fills them.
    std::int64_t cash_ = 0, sales_ = 0, purchases_ = 0, capital_ = 0, rent_ = 0;
    std::int64_t customer1_ = 0, customer2_ = 0, overdueBill_ = 0;

private:
    // Inserted on first use and shared by every stock item afterwards; 0 means not created yet.
    // `godown` works the same way for stock lines.
    std::int64_t unit() {
        if (!unit_) unit_ = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        return unit_;
    }
    std::int64_t godown() {
        if (!godown_) godown_ = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main store")));
        return godown_;
    }

    std::int64_t unit_ = 0;
    std::int64_t godown_ = 0;
    // Raised before use, so numbering starts at V-1 and B-1.
    int vouchers_ = 0;
    int bills_ = 0;
};
