#pragma once

#include "data/db/sql/column_types.h"
#include "data/db/sql/sql_errors.h"
#include "data/db/sql/sql_value.h"

#include <QDateTime>

#include <cstdint>
#include <type_traits>
#include <unordered_map>

// Reading many rows of one table quickly, for lists that are read again on every change of the
// books. The general reader of a table looks each column up through an indirect call and makes a
// date-time afresh for every stored value; turning seconds into local time asks the system's time
// zone and costs more than the rest of a row together. This reader fills the row's fields in
// their declared order straight from the result and makes each distinct date-time once per read.
// It gives exactly what the general reader gives, refusals of NULLs included.
//
// Expanded over a table's COLUMNS(C) list, inside a function that has the result row `result`, a
// `std::size_t position` at the first of the table's columns, a `DateTimeReuse dates` and the row
// `row` to fill:
//     KELVARO_VOUCHERS_COLUMNS(KELVARO_READ_AT_POSITION)
#define KELVARO_READ_AT_POSITION(field, type, sql, facts) positional_read::into(row.field, result.at(position++), sql, dates);

// The date-times one read has made, by their stored seconds.
class DateTimeReuse {
public:
    const QDateTime& at(std::int64_t seconds) {
        // Rows read in date order repeat the same value many times in a row.
        if (last_ && lastSeconds_ == seconds) return *last_;
        auto [it, made] = made_.try_emplace(seconds);
        if (made) it->second = dateTimeFromUnixSeconds(seconds);
        lastSeconds_ = seconds;
        last_ = &it->second;
        return *last_;
    }

private:
    std::unordered_map<std::int64_t, QDateTime> made_;
    std::int64_t lastSeconds_ = 0;
    const QDateTime* last_ = nullptr;
};

namespace positional_read {

[[noreturn]] inline void refuseNull(const char* sqlName) {
    throw RowReadException(QStringLiteral("The column %1 holds NULL but may not").arg(QLatin1String(sqlName)));
}

template <class T>
void into(T& field, const SqlValue& value, const char* sqlName, DateTimeReuse& dates) {
    if constexpr (IsOptional<T>::value) {
        if (value.isNull()) {
            field.reset();
            return;
        }
        typename T::value_type inner{};
        into(inner, value, sqlName, dates);
        field = std::move(inner);
    } else {
        if (value.isNull()) refuseNull(sqlName);
        if constexpr (std::is_same_v<T, QDateTime>) {
            field = dates.at(ColumnTraits<std::int64_t>::read(value));
        } else {
            field = ColumnTraits<T>::read(value);
        }
    }
}

}  // namespace positional_read
