/*
 * Drives vouchers through posting and reversal. The repository checks a voucher in a set order,
 * then either holds it as an approval request or writes voucher, entries, balances, bills, stock,
 * number counter, audit row and outbox row together. Tests read the result as the short text of
 * outcomeOf, such as "ok", "held:1" or the name of a refusal, and compare table counts to prove
 * that a refusal left nothing behind. Commercial warnings come from a fake unless a test builds
 * its own repository without one. The last tests let two connections compete for the same numbers
 * and stock.
 */
#include "data/repositories/voucher_repository.h"

#include "data/intelligence/commercial_warnings.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/posting_outcome.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Entries = std::vector<std::pair<std::int64_t, std::int64_t>>;

class VoucherRepositoryTest : public ::testing::Test {
protected:
    // The repository is the last member, so database, clock value and checks exist before it is
    // built. The null pointer means no access guard. The clock is a function that reads now when
    // it is called, which makes posting times predictable.
    VoucherRepositoryTest() : repo(books.db(), BooksFixture::year2025(), nullptr, [this] { return now; }, checks) {}

    // Debits are positive and credits negative, so the two lines sum to zero. Day 40 is 40 days
    // after 1 January 2025, that is 10 February, and the expected JSON texts below depend on it.
    NewVoucher sale(std::int64_t amount = 200) const {
        return NewVoucher{.voucherType = VoucherType::sales,
                          .voucherNumber = QStringLiteral("SALES-0100"),
                          .voucherDate = BooksFixture::day(40),
                          .lines = {books.line(books.customer, amount), books.line(books.sales, -amount)},
                          .operatorId = books.accountant};
    }

    NewVoucher journal(const QString& number, const Entries& entries, int day = 20) const {
        // The duplicate warning is acknowledged in advance, so that tests can post similar
        // journals without being stopped by it.
        NewVoucher v{.voucherType = VoucherType::journal, .voucherNumber = number, .voucherDate = BooksFixture::day(day),
                     .operatorId = books.accountant, .acknowledgeDuplicateWarning = true};
        for (const auto& [ledger, amount] : entries) v.lines.push_back(books.line(ledger, amount));
        return v;
    }

    std::int64_t countOf(const char* table) { return books.count(table); }

    // A snapshot of the row counts in the tables a posting may write to. The defaulted comparison
    // covers each field, so one leftover row in any of them makes two snapshots differ.
    struct Counts {
        std::int64_t vouchers, entries, requests, audit, outbox, sequences, bills, allocations;
        bool operator==(const Counts&) const = default;
    };
    Counts counts() {
        return {countOf("vouchers"), countOf("voucher_entries"), countOf("approval_requests"), countOf("audit_compliance_log"),
                countOf("delta_sync_queue"), countOf("voucher_number_sequences"), countOf("bill_references"), countOf("bill_allocations")};
    }

    // Ordered by id, which gives the actions in the order they were written.
    std::vector<QString> auditActions() {
        std::vector<QString> actions;
        for (const auto& row : books.db().customSelect(QStringLiteral("SELECT action FROM audit_compliance_log ORDER BY id"))) {
            actions.push_back(row.at(0).text());
        }
        return actions;
    }

    BooksFixture books;
    QDateTime now = QDateTime(QDate(2025, 6, 1), QTime(12, 0));
    std::shared_ptr<FakeCommercialChecks> checks = std::make_shared<FakeCommercialChecks>();
    VoucherRepository repo;
};

// ---- Refusal order --------------------------------------------------------------------------

enum Break : unsigned {
    // One bit breaks one rule, so several can be combined in a single voucher. The bits follow the
    // order of the refusals, except overThreshold, which is decided after the two warnings below
    // it.
    noLines = 1u << 0,
    reservedNumber = 1u << 1,
    viewerRole = 1u << 2,
    inactiveOperator = 1u << 3,
    unbalanced = 1u << 4,
    zeroQuantity = 1u << 5,
    notStockType = 1u << 6,
    wrongDirection = 1u << 7,
    outsideYear = 1u << 8,
    shortfall = 1u << 9,
    blankNumber = 1u << 10,
    takenNumber = 1u << 11,
    overThreshold = 1u << 12,
    duplicateVoucher = 1u << 13,
    creditWarns = 1u << 14,
};

TEST_F(VoucherRepositoryTest, RefusalsComeInTheirFixedOrderWhenSeveralRulesAreBroken) {
    // The role would permit posting; being inactive is what makes this operator count as a viewer.
    const std::int64_t inactive = books.operatorWith("Gone", OperatorRole::accountant, false);
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 10);
    const Entries earlier = {{books.customer2, 1000000}, {books.sales, -1000000}};
    // The same customer, amount and type one day before the date sale() uses, which is what
    // triggers the duplicate warning.
    books.rawVoucher(VoucherType::sales, QStringLiteral("SALES-0007"), BooksFixture::day(39), earlier);
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::sales, 1000000));

    // Builds a valid sale and damages it as the bits say. The order of the steps matters where
    // they touch the same field: the lines are replaced first, then unbalanced, and cleared last,
    // because the last line must still exist to be changed. For the number and the first stock
    // quantity, the later step wins when two bits are set.
    const auto build = [&](unsigned breaks) {
        NewVoucher v = sale();
        v.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -2, 100)};
        if (breaks & overThreshold) v.lines = {books.line(books.customer, 1000000), books.line(books.sales, -1000000)};
        if (breaks & duplicateVoucher) v.lines = {books.line(books.customer2, 1000000), books.line(books.sales, -1000000)};
        // The credit goes from -200 to -201, or from -1000000 to -1000001, so the difference is -1
        // in either case.
        if (breaks & unbalanced) v.lines.back().amountMinor -= 1;
        if (breaks & noLines) v.lines.clear();
        if (breaks & reservedNumber) v.voucherNumber = QStringLiteral(" rev-77");
        if (breaks & blankNumber) v.voucherNumber = QStringLiteral("   ");
        if (breaks & takenNumber) v.voucherNumber = QStringLiteral("sales-0007 ");
        if (breaks & viewerRole) v.operatorId = books.viewer;
        if (breaks & inactiveOperator) v.operatorId = inactive;
        if (breaks & zeroQuantity) v.inventoryLines.push_back(BooksFixture::stock(books.gadget, books.mainStore, 0, 100));
        if (breaks & notStockType) v.voucherType = VoucherType::journal;
        // A sale takes stock out and needs a negative quantity; a positive one goes the wrong way.
        if (breaks & wrongDirection) v.inventoryLines.front().quantityMinor = 2;
        if (breaks & shortfall) v.inventoryLines.front().quantityMinor = -50;
        if (breaks & outsideYear) v.voucherDate = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
        // The credit warning is not a property of the voucher but a switch on the shared fake.
        // Building a voucher therefore also resets it, and a voucher has to be posted before the
        // next one is built.
        checks->creditWarns = (breaks & creditWarns) != 0;
        return v;
    };

    struct Case {
        unsigned breaks;
        const char* winner;
    };
    // Each case but the last breaks several rules at once and names the one that must be reported.
    // Together the rows chain the rules: the winner of one row loses in an earlier one, which
    // fixes the order from missing lines down to the approval threshold. The last row breaks no
    // rule and is held because its amount reaches the threshold.
    const Case cases[] = {
        {noLines | reservedNumber | viewerRole, "voucherNeedsLines"},
        {reservedNumber | viewerRole | unbalanced, "reservedNumber"},
        {viewerRole | unbalanced | zeroQuantity, "denied:postVouchers:viewer"},
        {inactiveOperator | unbalanced, "denied:postVouchers:viewer"},
        {unbalanced | zeroQuantity | wrongDirection, "unbalanced:-1"},
        {zeroQuantity | notStockType | outsideYear, "stockLineNeedsQuantity"},
        {notStockType | outsideYear | blankNumber, "notAStockVoucher"},
        {wrongDirection | outsideYear | takenNumber, "wrongDirection"},
        {outsideYear | shortfall | takenNumber, "outsideYear"},
        {shortfall | takenNumber | duplicateVoucher, "notEnoughStock"},
        {blankNumber | duplicateVoucher | creditWarns, "numberRequired"},
        {takenNumber | duplicateVoucher | overThreshold, "numberTaken"},
        {duplicateVoucher | creditWarns | overThreshold, "possibleDuplicate"},
        {creditWarns | overThreshold, "creditWarning"},
        {overThreshold, "held:1"},
    };
    for (const Case& c : cases) {
        const Counts before = counts();
        EXPECT_EQ(outcomeOf([&] { repo.postVoucher(build(c.breaks)); }), c.winner) << c.breaks;
        const Counts after = counts();
        if (QByteArray(c.winner).startsWith("held")) {
            // Holding is not a refusal: it stores the request and its audit row, while the voucher
            // itself is not written yet.
            EXPECT_EQ(after.requests, before.requests + 1);
            EXPECT_EQ(after.audit, before.audit + 1);
            EXPECT_EQ(after.vouchers, before.vouchers);
        } else {
            EXPECT_EQ(after, before) << "a refusal writes nothing: " << c.winner;
        }
    }

    // Acknowledging a warning lets the next step speak; the held number now counts as taken.
    NewVoucher acknowledged = build(duplicateVoucher | creditWarns | overThreshold);
    // The last case left SALES-0100 with a pending request, so reusing it would be reported as
    // taken before any warning could show.
    acknowledged.voucherNumber = QStringLiteral("SALES-0200");
    acknowledged.acknowledgeDuplicateWarning = true;
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(acknowledged); }), "creditWarning");
    acknowledged.acknowledgeCreditWarning = true;
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(acknowledged); }), "held:1");
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(acknowledged); }), "numberTaken");
    // build(0) also switches the credit warning off again. A fresh number is needed once more,
    // since requests now hold SALES-0100 and SALES-0200.
    NewVoucher clean = build(0);
    clean.voucherNumber = QStringLiteral("SALES-0300");
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(clean); }), "ok");
}

TEST_F(VoucherRepositoryTest, AnEmptyVoucherWithAReservedNumberIsRefusedForItsLinesFirst) {
    // Reserved means starting with "REV-" after trimming, in any letter case. The dash is part of
    // it, so REV1 is free to use, and so is a number that has REV- further inside.
    const struct {
        const char* number;
        bool reserved;
    } numbers[] = {{"REV-1", true}, {"  rev-PAYMENT-0007 ", true}, {"Rev-", true}, {"PAY-REV-1", false}, {"REV1", false}};
    for (const auto& n : numbers) {
        EXPECT_EQ(VoucherRepository::isReservedVoucherNumber(QString::fromUtf8(n.number)), n.reserved) << n.number;
    }
    NewVoucher empty = sale();
    empty.lines.clear();
    empty.voucherNumber = QStringLiteral("REV-1");
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(empty); }), "voucherNeedsLines");
}

TEST_F(VoucherRepositoryTest, AnOperatorThatDoesNotExistStopsThePostingBeforeAnythingIsWritten) {
    NewVoucher v = sale();
    // No operator has this id. The answer is a missing row rather than a denial, unlike an
    // operator who exists but lacks the role.
    v.operatorId = 999;
    const Counts before = counts();
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(v); }), "missingRow");
    EXPECT_EQ(counts(), before);
}

TEST_F(VoucherRepositoryTest, PurchaseWarningsComeBeforeRoutingAndAreCheckedOnlyWithoutBypass) {
    // The purchase below amounts to 900, over this threshold of 500, so it would be held if the
    // invoice warning did not come first.
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::purchase, 500));
    checks->invoiceWarns = true;
    NewVoucher purchase{.voucherType = VoucherType::purchase, .voucherNumber = QStringLiteral("INV-9"),
                        .voucherDate = BooksFixture::day(30),
                        .lines = {books.line(books.purchases, 900), books.line(books.supplier, -900)},
                        .operatorId = books.accountant, .acknowledgeDuplicateWarning = true,
                        .inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, 3, 300)}};
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(purchase); }), "invoiceWarning");
    // The party is the supplier on the credit line, and 3 × 300 gives the 900 checked next.
    EXPECT_EQ(checks->lastParty, books.supplier);
    EXPECT_EQ(checks->lastAmount, 900) << "with stock lines the amount is the sum of |quantity| × rate";
    purchase.acknowledgeDuplicateInvoiceWarning = true;
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(purchase); }), "held:1");

    // Posts under the number that its own pending request still holds. With the bypass set, that
    // request must not make the number look taken.
    purchase.bypassApprovalRouting = true;
    purchase.acknowledgeDuplicateInvoiceWarning = false;
    // The call count shows that the check was not made at all; a warning merely ignored would also
    // end in "ok".
    const int callsBefore = checks->invoiceCalls;
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(purchase); }), "ok") << "the final approval skips warnings and routing";
    EXPECT_EQ(checks->invoiceCalls, callsBefore);
}

TEST_F(VoucherRepositoryTest, TheCreditCheckSeesThePartyAmountAndTheOperatorsRole) {
    NewVoucher v = sale(300);
    // The customer appears on two lines, 200 and 100. The check must be given their sum of 300 and
    // not just the first or larger line.
    v.lines = {books.line(books.customer, 200), books.line(books.customer, 100), books.line(books.sales, -300)};
    v.operatorId = books.manager;
    repo.postVoucher(v);
    EXPECT_EQ(checks->lastParty, books.customer);
    EXPECT_EQ(checks->lastAmount, 300);
    EXPECT_EQ(checks->lastRole, OperatorRole::manager);
}

TEST_F(VoucherRepositoryTest, AcknowledgedWarningsLeaveOverrideRowsAfterThePostingRow) {
    const Entries earlier = {{books.customer, 200}, {books.sales, -200}};
    // One day after the sale, with the same customer and amount, so the duplicate check finds it.
    const std::int64_t conflicting = books.rawVoucher(VoucherType::sales, QStringLiteral("SALES-0001"), BooksFixture::day(41), earlier);
    checks->creditWarns = true;
    NewVoucher v = sale();
    v.acknowledgeDuplicateWarning = true;
    v.acknowledgeCreditWarning = true;
    const std::int64_t id = repo.postVoucher(v);
    // The posting row comes first because the two override rows refer to a voucher that must
    // already have its id.
    EXPECT_EQ(auditActions(), (std::vector<QString>{"post", "duplicate_warning_overridden", "credit_warning_overridden"}));

    const auto row = books.db().customSelect(
        QStringLiteral("SELECT entity_id, operator_id, canonical_snapshot_json FROM audit_compliance_log WHERE action = ?"),
        {QStringLiteral("duplicate_warning_overridden")});
    EXPECT_EQ(row.front().at(0).integer(), id);
    EXPECT_EQ(row.front().at(1).integer(), books.accountant);
    // The details name both vouchers, so the log shows which conflict was accepted. The keys are
    // in alphabetical order, and the date of day 41 is 11 February 2025.
    EXPECT_EQ(row.front().at(2).text(),
              QStringLiteral("{\"conflictingVoucherDate\":\"2025-02-11T10:00:00.000\",\"conflictingVoucherId\":%1,"
                             "\"conflictingVoucherNumber\":\"SALES-0001\",\"voucherId\":%2,\"voucherNumber\":\"SALES-0100\"}")
                  .arg(conflicting)
                  .arg(id));
    // The verification covers the log after one posting has added three rows to it.
    EXPECT_TRUE(AuditComplianceRepository(books.db()).verifyChainIntegrity());
}

TEST_F(VoucherRepositoryTest, TheCreditCheckOfTheAnalysisEnginesIsWiredByDefault) {
    // Leaving out the last argument selects the built-in checks instead of the fake.
    VoucherRepository wired(books.db(), BooksFixture::year2025(), nullptr, [this] { return now; });
    auto profile = PartyTaxProfilesCompanion::insert(books.customer);
    // The customer has no earlier balance, so a sale of 1500 alone gives an exposure of 1500
    // against a limit of 1000.
    profile.creditLimitMinor = std::optional<BigInt>(1000);
    books.db().partyTaxProfiles().insert(profile);
    NewVoucher v = sale(1500);
    try {
        wired.postVoucher(v);
        ADD_FAILURE() << "expected a credit warning";
    } catch (const CreditLimitWarningException& e) {
        EXPECT_TRUE(e.warning().exceedsLimit);
        EXPECT_EQ(e.warning().potentialExposureMinor, 1500);
    }
    v.acknowledgeCreditWarning = true;
    const std::int64_t id = wired.postVoucher(v);
    const auto row = books.db().customSelect(QStringLiteral("SELECT entity_id, canonical_snapshot_json FROM audit_compliance_log WHERE action = ?"),
                                             {QStringLiteral("credit_warning_overridden")});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row.front().at(0).integer(), id);
    // Amounts are written as quoted strings and ids as plain numbers. The payment score is stored
    // as null and not left out, so the set of keys stays the same.
    EXPECT_EQ(row.front().at(1).text(), QStringLiteral("{\"creditLimitMinor\":\"1000\",\"customerLedgerId\":%1,\"exposureMinor\":\"1500\","
                                                       "\"paymentScore\":null,\"voucherId\":%2,\"voucherNumber\":\"SALES-0100\"}")
                                            .arg(books.customer)
                                            .arg(id));
}

// ---- The write ------------------------------------------------------------------------------

TEST_F(VoucherRepositoryTest, APostingWritesVoucherEntriesBalancesAuditAndOutboxTogether) {
    NewVoucher v = sale(300);
    // The customer is debited 300 and credited 100, a net change of 200 on one ledger, and with
    // the 200 on sales the voucher sums to zero.
    v.lines = {books.line(books.customer, 300), books.line(books.customer, -100), books.line(books.sales, -200)};
    v.lines[0].narration = QStringLiteral("goods");
    v.lines[0].costCentreId = 4;
    v.lines[0].vatRole = VatLineRole::taxable;
    v.lines[0].vatTreatment = VatTreatment::standardRated;
    v.lines[0].vatRatePercent = 15.0;
    v.lines[0].exchangeRateSnapshot = 3.75;
    v.lines[0].lineOrder = 2;
    v.narration = QStringLiteral("Counter sale");
    v.employeeId = 12;
    v.recordsVatDetail = true;
    // Keeps the customer's credit of 100 from opening a bill of its own; the line of 300 still
    // opens one.
    v.lines[1].isNewBillReference = false;
    v.lines[2].vatRole = VatLineRole::vat;
    // VAT detail is recorded when a taxable line exists and each line with a role also has a
    // treatment, so this second role needs one too.
    v.lines[2].vatTreatment = VatTreatment::standardRated;
    const std::int64_t id = repo.postVoucher(v);

    const Voucher row = books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {id});
    EXPECT_EQ(row.voucherNumber, "SALES-0100");
    EXPECT_EQ(row.status, VoucherStatus::posted);
    // Equal to the injected clock, which shows that the time was not taken from the system.
    EXPECT_EQ(row.postedAt, now);
    EXPECT_EQ(row.employeeId, 12);
    EXPECT_EQ(row.partyLedgerId, books.customer);
    EXPECT_TRUE(row.vatDetailRecorded);
    EXPECT_EQ(row.narration, "Counter sale");

    const auto entries = books.db().voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {id});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].amountMinor, 300);
    EXPECT_EQ(entries[0].exchangeRateSnapshot, 3.75);
    EXPECT_EQ(entries[0].narration, "goods");
    EXPECT_EQ(entries[0].costCentreId, 4);
    EXPECT_EQ(entries[0].lineOrder, 2);
    EXPECT_EQ(entries[0].vatRatePercent, 15.0);
    EXPECT_EQ(entries[2].vatRole, VatLineRole::vat);

    EXPECT_EQ(books.balanceOf(books.customer), 200) << "two lines of one ledger change it once";
    EXPECT_EQ(books.balanceOf(books.sales), -200);
    // SALES-0100 has the default prefix form, so the counter moves to one past it.
    EXPECT_EQ(books.db().voucherNumberSequences().selectSingle(QStringLiteral("WHERE voucher_type = 'sales'")).nextNumber, 101);

    const auto audit = books.db().customSelect(QStringLiteral("SELECT action, entity_type, entity_id, canonical_snapshot_json "
                                                              "FROM audit_compliance_log"));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].at(0).text(), "post");
    EXPECT_EQ(audit[0].at(1).text(), "voucher");
    EXPECT_EQ(audit[0].at(2).integer(), id);
    // Compared as exact text, so key order and number form are part of the result. The outer keys
    // are alphabetical, but within a line the ledger comes before the amount. Both places marked
    // %1 are filled by the first arg call.
    EXPECT_EQ(audit[0].at(3).text(),
              QStringLiteral("{\"lines\":[{\"ledgerId\":%1,\"amountMinor\":\"300\"},{\"ledgerId\":%1,\"amountMinor\":\"-100\"},"
                             "{\"ledgerId\":%2,\"amountMinor\":\"-200\"}],\"narration\":\"Counter sale\",\"voucherDate\":"
                             "\"2025-02-10T10:00:00.000\",\"voucherNumber\":\"SALES-0100\",\"voucherType\":\"sales\"}")
                  .arg(books.customer)
                  .arg(books.sales));
    const auto outbox = books.db().customSelect(QStringLiteral("SELECT entity_sync_uuid, entity_table, operation, payload_json FROM delta_sync_queue"));
    ASSERT_EQ(outbox.size(), 1u);
    // The outbox names the voucher by its sync id rather than its local row id.
    EXPECT_EQ(outbox[0].at(0).text(), row.syncUuid);
    EXPECT_EQ(outbox[0].at(1).text(), "vouchers");
    EXPECT_EQ(outbox[0].at(2).text(), "insert");
    EXPECT_EQ(outbox[0].at(3).text(),
              QStringLiteral("{\"id\":%1,\"voucherType\":\"sales\",\"voucherNumber\":\"SALES-0100\",\"voucherDate\":"
                             "\"2025-02-10T10:00:00.000\",\"status\":\"posted\"}")
                  .arg(id));
}

TEST_F(VoucherRepositoryTest, ThePartyIsTheLargestQualifyingLineOnTheTypesSide) {
    struct Case {
        VoucherType type;
        Entries lines;
        std::optional<std::int64_t> party;
    };
    // In the first case bank and supplier are both debited, but bank is no party ledger, and
    // supplier and customer tie at 500, so the one listed first wins. A receipt or credit note
    // looks at the credit side. A journal gets no party even with a customer line, and a sale to
    // the capital ledger has none to find.
    const Case cases[] = {
        {VoucherType::payment, {{books.bank, 900}, {books.supplier, 500}, {books.customer, 500}, {books.cash, -1900}}, books.supplier},
        {VoucherType::payment, {{books.cash, 100}, {books.bank, -100}}, std::nullopt},
        {VoucherType::receipt, {{books.cash, 700}, {books.sales, -300}, {books.customer2, -400}}, books.customer2},
        {VoucherType::journal, {{books.customer, 100}, {books.sales, -100}}, std::nullopt},
        {VoucherType::creditNote, {{books.sales, 50}, {books.customer, -50}}, books.customer},
        {VoucherType::sales, {{books.capital, 80}, {books.sales, -80}}, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The running number gives each voucher its own number and date, so the cases do not
        // collide.
        NewVoucher v{.voucherType = c.type, .voucherNumber = QStringLiteral("P-%1").arg(++n), .voucherDate = BooksFixture::day(n),
                     .operatorId = books.owner, .acknowledgeDuplicateWarning = true};
        for (const auto& [ledger, amount] : c.lines) v.lines.push_back(books.line(ledger, amount));
        const std::int64_t id = repo.postVoucher(v);
        EXPECT_EQ(books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {id}).partyLedgerId, c.party) << n;
    }
}

TEST_F(VoucherRepositoryTest, VatDetailIsRecordedOnlyForATaxableLineWithEveryRoleTreated) {
    struct Case {
        bool asked;
        std::optional<VatLineRole> firstRole;
        std::optional<VatTreatment> firstTreatment;
        std::optional<VatLineRole> secondRole;
        bool recorded;
    };
    // The fields are whether detail was asked for, role and treatment of the sales line, role of
    // the customer line, and the result. The third case has no role at all. In the fourth the
    // customer line has a role but no treatment, and that one gap is enough to leave the detail
    // unrecorded.
    const Case cases[] = {
        {true, VatLineRole::taxable, VatTreatment::zeroRated, std::nullopt, true},
        {false, VatLineRole::taxable, VatTreatment::zeroRated, std::nullopt, false},
        {true, std::nullopt, std::nullopt, std::nullopt, false},
        {true, VatLineRole::taxable, VatTreatment::zeroRated, VatLineRole::vat, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The amounts run 10, 11, 12 and 13, because the same customer and amount twice would
        // raise the duplicate warning, which these sales do not acknowledge.
        NewVoucher v = sale(10 + n);
        v.voucherNumber = QStringLiteral("V-%1").arg(++n);
        v.recordsVatDetail = c.asked;
        v.lines[1].vatRole = c.firstRole;
        v.lines[1].vatTreatment = c.firstTreatment;
        v.lines[0].vatRole = c.secondRole;
        const std::int64_t id = repo.postVoucher(v);
        EXPECT_EQ(books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {id}).vatDetailRecorded, c.recorded) << n;
    }
}

// ---- Bills ------------------------------------------------------------------------------------

class BillWiseTest : public VoucherRepositoryTest {
protected:
    // A sale of 1000 to the customer opens bill "SALES-0001".
    std::int64_t openSalesBill(std::int64_t amount = 1000, const QString& number = QStringLiteral("SALES-0001")) {
        NewVoucher v = sale(amount);
        v.voucherNumber = number;
        v.voucherDate = BooksFixture::day(10);
        const std::int64_t voucherId = repo.postVoucher(v);
        // Returns the id of the bill the posting opened, not of the voucher, since allocations
        // refer to bills.
        return books.db().billReferences().selectSingle(QStringLiteral("WHERE voucher_id = ?"), {voucherId}).id;
    }

    // Cash is debited and the party credited with the same amount. A ledger of 0 selects the
    // customer, and the allocations go on the party's line. They must be negative for a customer
    // bill, because they have the sign of that line.
    NewVoucher receipt(const QString& number, std::int64_t amount, std::vector<BillAllocationInput> allocations,
                       std::int64_t ledger = 0) {
        NewVoucher v{.voucherType = VoucherType::receipt, .voucherNumber = number, .voucherDate = BooksFixture::day(20),
                     .lines = {books.line(books.cash, amount), books.line(ledger ? ledger : books.customer, -amount)},
                     .operatorId = books.accountant, .acknowledgeDuplicateWarning = true};
        v.lines[1].billAllocations = std::move(allocations);
        return v;
    }

    BigInt openAmountOf(std::int64_t billId) {
        // An allocation has the opposite sign to the bill it settles, so adding them gives what is
        // left: 1000 and -400 leave 600.
        BigInt open = books.db().billReferences().selectSingle(QStringLiteral("WHERE id = ?"), {billId}).originalAmountMinor;
        for (const auto& a : books.db().billAllocations().select(QStringLiteral("WHERE bill_reference_id = ?"), {billId})) {
            open += a.allocatedAmountMinor;
        }
        return open;
    }
};

TEST_F(BillWiseTest, ANewBillIsDueAfterThePartysCreditPeriod) {
    auto profile = PartyTaxProfilesCompanion::insert(books.customer);
    // The bill is dated day 10, so 30 days of credit make it due on day 40.
    profile.creditPeriodDays = std::optional<std::int64_t>(30);
    books.db().partyTaxProfiles().insert(profile);
    const BillReference bill = books.db().billReferences().selectSingle(QStringLiteral("WHERE id = ?"), {openSalesBill()});
    EXPECT_EQ(bill.billReference, "SALES-0001");
    EXPECT_EQ(bill.ledgerId, books.customer);
    EXPECT_EQ(bill.originalAmountMinor, 1000);
    EXPECT_EQ(bill.billDate, BooksFixture::day(10));
    EXPECT_EQ(bill.dueDate, BooksFixture::day(40));

    NewVoucher noProfile = sale(50);
    // The second customer has no tax profile and so no credit period, which leaves the due date
    // empty instead of setting it to the bill date.
    noProfile.lines[0].ledgerId = books.customer2;
    noProfile.voucherNumber = QStringLiteral("SALES-0002");
    const std::int64_t id = repo.postVoucher(noProfile);
    EXPECT_EQ(books.db().billReferences().selectSingle(QStringLiteral("WHERE voucher_id = ?"), {id}).dueDate, std::nullopt);
    EXPECT_EQ(books.count("bill_references"), 2) << "the sales ledger is not bill-wise and opens no bill";
}

TEST_F(BillWiseTest, AllocationsAreWeighedOneAfterAnotherAgainstWhatIsOpen) {
    const std::int64_t bill = openSalesBill();
    const std::int64_t settled = openSalesBill(100, QStringLiteral("SALES-0002"));
    // Settles the second bill in full, so that nothing is open on it for the cases below.
    repo.postVoucher(receipt(QStringLiteral("R-0"), 100, {{settled, -100}}));
    // A bill of the other customer. The lambda is called at once, so otherLedgerBill holds the
    // bill's id.
    const std::int64_t otherLedgerBill = [&] {
        NewVoucher v = sale(70);
        v.voucherNumber = QStringLiteral("SALES-0003");
        v.lines[0].ledgerId = books.customer2;
        return books.db().billReferences().selectSingle(QStringLiteral("WHERE voucher_id = ?"), {repo.postVoucher(v)}).id;
    }();

    struct Case {
        std::int64_t amount;
        std::vector<BillAllocationInput> allocations;
        const char* outcome;
        std::int64_t openAfter;
    };
    // Allocations are judged one by one in the order given. In the first case -1200 and 800 add up
    // to the line's -400, yet the first alone exceeds the 1000 open and is refused. The number
    // after the bill's name is what was open at that moment: in the seventh case the first -600
    // leaves 400, so the second -600 fails against 400. A zero allocation is refused too. The last
    // case leaves 1000 - 300 - 100 = 600.
    const Case cases[] = {
        {400, {{bill, -1200}, {bill, 800}}, "billAllocation:SALES-0001:1000", 1000},
        {1200, {{bill, -1200}}, "billAllocation:SALES-0001:1000", 1000},
        {100, {{bill, 0}, {bill, -100}}, "billAllocation:SALES-0001:1000", 1000},
        {300, {{bill, -200}}, "billAllocationsDoNotAddUp", 1000},
        {100, {{settled, -100}}, "billAllocation:SALES-0002:0", 1000},
        {70, {{otherLedgerBill, -70}}, "billOnAnotherLedger", 1000},
        {1200, {{bill, -600}, {bill, -600}}, "billAllocation:SALES-0001:400", 1000},
        {400, {{bill, -300}, {bill, -100}}, "ok", 600},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Counts before = counts();
        // The row for receipts may not exist yet. A default value then stands in, so the
        // comparison after a refusal also detects a row that was newly created.
        const std::int64_t counter = books.db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = 'receipt'"))
                                         .value_or(VoucherNumberSequence{}).nextNumber;
        // These numbers have the default receipt form, so an accepted one would move the counter.
        // That makes the check on the counter after a refusal meaningful.
        const std::string outcome = outcomeOf([&] { repo.postVoucher(receipt(QStringLiteral("RECEIPT-%1").arg(100 + ++n), c.amount, c.allocations)); });
        EXPECT_EQ(outcome, c.outcome) << n;
        EXPECT_EQ(openAmountOf(bill), c.openAfter) << n;
        if (outcome != "ok") {
            // Bill refusals come up during the write, so this shows that voucher, entries and
            // counter are rolled back together.
            EXPECT_EQ(counts(), before) << "nothing of a refused voucher remains, not even its number's step: " << n;
            EXPECT_EQ(books.db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = 'receipt'"))
                          .value_or(VoucherNumberSequence{}).nextNumber,
                      counter);
        }
    }

    // A debit against a bill already positive has its sign, so it cannot settle it.
    NewVoucher sameSign = receipt(QStringLiteral("RECEIPT-200"), -100, {{bill, 100}});
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(sameSign); }), "billAllocation:SALES-0001:600");
}

TEST_F(BillWiseTest, LinesOffBillWiseLedgersOrWithoutTheNewBillFlagOpenNothing) {
    const std::int64_t bill = openSalesBill();
    // The credit goes to the sales ledger, which is not bill-wise. Its allocation is ignored
    // altogether: -50 does not add up to the line's -100, and that is not reported.
    NewVoucher ignored = receipt(QStringLiteral("R-1"), 100, {{bill, -50}}, books.sales);
    repo.postVoucher(ignored);
    NewVoucher onAccount = receipt(QStringLiteral("R-2"), 100, {});
    // Without the flag the credit stays on account: the customer's balance changes, but no bill is
    // opened.
    onAccount.lines[1].isNewBillReference = false;
    repo.postVoucher(onAccount);
    EXPECT_EQ(books.count("bill_allocations"), 0);
    EXPECT_EQ(books.count("bill_references"), 1);

    // A sale of zero on a bill-wise ledger still opens a bill. With nothing open on it, even the
    // smallest allocation is refused.
    NewVoucher zero = sale(0);
    zero.voucherNumber = QStringLiteral("SALES-0009");
    const std::int64_t zeroBill = books.db().billReferences().selectSingle(QStringLiteral("WHERE voucher_id = ?"), {repo.postVoucher(zero)}).id;
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(receipt(QStringLiteral("R-3"), 1, {{zeroBill, -1}})); }), "billAllocation:SALES-0009:0");
}

// ---- Stock ------------------------------------------------------------------------------------

TEST_F(VoucherRepositoryTest, AShortfallIsMeasuredAgainstTheLowestLaterBalance) {
    // Five come in on day 1 and two leave on day 47. The sale is dated day 40, when five are
    // there, but taking more than three would push the balance below zero on day 47.
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 5);
    books.rawStock(VoucherType::sales, BooksFixture::day(47), books.widget, books.mainStore, -2);

    NewVoucher v = sale(500);
    v.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -5, 100)};
    try {
        repo.postVoucher(v);
        ADD_FAILURE() << "expected a shortfall";
    } catch (const StockLineRefusedException& e) {
        EXPECT_EQ(e.refusal(), StockLineRefusal::notEnoughStock);
        // The first figure is the quantity asked for, the second what can be taken: 5 wanted, 3
        // available.
        EXPECT_EQ(e.shortfalls(), (QList<StockShortfall>{{5, 3}}));
    }

    NewVoucher split = v;
    // The two lines of 2 pass one at a time but together ask for 4 of the 3 available. The gadget
    // at the branch has no stock, so a second shortfall is listed rather than just the first.
    split.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -2, 100),
                            BooksFixture::stock(books.widget, books.mainStore, -2, 100),
                            BooksFixture::stock(books.gadget, books.branch, -1, 100)};
    try {
        repo.postVoucher(split);
        ADD_FAILURE() << "expected a shortfall";
    } catch (const StockLineRefusedException& e) {
        EXPECT_EQ(e.shortfalls(), (QList<StockShortfall>{{4, 3}, {1, 0}})) << "lines of one item and place add up";
    }

    NewVoucher deferred = v;
    // The same -5 that was refused above is posted with this flag, so it leaves the shortage check
    // to the caller as well as the refresh of the cached quantity.
    deferred.deferStockCacheRefresh = true;
    const std::int64_t id = repo.postVoucher(deferred);
    EXPECT_EQ(books.db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {books.widget}).currentQtyMinor, 0)
        << "a deferred posting leaves the cache to its caller";
    const auto stockRows = books.db().voucherInventoryLines().select(QStringLiteral("WHERE voucher_id = ?"), {id});
    ASSERT_EQ(stockRows.size(), 1u);
    EXPECT_EQ(stockRows[0].quantityMinor, -5);
    // The stored amount is the quantity without its sign times the rate, 5 × 100, while the
    // quantity keeps its sign.
    EXPECT_EQ(stockRows[0].amountMinor, 500);
}

TEST_F(VoucherRepositoryTest, NegativeStockAllowedOrStockComingInNeverFallsShort) {
    NewVoucher purchase{.voucherType = VoucherType::purchase, .voucherNumber = QStringLiteral("INV-1"),
                        .voucherDate = BooksFixture::day(3), .lines = {books.line(books.purchases, 750), books.line(books.supplier, -750)},
                        .operatorId = books.accountant, .acknowledgeDuplicateWarning = true,
                        .inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, 3, 250)}};
    repo.postVoucher(purchase);
    EXPECT_EQ(books.db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {books.widget}).currentQtyMinor, 3);

    books.allowNegativeStock();
    NewVoucher v = sale(900);
    // Taking 9 of the 3 on hand gives -6, and the cached quantity must follow below zero instead
    // of stopping at it.
    v.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -9, 100)};
    repo.postVoucher(v);
    EXPECT_EQ(books.db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {books.widget}).currentQtyMinor, -6);
}

TEST_F(VoucherRepositoryTest, TheStockCacheMatchesAFreshReplayWithOrWithoutPhysicalCounts) {
    // Written past the repository, so the cached quantity does not know of it. The refresh after
    // the next posting has to work from the history, or it would end at -3 and not at 7.
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 10);
    // cached reads the quantity stored with the item, and fresh works it out again from the stock
    // movements. After a posting the two must agree.
    const auto cached = [&] { return books.db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {books.widget}).currentQtyMinor; };
    const auto fresh = [&] { return StockQuantityCache::onHand(books.db(), {books.widget}).at(books.widget); };

    NewVoucher v = sale(300);
    v.voucherDate = BooksFixture::day(5);
    // A credit note brings goods back, so a line that takes 3 out is refused. The added line of 1
    // coming in shows that one correct line does not excuse the other.
    v.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -3, 100), BooksFixture::stock(books.widget, books.branch, 1, 100)};
    v.voucherType = VoucherType::creditNote;
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(v); }), "wrongDirection");
    v.voucherType = VoucherType::sales;
    v.inventoryLines.pop_back();
    repo.postVoucher(v);
    EXPECT_EQ(cached(), 7);
    EXPECT_EQ(cached(), fresh());

    // A count sets the balance on its day, so a sale dated before it no longer simply subtracts.
    const std::int64_t count = books.db().physicalStockCounts().insert(
        PhysicalStockCountsCompanion::insert(QStringLiteral("PC-1"), BooksFixture::day(20), books.mainStore, books.owner));
    books.db().physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(count, books.widget, 4));
    // On day 10 this sale lowers the stock from 7 to 6, but the count of 4 on day 20 replaces
    // whatever came before it. The quantity on hand is therefore 4, where plain subtraction would
    // cache 6.
    v.voucherNumber = QStringLiteral("SALES-0101");
    v.voucherDate = BooksFixture::day(10);
    v.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -1, 100)};
    repo.postVoucher(v);
    EXPECT_EQ(fresh(), 4);
    EXPECT_EQ(cached(), fresh());
}

// The gate keeps the stock history it has read between postings; whatever changed it since, by
// whatever way, must be seen by the next check.
TEST_F(VoucherRepositoryTest, EachStockCheckSeesEveryChangeSinceTheLastPosting) {
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 10);
    int number = 0;
    // Sells the given quantity under the next free number. The counter is shared by both
    // repositories below, so a refusal can come from the stock and not from a repeated number.
    const auto selling = [&](std::int64_t quantity) {
        NewVoucher v = sale(100 * quantity);
        v.voucherNumber = QStringLiteral("SALES-%1").arg(500 + ++number);
        v.acknowledgeDuplicateWarning = true;
        v.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -quantity, 100)};
        return v;
    };
    const auto onHand = [&] { return StockQuantityCache::onHand(books.db(), {books.widget}).at(books.widget); };

    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(selling(2)); }), "ok");

    // Another connection sells 5 of the 8 left.
    auto second = AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName());
    // Both repositories work on one company file through separate connections, so neither sees the
    // other's postings in its own memory.
    VoucherRepository other(*second, BooksFixture::year2025(), nullptr, systemClock(), checks);
    EXPECT_EQ(outcomeOf([&] { other.postVoucher(selling(5)); }), "ok");
    // Of 10 units, 2 and then 5 were sold, which leaves 3. With the history from its own last
    // posting this repository would still count 8 and allow the sale.
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(selling(4)); }), "notEnoughStock");

    // A purchase of 20 posted through this gate and then undone with the caller's transaction.
    NewVoucher purchase{.voucherType = VoucherType::purchase,
                        .voucherNumber = QStringLiteral("PURCHASE-0900"),
                        .voucherDate = BooksFixture::day(30),
                        .lines = {books.line(books.purchases, 2000), books.line(books.supplier, -2000)},
                        .operatorId = books.accountant,
                        .inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, 20, 100)}};
    // The posting runs inside the caller's transaction. When that rolls back, the 20 units must
    // also disappear from any history the repository kept while the purchase looked complete.
    EXPECT_THROW(books.db().transaction([&] {
        repo.postVoucher(purchase);
        throw std::runtime_error("the caller gives up");
    }),
                 std::runtime_error);
    // Still 3 units; counting the undone purchase would give 23 and let this through.
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(selling(4)); }), "notEnoughStock");
    EXPECT_EQ(onHand(), 3);

    // A receipt written on this connection by other means than the gate.
    books.rawStock(VoucherType::purchase, BooksFixture::day(2), books.widget, books.mainStore, 1);
    // The receipt of 1 raises the stock to 4, so exactly this sale fits, and the next single unit
    // is refused.
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(selling(4)); }), "ok");
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(selling(1)); }), "notEnoughStock");
    EXPECT_EQ(onHand(), 0);
    EXPECT_EQ(books.db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {books.widget}).currentQtyMinor, 0);
}

TEST_F(VoucherRepositoryTest, BookWideStockCheckFindsEveryLocationGoingBelowZero) {
    // The widget goes from 5 to -3 on day 10. The gadget fell to -1 on day 2, before the date
    // asked about, but is still below zero on it and must be reported too.
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 5);
    books.rawStock(VoucherType::sales, BooksFixture::day(10), books.widget, books.mainStore, -8);
    books.rawStock(VoucherType::sales, BooksFixture::day(2), books.gadget, books.branch, -1);
    try {
        repo.refuseIfAnyStockShort(BooksFixture::day(5), {books.widget, books.gadget});
        ADD_FAILURE() << "expected shortfalls";
    } catch (const StockLineRefusedException& e) {
        EXPECT_EQ(e.shortfalls(), (QList<StockShortfall>{{3, 0}, {1, 0}}));
    }
    // With no items given there is nothing to check, although both shortfalls still exist.
    EXPECT_NO_THROW(repo.refuseIfAnyStockShort(BooksFixture::day(5), {}));
    books.allowNegativeStock();
    EXPECT_NO_THROW(repo.refuseIfAnyStockShort(BooksFixture::day(5), {books.widget, books.gadget}));
}

// ---- Reversal and the book-wide balance check --------------------------------------------------

TEST_F(BillWiseTest, AReversalRestoresEveryBalanceAndTheBalanceCheckAgreesWithTheEntries) {
    const std::vector<std::int64_t> ledgers = {books.cash, books.bank, books.customer, books.customer2, books.supplier,
                                               books.sales, books.purchases, books.capital};
    // Opening and current balance are raised together, because the current balance has to equal
    // the opening balance plus the entries. It also gives the recomputation an opening amount that
    // it must not leave out.
    books.db().customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = 5000, current_balance_minor = 5000 WHERE id = ?"),
                               {books.capital});
    const std::int64_t bill = openSalesBill();
    repo.postVoucher(journal(QStringLiteral("J-1"), {{books.bank, 2500}, {books.capital, -2500}}));
    std::map<std::int64_t, BigInt> before;
    // Remembers the balances just before the receipt; the reversal must bring back exactly these.
    for (const auto id : ledgers) before[id] = books.balanceOf(id);

    NewVoucher mixed = receipt(QStringLiteral("RECEIPT-0001"), 400, {{bill, -400}});
    // Replacing the lines drops the allocation the helper had placed, so it is set again on the
    // customer's line below. Cash appears twice and sales is credited as well, which makes the
    // reversal undo more than a simple pair: 300 + 100 + 50 - 50 - 400 = 0.
    mixed.lines = {books.line(books.cash, 300), books.line(books.bank, 100), books.line(books.cash, 50),
                   books.line(books.sales, -50), books.line(books.customer, -400)};
    mixed.lines[4].billAllocations = {{bill, -400}};
    const std::int64_t receiptId = repo.postVoucher(mixed);
    EXPECT_EQ(openAmountOf(bill), 600);

    const std::int64_t reversal = repo.reverseVoucher(books.accountant, receiptId, BooksFixture::day(25), QStringLiteral("REV-RECEIPT-0001"));
    for (const auto id : ledgers) {
        EXPECT_EQ(books.balanceOf(id), before[id]) << "ledger " << id;
        // Works the balance out again from opening balance and entries, so it would show a
        // reversal that restored the stored balance without writing matching entries.
        EXPECT_EQ(repo.reconcileLedgerBalance(id), books.balanceOf(id)) << "ledger " << id;
    }
    EXPECT_EQ(openAmountOf(bill), 1000) << "the reversal reopens what the receipt settled";

    const Voucher row = books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {reversal});
    // The reversal keeps the type of the voucher it reverses, but it carries no party.
    EXPECT_EQ(row.voucherType, VoucherType::receipt);
    EXPECT_EQ(row.narration, "Reversal of RECEIPT-0001");
    EXPECT_EQ(row.reversalOfVoucherId, receiptId);
    EXPECT_EQ(row.partyLedgerId, std::nullopt);
    const auto mirrored = books.db().voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {reversal});
    ASSERT_EQ(mirrored.size(), 5u);
    // The entries are mirrored in the same order with the sign turned: 300 becomes -300 and the
    // customer's -400 becomes 400.
    EXPECT_EQ(mirrored[0].amountMinor, -300);
    EXPECT_EQ(mirrored[4].amountMinor, 400);
    EXPECT_EQ(auditActions().back(), "reverse");
    // RECEIPT-0001 had moved the counter to 2, and it stays there because a number beginning with
    // REV- is not in the prefix form.
    EXPECT_EQ(books.db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = 'receipt'"))->nextNumber, 2)
        << "a reversal's number does not move the counter";
    // The highest id is the newest outbox row, which belongs to the reversal. Its text differs
    // from that of a posting by naming the reversed voucher.
    const auto outbox = books.db().customSelect(QStringLiteral("SELECT payload_json FROM delta_sync_queue ORDER BY id DESC LIMIT 1"));
    EXPECT_EQ(outbox.front().at(0).text(),
              QStringLiteral("{\"id\":%1,\"reversalOfVoucherId\":%2,\"voucherNumber\":\"REV-RECEIPT-0001\",\"status\":\"posted\"}")
                  .arg(reversal)
                  .arg(receiptId));

    // A balance that drifted from its entries is found by the recomputation.
    books.db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = current_balance_minor + 1 WHERE id = ?"),
                               {books.cash});
    EXPECT_NE(repo.reconcileLedgerBalance(books.cash), books.balanceOf(books.cash));
}

TEST_F(BillWiseTest, ReversingTheVoucherThatOpenedAPartlySettledBillLeavesItOwedTheOtherWay) {
    const std::int64_t bill = openSalesBill();
    repo.postVoucher(receipt(QStringLiteral("RECEIPT-0001"), 400, {{bill, -400}}));
    const std::int64_t saleId = books.db().billReferences().selectSingle(QStringLiteral("WHERE id = ?"), {bill}).voucherId;
    // The receipt left 600 open. The reversal takes back the full 1000 and leaves the settlement
    // of 400 in place, so 600 - 1000 = -400.
    repo.reverseVoucher(books.owner, saleId, BooksFixture::day(26), QStringLiteral("REV-SALES-0001"));
    EXPECT_EQ(openAmountOf(bill), -400);
}

TEST_F(VoucherRepositoryTest, ReversalRefusalsInTheirOrder) {
    const std::int64_t posted = repo.postVoucher(journal(QStringLiteral("J-1"), {{books.cash, 10}, {books.capital, -10}}));
    const std::int64_t withStock = books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 1);
    const std::int64_t draft = books.rawVoucher(VoucherType::journal, QStringLiteral("D"), BooksFixture::day(1),
                                                {{books.cash, 1}, {books.capital, -1}}, VoucherStatus::draft);
    // Posted but without entries, so there is nothing to mirror.
    const std::int64_t empty = books.rawVoucher(VoucherType::journal, QStringLiteral("E"), BooksFixture::day(1));
    std::int64_t icv = 0;
    // Writes a posted sale with an invoice row in the given state. The counter gives each invoice
    // its own icv and uuid.
    const auto invoiced = [&](ZatcaClearanceStatus status) {
        const std::int64_t id = books.rawVoucher(VoucherType::sales, QStringLiteral("S-%1").arg(enumName(status)), BooksFixture::day(1),
                                                 {{books.customer, 5}, {books.sales, -5}});
        ++icv;
        books.db().zatcaInvoices().insert(ZatcaInvoicesCompanion::insert(id, icv, QStringLiteral("uuid-%1").arg(icv), QStringLiteral("p"),
                                                                          QStringLiteral("h"), QStringLiteral("<x/>"), status));
        return id;
    };
    const std::int64_t cleared = invoiced(ZatcaClearanceStatus::cleared);
    const std::int64_t rejected = invoiced(ZatcaClearanceStatus::rejected);
    const std::int64_t unknownVoucher = 9999;

    struct Case {
        std::int64_t operatorId;
        std::int64_t voucherId;
        QDateTime date;
        const char* outcome;
    };
    const QDateTime inYear = BooksFixture::day(30);
    const QDateTime nextYear(QDate(2026, 2, 1), QTime(0, 0));
    // The cases run in order against the same books. A viewer is refused before the voucher is
    // even looked up, so the unknown id does not show. Draft and stock are reported ahead of a
    // date outside the year. The posted journal has to be reversed once before "alreadyReversed"
    // can appear. A cleared invoice blocks the reversal, while a rejected one does not.
    const Case cases[] = {
        {books.viewer, unknownVoucher, nextYear, "denied:reverseVouchers:viewer"},
        {books.accountant, unknownVoucher, inYear, "missingRow"},
        {books.accountant, draft, nextYear, "notPosted"},
        {books.accountant, withStock, nextYear, "carriesStock"},
        {books.accountant, cleared, inYear, "submittedToZatca"},
        {books.accountant, empty, inYear, "noLedgerEntries"},
        {books.accountant, posted, nextYear, "outsideYear"},
        {books.accountant, posted, inYear, "ok"},
        {books.accountant, posted, inYear, "alreadyReversed"},
        {books.accountant, rejected, inYear, "ok"},
    };
    for (const Case& c : cases) {
        // REV-X ends up on two reversals, but one is a journal and the other a sale, so they do
        // not share a number within one type.
        EXPECT_EQ(outcomeOf([&] { repo.reverseVoucher(c.operatorId, c.voucherId, c.date, QStringLiteral("REV-X")); }),
                  c.outcome)
            << c.voucherId;
    }
    // Finds the reversal of the journal through its link, since the loop did not keep the new ids.
    // A reversal cannot be reversed in turn.
    const std::int64_t reversal = books.db().vouchers().selectSingle(QStringLiteral("WHERE reversal_of_voucher_id = ?"), {posted}).id;
    EXPECT_EQ(outcomeOf([&] { repo.reverseVoucher(books.owner, reversal, inYear, QStringLiteral("REV-REV")); }), "isReversal");
}

TEST_F(VoucherRepositoryTest, WithAGuardOnlyTheSignedInOperatorPostsOrReverses) {
    std::optional<std::int64_t> signedIn = books.accountant;
    // The guard reads signedIn through the reference on each question, so the assignments below
    // take effect without building it again.
    AccessGuard guard(books.db(), [&] { return signedIn; });
    VoucherRepository guarded(books.db(), BooksFixture::year2025(), &guard, [this] { return now; });

    NewVoucher inAnothersName = journal(QStringLiteral("J-1"), {{books.cash, 10}, {books.capital, -10}});
    // The accountant is signed in but the owner is named. Neither is a viewer; the mismatch itself
    // leads to that answer.
    inAnothersName.operatorId = books.owner;
    EXPECT_EQ(outcomeOf([&] { guarded.postVoucher(inAnothersName); }), "denied:postVouchers:viewer");
    // Succeeds with the number that was just denied, so the refusal did not use it up.
    inAnothersName.bypassApprovalRouting = true;
    EXPECT_EQ(outcomeOf([&] { guarded.postVoucher(inAnothersName); }), "ok") << "the final approval posts in the requester's name";

    const std::int64_t id = guarded.postVoucher(journal(QStringLiteral("J-2"), {{books.cash, 20}, {books.capital, -20}}));
    EXPECT_EQ(outcomeOf([&] { guarded.reverseVoucher(books.owner, id, BooksFixture::day(21), QStringLiteral("REV-J-2")); }),
              "denied:reverseVouchers:viewer");
    // Nobody is signed in, so naming an operator with the right role does not help.
    signedIn.reset();
    EXPECT_EQ(outcomeOf([&] { guarded.reverseVoucher(books.accountant, id, BooksFixture::day(21), QStringLiteral("REV-J-2")); }),
              "denied:reverseVouchers:viewer");
    signedIn = books.accountant;
    // The operator is signed in and named correctly, so being inactive is the one thing wrong
    // here. The state is read anew on each call, not remembered from the earlier posting.
    books.setActive(books.accountant, false);
    EXPECT_EQ(outcomeOf([&] { guarded.reverseVoucher(books.accountant, id, BooksFixture::day(21), QStringLiteral("REV-J-2")); }),
              "denied:reverseVouchers:viewer")
        << "a deactivated operator counts as viewer";
    books.setActive(books.accountant, true);
    // The refused attempts did not mark the voucher as reversed, so it can still be reversed now.
    EXPECT_EQ(outcomeOf([&] { guarded.reverseVoucher(books.accountant, id, BooksFixture::day(21), QStringLiteral("REV-J-2")); }), "ok");
}

// ---- Concurrency ------------------------------------------------------------------------------

TEST_F(VoucherRepositoryTest, TwoConnectionsPostingTheSameNumbersNeverBothSucceed) {
    // Each thread gets its own connection to the same file, so the competition is settled in the
    // database and not by objects shared in memory.
    auto second = AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName());
    VoucherRepository other(*second, BooksFixture::year2025());
    constexpr int kNumbers = 25;
    std::atomic<int> posted{0};
    std::atomic<int> refused{0};
    // Both threads try the same 25 numbers, one with 10 and the other with 20. Just the duplicate
    // number is caught: another exception would leave the thread function and end the process, so
    // it cannot be counted as a refusal by mistake.
    const auto run = [&](VoucherRepository& repository, std::int64_t amount) {
        for (int i = 1; i <= kNumbers; ++i) {
            NewVoucher v = journal(QStringLiteral("JOURNAL-%1").arg(i), {{books.cash, amount}, {books.capital, -amount}});
            try {
                repository.postVoucher(v);
                ++posted;
            } catch (const DuplicateVoucherNumberException&) {
                ++refused;
            }
        }
    };
    std::thread a([&] { run(repo, 10); });
    std::thread b([&] { run(other, 20); });
    // The counts and tables are read after both threads have ended, so they are final.
    a.join();
    b.join();
    // Fifty attempts on 25 numbers must give one success and one refusal for each number,
    // whichever thread was faster.
    EXPECT_EQ(posted.load(), kNumbers);
    EXPECT_EQ(refused.load(), kNumbers);
    EXPECT_EQ(books.count("vouchers"), kNumbers);
    // Which thread won a number differs from run to run, so the total does too. It is summed from
    // the entries and compared with the stored balance rather than with a constant.
    BigInt cash = 0;
    for (const auto& row : books.db().customSelect(QStringLiteral("SELECT e.amount_minor FROM voucher_entries e WHERE e.ledger_id = ?"),
                                                   {books.cash})) {
        cash += row.at(0).integer();
    }
    EXPECT_EQ(books.balanceOf(books.cash), cash) << "no balance update was lost between the two connections";
    // The log was written from both connections in turn, and its rows must still form one unbroken
    // chain.
    EXPECT_TRUE(AuditComplianceRepository(books.db()).verifyChainIntegrity());
}

TEST_F(VoucherRepositoryTest, TwoConnectionsSellingTheLastUnitsNeverTakeStockBelowZero) {
    // Ten units for twenty attempts to sell one, so half of them must be refused.
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 10);
    auto second = AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName());
    VoucherRepository other(*second, BooksFixture::year2025(), nullptr, systemClock(), checks);
    std::atomic<int> sold{0};
    std::atomic<int> refused{0};
    const auto run = [&](VoucherRepository& repository, const QString& prefix) {
        for (int i = 1; i <= 10; ++i) {
            NewVoucher v = sale(100);
            // Separate prefixes keep the numbers apart, which leaves the stock as the one thing
            // both threads compete for.
            v.voucherNumber = prefix + QString::number(i);
            v.acknowledgeDuplicateWarning = true;
            v.inventoryLines = {BooksFixture::stock(books.widget, books.mainStore, -1, 100)};
            try {
                repository.postVoucher(v);
                ++sold;
            } catch (const StockLineRefusedException&) {
                ++refused;
            }
        }
    };
    std::thread a([&] { run(repo, QStringLiteral("A-")); });
    std::thread b([&] { run(other, QStringLiteral("B-")); });
    a.join();
    b.join();
    EXPECT_EQ(sold.load(), 10);
    EXPECT_EQ(refused.load(), 10);
    // The recomputed and the cached quantity both have to end at zero. A lost update could leave
    // the second wrong even with the right number of sales.
    EXPECT_EQ(StockQuantityCache::onHand(books.db(), {books.widget}).at(books.widget), 0);
    EXPECT_EQ(books.db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {books.widget}).currentQtyMinor, 0);
}

TEST_F(VoucherRepositoryTest, AHeldVoucherAndItsAuditRowAreStoredTogetherOrNotAtAll) {
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::sales, 100));
    // Makes the audit insert fail while the rest still works. The audit row names the request's
    // id, so the request is stored before the failure and has to be rolled back with it.
    books.db().customStatement(QStringLiteral("CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON main.audit_compliance_log "
                                              "BEGIN SELECT RAISE(ABORT, 'audit unavailable'); END"));
    EXPECT_THROW(repo.postVoucher(sale()), SqliteException);
    EXPECT_EQ(books.count("approval_requests"), 0);
    // Dropped so that the same sale can show the successful path. It is held under its number,
    // which proves that the failed attempt did not leave it taken.
    books.db().customStatement(QStringLiteral("DROP TRIGGER temp.refuse_audit"));

    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(sale()); }), "held:1");
    // There is one request in the table, so the condition can be true for any row.
    const ApprovalRequest request = books.db().approvalRequests().selectSingle(QStringLiteral("WHERE 1"));
    // The magnitude is the debit side alone: 200, not the 400 that both lines come to without
    // their signs.
    EXPECT_EQ(request.magnitudeMinor, 200);
    EXPECT_EQ(request.requestedByOperatorId, books.accountant);
    EXPECT_EQ(request.status, ApprovalStatus::pending);
    EXPECT_EQ(request.currentTier, 1);
    const auto audit = books.db().customSelect(QStringLiteral("SELECT entity_type, entity_id, canonical_snapshot_json FROM audit_compliance_log"));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].at(0).text(), "approval_request");
    EXPECT_EQ(audit[0].at(1).integer(), request.id);
    EXPECT_EQ(audit[0].at(2).text(), QStringLiteral("{\"magnitudeMinor\":\"200\",\"requiredTierCount\":1,\"thresholdAmountMinor\":\"100\","
                                                    "\"voucherNumber\":\"SALES-0100\",\"voucherType\":\"sales\"}"));
}

TEST_F(VoucherRepositoryTest, OnlyAnActiveThresholdReachedHoldsAVoucher) {
    auto threshold = ApprovalThresholdsCompanion::insert(VoucherType::sales, 200);
    // The sale reaches this threshold exactly, so being inactive is the sole reason it is posted
    // and not held.
    threshold.isActive = false;
    books.db().approvalThresholds().insert(threshold);
    NewVoucher v = sale(200);
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(v); }), "ok");
    books.db().customStatement(QStringLiteral("UPDATE approval_thresholds SET is_active = 1, required_tier_count = 3"));
    v.voucherNumber = QStringLiteral("SALES-0101");
    // The debits 150 and 49 add up to 199, one below the threshold.
    v.lines = {books.line(books.customer, 150), books.line(books.customer2, 49), books.line(books.sales, -199)};
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(v); }), "ok");
    v.voucherNumber = QStringLiteral("SALES-0102");
    // With 50 in place of 49 the debits reach 200. Equal to the threshold is enough, although
    // neither line does so alone, and the result names the three approval tiers set above.
    v.lines[1].amountMinor = 50;
    v.lines[2].amountMinor = -200;
    EXPECT_EQ(outcomeOf([&] { repo.postVoucher(v); }), "held:3");
}

}  // namespace
