#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <stdexcept>
#include <string>

// One VAT return period: from local midnight of its first day up to, not including, local
// midnight of the first day after it.
class VatPeriod {
public:
    static VatPeriod month(int year, int month) {
        const QDate first(year, month, 1);
        return VatPeriod(first, first.addMonths(1));
    }
    // Calendar quarters: the fourth ends before 1 January of the next year.
    static VatPeriod quarter(int year, int quarter) {
        if (quarter < 1 || quarter > 4) {
            throw std::invalid_argument("quarter: must be 1 to 4 (" + std::to_string(quarter) + ")");
        }
        const QDate first(year, 3 * quarter - 2, 1);
        return VatPeriod(first, first.addMonths(3));
    }

    const QDateTime& from() const { return from_; }
    const QDateTime& endExclusive() const { return endExclusive_; }
    // The last day of the period.
    QDateTime to() const { return endExclusive_.addDays(-1); }

    bool operator==(const VatPeriod&) const = default;

private:
    VatPeriod(QDate first, QDate endExclusive)
        : from_(first, QTime(0, 0)), endExclusive_(endExclusive, QTime(0, 0)) {}

    QDateTime from_;
    QDateTime endExclusive_;
};

inline size_t qHash(const VatPeriod& period, size_t seed = 0) {
    return qHashMulti(seed, period.from(), period.endExclusive());
}
