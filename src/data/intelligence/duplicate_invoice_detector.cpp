#include "data/intelligence/duplicate_invoice_detector.h"

#include "data/db/app_database.h"
#include "data/fraud/reversed_vouchers.h"
#include "data/intelligence/normalised_reference.h"
#include "data/intelligence/purchase_reference_index.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr std::int64_t secondsPerDay = 86400;
// Ids bound per statement when rows are read by id.
constexpr std::size_t idsPerStatement = 500;

struct Candidate {
    std::int64_t id = 0;
    QString number;
    std::int64_t dateSeconds = 0;
    std::optional<std::int64_t> partyLedgerId;
};

const QString candidateColumns = QStringLiteral("v.id, v.voucher_number, v.voucher_date, v.party_ledger_id");

Candidate readCandidate(const ResultRow& row) {
    return {row.at(0).integer(), row.at(1).text(), row.at(2).integer(),
            row.at(3).isNull() ? std::nullopt : std::optional<std::int64_t>(row.at(3).integer())};
}

// Runs `select` (ending in "IN (") once per slice of `ids`, with `params` bound before the ids.
void selectByIds(AppDatabase& db, const QString& select, const SqlParams& params, const std::vector<std::int64_t>& ids,
                 const std::function<void(const ResultRow&)>& onRow) {
    for (std::size_t start = 0; start < ids.size(); start += idsPerStatement) {
        const std::size_t end = std::min(ids.size(), start + idsPerStatement);
        SqlParams all = params;
        QStringList marks;
        for (std::size_t i = start; i < end; ++i) {
            all.emplace_back(ids[i]);
            marks << QStringLiteral("?");
        }
        db.customSelectEach(select + marks.join(u',') + u')', all, onRow);
    }
}

// The supplier's posted purchases in the window that could match: posting names as party the
// ledger of one of the voucher's own lines. A purchase of the same supplier matches only with some
// other signal: its number (found with the other parties' below), the same stock amount, or a date
// close enough; the lookup tables give exactly those, so the read follows what the new purchase
// matches and not the supplier's whole history.
std::vector<Candidate> supplierPurchases(AppDatabase& db, std::int64_t supplierLedgerId, std::int64_t at, const BigInt& wanted,
                                         const std::vector<std::int64_t>& sameReference, bool referenceOnly, std::int64_t from,
                                         std::int64_t to) {
    const QString columns = QStringLiteral("SELECT ") + candidateColumns;
    // The unary plus keeps SQLite from reading the half year of vouchers through the status and
    // date index, or every entry of the supplier through the ledger index: the rows are read by id,
    // and the entries by voucher.
    const QString filter = QStringLiteral(" WHERE v.party_ledger_id = ?1 AND +v.status = ?2 AND v.voucher_type = ?3"
                                          " AND +v.voucher_date BETWEEN ?4 AND ?5");
    const SqlParams params{supplierLedgerId, enumName(VoucherStatus::posted), enumName(VoucherType::purchase), from, to};
    std::vector<Candidate> found;
    const auto collect = [&found](const ResultRow& row) { found.push_back(readCandidate(row)); };
    if (db.isReadOnly()) {
        // CROSS JOIN keeps the supplier's entries as the outer loop, so the read follows that ledger's index.
        db.customSelectEach(QStringLiteral("SELECT DISTINCT ") + candidateColumns +
                                QStringLiteral(" FROM voucher_entries e CROSS JOIN vouchers v ON v.id = e.voucher_id") + filter +
                                QStringLiteral(" AND e.ledger_id = ?1"),
                            params, collect);
        return found;
    }
    // Dates up to `closeDateDays` whole days apart.
    const std::int64_t close = (DuplicateInvoiceDetector::closeDateDays + 1) * secondsPerDay - 1;
    std::vector<std::int64_t> ids =
        referenceOnly ? std::vector<std::int64_t>()
                      : PurchaseReferenceIndex::partyPurchases(db, supplierLedgerId, std::max(from, at - close), std::min(to, at + close),
                                                               wanted.is_zero() ? std::nullopt
                                                                                : std::optional<QString>(bigIntToString(wanted)),
                                                               from, to);
    ids.insert(ids.end(), sameReference.begin(), sameReference.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    selectByIds(db,
                columns + QStringLiteral(" FROM vouchers v") + filter +
                    QStringLiteral(" AND EXISTS (SELECT 1 FROM voucher_entries e WHERE e.voucher_id = v.id AND +e.ledger_id = ?1)"
                                   " AND v.id IN ("),
                params, ids, collect);
    return found;
}

// Other parties' posted purchases in the window whose number normalises to `key`.
std::vector<Candidate> otherPurchasesWithReference(AppDatabase& db, const std::vector<std::int64_t>& sameReference,
                                                   std::int64_t supplierLedgerId, std::int64_t from, std::int64_t to) {
    std::vector<Candidate> found;
    selectByIds(db,
                QStringLiteral("SELECT ") + candidateColumns +
                    QStringLiteral(" FROM vouchers v WHERE +v.status = ? AND v.voucher_type = ? AND +v.voucher_date BETWEEN ? AND ?"
                                   " AND v.party_ledger_id IS NOT ? AND v.id IN ("),
                {enumName(VoucherStatus::posted), enumName(VoucherType::purchase), from, to, supplierLedgerId},
                sameReference,
                [&found](const ResultRow& row) { found.push_back(readCandidate(row)); });
    return found;
}

// The sum of the absolute stock-line amounts of each voucher; vouchers without stock lines are absent.
QHash<std::int64_t, BigInt> stockAmounts(AppDatabase& db, const std::vector<std::int64_t>& voucherIds) {
    QHash<std::int64_t, BigInt> amounts;
    selectByIds(db, QStringLiteral("SELECT voucher_id, amount_minor FROM voucher_inventory_lines WHERE voucher_id IN ("), {},
                voucherIds, [&amounts](const ResultRow& row) {
                    amounts[row.at(0).integer()] += abs(ColumnTraits<BigInt>::read(row.at(1)));
                });
    return amounts;
}

QString quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

QString DuplicateInvoiceDetector::normaliseReference(const QString& text) { return normalisedReference(text); }

QList<DuplicateInvoiceMatch> DuplicateInvoiceDetector::check(AppDatabase& db, const BigInt& amountMinor, const QDateTime& date,
                                                              const QString& reference, std::int64_t supplierLedgerId) {
    return matches(db, amountMinor, date, reference, supplierLedgerId, false);
}

QList<DuplicateInvoiceMatch> DuplicateInvoiceDetector::likelyMatches(AppDatabase& db, const BigInt& amountMinor, const QDateTime& date,
                                                                      const QString& reference, std::int64_t supplierLedgerId) {
    // Without a reference signal a match scores at most 20 + 25 + 10 (same supplier, amount and
    // date), below the likely mark: only purchases with the same number, exactly or normalised,
    // can be likely, and they alone need reading.
    static_assert(20 + 25 + 10 < DuplicateInvoiceMatch::likelyRiskScore);
    QList<DuplicateInvoiceMatch> likely = matches(db, amountMinor, date, reference, supplierLedgerId, true);
    likely.removeIf([](const DuplicateInvoiceMatch& m) { return !m.isLikely(); });
    return likely;
}

QList<DuplicateInvoiceMatch> DuplicateInvoiceDetector::matches(AppDatabase& db, const BigInt& amountMinor, const QDateTime& date,
                                                                const QString& reference, std::int64_t supplierLedgerId,
                                                                bool referenceOnly) {
    const std::int64_t at = dateTimeToUnixSeconds(date);
    const std::int64_t from = at - windowSeconds;
    const std::int64_t to = at + windowSeconds;
    const QString normalised = normaliseReference(reference);

    const BigInt wanted = abs(amountMinor);
    const std::vector<std::int64_t> sameReference = PurchaseReferenceIndex::purchasesWithReference(db, normalised);
    std::vector<Candidate> found = supplierPurchases(db, supplierLedgerId, at, wanted, sameReference, referenceOnly, from, to);
    for (Candidate& c : otherPurchasesWithReference(db, sameReference, supplierLedgerId, from, to)) found.push_back(std::move(c));
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.id < b.id; });

    std::set<std::int64_t> ids;
    for (const Candidate& c : found) ids.insert(c.id);
    const std::set<std::int64_t> reversalPairs = ReversedVouchers::among(db, ids);
    std::vector<const Candidate*> kept;
    std::vector<std::int64_t> keptIds;
    for (const Candidate& c : found) {
        if (reversalPairs.count(c.id)) continue;
        kept.push_back(&c);
        keptIds.push_back(c.id);
    }
    const QHash<std::int64_t, BigInt> amounts = wanted.is_zero() ? QHash<std::int64_t, BigInt>() : stockAmounts(db, keptIds);

    QList<DuplicateInvoiceMatch> matches;
    for (const Candidate* c : kept) {
        QList<DuplicateSignal> evidence;
        if (c->partyLedgerId == supplierLedgerId) evidence << DuplicateSignal{QStringLiteral("same_supplier"), QStringLiteral("Same supplier."), 20};
        if (c->number == reference) {
            evidence << DuplicateSignal{QStringLiteral("exact_reference"),
                                     QStringLiteral("Identical invoice reference ") + quoted(reference) + u'.', 50};
        } else if (normaliseReference(c->number) == normalised) {
            evidence << DuplicateSignal{QStringLiteral("normalised_reference"),
                                     QStringLiteral("Reference ") + quoted(c->number) +
                                         QStringLiteral(" matches once punctuation and case are ignored."),
                                     35};
        }
        const auto amount = amounts.constFind(c->id);
        if (amount != amounts.cend() && !amount->is_zero() && *amount == wanted) {
            evidence << DuplicateSignal{QStringLiteral("same_amount"), QStringLiteral("Same gross amount."), 25};
        }
        const std::int64_t days = std::abs(c->dateSeconds - at) / secondsPerDay;
        if (days == 0) {
            evidence << DuplicateSignal{QStringLiteral("same_date"), QStringLiteral("Same invoice date."), 10};
        } else if (days <= closeDateDays) {
            evidence << DuplicateSignal{QStringLiteral("close_date"),
                                     QStringLiteral("Dated %1 day(s) apart.").arg(days), 5};
        }
        const bool beyondSupplier = std::any_of(evidence.cbegin(), evidence.cend(), [](const DuplicateSignal& s) {
            return s.key != QStringLiteral("same_supplier");
        });
        if (!beyondSupplier) continue;
        matches << DuplicateInvoiceMatch{c->id, c->number, dateTimeFromUnixSeconds(c->dateSeconds), evidence};
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const DuplicateInvoiceMatch& a, const DuplicateInvoiceMatch& b) { return a.riskScore() > b.riskScore(); });
    return matches;
}
