#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/intelligence/engine_message.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <string_view>
#include <vector>

// The behavioural patterns the continuous audit looks for, in the order it runs them.
enum class ContinuousCheck {
    approvalLimitSplitting, roundNumberJournal, backdatedEntry, postedOutsideBusinessHours, weekendPosting,
    sequentialCreditNotes, duplicatePayment
};

template <>
struct EnumTraits<ContinuousCheck> {
    static constexpr std::string_view typeName = "ContinuousCheck";
    static constexpr auto names = std::to_array<std::string_view>({"approvalLimitSplitting", "roundNumberJournal", "backdatedEntry",
                                                                   "postedOutsideBusinessHours", "weekendPosting",
                                                                   "sequentialCreditNotes", "duplicatePayment"});
};

// How much a finding deserves a look; the report lists the highest first.
enum class AuditRisk { high, medium, low };

template <>
struct EnumTraits<AuditRisk> {
    static constexpr std::string_view typeName = "AuditRisk";
    static constexpr auto names = std::to_array<std::string_view>({"high", "medium", "low"});
};

// The values a finding's sentence reads, by name: a few names, each once, kept side by side in one
// block. A map would cost each finding several allocations, and a large year gives tens of
// thousands of findings.
class FindingDetails {
public:
    FindingDetails() = default;
    FindingDetails(std::initializer_list<std::pair<QString, QString>> entries) : entries_(entries) {}

    // The value under `key`, or the empty text.
    QString value(const QString& key) const {
        const auto* found = find(key);
        return found ? found->second : QString();
    }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // The same names with the same values, in whatever order.
    bool operator==(const FindingDetails& other) const {
        return size() == other.size() && std::all_of(begin(), end(), [&](const auto& entry) {
                   const auto* found = other.find(entry.first);
                   return found && found->second == entry.second;
               });
    }

private:
    const std::pair<QString, QString>* find(const QString& key) const {
        const auto found = std::find_if(begin(), end(), [&](const auto& entry) { return entry.first == key; });
        return found == end() ? nullptr : &*found;
    }

    std::vector<std::pair<QString, QString>> entries_;
};

// One pattern found: the vouchers concerned and the values its sentence reads, as decimal texts.
struct ContinuousFinding {
    ContinuousCheck check = ContinuousCheck::approvalLimitSplitting;
    AuditRisk risk = AuditRisk::high;
    std::vector<std::int64_t> voucherIds;
    FindingDetails details;

    // The detail under `key`, or the empty text.
    QString detail(const QString& key) const { return details.value(key); }

    bool operator==(const ContinuousFinding&) const = default;
};

// What the continuous audit found, the checks that could not run on these books with the reason,
// and how many posted vouchers it read. No voucher read is not a clean result.
struct ContinuousAuditReport {
    std::vector<ContinuousFinding> findings;  // high risk first
    std::map<ContinuousCheck, EngineMessage> unavailableChecks;
    std::int64_t vouchersExamined = 0;

    bool operator==(const ContinuousAuditReport&) const = default;
};
