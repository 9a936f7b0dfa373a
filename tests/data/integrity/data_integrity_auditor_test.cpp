#include "data/integrity/data_integrity_auditor.h"

#include "data/integrity/integrity_books.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/reports_repository.h"
#include "support/external_tool.h"
#include "support/page_noise.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A finding as one line: its check, its severity and its arguments in key order, and whether it
// carries a fix, so that a whole run compares with a list of expected lines.
std::string lineOf(const IntegrityFinding& finding) {
    QStringList args;
    for (auto it = finding.args.cbegin(); it != finding.args.cend(); ++it) args << it.key() + u'=' + it.value();
    return QStringLiteral("%1 %2 {%3}%4")
        .arg(QString::fromLatin1(integrityCheckKey(finding.check)), enumName(finding.severity), args.join(u','),
             finding.fix ? QStringLiteral(" fix") : QString())
        .toStdString();
}

std::vector<std::string> linesOf(const std::vector<IntegrityFinding>& findings) {
    std::vector<std::string> lines;
    for (const IntegrityFinding& finding : findings) lines.push_back(lineOf(finding));
    return lines;
}

struct AuditRow {
    std::int64_t operatorId = 0;
    QString entityType;
    std::int64_t entityId = 0;
    QString snapshot;
};

std::vector<AuditRow> auditRows(AppDatabase& db, const char* action) {
    std::vector<AuditRow> rows;
    for (const ResultRow& row : db.customSelect(QStringLiteral("SELECT operator_id, entity_type, entity_id, canonical_snapshot_json FROM "
                                                               "audit_compliance_log WHERE action = ? ORDER BY id"),
                                                {action})) {
        rows.push_back(AuditRow{row.at(0).integer(), row.at(1).text(), row.at(2).integer(), row.at(3).text()});
    }
    return rows;
}

QString joined(const std::vector<std::int64_t>& ids) {
    QStringList texts;
    for (const std::int64_t id : ids) texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// Records a voucher written straight into the file as the posting gate records a posting: its
// number and its lines in the compliance log. Such a voucher stands for one the program posted.
std::int64_t recorded(BooksFixture& books, std::int64_t voucherId) {
    Json lines = Json::array();
    for (const ResultRow& row : books.db().customSelect(
             QStringLiteral("SELECT ledger_id, CAST(amount_minor AS TEXT) FROM voucher_entries WHERE voucher_id = ? ORDER BY id"), {voucherId})) {
        lines.push_back(Json{{"ledgerId", row.at(0).integer()}, {"amountMinor", row.at(1).text().toStdString()}});
    }
    const QString number = books.db().customSelect(QStringLiteral("SELECT voucher_number FROM vouchers WHERE id = ?"), {voucherId})
                               .front().at(0).text();
    AuditComplianceRepository(books.db()).logAction(QStringLiteral("post"), Json{{"voucherNumber", number.toStdString()}, {"lines", lines}},
                                                    voucherId, QStringLiteral("voucher"), books.owner);
    return voucherId;
}

const IntegrityFinding& only(const std::vector<IntegrityFinding>& findings, IntegrityCheck check) {
    for (const IntegrityFinding& finding : findings) {
        if (finding.check == check) return finding;
    }
    throw std::runtime_error("no finding of the check");
}

TEST(DataIntegrityAuditorTest, ANewCompanyAndBooksPostedThroughTheGateHaveNoFindings) {
    TestCompany empty;
    EXPECT_TRUE(DataIntegrityAuditor(empty.db()).runAudit().empty());
    IntegrityBooks books;
    EXPECT_EQ(linesOf(DataIntegrityAuditor(books.db()).runAudit()), std::vector<std::string>{});
}

TEST(DataIntegrityAuditorTest, AnExpenseBalanceChangedBehindTheProgramIsFoundAndFixedOnceByAManagerOrOwnerOnly) {
    IntegrityBooks books;
    DataIntegrityAuditor auditor(books.db(), IntegrityBooks::now);
    books.rawSql(QStringLiteral("UPDATE ledgers SET current_balance_minor = 50000 WHERE id = %1").arg(books.expenses));

    std::vector<IntegrityFinding> findings = auditor.runAudit();
    ASSERT_EQ(linesOf(findings), (std::vector<std::string>{
                                     "trial_balance critical {total=5000}",
                                     "ledger_balance_reconciliation critical {ledger=Office expenses,recomputed=45000,stored=50000} fix"}));
    // The same difference as the trial balance report shows.
    const TrialBalanceResult report = ReportsRepository(books.db()).trialBalance();
    EXPECT_EQ(report.totalDebitMinor - report.totalCreditMinor, BigInt(5000));

    const IntegrityFinding& stale = only(findings, IntegrityCheck::ledgerBalanceReconciliation);
    const std::int64_t rowsBefore = books.count("audit_compliance_log");
    for (const std::optional<std::int64_t> who : {std::optional<std::int64_t>(), std::optional(books.books.viewer),
                                                   std::optional(books.books.accountant)}) {
        books.signedIn = who;
        EXPECT_THROW(stale.fix(books.guard), PermissionDeniedException);
    }
    books.signedIn = books.books.owner;
    books.books.setActive(books.books.owner, false);
    EXPECT_THROW(stale.fix(books.guard), PermissionDeniedException) << "a deactivated owner counts as viewer";
    books.books.setActive(books.books.owner, true);
    EXPECT_EQ(books.books.balanceOf(books.expenses), BigInt(50000));
    EXPECT_EQ(books.count("audit_compliance_log"), rowsBefore);

    books.signedIn = books.books.owner;
    stale.fix(books.guard);
    EXPECT_EQ(books.books.balanceOf(books.expenses), BigInt(45000));
    const std::vector<AuditRow> rows = auditRows(books.db(), "integrity_fix_balance");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operatorId, books.books.owner);
    EXPECT_EQ(rows[0].entityType, "ledger");
    EXPECT_EQ(rows[0].entityId, books.expenses);
    EXPECT_EQ(rows[0].snapshot, QStringLiteral("{\"correctedBalanceMinor\":\"45000\",\"ledgerId\":%1,\"previousStoredBalanceMinor\":\"50000\"}")
                                    .arg(books.expenses));

    // The figure agrees now: fixing again writes nothing, and the audit comes back clean with the
    // chain the fix extended still intact.
    stale.fix(books.guard);
    EXPECT_EQ(books.count("audit_compliance_log"), rowsBefore + 1);
    EXPECT_EQ(linesOf(auditor.runAudit()), std::vector<std::string>{});
    EXPECT_TRUE(AuditComplianceRepository(books.db()).verifyChainIntegrity());
}

TEST(DataIntegrityAuditorTest, AStockQuantityChangedBehindTheProgramIsFoundAndFixedOnce) {
    IntegrityBooks books;
    DataIntegrityAuditor auditor(books.db(), IntegrityBooks::now);
    books.rawSql(QStringLiteral("UPDATE stock_items SET current_qty_minor = -2 WHERE id = %1").arg(books.books.widget));

    const std::vector<IntegrityFinding> findings = auditor.runAudit();
    ASSERT_EQ(linesOf(findings), (std::vector<std::string>{"stock_quantity_reconciliation critical {item=Widget,recomputed=7,stored=-2} fix",
                                                           "negative_stock warning {item=Widget,shortfall=2}"}));
    const IntegrityFinding& stale = only(findings, IntegrityCheck::stockQuantityReconciliation);
    books.signedIn = books.books.viewer;
    EXPECT_THROW(stale.fix(books.guard), PermissionDeniedException);
    EXPECT_TRUE(auditRows(books.db(), "integrity_fix_quantity").empty());

    books.signedIn = books.books.manager;
    stale.fix(books.guard);
    stale.fix(books.guard);
    const std::vector<AuditRow> rows = auditRows(books.db(), "integrity_fix_quantity");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operatorId, books.books.manager);
    EXPECT_EQ(rows[0].entityType, "stock_item");
    EXPECT_EQ(rows[0].entityId, books.books.widget);
    EXPECT_EQ(rows[0].snapshot,
              QStringLiteral("{\"correctedQtyMinor\":\"7\",\"previousStoredQtyMinor\":\"-2\",\"stockItemId\":%1}").arg(books.books.widget));
    EXPECT_EQ(books.db().stockItems().selectOne(QStringLiteral("WHERE id = ?"), {books.books.widget})->currentQtyMinor, BigInt(7));
    EXPECT_EQ(linesOf(auditor.runAudit()), std::vector<std::string>{});
}

TEST(DataIntegrityAuditorTest, AStaleFixOfARowGoneOrAFigureCorrectedMeanwhileWritesNothing) {
    IntegrityBooks books;
    books.rawSql(QStringLiteral("UPDATE ledgers SET current_balance_minor = 1 WHERE id = %1;"
                                "UPDATE stock_items SET current_qty_minor = 1 WHERE id = %2;")
                     .arg(books.expenses)
                     .arg(books.books.widget));
    const std::vector<IntegrityFinding> findings = DataIntegrityAuditor(books.db()).runAudit();
    books.rawSql(QStringLiteral("UPDATE ledgers SET current_balance_minor = 45000 WHERE id = %1;"
                                "PRAGMA foreign_keys = OFF; DELETE FROM stock_items WHERE id = %2;")
                     .arg(books.expenses)
                     .arg(books.books.widget));
    books.signedIn = books.books.owner;
    const std::int64_t rowsBefore = books.count("audit_compliance_log");
    only(findings, IntegrityCheck::ledgerBalanceReconciliation).fix(books.guard);
    only(findings, IntegrityCheck::stockQuantityReconciliation).fix(books.guard);
    EXPECT_EQ(books.count("audit_compliance_log"), rowsBefore);
    EXPECT_EQ(books.books.balanceOf(books.expenses), BigInt(45000));
}

TEST(DataIntegrityAuditorTest, AFixInAYearOpenOnlyToLookAtIsRefusedAndWritesNothing) {
    IntegrityBooks books;
    books.rawSql(QStringLiteral("UPDATE ledgers SET current_balance_minor = 50000 WHERE id = %1").arg(books.expenses));
    // The year as a closed one is opened: read-only, on a connection of its own.
    const std::unique_ptr<AppDatabase> closedYear =
        AppDatabase::forFile(books.books.company().folders(), QFileInfo(books.books.company().filePath()).completeBaseName(), true);
    AppDatabase& closed = *closedYear;
    const std::vector<IntegrityFinding> findings = DataIntegrityAuditor(closed).runAudit();
    ASSERT_EQ(findings.size(), 2u);
    AccessGuard guard(closed, [&] { return std::optional(books.books.owner); });
    EXPECT_EQ(guard.role(), OperatorRole::viewer);
    EXPECT_THROW(only(findings, IntegrityCheck::ledgerBalanceReconciliation).fix(guard), PermissionDeniedException);
    EXPECT_EQ(books.books.balanceOf(books.expenses), BigInt(50000));
}

// Each check tripped by one change made behind the program's back, beside its clean twin.
TEST(DataIntegrityAuditorTest, EachCheckIsTrippedByItsOwnDamageAndNotByItsCleanTwin) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(IntegrityBooks&)> damage;
        // What the audit finds afterwards, from the ids the damage wrote.
        std::function<Lines(IntegrityBooks&)> expected;
    };
    const auto none = [](IntegrityBooks&) { return Lines{}; };
    const auto lines = [](Lines fixed) { return [fixed](IntegrityBooks&) { return fixed; }; };
    // Stock worth 10000 brought in at the opening, which no ledger carries, against an equity
    // ledger opened (and standing) at `equity`.
    const auto openingStockAgainst = [](std::int64_t equity) {
        return [equity](IntegrityBooks& b) {
            auto item = StockItemsCompanion::insert(QStringLiteral("Shelf stock"),
                                                    b.db().stockItems().selectOne(QStringLiteral("WHERE id = ?"), {b.books.widget})->unitId);
            item.openingQtyMinor = BigInt(1000);
            item.openingValueMinor = BigInt(10000);
            item.currentQtyMinor = BigInt(1000);
            b.db().stockItems().insert(item);
            auto ledger = LedgersCompanion::insert(QStringLiteral("Opening equity"), b.groupNamed("Equity"), b.books.currency);
            ledger.openingBalanceMinor = BigInt(equity);
            ledger.currentBalanceMinor = BigInt(equity);
            b.db().ledgers().insert(ledger);
        };
    };
    const std::vector<Case> cases = {
        {"untouched", [](IntegrityBooks&) {}, none},
        {"opening stock balanced by equity", openingStockAgainst(-10000), none},
        {"opening stock short of its equity", openingStockAgainst(-9000), lines({"trial_balance critical {total=1000}"})},
        {"an opening balance changed under a stored balance",
         [](IntegrityBooks& b) { b.rawSql("UPDATE ledgers SET opening_balance_minor = 700 WHERE name = 'Capital'"); },
         lines({"ledger_balance_reconciliation critical {ledger=Capital,recomputed=700,stored=0} fix"})},
        {"an unbalanced posted voucher, its line offset in the opening balance",
         [](IntegrityBooks& b) {
             recorded(b.books, b.books.rawVoucher(VoucherType::journal, QStringLiteral("JV-X"), BooksFixture::day(5), {{b.books.cash, 1}}));
             recorded(b.books, b.books.rawVoucher(VoucherType::salesOrder, QStringLiteral("SO-1"), BooksFixture::day(5)));
             b.rawSql(QStringLiteral("UPDATE ledgers SET opening_balance_minor = -1 WHERE id = %1").arg(b.books.cash));
         },
         lines({"voucher_balance critical {sum=1,voucher=JV-X}"})},
        {"unbalanced lines of a draft and of a cancelled voucher",
         [](IntegrityBooks& b) {
             b.books.rawVoucher(VoucherType::journal, QStringLiteral("JV-D"), BooksFixture::day(5), {{b.expenses, 7}}, VoucherStatus::draft);
             b.books.rawVoucher(VoucherType::journal, QStringLiteral("JV-C"), BooksFixture::day(5), {{b.expenses, 9}}, VoucherStatus::cancelled);
         },
         none},
        {"a cached quantity changed",
         [](IntegrityBooks& b) { b.rawSql("UPDATE stock_items SET current_qty_minor = 12 WHERE name = 'Widget'"); },
         lines({"stock_quantity_reconciliation critical {item=Widget,recomputed=7,stored=12} fix"})},
        {"an item sold short where negative stock is allowed",
         [](IntegrityBooks& b) {
             b.books.allowNegativeStock();
             b.post(VoucherType::sales, "SAL-2", 6, {b.books.line(b.books.cash, 500), b.books.line(b.books.sales, -500)},
                    {BooksFixture::stock(b.books.gadget, b.books.mainStore, -4, 125)});
         },
         lines({"negative_stock warning {item=Gadget,shortfall=4}"})},
        {"a sales number used twice",
         [](IntegrityBooks& b) { recorded(b.books, b.books.rawVoucher(VoucherType::sales, QStringLiteral("SAL-1"), BooksFixture::day(7))); },
         [](IntegrityBooks& b) {
             const auto last = b.db().customSelect(QStringLiteral("SELECT max(id) FROM vouchers")).front().at(0).integer();
             return Lines{QStringLiteral("duplicate_voucher_number warning {count=2,ids=%1, %2,number=SAL-1,type=sales}")
                              .arg(b.sale)
                              .arg(last)
                              .toStdString()};
         }},
        {"a bill removed under its settlement",
         [](IntegrityBooks& b) { b.rawSql(QStringLiteral("DELETE FROM bill_references WHERE id = %1").arg(b.saleBill)); },
         [](IntegrityBooks& b) {
             const auto allocation = b.db().customSelect(QStringLiteral("SELECT id FROM bill_allocations")).front().at(0).integer();
             return Lines{QStringLiteral("orphaned_bill_allocation critical {allocation=%1,bill=%2,voucher=%3}")
                              .arg(allocation)
                              .arg(b.saleBill)
                              .arg(b.receipt)
                              .toStdString()};
         }},
        // The row edited recorded the purchase's posting, which is then unrecorded as well.
        {"an audit row edited", [](IntegrityBooks& b) { b.rawSql("UPDATE audit_compliance_log SET action = 'tidy' WHERE id = 2"); },
         [](IntegrityBooks& b) {
             return Lines{"audit_log_chain critical {}",
                          QStringLiteral("posted_voucher_record critical {id=%1,problem=unrecorded,voucher=PUR-1}").arg(b.purchase).toStdString()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntegrityBooks books;
        c.damage(books);
        EXPECT_EQ(linesOf(DataIntegrityAuditor(books.db()).runAudit()), c.expected(books));
    }
}

TEST(DataIntegrityAuditorTest, VoucherNumbersClashByTypeAndExactNumberAndPurchasesBySupplierWhenEveryOneNamesOne) {
    struct Posted {
        VoucherType type;
        const char* number;
        int party;  // 0: none, 1: supplier A, 2: supplier B
    };
    struct Case {
        const char* name;
        std::vector<Posted> vouchers;
        // Each clash as the places of its vouchers in `vouchers`.
        std::vector<std::vector<int>> clashes;
    };
    const std::vector<Case> cases = {
        {"two sales", {{VoucherType::sales, "S-1", 0}, {VoucherType::sales, "S-1", 0}}, {{0, 1}}},
        {"a sale and a receipt", {{VoucherType::sales, "S-1", 0}, {VoucherType::receipt, "S-1", 0}}, {}},
        {"letter case counts", {{VoucherType::sales, "s-1", 0}, {VoucherType::sales, "S-1", 0}}, {}},
        {"spaces count", {{VoucherType::sales, "S-1 ", 0}, {VoucherType::sales, "S-1", 0}}, {}},
        {"purchases from two suppliers", {{VoucherType::purchase, "INV-7", 1}, {VoucherType::purchase, "INV-7", 2}}, {}},
        {"purchases from one supplier", {{VoucherType::purchase, "INV-7", 1}, {VoucherType::purchase, "INV-7", 1}}, {{0, 1}}},
        {"a purchase without a party", {{VoucherType::purchase, "INV-7", 1}, {VoucherType::purchase, "INV-7", 0}}, {{0, 1}}},
        {"suppliers A, A and B", {{VoucherType::purchase, "INV-7", 1}, {VoucherType::purchase, "INV-7", 1}, {VoucherType::purchase, "INV-7", 2}},
         {{0, 1}}},
        {"suppliers B, A, B, A and a journal",
         {{VoucherType::purchase, "INV-7", 2}, {VoucherType::purchase, "INV-7", 1}, {VoucherType::journal, "INV-7", 0},
          {VoucherType::purchase, "INV-7", 2}, {VoucherType::purchase, "INV-7", 1}},
         {{0, 3}, {1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BooksFixture books;
        const std::int64_t supplierB = books.ledger("Supplier B", books.db().ledgers().selectOne(QStringLiteral("WHERE id = ?"), {books.supplier})->groupId);
        std::vector<std::int64_t> ids;
        for (const Posted& p : c.vouchers) {
            auto holder = VouchersCompanion::insert(p.type, QString::fromLatin1(p.number), BooksFixture::day(3), VoucherStatus::posted);
            if (p.party == 1) holder.partyLedgerId = books.supplier;
            if (p.party == 2) holder.partyLedgerId = supplierB;
            ids.push_back(recorded(books, books.db().vouchers().insert(holder)));
        }
        // Cancelled and draft vouchers never clash.
        books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(3), {}, VoucherStatus::cancelled);
        books.rawVoucher(VoucherType::sales, QStringLiteral("S-1"), BooksFixture::day(3), {}, VoucherStatus::draft);
        std::vector<std::string> expected;
        for (const std::vector<int>& clash : c.clashes) {
            QStringList clashIds;
            for (const int place : clash) clashIds << QString::number(ids[std::size_t(place)]);
            const Posted& first = c.vouchers[std::size_t(clash.front())];
            expected.push_back(QStringLiteral("duplicate_voucher_number warning {count=%1,ids=%2,number=%3,type=%4}")
                                   .arg(clash.size())
                                   .arg(clashIds.join(QStringLiteral(", ")), QString::fromLatin1(first.number), enumName(first.type))
                                   .toStdString());
        }
        const std::vector<IntegrityFinding> findings = DataIntegrityAuditor(books.db()).runAudit();
        EXPECT_EQ(linesOf(findings), expected);
        for (const IntegrityFinding& finding : findings) EXPECT_EQ(finding.args.value("ids"), joined(finding.voucherIds));
    }
}


// Every figure a report shows that rests on a stored balance or on what the reports keep in
// memory (the stock replay's totals, the monthly sums, the whole day book), as one text.
std::string reportFigures(ReportsRepository& reports) {
    QStringList parts;
    const TrialBalanceResult trial = reports.trialBalance();
    for (const TrialBalanceRow& row : trial.rows) parts << row.ledgerName + u' ' + bigIntToString(row.debitMinor) + u'/' + bigIntToString(row.creditMinor);
    const ProfitAndLossResult pl = reports.profitAndLoss();
    for (const ReportLineItem& line : pl.expenseLines) parts << QStringLiteral("expense ") + line.ledgerName + u' ' + bigIntToString(line.amountMinor);
    parts << QStringLiteral("profit ") + bigIntToString(pl.profitMinor);
    const BalanceSheetResult bs = reports.balanceSheet();
    parts << QStringLiteral("assets ") + bigIntToString(bs.totalAssetsMinor) + QStringLiteral(" stock ") + bigIntToString(bs.stockInHandMinor);
    for (const MonthlyIncomeExpenseRow& month : reports.monthlyIncomeExpenseSummary()) {
        parts << month.monthStart.toString(Qt::ISODate) + u' ' + bigIntToString(month.incomeMinor) + u'/' + bigIntToString(month.expenseMinor);
    }
    for (const DayBookEntry& entry : reports.dayBook()) parts << entry.voucherNumber + u' ' + bigIntToString(entry.totalMinor);
    for (const StockSummaryRow& row : reports.stockSummary()) parts << row.itemName + u' ' + bigIntToString(row.quantityMinor);
    return parts.join(u'\n').toStdString();
}

TEST(DataIntegrityAuditorTest, ReportsKeptOpenShowAStoredFigureChangedBehindTheProgramAndThenItsFix) {
    IntegrityBooks books;
    ReportsRepository open(books.db(), IntegrityBooks::now);
    const std::string agreed = reportFigures(open);
    ASSERT_NE(agreed.find("expense Office expenses 45000"), std::string::npos) << agreed;

    books.rawSql(QStringLiteral("UPDATE ledgers SET current_balance_minor = 50000 WHERE id = %1;"
                                "UPDATE stock_items SET current_qty_minor = 12 WHERE id = %2;")
                     .arg(books.expenses)
                     .arg(books.books.widget));
    // The statements read the stored balances: the change shows as it is, kept memories or not.
    const std::string tampered = reportFigures(open);
    EXPECT_NE(tampered.find("expense Office expenses 50000"), std::string::npos) << tampered;
    EXPECT_EQ(reportFigures(open), tampered);

    QSet<QString> notified;
    QObject::connect(&books.db(), &Database::tablesUpdated, [&notified](const QSet<QString>& tables) { notified += tables; });
    books.signedIn = books.books.owner;
    const std::vector<IntegrityFinding> findings = DataIntegrityAuditor(books.db()).runAudit();
    ASSERT_EQ(findings.size(), 3u);
    for (const IntegrityFinding& finding : findings) {
        if (finding.fix) finding.fix(books.guard);
    }
    // Each fix is announced as a change of the books, which every open view recomputes on.
    EXPECT_TRUE(notified.contains(QStringLiteral("ledgers")));
    EXPECT_TRUE(notified.contains(QStringLiteral("stock_items")));
    EXPECT_EQ(reportFigures(open), agreed);
    ReportsRepository fresh(books.db(), IntegrityBooks::now);
    EXPECT_EQ(reportFigures(fresh), agreed);
    EXPECT_EQ(books.db().stockItems().selectOne(QStringLiteral("WHERE id = ?"), {books.books.widget})->currentQtyMinor, BigInt(7));
}

TEST(DataIntegrityAuditorTest, AnAuditAfterAPostingReadsOnlyWhatItAddedYetSeesEveryOtherChange) {
    IntegrityBooks books;
    // A draft's unbalanced line counts for nothing until the draft is posted.
    const std::int64_t draft =
        books.books.rawVoucher(VoucherType::journal, QStringLiteral("JV-D"), BooksFixture::day(7), {{books.expenses, 7}}, VoucherStatus::draft);
    DataIntegrityAuditor auditor(books.db(), IntegrityBooks::now);
    ASSERT_TRUE(auditor.runAudit().empty());
    books.post(VoucherType::payment, "PAY-0002", 8, {books.books.line(books.expenses, 100), books.books.line(books.books.cash, -100)});
    books.post(VoucherType::sales, "SAL-2", 9, {books.books.line(books.books.cash, 300), books.books.line(books.books.sales, -300)});
    // A supplier's invoice number may come again through the gate: the clash is found in the new rows alone.
    const std::int64_t again =
        books.post(VoucherType::purchase, "PUR-1", 9, {books.books.line(books.books.purchases, 500), books.books.line(books.books.supplier, -500)});
    const std::string clash = QStringLiteral("duplicate_voucher_number warning {count=2,ids=%1, %2,number=PUR-1,type=purchase}")
                                  .arg(books.purchase)
                                  .arg(again)
                                  .toStdString();
    EXPECT_EQ(linesOf(auditor.runAudit()), std::vector<std::string>{clash});
    EXPECT_EQ(auditor.memory().wholeReads().books, 1);
    EXPECT_EQ(auditor.memory().wholeReads().chain, 1);
    EXPECT_EQ(auditor.memory().wholeReads().stock, 1);

    // Through the program's own connection: the draft posted by a change of its row, which no
    // posting recorded, is read afresh.
    books.db().customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE voucher_number = 'JV-D'"));
    const std::string unrecordedDraft =
        QStringLiteral("posted_voucher_record critical {id=%1,problem=unrecorded,voucher=JV-D}").arg(draft).toStdString();
    EXPECT_EQ(linesOf(auditor.runAudit()),
              (std::vector<std::string>{"ledger_balance_reconciliation critical {ledger=Office expenses,recomputed=45107,stored=45100} fix",
                                        "voucher_balance critical {sum=7,voucher=JV-D}", clash, unrecordedDraft}));
    EXPECT_EQ(auditor.memory().wholeReads().books, 2);

    // Through another connection: the line offset in the opening balance, a balanced voucher
    // added, and an audit row changed.
    books.rawSql(QStringLiteral("UPDATE ledgers SET opening_balance_minor = -7 WHERE id = %1;"
                                "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status) "
                                "VALUES ('u-raw', 'journal', 'JV-R', 1736000000, 'posted');"
                                "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) "
                                "SELECT max(id), %1, 0, %2 FROM vouchers;"
                                "UPDATE audit_compliance_log SET entity_id = entity_id + 1 WHERE id = (SELECT max(id) FROM audit_compliance_log);")
                     .arg(books.expenses)
                     .arg(books.books.currency));
    // The last audit row, moved onto the voucher added, leaves the repeated purchase unrecorded
    // and gives the added voucher the purchase's number and total.
    const std::int64_t added = again + 1;
    EXPECT_EQ(linesOf(auditor.runAudit()),
              (std::vector<std::string>{
                  "voucher_balance critical {sum=7,voucher=JV-D}", clash, "audit_log_chain critical {}", unrecordedDraft,
                  QStringLiteral("posted_voucher_record critical {id=%1,problem=unrecorded,voucher=PUR-1}").arg(again).toStdString(),
                  QStringLiteral("posted_voucher_record critical {id=%1,problem=number,recorded=PUR-1,stored=JV-R,voucher=JV-R}").arg(added).toStdString(),
                  QStringLiteral("posted_voucher_record critical {id=%1,problem=total,recorded=500,stored=0,voucher=JV-R}").arg(added).toStdString()}));
    EXPECT_EQ(auditor.memory().wholeReads().chain, 2);

    // A posting with stock replays the quantities again.
    books.post(VoucherType::purchase, "PUR-2", 10, {books.books.line(books.books.purchases, 400), books.books.line(books.books.cash, -400)},
               {BooksFixture::stock(books.books.gadget, books.books.mainStore, 2, 200)});
    EXPECT_EQ(linesOf(auditor.runAudit()), linesOf(DataIntegrityAuditor(books.db()).runAudit()));
    // Again for the voucher changed, the other connection's commit and the stock line.
    EXPECT_EQ(auditor.memory().wholeReads().stock, 4);
}

}  // namespace

namespace {

// A row replaced in place on the program's own connection deletes the old row without telling the
// update hook (or any delete trigger, recursive triggers being off as SQLite has them by default):
// the auditor that kept what it read still finds what a new auditor finds on the same file.
TEST(DataIntegrityAuditorTest, ARowReplacedInPlaceIsNeverTakenForTheRowThatWasRead) {
    IntegrityBooks books;
    DataIntegrityAuditor auditor(books.db(), IntegrityBooks::now);
    ASSERT_TRUE(auditor.runAudit().empty());
    books.db().customStatement(QStringLiteral("PRAGMA recursive_triggers = OFF"));

    struct Case {
        const char* name;
        QString sql;
    };
    const Case cases[] = {
        // The file's guard against replacing a posted line is gone, as in a file damaged by hand.
        {"a posted line's amount changed by one",
         QStringLiteral("DROP TRIGGER IF EXISTS block_posted_voucher_entry_replace;"
                        "REPLACE INTO voucher_entries (id, voucher_id, ledger_id, amount_minor, currency_id, line_order) "
                        "SELECT id, voucher_id, ledger_id, amount_minor + 1, currency_id, line_order FROM voucher_entries "
                        "WHERE voucher_id = %1 ORDER BY id LIMIT 1")
             .arg(books.sale)},
        {"the first audit row swapped for another snapshot",
         QStringLiteral("INSERT OR REPLACE INTO audit_compliance_log (id, operator_id, entity_type, entity_id, action, "
                        "canonical_snapshot_json, original_state_hash, previous_entry_hash, change_detail_json, occurred_at) "
                        "SELECT (SELECT min(id) FROM audit_compliance_log), operator_id, entity_type, entity_id, action, "
                        "canonical_snapshot_json, original_state_hash, previous_entry_hash, change_detail_json, occurred_at "
                        "FROM audit_compliance_log WHERE id = (SELECT max(id) FROM audit_compliance_log)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& statement : c.sql.split(u';')) books.db().customStatement(statement);
        const std::vector<std::string> afresh = linesOf(DataIntegrityAuditor(books.db(), IntegrityBooks::now).runAudit());
        EXPECT_FALSE(afresh.empty());
        EXPECT_EQ(linesOf(auditor.runAudit()), afresh);
    }
}

}  // namespace

namespace {

// Another program commits a whole posting (a voucher, its lines and both ledgers' stored balances)
// after the audit has read the stored balances and before it sums the posted lines: one audit
// reads one moment, so the commit leaves it with nothing to report.
TEST(DataIntegrityAuditorTest, AnotherProgramsCommitDuringARunIsNotMistakenForADisagreement) {
    IntegrityBooks books;
    // The other program posts through the gate of a connection of its own, so the posting comes
    // with its record in the compliance log.
    const std::unique_ptr<AppDatabase> other = AppDatabase::forFile(books.books.company().folders(),
                                                                    QFileInfo(books.books.company().filePath()).completeBaseName());
    VoucherRepository otherGate{*other, BooksFixture::year2025(), nullptr, [] { return IntegrityBooks::now(); },
                                std::shared_ptr<const CommercialPostingChecks>(&books.checks, [](const CommercialPostingChecks*) {})};
    DataIntegrityAuditor auditor(books.db(), IntegrityBooks::now);
    bool committed = false;
    auditor.setBetweenReads([&] {
        if (committed) return;
        committed = true;
        std::vector<VoucherLineInput> lines = {books.books.line(books.expenses, 700), books.books.line(books.books.cash, -700)};
        lines[1].lineOrder = 1;
        otherGate.postVoucher(NewVoucher{.voucherType = VoucherType::journal, .voucherNumber = QStringLiteral("JV-O"),
                                         .voucherDate = BooksFixture::day(5), .lines = std::move(lines), .operatorId = books.books.owner});
    });
    EXPECT_EQ(linesOf(auditor.runAudit()), std::vector<std::string>{});
    ASSERT_TRUE(committed);
    // The next run reads the moment after that commit, which agrees with itself too.
    EXPECT_EQ(linesOf(auditor.runAudit()), std::vector<std::string>{});
    EXPECT_EQ(books.count("vouchers"), 5);
}

// One 4 KiB page of the vouchers or of their lines overwritten with random bytes, as a failing
// disk or a stray write leaves it: SQLite's own check finds the damage, and the audit reports it
// first, with the way back, never as a clean file.
TEST(DataIntegrityAuditorTest, AFileWithADamagedPageIsReportedDamagedFirstAndNeverClean) {
    for (const char* table : {"vouchers", "voucher_entries"}) {
        SCOPED_TRACE(table);
        IntegrityBooks books;
        const std::int64_t page = books.db().customSelect(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"),
                                                          {QString::fromLatin1(table)}).front().at(0).integer();
        const std::int64_t pageSize = books.db().customSelect(QStringLiteral("PRAGMA page_size")).front().at(0).integer();
        ASSERT_EQ(pageSize, 4096);
        books.db().customSelect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString path = books.books.company().filePath();
        overwritePageWithNoise(path, page, pageSize);
        const ToolResult check = runTool(QStringLiteral("sqlite3"), {path, QStringLiteral("PRAGMA quick_check")});
        EXPECT_NE((check.out + check.err).trimmed(), QByteArray("ok")) << "the file must really be damaged";

        // A connection of its own, as the next opening of the company: the first one holds the
        // pages it read before the damage.
        const auto opened = AppDatabase::forFile(books.books.company().folders(), QFileInfo(path).completeBaseName());
        const std::vector<IntegrityFinding> findings = DataIntegrityAuditor(*opened, IntegrityBooks::now).runAudit();
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings.front().check, IntegrityCheck::damagedFile);
        EXPECT_EQ(findings.front().severity, IntegritySeverity::critical);
        EXPECT_FALSE(findings.front().fix);
        EXPECT_FALSE(findings.front().arg(QStringLiteral("problem")).isEmpty());
    }
}

// A posted line's amount changed in the table's pages only, its index entries left as they were:
// every read through an index still sees the old amount, so the stored balances seem to agree, and
// SQLite's quick check, which takes an index's word for its table's, finds nothing. The audit's
// check of the file compares them, and reports the file damaged.
TEST(DataIntegrityAuditorTest, ALineChangedInItsTableButNotInItsIndexesIsReportedDamaged) {
    IntegrityBooks books;
    const QString path = books.books.company().filePath();
    const std::int64_t line = books.db().customSelect(QStringLiteral("SELECT min(id) FROM voucher_entries WHERE voucher_id = ?"),
                                                      {books.payment}).front().at(0).integer();
    const auto sqlite3 = [&path](const QString& sql) {
        const ToolResult result = runTool(QStringLiteral("sqlite3"), {path, sql});
        EXPECT_EQ(result.exitCode, 0) << sql.toStdString() << result.err.toStdString();
        return QString::fromUtf8(result.out).trimmed();
    };
    // Each index holding the amount is made to name another column while the line changes, so
    // that SQLite leaves its entries alone, then given back its own text.
    sqlite3(QStringLiteral("DROP TRIGGER block_posted_voucher_entry_update; "
                           "CREATE TABLE kept_index_text AS SELECT name, sql FROM sqlite_master "
                           "WHERE type = 'index' AND tbl_name = 'voucher_entries' AND sql LIKE '%amount_minor%'; "
                           "PRAGMA writable_schema = ON; "
                           "UPDATE sqlite_master SET sql = replace(sql, 'amount_minor', 'id') WHERE name IN (SELECT name FROM kept_index_text)"));
    sqlite3(QStringLiteral("UPDATE voucher_entries SET amount_minor = 8377991 WHERE id = %1").arg(line));
    sqlite3(QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                           "(SELECT sql FROM kept_index_text k WHERE k.name = sqlite_master.name) WHERE name IN (SELECT name FROM kept_index_text)"));
    sqlite3(QStringLiteral("DROP TABLE kept_index_text"));
    ASSERT_EQ(sqlite3(QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
    ASSERT_TRUE(sqlite3(QStringLiteral("PRAGMA integrity_check")).contains(QStringLiteral("row ")));
    ASSERT_EQ(sqlite3(QStringLiteral("SELECT amount_minor FROM voucher_entries NOT INDEXED WHERE id = %1").arg(line)), QStringLiteral("8377991"));

    const auto opened = AppDatabase::forFile(books.books.company().folders(), QFileInfo(path).completeBaseName());
    const std::vector<IntegrityFinding> findings = DataIntegrityAuditor(*opened, IntegrityBooks::now).runAudit();
    ASSERT_EQ(findings.size(), 1u) << "the damaged file is the only finding";
    EXPECT_EQ(findings.front().check, IntegrityCheck::damagedFile);
    EXPECT_TRUE(findings.front().arg(QStringLiteral("problem")).contains(QStringLiteral("missing from index")))
        << findings.front().arg(QStringLiteral("problem")).toStdString();
}

// Another program drops the guards of posted rows and changes the books behind them, then makes
// the stored balances agree: every sum adds up, and only the compliance log's record of each
// posting shows what was done. A reversal posted through the program is recorded and not reported.
TEST(DataIntegrityAuditorTest, PostedVouchersThatDisagreeWithTheirRecordedPostingAreReported) {
    struct Case {
        const char* name;
        const char* tamper;  // %1 the payment's id, %2 the expense ledger, %3 cash, %4 the currency
        std::vector<std::string> (*expected)(const IntegrityBooks& books, std::int64_t reversal);
    };
    const Case cases[] = {
        {"deleted with its lines", "DELETE FROM voucher_entries WHERE voucher_id = %1; DELETE FROM vouchers WHERE id = %1;",
         [](const IntegrityBooks& b, std::int64_t) {
             return std::vector<std::string>{QStringLiteral("posted_voucher_record critical {id=%1,problem=gone,voucher=PAY-0001}").arg(b.payment).toStdString()};
         }},
        {"set back to draft", "UPDATE vouchers SET status = 'draft' WHERE id = %1;",
         [](const IntegrityBooks& b, std::int64_t) {
             return std::vector<std::string>{QStringLiteral("posted_voucher_record critical {id=%1,problem=notPosted,voucher=PAY-0001}").arg(b.payment).toStdString()};
         }},
        {"renumbered", "UPDATE vouchers SET voucher_number = 'PAY-0009' WHERE id = %1;",
         [](const IntegrityBooks& b, std::int64_t) {
             return std::vector<std::string>{
                 QStringLiteral("posted_voucher_record critical {id=%1,problem=number,recorded=PAY-0001,stored=PAY-0009,voucher=PAY-0009}")
                     .arg(b.payment).toStdString()};
         }},
        {"amounts changed on both sides", "UPDATE voucher_entries SET amount_minor = amount_minor / 45 * 46 WHERE voucher_id = %1;",
         [](const IntegrityBooks& b, std::int64_t) {
             return std::vector<std::string>{
                 QStringLiteral("posted_voucher_record critical {id=%1,problem=total,recorded=45000,stored=46000,voucher=PAY-0001}")
                     .arg(b.payment).toStdString()};
         }},
        {"a posted voucher written in", "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status) "
                                        "VALUES ('u-written-in', 'journal', 'JV-X', 1736000000, 'posted');"
                                        "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id, line_order) "
                                        "SELECT max(id), %2, 700, %4, 0 FROM vouchers;"
                                        "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id, line_order) "
                                        "SELECT max(id), %3, -700, %4, 1 FROM vouchers;",
         [](const IntegrityBooks&, std::int64_t reversal) {
             return std::vector<std::string>{
                 QStringLiteral("posted_voucher_record critical {id=%1,problem=unrecorded,voucher=JV-X}").arg(reversal + 1).toStdString()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntegrityBooks books;
        books.signedIn = books.books.owner;
        const std::int64_t reversal = books.gate.reverseVoucher(books.books.owner, books.receipt, BooksFixture::day(5), QStringLiteral("RCT-1-R"));
        ASSERT_EQ(linesOf(DataIntegrityAuditor(books.db(), IntegrityBooks::now).runAudit()), std::vector<std::string>{});

        const QString path = books.books.company().filePath();
        QStringList drops;
        for (const ResultRow& row : books.db().customSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"))) {
            drops << QStringLiteral("DROP TRIGGER %1;").arg(row.at(0).text());
        }
        ASSERT_FALSE(drops.isEmpty());
        const QString tamper = QString::fromLatin1(c.tamper).arg(books.payment).arg(books.expenses).arg(books.books.cash).arg(books.books.currency);
        const QString agree = QStringLiteral(
            "UPDATE ledgers SET current_balance_minor = opening_balance_minor + coalesce((SELECT sum(e.amount_minor) FROM voucher_entries e "
            "JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = ledgers.id AND v.status = 'posted'), 0);");
        const ToolResult result = runTool(QStringLiteral("sqlite3"), {path, drops.join(QString()) + tamper + agree});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

        EXPECT_EQ(linesOf(DataIntegrityAuditor(books.db(), IntegrityBooks::now).runAudit()), c.expected(books, reversal));
    }
}

}  // namespace
