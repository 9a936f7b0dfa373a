#pragma once

#include "core/platform/clock.h"
#include "data/db/enums.h"
#include "data/intelligence/anomaly_engine.h"
#include "data/intelligence/source_reference.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

class AppDatabase;

enum class ExceptionSeverity { info, low, medium, high, critical };

template <>
struct EnumTraits<ExceptionSeverity> {
    static constexpr std::string_view typeName = "ExceptionSeverity";
    static constexpr auto names = std::to_array<std::string_view>({"info", "low", "medium", "high", "critical"});
};

// One unusual month of one expense ledger, with the entries behind it, largest first.
struct FinancialException {
    ExceptionSeverity severity = ExceptionSeverity::info;
    QString ledgerName;  // "#" and the id when the ledger has no name
    AnomalyResult result;
    QList<SourceReference> sources;
    QDateTime period;  // local midnight of the first day of the judged month

    bool operator==(const FinancialException&) const = default;

    // By the size of the deviation and of the amount against the materiality.
    static ExceptionSeverity grade(const BigInt& amountMinor, std::optional<double> deviationRatio, const BigInt& materialityMinor);
    // The largest source's share of the observed amount; none when that amount is 0.
    std::optional<double> concentrationOfTop() const;
};

struct ControllerReview {
    QList<FinancialException> exceptions;  // most severe first
    int accountsReviewed = 0;              // expense ledgers with enough history to judge
    int accountsNotAssessed = 0;           // with postings in the window but too little history
    int expenseAccounts = 0;               // every expense ledger

    bool operator==(const ControllerReview&) const = default;

    bool hasFindings() const { return !exceptions.isEmpty(); }
};

// Reviews this month's spending on each expense ledger against its own six months before, the
// way a controller would at month end. While the month runs, a rise is reported at once but a
// fall waits: the last complete month is reviewed for a fall instead. Posted vouchers only.
class FinancialController {
public:
    explicit FinancialController(AppDatabase& db, Clock clock = systemClock());

    // Needs the audit capability (managers and owners).
    ControllerReview reviewExpenses(OperatorRole role) const;

private:
    AppDatabase& db_;
    Clock clock_;
};
