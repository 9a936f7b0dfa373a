#include "data/repositories/vat_return/vat_return_repository.h"

#include "data/repositories/vat_return/percent_of.h"

namespace {

int signOf(const BigInt& value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

using Group = std::pair<std::optional<VatTreatment>, std::optional<double>>;

}  // namespace

std::optional<VatReviewReason> VatReturnRepository::detailProblem(const std::vector<VoucherEntry>& entries) {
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
