/*
 * Builds a seeded company in a database of its own and gives tests short helpers to prepare input,
 * write rows and read results. The constructor inserts the groups, ledgers, operators and stock
 * and keeps the ids in public fields. Some helpers only build input values for a test to post,
 * while others insert rows at once through the table accessors, without a repository in between.
 */
#pragma once

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/repositories/fiscal_period.h"
#include "data/repositories/voucher_inventory_line_input.h"
#include "data/repositories/voucher_line_input.h"
#include "support/test_company.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <vector>

// A small company for the posting tests: every role among the operators, a cash and a bank ledger
// under a cash-or-bank group, bill-wise customers and a supplier, income and expense ledgers, and
// two stock items at two locations. Days count from 1 January 2025, local time; the open fiscal
// year is 2025.
class BooksFixture {
public:
    // The order matters: the seed supplies the currency and the main groups, and ledger() uses the
    // currency field, which therefore has to be set before the first ledger is made.
    BooksFixture() {
        seedDefaultChartOfAccountsIfEmpty(db(), 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        currency = db().currencies().selectOne()->id;
        // Takes the first row unchecked, so the name must be one that the seed has created.
        const auto group = [this](const char* name) {
            return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        const std::int64_t assets = group("Assets");
        const std::int64_t liabilities = group("Liabilities");

        auto cashGroupHolder = LedgerGroupsCompanion::insert(QStringLiteral("Cash and bank"), LedgerNature::asset);
        cashGroupHolder.parentGroupId = assets;
        cashGroupHolder.isCashOrBank = true;
        const std::int64_t cashGroup = db().ledgerGroups().insert(cashGroupHolder);
        // This group does not set the cash-or-bank flag itself; only its parent does. The bank
        // ledger therefore counts as cash or bank only for code that looks up through the parent
        // groups.
        auto bankGroupHolder = LedgerGroupsCompanion::insert(QStringLiteral("Bank accounts"), LedgerNature::asset);
        bankGroupHolder.parentGroupId = cashGroup;
        const std::int64_t bankGroup = db().ledgerGroups().insert(bankGroupHolder);

        cash = ledger("Cash", cashGroup);
        bank = ledger("Bank", bankGroup);
        customer = ledger("Customer A", assets, true);
        customer2 = ledger("Customer B", assets, true);
        supplier = ledger("Supplier", liabilities, true);
        sales = ledger("Sales", group("Income"));
        purchases = ledger("Purchases", group("Expenses"));
        capital = ledger("Capital", group("Equity"));

        owner = operatorWith("Owner", OperatorRole::owner);
        manager = operatorWith("Manager", OperatorRole::manager);
        accountant = operatorWith("Accountant", OperatorRole::accountant);
        viewer = operatorWith("Viewer", OperatorRole::viewer);

        const std::int64_t unit = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        mainStore = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
        branch = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Branch")));
        widget = db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit));
        gadget = db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Gadget"), unit));
    }

    AppDatabase& db() { return company_.db(); }
    TestCompany& company() { return company_; }

    // day(0) is 1 January at 10:00 and day(31) is 1 February. A negative number falls in 2024,
    // before the open year.
    static QDateTime day(int n, int hour = 10) { return QDateTime(QDate(2025, 1, 1).addDays(n), QTime(hour, 0)); }
    // The end is the start of 31 December, so a time later on that day compares as greater than
    // the end value.
    static FiscalPeriod year2025() {
        return FiscalPeriod{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0))};
    }

    // Builds the input only and writes nothing. The amount keeps the sign it is given.
    VoucherLineInput line(std::int64_t ledgerId, std::int64_t amount) const {
        return VoucherLineInput{.ledgerId = ledgerId, .amountMinor = amount, .currencyId = currency};
    }
    static VoucherInventoryLineInput stock(std::int64_t itemId, std::int64_t godownId, std::int64_t quantity, std::int64_t rate) {
        return VoucherInventoryLineInput{.stockItemId = itemId, .godownId = godownId, .quantityMinor = quantity, .rateMinor = rate};
    }

    // Inserts the ledger at once in the fixture's currency and returns its id. Bills are kept for
    // it only when billWise is true.
    std::int64_t ledger(const char* name, std::int64_t groupId, bool billWise = false) {
        auto holder = LedgersCompanion::insert(QString::fromUtf8(name), groupId, currency);
        holder.maintainBillWise = billWise;
        return db().ledgers().insert(holder);
    }

    std::int64_t operatorWith(const char* name, OperatorRole role, bool active = true) {
        auto holder = OperatorsCompanion::insert(QString::fromUtf8(name), QStringLiteral("hash"), QStringLiteral("salt"));
        holder.role = role;
        holder.isActive = active;
        return db().operators().insert(holder);
    }

    // SQLite has no boolean type, so the flag is bound as 1 or 0.
    void setActive(std::int64_t operatorId, bool active) {
        db().customStatement(QStringLiteral("UPDATE operators SET is_active = ? WHERE id = ?"), {active ? 1 : 0, operatorId});
    }

    // The ledger must exist, because the row found is dereferenced without a check.
    BigInt balanceOf(std::int64_t ledgerId) { return db().ledgers().selectOne(QStringLiteral("WHERE id = ?"), {ledgerId})->currentBalanceMinor; }

    // A table name cannot be bound as a parameter, so it is put into the SQL text itself. Pass
    // only fixed table names.
    std::int64_t count(const char* table) {
        return db().customSelect(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).front().at(0).integer();
    }

    // A voucher row written straight into the file, for the state a test starts from.
    std::int64_t rawVoucher(VoucherType type, const QString& number, const QDateTime& date,
                            const std::vector<std::pair<std::int64_t, std::int64_t>>& entries = {},
                            VoucherStatus status = VoucherStatus::posted) {
        // The voucher goes in first, because its entries need its id. Nothing here requires the
        // entries to add up to zero, and by default there are none.
        const std::int64_t id = db().vouchers().insert(VouchersCompanion::insert(type, number, date, status));
        for (const auto& [ledgerId, amount] : entries) {
            db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, ledgerId, amount, currency));
        }
        return id;
    }

    // Stock moved by a posted voucher written straight into the file (a purchase brings it in).
    std::int64_t rawStock(VoucherType type, const QDateTime& date, std::int64_t itemId, std::int64_t godownId, std::int64_t quantity,
                          std::int64_t rate = 100) {
        // The counter gives each call its own number, STOCK-1, then STOCK-2, so these vouchers do
        // not share one within a fixture.
        const std::int64_t id = rawVoucher(type, QStringLiteral("STOCK-%1").arg(++stockVouchers_), date);
        // The amount is positive in both directions: a quantity of -3 at rate 100 gives 300, and
        // only the quantity shows that stock went out. Converting to BigInt before multiplying
        // keeps the product from overflowing 64 bits.
        const BigInt amount = BigInt(quantity < 0 ? -quantity : quantity) * rate;
        db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(id, itemId, godownId, quantity, rate, amount));
        return id;
    }

    // Inserts a new profile row instead of changing an existing one, so call it once in a test.
    void allowNegativeStock() {
        auto profile = CompanyProfileCompanion::insert();
        profile.allowNegativeStock = true;
        db().companyProfile().insert(profile);
    }

    std::int64_t currency = 0;
    std::int64_t cash = 0, bank = 0, customer = 0, customer2 = 0, supplier = 0, sales = 0, purchases = 0, capital = 0;
    std::int64_t owner = 0, manager = 0, accountant = 0, viewer = 0;
    std::int64_t mainStore = 0, branch = 0, widget = 0, gadget = 0;

private:
    // Already built when the constructor body runs, which is why the body can use db() from its
    // first line.
    TestCompany company_;
    int stockVouchers_ = 0;
};
