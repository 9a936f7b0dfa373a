#include "data/repositories/vat_return/vat_return_repository.h"

#include "data/db/app_database.h"
#include "data/repositories/vat_return/percent_of.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace {

const QString kPosted = enumName(VoucherStatus::posted);

// The period's posted vouchers, as a condition on the vouchers table aliased `v`. Joined, never a
// list of ids bound one by one: a large period would pass SQLite's limit on bound values.
const QString kInPeriod = QStringLiteral("v.status = ? AND v.voucher_date >= ? AND v.voucher_date < ?");
SqlParams periodParams(const VatPeriod& period) {
    return {kPosted, ColumnTraits<QDateTime>::write(period.from()), ColumnTraits<QDateTime>::write(period.endExclusive())};
}
const QString kReturnTypes = QStringLiteral("v.voucher_type IN ('%1', '%2', '%3', '%4')")
                                 .arg(enumName(VoucherType::sales), enumName(VoucherType::creditNote),
                                      enumName(VoucherType::purchase), enumName(VoucherType::debitNote));

std::optional<VatReturnField> boxFor(bool sales, VatTreatment treatment) {
    using T = VatTreatment;
    using F = VatReturnField;
    if (sales) {
        switch (treatment) {
        case T::standardRated: return F::standardRatedSales;
        case T::citizenHealthOrEducation: return F::citizenHealthOrEducationSales;
        case T::zeroRated: return F::zeroRatedDomesticSales;
        case T::export_: return F::exports;
        case T::exempt: return F::exemptSales;
        default: return std::nullopt;
        }
    }
    switch (treatment) {
    case T::standardRated: return F::standardRatedDomesticPurchases;
    case T::importPaidAtCustoms: return F::importsVatPaidAtCustoms;
    case T::reverseCharge: return F::importsReverseCharge;
    case T::zeroRated: return F::zeroRatedPurchases;
    case T::exempt: return F::exemptPurchases;
    default: return std::nullopt;
    }
}

struct PeriodVoucher {
    std::int64_t id;
    VoucherType type;
    QString number;
    std::int64_t dateSeconds;
    bool detailRecorded;
};

int signOf(const BigInt& value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

using Group = std::pair<std::optional<VatTreatment>, std::optional<double>>;

}  // namespace

std::optional<VatReviewReason> VatReturnRepository::detailProblem(std::span<const VoucherEntry> entries) {
    std::vector<const VoucherEntry*> taxable;
    BigInt taxableSum = 0;
    for (const auto& entry : entries) {
        if (entry.vatRole == VatLineRole::taxable) {
            taxable.push_back(&entry);
            taxableSum += entry.amountMinor;
        }
    }
    if (taxable.empty()) return std::nullopt;
    const int s = signOf(taxableSum);
    if (s != 0) {
        for (const auto& entry : entries) {
            if (!entry.vatRole && signOf(entry.amountMinor) == s) return VatReviewReason::linesWithoutTreatment;
        }
    }
    std::vector<std::pair<Group, BigInt>> posted;
    for (const auto& entry : entries) {
        if (entry.vatRole != VatLineRole::vat) continue;
        const Group group{entry.vatTreatment, entry.vatRatePercent};
        auto it = std::find_if(posted.begin(), posted.end(), [&](const auto& p) { return p.first == group; });
        if (it == posted.end()) posted.emplace_back(group, entry.amountMinor);
        else it->second += entry.amountMinor;
    }
    std::vector<Group> groups;
    for (const auto* entry : taxable) {
        const Group group{entry->vatTreatment, entry->vatRatePercent};
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    for (const auto& group : groups) {
        const auto& [treatment, rate] = group;
        if (treatment == VatTreatment::reverseCharge && !rate) return VatReviewReason::vatDoesNotMatchRate;
        if (treatment != VatTreatment::standardRated) continue;
        if (!rate) return VatReviewReason::vatDoesNotMatchRate;
        BigInt expected = 0;
        BigInt lines = 0;
        for (const auto* entry : taxable) {
            if (Group{entry->vatTreatment, entry->vatRatePercent} != group) continue;
            expected += percentOf(entry->amountMinor, *rate);
            ++lines;
        }
        const auto it = std::find_if(posted.begin(), posted.end(), [&](const auto& p) { return p.first == group; });
        const BigInt postedVat = it == posted.end() ? BigInt(0) : it->second;
        if (abs(expected - postedVat) > lines) return VatReviewReason::vatDoesNotMatchRate;
    }
    return std::nullopt;
}

VatReturnResult VatReturnRepository::vatReturn(const VatPeriod& period) {
    return db_.onWorker([&] {
        const SqlParams params = periodParams(period);
        std::vector<PeriodVoucher> vouchers;
        bool anyDetail = false;
        db_.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_type, v.voucher_number, v.voucher_date, v.vat_detail_recorded "
                                            "FROM vouchers v WHERE %1 AND %2 ORDER BY v.voucher_date, v.id")
                                 .arg(kInPeriod, kReturnTypes),
                             params, [&](const ResultRow& row) {
                                 // The date stays in seconds: only a voucher listed for review needs its calendar day.
                                 vouchers.push_back({row.at(0).integer(), ColumnTraits<VoucherType>::read(row.at(1)), row.at(2).text(),
                                                     row.at(3).integer(), ColumnTraits<bool>::read(row.at(4))});
                                 anyDetail = anyDetail || vouchers.back().detailRecorded;
                             });

        // The entries of the vouchers with VAT detail, one run per voucher in one vector. They
        // arrive by voucher and id as the voucher index holds them; each run is then put in line
        // order here, which spares the database a sort of the whole period.
        std::vector<VoucherEntry> entries;
        std::vector<std::pair<std::int64_t, std::size_t>> runs;  // voucher id, first entry
        if (anyDetail) {
            db_.customSelectEach(
                QStringLiteral("SELECT voucher_id, ledger_id, amount_minor, vat_role, vat_treatment, vat_rate_percent, line_order, id "
                               "FROM voucher_entries WHERE voucher_id IN (SELECT v.id FROM vouchers v WHERE %1 AND %2 "
                               "AND v.vat_detail_recorded = 1) ORDER BY voucher_id, id")
                    .arg(kInPeriod, kReturnTypes),
                params, [&](const ResultRow& row) {
                    VoucherEntry& entry = entries.emplace_back();
                    entry.voucherId = row.at(0).integer();
                    entry.ledgerId = row.at(1).integer();
                    entry.amountMinor = ColumnTraits<BigInt>::read(row.at(2));
                    entry.vatRole = ColumnTraits<std::optional<VatLineRole>>::read(row.at(3));
                    entry.vatTreatment = ColumnTraits<std::optional<VatTreatment>>::read(row.at(4));
                    entry.vatRatePercent = ColumnTraits<std::optional<double>>::read(row.at(5));
                    entry.lineOrder = row.at(6).integer();
                    entry.id = row.at(7).integer();
                    if (runs.empty() || runs.back().first != entry.voucherId) runs.emplace_back(entry.voucherId, entries.size() - 1);
                });
        }
        std::unordered_map<std::int64_t, std::span<const VoucherEntry>> entriesOf;
        entriesOf.reserve(runs.size());
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const std::size_t first = runs[r].second;
            const std::size_t end = r + 1 < runs.size() ? runs[r + 1].second : entries.size();
            std::stable_sort(entries.begin() + std::ptrdiff_t(first), entries.begin() + std::ptrdiff_t(end),
                             [](const VoucherEntry& a, const VoucherEntry& b) { return a.lineOrder < b.lineOrder; });
            entriesOf.emplace(runs[r].first, std::span<const VoucherEntry>(entries.data() + first, end - first));
        }

        VatReturnResult result{period, {}, {}};
        for (const VatReturnField field : kVatReturnFields) result.lines[static_cast<std::size_t>(field)].field = field;
        for (const PeriodVoucher& voucher : vouchers) {
            const auto review = [&](VatReviewReason reason) {
                result.reviewItems.push_back({voucher.id, voucher.number, voucher.type,
                                              ColumnTraits<QDateTime>::read(SqlValue(voucher.dateSeconds)).date(), reason});
            };
            if (!voucher.detailRecorded) {
                review(VatReviewReason::notRecorded);
                continue;
            }
            const bool sales = voucher.type == VoucherType::sales || voucher.type == VoucherType::creditNote;
            const auto found = entriesOf.find(voucher.id);
            const std::span<const VoucherEntry> lines = found == entriesOf.end() ? std::span<const VoucherEntry>() : found->second;
            const bool misplaced = std::any_of(lines.begin(), lines.end(), [&](const VoucherEntry& e) {
                return e.vatRole && e.vatTreatment && *e.vatTreatment != VatTreatment::outOfScope &&
                       !boxFor(sales, *e.vatTreatment);
            });
            if (misplaced) {
                review(sales ? VatReviewReason::treatmentNotValidForSales : VatReviewReason::treatmentNotValidForPurchases);
                continue;
            }
            if (const auto problem = detailProblem(lines)) {
                review(*problem);
                continue;
            }
            const bool note = voucher.type == VoucherType::creditNote || voucher.type == VoucherType::debitNote;
            for (const VoucherEntry& e : lines) {
                if (!e.vatRole || !e.vatTreatment) continue;
                // Sales show credits as positive amounts, purchases show debits.
                const BigInt signedAmount = sales ? BigInt(-e.amountMinor) : e.amountMinor;
                if (*e.vatTreatment == VatTreatment::outOfScope) {
                    if (*e.vatRole == VatLineRole::taxable) {
                        (sales ? result.outOfScopeSalesMinor : result.outOfScopePurchasesMinor) += signedAmount;
                    }
                    continue;
                }
                VatReturnLine& box = result.lines[static_cast<std::size_t>(*boxFor(sales, *e.vatTreatment))];
                const bool reverseCharge = *e.vatTreatment == VatTreatment::reverseCharge;
                if (*e.vatRole == VatLineRole::taxable) {
                    (note ? box.adjustmentMinor : box.amountMinor) += signedAmount;
                    // The buyer accounts for reverse-charge VAT itself: computed from the rate,
                    // whatever VAT lines the voucher carries.
                    if (reverseCharge && e.vatRatePercent) box.vatMinor += percentOf(signedAmount, *e.vatRatePercent);
                } else if (!reverseCharge) {
                    box.vatMinor += signedAmount;
                }
            }
        }
        result.vatLedgerMovementMinor = vatLedgerMovement(period);
        return result;
    });
}

BigInt VatReturnRepository::vatLedgerMovement(const VatPeriod& period) {
    // The VAT ledgers: those some ledger names as its tax ledger, and those that carry a VAT line
    // on any voucher. Every voucher type counts: a journal to a VAT ledger moves it too. Whether a
    // ledger carries a VAT line is one look into the lines' ledger index, not a pass over all lines.
    const auto rows = db_.customSelect(
        QStringLiteral("SELECT SUM(e.amount_minor) FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                       "WHERE %1 AND e.ledger_id IN (SELECT tax_ledger_id FROM ledgers WHERE tax_ledger_id IS NOT NULL "
                       "UNION SELECT l.id FROM ledgers l WHERE EXISTS "
                       "(SELECT 1 FROM voucher_entries x WHERE x.ledger_id = l.id AND x.vat_role = ?))")
            .arg(kInPeriod),
        [&] {
            SqlParams params = periodParams(period);
            params.push_back(enumName(VatLineRole::vat));
            return params;
        }());
    if (rows.empty() || rows.front().at(0).isNull()) return 0;
    return -ColumnTraits<BigInt>::read(rows.front().at(0));
}
