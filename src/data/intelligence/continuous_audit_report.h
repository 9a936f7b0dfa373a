#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/intelligence/engine_message.h"

#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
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

// One pattern found: the vouchers concerned and the values its sentence reads, as decimal texts.
struct ContinuousFinding {
    ContinuousCheck check = ContinuousCheck::approvalLimitSplitting;
    AuditRisk risk = AuditRisk::high;
    std::vector<std::int64_t> voucherIds;
    QMap<QString, QString> details;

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
