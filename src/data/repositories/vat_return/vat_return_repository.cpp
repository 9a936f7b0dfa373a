#include "data/repositories/vat_return/vat_return_repository.h"

#include "data/db/app_database.h"
#include "data/db/sql/row_cursor_reads.h"
#include "data/repositories/vat_return/percent_of.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <span>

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
    // A voucher has a handful of lines: kept on the stack, as a return checks every voucher of its period.
    boost::container::small_vector<const VoucherEntry*, 16> taxable;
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
    boost::container::small_vector<std::pair<Group, BigInt>, 4> posted;
    for (const auto& entry : entries) {
        if (entry.vatRole != VatLineRole::vat) continue;
        const Group group{entry.vatTreatment, entry.vatRatePercent};
        auto it = std::find_if(posted.begin(), posted.end(), [&](const auto& p) { return p.first == group; });
        if (it == posted.end()) posted.emplace_back(group, entry.amountMinor);
        else it->second += entry.amountMinor;
    }
    boost::container::small_vector<Group, 4> groups;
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
        db_.customSelectEachInPlace(QStringLiteral("SELECT v.id, v.voucher_type, v.voucher_number, v.voucher_date, v.vat_detail_recorded "
                                                   "FROM vouchers v WHERE %1 AND %2 ORDER BY v.voucher_date, v.id")
                                        .arg(kInPeriod, kReturnTypes),
                                    params, [&](const RowCursor& row) {
                                        // The date stays in seconds: only a voucher listed for review needs its calendar day.
                                        vouchers.push_back({row.integer(0), enumAt<VoucherType>(row, 1),
                                                            QString::fromUtf8(row.utf8(2)), row.integer(3), row.integer(4) != 0});
                                    });
        const std::vector<std::int64_t> vatLedgers = vatLedgerIds();

        // Every line of the period in one pass, read from the lines' VAT index without visiting
        // their rows: the VAT ledgers' movement counts every voucher type, and the lines of the
        // return's own vouchers are kept, one run per voucher. Lines arrive voucher by voucher in
        // the order the return's vouchers were read in, so one walk along those finds each line's
        // voucher; the order of lines within a voucher changes no figure.
        std::vector<VoucherEntry> lines;
        lines.reserve(vouchers.size() * 4);
        std::vector<std::pair<std::size_t, std::size_t>> runOf(vouchers.size(), {0, 0});  // first line, end
        BigInt movement = 0;
        std::int64_t current = 0;
        std::size_t next = 0;  // the first of the return's vouchers not yet reached
        std::optional<std::size_t> keptVoucher;
        db_.customSelectEachInPlace(
            QStringLiteral("SELECT v.id, v.voucher_date, e.ledger_id, e.amount_minor, e.vat_role, e.vat_treatment, e.vat_rate_percent "
                           "FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id WHERE %1 ORDER BY v.voucher_date, v.id")
                .arg(kInPeriod),
            params, [&](const RowCursor& row) {
                const std::int64_t voucherId = row.integer(0);
                if (voucherId != current) {  // ids start at 1
                    current = voucherId;
                    const std::pair<std::int64_t, std::int64_t> key{row.integer(1), voucherId};
                    while (next < vouchers.size() && std::pair{vouchers[next].dateSeconds, vouchers[next].id} < key) ++next;
                    keptVoucher.reset();
                    if (next < vouchers.size() && vouchers[next].id == voucherId && vouchers[next].detailRecorded) {
                        keptVoucher = next;
                        runOf[next] = {lines.size(), lines.size()};
                    }
                }
                const std::int64_t ledgerId = row.integer(2);
                const bool vatLedger = std::binary_search(vatLedgers.begin(), vatLedgers.end(), ledgerId);
                if (!keptVoucher && !vatLedger) return;
                BigInt amount = ColumnTraits<BigInt>::read(row.value(3));
                if (vatLedger) movement -= amount;
                if (!keptVoucher) return;
                VoucherEntry& entry = lines.emplace_back();
                entry.voucherId = voucherId;
                entry.ledgerId = ledgerId;
                entry.amountMinor = std::move(amount);
                entry.vatRole = optionalEnumAt<VatLineRole>(row, 4);
                entry.vatTreatment = optionalEnumAt<VatTreatment>(row, 5);
                if (!row.isNull(6)) entry.vatRatePercent = row.real(6);
                runOf[*keptVoucher].second = lines.size();
            });

        VatReturnResult result{period, {}, {}};
        for (const VatReturnField field : kVatReturnFields) result.lines[static_cast<std::size_t>(field)].field = field;
        for (std::size_t v = 0; v < vouchers.size(); ++v) {
            const PeriodVoucher& voucher = vouchers[v];
            const auto review = [&](VatReviewReason reason) {
                result.reviewItems.push_back({voucher.id, voucher.number, voucher.type,
                                              ColumnTraits<QDateTime>::read(SqlValue(voucher.dateSeconds)).date(), reason});
            };
            if (!voucher.detailRecorded) {
                review(VatReviewReason::notRecorded);
                continue;
            }
            const bool sales = voucher.type == VoucherType::sales || voucher.type == VoucherType::creditNote;
            const std::span<const VoucherEntry> voucherLines(lines.data() + runOf[v].first, runOf[v].second - runOf[v].first);
            const bool misplaced = std::any_of(voucherLines.begin(), voucherLines.end(), [&](const VoucherEntry& e) {
                return e.vatRole && e.vatTreatment && *e.vatTreatment != VatTreatment::outOfScope &&
                       !boxFor(sales, *e.vatTreatment);
            });
            if (misplaced) {
                review(sales ? VatReviewReason::treatmentNotValidForSales : VatReviewReason::treatmentNotValidForPurchases);
                continue;
            }
            if (const auto problem = detailProblem(voucherLines)) {
                review(*problem);
                continue;
            }
            const bool note = voucher.type == VoucherType::creditNote || voucher.type == VoucherType::debitNote;
            for (const VoucherEntry& e : voucherLines) {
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
        result.vatLedgerMovementMinor = std::move(movement);
        return result;
    });
}

std::vector<std::int64_t> VatReturnRepository::vatLedgerIds() {
    // The VAT ledgers: those some ledger names as its tax ledger, and those that carry a VAT line
    // on any voucher. Every voucher type counts: a journal to a VAT ledger moves it too. Whether a
    // ledger carries a VAT line is one look into the lines' ledger index, not a pass over all lines.
    std::vector<std::int64_t> ids;
    db_.customSelectEach(QStringLiteral("SELECT tax_ledger_id FROM ledgers WHERE tax_ledger_id IS NOT NULL "
                                        "UNION SELECT l.id FROM ledgers l WHERE EXISTS "
                                        "(SELECT 1 FROM voucher_entries x WHERE x.ledger_id = l.id AND x.vat_role = ?) ORDER BY 1"),
                         {enumName(VatLineRole::vat)}, [&](const ResultRow& row) { ids.push_back(row.at(0).integer()); });
    return ids;
}
