/*
 * Posts a handful of vouchers to a bank ledger, parses a statement of the same account, and checks
 * how the two are matched and how decisions on those matches are stored, undone, flagged, audited
 * and watched. The usual path is a matcher run over the books, a decision recorded through the
 * repository for one of the matches, and a second run that must find that decision in the
 * database. A matcher run stores no decision itself. The clock and the signed-in operator are
 * plain fixture members read through callbacks, so a test changes them by assignment before the
 * call they should affect.
 */
#include "data/reconciliation/bank_reconciliation_repository.h"

#include "core/localization/reconciliation_labels.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/reconciliation/bank_statement_parser.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/books_fixture.h"

#include <QEventLoop>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// The bank ledger of a small company in its 2025 books, and the bank's statement of it: a cheque
// paid, a transfer received, three deposits the bank shows as one line, one payment the bank took
// in two, a fee, a voucher the bank has not seen yet and a receipt reversed in the books.
class BankReconciliationBooks : public ::testing::Test {
protected:
    // Amounts are in minor units with money out negative, so -120000 is the 1200.00 of the cheque
    // line. The three deposits, 40000 + 35000 + 25000, make the 100000 of the single "Cash
    // deposit" line. This body runs after the member initialisers, so the database is already open
    // and the zero ids declared below are overwritten here.
    BankReconciliationBooks() {
        cheque = voucher(VoucherType::payment, "PAY-0001", 5, -120000, "Cheque no 004521 to Supplier");
        transfer = voucher(VoucherType::receipt, "REC-0001", 20, 500000, "Transfer from Customer A");
        deposits = {voucher(VoucherType::receipt, "REC-0002", 30, 40000), voucher(VoucherType::receipt, "REC-0003", 31, 35000),
                    voucher(VoucherType::receipt, "REC-0004", 32, 25000)};
        twoLinePayment = voucher(VoucherType::payment, "PAY-0002", 40, -50000, "Supplier, paid in two");
        // No statement line has this amount, so the voucher is the one left over in a full run,
        // and several tests count on that.
        notSeen = voucher(VoucherType::payment, "PAY-0003", 50, -75000, "Rent");
        // The receipt and its reversal cancel out, 99900 and -99900. Neither may be offered as a
        // candidate, although the statement has a "Returned receipt" of exactly 999.00 that the
        // receipt would fit.
        const std::int64_t reversed = voucher(VoucherType::receipt, "REC-0005", 44, 99900);
        auto reversal = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("REV-0001"), BooksFixture::day(45),
                                                  VoucherStatus::posted);
        reversal.reversalOfVoucherId = reversed;
        const std::int64_t reversalId = db().vouchers().insert(reversal);
        entries(reversalId, -99900);
    }

    AppDatabase& db() { return books.db(); }

    // Posts a voucher with its two entries and returns its id. The sign of the bank amount must
    // agree with the type given, since nothing here derives one from the other. A null narration
    // leaves the field as the companion set it.
    std::int64_t voucher(VoucherType type, const char* number, int day, std::int64_t bankAmount, const char* narration = nullptr) {
        auto holder = VouchersCompanion::insert(type, QString::fromUtf8(number), BooksFixture::day(day), VoucherStatus::posted);
        if (narration) holder.narration = std::optional<QString>(QString::fromUtf8(narration));
        const std::int64_t id = db().vouchers().insert(holder);
        entries(id, bankAmount);
        return id;
    }
    // Writes a balanced pair: the bank takes the amount and the other side its negative. The sign
    // alone picks the other account, so -120000 puts 120000 on the supplier and 500000 puts
    // -500000 on the customer.
    void entries(std::int64_t voucherId, std::int64_t bankAmount) {
        const std::int64_t other = bankAmount > 0 ? books.customer : books.supplier;
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(voucherId, books.bank, bankAmount, books.currency));
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(voucherId, other, -bankAmount, books.currency));
    }

    // Dates are day first, so 03/02/2025 is 3 February. The cheque is the one line with a
    // reference. The two supplier parts stand at indexes 3 and 4 counted from zero, which the
    // split test relies on, and the final argument gives the currency two decimal places.
    static BankStatementImport statement() {
        return BankStatementParser::parseText(QStringLiteral("Date,Description,Reference,Withdrawal,Deposit\n"
                                                             "26/01/2025,Cheque paid,004521,1200.00,\n"
                                                             "22/01/2025,Incoming transfer,,,5000.00\n"
                                                             "03/02/2025,Cash deposit,,,1000.00\n"
                                                             "10/02/2025,Supplier part 1,,300.00,\n"
                                                             "12/02/2025,Supplier part 2,,200.00,\n"
                                                             "14/02/2025,Bank charges,,25.00,\n"
                                                             "15/02/2025,Returned receipt,,,999.00\n"),
                                              2);
    }

    // Matches the same statement against the books as they are at the moment of the call, so a
    // decision recorded or undone in between shows up in the next result. Results already held
    // keep what they had.
    BankReconciliationResult run() {
        const BankStatementImport s = lines;
        return BankReconciliationMatcher::match(db(), books.bank, s.skippedRows, s.lines);
    }

    // Looks through all lines of a match, so before any decision "Supplier part 1" and "Supplier
    // part 2" lead to the same match. The returned reference points into the result, which must
    // outlive it; a temporary from run() lasts just to the end of the full expression. An unknown
    // description throws, which fails the test and names the line.
    const ReconciliationMatch& matchOf(const BankReconciliationResult& result, const char* description) {
        for (const ReconciliationMatch& m : result.matches) {
            for (const BankStatementLine& line : m.lines) {
                if (line.description == QString::fromUtf8(description)) return m;
            }
        }
        throw std::logic_error(std::string("no match holds ") + description);
    }

    // Keeps the order of the candidates, because the tests compare that order as well as the ids.
    static std::vector<std::int64_t> voucherIds(const std::vector<LedgerCandidate>& candidates) {
        std::vector<std::int64_t> ids;
        for (const LedgerCandidate& c : candidates) ids.push_back(c.voucherId);
        return ids;
    }

    // Every decision of the bank as "description decision voucher:amount ...", in id order.
    QStringList storedDecisions() {
        QStringList rows;
        // Sorting by id makes the text predictable, and as each test starts with no decisions the
        // first row has id 1. An accepted part payment reads "1 Supplier part 1 accepted" followed
        // by the voucher id and ":-30000"; a decision without vouchers ends after its decision
        // word.
        for (const ReconciledBankLine& row : db().reconciledBankLines().select(QStringLiteral("ORDER BY id"))) {
            QString text = QString::number(row.id) + u' ' + row.statementDescription + u' ' + enumName(row.decision);
            for (const ReconciledBankLineVoucher& link : repository.matchedVouchers(row.id)) {
                text += u' ' + QString::number(link.voucherId) + u':' + bigIntToString(link.appliedAmountMinor);
            }
            rows << text;
        }
        return rows;
    }

    // Oldest entry first, so a test can tell the entries of successive actions apart by their
    // index.
    std::vector<AuditComplianceLogData> auditRows() {
        return db().auditComplianceLog().select(QStringLiteral("WHERE entity_type = 'bank_reconciliation' ORDER BY id"));
    }

    // The order of these members matters, as C++ initialises them in the order declared. The books
    // must exist before an operator id is taken from them, the guard needs the database, and the
    // repository keeps to the guard. Destruction runs the other way, so the books go after
    // everything that uses them.
    BooksFixture books;
    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    std::optional<std::int64_t> signedIn = books.accountant;
    // The callbacks capture the fixture and read its members when called. Assigning to signedIn or
    // now therefore takes effect on the next guarded call without rebuilding the guard or the
    // repository.
    AccessGuard guard{db(), [this] { return signedIn; }, [this] { return now; }};
    BankReconciliationRepository repository{db(), guard, [this] { return now; }};
    BankStatementImport lines = statement();
    std::int64_t cheque = 0, transfer = 0, twoLinePayment = 0, notSeen = 0;
    std::vector<std::int64_t> deposits;
};

// Seven lines become six matches, because the two supplier parts share one payment and are
// reported together.
TEST_F(BankReconciliationBooks, EachLineLandsInThePassItBelongsTo) {
    ASSERT_EQ(lines.lines.size(), 7u);
    const BankReconciliationResult result = run();
    struct Expected {
        const char* description;
        MatchTier tier;
        std::vector<std::int64_t> vouchers;
    };
    // The cheque's reference 004521 also stands in its voucher's narration, which puts it in the
    // strongest tier. Splits are covered both ways: one line for three vouchers, 400.00 + 350.00 +
    // 250.00 = 1000.00, and two lines for one voucher, 300.00 + 200.00 = 500.00.
    const std::vector<Expected> expected = {
        {"Cheque paid", MatchTier::exactReference, {cheque}},
        {"Incoming transfer", MatchTier::highConfidence, {transfer}},
        // The nearest deposit first: the search list is ordered by days from the statement date.
        {"Cash deposit", MatchTier::split, {deposits[2], deposits[1], deposits[0]}},
        {"Supplier part 1", MatchTier::split, {twoLinePayment}},
        {"Bank charges", MatchTier::unmatched, {}},
        {"Returned receipt", MatchTier::unmatched, {}},
    };
    ASSERT_EQ(result.matches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // For a match of several lines this is the first of them, which is why the table lists
        // "Supplier part 1" and has no entry for part 2.
        EXPECT_EQ(result.matches[i].statementLine().description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(result.matches[i].tier, expected[i].tier) << expected[i].description;
        EXPECT_EQ(voucherIds(result.matches[i].candidates), expected[i].vouchers) << expected[i].description;
    }
    EXPECT_EQ(matchOf(result, "Supplier part 1").statementIndexes, (std::vector<std::size_t>{3, 4}));
    // The reversed receipt and its reversal are absent here too, so they are left out of the
    // candidates altogether and not merely left unmatched.
    EXPECT_EQ(voucherIds(result.unmatchedCandidates), std::vector<std::int64_t>{notSeen});

    // The summary counts matches, not lines: the four matched ones cover five statement lines, and
    // the unmatched two are the bank charges and the returned receipt.
    EXPECT_EQ(reconciliationSummary(AppLanguage::english, result), QStringLiteral("4 matched · 2 unmatched · 1 not on the statement"));
    EXPECT_EQ(reconciliationSummary(AppLanguage::arabic, result),
              QStringLiteral("4 مطابَقة · 2 غير مطابَقة · 1 غير واردة في الكشف"));
    // Of the four matches just the cheque and the transfer count as sure. Splits are left for a
    // person to accept one by one, so the bulk label says 2.
    const auto sure = BankReconciliationRepository::undecidedSureMatches(result, repository.previousDecisions(books.bank, lines.lines));
    EXPECT_EQ(acceptAllHighConfidenceLabel(AppLanguage::english, sure.size()), QStringLiteral("Match all high-confidence (2)"));
    EXPECT_EQ(acceptAllHighConfidenceLabel(AppLanguage::arabic, sure.size()), QStringLiteral("مطابقة كل عالية الثقة (2)"));
}

TEST_F(BankReconciliationBooks, AcceptingASplitRecordsEachLineAndUndoingOneOpensItAgain) {
    const BankReconciliationResult first = run();
    repository.recordMatchDecision(ReconciliationDecision::accepted, books.bank, matchOf(first, "Supplier part 1"), books.accountant);

    const QString payment = QString::number(twoLinePayment);
    // Each line takes its own share of the one voucher, -30000 and -20000, which together use up
    // its -50000. Separate rows are what allow one part to be undone without the other.
    EXPECT_EQ(storedDecisions(), (QStringList{"1 Supplier part 1 accepted " + payment + ":-30000",
                                              "2 Supplier part 2 accepted " + payment + ":-20000"}));
    std::vector<AuditComplianceLogData> audit = auditRows();
    ASSERT_EQ(audit.size(), 2u);
    for (std::size_t i = 0; i < audit.size(); ++i) {
        EXPECT_EQ(audit[i].action, QStringLiteral("reconcile_accept"));
        EXPECT_EQ(audit[i].entityId, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(audit[i].operatorId, books.accountant);
    }
    const auto snapshot = nlohmann::json::parse(audit[1].canonicalSnapshotJson.toStdString());
    // Both sides are parsed before comparing, so the order of keys does not matter. Amounts are
    // held as strings, and the vouchers form an object from voucher id to the share this line
    // took, here -20000 and not the full payment.
    EXPECT_EQ(snapshot, nlohmann::json::parse(R"({"ledgerId":)" + std::to_string(books.bank) +
                                              R"(,"occurrence":1,"statementAmountMinor":"-20000","statementDate":"2025-02-12T00:00:00.000",)"
                                              R"("statementDescription":"Supplier part 2","vouchers":{")" +
                                              std::to_string(twoLinePayment) + R"(":"-20000"}})"));

    // A second run shows both lines as recorded, with the voucher and what each took.
    const BankReconciliationResult second = run();
    const ReconciliationMatch& part1 = matchOf(second, "Supplier part 1");
    const ReconciliationMatch& part2 = matchOf(second, "Supplier part 2");
    EXPECT_EQ(part1.tier, MatchTier::recorded);
    EXPECT_EQ(part2.tier, MatchTier::recorded);
    ASSERT_EQ(part2.candidates.size(), 1u);
    EXPECT_EQ(part2.candidates[0].voucherId, twoLinePayment);
    EXPECT_EQ(part2.candidates[0].amountMinor, BigInt(-20000));
    // Once decided, the two parts are reported as separate recorded matches, so the count rises
    // from six to seven. Recorded matches are not part of matchedCount, which leaves the cheque,
    // the transfer and the cash deposit.
    EXPECT_EQ(second.matches.size(), 7u);
    EXPECT_EQ(second.matchedCount(), 3u);
    EXPECT_EQ(repository.previousDecisions(books.bank, lines.lines).size(), 2u);

    // Undoing the first line leaves 300.00 of the payment to reconcile, and the line finds it again.
    repository.undoDecision(books.bank, part1.statementLine(), books.accountant);
    // The undone row is removed and the other keeps its id 2, so the audit entries written earlier
    // still point at the right decision.
    EXPECT_EQ(storedDecisions(), (QStringList{"2 Supplier part 2 accepted " + payment + ":-20000"}));
    audit = auditRows();
    ASSERT_EQ(audit.size(), 3u);
    EXPECT_EQ(audit[2].action, QStringLiteral("reconcile_undo"));
    // The audit entry names row 1 although that row is gone. What was undone can be learned just
    // from the snapshot, which therefore has to carry the old decision and its voucher shares.
    EXPECT_EQ(audit[2].entityId, 1);
    const auto undone = nlohmann::json::parse(audit[2].canonicalSnapshotJson.toStdString());
    EXPECT_EQ(undone.at("undoneDecision"), "accepted");
    EXPECT_EQ(undone.at("vouchers"), nlohmann::json::parse(R"({")" + std::to_string(twoLinePayment) + R"(":"-30000"})"));

    const BankReconciliationResult third = run();
    const ReconciliationMatch& again = matchOf(third, "Supplier part 1");
    // What is left of the payment is -50000 + 20000 = -30000, the exact amount of the line. One
    // line now fits one candidate, so the tier is high confidence where it was a split before.
    EXPECT_EQ(again.tier, MatchTier::highConfidence);
    ASSERT_EQ(again.candidates.size(), 1u);
    EXPECT_EQ(again.candidates[0].voucherId, twoLinePayment);
    EXPECT_EQ(again.candidates[0].amountMinor, BigInt(-30000));
    EXPECT_EQ(matchOf(third, "Supplier part 2").tier, MatchTier::recorded);

    // Undoing a line with no decision changes nothing and is not audited.
    repository.undoDecision(books.bank, part1.statementLine(), books.accountant);
    EXPECT_EQ(auditRows().size(), 3u);
}

TEST_F(BankReconciliationBooks, FlaggingAnAcceptedLineKeepsItsDecisionAndGivesTheAmountsBack) {
    repository.recordMatchDecision(ReconciliationDecision::accepted, books.bank, matchOf(run(), "Cash deposit"), books.accountant);
    ASSERT_EQ(storedDecisions().size(), 1);
    EXPECT_EQ(repository.matchedVouchers(1).size(), 3u);
    // With the deposits taken by the decision, the rent voucher is the sole leftover. This is the
    // baseline for the larger list checked after the flag.
    EXPECT_EQ(run().unmatchedCandidates.size(), 1u);

    // The clock and the operator both change so that the stored reviewer and time can be told from
    // those of the first decision. The signed-in operator has to change along with the acting one,
    // as the guard refuses to act in another's name.
    now = now.addSecs(60);
    signedIn = books.manager;
    repository.recordMatchDecision(ReconciliationDecision::rejected, books.bank, matchOf(run(), "Cash deposit"), books.manager);
    // The second decision replaces the first in the same row, still id 1, and drops the three
    // voucher links even though the match passed in was the accepted one.
    EXPECT_EQ(storedDecisions(), QStringList{"1 Cash deposit rejected"});
    const ReconciledBankLine row = db().reconciledBankLines().selectSingle(QStringLiteral("WHERE id = 1"));
    EXPECT_EQ(row.reviewedByOperatorId, books.manager);
    EXPECT_EQ(row.reviewedAt, now);
    EXPECT_EQ(auditRows().back().action, QStringLiteral("reconcile_flag"));

    // The flagged line stays decided; the deposits are offered again, to no line.
    const BankReconciliationResult result = run();
    EXPECT_EQ(matchOf(result, "Cash deposit").tier, MatchTier::recorded);
    EXPECT_TRUE(matchOf(result, "Cash deposit").candidates.empty());
    // The deposits come back in the order they were entered, not nearest first as in a split,
    // since here they are not tied to a statement date.
    EXPECT_EQ(voucherIds(result.unmatchedCandidates), (std::vector<std::int64_t>{deposits[0], deposits[1], deposits[2], notSeen}));
    EXPECT_EQ(repository.history(books.bank).front().decision, ReconciliationDecision::rejected);
}

TEST_F(BankReconciliationBooks, ThoseWhoMayNotReconcileStoreNothing) {
    const BankReconciliationResult result = run();
    const ReconciliationMatch& transferMatch = matchOf(result, "Incoming transfer");
    struct Refused {
        const char* who;
        std::optional<std::int64_t> signedInAs;
        std::int64_t acting;
        bool deactivate;
    };
    // Each case fails for a different reason: the role, an inactive account, an acting id that
    // differs from the signed-in one, and no sign-in at all. In the last two the acting owner's
    // own rights must not help.
    const std::vector<Refused> cases = {
        {"a viewer", books.viewer, books.viewer, false},
        {"an accountant made inactive", books.accountant, books.accountant, true},
        {"someone acting in another's name", books.viewer, books.owner, false},
        {"nobody signed in", std::nullopt, books.owner, false},
    };
    for (const Refused& c : cases) {
        signedIn = c.signedInAs;
        if (c.deactivate) books.setActive(books.accountant, false);
        EXPECT_THROW(repository.recordMatchDecision(ReconciliationDecision::accepted, books.bank, transferMatch, c.acting),
                     PermissionDeniedException)
            << c.who;
        EXPECT_THROW(repository.undoDecision(books.bank, transferMatch.statementLine(), c.acting), PermissionDeniedException) << c.who;
        // Reactivating after every case keeps a later refusal from resting on the inactive account
        // instead of its own reason.
        books.setActive(books.accountant, true);
    }
    // EXPECT_THROW looks at the type alone, so one refusal is caught by hand to read the action
    // and the role it reports.
    try {
        signedIn = books.viewer;
        repository.recordMatchDecision(ReconciliationDecision::accepted, books.bank, transferMatch, books.viewer);
        ADD_FAILURE() << "a viewer's accept went through";
    } catch (const PermissionDeniedException& refusal) {
        EXPECT_EQ(refusal.action(), GuardedAction::reconcileBank);
        EXPECT_EQ(refusal.role(), OperatorRole::viewer);
    }
    // The refusal has to come before the first write. Whole tables are counted, so a stray audit
    // entry of some other kind would be caught as well.
    EXPECT_EQ(books.count("reconciled_bank_lines"), 0);
    EXPECT_EQ(books.count("reconciled_bank_line_vouchers"), 0);
    EXPECT_EQ(books.count("audit_compliance_log"), 0);
}

TEST_F(BankReconciliationBooks, CandidatesSubtractAcceptedAmountsAndTakeBroughtForwardItems) {
    // An earlier year's cheque carried into these books, still 800.00 to present; its voucher has no entries here.
    auto carried = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("PAY-0999"), QDateTime(QDate(2024, 12, 28), QTime(0, 0)),
                                             VoucherStatus::posted);
    carried.narration = std::optional<QString>(QStringLiteral("Chq 771100"));
    const std::int64_t carriedId = db().vouchers().insert(carried);
    // With no entries of its own in these books, the voucher gets its open amount of -80000 from
    // this item.
    auto item = BroughtForwardBankItemsCompanion::insert(books.bank, BigInt(-80000));
    item.voucherId = carriedId;
    db().broughtForwardBankItems().insert(item);
    // 200.00 of the rent voucher already accepted against a line of another statement.
    BankStatementLine other;
    other.date = QDate(2025, 2, 19);
    other.description = QStringLiteral("Rent part");
    other.amountMinor = -20000;
    // This call names the voucher shares directly instead of taking them from a match, which
    // allows a part of a voucher to be accepted against a line outside the fixture's statement.
    repository.recordDecision({{notSeen, BigInt(-20000)}}, ReconciliationDecision::accepted, books.bank, other, books.accountant);

    const std::vector<LedgerCandidate> candidates = BankReconciliationMatcher::loadCandidates(db(), books.bank);
    std::map<std::int64_t, LedgerCandidate> byId;
    for (const LedgerCandidate& c : candidates) byId.emplace(c.voucherId, c);
    // The carried item follows the vouchers of this year although its date is the earliest.
    EXPECT_EQ(voucherIds(candidates), (std::vector<std::int64_t>{cheque, transfer, deposits[0], deposits[1], deposits[2],
                                                                 twoLinePayment, notSeen, carriedId}));
    // -75000 less the -20000 already accepted leaves -55000.
    EXPECT_EQ(byId.at(notSeen).amountMinor, BigInt(-55000));
    // Tokens come from the voucher number without its hyphen and from the number in the narration.
    // Plain words such as "Supplier" give none, and leading zeros are kept.
    EXPECT_EQ(byId.at(cheque).referenceTokens, (std::set<QString>{"PAY0001", "004521"}));
    EXPECT_EQ(byId.at(carriedId).amountMinor, BigInt(-80000));
    EXPECT_EQ(byId.at(carriedId).referenceTokens, (std::set<QString>{"PAY0999", "771100"}));
    EXPECT_EQ(byId.at(carriedId).voucherDate, QDate(2024, 12, 28));

    // The carried cheque is matched by its number when the bank presents it.
    const BankStatementImport presented = BankStatementParser::parseText(
        QStringLiteral("Date,Description,Reference,Amount\n20/01/2025,Cheque presented,771100,-800.00\n"), 2);
    const BankReconciliationResult result = BankReconciliationMatcher::match(db(), books.bank, {}, presented.lines);
    EXPECT_EQ(result.matches.front().tier, MatchTier::exactReference);
    EXPECT_EQ(voucherIds(result.matches.front().candidates), std::vector<std::int64_t>{carriedId});

    // Fully accepted, a voucher is no candidate at all.
    repository.recordDecision({{notSeen, BigInt(-55000)}}, ReconciliationDecision::accepted, books.bank,
                              BankStatementLine{QDate(2025, 2, 20), QStringLiteral("Rent rest"), BigInt(-55000), {}, {}, 1},
                              books.accountant);
    const std::vector<LedgerCandidate> after = BankReconciliationMatcher::loadCandidates(db(), books.bank);
    // The second acceptance takes the remaining -55000, and a voucher with nothing left to
    // reconcile is dropped rather than listed with zero.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [this](const LedgerCandidate& c) { return c.voucherId == notSeen; }), 0);
}

TEST_F(BankReconciliationBooks, TwinLinesKeepTheirOwnDecisionsAcrossReadings) {
    const QString text = QStringLiteral("Date,Description,Amount\n01/03/2025,Card fee,-5.00\n01/03/2025,Card fee,-5.00\n");
    const BankStatementImport firstReading = BankStatementParser::parseText(text, 2);
    ASSERT_EQ(firstReading.lines.size(), 2u);
    // Just the second twin is decided, and with no vouchers. An acceptance without vouchers is
    // still a decision, so the line must come back as recorded.
    repository.recordDecision({}, ReconciliationDecision::accepted, books.bank, firstReading.lines[1], books.accountant);

    const BankStatementImport secondReading = BankStatementParser::parseText(text, 2);
    const BankReconciliationResult result = BankReconciliationMatcher::match(db(), books.bank, {}, secondReading.lines);
    ASSERT_EQ(result.matches.size(), 2u);
    // Date, text and amount are the same for both lines, so the occurrence number, 1 or 2, is what
    // keeps the decision from landing on the first. It is worked out anew in each reading, which
    // is how the key from the second reading finds a decision stored from the first.
    EXPECT_EQ(result.matches[0].tier, MatchTier::unmatched);
    EXPECT_EQ(result.matches[1].tier, MatchTier::recorded);
    const auto previous = repository.previousDecisions(books.bank, secondReading.lines);
    ASSERT_EQ(previous.size(), 1u);
    EXPECT_TRUE(previous.contains(BankReconciliationRepository::keyFor(secondReading.lines[1])));
    EXPECT_TRUE(repository.previousDecisions(books.bank, {}).empty());
}

TEST_F(BankReconciliationBooks, TheHistoryIsWatchedLatestReviewFirst) {
    QObject context;
    std::vector<QStringList> seen;
    QEventLoop loop;
    // Every delivery is noted and ends the current wait, so the test goes forward one delivery at
    // a time. The first must arrive before anything is recorded, or the empty list would be
    // missed.
    repository.watchHistory(books.bank, &context, [&](std::vector<ReconciledBankLine> rows) {
        QStringList descriptions;
        for (const ReconciledBankLine& row : rows) descriptions << row.statementDescription;
        seen.push_back(descriptions);
        loop.quit();
    });
    // A time limit for the wait: if no delivery comes, the loop still ends and the final
    // comparison fails instead of the test hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const BankReconciliationResult result = run();
    repository.recordMatchDecision(ReconciliationDecision::accepted, books.bank, matchOf(result, "Incoming transfer"), books.accountant);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // A later review time makes the expected order definite, with the flagged charge ahead of the
    // transfer.
    now = now.addSecs(5);
    repository.recordMatchDecision(ReconciliationDecision::rejected, books.bank, matchOf(result, "Bank charges"), books.accountant);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // Exactly three deliveries are expected: the empty history, then one for each decision.
    EXPECT_EQ(seen, (std::vector<QStringList>{{}, {"Incoming transfer"}, {"Bank charges", "Incoming transfer"}}));
}

TEST_F(BankReconciliationBooks, AYearOpenedReadOnlyOffersTheSameCandidates) {
    // Loaded by value before the reopening, so the list stays usable afterwards. The comparison
    // below covers whole candidates, amounts and tokens included, and shows that loading them does
    // not depend on being able to write to the books.
    const std::vector<LedgerCandidate> writable = BankReconciliationMatcher::loadCandidates(db(), books.bank);
    books.company().reopen(true);
    const std::vector<LedgerCandidate> readOnly = BankReconciliationMatcher::loadCandidates(db(), books.bank);
    EXPECT_EQ(readOnly, writable);
    EXPECT_EQ(voucherIds(readOnly), (std::vector<std::int64_t>{cheque, transfer, deposits[0], deposits[1], deposits[2], twoLinePayment,
                                                               notSeen}));
}

}  // namespace
