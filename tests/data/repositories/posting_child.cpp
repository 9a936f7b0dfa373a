// A child process for the crash test: posts vouchers into a company file until it is killed, and
// prints "posted <number> <id>" after each posting has returned, so the parent knows which
// postings were acknowledged.

#include "data/db/app_database.h"
#include "data/repositories/voucher_repository.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kParties = 50;

// The table name is pasted into the SQL because SQLite cannot bind identifiers; the name is bound.
// The row must exist, since front() is called without a check for an empty result.
std::int64_t idOf(AppDatabase& db, const char* table, const char* name) {
    return db.customSelect(QStringLiteral("SELECT id FROM %1 WHERE name = ?").arg(QLatin1String(table)), {name}).front().at(0).integer();
}

VoucherLineInput line(std::int64_t ledgerId, std::int64_t amount, std::int64_t currency) {
    return VoucherLineInput{.ledgerId = ledgerId, .amountMinor = amount, .currencyId = currency};
}

}  // namespace

// Returns 2 on a wrong argument count. Otherwise it prepares the parties, looks up the fixed
// ledgers and items, which the company file must already hold, and posts in a loop that has no
// exit of its own: it ends when the process is killed or an exception escapes.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so four real ones make five.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: %s <documents folder> <temporary folder> <company file> <first number>\n", argv[0]);
        return 2;
    }
    const UserFolders folders{args[1], args[1], args[2]};
    auto db = AppDatabase::forFile(folders, args[3]);
    VoucherRepository repo(*db, std::nullopt);

    const std::int64_t currency = db->currencies().selectOne()->id;
    const std::int64_t cash = idOf(*db, "ledgers", "Cash");
    const std::int64_t capital = idOf(*db, "ledgers", "Capital");
    // Sales and purchases go round many parties, as in real books, so a long run does not pile a
    // whole soak's history onto one customer's credit check or one supplier's invoices. A child
    // killed while adding them leaves some; the next adds the rest.
    const auto parties = [&](const char* model, const char* prefix) {
        // New parties join the group of an existing model ledger, so that ledger must be in the
        // file.
        const std::int64_t group =
            db->customSelect(QStringLiteral("SELECT group_id FROM ledgers WHERE name = ?"), {model}).front().at(0).integer();
        std::vector<std::int64_t> ids;
        db->transaction([&] {
            for (int i = 0; i < kParties; ++i) {
                const QString name = QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i);
                const auto found = db->customSelect(QStringLiteral("SELECT id FROM ledgers WHERE name = ?"), {name});
                // A name already present gives its existing id, so a restarted child adds no
                // second set, and position i in the list is party i either way.
                if (!found.empty()) {
                    ids.push_back(found.front().at(0).integer());
                    continue;
                }
                auto ledger = LedgersCompanion::insert(name, group, currency);
                // The receipts below look for a bill that a sale opened on this ledger, so the
                // ledger has to keep bills.
                ledger.maintainBillWise = true;
                ids.push_back(db->ledgers().insert(ledger));
            }
        });
        return ids;
    };
    const std::vector<std::int64_t> customers = parties("Customer A", "Customer");
    const std::vector<std::int64_t> suppliers = parties("Supplier", "Supplier");
    // Integer division gives four numbers in a row the same party: 4 to 7 use index 1, and with 50
    // parties number 200 is back at index 0.
    const auto customerOf = [&customers](int n) { return customers[static_cast<std::size_t>(n / 4) % customers.size()]; };
    const auto supplierOf = [&suppliers](int n) { return suppliers[static_cast<std::size_t>(n / 4) % suppliers.size()]; };
    const std::int64_t sales = idOf(*db, "ledgers", "Sales");
    const std::int64_t purchases = idOf(*db, "ledgers", "Purchases");
    const std::int64_t widget = idOf(*db, "stock_items", "Widget");
    const std::int64_t gadget = idOf(*db, "stock_items", "Gadget");
    const std::int64_t store = idOf(*db, "godowns", "Main");
    const std::int64_t accountant = idOf(*db, "operators", "Accountant");

    // Voucher numbers are built from n, so the first number must lie beyond those already stored.
    // A start at a number with remainder 3 also needs the sale two below it in the file; starting
    // at 1 posts sale 1, purchase 2, receipt 3, journal 4.
    for (int n = args[4].toInt();; ++n) {
        // The amount follows from the number alone, which lets a receipt work out what its sale
        // was for without reading it.
        const std::int64_t amount = 100 + n;
        // Dates cycle through 300 days from 1 January 2025. As 300 is a multiple of 4, a sale and
        // its receipt never fall on either side of the wrap, so the receipt is dated two days
        // after the sale.
        NewVoucher v{.voucherDate = QDateTime(QDate(2025, 1, 1).addDays(n % 300), QTime(10, 0)),
                     .operatorId = accountant,
                     .acknowledgeDuplicateWarning = true,
                     .acknowledgeCreditWarning = true,
                     .acknowledgeDuplicateInvoiceWarning = true};
        switch (n % 4) {
        case 0:
            v.voucherType = VoucherType::journal;
            v.voucherNumber = QStringLiteral("JOURNAL-%1").arg(n);
            // The two lines must cancel out: number 4 puts 104 on cash and -104 on capital. The
            // other voucher types keep the same rule.
            v.lines = {line(cash, amount, currency), line(capital, -amount, currency)};
            break;
        case 1:
            v.voucherType = VoucherType::sales;
            v.voucherNumber = QStringLiteral("SALES-%1").arg(n);
            v.lines = {line(customerOf(n), amount, currency), line(sales, -amount, currency)};
            // Stock leaves with a negative quantity and arrives with a positive one, as in the
            // purchase below.
            v.inventoryLines = {VoucherInventoryLineInput{.stockItemId = widget, .godownId = store, .quantityMinor = -1, .rateMinor = amount}};
            break;
        case 2:
            v.voucherType = VoucherType::purchase;
            v.voucherNumber = QStringLiteral("INV-%1").arg(n);
            v.lines = {line(purchases, amount, currency), line(supplierOf(n), -amount, currency)};
            v.inventoryLines = {VoucherInventoryLineInput{.stockItemId = gadget, .godownId = store, .quantityMinor = 2, .rateMinor = amount}};
            break;
        default: {
            // Settles the bill that the sale two numbers back opened.
            // Newest first along the customer's bills: the sale is among the last ones.
            const std::int64_t bill = db->customSelect(QStringLiteral("SELECT id FROM bill_references WHERE ledger_id = ? AND "
                                                                      "bill_reference = ? ORDER BY id DESC LIMIT 1"),
                                                       {customerOf(n - 2), QStringLiteral("SALES-%1").arg(n - 2)})
                                          .front()
                                          .at(0)
                                          .integer();
            // Receipt 7 settles 100 + 5 = 105, exactly what sale 5 charged, so the bill is settled
            // in full.
            const std::int64_t settled = 100 + (n - 2);
            v.voucherType = VoucherType::receipt;
            v.voucherNumber = QStringLiteral("RECEIPT-%1").arg(n);
            v.lines = {line(cash, settled, currency), line(customerOf(n - 2), -settled, currency)};
            // The allocation sits on the customer's line, not the cash line, and carries that
            // line's negative sign.
            v.lines[1].billAllocations = {BillAllocationInput{bill, -settled}};
        }
        }
        const std::int64_t id = repo.postVoucher(v);
        std::printf("posted %s %lld\n", v.voucherNumber.toUtf8().constData(), static_cast<long long>(id));
        // Output to a pipe is buffered, so without the flush a kill would lose acknowledgements
        // and the parent would wait for lines that had not been sent. A kill between the posting
        // and this point leaves a voucher stored but unacknowledged, which the parent allows for.
        std::fflush(stdout);
    }
}
