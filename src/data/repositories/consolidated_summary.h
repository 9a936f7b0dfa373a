#pragma once

#include "core/money/big_int.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// A subsidiary whose books are kept in another currency, with the rates its figures were
// translated at.
struct TranslatedSubsidiary {
    QString name;
    QString currencyIsoCode;
    double closingRate = 0;
    QDate closingDate;
    double averageRate = 0;

    bool operator==(const TranslatedSubsidiary&) const = default;
};

// The statement figures of a company and every subsidiary below it added up, in minor units of
// the company's base currency. Nothing between the companies is eliminated.
struct ConsolidatedSummary {
    int companiesIncluded = 0;
    QDate asOf;
    BigInt totalAssetsMinor;
    BigInt totalLiabilitiesAndEquityMinor;
    BigInt stockInHandMinor;
    BigInt totalIncomeMinor;
    BigInt totalExpensesMinor;
    BigInt netProfitMinor;
    std::vector<TranslatedSubsidiary> translatedSubsidiaries;
    // The translated subsidiaries' profit at the closing rate less their income and expenses at
    // the average rate.
    BigInt currencyTranslationDifferenceMinor;
    // Subsidiaries left out for want of a usable exchange rate.
    QStringList notIncluded;
};
