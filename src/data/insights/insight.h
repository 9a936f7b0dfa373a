#pragma once

#include "data/db/sql/enum_traits.h"

#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class InsightKind {
    cashFlowWarning, unusualAmount, possibleOverdue, possibleOverdueSinceOpening, possibleDuplicate,
    stockDepletion, reorderLevel, duplicateWarningOverridden, approvalRejected, auditActionOther
};

template <>
struct EnumTraits<InsightKind> {
    static constexpr std::string_view typeName = "InsightKind";
    static constexpr auto names = std::to_array<std::string_view>({
        "cashFlowWarning", "unusualAmount", "possibleOverdue", "possibleOverdueSinceOpening", "possibleDuplicate",
        "stockDepletion", "reorderLevel", "duplicateWarningOverridden", "approvalRejected", "auditActionOther"});
};

enum class InsightSeverity { info, warning, critical };

template <>
struct EnumTraits<InsightSeverity> {
    static constexpr std::string_view typeName = "InsightSeverity";
    static constexpr auto names = std::to_array<std::string_view>({"info", "warning", "critical"});
};

// One dashboard alert. The texts shown for it are made from its kind and its arguments, which the
// insight rules have already formatted.
struct Insight {
    QString id;  // stable for the same situation across evaluations
    InsightSeverity severity = InsightSeverity::info;
    InsightKind kind = InsightKind::auditActionOther;
    QMap<QString, QString> args;
    std::optional<std::int64_t> ledgerId;
    std::optional<QString> ledgerName;

    // The argument under `key`, or the empty text: a missing argument prints as nothing.
    QString arg(const QString& key) const { return args.value(key); }

    bool operator==(const Insight&) const = default;
};
