/*
 * Checks a scan of a company's posted vouchers for suspicious patterns, mostly at the exact edge
 * of each rule. Rows go straight into the tables, so a test can choose any date, posting moment or
 * line amounts; each run then reads the books afresh and returns findings, checks that could not
 * run and a count of vouchers examined. Expected hours and weekdays come from outside programs,
 * not from the date arithmetic being tested. The last tests cover the view that adds voucher
 * numbers to a report and is empty for roles the scan refuses.
 */
#include "data/intelligence/continuous_audit_engine.h"
#include "data/intelligence/continuous_audit_view.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/books_fixture.h"
#include "support/external_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Riyadh stays at UTC+3 all year and its weekend is Friday and Saturday; a zone that changes its
// clocks is covered separately with London.
const QTimeZone kRiyadh("Asia/Riyadh");

// Days count on from 1 March past the end of the month: march(32) is 1 April and march(55) is 24
// April. The result is in the machine's own time zone, so tests that depend on a local hour build
// their moments with an explicit zone instead.
QDateTime march(int day, int hour = 0, int minute = 0, int second = 0) { return QDateTime(QDate(2025, 3, 1).addDays(day - 1), QTime(hour, minute, second)); }

// A company file whose vouchers are written as the posting gate leaves them: posted, with their
// party and, where given, the moment they were posted.
class AuditBooks {
public:
    AppDatabase& db() { return books.db(); }

    // Inserts the voucher row and two balancing lines, a debit of amount to the party (or
    // purchases) and a credit to the bank, without going through the posting code. The party is
    // debited whatever the type, even on a receipt, since the totals being tested are sums of
    // lines above zero. Without postedAt the voucher takes no part in the checks on posting time.
    std::int64_t voucher(VoucherType type, const QString& number, const QDateTime& date, std::int64_t amount,
                         std::optional<std::int64_t> party = std::nullopt, std::optional<QDateTime> postedAt = std::nullopt) {
        auto holder = VouchersCompanion::insert(type, number, date, VoucherStatus::posted);
        holder.partyLedgerId = party;
        holder.postedAt = postedAt;
        const std::int64_t id = db().vouchers().insert(holder);
        const std::int64_t debit = party.value_or(books.purchases);
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, debit, amount, books.currency));
        db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, books.bank, -amount, books.currency));
        return id;
    }
    // A voucher of several lines: each amount above zero a debit to the party (or purchases), each
    // below zero a credit to the bank.
    std::int64_t voucherOfLines(VoucherType type, const QString& number, const QDateTime& date, const std::vector<std::int64_t>& amounts,
                                std::optional<std::int64_t> party = std::nullopt) {
        auto holder = VouchersCompanion::insert(type, number, date, VoucherStatus::posted);
        holder.partyLedgerId = party;
        const std::int64_t id = db().vouchers().insert(holder);
        // The lines need not balance, which lets a test give a voucher credits unequal to its
        // debits, or no debit at all.
        for (const std::int64_t amount : amounts) {
            const std::int64_t ledger = amount > 0 ? party.value_or(books.purchases) : books.bank;
            db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, ledger, amount, books.currency));
        }
        return id;
    }
    std::int64_t payment(const QString& number, const QDateTime& date, std::int64_t amount, std::optional<std::int64_t> party = std::nullopt) {
        return voucher(VoucherType::payment, number, date, amount, party.value_or(books.supplier));
    }
    void threshold(VoucherType type, std::int64_t amount, bool active = true) {
        auto holder = ApprovalThresholdsCompanion::insert(type, amount);
        holder.isActive = active;
        db().approvalThresholds().insert(holder);
    }
    // Writes the audit row that marks vouchers as brought in by an import: the scan takes their
    // ids from the snapshot's voucherIds array.
    void imported(const Json& snapshot) {
        AuditComplianceRepository(db()).logAction(QStringLiteral("import"), snapshot, 1, QStringLiteral("data_import"), books.owner);
    }
    ContinuousAuditReport run(OperatorRole role = OperatorRole::manager) { return ContinuousAuditEngine::run(db(), role, kRiyadh); }
    // Runs the whole scan again on each call, as a manager, and keeps the report's order. The
    // report is a temporary that lives until the loop ends, so its findings can be moved out.
    std::vector<ContinuousFinding> findings(ContinuousCheck check) {
        std::vector<ContinuousFinding> of;
        for (ContinuousFinding& f : run().findings) {
            if (f.check == check) of.push_back(std::move(f));
        }
        return of;
    }

    BooksFixture books;
};

using Details = FindingDetails;

}  // namespace

TEST(ContinuousAudit, OnlyManagersAndOwnersMayRunIt) {
    AuditBooks b;
    for (const OperatorRole role : {OperatorRole::viewer, OperatorRole::accountant}) {
        try {
            b.run(role);
            // Unlike FAIL, ADD_FAILURE does not return from the test, so the second role is tried
            // even if the first is not refused.
            ADD_FAILURE() << "not refused";
        } catch (const IntelligenceAccessDenied& denied) {
            EXPECT_EQ(denied.capability(), FinancialCapability::audit);
            EXPECT_EQ(denied.role(), role);
        }
    }
    // An empty year examines nothing and says why two kinds of check could not run.
    const ContinuousAuditReport report = b.run(OperatorRole::owner);
    EXPECT_TRUE(report.findings.empty());
    EXPECT_EQ(report.vouchersExamined, 0);
    // A check that lacks its data is listed as unavailable with a reason, so an empty list of
    // findings is not mistaken for a check that ran and found nothing. The backdating check is not
    // listed, though it too compares posting times.
    const EngineMessage noTimes{EngineMessageCode::auditNoPostingTimestamps, {}};
    EXPECT_EQ(report.unavailableChecks, (std::map<ContinuousCheck, EngineMessage>{
                                            {ContinuousCheck::approvalLimitSplitting, {EngineMessageCode::auditNoApprovalThresholds, {}}},
                                            {ContinuousCheck::postedOutsideBusinessHours, noTimes},
                                            {ContinuousCheck::weekendPosting, noTimes}}));
}

TEST(ContinuousAudit, SplittingJustUnderTheApprovalLimitWithinSevenDays) {
    struct Case {
        const char* name;
        std::int64_t limit;
        std::vector<std::pair<QDateTime, std::int64_t>> payments;
        std::size_t inWindow;  // 0: no finding
    };
    // The band runs from nine tenths of the limit to the limit, both ends included: 900,000 to
    // 1,000,000 for a limit of 1,000,000. The window is seven days of elapsed time, so 10:00 to
    // 10:00 a week later still counts and one second more does not. In the last case the payment
    // of 1 March stands alone and the three from 10 to 14 March form the window.
    const std::vector<Case> cases = {
        {"two in the band five days apart", 1000000, {{march(1), 950000}, {march(6), 980000}}, 2},
        {"the band's lower edge", 1000000, {{march(1), 900000}, {march(6), 980000}}, 2},
        {"just below the band", 1000000, {{march(1), 899999}, {march(6), 980000}}, 0},
        {"the limit itself", 1000000, {{march(1), 1000000}, {march(6), 980000}}, 2},
        {"just above the limit", 1000000, {{march(1), 1000001}, {march(6), 980000}}, 0},
        // 999,999 less a tenth with the fraction dropped is 900,000.
        {"the tenth drops its fraction", 999999, {{march(1), 900000}, {march(2), 950000}}, 2},
        {"below a band without its fraction", 999999, {{march(1), 899999}, {march(2), 950000}}, 0},
        {"seven days to the second", 1000000, {{march(1, 10), 950000}, {march(8, 10), 950000}}, 2},
        {"seven days and a second", 1000000, {{march(1, 10), 950000}, {march(8, 10, 0, 1), 950000}}, 0},
        {"eight days apart", 1000000, {{march(1), 950000}, {march(9), 960000}}, 0},
        {"the first window that holds two", 1000000, {{march(1), 950000}, {march(10), 950000}, {march(12), 950000}, {march(14), 950000}}, 3},
    };
    for (const Case& c : cases) {
        AuditBooks b;
        b.threshold(VoucherType::payment, c.limit);
        std::vector<std::int64_t> ids;
        int n = 0;
        for (const auto& [date, amount] : c.payments) ids.push_back(b.payment(QStringLiteral("PAY-%1").arg(++n), date, amount));
        const std::vector<ContinuousFinding> found = b.findings(ContinuousCheck::approvalLimitSplitting);
        if (c.inWindow == 0) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].risk, AuditRisk::high) << c.name;
        // A window of three is the last three payments of its case; the other cases with a finding
        // hold just two payments, so the first two are the whole case.
        const std::vector<std::int64_t> window(ids.end() - std::ptrdiff_t(c.inWindow), ids.end());
        EXPECT_EQ(found[0].voucherIds, c.inWindow == 3 ? window : std::vector<std::int64_t>(ids.begin(), ids.begin() + 2)) << c.name;
        EXPECT_EQ(found[0].details, (Details{{"count", QString::number(c.inWindow)},
                                             {"voucherType", "payment"},
                                             {"partyLedgerId", QString::number(b.books.supplier)},
                                             {"windowDays", "7"}}))
            << c.name;
    }
}

TEST(ContinuousAudit, SplittingIsPerPartyAndTypeAndNeedsAnActiveThreshold) {
    AuditBooks b;
    // Each pair of amounts lies in the band and a day or two apart, but something separates it:
    // different parties, a threshold switched off, or no party at all.
    b.threshold(VoucherType::payment, 1000000);
    b.threshold(VoucherType::journal, 1000000, false);
    b.payment("PAY-1", march(1), 950000, b.books.supplier);
    b.payment("PAY-2", march(2), 950000, b.books.customer);
    b.voucher(VoucherType::journal, "JV-1", march(2), 950000, b.books.supplier);
    b.voucher(VoucherType::journal, "JV-2", march(3), 950000, b.books.supplier);
    b.voucher(VoucherType::payment, "PAY-3", march(3), 950000);  // no party
    const ContinuousAuditReport report = b.run();
    // One active threshold is enough for the check to run; the inactive journal threshold only
    // keeps journals out of it.
    EXPECT_FALSE(report.unavailableChecks.contains(ContinuousCheck::approvalLimitSplitting));
    for (const ContinuousFinding& f : report.findings) EXPECT_NE(f.check, ContinuousCheck::approvalLimitSplitting);
    EXPECT_EQ(report.vouchersExamined, 5);
}

TEST(ContinuousAudit, RoundFigureJournalsFromTenThousand) {
    struct Case {
        std::int64_t amount;
        bool found;
    };
    // Amounts are in minor units. 2,050,000 is above the minimum of 1,000,000 but no multiple of
    // 100,000, while 900,000 is a multiple below the minimum; 1,100,000 is both a multiple and
    // large enough.
    for (const Case& c : {Case{2000000, true}, Case{1000000, true}, Case{2050000, false}, Case{900000, false}, Case{1100000, true}}) {
        AuditBooks b;
        const std::int64_t id = b.voucher(VoucherType::journal, "JV-7", march(3), c.amount);
        b.payment("PAY-1", march(3), 2000000);  // round, but not a journal
        const std::vector<ContinuousFinding> found = b.findings(ContinuousCheck::roundNumberJournal);
        if (!c.found) {
            EXPECT_TRUE(found.empty()) << c.amount;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.amount;
        EXPECT_EQ(found[0], (ContinuousFinding{ContinuousCheck::roundNumberJournal, AuditRisk::medium, {id},
                                               Details{{"amountMinor", QString::number(c.amount)}, {"voucherNumber", "JV-7"}}}))
            << c.amount;
    }
}

TEST(ContinuousAudit, DebitTotalsAddEveryLineAboveZeroOfTheTypesTheChecksWeigh) {
    // Each voucher's lines as written; the check that weighs its total, and the total it finds
    // (none: no finding of that check).
    struct Case {
        const char* name;
        VoucherType type;
        std::vector<std::vector<std::int64_t>> vouchers;  // the lines of each, two days apart, all to the customer
        ContinuousCheck check;
        // Holds the finding's amount, except for splitting, where it is the number of vouchers in
        // the window.
        std::optional<std::int64_t> total;
    };
    constexpr std::int64_t kLimit = 1000000;  // a receipt's approval limit
    // For the checks a voucher weighs the sum of its lines above zero. The second journal nets to
    // -999,999 but weighs 600,000 + 400,000 = 1,000,000; the third reaches the same figure as
    // 333,333 + 333,333 + 333,334. The first pair of receipts weighs 950,000 each and lies in the
    // band, whereas 950,000 + 100,000 = 1,050,000 is over the limit and leaves its partner alone.
    const std::vector<Case> cases = {
        {"a journal of twelve debit lines", VoucherType::journal, {std::vector<std::int64_t>(12, 100000)}, ContinuousCheck::roundNumberJournal, 1200000},
        {"credits do not lessen a journal's total", VoucherType::journal, {{600000, 400000, -1000000, -999999}}, ContinuousCheck::roundNumberJournal,
         1000000},
        {"a journal round in no single line", VoucherType::journal, {{333333, 333333, 333334, -1000000}}, ContinuousCheck::roundNumberJournal, 1000000},
        {"a journal whose debits miss the round figure", VoucherType::journal, {{999999, -999999}}, ContinuousCheck::roundNumberJournal, std::nullopt},
        {"receipts in the band over several lines", VoucherType::receipt, {{500000, 450000, -950000}, {900000, 50000, -950000}},
         ContinuousCheck::approvalLimitSplitting, 2},
        {"a receipt whose lines together pass the limit", VoucherType::receipt, {{950000, 100000, -1050000}, {950000, -950000}},
         ContinuousCheck::approvalLimitSplitting, std::nullopt},
        {"a receipt without a debit line has no total", VoucherType::receipt, {{-950000}, {950000, -950000}}, ContinuousCheck::approvalLimitSplitting,
         std::nullopt},
        {"payments of equal totals in different lines", VoucherType::payment, {{100000, 50000, -150000}, {150000, -150000}},
         ContinuousCheck::duplicatePayment, 150000},
    };
    for (const Case& c : cases) {
        AuditBooks b;
        b.threshold(VoucherType::receipt, kLimit);
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < c.vouchers.size(); ++i) {
            // Two days apart keeps a pair inside both the seven-day splitting window and the
            // five-day window for repeated payments.
            ids.push_back(b.voucherOfLines(c.type, QStringLiteral("V-%1").arg(i + 1), march(1 + 2 * int(i)), c.vouchers[i], b.books.customer));
        }
        const std::vector<ContinuousFinding> found = b.findings(c.check);
        if (!c.total) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        // Where a finding is expected it names every voucher of its case, in the order written.
        EXPECT_EQ(found[0].voucherIds, ids) << c.name;
        const QString key = c.check == ContinuousCheck::approvalLimitSplitting ? QStringLiteral("count") : QStringLiteral("amountMinor");
        EXPECT_EQ(found[0].details.value(key), QString::number(*c.total)) << c.name;
    }
}

TEST(ContinuousAudit, LimitsAndTotalsNearTheEndOfSixtyFourBits) {
    // A limit this large takes its band's tenth through a product past 64 bits.
    AuditBooks b;
    // A tenth of 9 × 10^18 is 9 × 10^17, so the band starts at 8.1 × 10^18. Multiplying this limit
    // by even 2 would pass the 64-bit maximum of about 9.22 × 10^18.
    const std::int64_t limit = 9'000'000'000'000'000'000;
    b.threshold(VoucherType::payment, limit);
    const std::int64_t first = b.payment("PAY-1", march(1), 8'100'000'000'000'000'000);  // the band's lower edge
    const std::int64_t second = b.payment("PAY-2", march(2), limit);
    // For the customer only PAY-4 is in the band, because PAY-3 is one unit short, so this second
    // party yields no finding. Rounding in a double would hide that unit.
    b.payment("PAY-3", march(3), 8'099'999'999'999'999'999, b.books.customer);
    b.payment("PAY-4", march(4), 8'100'000'000'000'000'000, b.books.customer);
    const std::vector<ContinuousFinding> found = b.findings(ContinuousCheck::approvalLimitSplitting);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].voucherIds, (std::vector<std::int64_t>{first, second}));

    // Debits that together pass 64 bits are refused by the database, never wrapped into a wrong total.
    b.voucherOfLines(VoucherType::journal, "JV-BIG", march(5), {5'000'000'000'000'000'000, 5'000'000'000'000'000'000, -1}, std::nullopt);
    // 5 × 10^18 twice is 10^19, over the maximum. The error ends the whole run, not just the
    // journal check, so no partial report comes back.
    EXPECT_THROW(b.run(), DatabaseException);
}

TEST(ContinuousAudit, VouchersOfEveryTypeAreExaminedAndAnUnknownTypeIsRefused) {
    AuditBooks b;
    int n = 0;
    // Loops over the enum itself, so a voucher type added later is covered without touching the
    // test.
    for (const VoucherType type : enumValues<VoucherType>()) b.voucher(type, QStringLiteral("V-%1").arg(++n), march(1), 1000);
    b.db().vouchers().insert(VouchersCompanion::insert(VoucherType::payment, QStringLiteral("DRAFT-1"), march(1), VoucherStatus::draft));
    // n counts the posted vouchers only; the draft inserted just before is left out.
    EXPECT_EQ(b.run().vouchersExamined, n);

    // Stored names before, between and after the names of the types, in the index's order.
    for (const char* unknown : {"Payment", "aaa", "journalX", "receipt ", "zzz"}) {
        // Each name gets books of its own, so one failure cannot stand in for another. Upper-case
        // Payment sorts before all lower-case names, while journalX and the receipt with a
        // trailing space fall directly after the real names they resemble.
        AuditBooks broken;
        broken.payment("PAY-1", march(1), 1000);
        broken.db().customStatement(QStringLiteral("INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status) "
                                                   "VALUES ('unknown-type', ?, 'X-1', 0, 'posted')"),
                                    {QString::fromLatin1(unknown)});
        EXPECT_THROW(broken.run(), RowReadException) << unknown;
    }
}

TEST(ContinuousAudit, BackdatedEntriesByTheLagBetweenDateAndPosting) {
    struct Case {
        const char* name;
        QDateTime postedAt;  // the voucher is dated 1 March, midnight
        std::optional<std::pair<AuditRisk, const char*>> expected;
    };
    const QDateTime dated = march(1);
    // A finding needs more than 30 days of elapsed time, and more than 90 makes it high risk; the
    // exact 30 and 90 stay on the lower side. The reported days drop the fraction, so 30 days and
    // 10 hours shows as 30 although exactly 30 days is no finding at all.
    const std::vector<Case> cases = {
        {"30 days late", dated.addDays(30), std::nullopt},
        {"30 days and a second", dated.addDays(30).addSecs(1), std::pair{AuditRisk::medium, "30"}},
        {"posted on 31 March at 10:00", march(31, 10), std::pair{AuditRisk::medium, "30"}},
        {"31 days late", dated.addDays(31), std::pair{AuditRisk::medium, "31"}},
        {"90 days late", dated.addDays(90), std::pair{AuditRisk::medium, "90"}},
        {"90 days and a second", dated.addDays(90).addSecs(1), std::pair{AuditRisk::high, "90"}},
        {"100 days late", dated.addDays(100), std::pair{AuditRisk::high, "100"}},
    };
    for (const Case& c : cases) {
        AuditBooks b;
        const std::int64_t id = b.voucher(VoucherType::sales, "S-1", dated, 1000, b.books.customer, c.postedAt);
        const std::vector<ContinuousFinding> found = b.findings(ContinuousCheck::backdatedEntry);
        if (!c.expected) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0], (ContinuousFinding{ContinuousCheck::backdatedEntry, c.expected->first, {id},
                                               Details{{"daysBackdated", c.expected->second}, {"voucherNumber", "S-1"}}}))
            << c.name;
    }
}

TEST(ContinuousAudit, ImportedVouchersStayOutOfTheDateAndTimeChecksOnly) {
    AuditBooks b;
    // Entered elsewhere a year late, at night on a Friday, as a round journal.
    const QDateTime lateFridayNight(QDate(2026, 3, 6), QTime(23, 0), kRiyadh);
    const std::int64_t importedId = b.voucher(VoucherType::journal, "IMP-1", march(1), 5000000, std::nullopt, lateFridayNight);
    const std::int64_t own = b.voucher(VoucherType::journal, "JV-1", march(1), 1234, std::nullopt, lateFridayNight);
    Json listed = Json::object();
    // One usable id among entries of the wrong kind: the string and the fraction are passed over
    // without spoiling the id beside them.
    listed["voucherIds"] = Json::array({importedId, "x", 2.5});
    b.imported(listed);
    // Rows the import never wrote in this shape are passed over.
    AuditComplianceRepository(b.db()).logAction(QStringLiteral("import"), Json::object({{"voucherIds", own}}), 1, QStringLiteral("data_import"),
                                                 b.books.owner);
    // The right shape under another action: an ordinary posting must not exempt its voucher.
    AuditComplianceRepository(b.db()).logAction(QStringLiteral("post"), Json::object({{"voucherIds", Json::array({own})}}), own,
                                                 QStringLiteral("data_import"), b.books.owner);
    // logAction() takes a Json value, so text that is not JSON has to be planted with SQL. It must
    // not make the run fail.
    b.db().customStatement(QStringLiteral("INSERT INTO audit_compliance_log (operator_id, entity_type, entity_id, action, canonical_snapshot_json, "
                                          "original_state_hash) VALUES (?, 'data_import', 1, 'import', '{not json', 'x')"),
                           {b.books.owner});

    std::map<ContinuousCheck, std::vector<std::int64_t>> byCheck;
    for (const ContinuousFinding& f : b.run().findings) byCheck[f.check].insert(byCheck[f.check].end(), f.voucherIds.begin(), f.voucherIds.end());
    // The exemption covers date and time only: the import is still reported as a round journal,
    // while 1,234 is not round.
    EXPECT_EQ(byCheck[ContinuousCheck::roundNumberJournal], std::vector<std::int64_t>{importedId});
    // None of the odd audit rows exempted the company's own voucher, dated 1 March 2025 and posted
    // a year later.
    EXPECT_EQ(byCheck[ContinuousCheck::backdatedEntry], std::vector<std::int64_t>{own});
    EXPECT_EQ(byCheck[ContinuousCheck::postedOutsideBusinessHours], std::vector<std::int64_t>{own});
    EXPECT_EQ(byCheck[ContinuousCheck::weekendPosting], std::vector<std::int64_t>{own});
}

TEST(ContinuousAudit, NightAndWeekendPostingsInLocalTime) {
    struct Case {
        const char* name;
        QDateTime postedAt;
        std::vector<ContinuousCheck> checks;
    };
    using C = ContinuousCheck;
    // 5 March 2025 is a Wednesday, 6 March a Thursday, 7 March a Friday.
    const std::vector<Case> cases = {
        {"Wednesday 21:59", QDateTime(QDate(2025, 3, 5), QTime(21, 59), kRiyadh), {}},
        {"Wednesday 22:00", QDateTime(QDate(2025, 3, 5), QTime(22, 0), kRiyadh), {C::postedOutsideBusinessHours}},
        {"Wednesday 04:59", QDateTime(QDate(2025, 3, 5), QTime(4, 59), kRiyadh), {C::postedOutsideBusinessHours}},
        {"Wednesday 05:00", QDateTime(QDate(2025, 3, 5), QTime(5, 0), kRiyadh), {}},
        {"Thursday noon", QDateTime(QDate(2025, 3, 6), QTime(12, 0), kRiyadh), {}},
        {"Friday noon", QDateTime(QDate(2025, 3, 7), QTime(12, 0), kRiyadh), {C::weekendPosting}},
        {"Saturday noon", QDateTime(QDate(2025, 3, 8), QTime(12, 0), kRiyadh), {C::weekendPosting}},
        {"Sunday noon", QDateTime(QDate(2025, 3, 9), QTime(12, 0), kRiyadh), {}},
        {"Friday 23:00", QDateTime(QDate(2025, 3, 7), QTime(23, 0), kRiyadh), {C::postedOutsideBusinessHours, C::weekendPosting}},
        // Thursday 22:30 in Greenwich is already Friday 01:30 in Riyadh.
        {"Thursday evening in UTC", QDateTime(QDate(2025, 3, 6), QTime(22, 30), Qt::UTC), {C::postedOutsideBusinessHours, C::weekendPosting}},
        {"Thursday afternoon in UTC", QDateTime(QDate(2025, 3, 6), QTime(18, 59), Qt::UTC), {}},
        // The last second of a weekend day and the first of the next, where hour and day turn together.
        {"Saturday 23:59:59", QDateTime(QDate(2025, 3, 8), QTime(23, 59, 59), kRiyadh), {C::postedOutsideBusinessHours, C::weekendPosting}},
        {"Sunday 00:00", QDateTime(QDate(2025, 3, 9), QTime(0, 0), kRiyadh), {C::postedOutsideBusinessHours}},
        {"Thursday 23:59:59", QDateTime(QDate(2025, 3, 6), QTime(23, 59, 59), kRiyadh), {C::postedOutsideBusinessHours}},
        {"Friday 00:00", QDateTime(QDate(2025, 3, 7), QTime(0, 0), kRiyadh), {C::postedOutsideBusinessHours, C::weekendPosting}},
        // Times before 1970 count back from it: 26 December 1969 was a Friday, 31 December a Wednesday.
        {"a Friday noon before 1970", QDateTime(QDate(1969, 12, 26), QTime(12, 0), kRiyadh), {C::weekendPosting}},
        {"a Wednesday 23:30 before 1970", QDateTime(QDate(1969, 12, 31), QTime(23, 30), kRiyadh), {C::postedOutsideBusinessHours}},
        {"a Thursday noon before 1970", QDateTime(QDate(1969, 12, 25), QTime(12, 0), kRiyadh), {}},
    };
    for (const Case& c : cases) {
        // The oracle: the local hour and ISO weekday of the posting moment in Riyadh.
        const qint64 seconds = c.postedAt.toSecsSinceEpoch();
        QProcess date;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // TZ is set for the child process only; this program's own zone stays as it is.
        env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Riyadh"));
        date.setProcessEnvironment(env);
        // GNU date reads @seconds, negative ones included; %H is the hour as 00 to 23 and %u the
        // ISO weekday, so Friday is 5 and Saturday 6.
        date.start(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(seconds), QStringLiteral("+%H %u")});
        ASSERT_TRUE(date.waitForFinished(10000)) << c.name;
        const QStringList local = QString::fromLatin1(date.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        ASSERT_EQ(local.size(), 2) << c.name;
        const int hour = local[0].toInt();
        const int weekday = local[1].toInt();
        std::vector<ContinuousCheck> oracle;
        if (hour >= 22 || hour < 5) oracle.push_back(C::postedOutsideBusinessHours);
        if (weekday == 5 || weekday == 6) oracle.push_back(C::weekendPosting);
        // The hand-written expectation has to agree with the outside clock before the engine is
        // tried, so a mistake in the table is not blamed on the engine.
        ASSERT_EQ(oracle, c.checks) << c.name << ": the case does not say what the local clock says";

        AuditBooks b;
        // Dated an hour before posting, far below the 30 days that would count as backdated.
        const std::int64_t id = b.voucher(VoucherType::receipt, "RC-1", c.postedAt.addSecs(-3600), 1000, b.books.customer, c.postedAt);
        std::vector<ContinuousFinding> found;
        for (const ContinuousFinding& f : b.run().findings) {
            if (f.check == C::postedOutsideBusinessHours || f.check == C::weekendPosting) found.push_back(f);
        }
        std::vector<ContinuousFinding> expected;
        // Within one voucher the night finding comes before the weekend one. The hour is written
        // without a leading zero: date prints 04, the detail is 4.
        if (hour >= 22 || hour < 5) {
            expected.push_back({C::postedOutsideBusinessHours, AuditRisk::low, {id}, Details{{"hour", QString::number(hour)}, {"voucherNumber", "RC-1"}}});
        }
        if (weekday == 5 || weekday == 6) {
            expected.push_back({C::weekendPosting, AuditRisk::low, {id}, Details{{"weekday", QString::number(weekday)}, {"voucherNumber", "RC-1"}}});
        }
        EXPECT_EQ(found, expected) << c.name;
        EXPECT_FALSE(b.run().unavailableChecks.contains(C::weekendPosting)) << c.name;
    }
}

TEST(ContinuousAudit, ALargeYearsPostingTimesAreFoundInDateOrderEachVoucherOnce) {
    // Enough vouchers for the year to be read in several stretches of dates and the posting times
    // to be looked at in several slices at once: dated out of the order of their ids, posted all
    // round the clock, all the company's own.
    AuditBooks b;
    constexpr std::int64_t kVouchers = 17000;
    const std::int64_t start = QDateTime(QDate(2025, 1, 1), QTime(0, 0), kRiyadh).toSecsSinceEpoch();
    // 7919 and 17,000 share no factor, so i * 7919 % 17,000 takes every value once: each voucher
    // has its own half-hour slot, scattered over the ids, and the last slot falls about 354 days
    // in, still in 2025. Posting follows by at most 10 × 2,347 seconds, some six and a half hours,
    // too little to be backdated. With no lines or party there is nothing for the other checks to
    // find.
    b.db().customStatement(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                          "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, posted_at) "
                                          "SELECT 'bulk-' || i, 'receipt', 'RC-' || i, ? + (i * 7919 % ?) * 1800, 'posted', "
                                          "? + (i * 7919 % ?) * 1800 + (i % 11) * 2347 FROM n"),
                           {kVouchers, start, kVouchers, start, kVouchers});

    // The oracle: Python's own zone database gives each posting moment's hour and ISO weekday in
    // Riyadh, the vouchers taken in date order.
    std::vector<std::pair<std::int64_t, QString>> vouchers;
    QByteArray moments;
    // Reads the vouchers in the order the findings are expected in. Numbers and moments are filled
    // row by row together, so the nth answer belongs to the nth voucher.
    b.db().customSelectEach(QStringLiteral("SELECT id, voucher_number, posted_at FROM vouchers WHERE status = 'posted' ORDER BY voucher_date, id"), {},
                            [&](const ResultRow& row) {
                                vouchers.emplace_back(row.at(0).integer(), row.at(1).text());
                                moments += QByteArray::number(row.at(2).integer()) + '\n';
                            });
    const ToolResult local = runTool(QStringLiteral("python3"),
                                     {QStringLiteral("-c"), QStringLiteral("import sys, datetime, zoneinfo\n"
                                                                           "z = zoneinfo.ZoneInfo('Asia/Riyadh')\n"
                                                                           "for s in sys.stdin.read().split():\n"
                                                                           "    t = datetime.datetime.fromtimestamp(int(s), z)\n"
                                                                           "    print(t.hour, t.isoweekday())\n")},
                                     moments);
    ASSERT_EQ(local.exitCode, 0) << local.err.toStdString();
    const QList<QByteArray> answers = local.out.trimmed().split('\n');
    ASSERT_EQ(answers.size(), qsizetype(vouchers.size()));
    using C = ContinuousCheck;
    std::vector<ContinuousFinding> expected;
    for (std::size_t i = 0; i < vouchers.size(); ++i) {
        const QList<QByteArray> hourAndDay = answers[qsizetype(i)].split(' ');
        const int hour = hourAndDay.at(0).toInt();
        const int weekday = hourAndDay.at(1).toInt();
        const auto& [id, number] = vouchers[i];
        // Each voucher's findings stand together, night first. All are low risk, so sorting by
        // risk leaves the date order as it is.
        if (hour >= 22 || hour < 5) expected.push_back({C::postedOutsideBusinessHours, AuditRisk::low, {id}, Details{{"hour", QString::number(hour)}, {"voucherNumber", number}}});
        if (weekday == 5 || weekday == 6) expected.push_back({C::weekendPosting, AuditRisk::low, {id}, Details{{"weekday", QString::number(weekday)}, {"voucherNumber", number}}});
    }
    // Guards against a comparison of two nearly empty lists. Seven night hours in 24 and two
    // weekend days in seven suggest about 9,800 findings, well above the 5,666 asked for.
    ASSERT_GT(expected.size(), std::size_t(kVouchers / 3));

    const ContinuousAuditReport report = b.run();
    EXPECT_EQ(report.vouchersExamined, kVouchers);
    // Equal sizes are also what makes the three-iterator std::mismatch below valid. It gives the
    // position of the first difference instead of printing thousands of findings.
    ASSERT_EQ(report.findings.size(), expected.size());
    const auto differs = std::mismatch(report.findings.begin(), report.findings.end(), expected.begin());
    EXPECT_TRUE(differs.first == report.findings.end()) << "the first finding out of place is number " << (differs.first - report.findings.begin());
}

TEST(ContinuousAudit, PostingTimesAroundClockChangesFollowTheZone) {
    // A zone that moves its clocks: the days of a change have two offsets, the days around them
    // one. Many vouchers are posted on the same days, so each day's clock is asked for several.
    const QTimeZone london("Europe/London");
    ASSERT_TRUE(london.isValid());
    using C = ContinuousCheck;
    // The moments straddle the limits. On 30 March 03:59:59 UTC is 04:59:59 in London, still
    // night, and 04:00 UTC is 05:00, when the day begins; with the winter offset it would wrongly
    // count as 04:00. On 26 October the offset is back to zero, so the same limit lies between
    // 04:59:59 and 05:00 UTC.
    const std::vector<QDateTime> moments = {
        // Sunday 30 March 2025: at 01:00 UTC the clocks go from 01:00 to 02:00.
        QDateTime(QDate(2025, 3, 29), QTime(21, 59, 59), Qt::UTC), QDateTime(QDate(2025, 3, 29), QTime(22, 0), Qt::UTC),
        QDateTime(QDate(2025, 3, 30), QTime(0, 30), Qt::UTC), QDateTime(QDate(2025, 3, 30), QTime(0, 59, 59), Qt::UTC),
        QDateTime(QDate(2025, 3, 30), QTime(1, 0), Qt::UTC), QDateTime(QDate(2025, 3, 30), QTime(3, 59, 59), Qt::UTC),
        QDateTime(QDate(2025, 3, 30), QTime(4, 0), Qt::UTC), QDateTime(QDate(2025, 3, 30), QTime(20, 59, 59), Qt::UTC),
        QDateTime(QDate(2025, 3, 30), QTime(21, 0), Qt::UTC), QDateTime(QDate(2025, 3, 31), QTime(3, 59), Qt::UTC),
        // Sunday 26 October 2025: at 01:00 UTC the clocks go from 02:00 back to 01:00.
        QDateTime(QDate(2025, 10, 24), QTime(20, 59), Qt::UTC), QDateTime(QDate(2025, 10, 24), QTime(21, 0), Qt::UTC),
        QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC), QDateTime(QDate(2025, 10, 26), QTime(1, 30), Qt::UTC),
        QDateTime(QDate(2025, 10, 26), QTime(4, 59, 59), Qt::UTC), QDateTime(QDate(2025, 10, 26), QTime(5, 0), Qt::UTC),
        QDateTime(QDate(2025, 10, 26), QTime(21, 59, 59), Qt::UTC), QDateTime(QDate(2025, 10, 26), QTime(22, 0), Qt::UTC),
    };
    AuditBooks b;
    std::vector<ContinuousFinding> expected;
    for (std::size_t i = 0; i < moments.size(); ++i) {
        // The oracle: the local hour and ISO weekday of the posting moment in London.
        QProcess date;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/London"));
        date.setProcessEnvironment(env);
        date.start(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(moments[i].toSecsSinceEpoch()), QStringLiteral("+%H %u")});
        ASSERT_TRUE(date.waitForFinished(10000));
        const QStringList local = QString::fromLatin1(date.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        ASSERT_EQ(local.size(), 2);
        const int hour = local[0].toInt();
        const int weekday = local[1].toInt();
        const QString number = QStringLiteral("RC-%1").arg(i + 1);
        // Dated an hour before, so every voucher is read in the order of the moments.
        const std::int64_t id = b.voucher(VoucherType::receipt, number, moments[i].addSecs(-3600), 1000, b.books.customer, moments[i]);
        if (hour >= 22 || hour < 5) {
            expected.push_back({C::postedOutsideBusinessHours, AuditRisk::low, {id}, Details{{"hour", QString::number(hour)}, {"voucherNumber", number}}});
        }
        if (weekday == 5 || weekday == 6) {
            expected.push_back({C::weekendPosting, AuditRisk::low, {id}, Details{{"weekday", QString::number(weekday)}, {"voucherNumber", number}}});
        }
    }
    std::vector<ContinuousFinding> found;
    // Calls the engine directly because AuditBooks::run() is tied to Riyadh.
    for (const ContinuousFinding& f : ContinuousAuditEngine::run(b.db(), OperatorRole::manager, london).findings) {
        if (f.check == C::postedOutsideBusinessHours || f.check == C::weekendPosting) found.push_back(f);
    }
    EXPECT_EQ(found, expected);
}

TEST(ContinuousAudit, ThreeCreditNotesToOnePartyWithinThirtyDays) {
    struct Case {
        const char* name;
        std::vector<QDateTime> notes;
        // Empty when no finding is expected; otherwise the count is of all the party's notes in
        // the books, not of those in the window.
        std::optional<std::int64_t> count;
    };
    // 1 to 31 March is exactly 30 days and counts; 1 April is a day too far. In the last case the
    // first three notes close enough together are those of 24 April, 29 April and 4 May, yet the
    // count is 5.
    const std::vector<Case> cases = {
        {"two notes", {march(1), march(2)}, std::nullopt},
        {"1, 10 and 31 March", {march(1), march(10), march(31)}, 3},
        {"1, 10 March and 1 April", {march(1), march(10), march(32)}, std::nullopt},
        {"five within a week", {march(1), march(2), march(3), march(5), march(7)}, 5},
        {"a later run of three", {march(1), march(20), march(55), march(60), march(65)}, 5},
    };
    for (const Case& c : cases) {
        AuditBooks b;
        std::vector<std::int64_t> ids;
        int n = 0;
        for (const QDateTime& date : c.notes) ids.push_back(b.voucher(VoucherType::creditNote, QStringLiteral("CN-%1").arg(++n), date, 100, b.books.customer));
        // If parties were mixed, this note would turn the first case, 1 and 2 March, into a run of
        // three.
        b.voucher(VoucherType::creditNote, "CN-X", march(3), 100, b.books.customer2);  // another party
        const std::vector<ContinuousFinding> found = b.findings(ContinuousCheck::sequentialCreditNotes);
        if (!c.count) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        // The start of the expected window is picked by the case's name, so renaming that case
        // would make the test expect the first three notes.
        const std::size_t first = std::string_view(c.name) == "a later run of three" ? 2 : 0;
        EXPECT_EQ(found[0], (ContinuousFinding{ContinuousCheck::sequentialCreditNotes, AuditRisk::medium,
                                               {ids[first], ids[first + 1], ids[first + 2]},
                                               Details{{"partyLedgerId", QString::number(b.books.customer)}, {"count", QString::number(*c.count)}}}))
            << c.name;
    }
}

TEST(ContinuousAudit, TheSamePaymentTwiceWithinFiveDays) {
    struct Case {
        const char* name;
        std::vector<QDateTime> dates;
        std::vector<std::pair<int, int>> pairs;  // positions of the earlier and the later payment
    };
    // Five days of elapsed time are included and one second more is not. Three payments give two
    // findings, each with its neighbour; the first and third are not paired although they are only
    // two days apart.
    const std::vector<Case> cases = {
        {"four days apart", {march(1), march(5)}, {{0, 1}}},
        {"five days apart", {march(1), march(6)}, {{0, 1}}},
        {"five days and a second", {march(1), march(6, 0, 0, 1)}, {}},
        {"six days apart", {march(1), march(7)}, {}},
        {"three on consecutive days", {march(1), march(2), march(3)}, {{0, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        AuditBooks b;
        std::vector<std::int64_t> ids;
        int n = 0;
        for (const QDateTime& date : c.dates) ids.push_back(b.payment(QStringLiteral("PAY-%1").arg(++n), date, 150000));
        // These two share the first payment's date, so only the party or the single unit of
        // difference keeps them out.
        b.payment("PAY-OTHER", c.dates[0], 150000, b.books.customer2);  // another party
        b.payment("PAY-MORE", c.dates[0], 150001);                      // another amount
        std::vector<ContinuousFinding> expected;
        for (const auto& [earlier, later] : c.pairs) {
            expected.push_back({ContinuousCheck::duplicatePayment, AuditRisk::high, {ids[std::size_t(earlier)], ids[std::size_t(later)]},
                                Details{{"amountMinor", "150000"}, {"partyLedgerId", QString::number(b.books.supplier)}}});
        }
        EXPECT_EQ(b.findings(ContinuousCheck::duplicatePayment), expected) << c.name;
    }
}

TEST(ContinuousAudit, AReversedPaymentAndItsReplacementAreNotCompared) {
    AuditBooks b;
    const std::int64_t paid = b.payment("PAY-1", march(1), 150000);
    auto reversal = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("REV-1"), march(2), VoucherStatus::posted);
    // This link marks PAY-1 as reversed; the reversal needs no lines of its own. Without it, PAY-2
    // a day later for the same 150,000 would be reported as a repeated payment.
    reversal.reversalOfVoucherId = std::optional<std::int64_t>(paid);
    b.db().vouchers().insert(reversal);
    b.payment("PAY-2", march(2), 150000);
    EXPECT_TRUE(b.findings(ContinuousCheck::duplicatePayment).empty());
}

TEST(ContinuousAudit, FindingsComeHighRiskFirst) {
    AuditBooks b;
    // The vouchers are written and dated from low risk to high, so the expected order can come
    // only from sorting by risk.
    b.voucher(VoucherType::receipt, "RC-1", march(1), 1000, b.books.customer, QDateTime(QDate(2025, 3, 7), QTime(12, 0), kRiyadh));  // low
    b.voucher(VoucherType::journal, "JV-1", march(2), 2000000);                                                                   // medium
    b.payment("PAY-1", march(3), 150000);
    b.payment("PAY-2", march(4), 150000);  // high
    std::vector<AuditRisk> risks;
    for (const ContinuousFinding& f : b.run(OperatorRole::owner).findings) risks.push_back(f.risk);
    EXPECT_EQ(risks, (std::vector<AuditRisk>{AuditRisk::high, AuditRisk::medium, AuditRisk::low}));
}

TEST(ContinuousAuditView, NamesEveryVoucherOfTheFindingsAndIsAbsentForOtherRoles) {
    AuditBooks b;
    const std::int64_t first = b.payment("PAY-1", march(1), 150000);
    const std::int64_t second = b.payment("PAY-2", march(3), 150000);
    b.voucher(VoucherType::journal, "JV-1", march(4), 1234);  // named by no finding
    // compute() is given no zone here, and neither is the run it is compared with, so both rely on
    // their defaults.
    const std::optional<ContinuousAuditView> view = ContinuousAuditView::compute(b.db(), OperatorRole::owner);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->report, ContinuousAuditEngine::run(b.db(), OperatorRole::owner));
    // The two numbers come from one finding; JV-1 is missing from the map because the view looks
    // up only vouchers named by findings.
    EXPECT_EQ(view->voucherNumbers, (std::map<std::int64_t, QString>{{first, "PAY-1"}, {second, "PAY-2"}}));
    // The engine throws for these roles; the view gives an empty result instead.
    EXPECT_FALSE(ContinuousAuditView::compute(b.db(), OperatorRole::accountant).has_value());
    EXPECT_FALSE(ContinuousAuditView::compute(b.db(), OperatorRole::viewer).has_value());
}

TEST(ContinuousAuditView, ReadsTheNumbersOfMoreVouchersThanOneStatementMayBind) {
    // More payments than SQLite binds values in one statement (32,766), each the same as the one a
    // minute before it: every one is named.
    AuditBooks b;
    std::map<std::int64_t, QString> expected;
    // One transaction around all the inserts; otherwise SQLite would commit each statement
    // separately, which is very slow for tens of thousands of rows.
    b.db().transaction([&] {
        for (int i = 0; i < 33000; ++i) {
            const QString number = QStringLiteral("PAY-%1").arg(i);
            expected[b.payment(number, march(1).addSecs(qint64(i) * 60), 150000)] = number;
        }
    });
    const std::optional<ContinuousAuditView> view = ContinuousAuditView::compute(b.db(), OperatorRole::manager);
    ASSERT_TRUE(view.has_value());
    // 33,000 payments make 32,999 neighbouring pairs. Many more lie within five days of each
    // other, since the whole series spans under 23 days, but each payment is paired only with the
    // one before it.
    EXPECT_EQ(view->report.findings.size(), 32999u);
    EXPECT_EQ(view->voucherNumbers, expected);
}
