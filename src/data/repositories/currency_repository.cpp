/*
 * Keeps the currencies of one company file and their dated rates, and answers which rate applies
 * at a given instant. Writes ask the guard for the master-data permission first, then store the
 * row and its audit entry in one transaction, so neither stays without the other. Reads ask for no
 * permission, and the two watches rerun the plain listing calls.
 */
#include "data/repositories/currency_repository.h"

#include "data/db/sql/column_types.h"
#include "data/db/sql/table_watch.h"

CurrencyRepository::CurrencyRepository(AppDatabase& db, const AccessGuard& guard) : db_(db), guard_(guard) {}

std::int64_t CurrencyRepository::createCurrency(std::int64_t decimalPlaces, const QString& isoCode,
                                                const QString& symbol) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::addCurrencies);
    CurrenciesCompanion row = CurrenciesCompanion::insert(isoCode, symbol);
    row.decimalPlaces = decimalPlaces;
    // Set outright, so that no caller can add a second base currency through here.
    row.isBaseCurrency = false;
    // The row and its audit row commit together: a failed audit leaves no currency behind.
    return db_.transaction([&] {
        // The insert yields the id under which the audit entry is recorded.
        const std::int64_t id = db_.currencies().insert(row);
        guard_.record(QStringLiteral("currency"), id, QStringLiteral("create"),
                      Json::object({{"isoCode", JsonText::text(isoCode)}, {"symbol", JsonText::text(symbol)},
                                    {"decimalPlaces", decimalPlaces}}));
        return id;
    });
}

void CurrencyRepository::updateSymbol(std::int64_t currencyId, const QString& symbol) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::changeCurrencies);
    // Only the symbol is set; code and decimal places are not part of the update.
    CurrenciesCompanion change;
    change.symbol = symbol;
    db_.transaction([&] {
        db_.currencies().update(change, QStringLiteral("WHERE id = ?"), {currencyId});
        guard_.record(QStringLiteral("currency"), currencyId, QStringLiteral("update_symbol"),
                      Json::object({{"symbol", JsonText::text(symbol)}}));
    });
}

std::int64_t CurrencyRepository::createExchangeRate(std::int64_t currencyId, const QDateTime& rateDate,
                                                    double rateToBase) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::recordExchangeRates);
    // Adds a row and leaves earlier rates alone, so the history that rateToBaseAsOf searches is
    // kept.
    return db_.transaction([&] {
        const std::int64_t id =
            db_.exchangeRates().insert(ExchangeRatesCompanion::insert(currencyId, rateDate, rateToBase));
        guard_.record(QStringLiteral("exchange_rate"), id, QStringLiteral("create"),
                      Json::object({{"currencyId", currencyId}, {"rateDate", JsonText::text(rateDateText(rateDate))},
                                    {"rateToBase", rateToBase}}));
        return id;
    });
}

// Tries two lookups in turn. With 80 dated 1 April and 82 dated 1 May, 15 April gives 80, 10 May
// gives 82, and 1 March, before both, falls back to 80.
std::optional<double> CurrencyRepository::rateToBaseAsOf(std::int64_t currencyId, const QDateTime& asOf) const {
    // Converted to the unix seconds that the date column is compared in.
    const std::int64_t seconds = dateTimeToUnixSeconds(asOf);
    if (const auto inForce = db_.exchangeRates().selectOne(
            QStringLiteral("WHERE currency_id = ? AND rate_date <= ? ORDER BY rate_date DESC LIMIT 1"), {currencyId, seconds})) {
        return inForce->rateToBase;
    }
    // Reached only when no rate is dated at or before the instant, so the lowest date is the
    // nearest one after it.
    if (const auto earliest = db_.exchangeRates().selectOne(
            QStringLiteral("WHERE currency_id = ? ORDER BY rate_date ASC LIMIT 1"), {currencyId})) {
        return earliest->rateToBase;
    }
    // The currency has no rate at all; the caller has to handle this, as no default such as 1 is
    // assumed.
    return std::nullopt;
}

std::vector<Currency> CurrencyRepository::currencies() const { return db_.currencies().select(QStringLiteral("ORDER BY id")); }

// Of rates sharing a date, the one with the higher id comes first.
std::vector<ExchangeRate> CurrencyRepository::exchangeRates() const {
    return db_.exchangeRates().select(QStringLiteral("ORDER BY rate_date DESC, id DESC"));
}

TableWatch* CurrencyRepository::watchCurrencies(QObject* context, std::function<void(std::vector<Currency>)> onResult,
                                                std::function<void(std::exception_ptr)> onError) const {
    // The query captures this repository, so it must outlive the watch; the same holds for
    // watchExchangeRates.
    return watchQuery<std::vector<Currency>>(db_, {QStringLiteral("currencies")}, context, [this] { return currencies(); },
                                             std::move(onResult), std::move(onError));
}

TableWatch* CurrencyRepository::watchExchangeRates(QObject* context,
                                                   std::function<void(std::vector<ExchangeRate>)> onResult,
                                                   std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<ExchangeRate>>(db_, {QStringLiteral("exchange_rates")}, context,
                                                 [this] { return exchangeRates(); }, std::move(onResult),
                                                 std::move(onError));
}

QString CurrencyRepository::rateDateText(const QDateTime& rateDate) {
    // Converted to the machine's own zone first, so the same instant reads differently on machines
    // in different zones. Local midnight ends in T00:00:00.000.
    return rateDate.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
