#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/enum_traits.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

enum class SourceKind { voucher, ledger, bill };

template <>
struct EnumTraits<SourceKind> {
    static constexpr std::string_view typeName = "SourceKind";
    static constexpr auto names = std::to_array<std::string_view>({"voucher", "ledger", "bill"});
};

// A drill-down link to one record behind a figure: the voucher, ledger or bill reference with
// what to show for it and its signed contribution to the figure.
struct SourceReference {
    SourceKind kind = SourceKind::voucher;
    std::int64_t id = 0;
    QString label;
    BigInt amountMinor;

    bool operator==(const SourceReference&) const = default;

    // For logs: "bill#12(INV-7)".
    QString toString() const {
        return enumName(kind) + u'#' + QString::number(id) + u'(' + label + u')';
    }
};
