/*
 * Closes a company's 2025 books into a new 2026 file and checks the three places this touches: the
 * registry of years, the closing file and the new file. The fixture registers the company and its
 * open year, tests put vouchers in as raw rows, bring the ledger balances into line with
 * `settle()` and then call `close()`. Success is judged by what the new file carries over and by
 * the audit rows on both sides. Failure is brought about by failed checks, exceptions injected at
 * named stages, locks and full disks, and is judged by comparing dumps taken before and after. An
 * opened year comes back with its database open, and the tests close it themselves.
 */
#include "data/repositories/fiscal_year_repository.h"

#include "books_fixture.h"
#include "core/errors/friendly_error_message.h"
#include "data/integrity/data_integrity_auditor.h"
#include "data/inventory/location_stock_engine.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/backup_repository.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/voucher_repository.h"
#include "support/filling_disk.h"
#include "support/small_disk.h"
#include "support/temp_folders.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QDateTime midnight(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// The 2025 books of BooksFixture registered as the open year of a company, closed into 2026.
class FiscalYearCloseTest : public ::testing::Test {
protected:
    // The company and the year both name the fixture's file by its stem, without folder or
    // extension, which is how the close finds the books to work on. The ids are kept because the
    // close takes both.
    FiscalYearCloseTest() {
        companyId = registry->companies().insert(
            CompaniesCompanion::insert(QStringLiteral("Acme"), stem(), QStringLiteral("SAR")));
        yearId = registry->fiscalYears().insert(
            FiscalYearsCompanion::insert(companyId, midnight(2025, 1, 1), midnight(2025, 12, 31), stem()));
    }

    AppDatabase& db() { return books.db(); }
    QString stem() { return QFileInfo(books.company().filePath()).completeBaseName(); }

    // Every ledger's running balance made equal to its opening balance plus its posted entries.
    void settle() {
        // Raw vouchers are inserted without relying on the running balances being kept up, and a
        // close refuses when a balance differs from its entries. COALESCE gives 0 for a ledger
        // without posted entries, which would otherwise become NULL. A ledger opened at 0 with
        // posted entries of 500 and -200 ends at 300; drafts and cancelled vouchers do not count.
        db().customStatement(QStringLiteral(
            "UPDATE ledgers SET current_balance_minor = opening_balance_minor + COALESCE((SELECT SUM(e.amount_minor) "
            "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE v.status = 'posted' AND e.ledger_id = ledgers.id), 0)"));
    }

    // Adds the ledger entries first and then the stock lines, which need the voucher's id. A
    // negative quantity is stock going out, but the line's amount is positive: -3 at a rate of 150
    // gives 450. The multiplication is done in BigInt, so a large product cannot overflow 64 bits.
    std::int64_t stockVoucher(VoucherType type, const QString& number, int day,
                              const std::vector<std::pair<std::int64_t, std::int64_t>>& entries,
                              const std::vector<VoucherInventoryLineInput>& lines) {
        const std::int64_t id = books.rawVoucher(type, number, BooksFixture::day(day), entries);
        for (const auto& l : lines) {
            const BigInt amount = BigInt(l.quantityMinor < 0 ? -l.quantityMinor : l.quantityMinor) * l.rateMinor;
            db().voucherInventoryLines().insert(
                VoucherInventoryLinesCompanion::insert(id, l.stockItemId, l.godownId, l.quantityMinor, l.rateMinor, amount));
        }
        return id;
    }

    // Takes the start before the end, whereas `closeYear` wants the end before the start. The two
    // have the same type, so the compiler would not notice if they were swapped.
    OpenedYear close(std::int64_t operatorId, bool ignoreEInvoices = false, QDateTime start = midnight(2026, 1, 1),
                     QDateTime end = midnight(2026, 12, 31)) {
        return repo.closeYear(companyId, yearId, ignoreEInvoices, end, start, operatorId);
    }

    // The whole content of a SQLite file, table by table, read on a connection of its own.
    static QString dump(const QString& path) {
        // Reads through a separate read-only connection, so it sees what has been committed to the
        // file and not what the tested connection still has pending.
        sqlite3* handle = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
        QString out;
        const auto each = [handle](const QString& sql, const std::function<void(sqlite3_stmt*)>& onRow) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) onRow(stmt);
            sqlite3_finalize(stmt);
        };
        QStringList tables;
        // The table names are gathered in full, sorted by name, before a table is read, so two
        // dumps of the same content list their tables in the same order.
        each(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
             [&tables](sqlite3_stmt* s) { tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); });
        for (const QString& table : tables) {
            out += table + u'\n';
            each(QStringLiteral("SELECT * FROM \"%1\"").arg(table), [&out](sqlite3_stmt* s) {
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    // SQLite returns a null pointer for a NULL column, which is written as the
                    // word NULL. The text is copied into a QString at once, because SQLite's own
                    // buffer lasts only until the next step.
                    const unsigned char* text = sqlite3_column_text(s, i);
                    out += (text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QStringLiteral("NULL")) + u'|';
                }
                out += u'\n';
            });
        }
        sqlite3_close(handle);
        return out;
    }
    // The company files and their side files in the documents folder.
    QStringList documents() {
        // The pattern has no extension, so log and shared-memory files left beside a database
        // count as well. Sorting by name makes two listings comparable.
        return QDir(books.company().folders().documents).entryList({QStringLiteral("company_*")}, QDir::Files, QDir::Name);
    }
    // Covers the fiscal years alone, in id order, because an added year or a changed closing mark
    // is what a close leaves in the registry.
    QString registryDump() {
        QString out;
        for (const FiscalYear& y : registry->fiscalYears().select(QStringLiteral("ORDER BY id"))) out += y.toString() + u'\n';
        return out;
    }

    struct Before {
        QString registry;
        QStringList files;
        QString closingFile;
    };
    Before snapshotBefore() { return {registryDump(), documents(), dump(books.company().filePath())}; }
    void expectNothingChanged(const Before& before, const std::string& what);
    void expectComplete(const OpenedYear& opened);

    // The order of these members matters: the registry, the backups and the close are all built on
    // the folders of `books`, and the close also takes the registry. The close asks for the time
    // and deletes files through lambdas reading the fixture, so a test can move `now` after
    // construction.
    BooksFixture books;
    QDateTime now = midnight(2026, 1, 5);
    std::unique_ptr<AppRegistryDatabase> registry = AppRegistryDatabase::defaults(books.company().folders());
    BackupRepository backups{books.company().folders()};
    FiscalYearRepository repo{*registry, books.company().folders(),
                              [this](const QString& name) { backups.deleteCompanyFile(name); }, [this] { return now; }};
    std::int64_t companyId = 0;
    std::int64_t yearId = 0;
};

// All the faults are put in at the start and mended one by one in the order the checks run. A
// refusal therefore shows more than that its check works: it comes before the later checks, whose
// faults are still there.
TEST_F(FiscalYearCloseTest, EachCheckRefusesInItsOrderWhileItAndEveryLaterOneIsBroken) {
    const std::int64_t sale = books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(10),
                                               {{books.customer, 500}, {books.sales, -500}});
    const std::int64_t sale2 = books.rawVoucher(VoucherType::sales, QStringLiteral("S-2"), BooksFixture::day(11),
                                                {{books.customer, 300}, {books.sales, -300}});
    stockVoucher(VoucherType::purchase, QStringLiteral("P-1"), 3, {}, {BooksFixture::stock(books.widget, books.mainStore, 4, 100)});
    // Two pieces leave the branch, which never received any, while the main store holds four. The
    // item's total is still +2, so only a check made location by location finds the oversell.
    const std::int64_t oversell = stockVoucher(VoucherType::sales, QStringLiteral("S-3"), 12, {},
                                               {BooksFixture::stock(books.widget, books.branch, -2, 100)});
    books.rawVoucher(VoucherType::journal, QStringLiteral("D-1"), BooksFixture::day(20), {}, VoucherStatus::draft);
    db().approvalRequests().insert(ApprovalRequestsCompanion::insert(VoucherType::payment, QStringLiteral("PAY-9"), QStringLiteral("{}"),
                                                                     1000, books.owner, 1, ApprovalStatus::pending));
    auto invoice = ZatcaInvoicesCompanion::insert(sale, 1, QStringLiteral("u-1"), QStringLiteral("h0"), QStringLiteral("h1"),
                                                  QStringLiteral("<x/>"), ZatcaClearanceStatus::notSubmitted);
    invoice.environment = QStringLiteral("production");
    invoice.digitalSignatureBase64 = std::optional<QString>(QStringLiteral("sig"));
    db().zatcaInvoices().insert(invoice);
    // Settled first, so that the faults added next are exactly the ones intended: one unit too
    // many on cash makes one ledger disagree with its entries.
    settle();
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + 1 WHERE id = ?"),
                         {books.cash});
    // Capital has no entries here, so an opening and a current balance of 70 agree with each other
    // and do not raise the mismatch count. The books as a whole are then 70 out, which is the
    // later check's fault.
    db().customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = 70 WHERE id = ?"), {books.capital});
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = 70 WHERE id = ?"), {books.capital});
    registry->customStatement(QStringLiteral("UPDATE fiscal_years SET is_closed = 1 WHERE id = ?"), {yearId});
    // On 31 December the year's last day is still running, so it has not ended. The new year is
    // given a start of 2 January, leaving a day uncovered, and an end of 1 January, before that
    // start.
    now = midnight(2025, 12, 31);
    QDateTime start = midnight(2026, 1, 2);
    QDateTime end = midnight(2026, 1, 1);
    std::int64_t closer = books.accountant;

    // Captures by reference, so each call sees the operator and dates as the latest mend left
    // them. A close that succeeds is recorded as a failure, and an exception of another type
    // passes through and fails the test.
    const auto refusal = [&]() -> std::pair<YearCloseRefusal, int> {
        try {
            close(closer, false, start, end);
        } catch (const YearCloseRefusedException& refused) {
            return {refused.refusal(), refused.count()};
        }
        ADD_FAILURE() << "the close was not refused";
        return {};
    };
    const QString before = dump(books.company().filePath());
    const QStringList files = documents();

    // Permission is decided before the state of the year: the accountant is turned away for lack
    // of rights although the year is also marked closed and has the other faults.
    EXPECT_THROW(close(closer, false, start, end), PermissionDeniedException);
    books.setActive(books.owner, false);
    EXPECT_THROW(close(books.owner, false, start, end), PermissionDeniedException);  // inactive counts as viewer
    EXPECT_THROW(close(999, false, start, end), PermissionDeniedException);          // unknown too
    closer = books.manager;
    const std::vector<std::tuple<YearCloseRefusal, int, std::function<void()>>> steps = {
        {YearCloseRefusal::alreadyClosed, 0,
         [&] { registry->customStatement(QStringLiteral("UPDATE fiscal_years SET is_closed = 0 WHERE id = ?"), {yearId}); }},
        {YearCloseRefusal::notYetEnded, 0, [&] { now = midnight(2026, 1, 1).addSecs(60); }},
        {YearCloseRefusal::newYearMustFollow, 0, [&] { start = midnight(2026, 1, 1).addSecs(15 * 3600); }},
        {YearCloseRefusal::newYearEndsBeforeItStarts, 0, [&] { end = midnight(2026, 12, 31).addSecs(18 * 3600); }},
        {YearCloseRefusal::draftVouchers, 1, [&] { db().customStatement(QStringLiteral("DELETE FROM vouchers WHERE status = 'draft'")); }},
        {YearCloseRefusal::approvalsPending, 1,
         [&] { db().customStatement(QStringLiteral("UPDATE approval_requests SET status = 'approved'")); }},
        {YearCloseRefusal::eInvoicesUnsent, 1,
         [&] { db().customStatement(QStringLiteral("UPDATE zatca_invoices SET clearance_status = 'cleared'")); }},
        {YearCloseRefusal::salesWithoutEInvoice, 2,  // S-2 and the stock sale S-3
         [&] {
             // The counter is raised before use, so the added invoices get 2 and 3, after the 1
             // held by the first sale's invoice. Their status is `reported`, while the first was
             // mended to `cleared`: both count as sent.
             int icv = 1;
             for (const std::int64_t voucher : {sale2, oversell}) {
                 ++icv;
                 db().zatcaInvoices().insert(ZatcaInvoicesCompanion::insert(voucher, icv, QStringLiteral("u-%1").arg(icv), QStringLiteral("h"),
                                                                            QStringLiteral("h"), QStringLiteral("<x/>"),
                                                                            ZatcaClearanceStatus::reported));
             }
         }},
        {YearCloseRefusal::ledgerBalanceMismatch, 1, [&] { settle(); }},
        {YearCloseRefusal::booksDoNotBalance, 0,
         [&] {
             // Settling afterwards is needed because the current balance still holds the 70 taken
             // from the old opening; without it the earlier ledger check would refuse again.
             db().customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = 0 WHERE id = ?"), {books.capital});
             settle();
         }},
        {YearCloseRefusal::stockOversold, 1,
         [&] { db().customStatement(QStringLiteral("DELETE FROM voucher_inventory_lines WHERE voucher_id = ?"), {oversell}); }},
    };
    // The refusal is read before the mend, so each round meets its own fault and those after it.
    // The count says how many items stand in the way and is 0 where there is nothing to count.
    for (const auto& [expected, count, mend] : steps) {
        const auto [got, gotCount] = refusal();
        EXPECT_EQ(got, expected) << "expected refusal " << static_cast<int>(expected);
        EXPECT_EQ(gotCount, count) << "count of refusal " << static_cast<int>(expected);
        // A refused close wrote nothing and made no file.
        EXPECT_EQ(documents(), files);
        mend();
    }
    // The text names the reason but leaves out the number 3, which has to be read from `count()`.
    EXPECT_EQ(YearCloseRefusedException(YearCloseRefusal::draftVouchers, 3).what(), std::string("The year cannot be closed: draftVouchers"));

    // The mends left times on the dates, 15:00 for the start and 18:00 for the end. They are
    // accepted and stored as plain midnights, so the time of day does not shift the new year.
    const OpenedYear opened = close(closer, false, start, end);
    ASSERT_TRUE(opened.database);
    const FiscalYear next = registry->fiscalYears().selectSingle(QStringLiteral("WHERE id = ?"), {opened.fiscalYearId});
    EXPECT_EQ(next.startDate, midnight(2026, 1, 1));
    EXPECT_EQ(next.endDate, midnight(2026, 12, 31));
    // A completed close writes to the old file too, so its dump must differ from the one taken
    // while the close was being refused.
    EXPECT_NE(dump(books.company().filePath()), before);
    opened.database->close();
}

// The same books are closed twice: refused with the default argument, then accepted with the flag
// that leaves e-invoices behind. The flag must not hide them, so their numbers go into the audit
// trail.
TEST_F(FiscalYearCloseTest, EInvoiceLeftoversStopNothingWhenLeftBehindAndAreRecorded) {
    const std::int64_t sale = books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(10),
                                               {{books.customer, 500}, {books.sales, -500}});
    books.rawVoucher(VoucherType::sales, QStringLiteral("S-2"), BooksFixture::day(11), {{books.customer, 300}, {books.sales, -300}});
    auto invoice = ZatcaInvoicesCompanion::insert(sale, 1, QStringLiteral("u-1"), QStringLiteral("h0"), QStringLiteral("h1"),
                                                  QStringLiteral("<x/>"), ZatcaClearanceStatus::notSubmitted);
    invoice.digitalSignatureBase64 = std::optional<QString>(QStringLiteral("sig"));  // on the chain "unrecorded"
    db().zatcaInvoices().insert(invoice);
    db().zatcaInvoiceCounter().insert(ZatcaInvoiceCounterCompanion());
    settle();
    EXPECT_THROW(close(books.owner), YearCloseRefusedException);

    const OpenedYear opened = close(books.owner, true);
    const auto logged = db().auditComplianceLog().select(QStringLiteral("ORDER BY id"));
    ASSERT_GE(logged.size(), 2u);
    // The row about the leftovers is written just before `close_year`, hence the last position but
    // one. S-1 has a signed invoice that was not submitted and S-2 has none, which gives 1 for
    // each count.
    EXPECT_EQ(logged[logged.size() - 2].action, "close_year_einvoices_left");
    EXPECT_EQ(logged[logged.size() - 2].canonicalSnapshotJson, R"({"salesWithoutEInvoice":1,"unsentEInvoices":1})");
    EXPECT_EQ(logged.back().action, "close_year");
    // The profit is the two sales, 500 + 300 = 800, written as text. Dates keep their
    // milliseconds, and the whole snapshot is compared character by character.
    EXPECT_EQ(logged.back().canonicalSnapshotJson,
              R"({"closedYearEnd":"2025-12-31T00:00:00.000","closedYearStart":"2025-01-01T00:00:00.000",)"
              R"("newYearEnd":"2026-12-31T00:00:00.000","newYearStart":"2026-01-01T00:00:00.000","profitMinor":"800"})");
    // A real invoice on the unrecorded chain: the legacy counter joins that chain in the new year.
    EXPECT_EQ(opened.database->zatcaInvoiceCounter().selectSingle(QString()).environment, std::optional<QString>("unrecorded"));
    opened.database->close();
}

// Builds one book holding both a case to be carried and one to be left for each kind of record,
// closes it, and examines the new file section by section. Figures needed for comparison are taken
// from the old file before the close.
TEST_F(FiscalYearCloseTest, AFullBookEntersTheNewYearWithItsBalancesStockBillsOrdersAndBankItems) {
    // Capital in cash; stock bought at two locations; part sold; a customer bill part paid.
    books.rawVoucher(VoucherType::journal, QStringLiteral("J-1"), BooksFixture::day(1), {{books.cash, 100000}, {books.capital, -100000}});
    // Ten pieces for the main store and five for the branch at 100 make the 1,500 owed to the
    // supplier. The sale below takes three from the main store, leaving seven there and five at
    // the branch.
    const std::int64_t purchase =
        stockVoucher(VoucherType::purchase, QStringLiteral("P-1"), 2, {{books.purchases, 1500}, {books.supplier, -1500}},
                     {BooksFixture::stock(books.widget, books.mainStore, 10, 100), BooksFixture::stock(books.widget, books.branch, 5, 100)});
    const std::int64_t sale = stockVoucher(VoucherType::sales, QStringLiteral("S-1"), 5, {{books.customer, 450}, {books.sales, -450}},
                                           {BooksFixture::stock(books.widget, books.mainStore, -3, 150)});
    const std::int64_t receipt =
        books.rawVoucher(VoucherType::receipt, QStringLiteral("R-1"), BooksFixture::day(6), {{books.cash, 200}, {books.customer, -200}});
    const std::int64_t saleBill = db().billReferences().insert(
        BillReferencesCompanion::insert(books.customer, sale, QStringLiteral("INV-1"), BooksFixture::day(5), 450));
    // An allocation has the opposite sign to its bill: 450 - 200 leaves 250 to be carried. The
    // bill INV-0 further down is 100 - 100 = 0 and has nothing left to carry.
    db().billAllocations().insert(BillAllocationsCompanion::insert(receipt, saleBill, -200));
    // A supplier's bill is negative, as the ledger entry is. Its due date is set to show that it
    // survives the carry-over.
    auto supplierBill = BillReferencesCompanion::insert(books.supplier, purchase, QStringLiteral("SUP-7"), BooksFixture::day(2), -1500);
    supplierBill.dueDate = std::optional<QDateTime>(BooksFixture::day(40));
    db().billReferences().insert(supplierBill);
    const std::int64_t paidBill = db().billReferences().insert(
        BillReferencesCompanion::insert(books.customer2, sale, QStringLiteral("INV-0"), BooksFixture::day(5), 100));
    db().billAllocations().insert(BillAllocationsCompanion::insert(receipt, paidBill, -100));

    // Orders: one open with a line, one fulfilled.
    const std::int64_t order = books.rawVoucher(VoucherType::salesOrder, QStringLiteral("SO-1"), BooksFixture::day(7));
    auto orderLine = ReferenceVoucherLinesCompanion::insert(order, books.gadget, 4);
    orderLine.godownId = std::optional<std::int64_t>(books.branch);
    db().referenceVoucherLines().insert(orderLine);
    const std::int64_t done = books.rawVoucher(VoucherType::salesOrder, QStringLiteral("SO-2"), BooksFixture::day(8));
    // The order counts as fulfilled through this separate row pointing at it; the voucher itself
    // is not changed.
    auto fulfilment = OrderFulfilmentsCompanion::insert(BooksFixture::day(9), books.owner);
    fulfilment.voucherId = done;
    db().orderFulfilments().insert(fulfilment);

    // An employee's end-of-service accrual and an asset's depreciation, each with a reversed twin.
    const std::int64_t provisions = books.ledger("EOSB provision", db().customSelect("SELECT id FROM ledger_groups WHERE name = 'Liabilities'").front().at(0).integer());
    const std::int64_t accumulated = books.ledger("Accumulated depreciation", db().customSelect("SELECT id FROM ledger_groups WHERE name = 'Assets'").front().at(0).integer());
    const std::int64_t employee = db().employees().insert(EmployeesCompanion::insert(QStringLiteral("Sara"), QStringLiteral("Clerk"), 500000, BooksFixture::day(0)));
    // The employee starts with 1,000 from earlier years. The standing accrual of 300 brings that
    // to 1,300, and the 50 that is reversed below must not be added.
    db().customStatement(QStringLiteral("UPDATE employees SET eosb_brought_forward_minor = 1000 WHERE id = ?"), {employee});
    books.rawVoucher(VoucherType::journal, QStringLiteral("EOSB-%1-2025-12-31").arg(employee), BooksFixture::day(300),
                     {{books.purchases, 300}, {provisions, -300}});
    const std::int64_t twice = books.rawVoucher(VoucherType::journal, QStringLiteral("EOSB-%1-2025-11-30").arg(employee), BooksFixture::day(290),
                                                {{books.purchases, 50}, {provisions, -50}});
    // The reversal is tied to its original by `reversalOfVoucherId` and carries the opposite
    // entries. Both stay posted, so the close has to follow the link to leave the pair out of the
    // amount brought forward.
    auto undo = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("REV-1"), BooksFixture::day(291), VoucherStatus::posted);
    undo.reversalOfVoucherId = std::optional<std::int64_t>(twice);
    const std::int64_t undoId = db().vouchers().insert(undo);
    db().voucherEntries().insert(VoucherEntriesCompanion::insert(undoId, books.purchases, -50, books.currency));
    db().voucherEntries().insert(VoucherEntriesCompanion::insert(undoId, provisions, 50, books.currency));
    const std::int64_t asset = db().fixedAssets().insert(FixedAssetsCompanion::insert(
        QStringLiteral("Van"), books.cash, books.purchases, accumulated, BooksFixture::day(0), 10000, DepreciationMethod::straightLine));
    // The asset's id stands in the voucher number, as the employee's does in the accruals above.
    // Nothing else written here ties the journal to the asset.
    books.rawVoucher(VoucherType::journal, QStringLiteral("DEPR-%1-2025-12").arg(asset), BooksFixture::day(330),
                     {{books.purchases, 120}, {accumulated, -120}});

    // Bank: one receipt matched, one contra unmatched; a contra between two worked bank ledgers.
    const std::int64_t bank2 = books.ledger("Bank 2", db().customSelect("SELECT group_id FROM ledgers WHERE id = ?", {books.bank}).front().at(0).integer());
    const std::int64_t matched = books.rawVoucher(VoucherType::receipt, QStringLiteral("R-2"), BooksFixture::day(20),
                                                  {{books.bank, 500}, {books.customer2, -500}});
    const std::int64_t open = books.rawVoucher(VoucherType::contra, QStringLiteral("C-1"), BooksFixture::day(21), {{books.bank, 700}, {books.cash, -700}});
    // Both sides of this contra are bank ledgers and neither side is matched, so it is open in two
    // reconciliations at once: -100 on the first bank and +100 on the second.
    const std::int64_t between = books.rawVoucher(VoucherType::contra, QStringLiteral("C-2"), BooksFixture::day(22), {{books.bank, -100}, {bank2, 100}});
    const std::int64_t line = db().reconciledBankLines().insert(ReconciledBankLinesCompanion::insert(
        books.bank, BooksFixture::day(20), QStringLiteral("deposit"), 500, ReconciliationDecision::accepted, books.owner));
    db().reconciledBankLineVouchers().insert(ReconciledBankLineVouchersCompanion::insert(line, matched, 500));
    // The rejected line is linked to no voucher. It gives the second bank a reconciliation row of
    // its own while leaving C-2 open there.
    db().reconciledBankLines().insert(ReconciledBankLinesCompanion::insert(bank2, BooksFixture::day(22), QStringLiteral("odd"), 9,
                                                                          ReconciliationDecision::rejected, books.owner));
    auto yearly = VoucherNumberSequencesCompanion();
    yearly.voucherType = VoucherType::payment;
    yearly.prefix = QStringLiteral("PAY-");
    // The sequence has run to 57 and restarts yearly, so the new file must begin again at 1.
    yearly.nextNumber = 57;
    yearly.resetPolicy = SequenceResetPolicy::yearly;
    db().voucherNumberSequences().insert(yearly);
    settle();

    // Called on the spot to copy the balances before the close, keyed by ledger id, so the
    // comparison does not depend on what the close does to the old file.
    const auto closing = [&] {
        std::map<std::int64_t, BigInt> balances;
        for (const Ledger& l : db().ledgers().select()) balances[l.id] = l.currentBalanceMinor;
        return balances;
    }();
    const BigInt profit = ReportsRepository(db()).profitAndLoss().profitMinor;
    const auto stockBefore = LocationStockEngine::replayAll(db());

    const OpenedYear opened = close(books.owner);
    AppDatabase& fresh = *opened.database;

    // Registry: old year closed at the close, the new one after it.
    const FiscalYear old = registry->fiscalYears().selectSingle(QStringLiteral("WHERE id = ?"), {yearId});
    EXPECT_TRUE(old.isClosed);
    // The closing time comes from the fixture's clock, not the machine's, which allows an exact
    // comparison.
    EXPECT_EQ(old.closedAt, std::optional<QDateTime>(now));
    const FiscalYear next = registry->fiscalYears().selectSingle(QStringLiteral("WHERE id = ?"), {opened.fiscalYearId});
    EXPECT_EQ(next.previousFiscalYearId, std::optional<std::int64_t>(yearId));
    EXPECT_FALSE(next.isClosed);
    EXPECT_TRUE(next.dbFileName.startsWith(QStringLiteral("company_%1_fy_").arg(companyId)));
    // Eight characters follow the prefix. The year's file is recorded by its stem, and the
    // database returned must be open on that same file.
    EXPECT_EQ(next.dbFileName.size(), QStringLiteral("company_%1_fy_").arg(companyId).size() + 8);
    EXPECT_EQ(QFileInfo(fresh.filePath()).completeBaseName(), next.dbFileName);

    // Balances: carried, income and expense cleared, the result in a new Retained Earnings ledger.
    const TrialBalanceResult tb = ReportsRepository(fresh).trialBalance();
    EXPECT_TRUE(tb.isBalanced());
    // Ledgers keep their ids in the new file, so the old balances can be looked up directly.
    // Retained Earnings is new and has no old balance; it is handled first and skipped, because
    // `at` would throw for an unknown id.
    for (const Ledger& l : fresh.ledgers().select()) {
        if (l.name == "Retained Earnings") {
            // A profit is a credit and so negative in the ledger. The entries here leave sales at
            // -450 and purchases at 1,500 + 300 + 50 - 50 + 120 = 1,920; with both cleared,
            // Retained Earnings must take 1,470 to keep the book in balance.
            EXPECT_EQ(l.currentBalanceMinor, -profit);
            continue;
        }
        const BigInt expected = (l.id == books.sales || l.id == books.purchases) ? BigInt(0) : closing.at(l.id);
        EXPECT_EQ(l.openingBalanceMinor, expected) << l.name.toStdString();
        EXPECT_EQ(l.currentBalanceMinor, expected) << l.name.toStdString();
    }
    // The balances arrive as openings on the ledgers and not as entries. The carried vouchers have
    // no lines, so nothing is counted twice.
    EXPECT_EQ(fresh.customSelect("SELECT COUNT(*) FROM voucher_entries").front().at(0).integer(), 0);

    // Stock: the same quantity at every location, through the opening location and OPENING-n.
    const auto stockAfter = LocationStockEngine::replayAll(fresh);
    for (const auto& [item, where] : stockBefore) {
        for (const auto& [location, quantity] : where.balanceByGodown.entries()) {
            EXPECT_EQ(stockAfter.at(item).balanceByGodown.valueOr0(location), quantity) << item << "@" << location;
        }
    }
    const auto transfers = fresh.stockTransfers().select();
    // Seven pieces are left in the main store and five at the branch. The larger location serves
    // as the opening one, and a single transfer from there supplies the other.
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].voucherNumber, "OPENING-1");
    EXPECT_EQ(transfers[0].fromGodownId, books.mainStore);
    EXPECT_EQ(transfers[0].transferDate, midnight(2026, 1, 1));
    EXPECT_EQ(fresh.stockOpeningLayers().select().size(), 2u);  // what is left of each purchase line

    // Open bills under the journal OPENING; the settled bill stays behind.
    const Voucher opening = fresh.vouchers().selectSingle(QStringLiteral("WHERE voucher_number = 'OPENING'"));
    const auto bills = fresh.billReferences().select(QStringLiteral("ORDER BY id"));
    ASSERT_EQ(bills.size(), 2u);
    EXPECT_EQ(bills[0].billReference, "INV-1");
    // What is carried is the unpaid rest, 450 - 200 = 250, and not the bill's first amount. The
    // supplier's bill had no payment and comes over whole.
    EXPECT_EQ(bills[0].originalAmountMinor, BigInt(250));
    EXPECT_EQ(bills[1].originalAmountMinor, BigInt(-1500));
    EXPECT_EQ(bills[1].dueDate, std::optional<QDateTime>(BooksFixture::day(40)));
    EXPECT_EQ(bills[0].voucherId, opening.id);

    // The open order keeps its identity and line; the fulfilled one stays behind.
    const auto orders = fresh.vouchers().select(QStringLiteral("WHERE voucher_type = 'salesOrder'"));
    ASSERT_EQ(orders.size(), 1u);
    // The order is recognised by its sync identifier. Its line is then checked against the id it
    // has in the new file, since a row id need not be the same in two files.
    EXPECT_EQ(orders[0].syncUuid, db().vouchers().selectSingle("WHERE id = ?", {order}).syncUuid);
    const auto lines = fresh.referenceVoucherLines().select();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].voucherId, orders[0].id);
    EXPECT_EQ(lines[0].godownId, std::optional<std::int64_t>(books.branch));

    // Bank items: C-1 and C-2 on the bank, C-2 again on the second bank under an identifier of its own.
    const auto carried = fresh.customSelect(QStringLiteral(
        "SELECT v.voucher_number, b.ledger_id, b.amount_minor, v.voucher_type, v.sync_uuid FROM brought_forward_bank_items b "
        "JOIN vouchers v ON v.id = b.voucher_id ORDER BY v.id"));
    ASSERT_EQ(carried.size(), 3u);
    EXPECT_EQ(carried[0].at(0).text(), "C-1");
    EXPECT_EQ(carried[0].at(2).integer(), 700);
    // The contra C-1 arrives as a journal: it stands for an open bank item and no longer for the
    // movement itself.
    EXPECT_EQ(carried[0].at(3).text(), "journal");
    EXPECT_EQ(carried[0].at(4).text(), db().vouchers().selectSingle("WHERE id = ?", {open}).syncUuid);
    EXPECT_EQ(carried[1].at(0).text(), "C-2");
    EXPECT_EQ(carried[1].at(2).integer(), -100);
    EXPECT_EQ(carried[2].at(0).text(), "C-2");
    EXPECT_EQ(carried[2].at(1).integer(), bank2);
    EXPECT_EQ(carried[2].at(2).integer(), 100);
    // C-2 gives two vouchers, one for each bank. The first keeps the old identifier, so the second
    // needs a different one to remain distinguishable from it.
    EXPECT_NE(carried[1].at(4).text(), carried[2].at(4).text());
    EXPECT_EQ(carried[1].at(4).text(), db().vouchers().selectSingle("WHERE id = ?", {between}).syncUuid);

    // Brought-forward amounts: the standing journals that were not reversed.
    EXPECT_EQ(fresh.employees().selectSingle("WHERE id = ?", {employee}).eosbBroughtForwardMinor, BigInt(1300));
    EXPECT_EQ(fresh.fixedAssets().selectSingle("WHERE id = ?", {asset}).depreciationBroughtForwardMinor, BigInt(120));
    EXPECT_EQ(fresh.voucherNumberSequences().selectSingle("WHERE prefix = 'PAY-'").nextNumber, 1);
    EXPECT_EQ(fresh.operators().select().size(), db().operators().select().size());

    // Audit: "close_year" ends the old chain, "open_year" starts the new one, with one snapshot.
    const auto oldLog = db().auditComplianceLog().select(QStringLiteral("ORDER BY id"));
    ASSERT_FALSE(oldLog.empty());
    EXPECT_EQ(oldLog.back().action, "close_year");
    EXPECT_EQ(oldLog.back().entityId, yearId);
    const auto newLog = fresh.auditComplianceLog().select(QStringLiteral("ORDER BY id"));
    // One row stands for the whole opening. The vouchers, bills and orders carried over do not get
    // rows of their own, which is why the integrity audit below has to accept them.
    ASSERT_EQ(newLog.size(), 1u);
    EXPECT_EQ(newLog[0].action, "open_year");
    EXPECT_EQ(newLog[0].entityId, opened.fiscalYearId);
    EXPECT_EQ(newLog[0].canonicalSnapshotJson, oldLog.back().canonicalSnapshotJson);
    EXPECT_TRUE(AuditComplianceRepository(fresh).verifyChainIntegrity());
    EXPECT_TRUE(AuditComplianceRepository(db()).verifyChainIntegrity());

    // The vouchers the close carried come before the new log's first row: the audit takes them
    // as the close's, before the new year's first posting and after it.
    const auto unrecorded = [&fresh] {
        std::vector<std::string> lines;
        // The audit may report other things, so its findings are reduced to posted vouchers
        // without a record, named by voucher number. An empty list means that it accepts the
        // carried vouchers.
        for (const IntegrityFinding& finding : DataIntegrityAuditor(fresh).runAudit()) {
            if (finding.check == IntegrityCheck::postedVoucherRecord) lines.push_back(finding.args.value("voucher").toStdString());
        }
        return lines;
    };
    EXPECT_EQ(unrecorded(), std::vector<std::string>{});
    std::vector<VoucherLineInput> firstLines = {books.line(books.cash, 1000), books.line(books.capital, -1000)};
    // The first line keeps its default position, and the second is moved to 1 so that the two do
    // not share one.
    firstLines[1].lineOrder = 1;
    VoucherRepository(fresh, FiscalPeriod{midnight(2026, 1, 1), midnight(2026, 12, 31)})
        .postVoucher(NewVoucher{.voucherType = VoucherType::journal, .voucherNumber = QStringLiteral("J-2026"),
                                .voucherDate = midnight(2026, 1, 5), .lines = std::move(firstLines), .operatorId = books.owner});
    EXPECT_EQ(unrecorded(), std::vector<std::string>{});

    // The year is closed for good.
    try {
        // The registry already marks the year closed, so the repeated attempt stops at the first
        // of the year's checks and makes no further file.
        close(books.owner);
        ADD_FAILURE() << "closed twice";
    } catch (const YearCloseRefusedException& refused) {
        EXPECT_EQ(refused.refusal(), YearCloseRefusal::alreadyClosed);
    }
    opened.database->close();
}

// One exception is injected at each named stage in turn, from after the checks to just before the
// registry commits. The same repository is used throughout, so a failed close must also leave it
// fit for the next attempt.
TEST_F(FiscalYearCloseTest, AFailureAtAnyStageLeavesNoNewFileAndChangesNeitherRegistryNorClosingFile) {
    const std::int64_t sale =
        books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(10), {{books.customer, 500}, {books.sales, -500}});
    db().billReferences().insert(BillReferencesCompanion::insert(books.customer, sale, QStringLiteral("INV-1"), BooksFixture::day(10), 500));
    settle();
    const QString fileBefore = dump(books.company().filePath());
    const QString registryBefore = registryDump();
    const QStringList filesBefore = documents();
    for (const YearCloseStage failing : {YearCloseStage::checked, YearCloseStage::newFileFilled, YearCloseStage::newFileCommitted,
                                         YearCloseStage::beforeRegistry, YearCloseStage::beforeRegistryCommit}) {
        repo.setStageHook([failing](YearCloseStage at, const YearCloseFiles&) {
            if (at == failing) throw std::runtime_error("injected");
        });
        EXPECT_THROW(close(books.owner), std::runtime_error);
        EXPECT_EQ(documents(), filesBefore) << "stage " << static_cast<int>(failing);
        EXPECT_EQ(registryDump(), registryBefore);
        EXPECT_EQ(dump(books.company().filePath()), fileBefore);
    }
    // While the checks run, the closing year takes no write from anyone else.
    repo.setStageHook([this](YearCloseStage at, const YearCloseFiles&) {
        if (at != YearCloseStage::checked) return;
        sqlite3* other = nullptr;
        // This raw connection has no busy timeout set, so SQLite answers at once instead of
        // waiting for the lock. Masking with 0xff reduces an extended result code to its basic one
        // before the comparison.
        sqlite3_open_v2(books.company().filePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        const int code = sqlite3_exec(other, "INSERT INTO units (name, symbol) VALUES ('Box', 'bx')", nullptr, nullptr, nullptr);
        EXPECT_EQ(code & 0xff, SQLITE_BUSY);
        sqlite3_close(other);
    });
    const OpenedYear opened = close(books.owner);
    // The pattern is anchored at both ends and so counts the database alone, not its log files.
    // Exactly one means that the five failed attempts left none behind.
    EXPECT_EQ(documents().filter(QRegularExpression(QStringLiteral("^company_\\d+_fy_[0-9a-f]{8}\\.sqlite$"))).size(), 1);
    opened.database->close();
}

TEST_F(FiscalYearCloseTest, AMissingYearFileIsRefusedAndNotCreated) {
    const QString path = books.company().filePath();
    // The database is closed before its file is deleted, so no open handle keeps the file in use.
    // The test then makes sure that the file is really gone, as the later check would otherwise
    // prove nothing.
    books.db().close();
    backups.deleteCompanyFile(stem());
    EXPECT_FALSE(QFileInfo::exists(path));
    try {
        close(books.owner);
        ADD_FAILURE() << "a missing file was closed";
    } catch (...) {
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, std::current_exception()),
                  "The file of this year is missing, so the year was not closed. Restore it from a backup first.");
    }
    // SQLite by default creates a database that it is asked to open and cannot find. An empty file
    // appearing here would look like a year without any records.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(documents().isEmpty()) << documents().join(u' ').toStdString();
    EXPECT_EQ(registry->fiscalYears().selectSingle("WHERE id = ?", {yearId}).isClosed, false);
}

// What a failed close must leave: the registry, the closing file and the folder as they were, and
// the old year's file free to be written.
void FiscalYearCloseTest::expectNothingChanged(const Before& before, const std::string& what) {
    EXPECT_EQ(registryDump(), before.registry) << what;
    EXPECT_EQ(documents(), before.files) << what;
    EXPECT_EQ(dump(books.company().filePath()), before.closingFile) << what;
    sqlite3* writer = nullptr;
    sqlite3_open(books.company().filePath().toUtf8().constData(), &writer);
    // BEGIN IMMEDIATE asks for the write lock and succeeds only if no connection still holds it.
    // The rollback gives it back and leaves the file as it was.
    EXPECT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK) << what;
    sqlite3_close(writer);
}

// What a completed close must leave: the new year registered with its file, whose first audit row
// is "open_year", and "close_year" at the end of the closed year's trail.
void FiscalYearCloseTest::expectComplete(const OpenedYear& opened) {
    EXPECT_TRUE(registry->fiscalYears().selectSingle("WHERE id = ?", {yearId}).isClosed);
    EXPECT_EQ(registry->fiscalYears().selectSingle("WHERE id = ?", {opened.fiscalYearId}).previousFiscalYearId, yearId);
    EXPECT_EQ(db().auditComplianceLog().select(QStringLiteral("ORDER BY id")).back().action, "close_year");
    const auto opening = opened.database->auditComplianceLog().select(QStringLiteral("ORDER BY id"));
    // A failed ASSERT leaves this helper but not the test that called it; it protects the
    // `front()` calls below from an empty list.
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening.front().action, "open_year");
    EXPECT_EQ(opening.front().entityId, opened.fiscalYearId);
}

// Each file the close writes fills up at each stage of the close, its log refusing every write
// from then on as a full disk does: each run either completes or changes nothing, and a run that
// fails says the disk is full. Once there is room again the close completes.
TEST_F(FiscalYearCloseTest, AFileFillingAtAnyStageEitherCompletesTheCloseOrChangesNothing) {
    for (int i = 1; i <= 20; ++i) {
        books.rawVoucher(VoucherType::sales, QStringLiteral("S-%1").arg(i), BooksFixture::day(i),
                         {{books.customer, 100 * i}, {books.sales, -100 * i}});
    }
    settle();
    // In write-ahead mode SQLite first writes changes to a file named after the database with
    // "-wal" added. Refusing writes to that name fills one database while the others can go on
    // writing.
    const auto logOf = [](AppDatabase* file) { return QFileInfo(file->filePath()).fileName() + QStringLiteral("-wal"); };
    struct Case {
        const char* file;
        std::function<AppDatabase*(const YearCloseFiles&)> of;
    };
    const std::vector<Case> cases = {
        {"the new year's file", [](const YearCloseFiles& files) { return files.fresh; }},
        {"the closing year's file", [](const YearCloseFiles& files) { return files.closing; }},
    };
    const std::vector<YearCloseStage> stages = {YearCloseStage::checked, YearCloseStage::newFileFilled, YearCloseStage::newFileCommitted,
                                                YearCloseStage::beforeRegistry, YearCloseStage::beforeRegistryCommit};
    FillingDisk disk;
    for (const Case& c : cases) {
        for (const YearCloseStage from : stages) {
            // Taken anew for each run, since a run before it may have completed and been undone by
            // hand, which need not leave the files exactly as they first were.
            const Before before = snapshotBefore();
            repo.setStageHook([&](YearCloseStage at, const YearCloseFiles& files) {
                // The disk fills when the chosen stage is reached. A null pointer means that there
                // is no such file at that stage; nothing is filled then and the close can go
                // through.
                if (at == from && c.of(files)) disk.fill(logOf(c.of(files)));
            });
            const std::string what = std::string(c.file) + " full from stage " + std::to_string(static_cast<int>(from));
            std::optional<OpenedYear> opened;
            try {
                opened = close(books.owner);
            } catch (...) {
                EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, std::current_exception()),
                          "The disk is full, so this was not saved. Free some space on the disk, then try again.")
                    << what;
                expectNothingChanged(before, what);
            }
            // Room is restored before anything else is written: both the undoing below and the
            // next run need to write to these files.
            disk.makeRoom();
            if (!opened) continue;
            // Nothing was left to write to that file: the close is whole, and is undone by hand
            // for the next run.
            expectComplete(*opened);
            opened->database->close();
            // The new year's row goes and the old year is reopened, the file made is deleted after
            // its database was closed, and the `close_year` row is taken off the end of the log.
            // Leaving out one of these would make the next run start from a year already closed or
            // with a stray file.
            registry->customStatement("DELETE FROM fiscal_years WHERE id <> ?", {yearId});
            registry->customStatement("UPDATE fiscal_years SET is_closed = 0, closed_at = NULL WHERE id = ?", {yearId});
            for (const QString& file : documents()) {
                if (file.contains(QStringLiteral("_fy_"))) QFile::remove(QDir(books.company().folders().documents).filePath(file));
            }
            db().customStatement("DELETE FROM audit_compliance_log WHERE action = 'close_year'");
        }
    }
    repo.setStageHook({});
    const OpenedYear opened = close(books.owner);
    expectComplete(opened);
    opened.database->close();
}

// Another connection holding the new file's write lock fails the close before the registry
// changes; once it lets go, the same close completes.
TEST_F(FiscalYearCloseTest, ANewYearFileLockedElsewhereChangesNothingAndTheCloseCanBeTriedAgain) {
    books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(10), {{books.customer, 500}, {books.sales, -500}});
    settle();
    const Before before = snapshotBefore();
    sqlite3* holder = nullptr;
    repo.setStageHook([&holder](YearCloseStage at, const YearCloseFiles& files) {
        // At this stage the new file exists and its content is committed, while the registry is
        // still untouched. A lock taken now meets the close's next write to that file.
        if (at != YearCloseStage::newFileCommitted) return;
        // The wait for a lock is cut to 20 milliseconds so that the close gives up quickly. It is
        // set through the database's worker, on the connection the close itself uses.
        files.fresh->onWorker([&] { files.fresh->connection().setBusyTimeout(20); });
        sqlite3_open(files.fresh->filePath().toUtf8().constData(), &holder);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    });
    try {
        close(books.owner);
        ADD_FAILURE() << "closed past a locked file";
    } catch (...) {
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, std::current_exception()),
                  "The company file is in use by another program, or by Kelvaro open a second time, so this could not be done. "
                  "Close it there, then try again.");
    }
    // Closing the holder rolls back its open transaction and frees the lock. The hook has to be
    // cleared as well before the second attempt, or it would lock the new file again.
    sqlite3_close_v2(holder);
    expectNothingChanged(before, "locked");
    repo.setStageHook({});
    const OpenedYear opened = close(books.owner);
    expectComplete(opened);
    opened.database->close();
}

// While the `sqlite3` program has the year's file open, the close is refused with nothing changed;
// once it has closed the file, the close completes.
TEST_F(FiscalYearCloseTest, AYearOpenInAnotherProgramIsNotClosed) {
    books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(10), {{books.customer, 500}, {books.sales, -500}});
    settle();
    const Before before = snapshotBefore();
    QProcess other;
    other.start(QStringLiteral("sqlite3"), {books.company().filePath()});
    ASSERT_TRUE(other.waitForStarted(10000)) << "the sqlite3 program is needed";
    // Starting the program does not prove that it has opened the file. The query makes it read the
    // file, and its output shows that this has happened. No transaction is open after the answer,
    // so the close is refused merely because the file is open elsewhere.
    other.write("SELECT 'open', count(*) FROM vouchers;\n");
    ASSERT_TRUE(other.waitForReadyRead(10000));
    try {
        close(books.owner);
        ADD_FAILURE() << "closed while another program had the file open";
    } catch (...) {
        EXPECT_EQ(friendlyErrorMessage(AppLanguage::arabic, std::current_exception()),
                  "ملف الشركة مستخدم في برنامج آخر، أو في كلفارو مفتوحًا مرة ثانية، فتعذّر إتمام ذلك. أغلقه هناك، ثم حاول مرة أخرى.");
    }
    expectNothingChanged(before, "open elsewhere");
    // Ending its input makes the program exit. The test waits for that, because the file counts as
    // in use until the process has let go of it.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000));
    const OpenedYear opened = close(books.owner);
    expectComplete(opened);
    opened.database->close();
}

// On a real 4 MiB file system holding the books of 20 posted vouchers, the close is run with every
// amount of free space, a block at a time, from none to past the first that takes it: at each, the
// close either completes, with both audit rows and the user told so, or changes nothing. The
// counts of each outcome are printed for the record.
TEST_F(FiscalYearCloseTest, OnASmallDiskTheCloseAtEveryFreeSpaceEitherCompletesOrChangesNothing) {
    for (int i = 1; i <= 20; ++i) {
        books.rawVoucher(VoucherType::sales, QStringLiteral("S-%1").arg(i), BooksFixture::day(i),
                         {{books.customer, 100 * i}, {books.sales, -100 * i}});
    }
    settle();
    const QString source = books.company().folders().documents;
    QStringList kept;
    // Shared-memory files are left out because SQLite rebuilds them when the database is opened.
    for (const QString& file : QDir(source).entryList(QDir::Files)) {
        if (!file.endsWith(QStringLiteral("-shm"))) kept << file;
    }
    // The checkpoint moves what is still in the log into the database file and empties the log.
    // The copies made from these files then hold all of the books.
    books.db().customSelect("PRAGMA wal_checkpoint(TRUNCATE)");
    registry->customSelect("PRAGMA wal_checkpoint(TRUNCATE)");
    const QString registryBefore = registryDump();

    TempFolders temp;
    SmallDisk disk(QDir(temp.path()).filePath(QStringLiteral("disk")), 4 * 1024 * 1024);
    if (!disk.isMounted()) GTEST_SKIP() << "a small file system can be mounted only as root";
    const UserFolders small = UserFolders::underRoot(disk.path());
    const QString closingPath = QDir(small.documents).filePath(stem() + QStringLiteral(".sqlite"));

    int refused = 0;
    int completed = 0;
    qint64 firstCompleted = -1;
    qint64 lastRefused = -1;
    // Free space grows by 4,096 bytes a run, from 0 to 2 MiB, so there are at most 513 runs. The
    // loop ends early once eight closes have completed, which carries it some way past the first
    // success.
    for (qint64 free = 0; completed < 8 && free <= 2 * 1024 * 1024; free += 4096) {
        // Each run starts from new copies, whatever the one before left behind. The names and the
        // dump are taken before the space is restricted, so that taking them cannot fail for lack
        // of room.
        QDir(disk.path()).removeRecursively();
        QDir().mkpath(small.documents);
        for (const QString& file : kept) QFile::copy(QDir(source).filePath(file), QDir(small.documents).filePath(file));
        const QStringList filesBefore = QDir(small.documents).entryList({QStringLiteral("company_*.sqlite")}, QDir::Files);
        const QString closingBefore = dump(closingPath);
        disk.leaveFree(free);
        const std::string what = std::to_string(free) + " bytes free";

        std::optional<OpenedYear> opened;
        std::exception_ptr failure;
        {
            // The registry, backups and close are built anew on the small disk, inside a block of
            // their own, so their handles are released before the next run removes the folder.
            const auto smallRegistry = AppRegistryDatabase::defaults(small);
            BackupRepository smallBackups{small};
            FiscalYearRepository smallRepo{*smallRegistry, small, [&](const QString& n) { smallBackups.deleteCompanyFile(n); },
                                           [this] { return now; }};
            try {
                opened = smallRepo.closeYear(companyId, yearId, false, midnight(2026, 12, 31), midnight(2026, 1, 1), books.owner);
            } catch (...) {
                failure = std::current_exception();
            }
            // The room is given back before the results are examined, because opening a database
            // may itself need to write side files. The exception was kept for this reason and is
            // looked at afterwards.
            disk.giveBackRoom();
            if (opened) {
                ++completed;
                if (firstCompleted < 0) firstCompleted = free;
                EXPECT_TRUE(smallRegistry->fiscalYears().selectSingle("WHERE id = ?", {yearId}).isClosed) << what;
                const auto opening = opened->database->auditComplianceLog().select(QStringLiteral("ORDER BY id"));
                ASSERT_EQ(opening.size(), 1u) << what;
                EXPECT_EQ(opening.front().action, "open_year") << what;
                opened->database->close();
                EXPECT_EQ(AppDatabase::forFile(small, stem(), true)->auditComplianceLog().select("ORDER BY id").back().action,
                          "close_year")
                    << what;
            } else {
                ++refused;
                lastRefused = free;
                // Put together in the same form as `registryDump()`, which reads the fixture's own
                // registry and cannot be used for this one.
                QString registryAfter;
                for (const FiscalYear& y : smallRegistry->fiscalYears().select(QStringLiteral("ORDER BY id"))) {
                    registryAfter += y.toString() + u'\n';
                }
                EXPECT_EQ(registryAfter, registryBefore) << what;
                // Only names ending in ".sqlite" are compared here, since logs may come and go
                // with the connections. An abandoned new year's file would still show up.
                EXPECT_EQ(QDir(small.documents).entryList({QStringLiteral("company_*.sqlite")}, QDir::Files), filesBefore) << what;
                EXPECT_EQ(dump(closingPath), closingBefore) << what;
                EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, failure),
                          "The disk is full, so this was not saved. Free some space on the disk, then try again.")
                    << what;
                sqlite3* writer = nullptr;
                sqlite3_open(closingPath.toUtf8().constData(), &writer);
                EXPECT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK) << what;
                sqlite3_close(writer);
            }
        }
    }
    std::cout << "small disk: " << refused << " runs refused (last at " << lastRefused << " bytes free), " << completed
              << " completed (first at " << firstCompleted << " bytes free)\n";
    // Both outcomes have to occur. Without a refusal the disk was never short of space, and
    // without a completion the range tried was too small to show where the close succeeds.
    EXPECT_GT(completed, 0);
    EXPECT_GT(refused, 0);
}

// A tie goes to the location listed first, so {1, 10} wins over {2, 10}. Zero and negative
// quantities do not qualify: with 0 and -4 there is no largest location, just as with an empty
// list.
TEST(FiscalYearLargestLocation, TakesTheFirstOfTheLargestQuantitiesAboveZero) {
    using Q = std::vector<std::pair<std::int64_t, BigInt>>;
    EXPECT_EQ(FiscalYearRepository::largestLocation(Q{{1, 10}, {2, 10}, {3, 5}}), std::optional<std::int64_t>(1));
    EXPECT_EQ(FiscalYearRepository::largestLocation(Q{{1, 3}, {2, 7}}), std::optional<std::int64_t>(2));
    EXPECT_EQ(FiscalYearRepository::largestLocation(Q{{1, 0}, {2, -4}}), std::nullopt);
    EXPECT_EQ(FiscalYearRepository::largestLocation(Q{}), std::nullopt);
}

}  // namespace
