/*
 * Turns open bills, allocations, balances and credit limits into a per-customer view for
 * collection and credit decisions. receivables and checkCredit both end in collectionsFor, which
 * nets credits against past-due bills, adds the limit and the payment score, and ranks the result
 * with priority. settledHistories works out which bills were really paid, and when, from their
 * allocations; the scores rest on it. saleWarning takes a shorter path with a score supplied by
 * the caller. The public methods that take a role check it before they read anything.
 */
#include "data/intelligence/collections_engine.h"

#include "data/db/app_database.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/repositories/bill_repository.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t secondsPerDay = 86400;

int roundedPoints(double value) { return static_cast<int>(std::round(value)); }

// Caps a ratio so that no factor can exceed its share of points: an overdue amount 2.5 times the
// full mark still counts as 1.
double clampedShare(double value) { return std::clamp(value, 0.0, 1.0); }

// "?, ?, ?" with one mark per id, and the ids as parameters.
std::pair<QString, SqlParams> idList(const QSet<std::int64_t>& ids) {
    // A QSet has no fixed order, so marks and parameters are built in one pass. Callers that add
    // parameters of their own must place them where their marks stand in the SQL.
    QStringList marks;
    SqlParams params;
    for (const std::int64_t id : ids) {
        marks << QStringLiteral("?");
        params.emplace_back(id);
    }
    return {marks.join(QStringLiteral(", ")), params};
}

// Keeps a null apart from zero, which would otherwise read as a due date at the start of 1970 or a
// reversal of voucher 0.
std::optional<std::int64_t> optionalInteger(const SqlValue& value) {
    if (value.isNull()) return std::nullopt;
    return value.integer();
}

BigInt amountOf(const SqlValue& value) { return ColumnTraits<BigInt>::read(value); }

struct BillRow {
    std::int64_t id = 0;
    std::int64_t ledgerId = 0;
    std::int64_t voucherId = 0;
    QString reference;
    std::optional<std::int64_t> dueSeconds;
    BigInt originalAmountMinor;
};

// One posted voucher's effect on one bill. The amount is signed against the bill's original
// amount, so a payment on a customer bill is negative.
struct Allocation {
    BigInt amountMinor;
    std::int64_t voucherId = 0;
    std::int64_t voucherDateSeconds = 0;
    std::optional<std::int64_t> reversesVoucherId;
    std::optional<QString> reversesVoucherNumber;

    // Either link is enough to mark a reversal, since the id and the number are stored separately
    // and one may be null.
    bool isReversal() const { return reversesVoucherId || reversesVoucherNumber; }
};

}  // namespace

CollectionsEngine::CollectionsEngine(AppDatabase& db, Clock clock) : db_(db), clock_(std::move(clock)) {}

CreditCheck CollectionsEngine::checkCredit(std::int64_t customerLedgerId, const BigInt& amountMinor, OperatorRole role) const {
    IntelligencePermissions::require(role, FinancialCapability::counterpartyRisk);
    const auto rows = db_.customSelect(QStringLiteral("SELECT id, name, current_balance_minor FROM ledgers WHERE id = ?"),
                                       {customerLedgerId});
    if (rows.empty()) {
        // The empty customer has no limit, no bills and a score from an empty history, so callers
        // get a complete result and need no separate case for an unknown id.
        CustomerCollections nobody{customerLedgerId, u'#' + QString::number(customerLedgerId), 0, 0, 0, std::nullopt,
                                   CustomerPaymentScore::fromHistory({}), std::nullopt, 0, {}, {}};
        return {std::move(nobody), amountMinor};
    }
    const LedgerRow ledger{rows.front().at(0).integer(), rows.front().at(1).text(), amountOf(rows.front().at(2))};
    const auto bills = BillRepository(db_, clock_).outstandingBills(std::nullopt, customerLedgerId);
    // Exactly one ledger goes in and collectionsFor returns one view per ledger, bills or not,
    // which is what makes front() valid below.
    const QList<CustomerCollections> views = collectionsFor(bills, {ledger});
    return {views.front(), amountMinor};
}

std::vector<Ledger> CollectionsEngine::customerLedgers(const QSet<std::int64_t>& ids) const {
    QString tail = QStringLiteral("WHERE group_id IN (SELECT id FROM ledger_groups WHERE nature_type = ?) AND (maintain_bill_wise = 1");
    SqlParams params{enumName(LedgerNature::asset)};
    // The parenthesis opened in the first line is closed only at the select, which keeps the id
    // list under the asset-nature test: an id of another nature is not returned.
    if (!ids.isEmpty()) {
        const auto [marks, idParams] = idList(ids);
        tail += QStringLiteral(" OR id IN (") + marks + u')';
        params.insert(params.end(), idParams.begin(), idParams.end());
    }
    return db_.ledgers().select(tail + QStringLiteral(") ORDER BY id"), params);
}

QList<CustomerCollections> CollectionsEngine::receivables(OperatorRole role) const {
    IntelligencePermissions::require(role, FinancialCapability::counterpartyRisk);
    const QDateTime now = clock_();
    std::vector<OutstandingBill> bills = BillRepository(db_, [now] { return now; }).outstandingBills(now);
    // Supplier bills have to go before the ledger ids are gathered, since those ids decide which
    // extra ledgers customerLedgers looks up.
    std::erase_if(bills, [](const OutstandingBill& bill) { return bill.nature != LedgerNature::asset; });
    QSet<std::int64_t> billLedgers;
    for (const OutstandingBill& bill : bills) billLedgers.insert(bill.ledgerId);

    QList<LedgerRow> owing;
    for (const Ledger& ledger : customerLedgers(billLedgers)) {
        // A customer in credit or settled owes nothing to collect.
        if (ledger.currentBalanceMinor > 0) owing << LedgerRow{ledger.id, ledger.name, ledger.currentBalanceMinor};
    }
    return collectionsFor(bills, owing);
}

CustomerPaymentScore CollectionsEngine::paymentScore(std::int64_t customerLedgerId) const {
    // A customer with no settled bills is absent from the map and is scored from an empty list.
    const auto histories = settledHistories({customerLedgerId});
    const auto history = histories.find(customerLedgerId);
    return CustomerPaymentScore::fromHistory(history == histories.end() ? QList<SettledBill>() : history->second);
}

std::optional<CreditLimitWarning> CollectionsEngine::saleWarning(std::int64_t customerLedgerId, const BigInt& amountMinor,
                                                                 OperatorRole role, const CustomerPaymentScore& score) const {
    IntelligencePermissions::require(role, FinancialCapability::counterpartyRisk);
    const auto rows = db_.customSelect(QStringLiteral("SELECT name, current_balance_minor FROM ledgers WHERE id = ?"), {customerLedgerId});
    // A ledger that does not exist is an empty customer, who never warns.
    if (rows.empty()) return std::nullopt;
    // The limit is read afresh here; a missing profile or a null limit both come back as no entry
    // and are passed on as no limit.
    const auto limits = creditLimits({customerLedgerId});
    const auto limit = limits.find(customerLedgerId);
    // Only what the warning weighs is filled in; this check is never handed out.
    const CreditCheck check{CustomerCollections{customerLedgerId, rows.front().at(0).text(), amountOf(rows.front().at(1)), 0, 0,
                                                std::nullopt, score,
                                                limit == limits.end() ? std::nullopt : std::optional<BigInt>(limit->second), 0, {}, {}},
                            amountMinor};
    if (!check.shouldWarn()) return std::nullopt;
    return CreditLimitWarning::from(check);
}

QList<CustomerCollections> CollectionsEngine::collectionsFor(const std::vector<OutstandingBill>& bills,
                                                             const QList<LedgerRow>& ledgers) const {
    if (ledgers.isEmpty()) return {};
    QSet<std::int64_t> ledgerIds;
    for (const LedgerRow& ledger : ledgers) ledgerIds.insert(ledger.id);
    // Bills are grouped once, so each ledger's view does not scan the whole list; bills of ledgers
    // not asked for are dropped.
    QHash<std::int64_t, QList<OutstandingBill>> billsByLedger;
    for (const OutstandingBill& bill : bills) {
        if (ledgerIds.contains(bill.ledgerId)) billsByLedger[bill.ledgerId] << bill;
    }
    const auto limits = creditLimits(ledgerIds);
    const auto histories = settledHistories(ledgerIds);

    QList<CustomerCollections> views;
    for (const LedgerRow& ledger : ledgers) {
        // Take bills of 1000 past due and 400 not yet due, a credit note of -300 and a balance of
        // 900. Billed is 1100, so -200 is on account; credits are 300 + 200 = 500, and overdue is
        // 1000 - 500 = 500.
        QList<OutstandingBill> own = billsByLedger.value(ledger.id);
        BigInt billed = 0;
        BigInt credits = 0;
        BigInt pastDue = 0;
        std::optional<std::int64_t> oldest;
        for (const OutstandingBill& bill : own) {
            billed += bill.openAmountMinor;
            // A credit bill has no collectable age, so it adds to the credits and skips both the
            // past-due sum and the oldest age.
            if (bill.openAmountMinor < 0) {
                credits += abs(bill.openAmountMinor);
                continue;
            }
            if (bill.bucket != AgeingBucket::notYetDue) pastDue += bill.openAmountMinor;
            // Seeding with the bill's own age instead of zero keeps the result right when the ages
            // are below zero.
            oldest = std::max(oldest.value_or(bill.ageDays), bill.ageDays);
        }
        const BigInt onAccount = ledger.currentBalanceMinor - billed;
        if (onAccount < 0) credits += abs(onAccount);
        // Credits are set against past-due bills alone, before those not yet due, and the result
        // never falls below zero.
        const BigInt overdue = pastDue > credits ? BigInt(pastDue - credits) : BigInt(0);

        const auto history = histories.find(ledger.id);
        CustomerPaymentScore score = CustomerPaymentScore::fromHistory(history == histories.end() ? QList<SettledBill>() : history->second);
        const auto limit = limits.find(ledger.id);
        const std::optional<BigInt> creditLimit = limit == limits.end() ? std::nullopt : std::optional<BigInt>(limit->second);
        // Must run before the view is built, because the score is moved into it there.
        Priority ranked = priority(creditLimit, oldest, ledger.currentBalanceMinor, overdue, score);

        // Sorted on instants taken once: comparing local date-times asks the time zone every time.
        std::vector<std::pair<std::int64_t, const OutstandingBill*>> newestFirst;
        // The pairs point into `own`, which must stay unchanged until the sources are built.
        for (const OutstandingBill& bill : own) newestFirst.emplace_back(bill.billDate.toSecsSinceEpoch(), &bill);
        std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QList<SourceReference> sources;
        for (const auto& [seconds, bill] : newestFirst) {
            sources << SourceReference{SourceKind::bill, bill->billReferenceId, bill->billReference, bill->openAmountMinor};
        }

        views << CustomerCollections{ledger.id, ledger.name, ledger.currentBalanceMinor, onAccount, overdue, oldest,
                                     std::move(score), creditLimit, ranked.priority, std::move(ranked.factors), std::move(sources)};
    }
    // Customers of equal priority keep the order of `ledgers`, which for receivables is by id.
    std::stable_sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.priority > b.priority; });
    return views;
}

std::map<std::int64_t, BigInt> CollectionsEngine::creditLimits(const QSet<std::int64_t>& ledgerIds) const {
    std::map<std::int64_t, BigInt> limits;
    // Ends early so that no query is sent with an empty id list.
    if (ledgerIds.isEmpty()) return limits;
    const auto [marks, params] = idList(ledgerIds);
    db_.customSelectEach(QStringLiteral("SELECT ledger_id, credit_limit_minor FROM party_tax_profiles WHERE ledger_id IN (") + marks +
                             QStringLiteral(") AND credit_limit_minor IS NOT NULL"),
                         params, [&limits](const ResultRow& row) { limits[row.at(0).integer()] = amountOf(row.at(1)); });
    return limits;
}

std::map<std::int64_t, QList<SettledBill>> CollectionsEngine::settledHistories(const QSet<std::int64_t>& ledgerIds) const {
    std::map<std::int64_t, QList<SettledBill>> histories;
    if (ledgerIds.isEmpty()) return histories;
    const auto [marks, params] = idList(ledgerIds);

    // Only a bill something was allocated to can have been settled, so the bills are read through
    // their allocations: a party with many open bills does not have each of them read again.
    std::map<std::int64_t, BillRow> bills;  // by id, the order the histories list them in
    QHash<std::int64_t, QList<Allocation>> allocationsByBill;
    QSet<std::int64_t> reversedByAllocators;  // vouchers that some allocating voucher reverses
    // The status mark stands after the id list in the SQL, so its value has to be appended last.
    SqlParams allocationParams = params;
    allocationParams.emplace_back(enumName(VoucherStatus::posted));
    // Drafts and other vouchers that are not posted neither settle nor reopen a bill. SQLite keeps
    // the written order of a CROSS JOIN, so the read goes from the ledgers' bills to their
    // allocations and then to each voucher by id; a plain join could be reordered.
    db_.customSelectEach(
        QStringLiteral("SELECT b.id, b.ledger_id, b.voucher_id, b.bill_reference, b.due_date, b.original_amount_minor,"
                       " a.allocated_amount_minor, v.id, v.voucher_date, v.reversal_of_voucher_id, v.reversal_of_voucher_number"
                       " FROM bill_references b"
                       " CROSS JOIN bill_allocations a ON a.bill_reference_id = b.id CROSS JOIN vouchers v ON v.id = a.voucher_id"
                       " WHERE b.ledger_id IN (") +
            marks + QStringLiteral(") AND v.status = ?"),
        allocationParams, [&](const ResultRow& row) {
            const std::int64_t billId = row.at(0).integer();
            // The query gives one row per allocation, so a bill with three payments appears three
            // times; its own columns are taken from the first.
            if (!bills.contains(billId)) {
                bills.emplace(billId, BillRow{billId, row.at(1).integer(), row.at(2).integer(), row.at(3).text(), optionalInteger(row.at(4)),
                                              amountOf(row.at(5))});
            }
            Allocation a{amountOf(row.at(6)), row.at(7).integer(), row.at(8).integer(), optionalInteger(row.at(9)),
                         row.at(10).isNull() ? std::nullopt : std::optional<QString>(row.at(10).text())};
            // Has to come before the move below. The set is complete only after the last row,
            // because a reversal may be read after the payment it undoes, which is why bills are
            // judged in a second pass.
            if (a.reversesVoucherId) reversedByAllocators.insert(*a.reversesVoucherId);
            allocationsByBill[billId] << std::move(a);
        });

    for (const auto& [billId, bill] : bills) {
        const QList<Allocation> allocations = allocationsByBill.value(billId);
        if (allocations.isEmpty()) continue;
        // A bill of 1000 with allocations of -600 and -400 reaches 0 and is settled; with only the
        // first, 400 is left and the bill is skipped.
        BigInt open = bill.originalAmountMinor;
        for (const Allocation& a : allocations) open += a.amountMinor;
        if (!open.is_zero()) continue;
        // Reversing the voucher that raised the bill also brings it to zero, but nobody paid, so
        // counting it would distort the customer's score. The match is by voucher id or by the
        // bill's reference.
        const bool cancelled = std::any_of(allocations.cbegin(), allocations.cend(), [&bill](const Allocation& a) {
            return a.reversesVoucherId == bill.voucherId || a.reversesVoucherNumber == bill.reference;
        });
        if (cancelled) continue;
        std::optional<std::int64_t> settledSeconds;
        int settlements = 0;
        for (const Allocation& a : allocations) {
            // Suppose V1 pays 1000 on day 5, V2 reverses it on day 6 and V3 pays again on day 20.
            // V1 is in the reversed set and V2 is a reversal, so V3 alone counts: settled on day
            // 20, in one payment.
            if (a.isReversal() || reversedByAllocators.contains(a.voucherId)) continue;
            ++settlements;
            // The bill counts as paid on the date of its latest real allocation, whatever order
            // the rows came in.
            settledSeconds = std::max(settledSeconds.value_or(a.voucherDateSeconds), a.voucherDateSeconds);
        }
        // Nothing but reversals and reversed payments leaves no date to measure from, so the bill
        // is left out.
        if (!settledSeconds) continue;
        // Whole days with the fraction dropped, toward zero either side of the due date.
        const std::optional<std::int64_t> daysLate =
            bill.dueSeconds ? std::optional<std::int64_t>((*settledSeconds - *bill.dueSeconds) / secondsPerDay) : std::nullopt;
        // Payment 36 hours after the due date gives 1 day, 20 hours late or early gives 0, and 36
        // hours early gives -1. An undated bill still enters the history without a lateness, and
        // the last field marks a bill paid in more than one part.
        histories[bill.ledgerId] << SettledBill{dateTimeFromUnixSeconds(*settledSeconds), daysLate, settlements > 1};
    }
    return histories;
}

CollectionsEngine::Priority CollectionsEngine::priority(const std::optional<BigInt>& creditLimitMinor,
                                                        std::optional<std::int64_t> oldestAgeDays, const BigInt& balanceMinor,
                                                        const BigInt& overdueMinor, const CustomerPaymentScore& score) {
    // Worked through: 4,000,000 overdue gives 14, an oldest bill of 45 days gives 11.25 and so 11,
    // a score of 80 gives 4, and a balance of 4,000,000 against a limit of 5,000,000 gives 12, for
    // a priority of 41.
    const int overduePoints = roundedPoints(35 * clampedShare(overdueMinor.convert_to<double>() / 10'000'000));
    // A bill not yet due can have an age below zero; the clamp turns that into no points instead
    // of a deduction.
    const int agePoints = oldestAgeDays ? roundedPoints(30 * clampedShare(static_cast<double>(*oldestAgeDays) / 120)) : 0;
    const int behaviourPoints = score.paymentScore ? roundedPoints(20 * (1 - *score.paymentScore / 100.0)) : 10;
    int limitPoints = 0;
    // No limit and a limit of zero both score nothing here, which also keeps the division below
    // from having a zero divisor.
    if (creditLimitMinor && !creditLimitMinor->is_zero()) {
        // A customer in credit uses none of the limit.
        const BigInt used = std::max(balanceMinor, BigInt(0));
        limitPoints = roundedPoints(15 * clampedShare(used.convert_to<double>() / abs(*creditLimitMinor).convert_to<double>()));
    }
    // The factors are the rounded points that were summed, so a reader can add them up to the
    // priority unless the clamp took effect.
    return {std::clamp(overduePoints + agePoints + behaviourPoints + limitPoints, 0, 100),
            {{QStringLiteral("overdue_amount"), overduePoints},
             {QStringLiteral("age"), agePoints},
             {QStringLiteral("payment_behaviour"), behaviourPoints},
             {QStringLiteral("limit_utilisation"), limitPoints}}};
}
