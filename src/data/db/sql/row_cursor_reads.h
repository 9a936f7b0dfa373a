#pragma once

#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/db/sql/sql_value.h"

#include <optional>

// Stored enumeration names read from a row in place, without making a string of each; anything
// else is refused exactly as the general reader refuses it.
namespace row_cursor_reads {

template <StoredEnum E>
std::optional<E> nameMatch(const RowCursor& row, int column) {
    const QByteArrayView stored = row.utf8(column);
    const auto& names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (stored == QByteArrayView(names[i].data(), static_cast<qsizetype>(names[i].size()))) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace row_cursor_reads

template <StoredEnum E>
E enumAt(const RowCursor& row, int column) {
    if (const auto found = row_cursor_reads::nameMatch<E>(row, column)) return *found;
    return ColumnTraits<E>::read(row.value(column));
}

// NULL reads as no value.
template <StoredEnum E>
std::optional<E> optionalEnumAt(const RowCursor& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return enumAt<E>(row, column);
}
