#pragma once

#include "core/platform/clock.h"
#include "data/db/app_database.h"
#include "data/rbac/access_guard.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class TableWatch;

// The company's currencies and their dated rates to the base currency. Each write passes the
// access guard and commits together with its audit row. The base currency comes with the new
// file and is never written here; what counts as a valid code, symbol or rate is the forms' to
// decide.
class CurrencyRepository {
public:
    explicit CurrencyRepository(AppDatabase& db, const AccessGuard& guard);

    std::int64_t createCurrency(std::int64_t decimalPlaces, const QString& isoCode, const QString& symbol) const;
    void updateSymbol(std::int64_t currencyId, const QString& symbol) const;
    std::int64_t createExchangeRate(std::int64_t currencyId, const QDateTime& rateDate, double rateToBase) const;

    // The rate in force at the instant `asOf`: the latest dated at or before it, else the
    // earliest of the currency (all lie after it), else none. Instants are compared, not days.
    std::optional<double> rateToBaseAsOf(std::int64_t currencyId, const QDateTime& asOf) const;

    std::vector<Currency> currencies() const;
    // Every rate of every currency, newest rate date first.
    std::vector<ExchangeRate> exchangeRates() const;

    TableWatch* watchCurrencies(QObject* context, std::function<void(std::vector<Currency>)> onResult,
                                std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchExchangeRates(QObject* context, std::function<void(std::vector<ExchangeRate>)> onResult,
                                   std::function<void(std::exception_ptr)> onError = {}) const;

    // The audit form of a rate's date: local time with milliseconds and no zone.
    static QString rateDateText(const QDateTime& rateDate);

private:
    AppDatabase& db_;
    const AccessGuard& guard_;
};
