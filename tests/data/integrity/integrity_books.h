#pragma once

#include "data/integrity/data_integrity_auditor.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/fake_commercial_checks.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// A small company whose books agree with themselves, posted through the posting gate: a payment
// of 450.00 to an expense, a purchase of ten widgets on a supplier's bill, a sale of three on a
// customer's bill and a receipt settling part of it. Its stored figures can then be changed behind
// the program's back with `rawSql`, on a connection of its own, as an outside tool would.
class IntegrityBooks {
public:
    IntegrityBooks() {
        expenses = books.ledger("Office expenses", groupNamed("Expenses"));
        payment = post(VoucherType::payment, "PAY-0001", 1, {books.line(expenses, 45000), books.line(books.cash, -45000)});
        purchase = post(VoucherType::purchase, "PUR-1", 2, {books.line(books.purchases, 20000), books.line(books.supplier, -20000)},
                        {BooksFixture::stock(books.widget, books.mainStore, 10, 2000)});
        sale = post(VoucherType::sales, "SAL-1", 3, {books.line(books.customer, 9000), books.line(books.sales, -9000)},
                    {BooksFixture::stock(books.widget, books.mainStore, -3, 3000)});
        saleBill = books.db().customSelect(QStringLiteral("SELECT id FROM bill_references WHERE ledger_id = ?"), {books.customer})
                       .front().at(0).integer();
        VoucherLineInput settled = books.line(books.customer, -4000);
        settled.billAllocations = {BillAllocationInput{saleBill, -4000}};
        settled.isNewBillReference = false;
        receipt = post(VoucherType::receipt, "RCT-1", 4, {books.line(books.cash, 4000), settled});
    }

    AppDatabase& db() { return books.db(); }

    std::int64_t groupNamed(const char* name) {
        return db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    }

    std::int64_t post(VoucherType type, const char* number, int day, std::vector<VoucherLineInput> lines,
                      std::vector<VoucherInventoryLineInput> stock = {}) {
        for (std::size_t i = 0; i < lines.size(); ++i) lines[i].lineOrder = std::int64_t(i);
        return gate.postVoucher(NewVoucher{.voucherType = type, .voucherNumber = QString::fromLatin1(number),
                                           .voucherDate = BooksFixture::day(day), .lines = std::move(lines),
                                           .operatorId = books.owner, .acknowledgeDuplicateWarning = true,
                                           .acknowledgeCreditWarning = true, .acknowledgeDuplicateInvoiceWarning = true,
                                           .inventoryLines = std::move(stock)});
    }

    // Runs SQL on a connection of its own, as a tool outside the program would.
    void rawSql(const char* sql) {
        sqlite3* raw = nullptr;
        if (sqlite3_open(books.company().filePath().toUtf8().constData(), &raw) != SQLITE_OK) throw std::runtime_error("cannot open");
        char* error = nullptr;
        const int result = sqlite3_exec(raw, sql, nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(raw);
        if (result != SQLITE_OK) throw std::runtime_error(message);
    }
    void rawSql(const QString& sql) { rawSql(sql.toUtf8().constData()); }

    std::int64_t count(const char* table) { return books.count(table); }

    static QDateTime now() { return QDateTime(QDate(2025, 6, 30), QTime(12, 0)); }

    BooksFixture books;
    FakeCommercialChecks checks;
    VoucherRepository gate{books.db(), BooksFixture::year2025(), nullptr, [] { return now(); },
                           std::shared_ptr<const CommercialPostingChecks>(&checks, [](const CommercialPostingChecks*) {})};
    // Whoever the test signs in; nobody at first.
    std::optional<std::int64_t> signedIn;
    AccessGuard guard{books.db(), [this] { return signedIn; }, [] { return now(); }};
    std::int64_t expenses = 0;
    std::int64_t payment = 0, purchase = 0, sale = 0, receipt = 0, saleBill = 0;
};
