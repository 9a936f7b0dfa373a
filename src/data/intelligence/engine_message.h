#pragma once

#include "data/db/sql/enum_traits.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <variant>

// The explanations an analysis engine can give, in their fixed order. Engines hand out codes with
// arguments; the sentence is chosen only when a screen shows it, in the language of the moment.
enum class EngineMessageCode {
    cashNoGroupFlagged, cashPositionCalculation, receivablesCalculation, payablesCalculation,
    overdueReceivablesCalculation, overduePayablesCalculation, undatedBillsAgedFromBillDate, noProfitToReport,
    netProfitCalculation, fewMonthsOfActivity, noCustomerLedgers, noSupplierLedgers, noCustomerLedgersTrackBills,
    noSupplierLedgersTrackBills, someCustomerLedgersTrackBills, someSupplierLedgersTrackBills, bankNeverReconciled,
    assumeOptimistic, assumeExpected, assumeConservative, assumeSupplierBillsOnDueDate, assumeRecurringIncluded,
    assumeUninvoicedOrdersExcluded, customersWithoutPaymentHistory, undatedBillsNotPlaced,
    noSettledBills, settledBillsWithoutDueDates, fewSettledBills, someSettledBillsUndated,
    tooLittleHistory, statisticalMethodsDisagree, tooFewPeriodsForStatistics, identicalHistory,
    noStockSold, soldWithoutCost, fewMovements, customerHasNoMovements, customerCostAveraged, fewLines,
    singleEarlierPurchase, fewEarlierPurchases, identicalEarlierRates,
    pulseExpenseNeedsBudget, pulsePayablesNeedsTerms, pulseNoCashLedgers, pulseProfitabilityNotVisible,
    pulseNothingSold, pulseReceivablesNotVisible, pulseNothingOwed, pulseCustomerBalancesNotVisible,
    pulseConcentrationNeedsTwoCustomers, pulseNoBalancesToCompare, pulseNoStock, pulseNoStatementImported,
    pulseNoPayables, pulseCashCoversPayables, pulseGrossMargin, pulseReceivablesWithinTerms,
    pulseLargestCustomerShare, pulseNoNegativeStock, pulseNegativeStock, pulseStatementLinesMatched,
    auditNoApprovalThresholds, auditNoPostingTimestamps,
};

template <>
struct EnumTraits<EngineMessageCode> {
    static constexpr std::string_view typeName = "EngineMessageCode";
    static constexpr auto names = std::to_array<std::string_view>({
        "cashNoGroupFlagged", "cashPositionCalculation", "receivablesCalculation", "payablesCalculation",
        "overdueReceivablesCalculation", "overduePayablesCalculation", "undatedBillsAgedFromBillDate", "noProfitToReport",
        "netProfitCalculation", "fewMonthsOfActivity", "noCustomerLedgers", "noSupplierLedgers",
        "noCustomerLedgersTrackBills", "noSupplierLedgersTrackBills", "someCustomerLedgersTrackBills",
        "someSupplierLedgersTrackBills", "bankNeverReconciled", "assumeOptimistic", "assumeExpected",
        "assumeConservative", "assumeSupplierBillsOnDueDate", "assumeRecurringIncluded",
        "assumeUninvoicedOrdersExcluded", "customersWithoutPaymentHistory", "undatedBillsNotPlaced",
        "noSettledBills", "settledBillsWithoutDueDates", "fewSettledBills", "someSettledBillsUndated",
        "tooLittleHistory", "statisticalMethodsDisagree", "tooFewPeriodsForStatistics", "identicalHistory",
        "noStockSold", "soldWithoutCost", "fewMovements", "customerHasNoMovements", "customerCostAveraged", "fewLines",
        "singleEarlierPurchase", "fewEarlierPurchases", "identicalEarlierRates", "pulseExpenseNeedsBudget",
        "pulsePayablesNeedsTerms", "pulseNoCashLedgers", "pulseProfitabilityNotVisible", "pulseNothingSold",
        "pulseReceivablesNotVisible", "pulseNothingOwed", "pulseCustomerBalancesNotVisible",
        "pulseConcentrationNeedsTwoCustomers", "pulseNoBalancesToCompare", "pulseNoStock", "pulseNoStatementImported",
        "pulseNoPayables", "pulseCashCoversPayables", "pulseGrossMargin", "pulseReceivablesWithinTerms",
        "pulseLargestCustomerShare", "pulseNoNegativeStock", "pulseNegativeStock", "pulseStatementLinesMatched",
        "auditNoApprovalThresholds", "auditNoPostingTimestamps"});
};

// One argument of a message: a date, a whole number, a real number or a text.
using EngineMessageArg = std::variant<QDateTime, std::int64_t, double, QString>;

// A language-neutral explanation: a code and its named arguments. Equal messages have the same
// code and the same arguments, whatever order they were given in.
struct EngineMessage {
    EngineMessageCode code;
    std::map<QString, EngineMessageArg> args;

    bool operator==(const EngineMessage&) const = default;

    // For logs: "EngineMessage(fewSettledBills, {count: 3, needed: 6})".
    QString toString() const;
};

// Combines the code with a sum of the hashes of the (name, value) pairs, so messages that are
// equal hash alike however their arguments were gathered.
std::size_t qHash(const EngineMessage& message, std::size_t seed = 0) noexcept;

template <>
struct std::hash<EngineMessage> {
    std::size_t operator()(const EngineMessage& message) const noexcept { return qHash(message); }
};
