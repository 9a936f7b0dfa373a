#pragma once

#include <QString>

class AppDatabase;

// Gives a new company file what the rest of the program needs before the first ledger can be made:
// the base currency and one top-level system ledger group per nature. A file that already has any
// currency is left alone, so seeding twice writes once. All or nothing: a refused or failing insert
// (an ISO code that is not 3 characters long, say) leaves the file without currency and groups.
void seedDefaultChartOfAccountsIfEmpty(AppDatabase& db, int decimalPlaces, const QString& baseCurrencyIsoCode,
                                       const QString& baseCurrencySymbol);
